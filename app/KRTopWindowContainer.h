#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/ui/KRUIComponent.h"

#include <cstdint>

class KRFont;
class KRTopWindow;

// The frame the program draws around a top window: a title bar above it that
// moves the frame, edges and corners that resize it, a button that collapses
// it to its title bar and expands it again and a button that closes it. Each
// of these is told to the window as a top-window event (1 and 2 move, 4 and 5
// resize, 12 collapsed, 13 expanded).
//
// A container sits in a floating frame (moving and resizing act on the
// frame), in a pop-up frame (the same, and a move turns the pop-up into an
// ordinary window) or docked in a flow layout (no resizing; a click on the
// title collapses or expands it; dragging the title undocks it). It may hold
// several windows, of which the one at the selected index is shown; with two
// or more a tab row is reserved under the title bar.
//
// The geometry values and the mouse interaction (hover, resize) are statics
// shared by all containers: one interaction runs at a time. Main thread only.
class KRTopWindowContainer : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    static constexpr std::uint32_t kFlagCollapsed = 0x1;
    static constexpr std::uint32_t kFlagRefitAtNextLayout = 0x2;

    // Zones of the container, as pickZone answers them.
    static constexpr int kZoneNone = -1;
    static constexpr int kZoneTopLeft = 0;
    static constexpr int kZoneTopRight = 1;
    static constexpr int kZoneBottomRight = 2;
    static constexpr int kZoneBottomLeft = 3;
    static constexpr int kZoneTop = 4;
    static constexpr int kZoneBottom = 5;
    static constexpr int kZoneRight = 6;
    static constexpr int kZoneLeft = 7;
    static constexpr int kZoneTitleBar = 10;
    static constexpr int kZoneClose = 11;
    static constexpr int kZoneMinimize = 12;
    static constexpr int kZoneMaximize = 13;

    // Top-window event kinds the container sends.
    static constexpr int kEventCollapsed = 12;
    static constexpr int kEventExpanded = 13;

    // Geometry at the current UI scale, computed by updateTopRowHeights
    // (the title-bar and tab-row heights are -1 until then).
    static int TOP_ROW_SIZE_ROUNDSTYLE;
    static int TAB_ROW_SIZE_SQRSTYLE;
    static int TAB_ROW_SIZE_IMM3DSTYLE;
    static int CLOSE_BUTTON_OFFSET;
    static int BUTTONS_POS_Y;
    // How far left of the close button the minimise/maximise button lies,
    // in its drawing and its zone alike.
    static int BUTTON_BUTTON_OFFSET;
    static int BUTTON_SIZE;
    // Not scaled.
    static constexpr int kResizeBorder = 10;
    // The resizing rim of the title bar's rows, the border's thickness.
    static constexpr int kTitleBarRim = 4;

    // The hovered zone and the container it belongs to; the resize zone
    // being dragged (-1 when no resize runs).
    static int s_curPickZone;
    static KRTopWindowContainer* s_curPick_Container;
    static int s_curResizingZone;

    // Banner mode 2, expanded, first child selected, a child window of its
    // own and no automatic mouse capture (the buttons act on release).
    KRTopWindowContainer();
    KRTopWindowContainer(const KRTopWindowContainer& other) = default;
    // Forgets the hover when it points here.
    ~KRTopWindowContainer() override;

    // ---- Operations of this class ----

    // Collapsing keeps the current size as the expanded size and shrinks the
    // container to its title bar; expanding gives that size back (fits when
    // there is none). The frame around follows; 12 or 13 is sent.
    virtual void setCollapsed(bool collapsed);
    // Stored only.
    virtual void setBannerMode(int mode) { m_bannerMode = mode; }

    // ---- Component operations ----

    // Shows the selected window below the title bar (and tab row) and hides
    // the others, all of them while collapsed; refits first when asked.
    void layout() override;
    // The selected window's sizes plus the title bar, tab row and borders;
    // the title bar alone while collapsed. Always true.
    bool computeKeySize(KRPixSize& size, KRKeySizeTypesEnum type, int dimensions) override;
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // Escape closes the window as the close button does (a window that
    // refuses that close, the agreement's, stays).
    void onKeyEvent(KRKeyEvent& event) override;
    void onMouseMoveEvent(KRMouseEvent& event) override;
    // Enter pushes the arrow cursor, leave forgets the hover and pops it.
    void onMouseEvent(KRMouseEvent& event) override;
    // The round style (KRTopWindowContainerPaint.cpp).
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    void onChildKeySizeChanged(KRUIComponent* child, KRKeySizeTypesEnum type, int dimension) override;
    void onChildKeySizeInvalidated(KRUIComponent* child, KRKeySizeTypesEnum type, int dimension) override;
    // Keeps the expanded size while expanded.
    void onSizeChanged(const KRPixSize& size) override;
    // Records a room-layout item for each customizable window it holds.
    void onStoreRoomLayout(KRStoreRoomLayoutEvent& event) override;
    // The drag of the component tree; 1 is sent when it starts, 2 when it
    // ends.
    bool startMoveComp(KRMouseEvent& event, bool allowCopy) override;
    void endMoveComp() override;

    // ---- State ----

    bool isCollapsed() const { return (m_flags & kFlagCollapsed) != 0; }
    int getBannerMode() const { return m_bannerMode; }
    std::uint32_t getContainerFlags() const { return m_flags; }
    // Stored unchecked; the next layout shows that child.
    int getSelectedTopWindowIndex() const { return m_selectedIndex; }
    void setSelectedTopWindowIndex(int index);
    // The selected child as a top window; null when there is none.
    KRTopWindow* getSelectedTopWindow() const;
    void triggerFitAtNextLayout() { m_flags |= kFlagRefitAtNextLayout; }
    const KRPixSize& getExpandedSize() const { return m_expandedSize; }
    // For rooms: the size given back at the next expand.
    void setExpandedSize(const KRPixSize& size) { m_expandedSize = size; }
    // The parent is a frame in pop-up mode.
    bool isInPopUpMode() const;
    // The parent is a flow layout.
    bool isDocked() const;

    static const KRFont& getFontByClass();
    static KRFont& getFontByClassForModif();
    static void setFontByClass(const KRFont& font);

    // ---- Interaction ----

    // Where the buttons lie along x (-1 for a button not shown); the
    // drawing and the zones both read it, so that they agree.
    struct ButtonPlaces {
        int close = -1;
        int minMax = -1;
        // Left of the leftmost button shown (the width when none is).
        int left = 0;
    };
    ButtonPlaces getButtonPlaces() const;
    // The zone at the event's position (container coordinates).
    int pickZone(const KRMouseEvent& event) const;
    int pickZone(const KRVec2i& pos) const;
    // Hover: the zone under the mouse, the cursor that fits it and a repaint
    // when a button's highlight changes.
    void updateCurPickedZoneAndMouseCursor(KRMouseEvent& event);
    void startMoveWindow(KRMouseEvent& event);
    void doMoveWindow(KRMouseEvent& event) { doMoveComp(event); }
    void endMoveWindow(KRMouseEvent&) { endMoveComp(); }
    void startResizeWindow(KRMouseEvent& event, int zone);
    void doResizeWindow(KRMouseEvent& event);
    void endResizeWindow();
    // The window closes through its class as by the close button (mode 1),
    // or refuses to; false, nothing done, when there is no window to close.
    bool closeHeldWindow();
    // Sends the event to the selected window; a finished move or resize,
    // a close, a collapse or an expand also stores and saves the room
    // layouts (not during start-up or a room switch).
    void sendTopWindowEvent(int kind);

    static bool isResizeZone(int zone) { return static_cast<unsigned>(zone) < 8u; }
    static bool isTopBarButton(int zone) { return zone >= kZoneClose && zone <= kZoneMaximize; }
    // Not docked in a flow layout.
    static bool canResize(const KRTopWindowContainer* container);
    static bool isInResizingContext() { return s_curResizingZone != -1; }
    static bool isInMovingContext() { return KRUIComponent::isInMovingContext(); }
    // The geometry values at the current UI scale.
    static void updateTopRowHeights();
    // The height of this container's tab row: 0 with fewer than two
    // windows.
    int tabRowHeight() const;

    // The painting of the round style.
    void onPaint_RoundStyle(KRPaintDriver& driver, KRPaintEvent& event);

private:
    int pickTitleBarRowZone(const KRVec2i& pos) const;
    // The close button and Escape: the window closes (closeHeldWindow); a
    // container without a window closes its frame.
    void closeFromButton();
    void setFixedSize(const KRPixSize& size);
    void resizeParentFrame();
    void storeRoomLayouts() const;
    void paintFrame(KRPaintDriver& driver);
    void paintButtons(KRPaintDriver& driver, const ButtonPlaces& places);
    void paintTitle(KRPaintDriver& driver, int xl, bool popUp);

    int m_bannerMode = 2;
    std::uint32_t m_flags = 0;
    int m_selectedIndex = 0;
    KRPixSize m_expandedSize{0, 0};
};
