#pragma once

#include "KRNativeObject.h"

class KRPixRect;
class KRUIComponent;
class QWidget;

// The native peer of a UI component: the only code that talks to the
// platform (Qt) for it. It owns at most one platform widget, made, moved,
// shown and dropped by update() as the component's flags and place in the
// tree ask. Peers are made through KRNativePeerFactory, so a test can put a
// recording peer in their place.
//
// Every operation that works on the widget does nothing (or answers false)
// while the peer holds none. update() here only drops the widget of a
// component that is not attached under the root and clears the component's
// peer-update-pending flag (0x400): the peer kinds that hold platform windows
// make them.
class KRUIComponent_NO : public KRNativeObject {
    KR_TYPED_DECLARE();

    // Without owner and widget.
    KRUIComponent_NO() = default;
    // Bound to the component (its owner), without widget yet.
    explicit KRUIComponent_NO(KRUIComponent* component);
    // The same owner, and no widget: a widget has one peer, which deletes it.
    KRUIComponent_NO(const KRUIComponent_NO& other);
    KRUIComponent_NO& operator=(const KRUIComponent_NO&) = delete;
    // Lets the widget go (Qt deletes it later).
    ~KRUIComponent_NO() override;

    virtual void update();
    // True while the peer holds a widget of its own.
    virtual bool isUsingSystemWindow();
    // True while it holds a widget that has a parent widget.
    virtual bool isUsingChildWindow();
    // The parent's paint recursion stops at this component: as
    // isUsingSystemWindow().
    virtual bool mustStopRecursivePainting();
    // The component asks a peer update (the argument is not used).
    virtual void onComponentReparented(KRUIComponent* oldParent);
    // As updateRelativePos().
    virtual void onPositionChanged();
    // Resizes the widget to the component's size when it differs.
    virtual void onSizeChanged();
    // Places the widget at the component's position inside the window of its
    // nearest ancestor with a widget.
    virtual void updateRelativePos();
    virtual void onVisibilityChanged(bool visible);
    virtual void onEnabledChanged(bool enabled);
    // Stacking is set by update(): nothing.
    virtual void onTopMostChanged(bool topMost);
    // Frames' titles are set by their own peers: nothing here.
    virtual void onTitleChanged();
    // Repaint requests: immediate or scheduled, of the whole component or of
    // a rectangle of it (component coordinates, right and bottom exclusive),
    // in its own widget or in the widget of its nearest ancestor with one.
    // False when no widget is found.
    virtual bool onPaintImmediatly();
    virtual bool onAskRepaint();
    virtual bool onPartialRepaintImmediatly(const KRPixRect& rect);
    virtual bool onAskPartialRepaint(const KRPixRect& rect);
    // The widget is being destroyed by Qt: forget it. True.
    virtual bool onQWidgetDestroyed();
    // Lets the widget go: deleted later (deferred) or at once.
    virtual void destroyQtWidget(bool later);

    // Keyboard focus of the widget (nothing, or false, without one).
    virtual bool hasFocus();
    virtual void requestFocus();
    virtual void releaseFocus();

    QWidget* getQtWidget() const { return m_widget; }
    // Holds the widget (the previous one is not deleted).
    void setQtWidget(QWidget* widget) { m_widget = widget; }
    // The component served; null without owner.
    KRUIComponent* getComponent() const;
    // The component when the peer holds a widget, else its nearest ancestor
    // whose peer holds one; null when none does.
    KRUIComponent* findThisOrFirstParentComponentWithWindow() const;

private:
    bool repaint(bool immediate);
    bool partialRepaint(const KRPixRect& rect, bool immediate);

    QWidget* m_widget = nullptr;
};
