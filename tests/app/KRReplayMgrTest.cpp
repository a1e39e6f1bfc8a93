/*
 * Checks how the recorder turns commands and lines into a script, kept both in a file and in a
 * view, and how its own commands play, save and restart that script. The tests share the fixture's
 * recorder, m_view and replay file: lines go in through ADD_SCRIPT or a recorded command and are
 * read back from both places. Switching recording on starts the script with
 * kr.ReinitApplication(), which is why that line heads the expected texts. Message boxes and the
 * save dialog are answered by showers installed for the whole process, so a test that replaces one
 * puts the former one back.
 */
#include "app/KRReplayMgr.h"

#include "KRReplayTestEnv.h"
#include "KRTestFileSizeLimit.h"
#include "app/KRFileDialogServer.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRMessageBox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Counts runs of the test command. It is global because the command is a plain function with no
// object to keep a count in; a test sets it to zero before the part it measures.
int g_testCmdRuns = 0;

// A command that records its own replay line as a widget would ask for it.
bool recordedTestCommand(const KRCommand*, KRExecuteCommandEvent&) {
    ++g_testCmdRuns;
    return true;
}

// The event asks for a replay line, as a widget would. While recording is on, running "test-cmd"
// this way adds kr.ExecCmd('test-cmd') to the script.
void runRecorded(const char* id) {
    KRExecuteCommandEvent event;
    event.setWriteReplayLine(true);
    KRCommandMgr::s_mgr->executeCommand(KRStringC(id), event);
}

using KRReplayRecorder = KRReplayTest;

TEST_F(KRReplayRecorder, BuildsAnOffPreferenceAndSixCommandsThatWriteNoReplayLine) {
    KRBoolParam* param = recorder()->getRecordingParam();
    ASSERT_NE(param, nullptr);
    // The getter and the pool must give the same object, so that code finding the param by its id
    // switches this very recorder.
    EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().findParam(KRStringC("replay-is-recording")), param);
    EXPECT_FALSE(param->getValue());
    EXPECT_TRUE(param->hasFlags(KRParam::kPreference));
    for (const char* id : {"play-script-cmd", "reinit-app-script-cmd", "save-script-cmd", "reset-replay-refiring-cmd",
                           "replay-show-mouse-pos-cmd", "exec-cmd-line"}) {
        KRCommand* cmd = KRCommandMgr::s_mgr->findCommand(KRStringC(id));
        // Stops the test if a command is missing, since the next lines use the pointer. The id
        // tells which of the six it was.
        ASSERT_NE(cmd, nullptr) << id;
        // Keeps the recorder's own commands out of the script that they control.
        EXPECT_TRUE(cmd->hasFlags(KRCommand::kNoReplayLine)) << id;
        EXPECT_FALSE(cmd->hasFlags(KRCommand::kDefaultCommand)) << id;
        // The replay window's buttons show these texts.
        EXPECT_NE(cmd->getTextRscEloI(), nullptr) << id;
    }
    recorder()->releaseParams();
    // After the release the getters give null, not pointers to params and commands that are gone.
    EXPECT_EQ(recorder()->getRecordingParam(), nullptr);
    EXPECT_EQ(recorder()->getPlayCmd(), nullptr);
}

TEST_F(KRReplayRecorder, RecordsNothingWithoutAFileOrWhileOff) {
    recorder()->setScriptView(&m_view);
    // A view is attached and a file name is set, yet with recording off neither gets the line.
    recorder()->ADD_SCRIPT("kr.ExecCmd('%s')", "off");
    EXPECT_EQ(replayText(), "");
    setRecording(true);
    // Switching on has just written its heading line to the view; clearing it lets the last check
    // expect an empty text.
    m_view.text.clear();
    // An empty name means that there is no replay file, although recording itself stays on.
    recorder()->setReplayFile(KRStringW());
    // Switching on created the file, so it is removed here. If it is there again later, something
    // was written.
    std::remove(replayPath().c_str());
    recorder()->ADD_SCRIPT(KRStringC("kr.ExecCmd('nofile')"));
    EXPECT_FALSE(std::ifstream(replayPath()).good());
    // The view follows the file: a line with nowhere to be recorded is not shown either.
    EXPECT_EQ(m_view.text, "");
}

