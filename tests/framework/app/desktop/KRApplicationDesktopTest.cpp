/*
 * Runs application objects through start, event loop, key dispatch, link opening, Qt logging and
 * release, and compares what they leave behind. Tests that need the framework call init_Fmk on an
 * application of their own, act on it, and in two cases call release_Fmk before its scope closes.
 * Manager pointers, hooks and the link opener are process-wide, so a test that swaps hooks or the
 * opener keeps the former value and installs it again. Callbacks append to vectors that are
 * compared whole, so a missing, extra or reordered call fails the test.
 */
#include "framework/app/KRApplication.h"

#include "KRDesktopAppTestEnv.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRApplicationHooks.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRKeyEventHandler.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRReplayHooks.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRUIComponentsMgr.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

// At file level because the step callbacks are lambdas that capture nothing. It outlives a test,
// so whoever uses it clears it first.
std::vector<std::string> g_steps;

// Builds one line from the moment and a word for each pointer that is set at the time of the call,
// always in this order, so one string comparison covers all the managers.
void recordManagers(const char* moment) {
    std::string line(moment);
    line += KRCommandMgr::s_mgr != nullptr ? " commands" : "";
    line += KRParamMgr::s_mgr != nullptr ? " params" : "";
    line += KRUIComponentsMgr::s_mgr != nullptr ? " components" : "";
    line += KRGUIStyleMgr::s_mgr != nullptr ? " style" : "";
    line += KRAdvancedEventsMgr::m_curMgr != nullptr ? " gestures" : "";
    line += KRReplayMgr::s_mgr ? " replay" : "";
    line += KRPrefMgr::s_prefMgr != nullptr ? " prefs" : "";
    // The application pointer is tested first because the peer is reached through it; this
    // function must also work when no application exists.
    line += KRApplication::s_app != nullptr && KRApplication::s_app->getNativeObject2() != nullptr ? " peer" : "";
    g_steps.push_back(line);
}

// Keeps the steps in order of arrival. The override does not pass them on to KRApplication.
class StepRecordingApp : public KRApplication {
public:
    void onAppInitStep(KROnAppInitStepEvent& event) override { steps.push_back(event.getStep()); }
    std::vector<_KRAppInitStep> steps;
};

using KRApplicationDesktop = KRDesktopAppTest;

TEST_F(KRApplicationDesktop, InitMakesTheUIManagersBeforeThePeerAndReleaseTakesThemAll) {
    g_steps.clear();
    // The static functions stay registered for the life of the process. Without this flag a
    // repeated run of the test would add them again and each moment would be logged twice.
    static bool registered = false;
    if (!registered) {
        registered = true;
        KRApplication::addStaticInitFunc([] { recordManagers("before"); }, kKRAppInitStepFmkStart,
                                         kKRAppInitBeforeStep);
        KRApplication::addStaticInitFunc([] { recordManagers("after"); }, kKRAppInitStepFmkStart, kKRAppInitAfterStep);
    }
    {
        KRApplication app;
        app.init_Fmk();
        // Must stop the test on null, since the next line calls through the pointer.
        ASSERT_NE(app.getNativeObject2(), nullptr);
        EXPECT_EQ(app.getNativeObject2()->getOwner(), &app);
        EXPECT_NE(QCoreApplication::instance(), nullptr);
        app.release_Fmk();
        // The peer goes with the application object itself.
        recordManagers("released");
    }
    // The first line is the bare word because no manager exists before the step. After it all
    // eight words appear, and after the release only the peer is left.
    const std::vector<std::string> expected{
        "before", "after commands params components style gestures replay prefs peer", "released peer"};
    EXPECT_EQ(g_steps, expected);
}

TEST_F(KRApplicationDesktop, DestroyingWithoutAStartReleasesNothing) {
    // Stands for a manager that this application did not make. As init_Fmk is never called, the
    // destructor must leave the pointer and the object alone; otherwise the delete below would be
    // a second one.
    KRUIComponentsMgr* own = new KRUIComponentsMgr();
    KRUIComponentsMgr::s_mgr = own;
    { KRApplication app; }
    EXPECT_EQ(KRUIComponentsMgr::s_mgr, own);
    delete own;
}

TEST_F(KRApplicationDesktop, QuitBeforeTheLoopKeepsItFromStartingButTheStepIsSignalled) {
    StepRecordingApp app;
    app.init_Fmk();
    // The request comes before the loop, so doEventLoop has to return by itself: no timer is set
    // here that could end it.
    app.quit(false);
    app.doEventLoop();
    EXPECT_FALSE(app.isInEventLoop());
    // Comparing the whole vector also shows that init_Fmk reported no step through this method.
    EXPECT_EQ(app.steps, std::vector<_KRAppInitStep>{krFourCharCode("SEvL")});
}

