// The program shell's start-up rules without a platform: option values,
// host recognition from the files beside the program, the data folders in a
// temporary HOME, and the input hooks that carry keys to the hot keys and
// window notices to the top windows.

#include "KRHotKeyTestEnv.h"
#include "KRUITestEnv.h"
#include "LoftanviewTestRun.h"
#include "app/KRAppInputHooks.h"
#include "app/KRTParam.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRUICompTreeDebuggerTopWindow.h"
#include "app/LoftanviewApp.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringCParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRHotKeyContext.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIInputHooks.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRSMenu.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

KRArray<KRStringW> argsOf(const std::vector<const char*>& texts) {
    KRArray<KRStringW> args;
    for (const char* text : texts) {
        args.push_back(KRStringW(text));
    }
    return args;
}

TEST(LoftanviewAppOptions, AnOptionTakesTheNextArgumentUnlessItIsEmptyOrAnOption) {
    struct Row {
        std::vector<const char*> args;
        bool found;
        const char* value;
    };
    const Row rows[] = {
        {{"loftanview", "-hostApp", "Maya"}, true, "Maya"},
        {{"loftanview", "-cn", "-hostApp", "Maya", "-hostApp", "Modo"}, true, "Maya"},
        {{"loftanview", "-hostApp"}, false, ""},
        {{"loftanview", "-hostApp", ""}, false, ""},
        {{"loftanview", "-hostApp", "-cn"}, false, ""},
        {{"loftanview", "-hostapp", "Maya"}, false, ""},
        {{"loftanview"}, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.size());
        KRStringC value;
        EXPECT_EQ(LoftanviewApp::findOptionValue(argsOf(row.args), "-hostApp", value), row.found);
        EXPECT_EQ(value, row.value);
    }
    EXPECT_TRUE(LoftanviewApp::hasOption(argsOf({"loftanview", "-hostApp", "Maya", "-cn"}), "-cn"));
    EXPECT_FALSE(LoftanviewApp::hasOption(argsOf({"loftanview", "-CN"}), "-cn"));
}

TEST(LoftanviewAppOptions, AHostNameMustBeAPlainFolderNamePart) {
    for (const char* good : {"Maya", "3dsMax", "Cinema4D", "my_host_2", "abcdefghijklmnopqrstuvwxyz012345"}) {
        EXPECT_TRUE(LoftanviewApp::isAcceptableHostAppId(good)) << good;
    }
    for (const char* bad : {"", "../etc", "a/b", "two words", "abcdefghijklmnopqrstuvwxyz0123456", "Maya\n", "é"}) {
        EXPECT_FALSE(LoftanviewApp::isAcceptableHostAppId(bad)) << bad;
    }
}

class LoftanviewAppTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        m_savedLog = KRLogServer::getUserLogFile();
        m_logWasOn = KRLogServer::isUserLogEnabled();
        KRLogServer::setUserLogFile(KRStringW(tempPath("user-log.txt").c_str()), true, true);
        KRLogServer::enableUserLog(true);
    }
    void TearDown() override {
        KRLogServer::enableUserLog(m_logWasOn);
        KRLogServer::setUserLogFile(m_savedLog, false, true);
        LoftanTempEnvTest::TearDown();
    }

    std::string userLog() const { return readFileBytes(tempPath("user-log.txt")); }

    void touch(const std::string& path) const {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }

private:
    KRStringW m_savedLog;
    bool m_logWasOn = false;
};

