/*
 * Implements the flag array by working on whole bytes and masking only the partial bytes at the
 * ends of a range. Queries go through a few shared helpers: forEachBit lists indices, and
 * scanForward and scanBackward search by relying on the guard bytes around the storage. Operations
 * that need room obtain a new block through reallocateFor and raise the count only once the block
 * can hold it. Bits past the count may be stale, so a helper that reads a last partial byte masks
 * it, or checks the index it found, and growth overwrites the added bits.
 */
#include "framework/core/KRBoolArray.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Binds a short name to the compile-time tables, so the lookups below depend on no run-time
// initialisation order.
constexpr const KRBitTables& kTables = KRBitMgr::s_tables;

// Room for the byte rounding and the two guard bytes without overflow.
constexpr long long kMaxBits = std::numeric_limits<long long>::max() - 64;

[[noreturn]] void throwBadSize() { throw std::length_error("KRBoolArray: negative or too large size"); }

// Callers run this before they touch the storage or the count, so a rejected size leaves the array
// as it was.
void checkSize(long long n) {
    if (n < 0 || n > kMaxBits) {
        throwBadSize();
    }
}

// Rounds up to whole bytes: 8 bits need 1 byte, 9 bits need 2. The addition of 7 cannot overflow
// for sizes that passed checkSize.
long long bytesFor(long long nBits) { return (nBits + 7) / 8; }

// The bits below position r (r in 0 to 8).
unsigned char lowMask(long long r) { return static_cast<unsigned char>((1u << r) - 1u); }

// The bits from position r upward: highMask(3) is 0xF8 and highMask(8) is 0. The cast is needed
// because ~ works on an int and would otherwise leave bits above the byte.
unsigned char highMask(long long r) { return static_cast<unsigned char>(~lowMask(r)); }

// Changes only the bits selected by mask, so the neighbours that share the byte keep their values.
void applyMask(unsigned char& byte, unsigned char mask, bool value) {
    byte = value ? static_cast<unsigned char>(byte | mask) : static_cast<unsigned char>(byte & ~mask);
}

// nBytes zeroed storage bytes between two guard bytes holding 1; returns the
// first storage byte.
unsigned char* allocateStorage(long long nBytes) {
    // Zero bytes are refused because ownership is told by data < end of storage: a block without
    // storage bytes would look unowned and never be freed.
    if (nBytes <= 0 || nBytes > bytesFor(kMaxBits)) {
        throwBadSize();
    }
    const size_t total = static_cast<size_t>(nBytes) + 2;
    unsigned char* block = new unsigned char[total]();
    block[0] = 1;
    block[total - 1] = 1;
    return block + 1;
}

// The block begins at the guard byte, one before data, so delete[] needs that address. Pass only
// pointers that came from allocateStorage; the callers test ownsStorage first, since the shared
// empty buffer must not be deleted.
void freeStorage(unsigned char* data) { delete[] (data - 1); }

// Reports the 1 bits of one byte from the lowest up; bits &= bits - 1 removes the bit just
// reported. With bits 0b00010100 and base 8 it calls fn(10), then fn(12). The value of bits must
// stay within 0 to 255 because it indexes the table.
template <typename Fn>
void visitByte(unsigned bits, long long base, Fn& fn) {
    while (bits != 0) {
        fn(base + kTables.first1[bits]);
        bits &= bits - 1;
    }
}

// Calls fn(i) in ascending order for every i below count whose bit equals
// value.
template <typename Fn>
void forEachBit(const unsigned char* data, long long count, bool value, Fn fn) {
    // Flipping the byte turns a search for cleared bits into a search for set ones, so visitByte
    // handles both cases.
    const unsigned flip = value ? 0u : 0xFFu;
    const long long full = count / 8;
    for (long long k = 0; k < full; ++k) {
        visitByte(data[k] ^ flip, 8 * k, fn);
    }
    // Masking comes after the flip, otherwise stale bits past the count would be reported. For
    // count 11, full is 1 and rest is 3, so only bits 0 to 2 of byte 1 are visited, as indices 8
    // to 10.
    const long long rest = count % 8;
    if (rest != 0) {
        visitByte((data[full] ^ flip) & lowMask(rest), 8 * full, fn);
    }
}

