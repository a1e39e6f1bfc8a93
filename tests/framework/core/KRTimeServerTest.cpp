/*
 * Checks the application clock, local date and time, and the fixed English names. Fake sources
 * read file-level variables, so a test moves time by changing those variables instead of waiting.
 * The clock's start and its sources are shared by the whole process, which is why the fixture
 * resets them around each test. A fake clock has to be installed before InitTimeServer, because
 * the start takes the current reading as zero.
 */
#include "framework/core/KRTimeServer.h"

#include "framework/core/KRDate.h"
#include "framework/core/KRDateTime.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Kept outside the function because the fake clock is passed as a plain function, which carries no
// state of its own.
std::time_t s_fakeNow = 0;

std::time_t fakeClock() { return s_fakeNow; }

std::tm s_fakeLocal{};
bool s_localAvailable = true;

// Fills the output even when it reports failure, so a caller that ignored the result would show
// the fake date and not zeros.
bool fakeLocalTime(std::tm& out) {
    out = s_fakeLocal;
    return s_localAvailable;
}

// Every test starts and ends with the clock not started and the real sources.
class KRTimeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first so that a test begins with an unstarted clock, whatever ran before it.
        KRTimeServer::resetForTesting();
        s_fakeNow = 1700000000;
        s_fakeLocal = std::tm{};
        // std::tm counts years from 1900 and months from 0, so 124 and 2 stand for March 2024.
        s_fakeLocal.tm_year = 2024 - 1900;
        s_fakeLocal.tm_mon = 2;
        s_fakeLocal.tm_mday = 7;
        s_fakeLocal.tm_hour = 13;
        s_fakeLocal.tm_min = 45;
        s_fakeLocal.tm_sec = 9;
        s_localAvailable = true;
    }
    void TearDown() override { KRTimeServer::resetForTesting(); }
};

}  // namespace

TEST_F(KRTimeServerTest, ApplicationClockCountsWholeSecondsFromTheFirstStart) {
    KRTimeServer::setClockSource(&fakeClock);
    // Not started: the time since the epoch.
    EXPECT_EQ(KRTimeServer::getAppTimeInS(), 1700000000.0);

    // The reading at this moment, 1700000000, becomes zero; two seconds later the clock gives 2.0,
    // or 2000 in milliseconds.
    EXPECT_TRUE(KRTimeServer::InitTimeServer());
    EXPECT_EQ(KRTimeServer::getAppTimeInS(), 0.0);
    s_fakeNow += 2;
    EXPECT_EQ(KRTimeServer::getAppTimeInS(), 2.0);
    EXPECT_EQ(KRTimeServer::getAppTimeInMS(), 2000);

    // A later start changes nothing.
    EXPECT_TRUE(KRTimeServer::InitTimeServer());
    // Two seconds had passed before the second start, so one more gives 3; a restarted clock would
    // give 1.
    s_fakeNow += 1;
    EXPECT_EQ(KRTimeServer::getAppTimeInS(), 3.0);
    EXPECT_EQ(KRTimeServer::getAppTimeInMS() % 1000, 0);
}

TEST_F(KRTimeServerTest, MillisecondsSaturateInsteadOfOverflowing) {
    KRTimeServer::setClockSource(&fakeClock);
    // The clock is not started, so the reading itself is turned into milliseconds. A thousand
    // times this value does not fit, and the result stops at the limit; the lowest value does the
    // same downwards.
    s_fakeNow = LLONG_MAX;
    EXPECT_EQ(KRTimeServer::getAppTimeInMS(), LLONG_MAX);
    s_fakeNow = LLONG_MIN;
    EXPECT_EQ(KRTimeServer::getAppTimeInMS(), LLONG_MIN);
}

// Readings a few milliseconds apart differ by about that much: the started
// clock is not stuck on whole seconds (progress refreshes, log stamps and
// animations rely on it).
TEST_F(KRTimeServerTest, TheStartedRealClockCountsMilliseconds) {
    // No fake is installed here, so this runs on the real clock.
    KRTimeServer::InitTimeServer();
    const long long first = KRTimeServer::getAppTimeInMS();
    EXPECT_GE(first, 0);
    long long later = first;
    bool offASecond = first % 1000 != 0;
    // Ends once 20 ms have passed and some reading was not a whole second. At most 200 sleeps of 5
    // ms bound the test if the clock never gets there.
    for (int i = 0; i < 200 && (!offASecond || later - first < 20); ++i) {
        KRTimeServer::sleep(5);
        later = KRTimeServer::getAppTimeInMS();
        offASecond = offASecond || later % 1000 != 0;
    }
    EXPECT_GE(later - first, 20);
    EXPECT_TRUE(offASecond);
    // Taken after the last millisecond reading, so it may be later but not earlier.
    EXPECT_GE(KRTimeServer::getAppTimeInS() * 1000.0, static_cast<double>(later));
    EXPECT_EQ(KRTimeServer::getSysTimeInMS(), 0);
    EXPECT_EQ(KRTimeServer::getSysTimeInS(), 0.0);
}

