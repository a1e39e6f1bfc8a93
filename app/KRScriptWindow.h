#pragma once

#include "framework/app/KRCommandHandler.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

class KRCommand;
class KRTextEdit;
class KRTopWindowClass;

// A script console: a free text editor for script lines, with buttons that
// run all of it or the selected part through the script manager (whose
// built-in reader runs registered commands only), load a script and save
// it. Below the text, a message area tells what the last run did and names
// each line that did not run, with why. Any number can be open; each is made by the command "new-script-win"
// of its non-singleton class and has its own four commands, all registered
// under the same four ids (run by id, the first registered wins; its save
// id is also the replay recorder's, registered before). Scripts are read and
// written as UTF-8. Nothing runs until a button is pressed. Main thread
// only.
class KRScriptWindow : public virtual KRTopWindow, public virtual KRUIComponent, public virtual KRCommandHandler {
    KR_TYPED_DECLARE();

public:
    static const char* const s_classId;             // "new-script-win"
    static const char* const s_playCmdId;           // "play-this-script-cmd"
    static const char* const s_playSelectionCmdId;  // "play-selected-script-cmd"
    static const char* const s_loadCmdId;           // "load-script-file-cmd"
    static const char* const s_saveCmdId;           // "save-script-cmd"
    // The file dialogs' filter.
    static const char* const s_fileFilter;  // "py (*.py)"

    // The record registered at start, null before and after.
    static KRTopWindowClass* m_topWindowClassStatic;
    static void registerTopWindowClass();
    static void forgetTopWindowClass() { m_topWindowClassStatic = nullptr; }

    // Makes the console's four commands; the edit comes with the content.
    KRScriptWindow();
    // Shares the edit and the commands, which keep the original as handler;
    // the kept file stays the original's.
    KRScriptWindow(const KRScriptWindow& other) = default;
    // Its text goes to its kept file (KRScriptConsoleStore); the commands
    // this console handles leave the command manager.
    ~KRScriptWindow() override;

    // Makes the four commands again, letting go of those held before.
    void buildCommands();
    // The edit, the message area and the row of the four buttons; the edit
    // opens with the text a closed console kept.
    void buildContent() override;
    // Play and play-selection answer false, load and save true, any other
    // command false (nothing done).
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override;

    // Replaces the edit's text by the file's (UTF-8), all of it; false, the
    // text kept and the failure told in a message box and the user log,
    // when the file cannot be read.
    bool loadScript(const KRStringW& path);
    // Writes the edit's text as UTF-8 to a temporary file beside the path,
    // then over it; false, the former file kept and the failure told, when
    // any step fails.
    bool saveScript(const KRStringW& path);

    KRTextEdit* getEdit() const { return m_edit; }
    // Where the console says what its last run did.
    KRTextEdit* getMessages() const { return m_messages; }
    KRCommand* getPlayCmd() const { return m_playCmd.get(); }
    KRCommand* getPlaySelectionCmd() const { return m_playSelectionCmd.get(); }
    KRCommand* getLoadCmd() const { return m_loadCmd.get(); }
    KRCommand* getSaveCmd() const { return m_saveCmd.get(); }

private:
    void releaseCommands();
    void keepText();
    void runText(const KRStringW& text) const;
    void showMessage(const KRStringW& text) const;
    void loadFromDialog();
    void saveFromDialog();

    // Owned by the component tree.
    KRTextEdit* m_edit = nullptr;
    KRTextEdit* m_messages = nullptr;
    KRCountedPtr<KRCommand> m_playCmd;
    KRCountedPtr<KRCommand> m_playSelectionCmd;
    KRCountedPtr<KRCommand> m_loadCmd;
    KRCountedPtr<KRCommand> m_saveCmd;
    // The number of its kept file, 0 for none; a copy holds none.
    struct KeptSlot {
        KeptSlot() = default;
        KeptSlot(const KeptSlot&) {}
        KeptSlot& operator=(const KeptSlot&) { return *this; }
        int number = 0;
    };
    KeptSlot m_keptSlot;
};