// The first index >= from (from >= 0) whose bit equals value, -1 when none.
// The guard byte after the storage ends the scan.
long long scanForward(const unsigned char* data, long long count, long long from, bool value) {
    // This test also keeps the starting pointer inside the storage; the guard byte can end the
    // scan only if the scan starts before it.
    if (from >= count) {
        return -1;
    }
    const unsigned char* p = data + from / 8;
    long long found;
    if (value) {
        // Hides the bits below from in the first byte only. For from = 10 with byte 1 holding
        // 0b00000111, the mask 0xFC leaves 0, so the scan moves on; if byte 2 holds 0b00001000 the
        // result is 16 + 3 = 19.
        unsigned bits = *p & highMask(from % 8);
        while (bits == 0) {
            bits = *++p;
        }
        found = 8 * (p - data) + kTables.first1[bits];
    } else {
        // The search for a cleared bit forces the positions below from to 1, so they cannot match,
        // and skips bytes that are 0xFF.
        unsigned bits = *p | lowMask(from % 8);
        while (bits == 0xFF) {
            bits = *++p;
        }
        found = 8 * (p - data) + kTables.first0[bits];
    }
    // The hit may be a stale bit in the spare storage or a bit of the guard byte; both lie at or
    // past the count and mean that nothing was found.
    return found < count ? found : -1;
}

// The last index <= from (0 <= from < count) whose bit equals value, -1 when
// none. The guard byte before the storage ends the scan with a negative index.
long long scanBackward(const unsigned char* data, long long from, bool value) {
    const unsigned char* p = data + from / 8;
    // Marks the positions after from in its byte. For from = 10 the mask is highMask(3), 0xF8,
    // which leaves bits 0 to 2 in play. For from % 8 = 7 it is highMask(8), 0, and the whole byte
    // takes part.
    const unsigned char above = highMask(from % 8 + 1);
    long long found;
    if (value) {
        unsigned bits = *p & static_cast<unsigned char>(~above);
        while (bits == 0) {
            bits = *--p;
        }
        found = 8 * (p - data) + kTables.last1[bits];
    } else {
        unsigned bits = *p | above;
        while (bits == 0xFF) {
            bits = *--p;
        }
        found = 8 * (p - data) + kTables.last0[bits];
    }
    // A scan that reaches the front guard has p - data = -1. The guard value 1 then gives -8 + 0 =
    // -8 for a set bit and -8 + 7 = -1 for a cleared one, so both cases turn out negative.
    return found >= 0 ? found : -1;
}

// Combines b (nb bits) into a (na bits, storage for max(na, nb) bits) with op;
// bits past the shorter count count as cleared in the shorter array.
template <typename Op>
void combineInto(unsigned char* a, long long na, const unsigned char* b, long long nb, Op op) {
    const long long shorter = std::min(na, nb);
    const long long full = shorter / 8;
    for (long long k = 0; k < full; ++k) {
        a[k] = static_cast<unsigned char>(op(a[k], b[k]));
    }
    const long long rest = shorter % 8;
    // When a is at least as long, its bytes past b stay untouched. That is right only for an op
    // where x op 0 gives x, as with the or and exclusive or passed in here.
    if (na >= nb) {
        if (rest != 0) {
            a[full] = static_cast<unsigned char>(op(a[full], b[full] & lowMask(rest)));
        }
        return;
    }
    // When b is longer, the stale bits of a past na must be masked off before they are combined,
    // and the remaining bytes are then copied from b. With na = 3 and nb = 20, byte 0 is combined
    // under the mask 7 and bytes 1 and 2 are copied.
    long long k = full;
    if (rest != 0) {
        a[full] = static_cast<unsigned char>(op(a[full] & lowMask(rest), b[full]));
        ++k;
    }
    std::memcpy(a + k, b + k, static_cast<size_t>(bytesFor(nb) - k));
}

}  // namespace

// Delegating to the empty constructor first makes the object fully constructed, so its destructor
// runs if assign throws.
KRBoolArray::KRBoolArray(int n, bool value) : KRBoolArray() { assign(n, value); }

