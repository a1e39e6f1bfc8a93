// The pause service over recording peers and a real nested event loop on the
// display-less platform: what the window holds, the ways on from a pause
// point (Next, Play, PlayN, Finish, a close request, a quit), the end of the
// sequence back in the main loop, and the per-point text, id and items.

#include "KRAppWindowTestEnv.h"

#include "app/KRDebugDrawItem.h"
#include "app/KRPauseServer.h"
#include "app/KRPauseWindow.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRFrameEvent.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRLabel.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

using Action = std::function<void()>;

// Counts its deletions.
class CountedItem : public KRDebugDrawItem {
public:
    // The flags tell the pause service whether the item is its own to delete.
    explicit CountedItem(std::uint32_t flags) { setFlags(flags); }
    ~CountedItem() override { ++deleted; }
    // Shared by all items and kept between tests, so SetUp sets it back to zero.
    static int deleted;
};
int CountedItem::deleted = 0;

class KRPauseServerTest : public KRAppWindowTest {
protected:
    void SetUp() override {
        KRAppWindowTest::SetUp();
        app().takeNativeObject(new KRApplication_NO());
        // Past start-up: the application's own processing runs.
        app().setStartUpStep(0);
        CountedItem::deleted = 0;
    }
    void TearDown() override {
        // The service's state is static. This ends a sequence the test left open; otherwise the
        // next test would start in the finished or running step and its first pause point would
        // pass.
        backInMainLoop();
        KRPauseServer::releasePauseWindow();
        KRAppWindowTest::TearDown();
    }
    static KRApplication& app() { return *KRApplication::s_app; }
    // The window is built on first use, so merely calling this creates it.
    static KRPauseWindow& window() { return *KRPauseServer::getPauseWindow(); }
    // Both the window and the frame around it must be visible, since closing hides the frame. A
    // window without a parent counts as not shown.
    static bool windowShown() {
        KRUIComponent& shown = window();
        return shown.isVisible() && shown.getParent() && shown.getParent()->isVisible();
    }
    // The tests do not return to a main loop of their own, so they hand the application the event
    // that announces it. This is what ends a pause sequence.
    static void backInMainLoop() {
        KRBackInEventLoopEvent event;
        app().backInEventLoop(event);
    }
    // Takes the getter instead of the command, so the window is looked up only when the action
    // runs and a table of cases can be built beforehand.
    static Action run(KRCommand* (KRPauseWindow::*cmd)() const) {
        return [cmd] { (window().*cmd)()->execute(); };
    }

    // Runs n pause points. Each time one stops, the next action runs from
    // inside the nested loop (Finish once they are used up, or after ten
    // seconds, which fails the test). One letter a point: S stopped, P
    // passed.
    std::string runPausePoints(int n, std::vector<Action> actions) {
        size_t next = 0;
        bool stopped = false;
        QTimer driver;
        // The driver can fire only while an event loop runs, and here that is the nested loop
        // inside doPause. A point that passes without waiting therefore leaves stopped false.
        driver.setInterval(1);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // Acts only on a real stop, so a tick in any other step uses up no action.
            if (KRPauseServer::getCurStep() != KRPauseServer::kPaused) {
                return;
            }
            stopped = true;
            if (next < actions.size()) {
                // The index moves on before the action is called, so an action that processes
                // events cannot be started a second time by the driver.
                actions[next++]();
            } else {
                KRPauseServer::onFinish();
            }
        });
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // Finishing frees the blocked doPause, and timedOut ends the loop over the remaining
        // points, so a hang becomes a failed test.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            KRPauseServer::onFinish();
        });
        driver.start();
        watchdog.start(10000);
        std::string stops;
        for (int i = 0; i < n && !timedOut; ++i) {
            stopped = false;
            // Blocks until an action run by the driver lets the computation go on.
            KRPauseServer::doPause(KRStringC("point"), KRStringC("text"), 0);
            stops += stopped ? 'S' : 'P';
        }
        EXPECT_FALSE(timedOut) << "a pause point did not return";
        // An action left over means that fewer points stopped than the test planned for.
        EXPECT_EQ(next, actions.size()) << "actions left over";
        return stops;
    }
};

