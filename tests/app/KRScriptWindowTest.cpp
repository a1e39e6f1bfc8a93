// The replay-script window and the script consoles: script lines run only
// through the script manager's grammar, consoles read and write UTF-8 and
// say when a save fails, a closed console takes its commands with it, and
// the replay-script window echoes the recorded lines in a multi-line,
// read-only text; on model peers and on real Qt controls.

#include "KRTopWindowTestEnv.h"

#include "app/KRFileDialogServer.h"
#include "app/KRReplayMgr.h"
#include "app/KRReplayScriptWindow.h"
#include "app/KRScriptConsoleStore.h"
#include "app/KRScriptWindow.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRScriptMgr.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRTextEdit.h"
#include "framework/ui/widgets/KRWidgetFactory.h"

#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Non-ASCII in three widths: Latin-1, another BMP character and an astral
// one.
const char* const kScriptUtf8 = "kr.ExecCmd('count-me')\n# caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n";

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

KRStringW textOf(KRTextEdit& edit) {
    KRStringW text;
    edit.getText(text);
    return text;
}

// The managers a script needs, a recorder writing "replay.py" of the
// folder, and the command "count-me" counting its runs.
class ScriptEnv {
public:
    void start(const std::string& folder) {
        m_commands.start(folder);
        KRScriptMgr::initSingleton();
        KRReplayMgr::s_mgr = new KRReplayMgr();
        KRReplayMgr::s_mgr->buildParams();
        KRReplayMgr::s_mgr->setReplayFile(KRStringW((folder + "/replay.py").c_str()));
        // A question no test answers itself (switching Recording on over a
        // recorded script) gets Yes instead of a modal box that would wait.
        KRMessageBox::setShower([](const KRMessageBox::Request&) { return KRMessageBox::Yes; });
        KRCommandTestEnv::makeCommand("count-me");
    }
    void stop() {
        KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
        KRScriptWindow::forgetTopWindowClass();
        KRReplayScriptWindow::forgetTopWindowClass();
        KRFileDialogServer::setShower(nullptr);
        KRMessageBox::setShower(nullptr);
        KRReplayMgr::s_mgr = nullptr;
        KRScriptMgr::releaseSingleton();
        m_commands.stop();
    }

private:
    KRCommandTestEnv m_commands;
};

int runs() { return KRCommandTestEnv::runsOf("count-me"); }

void setRecording(bool on) { KRReplayMgr::s_mgr->getRecordingParam()->setValue(on, nullptr); }

// ---- Model peers ----------------------------------------------------------------

// The environment above in a temporary folder, over the UI test base:
// recording peers (KRUITest) or the platform's (KRQtPeerTest).
template <class UITest>
class ScriptTest : public UITest {
protected:
    void SetUp() override {
        ensureQtApplication();
        UITest::SetUp();
        char folder[] = "/tmp/krscriptwinXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_env.start(m_folder);
    }
    void TearDown() override {
        this->mgr().removeAllFrames();
        m_env.stop();
        std::filesystem::remove_all(m_folder);
        UITest::TearDown();
    }
    std::string path(const char* name) const { return m_folder + "/" + name; }

    std::string m_folder;

private:
    ScriptEnv m_env;
};

class KRScriptWindowTest : public ScriptTest<KRUITest> {
protected:
    static KRCountedPtr<KRScriptWindow> console() {
        KRCountedPtr<KRScriptWindow> window(new KRScriptWindow());
        window->buildContent();
        return window;
    }
};