KRBoolArray::KRBoolArray(int n, KRStaticArray<const int> indices, bool value) : KRBoolArray(n, value) {
    long long largest = -1;
    for (int index : indices) {
        largest = std::max<long long>(largest, index);
    }
    // Growth happens once, for the largest index, before any bit is written, because setBit and
    // clearBit do not enlarge the storage.
    if (largest >= m_count) {
        growTo(largest + 1, false);
    }
    for (int index : indices) {
        if (index < 0) {
            continue;
        }
        if (value) {
            clearBit(index);
        } else {
            setBit(index);
        }
    }
}

KRBoolArray::KRBoolArray(const KRBoolArray& other) : KRBoolArray() {
    if (other.m_count == 0) {
        return;
    }
    reallocateFor(other.m_count, 0);
    m_count = other.m_count;
    std::memcpy(m_data, other.m_data, static_cast<size_t>(usedBytes()));
    fillPastCount(false);
}

// Starts as an empty array and exchanges members, so other ends up pointing at the shared empty
// buffer and its destructor frees nothing.
KRBoolArray::KRBoolArray(KRBoolArray&& other) noexcept : KRBoolArray() { swap(other); }

KRBoolArray::~KRBoolArray() {
    if (ownsStorage()) {
        freeStorage(m_data);
    }
}

KRBoolArray& KRBoolArray::operator=(const KRBoolArray& other) {
    copy(other, false);
    return *this;
}

KRBoolArray& KRBoolArray::operator=(KRBoolArray&& other) noexcept {
    // Without this test a self-move would release the very storage it is meant to keep.
    if (this != &other) {
        releaseMemory();
        swap(other);
    }
    return *this;
}

void KRBoolArray::copy(const KRBoolArray& other, bool fill) {
    if (this != &other) {
        prepareAssign(other.m_count);
        std::memcpy(m_data, other.m_data, static_cast<size_t>(usedBytes()));
    }
    // Runs for self-copy too, so copy(*this, fill) still rewrites the bits past the count.
    fillPastCount(fill);
}

void KRBoolArray::swap(KRBoolArray& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_endOfStorage, other.m_endOfStorage);
    std::swap(m_count, other.m_count);
}

void KRBoolArray::releaseMemory() {
    if (ownsStorage()) {
        freeStorage(m_data);
        m_data = sharedEmptyStorage();
        m_endOfStorage = m_data;
    }
    m_count = 0;
}

void KRBoolArray::freeData() { releaseMemory(); }

void KRBoolArray::clearArray() { releaseMemory(); }

void KRBoolArray::reserve(long long n) {
    if (capacity() < n) {
        checkSize(n);
        reallocateFor(n, usedBytes());
    }
}

long long KRBoolArray::getDynMemoryUsed() const { return storageBytes(); }

long long KRBoolArray::getMemoryUsed() const {
    return getDynMemoryUsed() + static_cast<long long>(sizeof(KRBoolArray));
}

void KRBoolArray::assign(long long n, bool value) {
    prepareAssign(n);
    // Fills the spare storage as well as the used bytes. After assign(n, false) the bits past the
    // count are therefore known to be clear, which push_back_reserved_false relies on.
    std::memset(m_data, value ? 0xFF : 0, static_cast<size_t>(storageBytes()));
}

void KRBoolArray::assign(long long n, const char* bytes) {
    assert(bytes != nullptr || n == 0);
    prepareAssign(n);
    if (n > 0) {
        std::memcpy(m_data, bytes, static_cast<size_t>(usedBytes()));
    }
}

void KRBoolArray::assign(long long count, const int* indices, int n) {
    // With -1 nothing is reset first: the listed bits are added to those already set, and the
    // array grows if an index requires it.
    if (n == -1) {
        set(count, indices, false);
        return;
    }
    assign(static_cast<long long>(n), false);
    for (long long k = 0; k < count; ++k) {
        setBit(indices[k]);
    }
}

void KRBoolArray::resize(long long n, bool value) {
    checkSize(n);
    if (n > m_count) {
        growTo(n, value);
    } else {
        m_count = n;
    }
}

void KRBoolArray::push_back(bool value) {
    // Growth is exact, so a full 8-bit array moves to 2 bytes and has room for 8 more appends
    // before the next reallocation.
    if (m_count == capacity()) {
        checkSize(m_count + 1);
        reallocateFor(m_count + 1, usedBytes());
    }
    // The bit is written in both cases because the position may hold a stale value, for example
    // after resize lowered the count.
    if (value) {
        setBit(m_count);
    } else {
        clearBit(m_count);
    }
    ++m_count;
}

