#pragma once

#include "framework/core/KRBoolArray.h"

// Unique ids handed out as the lowest free number, over a bit array: bit id
// is set while the id is taken. The search for a free id starts at a mark
// below which every id is taken, and the array grows 10 ids at a time.
//
// Ids are 32-bit unsigned. Growing the array can throw std::bad_alloc; when
// every 32-bit id is taken, getNewUId throws std::length_error.
class KRUIdGenerator2 {
public:
    // No id known, search from 0.
    KRUIdGenerator2() = default;
    KRUIdGenerator2(const KRUIdGenerator2&) = default;
    KRUIdGenerator2& operator=(const KRUIdGenerator2&) = default;
    ~KRUIdGenerator2() = default;
    void swap(KRUIdGenerator2& other) noexcept;

    // The lowest free id at or after the search mark, now taken. When the
    // array has none, it grows by 10 free ids and the first of them is taken.
    unsigned int getNewUId();
    // Takes the given id: false when it is taken already; true otherwise. An
    // id beyond the array grows it to the larger of id + 1 and the old size
    // + 10. The search mark does not move.
    bool getThisUId(unsigned int id);
    // Frees the id and moves the search mark down to it when it lies below.
    // An id beyond the array was never taken: nothing happens.
    void releaseUId(unsigned int id);

    // Resizes the array to n ids (new ones free); a smaller n drops the ids
    // beyond it. A negative n throws std::length_error, changing nothing.
    void reserve(int n);
    // No id known, search from 0.
    void clear();

    // The number of ids the array knows (taken or free).
    long long getNumKnownUIds() const { return m_used.size(); }
    bool isUIdUsed(unsigned int id) const { return id < m_used.size() && m_used.getBit(id); }

    // Heap bytes of the bit array; getMemoryUsed adds 8.
    long long getDynMemoryUsed() const { return m_used.getDynMemoryUsed(); }
    long long getMemoryUsed() const { return getDynMemoryUsed() + 8; }

private:
    KRBoolArray m_used;
    // Every id below it is taken. Kept 64-bit so that it can pass the last
    // 32-bit id without wrapping.
    long long m_searchStart = 0;
};

inline void swap(KRUIdGenerator2& a, KRUIdGenerator2& b) noexcept { a.swap(b); }
