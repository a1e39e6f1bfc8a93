#pragma once

#include "framework/ui/KRUIComponent.h"

// The four margins of a layout, in the order they are stored.
enum KRMarginEnum : int {
    kKRMargin_Left = 0,
    kKRMargin_Right = 1,
    kKRMargin_Top = 2,
    kKRMargin_Bottom = 3,
};

// The base of the components whose job is to place their children (flow
// layouts, collapsible groups): a component with four margins in pixels, all
// 0 at construction. It places nothing differently itself: a plain layout
// lays out like a plain component.
class KRLayout : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    KRLayout() = default;
    KRLayout(const KRLayout& other) = default;
    ~KRLayout() override = default;

    virtual void setMargin(KRMarginEnum margin, int value) { m_margins[margin] = value; }
    virtual int getMargin(KRMarginEnum margin) const { return m_margins[margin]; }

private:
    int m_margins[4] = {0, 0, 0, 0};
};