TEST_F(KRApplicationDesktop, TheLoopRunsUntilQuitAndKeepsItsCode) {
    StepRecordingApp app;
    app.init_Fmk();
    bool sawLoop = false;
    // A zero timer fires only when events are processed, so this runs inside doEventLoop.
    // Capturing locals by reference works because they outlive that call.
    QTimer::singleShot(0, [&] {
        sawLoop = app.isInEventLoop();
        app.exit(7, false);
    });
    // The time limit: a loop that never saw the first timer ends anyway.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(-99); });
    app.doEventLoop();
    EXPECT_TRUE(sawLoop);
    EXPECT_FALSE(app.isInEventLoop());
    EXPECT_EQ(app.getExitCode(), 7);
    EXPECT_TRUE(app.isQuitRequested());
}

// The handlers compare the event's address only: the key event class
// belongs to the UI layer.
struct RecordingHandler : KRKeyEventHandler {
    // The log is held by reference, so several handlers write into one vector and their relative
    // order shows.
    RecordingHandler(std::string who, std::vector<std::string>& calls) : name(std::move(who)), log(calls) {}
    void onKeyEvent(KRKeyEvent& event) override {
        log.push_back(name);
        seen = &event;
        // Runs after the name is logged, so a reaction that changes the handler list cannot hide
        // the call that caused it.
        if (onCall) {
            onCall();
        }
    }
    std::string name;
    std::vector<std::string>& log;
    KRKeyEvent* seen = nullptr;
    std::function<void()> onCall;
};

// Gives the same static storage on every call, so that addresses can be compared. No event is
// constructed in it: a handler may keep the address but must not read through it.
KRKeyEvent& fakeKeyEvent() {
    static long long storage[8];
    return *reinterpret_cast<KRKeyEvent*>(storage);
}

TEST_F(KRApplicationDesktop, KeyHandlersSeeTheEventFirstAddedFirst) {
    KRApplication app;
    std::vector<std::string> log;
    app.dispatchKeyEventToHandlerStack(fakeKeyEvent());
    EXPECT_TRUE(log.empty());

    RecordingHandler a("a", log), b("b", log);
    app.addKeyEventHandler(&a);
    app.addKeyEventHandler(&b);
    // A handler added twice is kept twice and called twice per dispatch.
    app.addKeyEventHandler(&a);
    app.dispatchKeyEventToHandlerStack(fakeKeyEvent());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(b.seen, &fakeKeyEvent());

    log.clear();
    // Takes out the first entry only: a, b, a becomes b, a. Removing null changes nothing.
    app.removeKeyEventHandler(&a);
    app.removeKeyEventHandler(nullptr);
    app.dispatchKeyEventToHandlerStack(fakeKeyEvent());
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(KRApplicationDesktop, AHandlerRemovedDuringTheDispatchIsNotCalledAfterwards) {
    KRApplication app;
    std::vector<std::string> log;
    RecordingHandler a("a", log), b("b", log), c("c", log);
    // Changes the list while the dispatch is walking it. The entry for b, not yet reached, must be
    // skipped, and c, added meanwhile, has to wait for a later dispatch, so the log holds a alone.
    a.onCall = [&] {
        app.removeKeyEventHandler(&b);
        app.addKeyEventHandler(&c);
    };
    app.addKeyEventHandler(&a);
    app.addKeyEventHandler(&b);
    app.dispatchKeyEventToHandlerStack(fakeKeyEvent());
    EXPECT_EQ(log, std::vector<std::string>{"a"});
}

std::vector<std::string> g_opened;
bool g_openerAnswer = true;

// Takes the place of the desktop: it notes the link in UTF-8 and returns the answer the test has
// chosen.
bool recordingOpener(const KRStringW& url) {
    g_opened.push_back(url.toUtf8());
    return g_openerAnswer;
}

TEST_F(KRApplicationDesktop, OpenUrlHandsOverOnlyCheckedWebLinks) {
    const KRApplication::UrlOpener previous = KRApplication::setUrlOpener(recordingOpener);
    g_opened.clear();
    g_openerAnswer = true;
    // Covers other schemes, a user name and password, a missing host, a missing scheme, a leading
    // option, a space in the host and the empty string.
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/a",
        "http://user:pw@example.com/",
        "https://",
        "example.com/news",
        "/usr/bin/xterm",
        "-e http://example.com",
        "http://exa mple.com/",
        "",
        "mailto:a@example.com",
        "http:///path-only",
    };
    for (const char* link : refused) {
        EXPECT_FALSE(KRApplication::openUrl(KRStringW(link), false)) << link;
        EXPECT_FALSE(KRApplication::isOpenableUrl(KRStringW(link))) << link;
    }
    EXPECT_TRUE(g_opened.empty());
    // One log line per link although each was passed to two functions: 12 links, 24 calls, 12
    // lines. Asking isOpenableUrl must therefore stay silent if openUrl reports its refusals.
    EXPECT_EQ(userLogLines().size(), sizeof(refused) / sizeof(refused[0]));

    EXPECT_TRUE(KRApplication::openUrl(KRStringW("HTTPS://example.com/news?id=3&x=%C3%A9"), false));
    ASSERT_EQ(g_opened.size(), 1u);
    // The scheme arrives in lower case, while the query and its percent escapes are handed over
    // unchanged.
    EXPECT_EQ(g_opened[0], "https://example.com/news?id=3&x=%C3%A9");

    // The answer is whether the desktop took the link: true when it did.
    g_openerAnswer = false;
    EXPECT_FALSE(KRApplication::openUrl(KRStringW("https://example.com/"), false));
    KRApplication::setUrlOpener(previous);
}