void KRBoolArray::append(const KRBoolArray& other) {
    // Appending an array to itself needs a copy: growTo would change the count and possibly the
    // storage that the walk below reads.
    if (&other == this) {
        const KRBoolArray copied(other);
        append(copied);
        return;
    }
    const long long base = m_count;
    // The added bits are cleared here, so the walk has to write only the set ones.
    growTo(m_count + other.m_count, false);
    forEachBit(other.m_data, other.m_count, true, [&](long long i) { setBit(base + i); });
}

void KRBoolArray::append_reversed(const KRBoolArray& other) {
    if (&other == this) {
        const KRBoolArray copied(other);
        append_reversed(copied);
        return;
    }
    const long long total = m_count + other.m_count;
    growTo(total, false);
    // Bit i of other lands at total - 1 - i, so its first bit becomes the last bit of the result.
    forEachBit(other.m_data, other.m_count, true, [&](long long i) { setBit(total - 1 - i); });
}

void KRBoolArray::insert(long long pos, bool value) {
    if (pos < 0 || pos >= m_count) {
        return;
    }
    ensureCapacity(m_count + 1);
    const long long grown = m_count + 1;
    const long long at = pos / 8;
    // From the top byte down, each byte takes the top bit of the one below
    // before that one is changed.
    for (long long k = (grown - 1) / 8; k > at; --k) {
        m_data[k] = static_cast<unsigned char>((m_data[k] << 1) | (m_data[k - 1] >> 7));
    }
    // Bits below pos stay, the rest move up by one, and the gap takes value. Inserting false at 1
    // into 0b00001101 keeps 1, moves 0b1100 to 0b11000 and gives 0b00011001. A used bit 7 pushed
    // out of this byte was already carried into the next one by the loop above.
    const unsigned char low = lowMask(pos % 8);
    const unsigned char old = m_data[at];
    const unsigned char inserted = value ? maskOf(pos) : 0;
    m_data[at] = static_cast<unsigned char>((old & low) | ((old & ~low) << 1) | inserted);
    m_count = grown;
}

void KRBoolArray::erase(long long pos) {
    if (pos < 0 || pos >= m_count) {
        return;
    }
    const long long at = pos / 8;
    const long long last = (m_count - 1) / 8;
    const unsigned char low = lowMask(pos % 8);
    const unsigned char old = m_data[at];
    // Bit 0 of the following byte becomes bit 7 of this one. The last used byte takes 0 instead,
    // so neither spare storage nor the guard byte is drawn in.
    const unsigned carry = at < last ? (m_data[at + 1] & 1u) << 7 : 0u;
    // Erasing bit 1 from 0b00011001 keeps bit 0, shifts the upper bits down to 0b1100 and gives
    // 0b00001101; the mask ~low drops the erased bit when it lands below pos.
    m_data[at] = static_cast<unsigned char>((old & low) | ((old >> 1) & ~low) | carry);
    // Runs upward, so each byte reads its neighbour before that neighbour is shifted.
    for (long long k = at + 1; k <= last; ++k) {
        const unsigned next = k < last ? (m_data[k + 1] & 1u) << 7 : 0u;
        m_data[k] = static_cast<unsigned char>((m_data[k] >> 1) | next);
    }
    --m_count;
}

void KRBoolArray::toggleAutoResize(long long i) {
    if (i < 0) {
        return;
    }
    if (i >= m_count) {
        checkSize(i + 1);
        growTo(i + 1, false);
    }
    // A bit added by the growth above starts cleared, so the flip leaves it set.
    toggle(i);
}

void KRBoolArray::set_safe(long long n, const int* indices) {
    for (long long k = 0; k < n; ++k) {
        const int index = indices[k];
        if (index >= 0 && index < m_count) {
            setBit(index);
        }
    }
}

void KRBoolArray::set(long long from, long long n) { setRange(from, n, true); }

void KRBoolArray::clear(long long from, long long n) { setRange(from, n, false); }

void KRBoolArray::setAll() { fillBits(0, m_count, true); }

void KRBoolArray::clearAll() { fillBits(0, m_count, false); }

