/*
 * Tests timers on a clock that moves only when a test moves it, with ticks handed to signalNotify
 * directly because the engine's peer never runs. A tick reaches onNotify, or, once the elapsed
 * time exceeds the duration, stops the timer and reaches onDurationEnded; RecordingTimer counts
 * these calls. Elapsed time is application time in milliseconds since startTimer, so a test starts
 * the timer, advances the clock and then sends the tick. The registry tests at the end cover
 * creation by name, cloning and ownership of the peer, and do without the fake clock.
 */
#include "framework/app/KRTimer.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRTimer_NO.h"
#include "framework/core/KRClassType.h"
#include "framework/core/KRTimeServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <memory>

namespace {

// The application clock is driven by this value (calendar seconds).
std::time_t g_now = 0;
// The time server takes a plain function as its clock source, so the time has to live in a global
// and not in the fixture.
std::time_t fakeClock() { return g_now; }

// Application time counts from InitTimeServer, so this value drops out: a clock at 1000003 reads
// as 3000 ms.
constexpr std::time_t kStartSeconds = 1000000;

// Records what reaches the hooks.
class RecordingTimer : public KRTimer {
public:
    void onNotify(KRNotifyTimerEvent& event) override {
        ++notifications;
        lastNotifyStamp = event.getTimeStamp();
    }
    void onDurationEnded(KRTimerDurationEndedEvent& event) override {
        ++endings;
        lastEndedStamp = event.getTimeStamp();
    }
    // The timer calls this itself when a tick ends it, so the override counts the call and then
    // passes it on.
    void stopTimer() override {
        ++stops;
        KRTimer::stopTimer();
    }

    int notifications = 0;
    int endings = 0;
    int stops = 0;
    long long lastNotifyStamp = 0;
    long long lastEndedStamp = 0;
};

// Application clock started at kStartSeconds on a fake clock; put back as at
// load afterwards.
class KRTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KRTimeServer::resetForTesting();
        // The clock value and its source must be in place before InitTimeServer, which takes the
        // current reading as time zero.
        g_now = kStartSeconds;
        KRTimeServer::setClockSource(&fakeClock);
        KRTimeServer::InitTimeServer();
    }
    void TearDown() override { KRTimeServer::resetForTesting(); }

    // The clock has whole seconds only, so 1000 ms is the smallest step a test can make.
    static void advanceSeconds(std::time_t seconds) { g_now += seconds; }

    // A tick stamped with the current application time.
    static KRNotifyTimerEvent tickNow() {
        KRNotifyTimerEvent tick;
        tick.setTimeStamp(KRTimeServer::getAppTimeInMS());
        return tick;
    }
};

// A peer of another class than KRTimer_NO.
class ForeignPeer : public KRApplication_NO {};

}  // namespace

TEST_F(KRTimerTest, NewTimerHasTheDefaultsAndMakesItsPeerWhenAsked) {
    KRTimer timer;
    EXPECT_EQ(timer.getInterval(), 100);
    EXPECT_EQ(timer.getDuration(), -1);
    EXPECT_FALSE(timer.isOneShot());
    EXPECT_EQ(timer.getStartTime(), 0);
    EXPECT_EQ(timer.getElapsedTime(), 0);
    // Has to be checked before isRunning, because this getter only reports the peer, while
    // isRunning asks for one and thereby creates it.
    EXPECT_EQ(timer.getHeldNativeObject(), nullptr);

    EXPECT_FALSE(timer.isRunning());
    KRNativeObject* peer = timer.getHeldNativeObject();
    ASSERT_NE(dynamic_cast<KRTimer_NO*>(peer), nullptr);
    EXPECT_EQ(peer->getOwner(), &timer);
    // Asking again returns the same peer and does not create another.
    EXPECT_EQ(timer.getNativeObject(), peer);
}

TEST_F(KRTimerTest, SettersStoreTheirValues) {
    KRTimer timer;
    timer.setInterval(250);
    timer.setDuration(500);
    timer.setOneShot(true);
    EXPECT_EQ(timer.getInterval(), 250);
    EXPECT_EQ(timer.getDuration(), 500);
    EXPECT_TRUE(timer.isOneShot());
}