TEST_F(KRPauseServerTest, TheWindowHoldsItsTextButtonsAndCountInAFrame) {
    KRPauseWindow& built = window();
    const char* ids[] = {"Pause-Next",   "Pause-Play",   "Pause-Finish", "Pause-Play5",
                         "Pause-Play10", "Pause-Play50", "Pause-PlayN"};
    for (const char* id : ids) {
        KRCommand* cmd = KRCommandMgr::s_mgr->findCommand(KRStringC(id));
        ASSERT_NE(cmd, nullptr) << id;
        // The window itself handles its commands; the last test shows what becomes of that link
        // when the window is released.
        EXPECT_EQ(cmd->getHandler(), &built) << id;
        EXPECT_EQ(cmd->getFlags() & KRCommand::kDocumentLockSensitive, 0) << id;
    }
    EXPECT_EQ(KRCommandMgr::s_mgr->findCommand(KRStringC("Pause-Play10"))->getTextRscEloI()->getText(),
              KRStringW(L"Play10"));

    KRIntParam* count = built.getPlayNParam();
    ASSERT_NE(count, nullptr);
    // The pool must hold this very object, not a second param with an equal value.
    EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().findParam(KRStringC("Pause-play-N-value")), count);
    EXPECT_EQ(count->getValue(), 200);
    EXPECT_EQ(count->getMinValue(), 1);
    EXPECT_EQ(count->getMaxValue(), 1000);
    EXPECT_TRUE(count->hasFlags(KRParam::kDisplayHint));
    ASSERT_NE(built.getTextParam(), nullptr);
    EXPECT_EQ(built.getTextParam()->getValue(), KRStringW(L"...Debug Text..."));

    auto* frame = dynamic_cast<KRFrame*>(built.getParent());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getParent(), &root());
    EXPECT_EQ(frame->getTitle()->getText(), KRStringW(L"Pause Window"));
    EXPECT_EQ(frame->getPosition(), KRVec2i(30, 110));

    EXPECT_EQ(widgetIds(&built),
              "Pause-Next Pause-Play Pause-Finish Pause-Play5 Pause-Play10 Pause-Play50 "
              "Pause-PlayN Pause-play-N-value");
    KRUIComponent* firstLine = built.getChild(0)->getChild(0);
    auto* label = dynamic_cast<KRLabel*>(firstLine->getChild(0));
    ASSERT_NE(label, nullptr);
    // The label shows the param itself, so setting its value is enough to change the displayed
    // text at a pause point.
    EXPECT_EQ(label->getLabelParam(), built.getTextParam());
}

TEST_F(KRPauseServerTest, NextNextFinishStopsThreeTimesUntilBackInTheMainLoop) {
    std::vector<bool> shownAtStops;
    std::vector<bool> inPauseAtStops;
    auto next = [&] {
        shownAtStops.push_back(windowShown());
        inPauseAtStops.push_back(KRPauseServer::isInPause());
        KRPauseServer::onNext();
    };
    // The first two stops go on by Next and the third by Finish, after which points four to six
    // pass. Only the two Next actions record anything, hence two entries in each list below.
    EXPECT_EQ(runPausePoints(6, {next, next, run(&KRPauseWindow::getFinishCmd)}), "SSSPPP");
    EXPECT_EQ(shownAtStops, std::vector<bool>({true, true}));
    EXPECT_EQ(inPauseAtStops, std::vector<bool>({true, true}));
    EXPECT_EQ(KRPauseServer::getCurStep(), KRPauseServer::kFinished);
    // A finished sequence still counts as being in a pause, and its window stays up. Both end only
    // with the return to the main loop.
    EXPECT_TRUE(KRPauseServer::isInPause());
    EXPECT_TRUE(windowShown());

    backInMainLoop();
    EXPECT_EQ(KRPauseServer::getCurStep(), KRPauseServer::kIdle);
    EXPECT_FALSE(KRPauseServer::isInPause());
    EXPECT_FALSE(windowShown());
    // A new sequence opens the window again.
    bool shown = false;
    // One action for two points: the driver finishes the second stop itself, which is why the step
    // ends as kFinished.
    EXPECT_EQ(runPausePoints(2, {[&] {
                                 shown = windowShown();
                                 KRPauseServer::onNext();
                             }}),
              "SS");
    EXPECT_TRUE(shown);
    EXPECT_EQ(KRPauseServer::getCurStep(), KRPauseServer::kFinished);
}