void KRBoolArray::inverse() {
    const long long full = m_count / 8;
    for (long long k = 0; k < full; ++k) {
        m_data[k] = static_cast<unsigned char>(~m_data[k]);
    }
    const long long rest = m_count % 8;
    if (rest != 0) {
        // Exclusive or with the mask flips just the bits below the count in the last partial byte.
        m_data[full] ^= lowMask(rest);
    }
}

void KRBoolArray::toggleAll() {
    // The loop covers storage bytes only, so both guards keep the value 1, and it does nothing for
    // an empty array.
    for (unsigned char* p = m_data; p != m_endOfStorage; ++p) {
        *p = static_cast<unsigned char>(~*p);
    }
}

void KRBoolArray::set(long long n, const int* indices, bool noGrow) {
    if (!noGrow) {
        growForIndices(n, indices);
    }
    for (long long k = 0; k < n; ++k) {
        if (indices[k] >= 0) {
            setBit(indices[k]);
        }
    }
}

void KRBoolArray::clear(long long n, const int* indices) {
    growForIndices(n, indices);
    for (long long k = 0; k < n; ++k) {
        if (indices[k] >= 0) {
            clearBit(indices[k]);
        }
    }
}

void KRBoolArray::toggle_allIndicesOK(KRStaticArray<const int> indices) {
    for (int index : indices) {
        toggle(index);
    }
}

void KRBoolArray::setAllModifiedIndices(const KRArray<int>& indices) { resetModifiedBytes(indices, 0xFF); }

void KRBoolArray::clearAllModifiedIndices(const KRArray<int>& indices) { resetModifiedBytes(indices, 0); }

void KRBoolArray::set(const KRBoolArray& other) {
    if (other.m_count == 0) {
        return;
    }
    // Room is made before combining because combineInto writes up to the longer count. The count
    // itself is raised afterwards, since combineInto needs the old one to tell which bits of this
    // array are valid.
    ensureCapacity(other.m_count);
    combineInto(m_data, m_count, other.m_data, other.m_count, [](unsigned a, unsigned b) { return a | b; });
    m_count = std::max(m_count, other.m_count);
}

void KRBoolArray::toggle(const KRBoolArray& other) {
    if (other.m_count == 0) {
        return;
    }
    ensureCapacity(other.m_count);
    combineInto(m_data, m_count, other.m_data, other.m_count, [](unsigned a, unsigned b) { return a ^ b; });
    m_count = std::max(m_count, other.m_count);
}

void KRBoolArray::inter(const KRBoolArray& other) {
    if (m_count == 0) {
        return;
    }
    if (other.m_count == 0) {
        m_count = 0;
        // A count above 0 implies owned storage, so this writes to the array's own first byte and
        // not to the shared empty buffer.
        m_data[0] = 1;
        return;
    }
    const long long n = std::min(m_count, other.m_count);
    const long long full = n / 8;
    for (long long k = 0; k < full; ++k) {
        m_data[k] &= other.m_data[k];
    }
    const long long rest = n % 8;
    if (rest != 0) {
        m_data[full] = static_cast<unsigned char>(m_data[full] & other.m_data[full] & lowMask(rest));
    }
    m_count = n;
    // Later scans stop here instead of running over stale bytes.
    if (usedBytes() < storageBytes()) {
        m_data[usedBytes()] = 1;
    }
}

void KRBoolArray::clear(const KRBoolArray& other) {
    const long long n = std::min(m_count, other.m_count);
    const long long full = n / 8;
    for (long long k = 0; k < full; ++k) {
        m_data[k] = static_cast<unsigned char>(m_data[k] & ~other.m_data[k]);
    }
    const long long rest = n % 8;
    if (rest != 0) {
        // Masking other's byte before the inversion keeps this array's bits past the smaller
        // count, which a stale bit of other could otherwise clear.
        m_data[full] = static_cast<unsigned char>(m_data[full] & ~(other.m_data[full] & lowMask(rest)));
    }
}

bool KRBoolArray::hasInter(const KRBoolArray& other) const {
    const long long n = std::min(m_count, other.m_count);
    const long long full = n / 8;
    for (long long k = 0; k < full; ++k) {
        if ((m_data[k] & other.m_data[k]) != 0) {
            return true;
        }
    }
    const long long rest = n % 8;
    return rest != 0 && (m_data[full] & other.m_data[full] & lowMask(rest)) != 0;
}

