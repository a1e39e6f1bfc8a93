#pragma once

// Base of every object shared through KRCountedPtr. Always inherit it
// virtually, so that an object has one count however many of its bases are
// counted. The count is a plain int: counted objects stay on one thread.
class KRCounted {
public:
    KRCounted() = default;
    // A copy is a new object: it starts with no holder.
    KRCounted(const KRCounted&) : m_refCount(0) {}
    KRCounted& operator=(const KRCounted&) { return *this; }
    virtual ~KRCounted() = default;

    int getRefCount() const { return m_refCount; }

    // Adds one holder.
    void addRef() { ++m_refCount; }
    // Removes one holder and deletes the object when it was the last one. An
    // object whose count never left 0 is never deleted here: its creator owns it.
    void releaseRef() {
        if (--m_refCount == 0) {
            delete this;
        }
    }

    // Removes one holder without ever deleting: for scope guards that hold an
    // object nobody owned, which must be left to its creator afterwards.
    // Returns the count left.
    int releaseRefNoDelete() { return --m_refCount; }

private:
    int m_refCount = 0;
};
