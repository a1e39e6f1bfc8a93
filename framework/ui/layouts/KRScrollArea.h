#pragma once

#include "framework/ui/KRUIComponent.h"

// A view onto a content taller than the room it is given. The content (the
// one child) takes the view's width and keeps its preferred height; the
// peer (KRScrollArea_NO, a platform scroll area) shows the part of it that
// fits, with a vertical scroll bar when not all of it does. The bar, the
// wheel and, once Tab or a press gave the area the keyboard, Up, Down,
// PageUp and PageDown scroll it; nothing scrolls while the content fits.
//
// The content is drawn in a widget of the peer's own that moves under the
// view as it scrolls, so the content's coordinates stay those of the whole
// content: its painting, picking and child widgets know nothing of the
// scroll. A margin around the view holds the focus mark.
//
// Main thread only.
class KRScrollArea : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    KRScrollArea() = default;
    // The component state and the scroll position; no content, no peer.
    KRScrollArea(const KRScrollArea& other) = default;
    ~KRScrollArea() override = default;

    // Null removes the content.
    void setContent(KRUIComponent* content) { setMainComponent(content); }
    KRUIComponent* getContent() const { return getMainComponent(); }

    // The room around the view on each side, where the focus mark is drawn.
    static int margin();
    // The width of the vertical scroll bar: the platform's, a fixed value
    // where there is no platform application.
    static int barExtent();

    // As the last layout left them: whether the bar shows, the part of the
    // area the content shows in, the content's whole height.
    bool showsBar() const { return m_showsBar; }
    KRPixSize getViewSize() const;
    int getContentHeight() const { return m_contentHeight; }
    // How far the view is scrolled down, from 0 to getMaxScrollPos().
    int getScrollPos() const { return m_scrollPos; }
    int getMaxScrollPos() const;
    // Scrolls to pos, kept within 0 .. getMaxScrollPos(); the platform view
    // follows.
    void scrollTo(int pos);
    // The platform view scrolled (its bar, the wheel, a key).
    void noteScrolled(int pos) { m_scrollPos = pos; }

    // Minimum: the content's minimum width beside the bar, and a few lines
    // of it (all of it when it is shorter). Preferred: the whole content,
    // without bar. No maximum.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    // The content at the view's width and its preferred height (at least
    // the view's), at (0, 0): its coordinates are those of the peer's
    // content widget. The bar when the content is taller than the view.
    void layout() override;
    // Only while there is something to scroll.
    bool takesKeyboardFocus() const override { return m_showsBar && isEnabled(); }
    // A platform control.
    bool canBeDrawnInWindow3D() const override { return false; }
    // The content's own widget starts blank: the window's background.
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    // The scroll-area peer, made through the peer factory on first use.
    KRUIComponent_NO* getNativeObject() override;

private:
    // The content's preferred height, at least its minimum; 0 without
    // content.
    int contentHeight();
    // The peer, when it is a platform one, follows the layout and the
    // scroll position.
    void syncPeer();

    bool m_showsBar = false;
    int m_contentHeight = 0;
    int m_scrollPos = 0;
};