bool KRBoolArray::operator==(const KRBoolArray& other) const {
    if (m_count != other.m_count) {
        return false;
    }
    const long long full = m_count / 8;
    if (std::memcmp(m_data, other.m_data, static_cast<size_t>(full)) != 0) {
        return false;
    }
    const long long rest = m_count % 8;
    // Exclusive or leaves a 1 wherever the two bytes differ, and the mask ignores differences past
    // the count.
    return rest == 0 || ((m_data[full] ^ other.m_data[full]) & lowMask(rest)) == 0;
}

long long KRBoolArray::getNumberOfBitSet() const { return getNumberOfBitSetWithin(0, m_count); }

long long KRBoolArray::getNumberOfBitSetWithin(long long from, long long to) const {
    from = std::max(from, 0LL);
    to = std::min(to, m_count);
    if (from >= to) {
        return 0;
    }
    const long long first = from / 8;
    const long long last = (to - 1) / 8;
    // The masks trim the two end bytes. For from = 3 and to = 13, head is 0xF8 on byte 0 and tail
    // is 0x1F on byte 1, so 5 + 5 positions are examined.
    const unsigned char head = highMask(from % 8);
    const unsigned char tail = lowMask((to - 1) % 8 + 1);
    // When both ends share a byte the masks must be applied together, or the byte would be counted
    // twice.
    if (first == last) {
        return kTables.numberOfBitSet[m_data[first] & head & tail];
    }
    long long total = kTables.numberOfBitSet[m_data[first] & head] + kTables.numberOfBitSet[m_data[last] & tail];
    for (long long k = first + 1; k < last; ++k) {
        total += kTables.numberOfBitSet[m_data[k]];
    }
    return total;
}

long long KRBoolArray::getNumberOfBitClearedWithin(long long from, long long to) const {
    from = std::max(from, 0LL);
    to = std::min(to, m_count);
    if (from >= to) {
        return 0;
    }
    return (to - from) - getNumberOfBitSetWithin(from, to);
}

long long KRBoolArray::findFirst(bool value, long long from) const {
    return scanForward(m_data, m_count, std::max(from, 0LL), value);
}

long long KRBoolArray::findLast(bool value, long long from) const {
    if (from < 0 || m_count == 0) {
        return -1;
    }
    return scanBackward(m_data, std::min(from, m_count - 1), value);
}

long long KRBoolArray::nextIndex(long long i, bool value) const {
    // Returning here also means that i + 1 below is at most the count and cannot overflow.
    if (i >= m_count) {
        return -1;
    }
    return scanForward(m_data, m_count, i < 0 ? 0 : i + 1, value);
}

void KRBoolArray::goToNextSet(long long& i) const { i = nextIndex(i, true); }

void KRBoolArray::goToNextSet(int& i) const { i = static_cast<int>(nextIndex(i, true)); }

void KRBoolArray::goToNextCleared(long long& i) const { i = nextIndex(i, false); }

void KRBoolArray::goToNextCleared(int& i) const { i = static_cast<int>(nextIndex(i, false)); }

bool KRBoolArray::getIndicesSet(KRArray<int>& out) const {
    // The output is sized by the count of set bits, and the walk writes exactly that many entries
    // through next, so both must see the same bits.
    out.resize(getNumberOfBitSet());
    int* next = out.data();
    forEachBit(m_data, m_count, true, [&](long long i) { *next++ = static_cast<int>(i); });
    return !out.empty();
}

bool KRBoolArray::getIndicesSet(KRArray<int>& out, int expected) const {
    if (expected < 0) {
        return getIndicesSet(out);
    }
    out.reserve(out.size() + expected);
    forEachBit(m_data, m_count, true, [&](long long i) { out.push_back(static_cast<int>(i)); });
    return true;
}

bool KRBoolArray::getIndicesCleared(KRArray<int>& out) const {
    out.resize(getNumberOfBitCleared());
    int* next = out.data();
    forEachBit(m_data, m_count, false, [&](long long i) { *next++ = static_cast<int>(i); });
    return !out.empty();
}

