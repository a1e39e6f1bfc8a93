/*
 * Holds a date and a time of day side by side and forwards the date getters to KRDate. The
 * constructors that take a time both end in setTime, so the narrowing to eight bits happens in one
 * place. Equality and less-than do the real comparing and the other four operators are derived
 * from them, so a change of order belongs in those two.
 */
#pragma once

#include "framework/core/KRDate.h"

#include <cstdint>

// A calendar date with a time of day. Like KRDate, fields are stored
// truncated to their widths and unchecked.
class KRDateTime {
public:
    KRDateTime() = default;
    KRDateTime(const KRDate& date, int hour, int minute, int second) : m_date(date) { setTime(hour, minute, second); }
    KRDateTime(int year, int month, int day, int hour, int minute, int second)
        : KRDateTime(KRDate(year, month, day), hour, minute, second) {}

    void setDate(const KRDate& date) { m_date = date; }
    void setTime(int hour, int minute, int second) {
        // The cast keeps the value modulo 256: 24 stays 24, 256 becomes 0 and -1 becomes 255, with
        // no report to the caller.
        m_hour = static_cast<std::uint8_t>(hour);
        m_minute = static_cast<std::uint8_t>(minute);
        m_second = static_cast<std::uint8_t>(second);
    }

    const KRDate& getDate() const { return m_date; }
    int getYear() const { return m_date.getYear(); }
    int getMonth() const { return m_date.getMonth(); }
    int getDay() const { return m_date.getDay(); }
    int getHour() const { return m_hour; }
    int getMinute() const { return m_minute; }
    int getSecond() const { return m_second; }
    // Always -1, as KRDate::getDayOfYear.
    int getDayOfYear() const { return -1; }

    bool operator==(const KRDateTime& other) const;
    bool operator!=(const KRDateTime& other) const { return !(*this == other); }
    // The dates decide when they differ; otherwise hour, minute, second.
    bool operator<(const KRDateTime& other) const;
    bool operator<=(const KRDateTime& other) const { return !(other < *this); }
    bool operator>(const KRDateTime& other) const { return other < *this; }
    bool operator>=(const KRDateTime& other) const { return !(*this < other); }

private:
    KRDate m_date;
    std::uint8_t m_hour = 0;
    std::uint8_t m_minute = 0;
    std::uint8_t m_second = 0;
};