TEST_F(KRTimerTest, StartRecordsTheStartTimeButTheEnginePeerNeverRuns) {
    RecordingTimer timer;
    advanceSeconds(3);
    // False because the peer does not run, yet the start time is recorded all the same: 3 seconds
    // give 3000.
    EXPECT_FALSE(timer.startTimer());
    EXPECT_EQ(timer.getStartTime(), 3000);
    EXPECT_FALSE(timer.isRunning());
    timer.stopTimer();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.getStartTime(), 3000);
    EXPECT_EQ(timer.notifications + timer.endings, 0);
}

TEST_F(KRTimerTest, APeerOfAnotherClassIsNotUsed) {
    RecordingTimer timer;
    auto* foreign = new ForeignPeer();
    timer.takeNativeObject(foreign);
    advanceSeconds(2);
    EXPECT_FALSE(timer.startTimer());
    // Unlike with the engine's own peer, the start is refused before the time is recorded;
    // otherwise 2000 would stand here.
    EXPECT_EQ(timer.getStartTime(), 0);
    EXPECT_FALSE(timer.isRunning());
    timer.stopTimer();
    // The foreign peer stays in place; the timer does not swap it for one of its own.
    EXPECT_EQ(timer.getNativeObject(), foreign);
}

// Which hook a tick reaches, depending on the duration and on how many whole
// seconds of the clock passed between the start and the tick.
TEST_F(KRTimerTest, TickReachesOnNotifyUntilStrictlyPastTheDuration) {
    struct Case {
        int duration;
        std::time_t secondsToTick;
        bool ends;
        long long elapsed;
    };
    // The test is elapsed > duration. With 1000, a tick one second later gives 1000 > 1000 and
    // still notifies, while 2000 ends the timer. Duration 0 is a real limit, unlike -1: a tick in
    // the starting second gives 0 > 0 and notifies, and one second later 1000 > 0 ends it.
    const Case cases[] = {
        {-1, 5, false, 0},                              // no duration: elapsed is not updated
        {1000, 0, false, 0},   {1000, 1, false, 1000},  // exactly the duration: not past it
        {1000, 2, true, 2000}, {500, 0, false, 0},      // same second as the start
        {500, 1, true, 1000},                           // first tick in a later second
        {0, 0, false, 0},      {0, 1, true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << ", tick after " << c.secondsToTick << " s");
        RecordingTimer timer;
        timer.setDuration(c.duration);
        // The clock is not set back between rows, so each row depends on this call to take a new
        // start time.
        timer.startTimer();
        advanceSeconds(c.secondsToTick);
        KRNotifyTimerEvent tick = tickNow();
        // The stamp is moved 7 ms away from the clock. The elapsed times stay whole thousands,
        // which shows that they come from the clock and not from the tick, while the hooks must
        // see the altered stamp.
        tick.setTimeStamp(tick.getTimeStamp() + 7);
        timer.signalNotify(tick);

        EXPECT_EQ(timer.getElapsedTime(), c.elapsed);
        EXPECT_EQ(timer.endings, c.ends ? 1 : 0);
        EXPECT_EQ(timer.stops, c.ends ? 1 : 0);
        EXPECT_EQ(timer.notifications, c.ends ? 0 : 1);
        if (c.ends) {
            EXPECT_EQ(timer.lastEndedStamp, tick.getTimeStamp());
        } else {
            EXPECT_EQ(timer.lastNotifyStamp, tick.getTimeStamp());
        }
    }
}

// Ending does not clear the start time or the duration, so later ticks are still measured. Elapsed
// times of 1000, 2000 and 6000 against a duration of 1000 give one notification and then two
// endings.
TEST_F(KRTimerTest, EveryTickPastTheDurationEndsTheTimerAgain) {
    RecordingTimer timer;
    timer.setDuration(1000);
    timer.startTimer();
    advanceSeconds(1);
    KRNotifyTimerEvent tick = tickNow();
    timer.signalNotify(tick);
    advanceSeconds(1);
    tick = tickNow();
    timer.signalNotify(tick);
    advanceSeconds(4);
    tick = tickNow();
    timer.signalNotify(tick);
    EXPECT_EQ(timer.notifications, 1);
    EXPECT_EQ(timer.endings, 2);
    EXPECT_EQ(timer.stops, 2);
    EXPECT_EQ(timer.getElapsedTime(), 6000);
}

