/*
 * Tells elapsed time, local date and time, and English calendar names, with replaceable sources
 * for the current time. Elapsed time counts from a start recorded by InitTimeServer: on the steady
 * clock with the default source, otherwise as the difference of two whole-second readings of the
 * installed source. Local time goes through readLocalTime, which asks the local time source first
 * and otherwise converts the clock source's reading. The sources and start values are atomics
 * shared by the whole process; a clock source that is to supply the start must be installed before
 * InitTimeServer.
 */
#include "framework/core/KRTimeServer.h"

#include "framework/core/KRDate.h"
#include "framework/core/KRDateTime.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

namespace {

// Its address doubles as the mark of the default source: usesDefaultClock compares against it.
std::time_t systemClock() { return std::time(nullptr); }

std::atomic<KRTimeServer::ClockSource> s_clockSource{&systemClock};
std::atomic<KRTimeServer::LocalTimeSource> s_localTimeSource{nullptr};

// Start of the application clock; 0 (the epoch) until InitTimeServer.
std::atomic<std::time_t> start_time{0};
std::atomic<bool> s_timingInitDone{false};

std::time_t now() { return s_clockSource.load()(); }

// With no local time source installed the reading comes from now(), so a replaced clock source
// moves the local date too. localtime_r fills the caller's struct, so concurrent calls share no
// result buffer.
bool readLocalTime(std::tm& out) {
    const KRTimeServer::LocalTimeSource source = s_localTimeSource.load();
    if (source != nullptr) {
        return source(out);
    }
    const std::time_t t = now();
    return localtime_r(&t, &out) != nullptr;
}

int clampToInt(long long value) {
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

void dateOf(const std::tm& t, int& year, int& month, int& day) {
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give year 2024, month 1. The sums are
    // made in long long, so an extreme field from a source is clamped instead of overflowing int.
    year = clampToInt(static_cast<long long>(t.tm_year) + 1900);
    month = clampToInt(static_cast<long long>(t.tm_mon) + 1);
    day = t.tm_mday;
}

void timeOf(const std::tm& t, int& hour, int& minute, int& second) {
    hour = t.tm_hour;
    minute = t.tm_min;
    second = t.tm_sec;
}

struct Name {
    const char* shortName;
    const char* longName;
};

const Name kDays[] = {{"Mon", "Monday"}, {"Tue", "Tuesday"},  {"Wed", "Wednesday"}, {"Thu", "Thursday"},
                      {"Fri", "Friday"}, {"Sat", "Saturday"}, {"Sun", "Sunday"}};

const Name kMonths[] = {{"Jan", "January"},   {"Feb", "February"}, {"Mar", "March"},    {"Apr", "April"},
                        {"May", "May"},       {"Jun", "June"},     {"Jul", "July"},     {"Aug", "August"},
                        {"Sep", "September"}, {"Oct", "October"},  {"Nov", "November"}, {"Dec", "December"}};

template <size_t N>
KRStringC nameAt(const Name (&names)[N], int index, bool shortName) {
    // N comes from the array's own type, so each table carries its own bound: index 7 is "August"
    // in kMonths and the empty string in kDays.
    if (index < 0 || static_cast<size_t>(index) >= N) {
        return KRStringC();
    }
    return shortName ? names[index].shortName : names[index].longName;
}

}  // namespace

namespace {

// With the default clock source the application clock runs on the monotonic
// clock from InitTimeServer: progress reaches the host several times a
// second (an abort is acted on without waiting for the next whole second),
// log lines and solve times carry real fractions, and the desktop program
// animates and times events in milliseconds. A test's clock source keeps
// the whole-second clock, so its time stamps stay exact.
std::atomic<double> s_monotonicStart{0.0};

bool usesDefaultClock() { return s_clockSource.load() == &systemClock; }

}  // namespace

bool KRTimeServer::InitTimeServer() {
    // The exchange lets a single caller through, even when several threads arrive together, so the
    // start does not move until resetForTesting clears the flag.
    if (!s_timingInitDone.exchange(true)) {
        start_time.store(now());
        s_monotonicStart.store(getMonotonicTimeInS());
    }
    return true;
}

double KRTimeServer::getAppTimeInS() {
    // Before InitTimeServer the steady clock has no recorded start to subtract, so the calendar
    // branch answers: now() minus 0.
    if (usesDefaultClock() && s_timingInitDone.load()) {
        return getMonotonicTimeInS() - s_monotonicStart.load();
    }
    return std::difftime(now(), start_time.load());
}

double KRTimeServer::getMonotonicTimeInS() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long long KRTimeServer::getAppTimeInMS() {
    const double ms = getAppTimeInS() * 1000.0;
    // 2^63 is exactly representable; anything at or beyond it cannot be
    // converted.
    constexpr double kLimit = 9223372036854775808.0;
    // NaN compares false with both limits and would reach the cast, which is undefined for it.
    if (std::isnan(ms)) {
        return 0;
    }
    if (ms >= kLimit) {
        return LLONG_MAX;
    }
    if (ms < -kLimit) {
        // The lower test is strict because -2^63 itself fits in a long long. Values in range lose
        // their fraction: 1234.5 becomes 1234.
        return LLONG_MIN;
    }
    return static_cast<long long>(ms);
}

std::clock_t KRTimeServer::clock() { return std::clock(); }

void KRTimeServer::sleep(unsigned int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

long long KRTimeServer::getSysTimeInMS() { return 0; }

double KRTimeServer::getSysTimeInS() { return 0.0; }

void KRTimeServer::getSystemDate(int& year, int& month, int& day, bool /*flag*/) {
    std::tm t{};
    if (!readLocalTime(t)) {
        year = month = day = 0;
        return;
    }
    dateOf(t, year, month, day);
}

void KRTimeServer::getSystemDate(KRDate& date) {
    int year = 0, month = 0, day = 0;
    getSystemDate(year, month, day, false);
    // When the local time cannot be told, the date is set to 0, 0, 0.
    date.setDate(year, month, day);
}

void KRTimeServer::getSystemTime(int& hour, int& minute, int& second, int& millisecond, bool /*flag*/) {
    millisecond = 0;
    std::tm t{};
    if (!readLocalTime(t)) {
        hour = minute = second = 0;
        return;
    }
    timeOf(t, hour, minute, second);
}

void KRTimeServer::getSystemTime(int& year, int& month, int& day, int& hour, int& minute, int& second, int& millisecond,
                                 bool /*flag*/) {
    millisecond = 0;
    std::tm t{};
    if (!readLocalTime(t)) {
        year = month = day = hour = minute = second = 0;
        return;
    }
    dateOf(t, year, month, day);
    timeOf(t, hour, minute, second);
}

void KRTimeServer::getSystemDateTime(KRDateTime& /*dateTime*/, bool /*flag*/) {}

int KRTimeServer::getDayOfWeek(bool /*flag*/) { return 0; }

KRStringC KRTimeServer::getDayOfWeekAsString(bool shortName, bool flag) {
    return getDayAsString(getDayOfWeek(flag), shortName);
}

KRStringC KRTimeServer::getDayAsString(int day, bool shortName) { return nameAt(kDays, day, shortName); }

KRStringC KRTimeServer::getMonthAsString(int month, bool shortName) { return nameAt(kMonths, month, shortName); }

void KRTimeServer::setClockSource(ClockSource source) {
    // Null is replaced here, so now() can call the stored pointer without a test.
    s_clockSource.store(source != nullptr ? source : &systemClock);
}

// Null is stored as it is; readLocalTime tests for it at each reading.
void KRTimeServer::setLocalTimeSource(LocalTimeSource source) { s_localTimeSource.store(source); }

void KRTimeServer::resetForTesting() {
    setClockSource(nullptr);
    setLocalTimeSource(nullptr);
    start_time.store(0);
    // s_monotonicStart keeps its old value: it is not read while this flag is false, and the next
    // InitTimeServer overwrites it.
    s_timingInitDone.store(false);
}
