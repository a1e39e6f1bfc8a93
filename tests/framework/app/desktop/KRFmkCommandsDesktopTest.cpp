/*
 * Runs the framework's built-in commands on a started desktop application and checks their effects
 * where they show: replay text, message boxes, file dialogs, text resources, a log channel and
 * room layouts. Several tests register a small command, "take-text", that stores its argument in a
 * file-level list; the list then tells whether playback, repeat or a script really ran it. Message
 * boxes and file dialogs are replaced by lambdas that count and answer, and the previous hook is
 * put back at the end of the test. The list outlives a single test, so each user clears it before
 * the runs it counts.
 */
#include "framework/app/KRFmkCommands.h"

#include "KRDesktopAppTestEnv.h"
#include "app/KRFileDialogServer.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/layouts/KRRoom.h"
#include "framework/ui/layouts/KRRoomMgr.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// At file level because takeText is a plain function passed by address, with no object of its own
// to store into.
std::vector<KRStringW> g_texts;

// Adds one entry per run, an empty one if the event has no "text" argument, so the list's size
// equals the number of runs since the last clear.
bool takeText(const KRCommand*, KRExecuteCommandEvent& event) {
    g_texts.push_back(event.getArgAsStringW(KRStringC("text"), KRStringW()));
    return true;
}

class KRFmkCommandsDesktop : public KRRecordingDesktopAppTest {
protected:
    static KRExecuteCommandEvent recordedEvent() {
        KRExecuteCommandEvent event;
        event.setWriteReplayLine(true);
        return event;
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves just this helper: the
    // calling test goes on.
    static void run(const char* id, KRExecuteCommandEvent& event) {
        ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC(id), event)) << id;
    }
};

// What the replay file holds before a test has recorded a command; expected texts are built on top
// of it.
const std::string kReinit = "kr.ReinitApplication()\n";

TEST_F(KRFmkCommandsDesktop, EveryCommandOfTheTableExistsWithItsTextAndFlags) {
    struct Row {
        const char* id;
        const char* text;  // null: no label
    };
    // The order matters: row i is compared with slot i + 1, so "clear-undo" at index 3 must be
    // slot 4. A null text means that the command has no text resource, while "" means that it has
    // one whose text is empty.
    const std::vector<Row> rows{
        {"DefineNewUndoStep", nullptr},
        {"undo", nullptr},
        {"redo", nullptr},
        {"clear-undo", "Clear Undo history"},
        {"repeat", nullptr},
        {"reset-hotkeys", "Reset All Hotkeys"},
        {"reset-layout", "Reset UI Layout"},
        {"reset-layout-curroom", "Reset UI Layout of Current Room"},
        {"execute-script-file", "Exec Script File"},
        {"add-text-rsc", ""},
        {"add-menu", ""},
        {"add-menu-switch", ""},
        {"add-menu-command", ""},
        {"add-menu-separator", ""},
        {"log-mem-leak-counters", "Log Memory Leak Counters"},
        {"log-mem-info", "Log Memory Info"},
        {"start-track-memleak", "Start Track Mem Leaks"},
        {"log-tracked-memleak", "Log Tracked Mem Leaks"},
    };
    // The table leaves out slot 0, so 18 rows stand for 19 slots. A slot added without a row here
    // fails at this line, before the loop can pair rows with the wrong commands.
    ASSERT_EQ(static_cast<size_t>(KRFmkCommands::kSlotCount), rows.size() + 1);
    EXPECT_NE(KRFmkCommands::m_fmkCmds->getSetParamValueCmd(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.id);
        KRCommand* cmd = KRFmkCommands::m_fmkCmds->getCommand(static_cast<KRFmkCommands::Slot>(i + 1));
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->getId(), KRStringC(row.id));
        // Both ways to reach the command, by slot and by id, must give the same object.
        EXPECT_EQ(KRCommandMgr::s_mgr->findCommand(KRStringC(row.id)), cmd);
        EXPECT_TRUE(cmd->hasFlags(KRCommand::kHandlerCallback));
        EXPECT_FALSE(cmd->hasFlags(KRCommand::kDefaultCommand));
        if (row.text == nullptr) {
            EXPECT_EQ(cmd->getTextRscEloI(), nullptr);
        } else {
            ASSERT_NE(cmd->getTextRscEloI(), nullptr);
            EXPECT_EQ(cmd->getTextRscEloI()->getText().toUtf8(), row.text);
        }
    }
    KRCommand* undo = KRCommandMgr::s_mgr->findCommand(KRStringC("undo"));
    EXPECT_TRUE(undo->hasFlags(KRCommand::kRepeatOnHeldKeys));
    EXPECT_FALSE(undo->hasFlags(KRCommand::kDocumentLockSensitive));
    EXPECT_TRUE(KRCommandMgr::s_mgr->findCommand(KRStringC("redo"))->hasFlags(KRCommand::kRepeatOnHeldKeys));
}