TEST_F(KRTimerTest, RemovingTheDurationLeavesTheLastElapsedTime) {
    RecordingTimer timer;
    timer.setDuration(5000);
    timer.startTimer();
    advanceSeconds(2);
    KRNotifyTimerEvent tick = tickNow();
    timer.signalNotify(tick);
    ASSERT_EQ(timer.getElapsedTime(), 2000);

    // Without a duration a tick no longer computes the elapsed time, so it stays at 2000 although
    // 12 seconds have passed since the start.
    timer.setDuration(-1);
    advanceSeconds(10);
    tick = tickNow();
    timer.signalNotify(tick);
    EXPECT_EQ(timer.getElapsedTime(), 2000);
    EXPECT_EQ(timer.notifications, 2);
    EXPECT_EQ(timer.endings, 0);
}

// Clock readings at the two ends of the 64-bit millisecond range: the elapsed
// time saturates instead of overflowing.
TEST_F(KRTimerTest, ElapsedTimeBetweenExtremeClockReadingsSaturates) {
    RecordingTimer timer;
    timer.setDuration(1000);
    // 1e17 seconds are 1e20 ms, far beyond the 64-bit limit of about 9.2e18, so the application
    // time itself is already held at the lowest value.
    g_now = kStartSeconds - static_cast<std::time_t>(1e17);
    timer.startTimer();
    ASSERT_EQ(timer.getStartTime(), LLONG_MIN);
    g_now = kStartSeconds + static_cast<std::time_t>(1e17);
    KRNotifyTimerEvent tick = tickNow();
    timer.signalNotify(tick);
    // Highest minus lowest does not fit in 64 bits, so it is held at the highest value, which is
    // past the duration and ends the timer.
    EXPECT_EQ(timer.getElapsedTime(), LLONG_MAX);
    EXPECT_EQ(timer.endings, 1);

    g_now = kStartSeconds + static_cast<std::time_t>(1e17);
    // Starting again records the highest reading. The clock then jumps back, and the difference is
    // held at the lowest value, which is below the duration, so this tick notifies.
    timer.startTimer();
    g_now = kStartSeconds - static_cast<std::time_t>(1e17);
    tick = tickNow();
    timer.signalNotify(tick);
    EXPECT_EQ(timer.getElapsedTime(), LLONG_MIN);
    EXPECT_EQ(timer.notifications, 1);
}

TEST_F(KRTimerTest, CopyCloneKeepsSettingsAndTimesButNoPeer) {
    RecordingTimer timer;
    timer.setInterval(40);
    timer.setDuration(9000);
    timer.setOneShot(true);
    advanceSeconds(1);
    timer.startTimer();
    advanceSeconds(2);
    KRNotifyTimerEvent tick = tickNow();
    timer.signalNotify(tick);
    // The original must have a peer at this point, or the null peer of the copy below would prove
    // nothing.
    ASSERT_NE(timer.getHeldNativeObject(), nullptr);

    // The qualified call runs KRTimer's own clone code whatever the dynamic type is. The timer
    // started at 1000 and was ticked at 3000, hence the elapsed time of 2000 in the copy.
    std::unique_ptr<KRTyped> clone(timer.KRTimer::copyClone());
    auto* copy = dynamic_cast<KRTimer*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInterval(), 40);
    EXPECT_EQ(copy->getDuration(), 9000);
    EXPECT_TRUE(copy->isOneShot());
    EXPECT_EQ(copy->getStartTime(), 1000);
    EXPECT_EQ(copy->getElapsedTime(), 2000);
    EXPECT_EQ(copy->getHeldNativeObject(), nullptr);

    std::unique_ptr<KRTyped> empty(timer.KRTimer::emptyClone());
    auto* fresh = dynamic_cast<KRTimer*>(empty.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getInterval(), 100);
    EXPECT_EQ(fresh->getDuration(), -1);
    EXPECT_EQ(fresh->getStartTime(), 0);
}

