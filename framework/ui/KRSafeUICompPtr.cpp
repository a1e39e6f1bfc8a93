/*
 * Keeps a component pointer and its listener registration in step by sending each change through
 * hold.
 */
#include "framework/ui/KRSafeUICompPtr.h"

#include "framework/ui/KRUIComponent.h"

KRSafeUICompPtr::KRSafeUICompPtr(KRUIComponent* component) { hold(component); }

KRSafeUICompPtr::KRSafeUICompPtr(const KRSafeUICompPtr& other) : KRUIComponentListener(other) {
    // m_component starts as null here, so the copy registers itself as a listener of its own.
    hold(other.m_component);
}

KRSafeUICompPtr& KRSafeUICompPtr::operator=(const KRSafeUICompPtr& other) {
    hold(other.m_component);
    return *this;
}

KRSafeUICompPtr& KRSafeUICompPtr::operator=(KRUIComponent* component) {
    hold(component);
    return *this;
}

KRSafeUICompPtr::~KRSafeUICompPtr() { hold(nullptr); }

void KRSafeUICompPtr::onComponentDeleted(KRUIComponent* component) {
    if (m_component == component) {
        hold(nullptr);
    }
}

void KRSafeUICompPtr::hold(KRUIComponent* component) {
    // Assigning the component already held must not register this listener twice.
    if (component == m_component) {
        return;
    }
    if (m_component) {
        // Uses the old pointer, so it must precede the assignment.
        m_component->removeComponentListener(this);
    }
    m_component = component;
    if (m_component) {
        m_component->addComponentListener(this);
    }
}
