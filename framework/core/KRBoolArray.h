#pragma once

#include <cassert>
#include <cstdint>

#include "framework/core/KRArray.h"
#include "framework/core/KRBitMgr.h"
#include "framework/core/KRStaticArray.h"

// The framework's packed array of flags: one bit per element.
//
// Layout: bit i is bit (i mod 8) of byte i / 8, least significant bit first.
// Storage of n bytes is allocated as n + 2 bytes: a guard byte holding 1, the
// n storage bytes, and a second guard byte holding 1. Because 1 is neither 0
// nor 255, every forward or backward byte scan for a set or a cleared bit
// stops at a guard byte at the latest, so the scans need no bounds test. An
// empty array owns nothing: it points into one shared two-byte buffer {1, 1}.
//
// Bits at or past the count carry no meaning and may hold anything; every
// reading operation masks them or checks a found index against the count.
//
// Storage is sized exactly: growing allocates exactly (count + 7) / 8 bytes.
// Callers that append many bits reserve first.
//
// Sizes and indices are signed 64-bit. Operations documented as unchecked
// (getBit, setBit, clearBit, toggle(i), getAsMask, push_back_reserved*,
// toggle_allIndicesOK, set with noGrow) leave the index to the caller; they
// assert it lies inside the storage. A negative or impossibly large size
// throws std::length_error before anything is changed; allocation failure
// throws std::bad_alloc. No operation locks: one array belongs to one thread.
class KRBoolArray {
public:
    // Empty: count 0, no storage. Constant-initialised, so a static bit array
    // is usable from any static initialiser.
    constexpr KRBoolArray() : m_data(s_emptyBuffer + 1), m_endOfStorage(s_emptyBuffer + 1), m_count(0) {}
    // n bits (0 gives an empty array), every storage byte 255 when value is
    // true, 0 otherwise.
    KRBoolArray(int n, bool value);
    // n bits equal to value; when the largest listed index is n or more the
    // array grows to that index + 1 with the added bits cleared (whatever
    // value is); then every listed index that is not negative gets !value.
    KRBoolArray(int n, KRStaticArray<const int> indices, bool value);
    // Exact storage for other's count; the bits past the count are cleared.
    KRBoolArray(const KRBoolArray& other);
    // Takes other's storage; other is left empty.
    KRBoolArray(KRBoolArray&& other) noexcept;
    ~KRBoolArray();

    // Keeps the storage when it holds other's count, else reallocates
    // exactly; the bits past the count up to the end of storage are cleared.
    KRBoolArray& operator=(const KRBoolArray& other);
    KRBoolArray& operator=(KRBoolArray&& other) noexcept;
    // As assignment, but the bits past the count are set to fill.
    void copy(const KRBoolArray& other, bool fill);
    void swap(KRBoolArray& other) noexcept;

    // Free the storage and make the array empty (three names, one behaviour).
    void releaseMemory();
    void freeData();
    void clearArray();
    // When the capacity is below n bits: exact new storage for n bits, the
    // used bytes copied. The count is unchanged.
    void reserve(long long n);
    // Storage bytes (guard bytes excluded); 0 for an empty array.
    long long getDynMemoryUsed() const;
    // getDynMemoryUsed() plus the size of the array object.
    long long getMemoryUsed() const;

    long long size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Bits the storage holds.
    long long capacity() const { return 8 * (m_endOfStorage - m_data); }

    // Count n, every storage byte 255 (value true) or 0; the storage is kept
    // when it holds n bits, else reallocated exactly.
    void assign(long long n, bool value);
    // Count n; (n + 7) / 8 bytes copied from bytes, in the layout above.
    void assign(long long n, const char* bytes);
    // When n is not -1: assign(n, false), then the bit of every listed index
    // is set (unchecked: the indices must lie in 0 to n - 1). When n is -1:
    // set(count, indices, false).
    void assign(long long count, const int* indices, int n);

