#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <cstdint>

// A calendar date (Gregorian). Year 0 means "no date" (the invalid date).
//
// Constructors and setters store what they are given, truncated to the
// fields' widths, without any range check: a stored 31 April stays so until
// addDays (or setAndFixDays) brings the day back into its month. Nothing but
// addMonths normalises the month.
class KRDate {
public:
    KRDate() = default;
    KRDate(int year, int month, int day) { setDate(year, month, day); }

    void setDate(int year, int month, int day) {
        m_year = static_cast<std::uint16_t>(year);
        m_month = static_cast<std::uint8_t>(month);
        m_day = static_cast<std::uint8_t>(day);
    }

    bool isValid() const { return m_year != 0; }
    int getYear() const { return m_year; }
    int getMonth() const { return m_month; }
    int getDay() const { return m_day; }
    // Always -1: the rank of the day in its year is given by dayInYear().
    int getDayOfYear() const { return -1; }

    bool operator==(const KRDate& other) const {
        return m_year == other.m_year && m_month == other.m_month && m_day == other.m_day;
    }
    bool operator!=(const KRDate& other) const { return !(*this == other); }
    // By year, then month, then day.
    bool operator<(const KRDate& other) const;
    bool operator<=(const KRDate& other) const { return !(other < *this); }
    bool operator>(const KRDate& other) const { return other < *this; }
    bool operator>=(const KRDate& other) const { return !(*this < other); }

    // Reads "year-month-day": exactly three parts separated by '-', each
    // read as a base-10 int (leading spaces skipped, trailing text ignored),
    // stored truncated and unchecked. Anything else gives the invalid date.
    // The format is not used: the form is fixed.
    static KRDate fromString(KRStringC text, KRStringC format);
    static KRDate fromString(KRStringW text, KRStringW format);
    // "%4d-MM-DD": the year right-aligned in at least four characters, month
    // and day in two digits. The format is not used: the form is fixed.
    KRStringC toStringC(KRStringC format) const;
    KRStringW toString(KRStringW format) const;

    // Today's local date (KRTimeServer::getSystemDate).
    static KRDate currentDate();

    // Signed number of days from this date to other: positive when other is
    // later, negative when earlier, 0 when equal.
    int daysTo(const KRDate& other) const;
    // The day moved by n days, carried into months and years.
    void addDays(int n);
    // month + n, brought into 1..12 by steps of 12 that move the year by one
    // each; the day is kept even when the new month is shorter.
    void addMonths(int n);
    // year + n (truncated to 16 bits); month and day are kept.
    void addYears(int n);

private:
    std::uint16_t m_year = 0;
    std::uint8_t m_month = 0;
    std::uint8_t m_day = 0;
};

// Gregorian leap year: divisible by 4, and not by 100 unless also by 400.
bool isLeapYear(int year);
// 366 in leap years, else 365.
int numDayPerYear(unsigned short year);
// The length of a month: February 29 or 28; months up to 7 have 31 days when
// odd and 30 when even, from 8 on 31 when even and 30 when odd. This gives the
// usual lengths for 1..12; every other 8-bit value also gets 30 or 31 days.
int numDayPerMonth(unsigned short year, unsigned char month);
// Rank of the date's day in its year, 1 for 1 January: the day plus the
// lengths of months 1 to month - 1.
int dayInYear(const KRDate& date);
// Puts n into the day and carries it into months and years (backwards for
// n < 1), so that a date with a valid year and month stays valid. Years wrap
// within 16 bits.
void setAndFixDays(KRDate& date, long n);
