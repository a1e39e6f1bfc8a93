/*
 * Checks a date of 16-bit year and 8-bit month and day: how it is stored, compared, read from
 * text, written and moved by days, months or years. The fields are kept as given, even when no
 * such day exists, and it is addDays() that turns them into a real calendar date. Most tests run a
 * table of cases through one call. The day arithmetic is also checked against itself, by adding
 * days and measuring the distance back.
 */
#include "framework/core/KRDate.h"

#include "framework/core/KRTimeServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

// Readable failure messages.
void PrintTo(const KRDate& d, std::ostream* os) { *os << d.getYear() << "-" << d.getMonth() << "-" << d.getDay(); }

TEST(KRDateTest, StoresFieldsTruncatedAndUnchecked) {
    const KRDate none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none, KRDate(0, 0, 0));

    const KRDate odd(70000, 13, 300);  // 70000 mod 65536, 300 mod 256
    EXPECT_EQ(odd.getYear(), 4464);
    EXPECT_EQ(odd.getMonth(), 13);
    EXPECT_EQ(odd.getDay(), 44);
    // isValid() accepts month 13, so a true result does not mean that the date exists in the
    // calendar.
    EXPECT_TRUE(odd.isValid());
    EXPECT_EQ(odd.getDayOfYear(), -1);
}

TEST(KRDateTest, CalendarRules) {
    struct LeapCase {
        int year;
        bool leap;
    };
    // 1900 and 2100 divide by 100 but not by 400 and are common years; 2000 and 0 divide by 400
    // and are leap years.
    for (const LeapCase& c : {LeapCase{1900, false}, LeapCase{2000, true}, LeapCase{2024, true}, LeapCase{2023, false},
                              LeapCase{0, true}, LeapCase{2100, false}}) {
        EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(numDayPerYear(static_cast<unsigned short>(c.year)), c.leap ? 366 : 365) << c.year;
    }
    const int lengths2023[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        EXPECT_EQ(numDayPerMonth(2023, static_cast<unsigned char>(month)), lengths2023[month - 1]) << month;
    }
    EXPECT_EQ(numDayPerMonth(2024, 2), 29);
    // A month outside 1 to 12 still gets a length instead of an error. The addDays() case that
    // starts in month 0 depends on the 30.
    EXPECT_EQ(numDayPerMonth(2024, 0), 30);
    EXPECT_EQ(numDayPerMonth(2024, 13), 30);
    EXPECT_EQ(numDayPerMonth(2024, 14), 31);

    EXPECT_EQ(dayInYear(KRDate(2023, 1, 1)), 1);
    // January has 31 days and February 2024 has 29, so 1 March is day 31 + 29 + 1 = 61.
    EXPECT_EQ(dayInYear(KRDate(2024, 3, 1)), 61);
    EXPECT_EQ(dayInYear(KRDate(2023, 12, 31)), 365);
    EXPECT_EQ(dayInYear(KRDate(2024, 12, 31)), 366);
}

TEST(KRDateTest, ComparesByYearThenMonthThenDay) {
    struct Case {
        KRDate a, b;
        int order;  // sign of a - b
    };
    const Case cases[] = {
        {KRDate(2024, 1, 1), KRDate(2024, 1, 1), 0},
        {KRDate(2023, 12, 31), KRDate(2024, 1, 1), -1},
        {KRDate(2024, 2, 1), KRDate(2024, 1, 31), 1},
        {KRDate(2024, 1, 2), KRDate(2024, 1, 3), -1},
    };
    // All six operators are held to the same expected sign, so none of them can disagree with the
    // others.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a != c.b, c.order != 0);
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a <= c.b, c.order <= 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
        EXPECT_EQ(c.a >= c.b, c.order >= 0);
    }
}

TEST(KRDateTest, FromStringReadsThreeDashSeparatedNumbers) {
    struct Case {
        const char* text;
        KRDate date;
    };
    const Case cases[] = {
        {"2024-02-29", KRDate(2024, 2, 29)},
        {"2024-2", KRDate()},
        {"2024-02-29-1", KRDate()},
        {"2024-xx-01", KRDate()},
        {"", KRDate()},
        {"--", KRDate()},
        {"-1-2-3", KRDate()},                   // a leading empty part makes four
        {"2024-3-", KRDate()},                  // the empty last part is dropped
        {" 2024- 3-7abc", KRDate(2024, 3, 7)},  // C rules: spaces skipped, tail ignored
        {"70000-13-40", KRDate(4464, 13, 40)},  // truncated, not checked
        {"2024-99999999999-1", KRDate()},       // does not fit an int
    };
    for (const Case& c : cases) {
        // The second argument does not steer the parsing: with "ignored" passed, the text is still
        // read as year, month and day.
        EXPECT_EQ(KRDate::fromString(KRStringC(c.text), KRStringC("ignored")), c.date) << c.text;
        EXPECT_EQ(KRDate::fromString(KRStringW(c.text), KRStringW(L"")), c.date) << c.text;
    }
}

