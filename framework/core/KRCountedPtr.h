#pragma once

#include "framework/core/KRCounted.h"

#include <cstddef>
#include <utility>

// Intrusive counted pointer: while non-null it holds one unit of the object's
// count, and the last holder to let go deletes the object.
template <typename T>
class KRCountedPtr {
public:
    KRCountedPtr() = default;
    KRCountedPtr(std::nullptr_t) {}
    KRCountedPtr(T* p) : m_ptr(p) { acquire(m_ptr); }
    KRCountedPtr(const KRCountedPtr& other) : m_ptr(other.m_ptr) { acquire(m_ptr); }
    KRCountedPtr(KRCountedPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <typename U>
    KRCountedPtr(const KRCountedPtr<U>& other) : m_ptr(other.get()) {
        acquire(m_ptr);
    }
    ~KRCountedPtr() { release(m_ptr); }

    // The new object is acquired before the old one is released, so assigning
    // a pointer its own object never deletes it.
    KRCountedPtr& operator=(T* p) {
        acquire(p);
        T* old = m_ptr;
        m_ptr = p;
        release(old);
        return *this;
    }
    KRCountedPtr& operator=(const KRCountedPtr& other) { return *this = other.m_ptr; }
    KRCountedPtr& operator=(KRCountedPtr&& other) noexcept {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            release(old);
        }
        return *this;
    }
    template <typename U>
    KRCountedPtr& operator=(const KRCountedPtr<U>& other) {
        return *this = other.get();
    }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    operator T*() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    void swap(KRCountedPtr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

private:
    // The count is bookkeeping of the holders, not part of the object's
    // value, so a pointer to a const object may change it.
    static KRCounted* counted(T* p) { return const_cast<KRCounted*>(static_cast<const KRCounted*>(p)); }
    static void acquire(T* p) {
        if (p) {
            counted(p)->addRef();
        }
    }
    static void release(T* p) {
        if (p) {
            counted(p)->releaseRef();
        }
    }

    T* m_ptr = nullptr;
};
