#pragma once

#include "framework/core/KRArray.h"

// The listeners of one observable object, in the order they were added, with
// the bookkeeping that lets handlers change the list while it is being fired.
//
// The listeners are plain pointers, not owned. While a fire is under way
// (firing depth above 0) a removal empties its slot instead of erasing it, so
// the indexes the fire walks stay valid; the empty slots are dropped, keeping
// the order of the others, when the outermost fire ends.
//
// Firing rule: the fire calls, in slot order, the listeners present when it
// began and still present when their turn comes. Listeners appended during a
// fire are not called by it; listeners removed during it are skipped. Fires may
// nest (a handler that fires again): they share the depth, and compaction
// waits for the outermost one.
//
// Single-threaded: the depth is for re-entrance on one thread, nothing locks.
template <typename L>
class KRListenerArray {
public:
    KRListenerArray() = default;
    // A copy holds the listeners of other without its empty slots; it is not
    // firing and needs no compaction.
    KRListenerArray(const KRListenerArray& other) {
        for (L* listener : other.m_listeners) {
            if (listener != nullptr) {
                m_listeners.push_back(listener);
            }
        }
    }
    KRListenerArray& operator=(const KRListenerArray&) = delete;

    // Slots, empty ones included.
    long long size() const { return m_listeners.size(); }
    // The listener of slot i (0 <= i < size()); null for an emptied slot.
    L* at(long long i) const { return m_listeners[i]; }
    // The number of non-empty slots.
    long long countListeners() const {
        long long n = 0;
        for (L* listener : m_listeners) {
            n += listener != nullptr ? 1 : 0;
        }
        return n;
    }
    bool contains(const L* listener) const { return findFirst(listener) >= 0; }
    int getFiringDepth() const { return m_firingDepth; }
    bool needsCompaction() const { return m_needsCompaction; }

    // Appends the listener (a second copy when it is already there).
    void append(L* listener) { m_listeners.push_back(listener); }

    // Removes the first slot holding the listener: erased when no fire is
    // under way, emptied otherwise. False when the listener is not there.
    bool removeFirst(const L* listener) {
        const long long i = findFirst(listener);
        if (i < 0) {
            return false;
        }
        if (m_firingDepth == 0) {
            m_listeners.erase(m_listeners.begin() + i);
        } else {
            m_listeners[i] = nullptr;
            m_needsCompaction = true;
        }
        return true;
    }

    // Removes every listener: the array is emptied when no fire is under way,
    // every slot emptied otherwise.
    void removeAll() {
        if (m_firingDepth == 0) {
            m_listeners.clear();
            return;
        }
        for (L*& listener : m_listeners) {
            listener = nullptr;
        }
        m_needsCompaction = true;
    }

    // Calls call(L&) for each listener by the firing rule. Const because a
    // fire changes no listener; the depth and the compaction are bookkeeping.
    // A handler's exception still ends the fire's depth and compaction.
    template <typename Call>
    void fire(Call&& call) const {
        FireScope scope(*this);
        const long long n = m_listeners.size();
        for (long long i = 0; i < n; ++i) {
            // Re-read every time: a handler may have emptied later slots.
            if (i >= m_listeners.size()) {
                break;
            }
            L* listener = m_listeners[i];
            if (listener != nullptr) {
                call(*listener);
            }
        }
    }

private:
    class FireScope {
    public:
        explicit FireScope(const KRListenerArray& array) : m_array(array) { ++m_array.m_firingDepth; }
        ~FireScope() {
            if (--m_array.m_firingDepth == 0 && m_array.m_needsCompaction) {
                m_array.compact();
            }
        }
        FireScope(const FireScope&) = delete;
        FireScope& operator=(const FireScope&) = delete;

    private:
        const KRListenerArray& m_array;
    };

    long long findFirst(const L* listener) const {
        if (listener == nullptr) {
            return -1;
        }
        for (long long i = 0; i < m_listeners.size(); ++i) {
            if (m_listeners[i] == listener) {
                return i;
            }
        }
        return -1;
    }

    void compact() const {
        long long kept = 0;
        for (long long i = 0; i < m_listeners.size(); ++i) {
            if (m_listeners[i] != nullptr) {
                m_listeners[kept++] = m_listeners[i];
            }
        }
        m_listeners.resize(kept);
        m_needsCompaction = false;
    }

    mutable int m_firingDepth = 0;
    mutable bool m_needsCompaction = false;
    mutable KRArray<L*> m_listeners;
};
