/*
 * Threads a singly linked list through m_next, one slot per index of the range, so queue, stack
 * and membership test share one array. init sizes that array and must come before a push can take
 * effect; pushes and pops then rewrite slots in place. m_head and m_tail are either both -1 or
 * both queued indices, and an index that leaves the list gets kNotQueued back so that it can be
 * queued again.
 */
#include "framework/app/KRUABIndexList.h"

#include <stdexcept>

namespace {

// The reservation of the conversions: about one index in twenty of a large
// range, a few for a small one.
constexpr int kLargeRange = 220;
constexpr int kLargeRangeDivisor = 20;
constexpr int kSmallRangeReserve = 10;

}  // namespace

void KRUABIndexList::init(int n) {
    if (n < 0) {
        throw std::length_error("KRUABIndexList: negative range size");
    }
    // Built aside and swapped in, so a failed allocation leaves the old list as it was.
    KRArray<int> next(n, kNotQueued);
    m_next.swap(next);
    m_head = -1;
    m_tail = -1;
}

bool KRUABIndexList::pushFILO2(int i) {
    if (!inRange(i) || m_next[i] != kNotQueued) {
        return false;
    }
    // The first index is also the tail; later head pushes leave m_tail alone. Pushing 3 and then 5
    // gives m_next[3] = -2, m_next[5] = 3, head 5 and tail 3.
    if (m_head == -1) {
        m_next[i] = kLast;
        m_tail = i;
    } else {
        m_next[i] = m_head;
    }
    m_head = i;
    return true;
}

void KRUABIndexList::pushFIFO(int i) {
    if (!inRange(i) || m_next[i] != kNotQueued) {
        return;
    }
    m_next[i] = kLast;
    if (m_tail == -1) {
        m_head = i;
    } else {
        m_next[m_tail] = i;
    }
    m_tail = i;
}

void KRUABIndexList::pushFILO(const KRArray<int>& a) {
    for (int i : a) {
        pushFILO2(i);
    }
}

void KRUABIndexList::pushFIFO(const KRArray<int>& a) {
    for (int i : a) {
        pushFIFO(i);
    }
}

int KRUABIndexList::pop() {
    const int head = m_head;
    if (head == -1) {
        return -1;
    }
    // Read before the slot is reset, since the link to the rest of the list is stored there.
    const int next = m_next[head];
    m_next[head] = kNotQueued;
    if (next == kLast) {
        m_head = -1;
        m_tail = -1;
    } else {
        m_head = next;
    }
    return head;
}

void KRUABIndexList::initWithAll() {
    const int n = getRangeSize();
    if (n == 0) {
        return;
    }
    // Overwrites every slot, so whatever was queued before needs no clearing. For n = 3 the slots
    // become 1, 2, -2.
    for (int k = 0; k + 1 < n; ++k) {
        m_next[k] = k + 1;
    }
    m_next[n - 1] = kLast;
    m_head = 0;
    m_tail = n - 1;
}

void KRUABIndexList::clearOneByOne() {
    int i = m_head;
    // Both kLast and the -1 of an empty list are negative, so one test ends the walk.
    while (i >= 0) {
        const int next = m_next[i];
        m_next[i] = kNotQueued;
        i = next;
    }
    m_head = -1;
    m_tail = -1;
}

int KRUABIndexList::computeSize() const {
    int count = 0;
    for (int i = m_head; i >= 0; i = m_next[i]) {
        ++count;
    }
    return count;
}

void KRUABIndexList::prepareOutput(KRArray<int>& out, bool noReserve) const {
    out.clear();
    if (noReserve) {
        return;
    }
    const int n = getRangeSize();
    // A range of 220 reserves 11 entries, one of 219 reserves 10.
    out.reserve(n >= kLargeRange ? n / kLargeRangeDivisor : kSmallRangeReserve);
}

void KRUABIndexList::convertToArrayAndClear(KRArray<int>& out, bool noReserve) {
    prepareOutput(out, noReserve);
    // Stored before it leaves the list: a failed growth of out loses no index.
    while (m_head != -1) {
        out.push_back(m_head);
        pop();
    }
}

void KRUABIndexList::convertToArray(KRArray<int>& out, bool noReserve) const {
    prepareOutput(out, noReserve);
    for (int i = m_head; i >= 0; i = m_next[i]) {
        out.push_back(i);
    }
}