    // Count becomes n; when the array grew, bits old count to n - 1 get value;
    // shrinking only lowers the count.
    void resize(long long n, bool value);
    // Appends one bit; a full array grows to exactly (count + 8) / 8 bytes.
    void push_back(bool value);
    // Append one bit without capacity check (after reserve).
    void push_back_reserved(bool value) {
        if (value) {
            push_back_reserved_true();
        } else {
            push_back_reserved_false();
        }
    }
    void push_back_reserved_true() { setBit(m_count++); }
    // Only adds 1 to the count: the new bit keeps what the storage held, so it
    // is a cleared bit only where the storage past the count is known clear.
    void push_back_reserved_false() {
        assert(m_count < capacity());
        ++m_count;
    }
    // Appends other's bits after this array's bits.
    void append(const KRBoolArray& other);
    // Appends other's bits last to first.
    void append_reversed(const KRBoolArray& other);
    // For 0 <= pos < count only (inserting at the end is push_back): the bits
    // from pos upward move up one position and bit pos gets value.
    void insert(long long pos, bool value);
    // For 0 <= pos < count only: the bits above pos move down one position.
    void erase(long long pos);

    // Single bits, unchecked index.
    bool getBit(long long i) const { return (byteOf(i) >> (i & 7)) & 1u; }
    void setBit(long long i) { byteOf(i) |= maskOf(i); }
    void clearBit(long long i) { byteOf(i) &= static_cast<unsigned char>(~maskOf(i)); }
    void toggle(long long i) { byteOf(i) ^= maskOf(i); }
    // The byte holding bit i masked to that bit: 0 when clear, 1 << (i mod 8)
    // when set.
    unsigned char getAsMask(long long i) const { return byteOf(i) & maskOf(i); }
    // Grows to i + 1 bits (added bits cleared) when i is at or past the count,
    // then flips bit i. A negative i changes nothing.
    void toggleAutoResize(long long i);
    // Sets every listed index that is 0 or more and below the count.
    void set_safe(long long n, const int* indices);

    // Ranges: nothing when n < 1 or from < 0; the array grows (added bits
    // cleared) to from + n bits when shorter, then bits from to from + n - 1
    // are set (cleared).
    void set(long long from, long long n);
    void clear(long long from, long long n);
    // Every bit below the count; bits past the count untouched.
    void setAll();
    void clearAll();
    void inverse();
    // Flips every storage byte (same visible result as inverse()).
    void toggleAll();

    // Sets every listed index that is 0 or more. With noGrow false the array
    // first grows to the largest index + 1 when needed (added bits cleared);
    // with noGrow true the caller guarantees every index lies inside.
    void set(long long n, const int* indices, bool noGrow);
    // Grows as set(n, indices, false), then clears every listed index that is
    // 0 or more.
    void clear(long long n, const int* indices);
    // Flips every listed index; unchecked.
    void toggle_allIndicesOK(KRStaticArray<const int> indices);
    // Reset in time proportional to the list: each listed index's whole byte
    // becomes 255 (0), then the bits at and past the count are restored.
    // Neighbouring bits in the same bytes change too, so the list must hold
    // every bit that differs from the target value. Indices outside the array
    // are skipped.
    void setAllModifiedIndices(const KRArray<int>& indices);
    void clearAllModifiedIndices(const KRArray<int>& indices);

    // Set algebra; a shorter array counts as having cleared bits past its
    // count.
    // Union: the count becomes the larger one. Nothing when other is empty.
    void set(const KRBoolArray& other);
    void merge(const KRBoolArray& other) { set(other); }
    // Exclusive or: the count becomes the larger one; bits past the shorter
    // count come from the longer array. Nothing when other is empty.
    void toggle(const KRBoolArray& other);
    // Intersection: the count becomes the smaller one (0 when other is
    // empty). Nothing when this array is empty.
    void inter(const KRBoolArray& other);
    // Difference: clears every bit set in other, over the smaller count; the
    // count is unchanged.
    void clear(const KRBoolArray& other);
    // True when some index below both counts is set in both arrays.
    bool hasInter(const KRBoolArray& other) const;
    // Equal counts and equal bits below the count.
    bool operator==(const KRBoolArray& other) const;
    bool operator!=(const KRBoolArray& other) const { return !(*this == other); }

    // Counting below the count.
    long long getNumberOfBitSet() const;
    long long getNumberOfBitCleared() const { return m_count - getNumberOfBitSet(); }
    // Bits with index from to to - 1; 0 when from >= to. The range is cut to
    // the array (0 to count): there are no bits outside it.
    long long getNumberOfBitSetWithin(long long from, long long to) const;
    long long getNumberOfBitClearedWithin(long long from, long long to) const;