TEST_F(KRFmkCommandsDesktop, ARecordedExecutionWritesItsSourceAndCommandLinesOnce) {
    // Recording is on, but this event keeps its default of not asking for a line, so the file must
    // not grow.
    KRExecuteCommandEvent fresh;
    run("undo", fresh);
    EXPECT_EQ(replayText(), kReinit);

    KRExecuteCommandEvent plain = recordedEvent();
    run("undo", plain);
    EXPECT_EQ(replayText(), kReinit + "kr.ExecCmd('undo')\n");
    // The same event again: its line was written already.
    run("undo", plain);
    EXPECT_EQ(replayText(), kReinit + "kr.ExecCmd('undo')\n");

    KRKeyEvent key(90, kKRKeyEvent_Down);
    // The modifiers add up to 0x104, yet the replay line shows 4: the 0x100 bit is left out of the
    // recording.
    key.setModifiers(4 | 0x100);
    KRExecuteCommandEvent fromKey = recordedEvent();
    // The event is given the address of the key event, which therefore has to live through the
    // run. The source's line comes before the command's own line.
    fromKey.setSource(&key);
    run("redo", fromKey);
    EXPECT_EQ(replayText(), kReinit + "kr.ExecCmd('undo')\nkr.ShowKeyboardShortCutHit(90, 4)\nkr.ExecCmd('redo')\n");
}

TEST_F(KRFmkCommandsDesktop, NothingIsRecordedWhileTheRecorderIsOff) {
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(false, nullptr);
    KRExecuteCommandEvent event = recordedEvent();
    run("undo", event);
    // The request is cleared although nothing was written, so this event no longer asks for a
    // line.
    EXPECT_FALSE(event.getWriteReplayLine());
    EXPECT_EQ(replayText(), kReinit);
}

// Texts with quotes, backslashes, line feeds and non-ASCII characters are
// written as escaped literals and come back unchanged when the replay file
// is played.
TEST_F(KRFmkCommandsDesktop, RecordedTextArgumentsReadBackUnchanged) {
    // Needed for playback too: the replay file names the command by its id, so it must still be
    // registered then.
    KRCommandMgr::s_mgr->createCommand(&takeText, KRStringC(), KRStringC("take-text"));
    // Each text could break a quoted literal in its own way: a trailing backslash would swallow
    // the closing quote, a raw line feed would split the line, and the last one would end the
    // literal early and begin another command.
    const std::vector<std::string> texts{"it's \"quoted\"", "C:\\Users\\me\\", "two\nlines\r\tand, (parens) # hash",
                                         "caf\xC3\xA9 \xF0\x9F\x98\x80", "'); kr.ExecCmd('undo"};
    for (const std::string& text : texts) {
        KRExecuteCommandEvent event = recordedEvent();
        event.addArgument(new KRStringParam(KRStringC("text"), KRStringW(text.c_str())));
        run("take-text", event);
    }
    // Recording already stored each text once. After the clear, the five entries expected below
    // can come from playback alone.
    g_texts.clear();
    KRCommandMgr::s_mgr->executeCommand(KRReplayMgr::s_mgr->getPlayCmd());
    ASSERT_EQ(g_texts.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(g_texts[i].toUtf8(), texts[i]);
    }
    // Every recorded execution is one line.
    const std::string replay = replayText();
    // Five texts and the first line make 6 line feeds. An unescaped line feed in a text, or lines
    // added by the playback, would raise the count.
    EXPECT_EQ(std::count(replay.begin(), replay.end(), '\n'), static_cast<long>(texts.size() + 1));
}