TEST_F(KRPauseServerTest, PlayAndPlayNLetTheirCountOfPausePointsPass) {
    struct Case {
        const char* name;
        Action action;
        int points;
        const char* stops;
    };
    // With Play5 the first point stops, five pass and the seventh stops again, where the driver
    // finishes and the eighth passes. PlayN at 3 does the same with three. Play and the close
    // request set no count, so no later point stops.
    const Case cases[] = {
        {"Play5", run(&KRPauseWindow::getPlay5Cmd), 8, "SPPPPPSP"},
        {"PlayN at 3",
         [] {
             // The count is set while already stopped, so it has to be read when the command runs.
             window().getPlayNParam()->setValue(3, nullptr);
             window().getPlayNCmd()->execute();
         },
         6, "SPPPSP"},
        {"Play", run(&KRPauseWindow::getPlayCmd), 12, "SPPPPPPPPPPP"},
        {"a close request",
         [] {
             KRTopWindowEvent close(11, 1);
             window().onTopWindowEvent(close);
         },
         5, "SPPPP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runPausePoints(c.points, {c.action}), c.stops);
        // Without this the step left by one case would carry over and the first point of the next
        // would not stop.
        backInMainLoop();
    }
}

TEST_F(KRPauseServerTest, AQuitEndsTheWaitAndLaterPointsPass) {
    int blocks = 0;
    // Qt's dispatcher emits this signal just before it waits for events, so the count shows
    // whether the nested loop slept. It is disconnected below because the lambda refers to a local
    // variable.
    QMetaObject::Connection waits = QObject::connect(QAbstractEventDispatcher::instance(),
                                                     &QAbstractEventDispatcher::aboutToBlock, [&] { ++blocks; });
    // The loop waits for the driver's timer rather than polling.
    EXPECT_EQ(runPausePoints(3, {[] { app().quit(false); }}), "SPP");
    QObject::disconnect(waits);
    EXPECT_GT(blocks, 0);
    EXPECT_EQ(KRPauseServer::getCurStep(), KRPauseServer::kFinished);

    backInMainLoop();
    // A quit outlasts the sequence: even after the return to the main loop, points pass, so no
    // actions are needed.
    EXPECT_EQ(runPausePoints(2, {}), "PP");
}

TEST_F(KRPauseServerTest, ClosingTheFrameLetsTheComputationRunAndTheNextSequenceShowsItAgain) {
    auto close = [] {
        // Delivers the close event directly to the frame. The effect is that of Play: the step
        // becomes kRunning, not kFinished, and later points pass.
        KRFrameEvent event;
        event.setFrameEventType(kKRFrameEvent_Close);
        dynamic_cast<KRFrame*>(window().getParent())->onFrameEvent(event);
    };
    EXPECT_EQ(runPausePoints(3, {close}), "SPP");
    EXPECT_EQ(KRPauseServer::getCurStep(), KRPauseServer::kRunning);
    backInMainLoop();
    bool shown = false;
    // The frame was closed in the previous sequence, so this stop shows that a new one makes it
    // visible again.
    EXPECT_EQ(runPausePoints(1, {[&] {
                                 shown = windowShown();
                                 KRPauseServer::onNext();
                             }}),
              "S");
    EXPECT_TRUE(shown);
}

TEST_F(KRPauseServerTest, WithoutAnApplicationAPausePointCannotWaitAndPasses) {
    KRApplication* saved = KRApplication::s_app;
    KRApplication::s_app = nullptr;
    KRPauseServer::doPause(KRStringC("point"), KRStringC("text"), 0);
    // The step is read first and the application restored before any check, since TearDown and the
    // other helpers need it.
    const int step = KRPauseServer::getCurStep();
    KRApplication::s_app = saved;
    EXPECT_EQ(step, KRPauseServer::kFinished);
    // The window is opened before the wait is tried, so it is shown even though the point passed.
    EXPECT_TRUE(windowShown());
}

TEST_F(KRPauseServerTest, BackInTheEventLoopDuringAPauseEndsTheSequence) {
    bool hidden = false;
    // The event arrives from inside the nested loop: the first wait ends and the window is hidden.
    // The second point then belongs to a new sequence and stops again, until Play lets it go.
    EXPECT_EQ(runPausePoints(2, {[&] {
                                     backInMainLoop();
                                     hidden = !windowShown();
                                 },
                                 run(&KRPauseWindow::getPlayCmd)}),
              "SS");
    EXPECT_TRUE(hidden);
}

TEST_F(KRPauseServerTest, TextIdAndItemsLastOnePausePoint) {
    KRStringW textAtStop;
    KRStringC idAtStop;
    // Lives on the stack without the ownership flag, so a service that deleted it would crash.
    CountedItem kept(0);
    auto look = [&] {
        textAtStop = window().getTextParam()->getValue();
        idAtStop = KRPauseServer::getPauseId();
        // A second bit is set along with the ownership flag, so the service has to test that bit
        // and not compare the whole value.
        KRPauseServer::addPauseItem(new CountedItem(KRDebugDrawItem::kFlagOwnedByPause | 0x2));
        KRPauseServer::addPauseItem(&kept);
        KRPauseServer::addPauseItem(nullptr);
        // The null item is stored and counted like the others.
        EXPECT_EQ(KRPauseServer::getNumPauseItem(), 3);
        KRPauseServer::onNext();
    };
    EXPECT_EQ(runPausePoints(1, {look}), "S");
    EXPECT_EQ(textAtStop, KRStringW(L"text"));
    EXPECT_EQ(idAtStop, KRStringC("point"));
    EXPECT_EQ(window().getTextParam()->getValue(), KRStringW());
    EXPECT_TRUE(KRPauseServer::getPauseId().empty());
    EXPECT_EQ(KRPauseServer::getNumPauseItem(), 0);
    // Only the owned item has been deleted by now; the destructor of the one on the stack runs
    // after this check.
    EXPECT_EQ(CountedItem::deleted, 1);
}

TEST_F(KRPauseServerTest, TheCommandsOutliveTheReleasedWindowHarmlessly) {
    // Builds the window, and with it the commands, so that there is something to release.
    window();
    KRPauseServer::releasePauseWindow();
    EXPECT_EQ(root().getNumChildren(), 0);
    KRCommand* next = KRCommandMgr::s_mgr->findCommand(KRStringC("Pause-Next"));
    ASSERT_NE(next, nullptr);
    // Releasing the window clears the handler, so the command stays registered and executing it
    // has no effect: the step remains idle.
    EXPECT_EQ(next->getHandler(), nullptr);
    next->execute();
    EXPECT_EQ(KRPauseServer::getCurStep(), KRPauseServer::kIdle);
}

}  // namespace