    // The first index >= from (a negative from counts as 0) whose bit equals
    // value; -1 when there is none.
    long long findFirst(bool value, long long from) const;
    // The last index <= min(from, count - 1) whose bit equals value; -1 when
    // from < 0, the array is empty or there is none.
    long long findLast(bool value, long long from) const;
    // Replace i by the next index after i whose bit is set (cleared), -1 when
    // there is none. i = -1 (or below) starts at index 0.
    void goToNextSet(long long& i) const;
    void goToNextSet(int& i) const;
    void goToNextCleared(long long& i) const;
    void goToNextCleared(int& i) const;

    // out = the set indices in ascending order; false (out emptied) when no
    // bit is set.
    bool getIndicesSet(KRArray<int>& out) const;
    // expected < 0: as above. Otherwise reserves room for expected more
    // entries and appends the set indices after out's contents; true.
    bool getIndicesSet(KRArray<int>& out, int expected) const;
    // out = the cleared indices in ascending order; false (out emptied) when
    // every bit is set.
    bool getIndicesCleared(KRArray<int>& out) const;
    // Empties out, reserves expected entries (none for a negative value) and
    // appends the cleared indices; true.
    bool getIndicesCleared(KRArray<int>& out, int expected) const;

    // Questions on one byte.
    static int getNumBitsAt1(unsigned char v) { return KRBitMgr::s_tables.numberOfBitSet[v]; }
    static int getNumBitsAt0(unsigned char v) { return 8 - getNumBitsAt1(v); }
    static int getFirstBitAt1(unsigned char v) { return KRBitMgr::s_tables.first1[v]; }
    static int getFirstBitAt0(unsigned char v) { return KRBitMgr::s_tables.first0[v]; }
    static int getLastBitAt1(unsigned char v) { return KRBitMgr::s_tables.last1[v]; }
    static int getLastBitAt0(unsigned char v) { return KRBitMgr::s_tables.last0[v]; }

private:
    // Shared by every empty array, which points at its second byte so that
    // both neighbours of the (empty) storage read as guard bytes. Never
    // written; ownership is told by data < end of storage, not by this address.
    static inline unsigned char s_emptyBuffer[2] = {1, 1};
    static unsigned char* sharedEmptyStorage() { return s_emptyBuffer + 1; }
    static unsigned char maskOf(long long i) { return static_cast<unsigned char>(1u << (i & 7)); }
    unsigned char& byteOf(long long i) {
        assert(i >= 0 && i < capacity());
        return m_data[i >> 3];
    }
    const unsigned char& byteOf(long long i) const {
        assert(i >= 0 && i < capacity());
        return m_data[i >> 3];
    }

    bool ownsStorage() const { return m_data < m_endOfStorage; }
    long long storageBytes() const { return m_endOfStorage - m_data; }
    long long usedBytes() const { return (m_count + 7) / 8; }
    // Replaces the storage by exactly nBits worth of bytes, keeping the first
    // keepBytes bytes; the other bytes are zero.
    void reallocateFor(long long nBits, long long keepBytes);
    // Makes room for nBits (exact storage) keeping the used bytes.
    void ensureCapacity(long long nBits);
    // Grows the count to n with the added bits set to value.
    void growTo(long long n, bool value);
    // Makes the storage hold n bits (kept when it does, else exact new
    // storage) and sets the count; the contents are the caller's to fill.
    void prepareAssign(long long n);
    // Sets every bit past the count up to the end of storage to value.
    void fillPastCount(bool value);
    long long nextIndex(long long i, bool value) const;
    // Sets or clears bits from to to - 1, inside the storage.
    void fillBits(long long from, long long to, bool value);
    // Grows so that from + n bits exist (added bits cleared), then fills.
    void setRange(long long from, long long n, bool value);
    void resetModifiedBytes(const KRArray<int>& indices, unsigned char target);
    // Grows to the largest listed index + 1 when it is at or past the count.
    void growForIndices(long long n, const int* indices);

    unsigned char* m_data;
    unsigned char* m_endOfStorage;
    long long m_count;
};

inline void swap(KRBoolArray& a, KRBoolArray& b) noexcept { a.swap(b); }
