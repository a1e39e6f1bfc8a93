#pragma once

#include "framework/core/KRArray.h"

#include <cassert>
#include <type_traits>

// Flags over n items that all clear at once by moving a stamp: item i is
// flagged exactly when its stamp equals the current stamp. Stamp 0 means never
// flagged and the current stamp is never 0, so clearing costs a pass over the
// stamps only when the current stamp wraps.
//
// Typical use, handling each item once per reset:
//     flags.reset(n);
//     if (!flags.isFlagged(i)) { flags.setFlag(i); process(i); }
// Item indices are not checked: they must lie in 0 to size() - 1.
template <typename T>
class KRIncrFlagArray {
    static_assert(std::is_same<T, int>::value || std::is_same<T, unsigned int>::value,
                  "stamps are int or unsigned int");

public:
    KRIncrFlagArray() = default;
    ~KRIncrFlagArray() {
        m_stamps.clear();
        m_currentStamp = 1;
    }

    // Prepares n items with no flag set. With n items already this only moves
    // the stamp; otherwise the stamps become n zeros.
    void reset(long long n) {
        if (m_stamps.size() == n) {
            clearAll();
            return;
        }
        m_stamps.clear();
        m_stamps.resize(n, 0);
        m_currentStamp = 1;
    }

    // Clears every flag, keeping the item count.
    void clearAll() {
        m_currentStamp = nextStamp(m_currentStamp);
        if (m_currentStamp == 0) {
            // No stale stamp may equal the new current stamp.
            for (T& stamp : m_stamps) {
                stamp = 0;
            }
            m_currentStamp = 1;
        }
    }

    void setFlag(long long i) {
        assert(i >= 0 && i < m_stamps.size());
        m_stamps[i] = m_currentStamp;
    }
    bool isFlagged(long long i) const {
        assert(i >= 0 && i < m_stamps.size());
        return m_stamps[i] == m_currentStamp;
    }
    // Flags item i and answers whether it was not flagged before.
    bool flagOnce(long long i) {
        if (isFlagged(i)) {
            return false;
        }
        setFlag(i);
        return true;
    }

    long long size() const { return m_stamps.size(); }
    // The raw form of the flags for a tight loop: item i is flagged exactly
    // when stamps()[i] == currentStamp(); writing currentStamp() flags it.
    T* stamps() { return m_stamps.data(); }
    T currentStamp() const { return m_currentStamp; }

protected:
    // int stamps run through the negative values before wrapping to 0: the
    // increment is done in unsigned arithmetic so that passing the largest
    // int is defined.
    static T nextStamp(T stamp) { return static_cast<T>(static_cast<unsigned int>(stamp) + 1u); }

    T m_currentStamp = 1;
    KRArray<T> m_stamps;
};
