#pragma once

#include "framework/app/KRCommandHandler.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRParamListener.h"

#include <cstdint>

class KRBoolParam;
class KRCommand;
class KRExecuteCommandEvent;
class KRParamValueChangedEvent;
class KRReplayScriptView;

// The replay recorder: writes what the user does as a replay script, one
// script line per recorded action (a command executed, a value given to a
// parameter through its widget, a hot key), appended to the replay file and
// echoed in the replay-script view. Everything that records goes through
// ADD_SCRIPT; the callers build the text, the recorder decides whether and
// where it is kept.
//
// Lines are recorded while the parameter "replay-is-recording" is true and a
// replay file is set; while the recorder plays the file back nothing is
// recorded. The file is opened, appended to and closed for each line, so that
// it holds every line even when the program stops right after.
//
// One instance, s_mgr (counted), from the framework's initialisation to its
// release. Main thread only.
class KRReplayMgr : public virtual KRCommandHandler, public virtual KRParamListener, public virtual KRCounted {
public:
    static KRCountedPtr<KRReplayMgr> s_mgr;

    // The ids of the recorder's parameter and commands.
    static const char* const s_recordingParamId;     // "replay-is-recording"
    static const char* const s_recordingParamRscId;  // "menu-edit-replay-recording"
    static const char* const s_playCmdId;            // "play-script-cmd"
    static const char* const s_reinitCmdId;          // "reinit-app-script-cmd"
    static const char* const s_saveCmdId;            // "save-script-cmd"
    static const char* const s_resetRefiringCmdId;   // "reset-replay-refiring-cmd"
    static const char* const s_showMousePosCmdId;    // "replay-show-mouse-pos-cmd"
    static const char* const s_execCmdLineCmdId;     // "exec-cmd-line"

    // No file, no parameter, no commands yet.
    KRReplayMgr();
    KRReplayMgr(const KRReplayMgr&) = delete;
    KRReplayMgr& operator=(const KRReplayMgr&) = delete;
    // releaseParams when it has not run.
    ~KRReplayMgr() override;

    // The recording parameter (in the main pool, a preference, false) and the
    // six commands (no replay line of their own), replacing any made before.
    // Nothing without a parameter or a command manager for its part.
    void buildParams();
    // Stops listening to the recording parameter and lets go of it and of
    // the commands (they stay in the main pool and the command manager).
    void releaseParams();

    // True when the recording parameter exists and is on.
    bool isRecording() const;
    // True while the play command runs the replay file.
    bool isPlaying() const { return m_playing; }
    KRBoolParam* getRecordingParam() const { return m_recordingParam.get(); }

    // Empty: nothing is written.
    void setReplayFile(const KRStringW& path) { m_replayFile = path; }
    const KRStringW& getReplayFile() const { return m_replayFile; }

    // The window that echoes the lines while it is open; null when none
    // (not owned).
    void setScriptView(KRReplayScriptView* view) { m_view = view; }
    KRReplayScriptView* getScriptView() const { return m_view; }

    // Records one line: appended to the replay file with a line feed, then,
    // when it was written, to the view. Nothing while playing or not
    // recording. A line recorded outside a script bloc ends any refiring of
    // the previous bloc.
    void ADD_SCRIPT(const KRStringC& line);
    // The text as UTF-8, then as above; nothing while not recording.
    void ADD_SCRIPT(const KRStringW& line);
    // Formats printf-style (any length), then as above; formats nothing while
    // not recording. The format must be the caller's literal.
    void ADD_SCRIPT(const char* format, ...) KR_PRINTF_FORMAT(2, 3);

    // A widget that fires the same action again and again brackets each
    // firing's lines under one id; a bloc that begins under the id of the
    // bloc that ended last, with no line recorded outside a bloc meanwhile,
    // takes the previous bloc's lines out of the view (the file keeps them).
    void lastScriptBloc_BEGIN(const KRStringC& id);
    void lastScriptBloc_END(const KRStringC& id);
    const KRStringC& lastScriptBloc_getId() const { return m_lastBlocId; }
    // Takes the current bloc's lines out of the view.
    void removeLastScriptBloc();
    // The next bloc refires nothing.
    void disableCurRefiring();
    int getBlocDepth() const { return m_blocDepth; }

    // Copies the replay script to the path, replacing a file of that name
    // through a temporary file, so that a failed save leaves it as it was.
    // False, logged, when the script cannot be read or the copy not written.
    bool saveReplayScript(const KRStringW& path) const;

    // Records "MoveMouseToUIComp('<id>'" (no prefix, no closing
    // parenthesis) with the id of the command or parameter of the widget
    // under the mouse in the main frame; nothing when there is no main
    // frame or no such widget with an id there.
    void showMousePosInReplay();

    // True when the replay file holds no recorded line, or the user answers
    // Yes to the question (titled title), which names the file that would be
    // lost.
    bool mayLoseScript(const KRStringW& title, const KRStringW& question) const;

    // The Restart command: asks first when the replay file holds recorded
    // lines (a No keeps everything), then doReinitAppAndScript; the view's
    // message area says which.
    void restartAsked();

    // Puts the application back into its initial state (its
    // reinitApplication), empties the view and the replay file and records
    // "kr.ReinitApplication()" as the script's first line.
    void doReinitAppAndScript();

    // Switching the recording parameter on starts a new script; when the
    // replay file holds recorded lines it asks first, and a No switches it
    // back off and keeps the script.
    void onValueChanged(KRParamValueChangedEvent& event) override;
    // The six commands; false for any other, and for the show-mouse-position
    // command, which runs showMousePosInReplay. Restart, Save, Reset
    // Refiring and Mouse Position say in the view what they did.
    bool onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent& event) override;

    KRCommand* getPlayCmd() const { return m_playCmd.get(); }
    KRCommand* getReinitCmd() const { return m_reinitCmd.get(); }
    KRCommand* getSaveCmd() const { return m_saveCmd.get(); }
    KRCommand* getResetRefiringCmd() const { return m_resetRefiringCmd.get(); }
    KRCommand* getShowMousePosCmd() const { return m_showMousePosCmd.get(); }
    KRCommand* getExecCmdLineCmd() const { return m_execCmdLineCmd.get(); }

private:
    void playReplayFile();
    // Saves through the dialog; the view's message area says where, or why
    // not.
    void saveReplayFileAs();
    // showMousePosInReplay, then the view's message area says what was
    // recorded, or why nothing was.
    void showMousePosAsked();
    // The id of the command or parameter of the widget under the mouse in
    // the main frame; empty when none.
    static KRStringC idUnderMouse();
    // Shown in the view's message area, replacing what it said before.
    void tell(const KRStringW& text) const;
    // The bloc start, made from the view's length when the bloc began while
    // no view was open.
    std::int64_t resolvedBlocStart();

    KRStringW m_replayFile;
    KRStringC m_lastBlocId;
    std::int64_t m_blocOffset = 0;
    std::int64_t m_blocStart = 0;
    int m_blocDepth = 0;
    KRCountedPtr<KRBoolParam> m_recordingParam;
    bool m_playing = false;
    KRCountedPtr<KRCommand> m_playCmd;
    KRCountedPtr<KRCommand> m_reinitCmd;
    KRCountedPtr<KRCommand> m_saveCmd;
    KRCountedPtr<KRCommand> m_resetRefiringCmd;
    KRCountedPtr<KRCommand> m_showMousePosCmd;
    KRCountedPtr<KRCommand> m_execCmdLineCmd;
    KRReplayScriptView* m_view = nullptr;
};