TEST_F(KRScriptWindowTest, AConsoleRunsItsOwnTextThroughTheCommandGrammarOnly) {
    KRCountedPtr<KRScriptWindow> first = console();
    KRCountedPtr<KRScriptWindow> second = console();
    EXPECT_NE(first->getPlayCmd(), second->getPlayCmd());
    for (KRCommand* cmd :
         {first->getPlayCmd(), first->getPlaySelectionCmd(), first->getLoadCmd(), first->getSaveCmd()}) {
        ASSERT_NE(cmd, nullptr);
        EXPECT_TRUE(cmd->hasFlags(KRCommand::kNoReplayLine));
        EXPECT_FALSE(cmd->hasFlags(KRCommand::kDefaultCommand));
    }
    EXPECT_EQ(runs(), 0) << "nothing runs when a console opens";

    first->getEdit()->setText(KRStringC("kr.ExecCmd('count-me')\r\nkr.ExecCmd('count-me')\n"));
    second->getEdit()->setText(KRStringC("kr.ExecCmd('count-me')\nos.system('touch " + path("owned") + "')\n"));
    KRExecuteCommandEvent event;
    EXPECT_FALSE(first->onExecuteCommand(first->getPlayCmd(), event));
    EXPECT_EQ(runs(), 2);
    EXPECT_FALSE(second->onExecuteCommand(second->getPlayCmd(), event));
    EXPECT_EQ(runs(), 3);
    // A line outside the grammar reaches no shell.
    EXPECT_FALSE(std::filesystem::exists(path("owned")));
    // Nothing selected: one empty line, which runs nothing.
    EXPECT_FALSE(first->onExecuteCommand(first->getPlaySelectionCmd(), event));
    EXPECT_EQ(runs(), 3);
    KRCommand* foreign = KRCommandMgr::s_mgr->findCommand(KRStringC("count-me"));
    EXPECT_FALSE(first->onExecuteCommand(foreign, event));
    EXPECT_EQ(runs(), 3);
}

// Every line a run leaves out is named in the console itself, with why.
TEST_F(KRScriptWindowTest, AConsoleNamesEachLineItCannotRunInItsMessages) {
    KRCountedPtr<KRScriptWindow> window = console();
    ASSERT_NE(window->getMessages(), nullptr);
    EXPECT_EQ(window->getMessages()->getTextEditFlags() & KRTextEdit::kFlagEditable, 0);
    struct Case {
        const char* text;
        std::vector<const char*> shown;
    };
    const Case cases[] = {
        {"kr.ExecCmd('count-me')\n# a comment\n\n", {"Ran 2 lines."}},
        {"", {"Nothing to run."}},
        {"kr.execcmd('count-me')\nprint('hello')\nkr.ExecCmd('count-me')\ngarbage (((\n",
         {"3 of 4 lines not run:", "Line 1: unknown function 'kr.execcmd': kr.execcmd('count-me')",
          "Line 2: not a script statement", ": print('hello')", "Line 4: not a script statement", ": garbage ((("}},
        {"kr.ExecCmd('no-such-command')", {"1 of 1 line not run:", "Line 1: unknown command id 'no-such-command'"}},
    };
    KRExecuteCommandEvent event;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window->getEdit()->setText(KRStringC(c.text));
        window->onExecuteCommand(window->getPlayCmd(), event);
        const KRStringC shown = textOf(*window->getMessages()).toUtf8();
        for (const char* part : c.shown) {
            EXPECT_NE(shown.find(part), std::string::npos) << shown;
        }
    }
    EXPECT_EQ(runs(), 2);
}

TEST_F(KRScriptWindowTest, ScriptsAreSavedAndReadBackAsUtf8ThroughTheDialogs) {
    std::vector<KRFileDialogServer::Request> asked;
    KRStringW answer(path("script.py").c_str());
    KRFileDialogServer::setShower([&](const KRFileDialogServer::Request& request) {
        asked.push_back(request);
        return answer;
    });
    KRCountedPtr<KRScriptWindow> writer = console();
    writer->getEdit()->setText(KRStringC(kScriptUtf8));
    KRExecuteCommandEvent event;
    EXPECT_TRUE(writer->onExecuteCommand(writer->getSaveCmd(), event));
    EXPECT_EQ(readBytes(path("script.py")), kScriptUtf8);
    EXPECT_FALSE(std::filesystem::exists(path("script.py.tmp")));

    // A file whose last line has no line feed loads whole, over the old
    // text.
    std::ofstream(path("script.py"), std::ios::binary) << kScriptUtf8 << "kr.ExecCmd('count-me')";
    KRCountedPtr<KRScriptWindow> reader = console();
    reader->getEdit()->setText(KRStringC("old text\n"));
    EXPECT_TRUE(reader->onExecuteCommand(reader->getLoadCmd(), event));
    const KRStringW loaded = textOf(*reader->getEdit());
    EXPECT_EQ(loaded.toUtf8(), KRStringC("kr.ExecCmd('count-me')\r\n# caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\r\n"
                                         "kr.ExecCmd('count-me')\r\n"));
    EXPECT_FALSE(reader->onExecuteCommand(reader->getPlayCmd(), event));
    EXPECT_EQ(runs(), 2);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].filter, KRStringW("py (*.py)"));
    EXPECT_EQ(asked[0].caption, KRStringW("Save"));
    EXPECT_EQ(asked[1].caption, KRStringW("Open"));

    // A cancelled dialog changes nothing.
    answer.clear();
    EXPECT_TRUE(reader->onExecuteCommand(reader->getLoadCmd(), event));
    EXPECT_EQ(textOf(*reader->getEdit()), loaded);
}

