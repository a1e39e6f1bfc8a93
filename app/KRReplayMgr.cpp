/*
 * Records actions as script lines in a replay file, mirrors them in a view when there is one, and
 * plays, saves or restarts that script through commands. A line passes through ADD_SCRIPT, which
 * drops it during playback or while the recording param is off. Switching that param on and the
 * restart command both end in doReinitAppAndScript, after a question when recorded lines would be
 * lost. Callers bracket a repeatable action with lastScriptBloc_BEGIN and lastScriptBloc_END, so
 * that its repeat replaces the previous lines in the view. The param and the commands exist
 * between buildParams and releaseParams.
 */
#include "app/KRReplayMgr.h"

#include "app/KRDefaultTexts.h"
#include "app/KRFileDialogServer.h"
#include "app/KRReplayScriptView.h"
#include "app/KRScriptRunReport.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/app/KRFileReplacer.h"
#include "framework/app/KRScriptMgr.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRWidget.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

KRCountedPtr<KRReplayMgr> KRReplayMgr::s_mgr;

const char* const KRReplayMgr::s_recordingParamId = "replay-is-recording";
const char* const KRReplayMgr::s_recordingParamRscId = "menu-edit-replay-recording";
const char* const KRReplayMgr::s_playCmdId = "play-script-cmd";
const char* const KRReplayMgr::s_reinitCmdId = "reinit-app-script-cmd";
const char* const KRReplayMgr::s_saveCmdId = "save-script-cmd";
const char* const KRReplayMgr::s_resetRefiringCmdId = "reset-replay-refiring-cmd";
const char* const KRReplayMgr::s_showMousePosCmdId = "replay-show-mouse-pos-cmd";
const char* const KRReplayMgr::s_execCmdLineCmdId = "exec-cmd-line";

