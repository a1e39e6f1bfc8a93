#pragma once

#include "framework/core/KRCounted.h"

// Keeps a counted object alive for a scope, so that code running on the
// object (an undo item's handler) can make its last owner let go of it
// without destroying it under its own feet.
//
// The guard holds one reference for the scope. When it ends and that was the
// last one, an object that was owned when the guard was made (count above 0)
// is deleted through its virtual destructor; an object that nobody owned
// belongs to its creator and stays alive.
//
// Not copyable.
class KRAutoProtectFromDelete {
public:
    explicit KRAutoProtectFromDelete(KRCounted* object)
        : m_object(object), m_wasOwned(object != nullptr && object->getRefCount() > 0) {
        if (m_object) {
            m_object->addRef();
        }
    }
    ~KRAutoProtectFromDelete() {
        if (!m_object) {
            return;
        }
        if (m_object->releaseRefNoDelete() == 0 && m_wasOwned) {
            delete m_object;
        }
    }
    KRAutoProtectFromDelete(const KRAutoProtectFromDelete&) = delete;
    KRAutoProtectFromDelete& operator=(const KRAutoProtectFromDelete&) = delete;

    bool wasOwned() const { return m_wasOwned; }

private:
    KRCounted* m_object;
    bool m_wasOwned;
};
