/*
 * Compares two date-times from the date down to the second, the first differing field deciding the
 * order; equality needs all four to match and nothing is range-checked.
 */
#include "framework/core/KRDateTime.h"

bool KRDateTime::operator==(const KRDateTime& other) const {
    return m_date == other.m_date && m_hour == other.m_hour && m_minute == other.m_minute && m_second == other.m_second;
}

bool KRDateTime::operator<(const KRDateTime& other) const {
    if (m_date != other.m_date) {
        return m_date < other.m_date;
    }
    if (m_hour != other.m_hour) {
        return m_hour < other.m_hour;
    }
    if (m_minute != other.m_minute) {
        return m_minute < other.m_minute;
    }
    return m_second < other.m_second;
}
