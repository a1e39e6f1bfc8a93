#pragma once

#include "framework/core/KRStringC.h"

#include <ctime>

class KRDate;
class KRDateTime;

// The framework's clocks and calendar names (static service).
//
// The application clock starts at the first InitTimeServer and runs on the
// monotonic clock at its full resolution (progress throttling, log time
// stamps, solve times and the desktop program's animations need fractions
// of a second). A test that installs its own clock source gets the
// whole-second clock instead: the difference of two readings of that
// source, so its time stamps stay exact.
//
// Tests replace the sources of "now" (setClockSource, setLocalTimeSource)
// instead of waiting; resetForTesting puts everything back as at load.
class KRTimeServer {
public:
    KRTimeServer() = delete;

    // The current calendar time in whole seconds, as the C library's time().
    using ClockSource = std::time_t (*)();
    // The current local time of day and date; false when it cannot be told.
    using LocalTimeSource = bool (*)(std::tm& out);

    // The first call takes the current calendar time as the start of the
    // application clock; later calls change nothing. Always true.
    static bool InitTimeServer();
    // Seconds since the start (a whole number under a test's clock source);
    // before InitTimeServer, the seconds since the epoch.
    static double getAppTimeInS();
    // getAppTimeInS() x 1000, truncated; saturated at the limits of the
    // 64-bit range.
    static long long getAppTimeInMS();
    // Seconds on a monotonic clock at the machine's resolution, from an
    // unspecified start: for durations that no test clock may stop. Not
    // touched by the test seams.
    static double getMonotonicTimeInS();
    // The C library's processor clock, in its ticks (CLOCKS_PER_SEC).
    static std::clock_t clock();
    // Suspends the calling thread for ms milliseconds.
    static void sleep(unsigned int ms);
    // The engine has no system clock of its own: always 0.
    static long long getSysTimeInMS();
    static double getSysTimeInS();

    // The local date: four-digit year, month 1..12, day 1..31. When the
    // local time cannot be told, all three are 0 (the invalid date).
    // The flag is not used.
    static void getSystemDate(int& year, int& month, int& day, bool flag);
    static void getSystemDate(KRDate& date);
    // The local time of day; millisecond is always 0. When the local time
    // cannot be told, all are 0. The flag is not used.
    static void getSystemTime(int& hour, int& minute, int& second, int& millisecond, bool flag);
    // Local date and time from one reading (so they never straddle midnight);
    // millisecond 0; all 0 when the local time cannot be told.
    static void getSystemTime(int& year, int& month, int& day, int& hour, int& minute, int& second, int& millisecond,
                              bool flag);
    // Not provided by the engine: the target is left as it is.
    static void getSystemDateTime(KRDateTime& dateTime, bool flag);
    // Not provided by the engine: always day 0 (Monday).
    static int getDayOfWeek(bool flag);
    // The name of day 0: "Mon" or "Monday".
    static KRStringC getDayOfWeekAsString(bool shortName, bool flag);

    // English names whatever the locale. day: 0 Monday .. 6 Sunday; month:
    // 0 January .. 11 December (the month number minus one). Any other value
    // gives the empty string.
    static KRStringC getDayAsString(int day, bool shortName);
    static KRStringC getMonthAsString(int month, bool shortName);

    // Test seams. A null source restores the default (the C library's time;
    // localtime_r of the clock source's time).
    static void setClockSource(ClockSource source);
    static void setLocalTimeSource(LocalTimeSource source);
    // Both default sources, and the application clock not started.
    static void resetForTesting();
};
