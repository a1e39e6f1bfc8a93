#pragma once

#include "app/KRReplayScriptView.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

class KRTextEdit;
class KRTopWindowClass;

// The developer's view of the replay script while it is recorded: the lines
// already in the replay file when the window opens, then every line the
// recorder adds (script blocs that refire replaced in place), the
// recording switch and the recorder's buttons, a one-line command edit
// whose script line the recorder's "exec-cmd-line" runs ("Run", or Return
// in the edit), and a message area that tells what a run or a playback did.
// A singleton top window ("KRReplayScriptWindow").
//
// The window is the recorder's script view from the building of its content
// until it goes; the recorder echoes lines only while it records, so with
// recording off the window receives nothing and runs nothing. Main thread
// only.
class KRReplayScriptWindow : public virtual KRTopWindow,
                             public virtual KRUIComponent,
                             public virtual KRReplayScriptView {
    KR_TYPED_DECLARE();

public:
    static const char* const s_classId;  // "KRReplayScriptWindow"
    // The text the command edit starts with.
    static const char* const s_commandPrompt;  // "type cmd here"

    // The record registered at start, null before and after.
    static KRTopWindowClass* m_topWindowClassStatic;
    static void registerTopWindowClass();
    static void forgetTopWindowClass() { m_topWindowClassStatic = nullptr; }

    KRReplayScriptWindow() = default;
    // Shares the two edits; the copy is not the recorder's view.
    KRReplayScriptWindow(const KRReplayScriptWindow& other) = default;
    // Stops being the recorder's view.
    ~KRReplayScriptWindow() override;

    // The edits and buttons, the replay file's complete lines, and the
    // window installed as the recorder's view. Runs no line.
    void buildContent() override;
    void layout() override;

    // The recorder's view: each line ends with a line feed in the lines
    // edit (a multi-line, read-only text).
    void addNewLine(const KRStringW& line) override;
    void clearLines() override;
    // -1 before the content is built.
    long long getCurSize() const override;
    void removeAfterPos(long long pos) override;
    // Runs the command edit's text through the script manager, one line per
    // line of it (the built-in reader runs registered commands only);
    // nothing while the recorder does not record or without a script
    // manager. The message area says what ran, or why nothing did.
    void executeCommandLine() override;
    // Into the message area, below the command edit's "Run".
    void showMessage(const KRStringW& text) override;
    // Appends the replay file's complete lines; nothing without a file.
    void updateFromReplayFile();

    KRTextEdit* getLinesEdit() const { return m_linesEdit; }
    KRTextEdit* getCommandEdit() const { return m_commandEdit; }
    KRTextEdit* getMessages() const { return m_messages; }

private:
    // Owned by the component tree.
    KRTextEdit* m_linesEdit = nullptr;
    KRTextEdit* m_commandEdit = nullptr;
    KRTextEdit* m_messages = nullptr;
};