TEST(KRDateTest, ToStringHasTheFixedForm) {
    struct Case {
        KRDate date;
        const char* text;
    };
    // The widths are minimums. The year is filled with spaces to four places, the month and day
    // with zeros to two, and longer numbers such as 12345 or 200 are written in full.
    const Case cases[] = {
        {KRDate(2024, 3, 7), "2024-03-07"},       {KRDate(99, 1, 5), "  99-01-05"},
        {KRDate(12345, 12, 31), "12345-12-31"},   {KRDate(), "   0-00-00"},
        {KRDate(2024, 200, 255), "2024-200-255"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.date.toStringC(KRStringC("")), c.text);
        EXPECT_EQ(c.date.toString(KRStringW(L"")), KRStringW(c.text));
    }
    const KRDate date(2024, 2, 29);
    EXPECT_EQ(KRDate::fromString(date.toStringC(""), ""), date);
}

TEST(KRDateTest, DaysToIsSigned) {
    struct Case {
        KRDate from, to;
        int days;
    };
    // The start day is not counted but the end day is: 31 December 1999 to 1 March 2000 is 1 + 31
    // + 29 = 61. The century from 2000 has 25 leap years, so it is 36500 + 25 = 36525 days.
    const Case cases[] = {
        {KRDate(2023, 1, 1), KRDate(2024, 1, 1), 365},   {KRDate(2024, 1, 1), KRDate(2025, 1, 1), 366},
        {KRDate(2025, 1, 1), KRDate(2024, 1, 1), -366},  {KRDate(2024, 5, 5), KRDate(2024, 5, 5), 0},
        {KRDate(2024, 2, 28), KRDate(2024, 3, 1), 2},    {KRDate(1999, 12, 31), KRDate(2000, 3, 1), 61},
        {KRDate(2000, 1, 1), KRDate(2100, 1, 1), 36525},
    };
    for (const Case& c : cases) {
        KRDate from = c.from;
        const KRDate to = c.to;
        EXPECT_EQ(from.daysTo(to), c.days);
        EXPECT_EQ(from, c.from);  // neither date changes
    }
}

TEST(KRDateTest, AddDaysCarriesIntoMonthsAndYears) {
    struct Case {
        KRDate start;
        int days;
        KRDate result;
    };
    // Adding 0 days still normalises the stored fields, so day 0 of January becomes 31 December of
    // the year before. For 2024-0-40, the 30 days of month 0 are taken off and 10 January is left.
    const Case cases[] = {
        {KRDate(2024, 3, 1), -1, KRDate(2024, 2, 29)},
        {KRDate(2023, 3, 1), -1, KRDate(2023, 2, 28)},
        {KRDate(2024, 4, 31), 0, KRDate(2024, 5, 1)},  // a stored 31 April
        {KRDate(2023, 2, 28), 1, KRDate(2023, 3, 1)},
        {KRDate(2024, 1, 1), -1, KRDate(2023, 12, 31)},
        {KRDate(2024, 2, 29), 366, KRDate(2025, 3, 1)},
        {KRDate(2023, 12, 31), 1, KRDate(2024, 1, 1)},
        {KRDate(2000, 1, 1), 36525, KRDate(2100, 1, 1)},
        {KRDate(2000, 3, 1), -366, KRDate(1999, 3, 1)},
        {KRDate(2024, 0, 40), 0, KRDate(2024, 1, 10)},  // a month 0 counts 30 days
        {KRDate(2024, 1, 0), 0, KRDate(2023, 12, 31)},
        {KRDate(0, 1, 1), -1, KRDate(65535, 12, 31)},  // years wrap in 16 bits
    };
    for (const Case& c : cases) {
        KRDate d = c.start;
        d.addDays(c.days);
        EXPECT_EQ(d, c.result) << c.days;
    }
}

TEST(KRDateTest, AddDaysAgreesWithDaysTo) {
    const KRDate starts[] = {KRDate(1970, 1, 1), KRDate(2024, 2, 29), KRDate(1899, 12, 31)};
    // These offsets keep the year between 0 and 65535. 20000000 days are about 54758 years, which
    // takes 2024 to about 56782. Past the wrap, daysTo() could not give the offset back.
    const int offsets[] = {1, -1, 59, -59, 365, -366, 1461, -146097, 100000, 20000000};
    for (const KRDate& start : starts) {
        for (int n : offsets) {
            KRDate d = start;
            d.addDays(n);
            EXPECT_EQ(start.daysTo(d), n) << n;
        }
    }
}

