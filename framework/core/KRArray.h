#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "framework/core/KRLargeBlockHint.h"

// The framework's growable array: contiguous elements between three pointers
// (first element, end of the used elements, end of the storage).
//
// It exists beside std::vector because the framework fixes how it grows:
// - appending one element to a full array doubles the capacity (an empty
//   array gets room for 1);
// - inserting k elements into a full array gives a capacity of
//   size + max(size, k) (resize and push_back(other) grow the same way);
// - reserve(n) gives a capacity of exactly n when it grows;
// - resizeBySwap / pushBySwap reallocate to exactly the size asked for and
//   move existing elements by swapping, so arrays of arrays grow without
//   copying their contents.
//
// Sizes and indices are signed 64-bit. Element access does no bounds check.
// Growth failure throws std::bad_alloc; asking for more elements than the
// address space allows throws std::length_error before anything is changed.
template <typename T>
class KRArray {
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef long long size_type;
    typedef T& reference;
    typedef const T& const_reference;

    KRArray() = default;
    explicit KRArray(long long n) { resize(n); }
    KRArray(long long n, const T& value) { resize(n, value); }
    KRArray(std::initializer_list<T> values) { assignRange(values.begin(), values.end()); }
    template <typename It, typename = typename std::enable_if<!std::is_integral<It>::value>::type>
    KRArray(It first, It last) {
        assignRange(first, last);
    }
    KRArray(const KRArray& other) { assignRange(other.begin(), other.end()); }
    KRArray(KRArray&& other) noexcept { swap(other); }
    ~KRArray() { release(); }

    KRArray& operator=(const KRArray& other) {
        if (this != &other) {
            KRArray copy(other);
            swap(copy);
        }
        return *this;
    }
    KRArray& operator=(KRArray&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    KRArray& operator=(std::initializer_list<T> values) {
        KRArray copy(values);
        swap(copy);
        return *this;
    }

    // Size and storage.
    long long size() const { return m_end - m_begin; }
    long long capacity() const { return m_capEnd - m_begin; }
    bool empty() const { return m_end == m_begin; }
    static constexpr long long max_size() {
        return static_cast<long long>(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T));
    }

    // Element access.
    T& operator[](long long i) { return m_begin[i]; }
    const T& operator[](long long i) const { return m_begin[i]; }
    T& at(long long i) {
        checkIndex(i);
        return m_begin[i];
    }
    const T& at(long long i) const {
        checkIndex(i);
        return m_begin[i];
    }
    T& front() { return *m_begin; }
    const T& front() const { return *m_begin; }
    T& back() { return *(m_end - 1); }
    const T& back() const { return *(m_end - 1); }
    T* data() { return m_begin; }
    const T* data() const { return m_begin; }

    // Iteration.
    T* begin() { return m_begin; }
    T* end() { return m_end; }
    const T* begin() const { return m_begin; }
    const T* end() const { return m_end; }
    const T* cbegin() const { return m_begin; }
    const T* cend() const { return m_end; }

    // Appending.
    void push_back(const T& value) {
        if (m_end == m_capEnd) {
            T copy(value);  // value may live in this array
            reallocate(growOne());
            ::new (static_cast<void*>(m_end)) T(std::move(copy));
        } else {
            ::new (static_cast<void*>(m_end)) T(value);
        }
        ++m_end;
    }
    void push_back(T&& value) {
        if (m_end == m_capEnd) {
            T moved(std::move(value));
            reallocate(growOne());
            ::new (static_cast<void*>(m_end)) T(std::move(moved));
        } else {
            ::new (static_cast<void*>(m_end)) T(std::move(value));
        }
        ++m_end;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (m_end == m_capEnd) {
            T made(std::forward<Args>(args)...);
            reallocate(growOne());
            ::new (static_cast<void*>(m_end)) T(std::move(made));
        } else {
            ::new (static_cast<void*>(m_end)) T(std::forward<Args>(args)...);
        }
        return *m_end++;
    }
    // Appends every element of other, in order (an insert of other's range at
    // the end).
    void push_back(const KRArray& other) { insert(m_end, other.begin(), other.end()); }
    // Appends one default element and returns it.
    T& push_new() { return emplace_back(); }
    void pop_back() {
        --m_end;
        m_end->~T();
    }

