/*
 * Checks the guards that tell the application when control is back in the event loop. Guards are
 * counted per level; when the last open one of a level ends, by endItNow or by its destructor, the
 * application's backInEventLoop gets that guard's event and, once start-up is over, passes it to
 * the listeners. CountingApp watches the first part of this path and NamedListener the second. The
 * counts are static, so each test ends its guards before the next one relies on them.
 */
#include "framework/app/KRAutoBackInEventLoop.h"

#include "KRDesktopAppTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRBackInEventLoopListener.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Counts the distributions and can run work inside them.
class CountingApp : public KRApplication {
public:
    // A new application counts as starting up, and its listeners would not be called.
    CountingApp() { setStartUpStep(0); }
    void backInEventLoop(KRBackInEventLoopEvent& event) override {
        // Counted before the extra work runs, so a distribution started from inside that work
        // would show as a second call.
        ++calls;
        // The event belongs to its guard, so the stored addresses are for comparing and must not
        // be read once the guard is gone.
        events.push_back(&event);
        if (during) {
            during();
        }
        // This call reaches the listeners; without it the listener tests would log nothing.
        KRApplication::backInEventLoop(event);
    }
    int calls = 0;
    std::vector<KRBackInEventLoopEvent*> events;
    std::function<void()> during;
};

struct NamedListener : KRBackInEventLoopListener {
    NamedListener(std::string who, std::vector<std::string>& calls) : name(std::move(who)), log(calls) {}
    void onBackInEventLoop(KRBackInEventLoopEvent&) override {
        log.push_back(name);
        if (onCall) {
            onCall();
        }
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onCall;
};

using KRAutoBackInEventLoopTest = KRDesktopAppTest;

TEST_F(KRAutoBackInEventLoopTest, OnlyTheOutermostGuardOfALevelDistributesOnce) {
    CountingApp app;
    {
        KRAutoBackInEventLoop outer(0);
        {
            KRAutoBackInEventLoop middle(0);
            KRAutoBackInEventLoop inner(0);
            EXPECT_EQ(KRAutoBackInEventLoop::getOpenCount(0), 3);
        }
        // Inner and middle have ended, which takes the count from 3 to 1, and a level with a guard
        // still open distributes nothing.
        EXPECT_EQ(app.calls, 0);
        outer.getEvent().setPlatformEvent(nullptr);
        // The application must receive the guard's own event and not a copy, so what is set
        // through getEvent reaches it.
        KRBackInEventLoopEvent* expected = &outer.getEvent();
        outer.endItNow();
        EXPECT_EQ(app.calls, 1);
        EXPECT_EQ(app.events.back(), expected);
    }
    // The destructor of an ended guard does nothing more.
    EXPECT_EQ(app.calls, 1);
    EXPECT_EQ(KRAutoBackInEventLoop::getOpenCount(0), 0);
    EXPECT_TRUE(KRAutoBackInEventLoop::getOpenGuards(0).empty());
}

TEST_F(KRAutoBackInEventLoopTest, AGuardInsideTheDistributionDoesNotDistributeAgain) {
    CountingApp app;
    // This guard opens and ends while the distribution is running. If it distributed as well, it
    // would start this work again without end.
    app.during = [] { KRAutoBackInEventLoop nested(0); };
    { KRAutoBackInEventLoop guard(0); }
    EXPECT_EQ(app.calls, 1);
    EXPECT_EQ(KRAutoBackInEventLoop::getOpenCount(0), 0);
}

TEST_F(KRAutoBackInEventLoopTest, TheTwoLevelsAreIndependent) {
    CountingApp app;
    // Stays open while the level 1 guard comes and goes, so the first call can only come from
    // level 1.
    KRAutoBackInEventLoop level0(0);
    { KRAutoBackInEventLoop level1(1); }
    EXPECT_EQ(app.calls, 1);
    level0.endItNow();
    EXPECT_EQ(app.calls, 2);
}

TEST_F(KRAutoBackInEventLoopTest, GuardsEndedOutOfOrderKeepTheOthersInOrder) {
    CountingApp app;
    // Made on the heap so that they can end in any order, which scopes would not allow.
    auto* a = new KRAutoBackInEventLoop(0);
    auto* b = new KRAutoBackInEventLoop(0);
    auto* c = new KRAutoBackInEventLoop(0);
    auto* d = new KRAutoBackInEventLoop(0);
    delete b;
    const KRArray<KRAutoBackInEventLoop*>& open = KRAutoBackInEventLoop::getOpenGuards(0);
    ASSERT_EQ(open.size(), 3);
    EXPECT_EQ(open[0], a);
    EXPECT_EQ(open[1], c);
    EXPECT_EQ(open[2], d);
    delete d;
    delete a;
    EXPECT_EQ(app.calls, 0);
    // The last guard to end distributes, even though c was neither the first nor the last one
    // opened.
    delete c;
    EXPECT_EQ(app.calls, 1);
}

TEST_F(KRAutoBackInEventLoopTest, DuringStartUpTheListenersAreNotCalled) {
    std::vector<std::string> log;
    NamedListener listener("l", log);
    // A plain application, because CountingApp ends start-up in its constructor. The guards below
    // run in the initial state, at step 10 and at step 0, and only the last reaches the listener.
    KRApplication app;
    app.addBackInEventLoopListener(&listener);
    { KRAutoBackInEventLoop guard(0); }
    app.setStartUpStep(10);
    { KRAutoBackInEventLoop guard(0); }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(KRAutoBackInEventLoop::getOpenCount(0), 0);
    app.setStartUpStep(0);
    { KRAutoBackInEventLoop guard(0); }
    EXPECT_EQ(log, std::vector<std::string>{"l"});
}

TEST_F(KRAutoBackInEventLoopTest, ListenersChangedDuringAFiringFollowTheFiringRule) {
    std::vector<std::string> log;
    CountingApp app;
    NamedListener first("first", log), second("second", log), third("third", log), late("late", log);
    // The list holds 4 entries at this point: first, second, the slot of the removed third, and
    // late. A removal during the firing keeps its slot so that positions do not shift. The null
    // added below takes no slot.
    first.onCall = [&] {
        app.removeBackInEventLoopListener(&third);
        app.addBackInEventLoopListener(&late);
        EXPECT_EQ(app.getBackInEventLoopListeners().size(), 4);
    };
    app.addBackInEventLoopListener(&first);
    app.addBackInEventLoopListener(nullptr);
    app.addBackInEventLoopListener(&second);
    app.addBackInEventLoopListener(&third);
    { KRAutoBackInEventLoop guard(0); }
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    // Compacted once the firing ended: first, second, late.
    EXPECT_EQ(app.getBackInEventLoopListeners().size(), 3);
    EXPECT_FALSE(app.getBackInEventLoopListeners().needsCompaction());

    log.clear();
    // Without this the second firing would change the list again.
    first.onCall = nullptr;
    { KRAutoBackInEventLoop guard(0); }
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "late"}));
}

TEST_F(KRAutoBackInEventLoopTest, WithoutAnApplicationAGuardOnlyCounts) {
    // An application left by an earlier test would receive the event, and this case would go
    // untested.
    ASSERT_EQ(KRApplication::s_app, nullptr);
    { KRAutoBackInEventLoop guard(0); }
    EXPECT_EQ(KRAutoBackInEventLoop::getOpenCount(0), 0);
}

}  // namespace