TEST_F(KRScriptWindowTest, AFailedSaveIsReportedAndTheFormerFileStays) {
    std::vector<std::string> shown;
    KRMessageBox::setShower([&](const KRMessageBox::Request& request) {
        shown.push_back(request.text.toUtf8());
        return 0;
    });
    KRCountedPtr<KRScriptWindow> window = console();
    window->getEdit()->setText(KRStringC("kr.ExecCmd('count-me')\n"));
    // No such folder; a folder in the file's place.
    EXPECT_FALSE(window->saveScript(KRStringW(path("missing/script.py").c_str())));
    std::filesystem::create_directory(path("taken.py"));
    EXPECT_FALSE(window->saveScript(KRStringW(path("taken.py").c_str())));
    EXPECT_TRUE(std::filesystem::is_directory(path("taken.py")));
    EXPECT_FALSE(std::filesystem::exists(path("taken.py.tmp")));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("Cannot write"), std::string::npos);
    EXPECT_NE(shown[1].find("taken.py"), std::string::npos);
    // An unreadable file is reported and keeps the text.
    EXPECT_FALSE(window->loadScript(KRStringW(path("absent.py").c_str())));
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(textOf(*window->getEdit()), KRStringW("kr.ExecCmd('count-me')\n"));
}

TEST_F(KRScriptWindowTest, AClosedConsoleTakesItsCommandsWithIt) {
    KRScriptWindow::registerTopWindowClass();
    KRTopWindowClass* record = KRScriptWindow::m_topWindowClassStatic;
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("new-script-win")));
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("new-script-win")));
    KRArray<KRTopWindow*> open;
    KRTopWindowMgr::getAllTopWindowsUnder(&root(), open);
    ASSERT_EQ(open.size(), 2);
    auto* first = dynamic_cast<KRScriptWindow*>(open[0]);
    auto* second = dynamic_cast<KRScriptWindow*>(open[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->getEdit(), nullptr);
    EXPECT_EQ(KRCommandMgr::s_mgr->findCommand(KRStringC("play-this-script-cmd")), first->getPlayCmd());
    second->getEdit()->setText(KRStringC("kr.ExecCmd('count-me')\n"));

    // The first goes: run by id, its ids now reach the second console.
    first->getEdit()->setText(KRStringC("kr.ExecCmd('count-me')\nkr.ExecCmd('count-me')\n"));
    EXPECT_TRUE(record->closeTopWindow(first, 1));
    EXPECT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("play-this-script-cmd")));
    EXPECT_EQ(runs(), 1);
    // The second goes too: nothing is left to run.
    EXPECT_TRUE(record->closeTopWindow(second, 1));
    EXPECT_EQ(root().getNumChildren(), 0);
    for (const char* id : {"play-this-script-cmd", "play-selected-script-cmd", "load-script-file-cmd"}) {
        EXPECT_EQ(KRCommandMgr::s_mgr->findCommand(KRStringC(id)), nullptr) << id;
        EXPECT_FALSE(KRCommandMgr::s_mgr->executeCommand(KRStringC(id))) << id;
    }
    // The recorder's save command, registered first, stays.
    EXPECT_EQ(KRCommandMgr::s_mgr->findCommand(KRStringC("save-script-cmd")), KRReplayMgr::s_mgr->getSaveCmd());
    EXPECT_EQ(runs(), 1);
}