TEST_F(KRFmkCommandsDesktop, RepeatRunsTheLastRememberedCommandOrWarns) {
    std::vector<KRMessageBox::Request> boxes;
    // The lambda refers to the local list, so the previous hook has to be back in place before
    // this test returns.
    KRMessageBox::Shower previous = KRMessageBox::setShower([&](const KRMessageBox::Request& request) {
        boxes.push_back(request);
        return 0;
    });
    // No execution has been marked for repeating yet. The command still counts as executed; the
    // box is the sign that it found nothing.
    KRExecuteCommandEvent nothing;
    run("repeat", nothing);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title.toUtf8(), "warning");
    EXPECT_EQ(boxes[0].text.toUtf8(), "Nothing to repeat!");

    KRCommandMgr::s_mgr->createCommand(&takeText, KRStringC(), KRStringC("take-text"));
    KRExecuteCommandEvent event;
    // Marks this execution as one that "repeat" can run again.
    event.setRememberAsRepeatLast(true);
    event.addArgument(new KRStringParam(KRStringC("text"), KRStringW("again")));
    g_texts.clear();
    run("take-text", event);
    KRExecuteCommandEvent repeat;
    run("repeat", repeat);
    // One entry is from the run itself and one from the repeat; the box count staying at 1 shows
    // that no second warning came up.
    EXPECT_EQ(g_texts.size(), 2u);
    EXPECT_EQ(boxes.size(), 1u);
    KRMessageBox::setShower(previous);
}

TEST_F(KRFmkCommandsDesktop, ExecuteScriptFileAsksForAFileOnlyWhenNoneIsGiven) {
    int dialogs = 0;
    std::string answer;
    // The lambda reads `answer` by reference at each call, so changing the string later changes
    // what the dialog returns.
    KRFileDialogServer::Shower previous = KRFileDialogServer::setShower([&](const KRFileDialogServer::Request& r) {
        ++dialogs;
        EXPECT_EQ(r.kind, KRFileDialogServer::kOpenFile);
        EXPECT_EQ(r.filter.toUtf8(), "py (*.py)");
        EXPECT_EQ(r.caption.toUtf8(), "Open");
        return KRStringW(answer.c_str());
    });
    KRCommandMgr::s_mgr->createCommand(&takeText, KRStringC(), KRStringC("take-text"));
    const std::string script = writeTempFile("s.py", "kr.ExecCmd('take-text', text='from file')\n");
    g_texts.clear();

    KRExecuteCommandEvent cancelled;
    // `answer` is still empty, which plays the part of a cancelled dialog: the command executes,
    // but no script runs and no value is returned.
    run("execute-script-file", cancelled);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(cancelled.getReturnedValue(), nullptr);
    EXPECT_TRUE(g_texts.empty());

    answer = script;
    KRExecuteCommandEvent chosen;
    run("execute-script-file", chosen);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(chosen.getReturnedValueAsBool());

    KRExecuteCommandEvent named;
    // With a file name on the event the dialog is skipped, so the count stays at 2.
    named.addArgument(new KRStringParam(KRStringC("filename"), KRStringW(script.c_str())));
    run("execute-script-file", named);
    EXPECT_EQ(dialogs, 2);
    // The script ran twice, once for the chosen file and once for the named one; the cancelled
    // call added nothing.
    EXPECT_EQ(g_texts.size(), 2u);
    KRFileDialogServer::setShower(previous);
}

