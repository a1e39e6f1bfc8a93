#pragma once

#include "framework/core/KRArray.h"

// A work list (queue or stack) of indices over a fixed range 0 to n - 1 in
// which every index is queued at most once. Push, pop and the membership
// test take constant time and never allocate: the list threads itself
// through one entry per index of the range, sized once by init.
//
// Entry i is -1 when i is not queued, -2 when it is queued and last, and
// otherwise the index queued after it. Emptying walks the list, so its cost
// is the list's length, not the range's.
//
// An index outside the range is never queued: the pushes ignore it (pushFILO2
// answers false) and isQueued answers false.
class KRUABIndexList {
public:
    // A list over no index.
    KRUABIndexList() = default;
    // An empty list over the indices 0 to n - 1.
    explicit KRUABIndexList(int n) { init(n); }

    // Empty list over the indices 0 to n - 1 (every entry -1). A negative n
    // throws std::length_error, changing nothing.
    void init(int n);
    // The number of indices of the range (n).
    int getRangeSize() const { return static_cast<int>(m_next.size()); }

    // Puts i at the head unless it is queued already (or out of the range).
    void pushFILO(int i) { pushFILO2(i); }
    // The same, answering whether i was added.
    bool pushFILO2(int i);
    // Appends i at the tail unless it is queued already (or out of the range).
    void pushFIFO(int i);
    // The single forms applied to the elements of a in order: after pushFILO
    // the last new element of a is the head.
    void pushFILO(const KRArray<int>& a);
    void pushFIFO(const KRArray<int>& a);

    // Removes and answers the head index; -1, changing nothing, when the list
    // is empty.
    int pop();

    // Queues every index of the range in increasing order (0 at the head).
    // On a list over no index there is nothing to queue: it stays empty.
    void initWithAll();
    // Empty the list, in time proportional to its length (two names, one
    // behaviour).
    void clearOneByOne();
    void emptyList() { clearOneByOne(); }

    bool isEmpty() const { return m_head == -1; }
    // Whether i is queued; false outside the range.
    bool isQueued(int i) const { return inRange(i) && m_next[i] != kNotQueued; }
    // The head and the tail index; -1 when the list is empty.
    int getHead() const { return m_head; }
    int getTail() const { return m_tail; }
    // The number of queued indices, counted along the list.
    int computeSize() const;

    // out = the queued indices from head to tail, the list left empty.
    // Unless noReserve, out first reserves n / 20 entries when the range has
    // n >= 220 indices, 10 otherwise.
    void convertToArrayAndClear(KRArray<int>& out, bool noReserve);
    // The same, leaving the list as it is.
    void convertToArray(KRArray<int>& out, bool noReserve) const;

private:
    static constexpr int kNotQueued = -1;
    static constexpr int kLast = -2;

    bool inRange(int i) const { return i >= 0 && i < m_next.size(); }
    // Empties out and reserves for the conversions.
    void prepareOutput(KRArray<int>& out, bool noReserve) const;

    KRArray<int> m_next;
    int m_head = -1;
    int m_tail = -1;
};