// A closed console loses nothing: its text waits in its own file and the
// next console opens with it; two consoles keep two texts.
TEST_F(KRScriptWindowTest, AClosedConsoleKeepsItsTextForTheNextOne) {
    KRScriptConsoleStore::setFolder(KRStringW(m_folder.c_str()));
    KRScriptWindow::registerTopWindowClass();
    KRTopWindowClass* record = KRScriptWindow::m_topWindowClassStatic;
    auto openConsole = [this]() -> KRScriptWindow* {
        EXPECT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("new-script-win")));
        KRArray<KRTopWindow*> open;
        KRTopWindowMgr::getAllTopWindowsUnder(&root(), open);
        return open.size() > 0 ? dynamic_cast<KRScriptWindow*>(open[open.size() - 1]) : nullptr;
    };
    KRScriptWindow* first = openConsole();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(textOf(*first->getEdit()), KRStringW());
    KRScriptWindow* second = openConsole();
    ASSERT_NE(second, nullptr);
    first->getEdit()->setText(KRStringC("kr.ExecCmd('count-me')\n# caf\xc3\xa9\n"));
    second->getEdit()->setText(KRStringC("# the second\n"));
    EXPECT_TRUE(record->closeTopWindow(first, 1));
    EXPECT_TRUE(record->closeTopWindow(second, 1));
    EXPECT_EQ(readBytes(path("script-console-1.py")), "kr.ExecCmd('count-me')\n# caf\xc3\xa9\n");
    EXPECT_EQ(readBytes(path("script-console-2.py")), "# the second\n");

    KRScriptWindow* again = openConsole();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(*again->getEdit()).toUtf8(), KRStringC("kr.ExecCmd('count-me')\n# caf\xc3\xa9\n"));
    KRScriptWindow* other = openConsole();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(textOf(*other->getEdit()).toUtf8(), KRStringC("# the second\n"));
    // An emptied console keeps an empty text, not the former one.
    again->getEdit()->setText(KRStringC(""));
    EXPECT_TRUE(record->closeTopWindow(again, 1));
    EXPECT_EQ(readBytes(path("script-console-1.py")), "");
    EXPECT_TRUE(record->closeTopWindow(other, 1));
    KRScriptConsoleStore::setFolder(KRStringW());
}

TEST_F(KRScriptWindowTest, TheReplayWindowShowsTheRecordedLinesAndRunsItsLineOnlyWhileRecording) {
    setRecording(true);
    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('a')");
    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('b')");
    KRReplayScriptWindow::registerTopWindowClass();
    KRTopWindowClass* record = KRReplayScriptWindow::m_topWindowClassStatic;
    ASSERT_NE(record, nullptr);
    record->getWinStateParam()->setValue(true, nullptr);
    auto* window = dynamic_cast<KRReplayScriptWindow*>(record->getWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(KRReplayMgr::s_mgr->getScriptView(), window);
    KRTextEdit* lines = window->getLinesEdit();
    KRTextEdit* command = window->getCommandEdit();
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(lines->getTextEditFlags() & (KRTextEdit::kFlagMultiLine | KRTextEdit::kFlagEditable),
              KRTextEdit::kFlagMultiLine);
    EXPECT_EQ(command->getTextEditFlags() & (KRTextEdit::kFlagMultiLine | KRTextEdit::kFlagEditable),
              KRTextEdit::kFlagEditable);
    // Each line ends with CR LF, which the platform's text shows as one
    // line end.
    EXPECT_EQ(textOf(*lines).toUtf8(), KRStringC("kr.ReinitApplication()\nkr.ExecCmd('a')\nkr.ExecCmd('b')\n"));
    // The prompt is a hint, not text of the field.
    EXPECT_EQ(textOf(*command), KRStringW());
    EXPECT_EQ(command->getPlaceholderText(), KRStringW("type cmd here"));
    EXPECT_EQ(window->getDebugString(), KRStringC("ReplayScriptWindow"));

    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('c')");
    EXPECT_EQ(textOf(*lines).toUtf8(),
              KRStringC("kr.ReinitApplication()\nkr.ExecCmd('a')\nkr.ExecCmd('b')\nkr.ExecCmd('c')\n"));

    // An untouched field runs nothing; a typed line runs through the
    // recorder's command, and only while recording. Each time the window
    // says what it did, or why not.
    KRTextEdit* messages = window->getMessages();
    ASSERT_NE(messages, nullptr);
    auto shown = [messages] { return textOf(*messages).toUtf8(); };
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("exec-cmd-line")));
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(shown(), "Nothing to run: type a script line first.");
    command->setText(KRStringC("junk"));
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("exec-cmd-line")));
    EXPECT_NE(shown().find("Line 1: not a script statement"), std::string::npos) << shown();
    command->setText(KRStringC("kr.ExecCmd('count-me')"));
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("exec-cmd-line")));
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(shown(), "Ran 1 line.");
    // Return in the command edit runs it too.
    command->onReturnPressed();
    EXPECT_EQ(runs(), 2);
    setRecording(false);
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("exec-cmd-line")));
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(shown(), "Not run: switch Recording on to run a line.");

    // Closed, the window is no longer the recorder's view.
    record->closeTopWindow(1);
    EXPECT_EQ(record->getWindow(), nullptr);
    EXPECT_EQ(KRReplayMgr::s_mgr->getScriptView(), nullptr);
    setRecording(true);
    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('d')");
}