TEST_F(KRReplayRecorder, EachLineIsAppendedToTheFileAndTheView) {
    // Recording is switched on before the view is attached, so the heading line stands in the file
    // but not in the view.
    setRecording(true);
    recorder()->setScriptView(&m_view);
    recorder()->ADD_SCRIPT(KRStringC("kr.ExecCmd('a')"));
    recorder()->ADD_SCRIPT(KRStringW("kr.ExecCmd('b')"));
    // The three calls cover the three ways to add a line: narrow text, wide text, and a format
    // with arguments.
    recorder()->ADD_SCRIPT("kr.ExecCmd('%s', %d)", "c", 3);
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\nkr.ExecCmd('a')\nkr.ExecCmd('b')\nkr.ExecCmd('c', 3)\n");
    EXPECT_EQ(m_view.lines(), (std::vector<std::string>{"kr.ExecCmd('a')", "kr.ExecCmd('b')", "kr.ExecCmd('c', 3)"}));
}

TEST_F(KRReplayRecorder, ALongFormattedLineIsKeptWhole) {
    setRecording(true);
    // Far longer than a usual formatting buffer, so a line cut off at a fixed size would show up
    // in the comparison.
    const std::string text(10000, 'x');
    recorder()->ADD_SCRIPT("kr.ExecCmd('t', s='%s')", text.c_str());
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\nkr.ExecCmd('t', s='" + text + "')\n");
}

TEST_F(KRReplayRecorder, SwitchingOnStartsAFreshScriptAndSwitchingOffKeepsIt) {
    std::ofstream(replayPath()) << "old line\n";
    // The view gets the same old text as the file, to show that a fresh script replaces both.
    m_view.text = "old line\n";
    recorder()->setScriptView(&m_view);
    setRecording(true);
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\n");
    EXPECT_EQ(m_view.text, "kr.ReinitApplication()\n");
    recorder()->ADD_SCRIPT(KRStringC("kr.ExecCmd('a')"));
    // Switching off writes nothing and clears nothing. The next line is dropped, so file and view
    // both end at 'a'.
    setRecording(false);
    recorder()->ADD_SCRIPT(KRStringC("kr.ExecCmd('b')"));
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\nkr.ExecCmd('a')\n");
    EXPECT_EQ(m_view.text, "kr.ReinitApplication()\nkr.ExecCmd('a')\n");
}

TEST_F(KRReplayRecorder, PlayingBackRecordsNothingAndRecordingGoesOnAfterwards) {
    KRCommand* cmd = KRCommandMgr::s_mgr->createCommand(&recordedTestCommand, KRStringC(), KRStringC("test-cmd"));
    ASSERT_NE(cmd, nullptr);
    setRecording(true);
    runRecorded("test-cmd");
    const std::string recorded = "kr.ReinitApplication()\nkr.ExecCmd('test-cmd')\n";
    ASSERT_EQ(replayText(), recorded);
    // Recording the line has already run the command once, so the count starts again and covers
    // the playback alone.
    g_testCmdRuns = 0;
    // Playing runs the recorded line once, and that run must not add a line, or the script would
    // grow each time it is played. executeCommand returns only when the script has ended, as the
    // isPlaying check shows.
    KRCommandMgr::s_mgr->executeCommand(recorder()->getPlayCmd());
    EXPECT_EQ(g_testCmdRuns, 1);
    EXPECT_FALSE(recorder()->isPlaying());
    EXPECT_EQ(replayText(), recorded);
    // Recording was never switched off, so a line is written again as soon as playing is over.
    runRecorded("test-cmd");
    EXPECT_EQ(replayText(), recorded + "kr.ExecCmd('test-cmd')\n");
}