namespace {

// printf-style formatting without a length limit: a replay line carries
// whatever text the user typed.
KRStringC formatUnbounded(const char* format, va_list args) {
    // vsnprintf uses up the list it is given, so the measuring pass works on a copy and args stays
    // valid for the second pass.
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (length <= 0) {
        return KRStringC();
    }
    // One char more for the terminating zero, which the returned string leaves out: "abc" gives
    // length 3, a buffer of 4 and a string of 3.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return KRStringC(std::string(buffer.data(), static_cast<size_t>(length)));
}

// Opens the file for the mode and closes it again at once; false when it
// cannot be opened.
bool appendLine(const KRStringW& path, const KRStringC& line) {
    FILE* file = KRDiskServer::fileOpen(path, "a");
    if (file == nullptr || file == KRDiskServer::s_invalidFile) {
        return false;
    }
    const bool written = KRDiskServer::writeTextLine(file, line, true);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // because buffered text may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// Opening for "w" is what empties the file; when it cannot be opened, nothing is reported.
void emptyFile(const KRStringW& path) {
    FILE* file = KRDiskServer::fileOpen(path, "w");
    if (file != nullptr && file != KRDiskServer::s_invalidFile) {
        std::fclose(file);
    }
}

// The line every script starts with: a script that holds no other has
// nothing to lose.
const char* const kRestartLine = "kr.ReinitApplication()";

// Stops at the first line that is neither blank nor the restart line. An unset or unreadable file
// counts as holding nothing.
bool holdsRecordedLines(const KRStringW& path) {
    KRStringC script;
    if (path.empty() || !KRDiskServer::readFileAsString(path, script, -1)) {
        return false;
    }
    size_t from = 0;
    while (from < script.size()) {
        size_t end = script.find('\n', from);
        // A last line without a newline ends at the script's size; from then becomes size + 1 and
        // the loop stops.
        if (end == KRStringC::npos) {
            end = script.size();
        }
        const KRStringC line(script.substr(from, end - from));
        const size_t first = line.find_first_not_of(" \t\r");
        // The comparison ignores blanks around the line: with two leading spaces and a trailing
        // "\r", first is 2, the last other char is at 23, and the 22 chars between are the restart
        // line. The npos test must come first, as substr cannot start there.
        if (first != KRStringC::npos &&
            line.substr(first, line.find_last_not_of(" \t\r") + 1 - first) != kRestartLine) {
            return true;
        }
        from = end + 1;
    }
    return false;
}

KRCommand* createRecorderCommand(KRReplayMgr* recorder, const char* id) {
    KRCommand* cmd =
        KRCommandMgr::s_mgr->createCommand(static_cast<KRCommandHandler*>(recorder), KRStringC(id), KRStringC(id));
    cmd->addFlags(KRCommand::kNoReplayLine);
    cmd->removeFlags(KRCommand::kDefaultCommand);
    return cmd;
}

}  // namespace

KRReplayMgr::KRReplayMgr() = default;

// The param may outlive the recorder in its pool, so the recorder must leave its listeners here.
KRReplayMgr::~KRReplayMgr() { releaseParams(); }

void KRReplayMgr::buildParams() {
    // Makes a second call harmless: the recorder leaves the old param before it listens to the new
    // one.
    releaseParams();
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (pool != nullptr) {
        // The switch in the replay-script window shows the param's text.
        KRDefaultTexts::ensure({{s_recordingParamRscId, "Recording"}});
        KRBoolParam* param = pool->createBoolParam(
            static_cast<KRParamListener*>(this), KRStringC(s_recordingParamRscId), KRStringC(s_recordingParamId), true);
        param->addFlags(KRParam::kPreference);
        m_recordingParam = param;
    }
    // Without a command manager the param still works, while the command members stay null and
    // onExecuteCommand matches none of them.
    if (KRCommandMgr::s_mgr == nullptr) {
        return;
    }
    // A command takes its text when it is made: the defaults must be there
    // first, or the window's buttons come without labels.
    KRDefaultTexts::ensure({{s_playCmdId, "Play"},
                            {s_reinitCmdId, "Restart"},
                            {s_saveCmdId, "Save"},
                            {s_resetRefiringCmdId, "Reset Refiring"},
                            {s_showMousePosCmdId, "Mouse Position"},
                            {s_execCmdLineCmdId, "Run"}});
    m_playCmd = createRecorderCommand(this, s_playCmdId);
    m_reinitCmd = createRecorderCommand(this, s_reinitCmdId);
    m_saveCmd = createRecorderCommand(this, s_saveCmdId);
    m_resetRefiringCmd = createRecorderCommand(this, s_resetRefiringCmdId);
    m_showMousePosCmd = createRecorderCommand(this, s_showMousePosCmdId);
    m_execCmdLineCmd = createRecorderCommand(this, s_execCmdLineCmdId);
}

void KRReplayMgr::releaseParams() {
    if (m_recordingParam) {
        m_recordingParam->removeListener(this);
    }
    m_recordingParam = nullptr;
    m_playCmd = nullptr;
    m_reinitCmd = nullptr;
    m_saveCmd = nullptr;
    m_resetRefiringCmd = nullptr;
    m_showMousePosCmd = nullptr;
    m_execCmdLineCmd = nullptr;
}

bool KRReplayMgr::isRecording() const { return m_recordingParam && m_recordingParam->getValue(); }

// The other overloads end here. The file comes before the view, so a line that could not be
// appended is not shown either.
void KRReplayMgr::ADD_SCRIPT(const KRStringC& line) {
    if (m_playing || !isRecording()) {
        return;
    }
    // A line outside a bloc ends the chance of a repeat: the next bloc with the same id is then
    // added after it instead of replacing the earlier one.
    if (m_blocDepth == 0) {
        m_lastBlocId.clear();
    }
    if (m_replayFile.empty() || !appendLine(m_replayFile, line)) {
        return;
    }
    if (m_view != nullptr) {
        m_view->addNewLine(KRStringW(line));
    }
}

void KRReplayMgr::ADD_SCRIPT(const KRStringW& line) {
    // The called overload tests this again; testing here spares the conversion when nothing is
    // recorded.
    if (isRecording()) {
        ADD_SCRIPT(line.toUtf8());
    }
}

void KRReplayMgr::ADD_SCRIPT(const char* format, ...) {
    if (!isRecording()) {
        return;
    }
    va_list args;
    va_start(args, format);
    const KRStringC line = formatUnbounded(format, args);
    va_end(args);
    // The finished text goes to the KRStringC overload, so a percent sign in it is not read as a
    // format again.
    ADD_SCRIPT(line);
}

std::int64_t KRReplayMgr::resolvedBlocStart() {
    // The value -2 is left by lastScriptBloc_BEGIN when there was no view to ask for a position.
    // The first call with a view replaces it for good by a position counted from the view's
    // current size; until then -2 is returned.
    if (m_blocStart == -2 && m_view != nullptr) {
        m_blocStart = m_view->getCurSize() + m_blocOffset;
    }
    return m_blocStart;
}

// An id equal to that of the last finished bloc means a repeat. If the view's size was 100 when
// the bloc began and its lines brought it to 130, the repeat removes what follows 100 and starts
// there again. The raised depth keeps ADD_SCRIPT from clearing the last id while the bloc's own
// lines are added.
void KRReplayMgr::lastScriptBloc_BEGIN(const KRStringC& id) {
    if (id == m_lastBlocId && m_view != nullptr) {
        m_view->removeAfterPos(resolvedBlocStart());
    }
    m_blocStart = m_view != nullptr ? m_view->getCurSize() : -2;
    ++m_blocDepth;
}

// Must be paired with lastScriptBloc_BEGIN: with a depth left above zero, ADD_SCRIPT would no
// longer clear the last id, and a later bloc could replace lines that do not directly precede it.
void KRReplayMgr::lastScriptBloc_END(const KRStringC& id) {
    m_lastBlocId = id;
    --m_blocDepth;
}

void KRReplayMgr::removeLastScriptBloc() {
    if (m_view != nullptr) {
        m_view->removeAfterPos(resolvedBlocStart());
    }
}

// With the last id cleared, the next bloc with a non-empty id is no repeat, so the lines already
// shown stay.
void KRReplayMgr::disableCurRefiring() {
    m_lastBlocId.clear();
    m_blocOffset = 0;
    m_blocStart = 0;
}

// The application is reinitialised first, so that lines recorded meanwhile are wiped with the old
// script. The restart line comes last to be the first of the new one; with recording off it is
// dropped and the file stays empty.
void KRReplayMgr::doReinitAppAndScript() {
    if (KRApplication::s_app != nullptr) {
        KRApplication::s_app->reinitApplication();
    }
    if (m_view != nullptr) {
        m_view->clearLines();
    }
    if (!m_replayFile.empty()) {
        emptyFile(m_replayFile);
    }
    ADD_SCRIPT(KRStringC(kRestartLine));
}

// True means that the caller may go on, at once when there is nothing to lose. An answer other
// than Yes keeps the script.
bool KRReplayMgr::mayLoseScript(const KRStringW& title, const KRStringW& question) const {
    if (!holdsRecordedLines(m_replayFile)) {
        return true;
    }
    const KRStringW text = question + KRStringW(u"\n\nThe script recorded so far (") + m_replayFile +
                           KRStringW(u") would be lost; \"Save\" keeps a copy of it.");
    return KRMessageBox::messageBox(title, text, KRMessageBox::Yes | KRMessageBox::No, 0, 0) == KRMessageBox::Yes;
}

void KRReplayMgr::restartAsked() {
    if (!mayLoseScript(KRStringW(u"Restart"), KRStringW(u"Restart the program and start a new replay script?"))) {
        tell(KRStringW(u"Restart cancelled: the recorded script is kept."));
        return;
    }
    doReinitAppAndScript();
    tell(KRStringW(u"Restarted: a new replay script begins."));
}

void KRReplayMgr::tell(const KRStringW& text) const {
    if (m_view != nullptr) {
        m_view->showMessage(text);
    }
}

// Empty without a main frame, when the pick finds no widget, or when the widget has no executive
// layer object. The mouse position is converted first because the pick works in the frame's
// coordinates.
KRStringC KRReplayMgr::idUnderMouse() {
    KRFrame* frame = KRApplication::getMainFrame_Static();
    if (frame == nullptr) {
        return KRStringC();
    }
    const KRVec2i position = KRUIServer::screenToComponentPos(frame, KRUIServer::getMouseScreenPos());
    KRVec2i positionInFound;
    const KRWidget* widget = dynamic_cast<KRWidget*>(frame->pickChildComponent(position, positionInFound, true));
    const KRExecutiveLayerObject* object = widget != nullptr ? widget->getExecutiveLayerObject() : nullptr;
    return object != nullptr ? object->getId() : KRStringC();
}

void KRReplayMgr::showMousePosInReplay() {
    const KRStringC id = idUnderMouse();
    if (!id.empty()) {
        ADD_SCRIPT("MoveMouseToUIComp('%s'", id.c_str());
    }
}

void KRReplayMgr::showMousePosAsked() {
    const KRStringC id = idUnderMouse();
    // Tested before the id, so that with both missing the user hears about the switch first.
    if (!isRecording()) {
        tell(KRStringW(u"Mouse position not recorded: switch Recording on first."));
    } else if (id.empty()) {
        tell(
            KRStringW(u"Mouse position not recorded: no button or field with a name under the mouse in the main "
                      u"window."));
    } else {
        showMousePosInReplay();
        tell(KRStringW(u"Recorded the mouse position over \"") + KRStringW(id) + KRStringW(u"\"."));
    }
}

void KRReplayMgr::onValueChanged(KRParamValueChangedEvent& event) {
    KRParam* param = event.getParam();
    // Only a switch to on goes further; switching off leaves the script as it is. The param is
    // already true here, which lets doReinitAppAndScript record the restart line.
    if (param == nullptr || param != m_recordingParam.get() || !m_recordingParam->getValue()) {
        return;
    }
    if (!mayLoseScript(KRStringW(u"Recording"), KRStringW(u"Start recording a new replay script?"))) {
        // Switched back off: this change reaches here again and stops above.
        m_recordingParam->setValue(false, nullptr);
        tell(KRStringW(u"Recording not started: the recorded script is kept."));
        return;
    }
    doReinitAppAndScript();
}

void KRReplayMgr::playReplayFile() {
    KRArray<KRScriptMgr::LineFailure> failures;
    bool read = false;
    // Makes ADD_SCRIPT drop what the played lines would record; otherwise the script would grow by
    // its own playback.
    m_playing = true;
    if (KRScriptMgr::s_mgr != nullptr) {
        // A failed line proves that the file was read, even when the call answers false. Only
        // false without failures leads to the "Nothing to play" message.
        read = KRScriptMgr::s_mgr->executeScriptFile(m_replayFile, failures) || failures.size() > 0;
    }
    m_playing = false;
    if (m_view == nullptr) {
        return;
    }
    if (read) {
        m_view->showMessage(KRScriptRunReport::describePlayback(failures));
    } else {
        m_view->showMessage(KRStringW(u"Nothing to play: switch Recording on, and what you do is recorded."));
    }
}

void KRReplayMgr::saveReplayFileAs() {
    const KRStringW filter(u"py (*.py)");
    KRStringW path;
    if (!KRFileDialogServer::saveFileDialog(path, filter, 0, KRStringW(), KRStringC("ReplayScript-Save"),
                                            KRStringW("Save"), nullptr)) {
        tell(KRStringW(u"Save cancelled: nothing written."));
        return;
    }
    // Done before saving, so that the messages below name the path really written.
    KRFileDialogServer::addExtensionIfMissing(path, filter, 0);
    // The dialog has asked whether an existing file may be replaced: a
    // failure is the user's to know.
    if (!saveReplayScript(path)) {
        const KRStringW text = KRStringW(u"The replay script could not be saved as \"") + path + KRStringW(u"\".");
        tell(text);
        KRMessageBox::messageBox(KRStringW(u"Save"), text);
        return;
    }
    tell(KRStringW(u"Saved the replay script as \"") + path + KRStringW(u"\"."));
}

// The copy is taken from the replay file, not from the view. It is read completely before the
// target is touched, so an unreadable script leaves an existing target alone.
bool KRReplayMgr::saveReplayScript(const KRStringW& path) const {
    KRStringC script;
    if (!KRDiskServer::readFileAsString(m_replayFile, script, -1)) {
        KRLogServer::userLog("Replay script not saved: its file cannot be read");
        return false;
    }
    if (!KRFileReplacer::replaceFile(path, script)) {
        KRLogServer::userLog("Replay script not saved: cannot write '%s'", path.toUtf8().c_str());
        return false;
    }
    return true;
}

bool KRReplayMgr::onExecuteCommand(const KRCommand* cmd, KRExecuteCommandEvent&) {
    // Must come before the comparisons: after releaseParams the members are null, and a null
    // command would match the first of them.
    if (cmd == nullptr) {
        return false;
    }
    if (cmd == m_playCmd.get()) {
        playReplayFile();
    } else if (cmd == m_reinitCmd.get()) {
        restartAsked();
    } else if (cmd == m_saveCmd.get()) {
        saveReplayFileAs();
    } else if (cmd == m_resetRefiringCmd.get()) {
        disableCurRefiring();
        tell(KRStringW(u"Refiring reset: the next action is recorded as a line of its own."));
    } else if (cmd == m_execCmdLineCmd.get()) {
        // Without a view there is no typed line to run, yet the command still counts as handled.
        if (m_view != nullptr) {
            m_view->executeCommandLine();
        }
    } else if (cmd == m_showMousePosCmd.get()) {
        // Its button in the replay-script window records the widget under
        // the mouse; the command still answers false, as it always has.
        showMousePosAsked();
        return false;
    } else {
        return false;
    }
    return true;
}
