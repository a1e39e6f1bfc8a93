#include "framework/core/KRDate.h"

#include "framework/core/KRArray.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRTimeServer.h"

namespace {

// Days in the 65,536 years that a 16-bit year can hold. The calendar of
// setAndFixDays repeats after that many days (its years wrap), so whole
// cycles can be dropped from a day count without changing the result; that
// keeps huge day counts from walking millions of years month by month.
constexpr long kDaysPerYearCycle = 23936532L;

bool isRegularMonth(int month) { return month >= 1 && month <= 12; }

// Month arithmetic of setAndFixDays, with the year kept within 16 bits.
struct MonthCursor {
    int year;
    int month;

    int length() const { return numDayPerMonth(static_cast<unsigned short>(year), static_cast<unsigned char>(month)); }
    void stepBack() {
        --month;
        if (month < 1) {
            month += 12;
            year = static_cast<std::uint16_t>(year - 1);
        }
    }
    void stepForward() {
        ++month;
        while (month > 12) {
            month -= 12;
            year = static_cast<std::uint16_t>(year + 1);
        }
    }
};

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int numDayPerYear(unsigned short year) { return isLeapYear(year) ? 366 : 365; }

int numDayPerMonth(unsigned short year, unsigned char month) {
    if (month == 2) {
        return isLeapYear(year) ? 29 : 28;
    }
    if (month <= 7) {
        return month % 2 == 1 ? 31 : 30;
    }
    return month % 2 == 0 ? 31 : 30;
}

int dayInYear(const KRDate& date) {
    const unsigned short year = static_cast<unsigned short>(date.getYear());
    int days = date.getDay();
    for (int month = 1; month < date.getMonth(); ++month) {
        days += numDayPerMonth(year, static_cast<unsigned char>(month));
    }
    return days;
}

void setAndFixDays(KRDate& date, long n) {
    MonthCursor cursor{date.getYear(), date.getMonth()};
    while (n < 1) {
        if (isRegularMonth(cursor.month)) {
            n %= kDaysPerYearCycle;  // in (-cycle, 0]: same date, fewer steps
        }
        cursor.stepBack();
        n += cursor.length();
    }
    while (n > cursor.length()) {
        if (isRegularMonth(cursor.month) && n > kDaysPerYearCycle) {
            n = (n - 1) % kDaysPerYearCycle + 1;
            continue;
        }
        n -= cursor.length();
        cursor.stepForward();
    }
    date.setDate(cursor.year, cursor.month, static_cast<int>(n));
}

bool KRDate::operator<(const KRDate& other) const {
    if (m_year != other.m_year) {
        return m_year < other.m_year;
    }
    if (m_month != other.m_month) {
        return m_month < other.m_month;
    }
    return m_day < other.m_day;
}

KRDate KRDate::fromString(KRStringC text, KRStringC /*format*/) {
    KRArray<KRStringC> parts;
    KRStringServer::splitParts(parts, text, '-', -1);
    if (parts.size() != 3) {
        return KRDate();
    }
    int values[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!parts[i].toInt(values[i], 10)) {
            return KRDate();
        }
    }
    return KRDate(values[0], values[1], values[2]);
}

KRDate KRDate::fromString(KRStringW text, KRStringW format) {
    return fromString(KRStringServer::toAscii(text), KRStringServer::toAscii(format));
}

KRStringC KRDate::toStringC(KRStringC /*format*/) const {
    KRStringC text;
    text.printf("%4d-%d%d-%d%d", getYear(), getMonth() / 10, getMonth() % 10, getDay() / 10, getDay() % 10);
    return text;
}

KRStringW KRDate::toString(KRStringW format) const {
    return KRStringServer::fromNonUnicode(toStringC(KRStringServer::toAscii(format)));
}

KRDate KRDate::currentDate() {
    KRDate date;
    KRTimeServer::getSystemDate(date);
    return date;
}

int KRDate::daysTo(const KRDate& other) const {
    const bool forward = !(other < *this);
    const KRDate& earlier = forward ? *this : other;
    const KRDate& later = forward ? other : *this;
    int days = dayInYear(later) - dayInYear(earlier);
    for (int year = earlier.getYear(); year < later.getYear(); ++year) {
        days += numDayPerYear(static_cast<unsigned short>(year));
    }
    return forward ? days : -days;
}

void KRDate::addDays(int n) { setAndFixDays(*this, static_cast<long>(m_day) + n); }

void KRDate::addMonths(int n) {
    long month = static_cast<long>(m_month) + n;
    long year = m_year;
    // Whole years first, so a huge n does not loop; then the last steps.
    year += month / 12;
    month %= 12;
    while (month < 1) {
        month += 12;
        --year;
    }
    m_year = static_cast<std::uint16_t>(year);
    m_month = static_cast<std::uint8_t>(month);
}

void KRDate::addYears(int n) {
    // Unsigned, so that a huge n wraps instead of overflowing the int sum.
    m_year = static_cast<std::uint16_t>(static_cast<unsigned int>(m_year) + static_cast<unsigned int>(n));
}