// Recording is switched on from the window itself, and what it records
// plays back: the recorder's own lines run, the others are named.
TEST_F(KRScriptWindowTest, TheReplayWindowSwitchesRecordingOnAndPlaysBackWhatItRecorded) {
    KRWidgetFactory::installShared();
    struct Uninstall {
        ~Uninstall() { KRWidgetFactory::uninstallShared(); }
    } uninstall;
    KRReplayScriptWindow::registerTopWindowClass();
    KRTopWindowClass* record = KRReplayScriptWindow::m_topWindowClassStatic;
    record->getWinStateParam()->setValue(true, nullptr);
    auto* window = dynamic_cast<KRReplayScriptWindow*>(record->getWindow());
    ASSERT_NE(window, nullptr);
    KRUIComponent* recordingSwitch = KRUIServer::findUICompFromELO(KRReplayMgr::s_mgr->getRecordingParam(), window);
    ASSERT_NE(recordingSwitch, nullptr) << "the window has a switch for the recording";
    KRMouseEvent click(kKRMouseEvent_Released, kKRMouseButton_Left, KRVec2i(3, 3));
    recordingSwitch->onMouseButtonEvent(click);
    ASSERT_TRUE(KRReplayMgr::s_mgr->isRecording());

    KRExecuteCommandEvent counted;
    counted.setWriteReplayLine(true);
    KRCommandMgr::s_mgr->executeCommand(KRStringC("count-me"), counted);
    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.MoveMouseToUIComp('count-me')");
    KRReplayMgr::s_mgr->ADD_SCRIPT("print('not a line of ours')");
    recordingSwitch->onMouseButtonEvent(click);
    ASSERT_FALSE(KRReplayMgr::s_mgr->isRecording());
    EXPECT_EQ(runs(), 1);

    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRReplayMgr::s_mgr->getPlayCmd()));
    EXPECT_EQ(runs(), 2) << readBytes(path("replay.py"));
    const KRStringC shown = textOf(*window->getMessages()).toUtf8();
    EXPECT_NE(shown.find("1 line of the replay script not played:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("not a script statement"), std::string::npos) << shown;
    EXPECT_NE(shown.find(": print('not a line of ours')"), std::string::npos) << shown;
}

// ---- Real Qt controls -------------------------------------------------------------

class KRScriptWindowQtTest : public ScriptTest<KRQtPeerTest> {
protected:
    // The window built and shown in a floating frame.
    template <class Window>
    KRCountedPtr<Window> show() {
        KRCountedPtr<Window> window(new Window());
        window->buildContent();
        KRFloatingFrame* frame = mgr().addInFloatingFrame(window.get(), true, false);
        frame->setSize(KRPixSize(400, 400));
        mgr().validateAllLayouts(false);
        return window;
    }
};

TEST_F(KRScriptWindowQtTest, TheReplayLinesAreAReadOnlyMultiLineTextAndTheCommandOneLine) {
    setRecording(true);
    KRCountedPtr<KRReplayScriptWindow> window = show<KRReplayScriptWindow>();
    auto* lines = qobject_cast<QTextEdit*>(widgetOf(*window->getLinesEdit()));
    auto* command = qobject_cast<QLineEdit*>(widgetOf(*window->getCommandEdit()));
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(lines->isReadOnly());
    EXPECT_FALSE(command->isReadOnly());
    EXPECT_EQ(command->text(), QString());
    EXPECT_EQ(command->placeholderText(), QString("type cmd here"));

    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('a')");
    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('b')");
    EXPECT_EQ(lines->toPlainText(), QString("kr.ReinitApplication()\nkr.ExecCmd('a')\nkr.ExecCmd('b')\n"));
    // A refired bloc takes its lines out again, in the control's positions.
    KRReplayMgr::s_mgr->lastScriptBloc_BEGIN(KRStringC("drag"));
    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('c')");
    KRReplayMgr::s_mgr->lastScriptBloc_END(KRStringC("drag"));
    KRReplayMgr::s_mgr->lastScriptBloc_BEGIN(KRStringC("drag"));
    KRReplayMgr::s_mgr->ADD_SCRIPT("kr.ExecCmd('d')");
    KRReplayMgr::s_mgr->lastScriptBloc_END(KRStringC("drag"));
    EXPECT_EQ(lines->toPlainText(),
              QString("kr.ReinitApplication()\nkr.ExecCmd('a')\nkr.ExecCmd('b')\nkr.ExecCmd('d')\n"));

    // Typed into the untouched field, the line is exactly what was typed.
    QTest::keyClicks(command, "kr.ExecCmd('count-me')");
    EXPECT_EQ(command->text(), QString("kr.ExecCmd('count-me')"));
    ASSERT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("exec-cmd-line")));
    EXPECT_EQ(runs(), 1);
}

