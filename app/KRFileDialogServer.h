#pragma once

#include "KRStringW.h"

#include <functional>

class KRFrame;

// The platform's modal file dialogs: open a file, choose a folder, choose a
// name to save under. Every dialog is shown through one replaceable function,
// so that a test answers it instead of a person (no modal loop then runs).
// Until the program installs the platform's dialogs, every dialog answers as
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

    // out := the chosen file, empty when cancelled; true when not empty. The
    // int and the frame are not used.
    static bool openFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                               const KRStringW& caption, KRFrame*);
    // out := the chosen folder, empty when cancelled; always true.
    static bool openFolderDialog(KRStringW& out, const KRStringW& folder, const KRStringW& caption, KRFrame*);
    // out := the chosen name, empty when cancelled; true when not empty.
    static bool saveFileDialog(KRStringW& out, const KRStringW& filter, int, const KRStringW& folder,
                               const KRStringW& caption, KRFrame*);
    // Leaves the path as it is: a name typed without an extension is saved
    // under that very name. False.
    static bool addExtensionIfMissing(KRStringW& path, const KRStringW& filter, int);

    // Installs the function that shows the dialogs (an empty one: every
    // dialog is cancelled); answers the previous one.
    static Shower setShower(Shower shower);
};
