#pragma once

class KRUIComponent;

// Told when a component it listens to is being destroyed. The component
// calls every listener from its destructor, before its memory goes, so a
// listener can drop the plain pointer it keeps.
class KRUIComponentListener {
public:
    virtual ~KRUIComponentListener() = default;

    // Empty by default.
    virtual void onComponentDeleted(KRUIComponent*) {}
};