TEST_F(KRApplicationDesktop, QtCriticalAndFatalReachTheUserLogAndWarningsAreDropped) {
    KRApplication app;
    app.init_Fmk();
    qDebug("a debug line");
    qInfo("an info line");
    qWarning("a warning line");
    // Checked before the critical message, so that the single line counted below can only come
    // from that message.
    EXPECT_TRUE(userLogLines().empty());
    qCritical("the %s broke", "frame");
    const std::vector<std::string> lines = userLogLines();
    ASSERT_EQ(lines.size(), 1u);
    // Searches within the line, which may carry other text around the message. The %s has already
    // been replaced by then.
    EXPECT_NE(lines[0].find("s: Qt>Critical: the frame broke"), std::string::npos) << lines[0];
}

TEST_F(KRApplicationDesktop, InvalidatingTheMenuBarRebuildsIt) {
    // The override only counts. The bar still reads as invalid after that call, so
    // invalidateMainMenuBar does not mark it valid by itself.
    struct MenuApp : KRApplication {
        void rebuildMainMenuBar() override { ++rebuilds; }
        int rebuilds = 0;
    } app;
    EXPECT_TRUE(app.isMainMenuBarValid());
    app.invalidateMainMenuBar();
    EXPECT_FALSE(app.isMainMenuBarValid());
    EXPECT_EQ(app.rebuilds, 1);
    EXPECT_EQ(KRApplication::getMainFrame_Static(), nullptr);
}

// A desktop build without the program shell above it: the framework starts,
// runs its commands and ends, with no user interface to make, show or
// record into.
TEST_F(KRApplicationDesktop, WithoutTheProgramsHooksTheFrameworkRunsWithoutAUserInterface) {
    // Each install returns the hooks it replaces. Both are put back after the inner scope, so the
    // application is made and destroyed without any.
    KRApplicationHooks* const shell = KRApplicationHooks::install(nullptr);
    KRReplayHooks* const recorder = KRReplayHooks::install(nullptr);
    {
        KRApplication app;
        app.init_Fmk();
        KRApplication::buildParamsAndCommands_Fmk();
        KRApplication::buildTopWindowClasses_Fmk();
        KRApplication::buildHotKeys_Fmk();
        EXPECT_EQ(KRUIComponentsMgr::s_mgr, nullptr);
        EXPECT_FALSE(KRReplayMgr::s_mgr);
        EXPECT_EQ(KRApplication::getMainFrame_Static(), nullptr);
        EXPECT_EQ(KRApplication::getContextMenu(), nullptr);
        // These commands must still report success with no user interface to act on. Each gets a
        // fresh event, so nothing carries over from one to the next.
        for (const char* id : {"repeat", "reset-hotkeys", "reset-layout", "reset-layout-curroom", "add-menu"}) {
            KRExecuteCommandEvent event;
            EXPECT_TRUE(KRCommandMgr::s_mgr->executeCommand(KRStringC(id), event)) << id;
        }
        KRPrefMgr::s_prefMgr->autoSetAllParamsInWindowAsPreference();
        EXPECT_EQ(KRPrefMgr::s_prefMgr->getPrefWindow(), nullptr);
        // During start-up the listeners are not called, so the step is set to 0 before the
        // distribution is tried.
        app.setStartUpStep(0);
        KRBackInEventLoopEvent back;
        app.backInEventLoop(back);
        // Releases in the reverse order of the building: window classes, then parameters and
        // commands, then the framework.
        KRApplication::releaseTopWindowClasses_Fmk();
        app.releaseParamsAndCommands_Fmk();
        app.release_Fmk();
    }
    KRReplayHooks::install(recorder);
    KRApplicationHooks::install(shell);
}

}  // namespace