bool KRBoolArray::getIndicesCleared(KRArray<int>& out, int expected) const {
    out.clear();
    if (expected > 0) {
        out.reserve(expected);
    }
    forEachBit(m_data, m_count, false, [&](long long i) { out.push_back(static_cast<int>(i)); });
    return true;
}

void KRBoolArray::reallocateFor(long long nBits, long long keepBytes) {
    const long long nBytes = bytesFor(nBits);
    // The new block is obtained before the old one is released, so a failed allocation leaves the
    // array intact. The count is not touched; callers set it.
    unsigned char* fresh = nBytes > 0 ? allocateStorage(nBytes) : sharedEmptyStorage();
    const long long kept = std::min(keepBytes, nBytes);
    if (kept > 0) {
        std::memcpy(fresh, m_data, static_cast<size_t>(kept));
    }
    if (ownsStorage()) {
        freeStorage(m_data);
    }
    m_data = fresh;
    m_endOfStorage = fresh + nBytes;
}

void KRBoolArray::ensureCapacity(long long nBits) {
    if (capacity() < nBits) {
        checkSize(nBits);
        reallocateFor(nBits, usedBytes());
    }
}

void KRBoolArray::growTo(long long n, bool value) {
    ensureCapacity(n);
    // Only the added range is written, which also overwrites stale bits left behind by an earlier
    // shrink.
    fillBits(m_count, n, value);
    m_count = n;
}

void KRBoolArray::prepareAssign(long long n) {
    checkSize(n);
    if (capacity() < n) {
        reallocateFor(n, 0);
    }
    m_count = n;
}

void KRBoolArray::fillPastCount(bool value) {
    const long long full = m_count / 8;
    const long long rest = m_count % 8;
    long long next = full;
    if (rest != 0) {
        applyMask(m_data[full], highMask(rest), value);
        ++next;
    }
    std::memset(m_data + next, value ? 0xFF : 0, static_cast<size_t>(storageBytes() - next));
}

void KRBoolArray::fillBits(long long from, long long to, bool value) {
    if (from >= to) {
        return;
    }
    const long long first = from / 8;
    const long long last = (to - 1) / 8;
    const unsigned char head = highMask(from % 8);
    const unsigned char tail = lowMask((to - 1) % 8 + 1);
    if (first == last) {
        applyMask(m_data[first], static_cast<unsigned char>(head & tail), value);
        return;
    }
    applyMask(m_data[first], head, value);
    // The length is 0 when the two end bytes are adjacent, so nothing is written between them.
    std::memset(m_data + first + 1, value ? 0xFF : 0, static_cast<size_t>(last - first - 1));
    applyMask(m_data[last], tail, value);
}

void KRBoolArray::setRange(long long from, long long n, bool value) {
    if (n < 1 || from < 0) {
        return;
    }
    // Comparing against kMaxBits - from avoids forming from + n before it is known to fit.
    if (n > kMaxBits - from) {
        throwBadSize();
    }
    if (from + n > m_count) {
        growTo(from + n, false);
    }
    fillBits(from, from + n, value);
}

void KRBoolArray::resetModifiedBytes(const KRArray<int>& indices, unsigned char target) {
    // With rest 0 this index is one past the last used byte and may be that of the guard byte,
    // which is why the byte is read and written only when rest is not 0.
    const long long edge = m_count / 8;
    const long long rest = m_count % 8;
    // The bits past the count in the last partial byte keep their old values.
    const unsigned char saved = rest != 0 ? m_data[edge] : 0;
    for (int index : indices) {
        if (index >= 0 && index < m_count) {
            m_data[index / 8] = target;
        }
    }
    if (rest != 0) {
        // For count 12, listing index 9 resets the whole of byte 1; this then puts bits 4 to 7 of
        // that byte back from saved and keeps the reset bits 0 to 3.
        m_data[edge] = static_cast<unsigned char>((m_data[edge] & lowMask(rest)) | (saved & highMask(rest)));
    }
}

void KRBoolArray::growForIndices(long long n, const int* indices) {
    // Starting at -1 means that an empty list, or one with only negative indices, causes no
    // growth.
    long long largest = -1;
    for (long long k = 0; k < n; ++k) {
        largest = std::max<long long>(largest, indices[k]);
    }
    if (largest >= m_count) {
        growTo(largest + 1, false);
    }
}