    // Insertion and removal at a position.
    T* insert(const T* pos, const T& value) { return insert(pos, 1, value); }
    T* insert(const T* pos, long long count, const T& value) {
        const long long at = pos - m_begin;
        if (count <= 0) {
            return m_begin + at;
        }
        KRArray copies;
        copies.reserve(count);
        for (long long i = 0; i < count; ++i) {
            copies.emplace_back(value);
        }
        return insertMoving(at, copies.begin(), count);
    }
    template <typename It, typename = typename std::enable_if<!std::is_integral<It>::value>::type>
    T* insert(const T* pos, It first, It last) {
        const long long at = pos - m_begin;
        if constexpr (std::is_pointer_v<It> && std::is_nothrow_copy_constructible_v<T>) {
            // Appending from outside the storage: copied in place, since no
            // copy can fail half-way and no source element can move.
            if (at == size() && !holdsPointer(first)) {
                appendCopies(first, last);
                return m_begin + at;
            }
        }
        KRArray copies;
        if constexpr (std::is_pointer_v<It>) {
            copies.reserve(last - first);
        }
        for (; first != last; ++first) {
            copies.emplace_back(*first);
        }
        if (copies.empty()) {
            return m_begin + at;
        }
        return insertMoving(at, copies.begin(), copies.size());
    }
    T* erase(const T* pos) { return erase(pos, pos + 1); }
    T* erase(const T* first, const T* last) {
        T* dst = m_begin + (first - m_begin);
        T* src = m_begin + (last - m_begin);
        if (dst == src) {
            return dst;
        }
        T* out = std::move(src, m_end, dst);
        destroyRange(out, m_end);
        m_end = out;
        return dst;
    }

    // Sizing.
    void clear() {
        destroyRange(m_begin, m_end);
        m_end = m_begin;
    }
    void reserve(long long n) {
        if (n > capacity()) {
            checkLength(n);
            reallocate(n);
        }
    }
    void resize(long long n) { resizeImpl(n, nullptr); }
    void resize(long long n, const T& value) {
        const T copy(value);
        resizeImpl(n, &copy);
    }
    void shrink_to_fit() {
        if (m_capEnd != m_end) {
            reallocate(size());
        }
    }
    void swap(KRArray& other) noexcept {
        std::swap(m_begin, other.m_begin);
        std::swap(m_end, other.m_end);
        std::swap(m_capEnd, other.m_capEnd);
    }

    // Resizes to n without copying the existing elements: when n exceeds the
    // capacity, exactly n default elements are made in new storage and the
    // existing ones are exchanged into it one by one.
    void resizeBySwap(long long n) {
        if (n <= capacity()) {
            resize(n);
            return;
        }
        checkLength(n);
        KRArray grown;
        grown.reallocate(n);
        for (long long i = 0; i < n; ++i) {
            grown.emplace_back();
        }
        using std::swap;
        for (long long i = 0; i < size(); ++i) {
            swap(grown.m_begin[i], m_begin[i]);
        }
        // Qualified: the using-declaration above hides the member.
        this->swap(grown);
    }
    // Appends other's elements by exchanging them; other keeps its size but
    // holds default elements afterwards. other must be another array.
    void pushBySwap(KRArray& other) {
        const long long n = size();
        const long long m = other.size();
        resizeBySwap(n + m);
        using std::swap;
        for (long long i = 0; i < m; ++i) {
            swap(other.m_begin[i], m_begin[n + i]);
        }
    }
    // Resizes to n leaving the new elements unset, for an array its caller
    // writes whole before reading it (a decoder's output): value-initialising
    // them first would be a pass over fresh memory as long as the writing
    // itself, and would fault its pages in on the resizing thread instead of
    // the threads that then write them. Grows as resize does; existing
    // elements are kept.
    void resize_NoInit(long long n) {
        static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                      "elements without construction or destruction only");
        checkLength(n);
        if (n > capacity()) {
            reallocate(growFor(n - size()));
        }
        m_end = m_begin + n;
    }
    // For byte arrays: resizes to n, setting new bytes to the low 8 bits of fill.
    void resize_InitMemSet(long long n, int fill) {
        static_assert(sizeof(T) == 1 && std::is_trivial<T>::value, "byte arrays only");
        const long long old = size();
        resize(n);
        if (n > old) {
            std::memset(m_begin + old, fill & 0xFF, static_cast<size_t>(n - old));
        }
    }

    // The index of the first element equal to value, -1 when there is none.
    long long find(const T& value) const {
        for (const T* p = m_begin; p != m_end; ++p) {
            if (*p == value) {
                return p - m_begin;
            }
        }
        return -1;
    }

    bool operator==(const KRArray& other) const {
        return size() == other.size() && std::equal(begin(), end(), other.begin());
    }
    bool operator!=(const KRArray& other) const { return !(*this == other); }

