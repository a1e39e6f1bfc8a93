#pragma once

#include "framework/ui/KRUIComponent.h"

class KRExecutiveLayerObject;

// The base of every widget: a leaf component of the UI tree with its own
// child window by default, a small flag word (mouse over, repaint on enter
// and leave, centred text) and the command or parameter it stands for.
class KRWidget : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    static constexpr int kFlagMouseOver = 0x1;
    static constexpr int kFlagRepaintOnEnterLeave = 0x2;
    static constexpr int kFlagCenteredText = 0x4;

    // Flag word 2 (repaint on enter and leave), own child window.
    KRWidget();
    // The component state and the same flag word.
    KRWidget(const KRWidget& other);
    ~KRWidget() override = default;

    // The command or parameter the widget stands for; null here.
    virtual KRExecutiveLayerObject* getExecutiveLayerObject() const;
    // The key size the component stores for each asked dimension (-1 for one
    // never set or computed); true.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    // Enter sets the mouse-over bit and leave clears it; either asks a
    // repaint when bit 1 is set. Other types are ignored.
    void onMouseEvent(KRMouseEvent& event) override;

    int getWidgetFlags() const { return m_widgetFlags; }
    void setWidgetFlags(int flags) { m_widgetFlags = flags; }

protected:
    // For the widgets drawn by a platform control of their own: the peer
    // held, null before there is one; adoptPeer takes the peer made for the
    // widget and brings it up to date at once.
    KRUIComponent_NO* heldPeer() const;
    KRUIComponent_NO* adoptPeer(KRUIComponent_NO* peer);
    // The application's document is locked (false without an application):
    // widgets refuse the changes that the lock concerns.
    static bool documentIsLocked();
    // n, or the container's own length error for a negative count (its
    // reserve lets one through).
    static int checkedCount(int n);

    int m_widgetFlags = kFlagRepaintOnEnterLeave;
};