TEST_F(KRTimeServerTest, LocalDateAndTime) {
    KRTimeServer::setLocalTimeSource(&fakeLocalTime);
    // ms starts at -1, so the 0 checked below must have been written by the call.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = -1;
    KRTimeServer::getSystemDate(year, month, day, true);
    EXPECT_EQ(year, 2024);
    // The fake holds month 2 counted from 0, which comes out as 3 counted from 1.
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 7);

    KRTimeServer::getSystemTime(hour, minute, second, ms, true);
    EXPECT_EQ(hour, 13);
    EXPECT_EQ(minute, 45);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(ms, 0);

    year = month = day = hour = minute = second = ms = -1;
    // The last argument is false here and true in the calls above, yet the fake's values come out
    // the same way.
    KRTimeServer::getSystemTime(year, month, day, hour, minute, second, ms, false);
    EXPECT_EQ(KRDateTime(year, month, day, hour, minute, second), KRDateTime(2024, 3, 7, 13, 45, 9));
    EXPECT_EQ(ms, 0);

    KRDate date;
    KRTimeServer::getSystemDate(date);
    EXPECT_EQ(date, KRDate(2024, 3, 7));
}

TEST_F(KRTimeServerTest, UnknownLocalTimeGivesZeros) {
    KRTimeServer::setLocalTimeSource(&fakeLocalTime);
    s_localAvailable = false;
    // Starting from 9 shows that the failed call overwrites the values with zeros and does not
    // leave them.
    int year = 9, month = 9, day = 9, hour = 9, minute = 9, second = 9, ms = 9;
    KRTimeServer::getSystemTime(year, month, day, hour, minute, second, ms, false);
    EXPECT_EQ(KRDateTime(year, month, day, hour, minute, second), KRDateTime());
    EXPECT_EQ(ms, 0);
    // Starts out valid, so the check shows that an unknown time clears the date instead of keeping
    // the old one.
    KRDate date(2024, 1, 1);
    KRTimeServer::getSystemDate(date);
    EXPECT_FALSE(date.isValid());
}

TEST_F(KRTimeServerTest, DefaultLocalTimeFollowsTheClockSource) {
    KRTimeServer::setClockSource(&fakeClock);
    std::tm expected{};
    // The expected date comes from the same conversion of the same moment, so the test holds in
    // whatever time zone it runs.
    ASSERT_NE(localtime_r(&s_fakeNow, &expected), nullptr);
    int year = 0, month = 0, day = 0;
    KRTimeServer::getSystemDate(year, month, day, false);
    EXPECT_EQ(year, expected.tm_year + 1900);
    EXPECT_EQ(month, expected.tm_mon + 1);
    EXPECT_EQ(day, expected.tm_mday);
}

TEST_F(KRTimeServerTest, UnsupportedServicesGiveFixedResults) {
    // This call leaves its argument as it was, so a caller must not expect the current time in it.
    KRDateTime untouched(2001, 2, 3, 4, 5, 6);
    KRTimeServer::getSystemDateTime(untouched, true);
    EXPECT_EQ(untouched, KRDateTime(2001, 2, 3, 4, 5, 6));
    // The answer is 0, and Monday by name, on whatever day the test runs.
    EXPECT_EQ(KRTimeServer::getDayOfWeek(true), 0);
    EXPECT_EQ(KRTimeServer::getDayOfWeekAsString(true, false), "Mon");
    EXPECT_EQ(KRTimeServer::getDayOfWeekAsString(false, false), "Monday");
}

TEST_F(KRTimeServerTest, EnglishDayAndMonthNames) {
    const char* days[][2] = {{"Mon", "Monday"}, {"Tue", "Tuesday"},  {"Wed", "Wednesday"}, {"Thu", "Thursday"},
                             {"Fri", "Friday"}, {"Sat", "Saturday"}, {"Sun", "Sunday"}};
    // Day 0 is Monday, unlike tm_wday, where 0 is Sunday.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(KRTimeServer::getDayAsString(i, true), days[i][0]);
        EXPECT_EQ(KRTimeServer::getDayAsString(i, false), days[i][1]);
    }
    const char* months[][2] = {{"Jan", "January"},   {"Feb", "February"}, {"Mar", "March"},    {"Apr", "April"},
                               {"May", "May"},       {"Jun", "June"},     {"Jul", "July"},     {"Aug", "August"},
                               {"Sep", "September"}, {"Oct", "October"},  {"Nov", "November"}, {"Dec", "December"}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(KRTimeServer::getMonthAsString(i, true), months[i][0]);
        EXPECT_EQ(KRTimeServer::getMonthAsString(i, false), months[i][1]);
    }
    // 7 and 12 are the first numbers past the ends; out of range gives an empty name in both the
    // short and the long form.
    for (bool shortName : {true, false}) {
        EXPECT_EQ(KRTimeServer::getDayAsString(-1, shortName), "");
        EXPECT_EQ(KRTimeServer::getDayAsString(7, shortName), "");
        EXPECT_EQ(KRTimeServer::getMonthAsString(12, shortName), "");
        EXPECT_EQ(KRTimeServer::getMonthAsString(INT_MIN, shortName), "");
    }
}