private:
    template <typename It>
    void assignRange(It first, It last) {
        typedef typename std::iterator_traits<It>::iterator_category Category;
        if (std::is_base_of<std::forward_iterator_tag, Category>::value) {
            reserve(static_cast<long long>(std::distance(first, last)));
        }
        for (; first != last; ++first) {
            emplace_back(*first);
        }
    }

    static void checkLength(long long n) {
        if (n < 0 || n > max_size()) {
            throw std::length_error("KRArray: too many elements");
        }
    }
    void checkIndex(long long i) const {
        if (i < 0 || i >= size()) {
            throw std::out_of_range("KRArray: index out of range");
        }
    }

    long long growOne() const {
        const long long cap = capacity();
        if (cap == 0) {
            return 1;
        }
        if (cap > max_size() / 2) {
            throw std::length_error("KRArray: too many elements");
        }
        return cap * 2;
    }
    long long growFor(long long k) const {
        const long long n = size();
        if (k > max_size() - n) {
            throw std::length_error("KRArray: too many elements");
        }
        const long long extra = std::max(n, k);
        return extra > max_size() - n ? max_size() : n + extra;
    }

    static T* allocate(long long n) {
        if (n == 0) {
            return nullptr;
        }
        const size_t bytes = static_cast<size_t>(n) * sizeof(T);
        void* block = ::operator new(bytes, std::align_val_t(alignof(T)));
        if (bytes >= KRLargeBlockHint::kMinBytes) {
            KRLargeBlockHint::adviseHugePages(block, bytes);
        }
        return static_cast<T*>(block);
    }
    static void deallocate(T* p) {
        if (p) {
            ::operator delete(p, std::align_val_t(alignof(T)));
        }
    }
    static void destroyRange(T* first, T* last) {
        for (; first != last; ++first) {
            first->~T();
        }
    }

    // Moves the elements into new storage of exactly newCap elements.
    void reallocate(long long newCap) {
        T* fresh = allocate(newCap);
        if constexpr (std::is_trivially_copyable_v<T>) {
            // One copy of the bytes (GCC's overflow check also misreads the
            // element loop on tiny byte arrays).
            if (m_begin != m_end) {
                std::memcpy(static_cast<void*>(fresh), m_begin, static_cast<size_t>(m_end - m_begin) * sizeof(T));
            }
        } else {
            T* out = fresh;
            try {
                for (T* p = m_begin; p != m_end; ++p, ++out) {
                    ::new (static_cast<void*>(out)) T(std::move_if_noexcept(*p));
                }
            } catch (...) {
                destroyRange(fresh, out);
                deallocate(fresh);
                throw;
            }
        }
        const long long n = size();
        release();
        m_begin = fresh;
        m_end = fresh + n;
        m_capEnd = fresh + newCap;
    }
    void release() {
        destroyRange(m_begin, m_end);
        deallocate(m_begin);
        m_begin = m_end = m_capEnd = nullptr;
    }

    // p points into this array's storage (ordered as std::less orders
    // pointers).
    template <typename P>
    bool holdsPointer(P p) const {
        const std::less<const volatile void*> before;
        return !before(p, m_begin) && before(p, m_capEnd);
    }
    template <typename P>
    void appendCopies(P first, P last) {
        const long long count = last - first;
        if (count > m_capEnd - m_end) {
            reallocate(growFor(count));
        }
        for (; first != last; ++first) {
            ::new (static_cast<void*>(m_end)) T(*first);
            ++m_end;
        }
    }

    // Inserts count elements moved from src at index at.
    T* insertMoving(long long at, T* src, long long count) {
        if (count > m_capEnd - m_end) {
            reallocate(growFor(count));
        }
        for (long long i = 0; i < count; ++i) {
            emplace_back(std::move(src[i]));
        }
        std::rotate(m_begin + at, m_end - count, m_end);
        return m_begin + at;
    }

    void resizeImpl(long long n, const T* value) {
        // A negative size is refused before anything changes: it would
        // otherwise destroy elements before the storage.
        checkLength(n);
        const long long old = size();
        if (n < old) {
            destroyRange(m_begin + n, m_end);
            m_end = m_begin + n;
            return;
        }
        if (n > capacity()) {
            reallocate(growFor(n - old));
        }
        while (size() < n) {
            if (value) {
                ::new (static_cast<void*>(m_end)) T(*value);
            } else {
                ::new (static_cast<void*>(m_end)) T();
            }
            ++m_end;
        }
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_capEnd = nullptr;
};

template <typename T>
void swap(KRArray<T>& a, KRArray<T>& b) noexcept {
    a.swap(b);
}
