#pragma once

#include "framework/ui/KRUIComponentListener.h"

// A component pointer that turns null when its component is destroyed. It
// does not hold the component alive (no count): while it holds one it is
// registered as a listener of that component, and it leaves the component's
// listener list whenever it lets go (reassignment, destruction), so the list
// never keeps a pointer to a dead safe pointer.
class KRSafeUICompPtr : public KRUIComponentListener {
public:
    KRSafeUICompPtr() = default;
    KRSafeUICompPtr(KRUIComponent* component);
    KRSafeUICompPtr(const KRSafeUICompPtr& other);
    KRSafeUICompPtr& operator=(const KRSafeUICompPtr& other);
    KRSafeUICompPtr& operator=(KRUIComponent* component);
    ~KRSafeUICompPtr() override;

    KRUIComponent* get() const { return m_component; }
    operator KRUIComponent*() const { return m_component; }
    KRUIComponent* operator->() const { return m_component; }

    // The component is going: leave its list and hold null.
    void onComponentDeleted(KRUIComponent* component) override;

private:
    void hold(KRUIComponent* component);

    KRUIComponent* m_component = nullptr;
};