TEST_F(KRFmkCommandsDesktop, ScriptsAddTextResourcesButNoMenuEntryWithoutAMenuBar) {
    KRExecuteCommandEvent text;
    text.addArgument(new KRStringParam(KRStringC("id"), KRStringW("my-label")));
    text.addArgument(new KRStringParam(KRStringC("text"), KRStringW("My label")));
    run("add-text-rsc", text);
    EXPECT_TRUE(text.getReturnedValueAsBool());
    ASSERT_NE(KRResourceServer::findTextRsc(KRStringC("my-label")), nullptr);
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("my-label"))->getText().toUtf8(), "My label");

    for (const char* id : {"add-menu", "add-menu-switch", "add-menu-command", "add-menu-separator"}) {
        // A new event each time, so that neither the argument nor the result of the previous
        // command is carried over.
        KRExecuteCommandEvent menu;
        menu.addArgument(new KRStringParam(KRStringC("name"), KRStringW("File")));
        run(id, menu);
        // Without a menu bar the command still reports back: a value is present and it is false,
        // unlike the cancelled script above, which has none.
        ASSERT_NE(menu.getReturnedValue(), nullptr) << id;
        EXPECT_FALSE(menu.getReturnedValueAsBool()) << id;
    }
}

TEST_F(KRFmkCommandsDesktop, MemoryLeakCountersLeaveTheirChannelAsItWas) {
    // Switched off first, so that the check after the command would notice the channel being left
    // on.
    KRLogServer::enableChannel(5, false);
    KRExecuteCommandEvent event;
    // Calls the handler directly instead of through the manager, so the value checked is the
    // handler's own result.
    EXPECT_FALSE(KRFmkCommands::m_fmkCmds->onExecuteCommand(
        KRFmkCommands::m_fmkCmds->getCommand(KRFmkCommands::kLogMemLeakCounters), event));
    EXPECT_FALSE(KRLogServer::isChannelEnabled(5));
    for (KRFmkCommands::Slot slot :
         {KRFmkCommands::kLogMemInfo, KRFmkCommands::kStartTrackMemleak, KRFmkCommands::kLogTrackedMemleak}) {
        EXPECT_FALSE(KRFmkCommands::m_fmkCmds->onExecuteCommand(KRFmkCommands::m_fmkCmds->getCommand(slot), event));
    }
    EXPECT_TRUE(KRFmkCommands::m_fmkCmds->onExecuteCommand(
        KRFmkCommands::m_fmkCmds->getCommand(KRFmkCommands::kResetHotkeys), event));
}

}  // namespace

namespace {

// A room whose default arrangement is empty, counting how often it is made.
class CountingRoom : public KRRoom {
public:
    explicit CountingRoom(const char* id) : KRRoom(KRStringC(id)) {}
    // Leaves the layout untouched and counts the call, which is how the test sees that a room was
    // reset.
    void buildDefaultRoomLayout(KRRoomLayout&) override { ++defaults; }
    int defaults = 0;
};

TEST_F(KRFmkCommandsDesktop, LayoutResetsGoThroughTheRoomManagerAndSave) {
    ASSERT_NE(KRRoomMgr::s_mgr, nullptr);
    // Sends the saved layout to the test's folder, where uilayout.data is read below.
    m_app.setLocalAppDatasFolder(KRStringW(tempDir().c_str()));
    // Both rooms live on the stack and the manager is given their addresses.
    CountingRoom first("first");
    CountingRoom second("second");
    KRRoomMgr::s_mgr->addRoom(&first);
    KRRoomMgr::s_mgr->addRoom(&second);
    KRExecuteCommandEvent noCurrent;
    run("reset-layout-curroom", noCurrent);
    EXPECT_EQ(first.defaults + second.defaults, 0) << "no current room: nothing to reset";

    KRRoomMgr::s_mgr->setCurrentRoom_internal(&second);
    KRExecuteCommandEvent current;
    run("reset-layout-curroom", current);
    EXPECT_EQ(first.defaults, 0);
    // Resetting the current room asks for its default layout twice, and the other room is not
    // touched.
    EXPECT_EQ(second.defaults, 2);
    EXPECT_FALSE(readFileBytes(tempPath("uilayout.data")).empty());

    KRExecuteCommandEvent all;
    run("reset-layout", all);
    EXPECT_EQ(first.defaults, 1);
    // Resetting all rooms asks each one once: 0 + 1 = 1 for the first, 2 + 1 = 3 for the second.
    EXPECT_EQ(second.defaults, 3);
    // The framework is released in TearDown, after these locals are gone, so the manager has to
    // let go of the rooms here.
    KRRoomMgr::s_mgr->onReleaseRooms();
}

}  // namespace