TEST_F(LoftanviewAppTest, TheHostIsRecognisedFromTheFilesBesideTheProgramFirstRuleFirst) {
    struct Row {
        const char* name;
        std::vector<const char*> files;
        std::vector<const char*> folders;
        const char* programFolder;
        const char* host;
    };
    const Row rows[] = {
        {"nothing", {}, {}, "plain/bin", ""},
        {"3dsMax", {"plain/bin/Tessaro.ms"}, {}, "plain/bin", "3dsMax"},
        {"Cinema4D", {"plain/Tessaro.pyp"}, {}, "plain/bin", "Cinema4D"},
        {"first rule wins", {"plain/bin/Tessaro.ms", "plain/Tessaro.pyp"}, {}, "plain/bin", "3dsMax"},
        {"Modo", {}, {"plain/Scripts/lxserv"}, "plain/bin", "Modo"},
        {"Modo needs a folder", {"plain/Scripts/lxserv"}, {}, "plain/bin", ""},
        {"Maya", {}, {"plain/shelves"}, "plain/bin", "Maya"},
        {"Blender", {}, {}, "x/Datas_Blender/bin", "Blender"},
        {"Blender is case-sensitive", {}, {}, "x/datas_blender/bin", ""},
        {"Houdini", {}, {}, "x/Datas_Houdini/bin", "Houdini"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(tempPath("plain"));
        fs::remove_all(tempPath("x"));
        fs::create_directories(tempPath(row.programFolder));
        for (const char* file : row.files) {
            touch(tempPath(file));
        }
        for (const char* folder : row.folders) {
            fs::create_directories(tempPath(folder));
        }
        EXPECT_EQ(LoftanviewApp::recognizeHostApp(KRStringW(tempPath(row.programFolder).c_str())), KRStringC(row.host));
    }
}

TEST_F(LoftanviewAppTest, TheDataFoldersAreMadeUnderHomeForTheHost) {
    const std::string keep = tempPath(".local/share/Norvale/Tessaro/kept.txt");
    touch(keep);
    LoftanviewApp app;
    ASSERT_TRUE(app.setUpDataFolders("Maya"));
    const std::string base = tempPath(".local/share/Norvale");
    EXPECT_EQ(app.getNorvaleLocalDataFolder().toUtf8(), base);
    EXPECT_EQ(app.getLocalAppDatasFolder().toUtf8(), base + "/Tessaro/Datas_Maya");
    EXPECT_EQ(app.getSharedAppDatasFolder().toUtf8(), base + "/Tessaro/Datas_Maya");
    EXPECT_EQ(app.getTempFilesFolder().toUtf8(), base + "/Tessaro/Temp");
    for (const char* folder : {"", "/Tessaro", "/Tessaro/Datas_Maya", "/Tessaro/Temp"}) {
        EXPECT_TRUE(fs::is_directory(base + folder)) << folder;
    }
    EXPECT_EQ(readFileBytes(keep), "x");
    EXPECT_EQ(userLog().find("WARNING"), std::string::npos) << userLog();
}

TEST_F(LoftanviewAppTest, AFreshHomeGetsItsUserDataFolder) {
    ASSERT_FALSE(fs::exists(tempPath(".local")));
    LoftanviewApp app;
    ASSERT_TRUE(app.setUpDataFolders("Unknown"));
    EXPECT_TRUE(fs::is_directory(tempPath(".local/share/Norvale/Tessaro/Datas_Unknown")));
    EXPECT_EQ(userLog().find("WARNING"), std::string::npos) << userLog();
}

TEST_F(LoftanviewAppTest, AFolderThatCannotBeMadeIsLoggedAndTheRestGoesOn) {
    // ".local" is a file: nothing can be made below it.
    touch(tempPath(".local"));
    LoftanviewApp app;
    EXPECT_TRUE(app.setUpDataFolders("Unknown"));
    EXPECT_EQ(app.getLocalAppDatasFolder().toUtf8(), tempPath(".local/share/Norvale/Tessaro/Datas_Unknown"));
    const std::string log = userLog();
    size_t warnings = 0;
    for (size_t at = log.find("WARNING : cannot create : "); at != std::string::npos;
         at = log.find("WARNING : cannot create : ", at + 1)) {
        ++warnings;
    }
    // Local and shared folders are the same on this platform: each is tried
    // (and refused) once per role.
    EXPECT_EQ(warnings, 7u) << log;

    // Nothing can be kept: the log says so with the folder, and the user is
    // told once in a message box.
    const std::string folder = tempPath(".local/share/Norvale/Tessaro/Datas_Unknown");
    EXPECT_FALSE(app.isDataFolderWritable());
    EXPECT_NE(log.find("The folder \"" + folder + "\" cannot be written"), std::string::npos) << log;
    std::vector<std::string> boxes;
    KRMessageBox::setShower([&boxes](const KRMessageBox::Request& request) {
        boxes.push_back(request.text.toUtf8());
        return 0;
    });
    app.tellIfDataFolderNotWritable();
    app.tellIfDataFolderNotWritable();
    KRMessageBox::setShower(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(folder), std::string::npos) << boxes[0];

    LoftanviewApp writable;
    fs::remove(tempPath(".local"));
    ASSERT_TRUE(writable.setUpDataFolders("Unknown"));
    EXPECT_TRUE(writable.isDataFolderWritable());
    KRMessageBox::setShower([&boxes](const KRMessageBox::Request&) {
        boxes.push_back("unexpected");
        return 0;
    });
    writable.tellIfDataFolderNotWritable();
    KRMessageBox::setShower(nullptr);
    EXPECT_EQ(boxes.size(), 1u);
}

// The resource folder the build puts beside the program holds every image
// the shell loads and the style manager looks up: the title-bar buttons,
// the check boxes, the pop-up button, the slider, the separator.
TEST_F(LoftanviewAppTest, TheShippedResourcesGiveEverySkinImage) {
    ensureQtApplication();
    KRParamMgr::initSingleton();
    KRResourceServer::setResourceFolder(KRStringW(LOFTAN_BUILT_RESOURCES_DIR));
    LoftanviewApp app;
    app.loadResources();
    KRGUIStyleMgr style;
    style.init();
    std::string missing;
    for (int k = 0; k < 8; ++k) {
        if (!style.topWinIcons[k].getImage()) {
            missing += "topWinIcons[" + std::to_string(k) + "] ";
        }
    }
    for (int k = 0; k < KRGUIStyleMgr::kNumStates; ++k) {
        if (!style.checkBoxImages[k]) {
            missing += "checkBoxImages[" + std::to_string(k) + "] ";
        }
    }
    for (const char* id : {"button-bkg", "button-hl", "button-sel", "radbut-ckbox", "radbut-ckbox-hl",
                           "radbut-ckbox-sel", "slider-line", "slider-button", "slider-button-sliding", "separatorH"}) {
        if (!KRResourceServer::findImageRsc(KRStringC(id))) {
            missing += std::string(id) + " ";
        }
    }
    if (!style.flowSepH[1][0].image.hasPixels()) {
        missing += "flowSepH ";
    }
    const bool closeIsEleven =
        style.topWinIcons[0].getImage() && style.topWinIcons[0].getImage()->getSize() == KRPixSize(11, 11);
    style.release();
    KRResourceServer::releaseAllImgRsc();
    KRResourceServer::releaseAllTextRsc();
    KRResourceServer::releaseFoldersMemory();
    KRParamMgr::releaseSingleton();
    EXPECT_EQ(missing, "");
    EXPECT_TRUE(closeIsEleven) << "the title bar's buttons are 11 pixels square";
}

// One whole normal run on the display-less platform: the main window with
// its menus, hooks and parameters while the loop runs; moved, then quit
// through the "quit" command; the exit status; and a second run that puts
// the main window back where the first one left it.
TEST_F(LoftanviewAppTest, ANormalRunQuitsWithZeroAndItsMainWindowComesBackWhereItWas) {
    ensureQtApplication();
    struct Seen {
        bool menus = false;
        bool hooks = false;
        KRStringC host;
        KRVec2i pos{-1, -1};
        // Whether the main window lies wholly on the screen.
        bool onScreen = false;
        bool timedOut = false;
        // The "Windows" menu entries without a name of their own.
        std::string unnamedWindows;
        // Ids of the shipped text table that the program does not use.
        std::string unknownTableIds;
    };
    auto run = [](Seen& seen, bool move) {
        return runLoftanviewOnce(
            "Maya",
            [&seen, move] {
                KRFrame* frame = KRApplication::getMainFrame_Static();
                KRMenuBar* bar = frame ? frame->getMenuBar() : nullptr;
                seen.menus = bar && bar->findMenuComponent(KRStringC("quit")) &&
                             bar->findMenuComponent(KRStringC("ui-comp-debugger"));
                seen.hooks = KRUIInputHooks::get() != nullptr;
                for (const KRTopWindowClass* record : KRTopWindowMgr::getMgr()->getTopWindowClasses()) {
                    const KRExecutiveLayerObject* entry = record->getWinStateParam();
                    if (!entry) {
                        entry = record->getCreateWindowCmd();
                    }
                    if (!entry || !entry->getTextRscEloI()) {
                        seen.unnamedWindows += std::string(record->getId().c_str()) + " ";
                    }
                }
                // The run has no resource folder, so every text it knows is its
                // own: the table may only reword those.
                std::ifstream table(LOFTAN_APP_RESOURCES_DIR "/loftanview.txt.csv");
                std::string row;
                std::getline(table, row);
                while (std::getline(table, row)) {
                    const std::string id = row.substr(0, row.find(';'));
                    if (!id.empty() && !KRResourceServer::findTextRsc(KRStringC(id.c_str()))) {
                        seen.unknownTableIds += id + " ";
                    }
                }
                auto* hostParam =
                    dynamic_cast<KRStringCParam*>(KRParamMgr::getMainPoolOfSingleton()->findParam("lf-host-app"));
                seen.host = hostParam ? hostParam->getValue() : KRStringC();
                if (frame) {
                    seen.pos = frame->getFramePosition();
                    const KRPixRect screen = KRUIServer::getVirtualScreenRect();
                    const KRPixSize size = frame->getSize();
                    seen.onScreen = seen.pos.x >= screen.m_xMin && seen.pos.y >= screen.m_yMin &&
                                    seen.pos.x + size.width <= screen.m_xMax &&
                                    seen.pos.y + size.height <= screen.m_yMax;
                    if (move) {
                        // Smaller than the test platform's screen (800 x 600),
                        // so that the place can come back whole on it.
                        frame->setSize(KRPixSize(600, 400));
                        frame->setFramePosition(KRVec2i(64, 48));
                    }
                }
            },
            seen.timedOut);
    };
    Seen first;
    EXPECT_EQ(run(first, true), 0);
    EXPECT_FALSE(first.timedOut);
    EXPECT_TRUE(first.menus);
    // Its default size (1000 x 700) is larger than the test platform's
    // screen: it opens no larger than the screen, wholly on it.
    EXPECT_TRUE(first.onScreen);
    EXPECT_TRUE(first.hooks);
    EXPECT_EQ(first.unnamedWindows, "");
    EXPECT_EQ(first.unknownTableIds, "");
    EXPECT_EQ(first.host, "Maya");
    EXPECT_EQ(KRUIInputHooks::get(), nullptr);
    EXPECT_TRUE(KRTopWindowMgr::getMgr()->getTopWindowClasses().empty());
    EXPECT_NE(
        readFileBytes(tempPath(".local/share/Norvale/Tessaro/Datas_Maya/auto-save-prefs.pref")).find("main-window-pos"),
        std::string::npos);

    Seen second;
    EXPECT_EQ(run(second, false), 0);
    EXPECT_EQ(second.pos, KRVec2i(64, 48));
    EXPECT_TRUE(second.onScreen);
}

// Two copies share the auto-saved preferences. The place is written when a
// move of the main window ends (it survives a copy that never quits
// normally), and a copy that never moved its window leaves the place another
// copy saved meanwhile: it does not store where it centred the window at
// its start.
TEST_F(LoftanviewAppTest, TheMainWindowsPlaceIsSavedWhenAMoveEndsAndOnlyByTheCopyThatMovedIt) {
    ensureQtApplication();
    const std::string prefs = tempPath(".local/share/Norvale/Tessaro/Datas_Maya/auto-save-prefs.pref");
    bool timedOut = false;
    auto run = [&timedOut](const std::function<void(KRFrame&)>& act) {
        return runLoftanviewOnce(
            "Maya",
            [&act] {
                if (KRFrame* frame = KRApplication::getMainFrame_Static()) {
                    act(*frame);
                }
            },
            timedOut);
    };
    auto storedPos = [] {
        auto* param =
            dynamic_cast<KRTParam<KRVec2i>*>(KRParamMgr::getMainPoolOfSingleton()->findParam("main-window-pos"));
        return param ? param->getValue() : KRVec2i(-1, -1);
    };

    // The first copy moves its window: stored and due to be saved as the
    // move ends, before any quit.
    bool pendingAtEnd = false;
    KRVec2i storedAtEnd;
    EXPECT_EQ(run([&](KRFrame& frame) {
                  frame.setSize(KRPixSize(600, 400));
                  frame.setFramePosition(KRVec2i(64, 48));
                  KRTopWindowEvent ended(KRTopWindowEvent::kMoveEnded);
                  KRUIInputHooks::get()->sendTopWindowEvent(&frame, ended);
                  storedAtEnd = storedPos();
                  pendingAtEnd = KRPrefMgr::s_prefMgr->isAutoSavePending();
              }),
              0);
    EXPECT_EQ(storedAtEnd, KRVec2i(64, 48));
    EXPECT_TRUE(pendingAtEnd);
    const std::string moved = readFileBytes(prefs);
    ASSERT_NE(moved, "");

    // A second copy starts fresh and centres its window; the first one saves
    // its place while the second runs; the second quits without a move.
    fs::remove(prefs);
    KRVec2i storedWithoutMove;
    EXPECT_EQ(run([&](KRFrame& frame) {
                  KRTopWindowEvent ended(KRTopWindowEvent::kMoveEnded);
                  KRUIInputHooks::get()->sendTopWindowEvent(&frame, ended);
                  storedWithoutMove = storedPos();
                  std::ofstream(prefs, std::ios::binary | std::ios::trunc) << moved;
              }),
              0);
    EXPECT_EQ(storedWithoutMove, KRVec2i(-1000, -1000)) << "the place it centred the window at is no move";

    KRVec2i reopened;
    EXPECT_EQ(run([&](KRFrame& frame) { reopened = frame.getFramePosition(); }), 0);
    EXPECT_EQ(reopened, KRVec2i(64, 48)) << "the copy that never moved overwrote the other's place";
    EXPECT_FALSE(timedOut);
}

class LoftanviewInputHooksTest : public KRHotKeyTest {
protected:
    void SetUp() override {
        KRHotKeyTest::SetUp();
        m_previous = KRUIInputHooks::install(&m_hooks);
    }
    void TearDown() override {
        KRUIInputHooks::install(m_previous);
        KRHotKeyTest::TearDown();
    }

    KRAppInputHooks m_hooks;
    KRUIInputHooks* m_previous = nullptr;
};

TEST_F(LoftanviewInputHooksTest, AKeyNoComponentTookRunsItsHotKey) {
    makeCommand("my-cmd");
    ASSERT_TRUE(KRHotKeyMgr::s_mgr->getRootContext()->addHotKey('K', kKRModifierControl, KRStringC("my-cmd"), false));
    KRCountedPtr<KRUIComponent> component(new KRUIComponent());
    KRKeyEvent other('J', kKRKeyEvent_Down);
    other.setModifiers(kKRModifierControl);
    component->signalKeyEvent(other);
    EXPECT_FALSE(other.isConsumed());
    KRKeyEvent key('K', kKRKeyEvent_Down);
    key.setModifiers(kKRModifierControl);
    component->signalKeyEvent(key);
    EXPECT_TRUE(key.isConsumed());
    EXPECT_EQ(runsOf("my-cmd"), 1);
}

TEST_F(LoftanviewInputHooksTest, WindowNoticesReachTopWindowsOnly) {
    KRCountedPtr<KRUICompTreeDebuggerTopWindow> window(new KRUICompTreeDebuggerTopWindow());
    KRCountedPtr<KRUIComponent> plain(new KRUIComponent());
    KRTopWindowEvent collapse(12);
    EXPECT_TRUE(m_hooks.sendTopWindowEvent(window.get(), collapse));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(m_hooks.sendTopWindowEvent(plain.get(), collapse));
    KRExecutiveLayerObject* object = reinterpret_cast<KRExecutiveLayerObject*>(1);
    EXPECT_FALSE(m_hooks.findHotKeyTarget(plain.get(), object));
    EXPECT_EQ(object, nullptr);
}

}  // namespace
