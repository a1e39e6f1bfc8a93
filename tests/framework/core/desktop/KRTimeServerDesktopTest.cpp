/*
 * Checks that the started clock counts in milliseconds and that a replaced clock source is read in
 * whole seconds.
 */
#include "KRTimeServer.h"

#include <gtest/gtest.h>

namespace {

std::time_t fixedClock() { return 5000; }

class KRTimeServerDesktop : public ::testing::Test {
protected:
    // The clock source and start are shared by the process, so they are reset on both sides of a
    // test.
    void SetUp() override { KRTimeServer::resetForTesting(); }
    void TearDown() override { KRTimeServer::resetForTesting(); }
};

// Readings a few milliseconds apart differ by about that much: the clock is
// not stuck on whole seconds.
TEST_F(KRTimeServerDesktop, TheStartedClockCountsMilliseconds) {
    KRTimeServer::InitTimeServer();
    const long long first = KRTimeServer::getAppTimeInMS();
    EXPECT_GE(first, 0);
    long long later = first;
    bool offASecond = first % 1000 != 0;
    // Up to 200 sleeps are allowed; the loop usually ends after about 20 ms.
    for (int i = 0; i < 200 && (!offASecond || later - first < 20); ++i) {
        KRTimeServer::sleep(5);
        later = KRTimeServer::getAppTimeInMS();
        offASecond = offASecond || later % 1000 != 0;
    }
    EXPECT_GE(later - first, 20);
    EXPECT_TRUE(offASecond);
    const double seconds = KRTimeServer::getAppTimeInS();
    EXPECT_GE(seconds * 1000.0, static_cast<double>(later));
}

TEST_F(KRTimeServerDesktop, ATestClockKeepsWholeSecondsAndAnUnstartedClockCountsFromTheEpoch) {
    KRTimeServer::setClockSource(&fixedClock);
    EXPECT_EQ(KRTimeServer::getAppTimeInMS(), 5000 * 1000LL);
    // Starting takes 5000 as the zero point, so the fixed clock then reads 5000 - 5000 = 0.
    KRTimeServer::InitTimeServer();
    EXPECT_EQ(KRTimeServer::getAppTimeInMS(), 0);
}

}  // namespace