// Two firings of one widget: the view keeps the last, the file keeps both,
// unless something breaks the chain between them.
TEST_F(KRReplayRecorder, ARefiredBlocReplacesThePreviousOneInTheViewOnly) {
    // The three flags are the things that may happen around two firings of the same widget: a line
    // in between, a refiring reset in between, or a first firing recorded with no view attached.
    struct Case {
        const char* name;
        bool lineBetween;
        bool resetBetween;
        bool firstWithoutView;
        std::vector<std::string> view;
    };
    // A plain refiring leaves "second" in place of "first" in the view. A line or a reset between
    // them keeps both. In the last case "first" never reached the view, so nothing may be taken
    // out for it, and the heading line has to stay.
    const std::vector<Case> cases{
        {"refired", false, false, false, {"kr.ReinitApplication()", "second"}},
        {"line outside a bloc", true, false, false, {"kr.ReinitApplication()", "first", "between", "second"}},
        {"refiring reset", false, true, false, {"kr.ReinitApplication()", "first", "second"}},
        {"first bloc unseen", false, false, true, {"kr.ReinitApplication()", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going off and then on again starts a new script, so no case sees the lines of the one
        // before.
        setRecording(false);
        m_view.text.clear();
        recorder()->setScriptView(&m_view);
        setRecording(true);
        // The view is taken away only for the first bloc; it is back before the second.
        recorder()->setScriptView(c.firstWithoutView ? nullptr : &m_view);
        // Both blocs carry the id "slider", which marks the second as a refiring of the first.
        recorder()->lastScriptBloc_BEGIN(KRStringC("slider"));
        recorder()->ADD_SCRIPT(KRStringC("first"));
        recorder()->lastScriptBloc_END(KRStringC("slider"));
        recorder()->setScriptView(&m_view);
        if (c.lineBetween) {
            recorder()->ADD_SCRIPT(KRStringC("between"));
        }
        if (c.resetBetween) {
            KRCommandMgr::s_mgr->executeCommand(recorder()->getResetRefiringCmd());
        }
        recorder()->lastScriptBloc_BEGIN(KRStringC("slider"));
        recorder()->ADD_SCRIPT(KRStringC("second"));
        recorder()->lastScriptBloc_END(KRStringC("slider"));
        EXPECT_EQ(m_view.lines(), c.view);
        // The file keeps both firings in all four cases; only the extra line makes a difference
        // there.
        EXPECT_EQ(replayText(),
                  std::string("kr.ReinitApplication()\nfirst\n") + (c.lineBetween ? "between\n" : "") + "second\n");
        // Each BEGIN has met its END, so no bloc stays open for the next case.
        EXPECT_EQ(recorder()->getBlocDepth(), 0);
    }
}

// Answers the save dialog with the path (empty: cancelled) and every message
// box by counting it.
class SaveAnswers {
public:
    SaveAnswers() {
        // The lambda reads answer each time a dialog is asked for, so a test can change the answer
        // between two saves.
        m_previousDialog = KRFileDialogServer::setShower([this](const KRFileDialogServer::Request& request) {
            asked.push_back(request);
            return KRStringW(answer.c_str());
        });
        m_previousBox = KRMessageBox::setShower([this](const KRMessageBox::Request& request) {
            boxes.push_back(request.text.toUtf8());
            return 0;
        });
    }
    // Both lambdas point to this object, so the former showers must be back before it goes.
    ~SaveAnswers() {
        KRFileDialogServer::setShower(m_previousDialog);
        KRMessageBox::setShower(m_previousBox);
    }
    // The installed lambdas hold the address of this one object. A copy would put the former
    // showers back a second time.
    SaveAnswers(const SaveAnswers&) = delete;
    SaveAnswers& operator=(const SaveAnswers&) = delete;

    // Has to be set before the save command runs; left empty, the dialog counts as cancelled.
    std::string answer;
    std::vector<KRFileDialogServer::Request> asked;
    std::vector<std::string> boxes;

private:
    KRFileDialogServer::Shower m_previousDialog;
    KRMessageBox::Shower m_previousBox;
};

TEST_F(KRReplayRecorder, SavingCopiesTheScriptOverAnyFileTheUserChose) {
    setRecording(true);
    recorder()->ADD_SCRIPT(KRStringC("kr.ExecCmd('a')"));
    SaveAnswers answers;
    // The answer is still empty, so this save is cancelled. It serves only to look at what the
    // dialog was asked.
    KRCommandMgr::s_mgr->executeCommand(recorder()->getSaveCmd());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, KRFileDialogServer::kSaveFile);
    EXPECT_EQ(answers.asked[0].filter.toUtf8(), "py (*.py)");
    EXPECT_EQ(answers.asked[0].caption.toUtf8(), "Save");
    // Nothing chosen yet: the home folder (the test's), not the program's.
    EXPECT_EQ(answers.asked[0].folder.toUtf8(), tempDir());

    // The old text has 41 bytes and the new script 39, so a save that did not cut the file to its
    // new length would leave a tail behind.
    const std::string existing = writeTempFile("existing.py", "an older script, longer than the new one\n");
    struct Case {
        const char* name;
        std::string answer;
        std::string written;
    };
    // A name without an ending gets ".py", so the third case looks for the script in bare.py and
    // not in bare.
    const std::vector<Case> cases{
        {"new file", tempPath("saved.py"), tempPath("saved.py")},
        {"existing file", existing, existing},
        {"bare name", tempPath("bare"), tempPath("bare.py")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.answer = c.answer;
        KRCommandMgr::s_mgr->executeCommand(recorder()->getSaveCmd());
        EXPECT_EQ(readFileBytes(c.written), replayText());
    }
    // No box appeared, so replacing the existing file raised no further question and no error.
    EXPECT_TRUE(answers.boxes.empty());
    // Saving makes a copy: the replay script itself stays as it was.
    EXPECT_EQ(replayText(), "kr.ReinitApplication()\nkr.ExecCmd('a')\n");
}

// A save that fails says so, and the file the user chose stays as it was.
TEST_F(KRReplayRecorder, AFailedSaveIsReportedAndKeepsTheChosenFile) {
    setRecording(true);
    // The 4000 characters make the script longer than the 1000 byte limit set below; a short one
    // would fit and the save would succeed.
    recorder()->ADD_SCRIPT("kr.ExecCmd('t', s='%s')", std::string(4000, 'x').c_str());
    SaveAnswers answers;
    answers.answer = tempPath("no-such-folder/saved.py");
    KRCommandMgr::s_mgr->executeCommand(recorder()->getSaveCmd());
    // Stops the test when there is no box, as the next line reads the first one.
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_NE(answers.boxes[0].find("no-such-folder/saved.py"), std::string::npos);

    const std::string former = writeTempFile("former.py", "former\n");
    answers.answer = former;
    // A write that fails half-way, as on a full disk: the file size limit
    // binds every user, the super-user too.
    {
        KRTestFileSizeLimit full(1000);
        // If the limit could not be set, the save would succeed and the checks below would test
        // nothing.
        ASSERT_TRUE(full.isActive());
        KRCommandMgr::s_mgr->executeCommand(recorder()->getSaveCmd());
    }
    EXPECT_EQ(answers.boxes.size(), 2u);
    // The write broke off after it had begun, and the old text is still whole, so the chosen file
    // must not be emptied before the new text is complete.
    EXPECT_EQ(readFileBytes(former), "former\n");

    // Permission bits do not hold back the super-user, so a locked folder would not make the save
    // fail there and this part is left out.
    if (geteuid() != 0) {
        const std::string folder = tempPath("locked");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string inLocked = writeTempFile("locked/script.py", "keep\n");
        // The folder loses its write permission only after the script is in it. No file can then
        // be created, renamed or removed inside, although script.py itself may still be writable.
        chmod(folder.c_str(), 0555);
        answers.answer = inLocked;
        KRCommandMgr::s_mgr->executeCommand(recorder()->getSaveCmd());
        // The permission is given back at once, before the checks, so that the folder can be
        // emptied whatever they find.
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(answers.boxes.size(), 3u);
        EXPECT_EQ(readFileBytes(inLocked), "keep\n");
    }

    recorder()->setReplayFile(KRStringW(tempPath("missing.py").c_str()));
    // With no script to copy, the save returns false and does not leave an empty copy behind, as
    // the next line checks.
    EXPECT_FALSE(recorder()->saveReplayScript(KRStringW(tempPath("copy.py").c_str())));
    EXPECT_FALSE(std::ifstream(tempPath("copy.py")).good());
}

TEST_F(KRReplayRecorder, TheCommandLineCommandRunsTheViewsLineAndTheMousePositionCommandAnswersFalse) {
    recorder()->setScriptView(&m_view);
    KRExecuteCommandEvent event;
    // Calls the recorder directly and not through the command manager, so its own return value can
    // be checked.
    EXPECT_TRUE(recorder()->onExecuteCommand(recorder()->getExecCmdLineCmd(), event));
    EXPECT_EQ(m_view.commandLinesRun, 1);
    EXPECT_FALSE(recorder()->onExecuteCommand(recorder()->getShowMousePosCmd(), event));
    // A null command is answered with false, like one that the recorder does not carry out.
    EXPECT_FALSE(recorder()->onExecuteCommand(nullptr, event));
}

// Restart loses the recorded script: it asks first when there is one, and
// a No keeps the file and the view as they were.
TEST_F(KRReplayRecorder, RestartAsksBeforeItLosesARecordedScript) {
    struct Case {
        const char* what;
        bool recordLine;
        // What the box answers if it is shown. The first case asks nothing, so its value there
        // plays no part.
        int answer;
        size_t questions;
        bool restarted;
        const char* said;
    };
    const Case cases[] = {
        {"nothing recorded yet", false, KRMessageBox::No, 0, true, "Restarted"},
        {"a line recorded, No", true, KRMessageBox::No, 1, false, "Restart cancelled"},
        {"a line recorded, Yes", true, KRMessageBox::Yes, 1, true, "Restarted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder()->setScriptView(&m_view);
        // Off and on again gives each case a script holding the heading line alone. This is done
        // before the counting shower is installed, so a question asked here is not counted.
        setRecording(false);
        setRecording(true);
        std::vector<std::string> questions;
        // The lambda refers to local variables of this loop, so it must be taken out before the
        // round ends.
        const KRMessageBox::Shower previous = KRMessageBox::setShower([&](const KRMessageBox::Request& request) {
            questions.push_back(request.text.toUtf8());
            EXPECT_EQ(request.buttons, KRMessageBox::Yes | KRMessageBox::No);
            return c.answer;
        });
        if (c.recordLine) {
            recorder()->ADD_SCRIPT(KRStringC("kr.ExecCmd('a')"));
        }
        // For the No case this text is expected afterwards both in the file and in the view, as
        // the view has been attached since the script began.
        const std::string before = replayText();
        KRCommandMgr::s_mgr->executeCommand(recorder()->getReinitCmd());
        // Put back before the ASSERT below, which would leave the test at once and skip this line.
        KRMessageBox::setShower(previous);
        ASSERT_EQ(questions.size(), c.questions);
        if (!questions.empty()) {
            EXPECT_NE(questions[0].find(replayPath()), std::string::npos) << questions[0];
        }
        EXPECT_EQ(replayText(), c.restarted ? "kr.ReinitApplication()\n" : before);
        EXPECT_EQ(m_view.text, c.restarted ? "kr.ReinitApplication()\n" : before);
        // A position of 0 means that the message begins with the expected words; what follows them
        // is left open.
        EXPECT_EQ(m_view.message.find(c.said), 0u) << m_view.message;
    }
}

// Switching "Recording" on starts a new script: it asks first when the
// script holds recorded lines, and a No keeps the script and leaves
// recording off.
TEST_F(KRReplayRecorder, SwitchingRecordingOnAsksBeforeItLosesARecordedScript) {
    struct Case {
        const char* what;
        bool recordLine;
        int answer;
        size_t questions;
        bool started;
        const char* said;
    };
    const Case cases[] = {
        {"nothing recorded yet", false, KRMessageBox::No, 0, true, ""},
        {"a line recorded, No", true, KRMessageBox::No, 1, false, "Recording not started"},
        {"a line recorded, Yes", true, KRMessageBox::Yes, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder()->setScriptView(&m_view);
        setRecording(false);
        setRecording(true);
        if (c.recordLine) {
            recorder()->ADD_SCRIPT(KRStringC("kr.ExecCmd('a')"));
        }
        // Recording must be off before the step under test, since only a change from off to on
        // starts a new script.
        setRecording(false);
        const std::string before = replayText();
        // Clears what earlier steps have said, so that the message read below comes from the
        // switch under test.
        m_view.message.clear();
        std::vector<std::string> questions;
        const KRMessageBox::Shower previous = KRMessageBox::setShower([&](const KRMessageBox::Request& request) {
            questions.push_back(request.text.toUtf8());
            EXPECT_EQ(request.buttons, KRMessageBox::Yes | KRMessageBox::No);
            return c.answer;
        });
        // The step under test. With a line recorded it asks first: Yes leaves the heading line
        // alone in the script, while No keeps the old lines.
        setRecording(true);
        KRMessageBox::setShower(previous);
        ASSERT_EQ(questions.size(), c.questions);
        if (!questions.empty()) {
            EXPECT_NE(questions[0].find(replayPath()), std::string::npos) << questions[0];
        }
        // After a No the recorder has to be off again, although the call asked for it to be on.
        EXPECT_EQ(recorder()->isRecording(), c.started);
        EXPECT_EQ(replayText(), c.started ? "kr.ReinitApplication()\n" : before);
        EXPECT_EQ(m_view.message.find(c.said), 0u) << m_view.message;
    }
}

// Each button of the window says what it did, in place of what was said
// before.
TEST_F(KRReplayRecorder, SaveResetRefiringAndMousePositionSayWhatTheyDid) {
    SaveAnswers answers;
    recorder()->setScriptView(&m_view);
    setRecording(true);
    const std::string copy = tempPath("copy.py");
    struct Case {
        const char* what;
        KRCommand* command;
        std::string answer;
        std::string said;
    };
    // The first two cases run the same command and differ only in the dialog's answer: empty
    // cancels, a path saves. The last case has no button under the mouse, so it says why nothing
    // was recorded.
    const Case cases[] = {
        {"save cancelled", recorder()->getSaveCmd(), "", "Save cancelled: nothing written."},
        {"saved", recorder()->getSaveCmd(), copy, "Saved the replay script as \"" + copy + "\"."},
        {"refiring reset", recorder()->getResetRefiringCmd(), "", "Refiring reset"},
        {"nothing under the mouse", recorder()->getShowMousePosCmd(), "", "Mouse position not recorded: no button"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Old text is put in first, so a command that says nothing, or only adds to what was
        // there, fails the check.
        m_view.message = "stale";
        answers.answer = c.answer;
        KRCommandMgr::s_mgr->executeCommand(c.command);
        EXPECT_EQ(m_view.message.find(c.said), 0u) << m_view.message;
    }
    // The script still equals the copy saved two cases earlier, so neither the refiring reset nor
    // the mouse command has added a line.
    EXPECT_EQ(readFileBytes(copy), replayText());
    setRecording(false);
    // With recording off the reason changes: the user is told to switch it on, whatever lies under
    // the mouse.
    KRCommandMgr::s_mgr->executeCommand(recorder()->getShowMousePosCmd());
    EXPECT_EQ(m_view.message, "Mouse position not recorded: switch Recording on first.");
}

}  // namespace
