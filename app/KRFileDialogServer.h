#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <functional>

class KRFrame;

// The platform's modal file dialogs: open a file, choose a folder, choose a
// name to save under. Each is modal and has no parent window. A dialog
// given no start folder starts in the user's home folder; the keyed forms
// start in the folder last chosen under their key (one key per dialog,
// kept as an auto-saved path preference). The dialogs
// are shown through one replaceable function, so that a test answers them
// instead of a person (no modal loop then runs); without one the platform's
// dialogs are shown, and without a GUI application every dialog answers as
// if it was cancelled.
class KRFileDialogServer {
public:
    KRFileDialogServer() = delete;

    enum Kind : int {
        kOpenFile = 0,
        kOpenFolder = 1,
        kSaveFile = 2,
    };
    // What a dialog asks: its kind, the name filter (for example
    // "py (*.py)"), the start folder and the caption.
    struct Request {
        Kind kind = kOpenFile;
        KRStringW filter;
        KRStringW folder;
        KRStringW caption;
    };
    // Shows the dialog and answers the chosen path, empty when cancelled.
    using Shower = std::function<KRStringW(const Request&)>;

    // out := the chosen existing file, empty when cancelled; true when not
    // empty. The int and the frame are not used.
    static bool openFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                               const KRStringW& caption, KRFrame*);
    // The same, starting in the folder last chosen under the key (the path
    // preference "PathPref-" + key, when the preferences manager holds it)
    // and remembering the chosen file's folder there.
    static bool openFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                               const KRStringC& key, const KRStringW& caption, KRFrame*);
    // out := the chosen existing folder (only folders are shown), empty when
    // cancelled; true when not empty.
    static bool openFolderDialog(KRStringW& out, const KRStringW& folder, const KRStringW& caption, KRFrame*);
    // out := the chosen name, empty when cancelled; true when not empty. The
    // platform's dialog adds the filter's extension to a name typed without
    // one before it asks whether an existing file may be replaced.
    static bool saveFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                               const KRStringW& caption, KRFrame*);
    // The same, remembering the folder under the key as the keyed open does.
    static bool saveFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                               const KRStringC& key, const KRStringW& caption, KRFrame*);
    // Appends the extension of the filter's first pattern ("*.py" in
    // "py (*.py)") when the path's file name has no extension; true when it
    // did. A filter without a plain extension leaves every path as it is.
    static bool addExtensionIfMissing(KRStringW& path, const KRStringW& filter, int);
    // The extension ("py") of the filter's first pattern, empty when that
    // pattern is no plain "*.ext".
    static KRStringW getFilterExtension(const KRStringW& filter);

    // Installs the function that shows the dialogs (an empty one goes back
    // to the platform's); answers the previous one (empty for the
    // platform's).
    static Shower setShower(Shower shower);
};