TEST(KRTimerRegistryTest, ClassesAreRegisteredUnderTheirNames) {
    struct Case {
        const char* name;
        bool (*isOfClass)(KRTyped*);
    };
    const Case cases[] = {
        {"KRTimer", [](KRTyped* o) { return dynamic_cast<KRTimer*>(o) != nullptr; }},
        {"KRNotifyTimerEvent", [](KRTyped* o) { return dynamic_cast<KRNotifyTimerEvent*>(o) != nullptr; }},
        {"KRTimerDurationEndedEvent",
         [](KRTyped* o) { return dynamic_cast<KRTimerDurationEndedEvent*>(o) != nullptr; }},
        {"KRTimer_NO_Mac", [](KRTyped* o) { return dynamic_cast<KRTimer_NO*>(o) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KRClassType* type = KRClassType::getFromName(c.name);
        ASSERT_NE(type, nullptr);
        std::unique_ptr<KRTyped> made(type->createInstance());
        EXPECT_TRUE(c.isOfClass(made.get()));
    }
    // The peer class is registered under its platform name only, so a lookup by its C++ name finds
    // nothing.
    EXPECT_EQ(KRClassType::getFromName("KRTimer_NO"), nullptr);
}

TEST(KRTimerRegistryTest, TimerEventClonesCopyTheEventPart) {
    KRTimer source;
    KRTimerDurationEndedEvent ended;
    ended.setTimeStamp(4000);
    ended.setSource(&source);
    ended.consume();
    std::unique_ptr<KRTyped> clone(ended.copyClone());
    auto* copy = dynamic_cast<KRTimerDurationEndedEvent*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTimeStamp(), 4000);
    // The source is copied as a pointer: the clone refers to the same timer. The consumed state is
    // not carried over, so a clone of a handled event starts unhandled.
    EXPECT_EQ(copy->getSource(), &source);
    EXPECT_FALSE(copy->isConsumed());

    std::unique_ptr<KRTyped> empty(ended.emptyClone());
    auto* fresh = dynamic_cast<KRTimerDurationEndedEvent*>(empty.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getTimeStamp(), 0);
    EXPECT_EQ(fresh->getSource(), nullptr);
}

TEST(KRTimerRegistryTest, PeerClonesKeepOrDropTheOwner) {
    KRTimer timer;
    auto* peer = dynamic_cast<KRTimer_NO*>(timer.getNativeObject());
    ASSERT_NE(peer, nullptr);
    std::unique_ptr<KRTyped> copy(peer->copyClone());
    std::unique_ptr<KRTyped> empty(peer->emptyClone());
    EXPECT_EQ(dynamic_cast<KRTimer_NO*>(copy.get())->getOwner(), &timer);
    EXPECT_EQ(dynamic_cast<KRTimer_NO*>(empty.get())->getOwner(), nullptr);
    // The link goes one way: the copy names timer as its owner, but timer goes on holding the
    // original peer.
    EXPECT_EQ(timer.getHeldNativeObject(), peer);
}

// The application deletes the timer it owns, peer included (the sanitizer
// reports a leak otherwise).
TEST(KRTimerRegistryTest, ApplicationDeletesItsOwnedTimerAndPeer) {
    KRApplication* saved = KRApplication::s_app;
    {
        KRApplication app;
        auto* timer = new KRTimer();
        // Called for its side effect of creating the peer, so that there is one to delete along
        // with the timer.
        timer->getNativeObject();
        app.setOwnedTimer(timer);
        EXPECT_EQ(app.getOwnedTimer(), timer);
    }
    KRApplication::s_app = saved;
    // Stores the thread id again now that the application of this scope is gone, for the tests
    // that run later in the same process.
    KRApplication::storeMainThreadId();
}
