#pragma once

#include "framework/core/KRArray.h"

#include <type_traits>

// A view of contiguous elements owned by someone else: a pointer to the first
// element and one past the last. It never frees anything and is valid only
// while the underlying storage is neither freed nor moved (growing the array
// it views invalidates it).
//
// Constness follows the elements: KRStaticArray<T> views a modifiable
// KRArray<T>, KRStaticArray<const T> a read-only one, and a modifiable view
// converts to a read-only one. Functions that only read a range take a
// KRStaticArray<const T>. Element access does no bounds check.
template <typename T>
class KRStaticArray {
public:
    typedef T value_type;
    typedef T* iterator;
    typedef T* const_iterator;

    KRStaticArray() = default;
    KRStaticArray(T* first, T* last) : m_first(first), m_end(last) {}
    KRStaticArray(T* first, long long count) : m_first(first), m_end(first + count) {}
    // A view of the whole array (an empty array gives an empty view).
    KRStaticArray(KRArray<typename std::remove_const<T>::type>& array) : m_first(array.begin()), m_end(array.end()) {}
    template <typename U = T, typename = typename std::enable_if<std::is_const<U>::value>::type>
    KRStaticArray(const KRArray<typename std::remove_const<T>::type>& array)
        : m_first(array.begin()), m_end(array.end()) {}
    // A modifiable view converts to a read-only one.
    template <typename U = T, typename = typename std::enable_if<std::is_const<U>::value>::type>
    KRStaticArray(const KRStaticArray<typename std::remove_const<T>::type>& other)
        : m_first(other.begin()), m_end(other.end()) {}

    long long size() const { return m_end - m_first; }
    bool empty() const { return m_end == m_first; }

    T& operator[](long long i) const { return m_first[i]; }
    T& front() const { return *m_first; }
    T& back() const { return *(m_end - 1); }
    T* data() const { return m_first; }
    T* begin() const { return m_first; }
    T* end() const { return m_end; }

    // The index of the first element equal to value, -1 when there is none.
    long long find(const T& value) const {
        for (T* p = m_first; p != m_end; ++p) {
            if (*p == value) {
                return p - m_first;
            }
        }
        return -1;
    }

private:
    T* m_first = nullptr;
    T* m_end = nullptr;
};