TEST_F(KRScriptWindowQtTest, ALineTypedIntoAConsoleRuns) {
    KRCountedPtr<KRScriptWindow> window = show<KRScriptWindow>();
    auto* edit = qobject_cast<QTextEdit*>(widgetOf(*window->getEdit()));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isReadOnly());
    QTest::keyClicks(edit, "kr.ExecCmd('count-me')");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "kr.ExecCmd('count-me')");
    KRExecuteCommandEvent event;
    window->onExecuteCommand(window->getPlayCmd(), event);
    EXPECT_EQ(runs(), 2);
    // A selection over both lines runs each of them.
    edit->selectAll();
    window->onExecuteCommand(window->getPlaySelectionCmd(), event);
    EXPECT_EQ(runs(), 4);
}

// Closed by the window manager (Alt+F4), a console keeps its text as its
// close button does, and the next console opens with it.
TEST_F(KRScriptWindowQtTest, AConsoleClosedByTheWindowManagerKeepsItsText) {
    KRScriptConsoleStore::setFolder(KRStringW(m_folder.c_str()));
    KRScriptWindow::registerTopWindowClass();
    auto openConsole = [this]() -> KRScriptWindow* {
        EXPECT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC("new-script-win")));
        KRArray<KRTopWindow*> open;
        KRTopWindowMgr::getAllTopWindowsUnder(&root(), open);
        return open.size() == 1 ? dynamic_cast<KRScriptWindow*>(open[0]) : nullptr;
    };
    KRScriptWindow* console = openConsole();
    ASSERT_NE(console, nullptr);
    mgr().validateAllLayouts(false);
    auto* edit = qobject_cast<QTextEdit*>(widgetOf(*console->getEdit()));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "kr.ExecCmd('count-me')");
    KRFrame* frame = KRTopWindowMgr::getContainingFrame(console);
    ASSERT_NE(frame, nullptr);
    QWidget* window = widgetOf(*frame);
    ASSERT_NE(window, nullptr);
    window->close();
    EXPECT_EQ(root().getNumChildren(), 0);
    EXPECT_EQ(readBytes(path("script-console-1.py")), "kr.ExecCmd('count-me')");

    KRScriptWindow* again = openConsole();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(*again->getEdit()).toUtf8(), KRStringC("kr.ExecCmd('count-me')"));
    KRScriptConsoleStore::setFolder(KRStringW());
}

}  // namespace