TEST(KRDateTest, HugeDayCountsFollowTheCycleOfSixteenBitYears) {
    // The calendar of 16-bit years repeats after this many days.
    long cycle = 0;
    for (int year = 0; year < 65536; ++year) {
        // 65536 is not a multiple of 400, so the leap years are counted by going through the
        // years: 65536 * 365 + 15892 = 23936532 days.
        cycle += numDayPerYear(static_cast<unsigned short>(year));
    }
    for (int n : {5, -5, 0}) {
        KRDate near(2024, 7, 14);
        near.addDays(n);
        KRDate far(2024, 7, 14);
        // One whole cycle is added in the direction of n, so the date must come out the same as
        // for n alone.
        far.addDays(static_cast<int>(n >= 0 ? cycle + n : n - cycle));
        EXPECT_EQ(far, near) << n;
    }
    KRDate extreme(2024, 7, 14);
    // With the largest int, the test asks only for a month from 1 to 12 and a day which that month
    // has.
    extreme.addDays(2147483647);
    EXPECT_GE(extreme.getMonth(), 1);
    EXPECT_LE(extreme.getMonth(), 12);
    EXPECT_GE(extreme.getDay(), 1);
    EXPECT_LE(extreme.getDay(), numDayPerMonth(static_cast<unsigned short>(extreme.getYear()),
                                               static_cast<unsigned char>(extreme.getMonth())));
    KRDate viaSetter(2024, 7, 1);
    // This count is far beyond an int and close to the least 64-bit value. Walking it month by
    // month would take around 3e17 steps.
    setAndFixDays(viaSetter, -9000000000000000000L);
    EXPECT_GE(viaSetter.getMonth(), 1);
    EXPECT_LE(viaSetter.getMonth(), 12);
}

TEST(KRDateTest, AddMonthsAndYearsKeepTheDay) {
    struct Case {
        KRDate start;
        int months;
        int years;
        KRDate result;
    };
    // Only the month and year move, so 31 January plus one month is stored as 31 February. Going
    // back 17 months from May 2020 passes May 2019 and ends in December 2018.
    const Case cases[] = {
        {KRDate(2024, 1, 31), 1, 0, KRDate(2024, 2, 31)},
        {KRDate(2024, 1, 15), -1, 0, KRDate(2023, 12, 15)},
        {KRDate(2020, 1, 15), 25, 0, KRDate(2022, 2, 15)},
        {KRDate(2020, 12, 1), 1, 0, KRDate(2021, 1, 1)},
        {KRDate(2020, 1, 1), -12, 0, KRDate(2019, 1, 1)},
        {KRDate(2020, 5, 1), -17, 0, KRDate(2018, 12, 1)},
        {KRDate(2020, 0, 1), 0, 0, KRDate(2019, 12, 1)},
        {KRDate(2024, 2, 29), 0, 1, KRDate(2025, 2, 29)},
        {KRDate(65535, 3, 3), 0, 1, KRDate(0, 3, 3)},
        // Years wrap within 16 bits whatever the count.
        {KRDate(2024, 6, 1), 0, INT_MAX, KRDate(2023, 6, 1)},
        {KRDate(2024, 6, 1), 0, INT_MIN, KRDate(2024, 6, 1)},
    };
    for (const Case& c : cases) {
        KRDate d = c.start;
        // This runs even with a count of 0, which turns month 0 of 2020 into December 2019.
        d.addMonths(c.months);
        // INT_MAX is 65535 modulo 65536, which is one year back, so 2024 becomes 2023. INT_MIN is
        // a multiple of 65536 and changes nothing.
        d.addYears(c.years);
        EXPECT_EQ(d, c.result) << c.months << " months " << c.years << " years";
    }
}

namespace {

// std::tm counts years from 1900 and months from 0, so these values mean 7 March 2024.
bool fixedLocalTime(std::tm& out) {
    out = std::tm{};
    out.tm_year = 2024 - 1900;
    out.tm_mon = 2;
    out.tm_mday = 7;
    return true;
}

}  // namespace

TEST(KRDateTest, CurrentDateIsTheLocalDate) {
    KRTimeServer::setLocalTimeSource(&fixedLocalTime);
    const KRDate today = KRDate::currentDate();
    // The source is set through a static call and would outlast this test, so it is reset as soon
    // as the date has been taken.
    KRTimeServer::resetForTesting();
    EXPECT_EQ(today, KRDate(2024, 3, 7));
}
