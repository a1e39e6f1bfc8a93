#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/app/KRPixSize.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/layouts/KRLayout.h"

class KRDoDockEvent;
class KRMouseEvent;
class KRMovingDockEvent;
class KRPaintDriver;
class KRStartMoveDockedCompEvent;

// How a flow layout shares the room along its flow among its children.
enum _KRFlowLayoutMode : int {
    // Each child its preferred size, clamped, one after another; a collapsed
    // separator folds the children after it up to the next separator.
    kKRFlowLayout_Sequential = 0,
    // From the parent-size ratios or the preferred sizes, scaled to fill the
    // room exactly, then bounded by the minimum and maximum sizes.
    kKRFlowLayout_Proportional = 1,
    // Fixed splitting rules for one to four children; proportional when a
    // rule does not fit or with five children or more.
    kKRFlowLayout_Templated = 2,
    // Proportional to the children's current sizes, so that the user's
    // resizing of a split is kept; every child takes the whole cross room.
    kKRFlowLayout_UserResizable = 3,
};

// Places its children one after another along a row (orientation 0) or a
// column (any other orientation) and shares the room along that axis by
// their key sizes, their parent-size ratios and the mode. Across the flow
// each child gets its preferred size or the whole room and is aligned by its
// parent layout options. It reports its own key sizes from its children's,
// so nested flow layouts size themselves from their content.
//
// A child takes part when it is visible and its maximum size along the flow
// is not 0; the others get position and size (0, 0) and no gap. Children
// start at the start margin of the flow; the cross margins are taken from
// the cross room, but the room along the flow is the length less the gaps
// only (the main margins are not taken from it). The key sizes include all
// four margins.
//
// Main thread only; the editing state below is shared by all flow layouts.
class KRFlowLayout : public virtual KRLayout {
    KR_TYPED_DECLARE();

    KRFlowLayout() = default;
    KRFlowLayout(const KRFlowLayout& other) = default;
    // A layout going away stops being the editor layout.
    ~KRFlowLayout() override;

    // Plain stores and reads: the next layout pass of the components manager
    // uses them.
    void setOrientation(int orientation) { m_orientation = orientation; }
    int getOrientation() const { return m_orientation; }
    void setFlowLayoutMode(_KRFlowLayoutMode mode) { m_mode = mode; }
    _KRFlowLayoutMode getFlowLayoutMode() const { return m_mode; }
    void setGap(int gap) { m_gap = gap; }
    int getGap() const { return m_gap; }
    // Kept for callers (set, read, copied); the layout does not use it.
    void setAlignment(unsigned char alignment) { m_alignment = alignment; }
    unsigned char getAlignment() const { return m_alignment; }

    void layout() override;
    // Bit 0 of `dimensions` asks for the width, bit 1 for the height; always
    // true. A layout without children, and the maximum in the user-resizable
    // mode, is unbounded.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    // The layout is computed again, then the component's own handling.
    void onChildVisibilityChanged(KRUIComponent* child) override;

    // ---- Editing the user-resizable splits (KRFlowLayoutEditing.cpp) ----
    //
    // In the user-resizable mode the gap under the mouse shows a handle, and
    // dragging it resizes the two children on either side, each kept at its
    // minimum size at least (never below 0). The other modes ignore these.

    // The gap between children i and i + 1 under the mouse (all children
    // count), its band stored in s_curEditorRect; -1 when none, or with
    // fewer than two children.
    int pickEditor(KRMouseEvent& event);
    // A drag is under way and this layout's gap is the one dragged.
    bool isInLayoutEdition() const;
    // Starts the drag of the gap s_curEditorIndex: its neighbours' start
    // positions and sizes are kept.
    void enterLayoutEdition();
    // Ends the drag; the room layouts are marked for saving.
    void leaveLayoutEdition();

    void onMouseMoveEvent(KRMouseEvent& event) override;
    void onMouseEvent(KRMouseEvent& event) override;
    void onMouseButtonEvent(KRMouseEvent& event) override;
    // The handle of the hovered or dragged gap.
    void onAfterPaintChildren(KRPaintDriver& driver) override;

    // Draws a gap handle from the style's flow separator images of that
    // state (start cap, middle, end cap): along x when horizontalBar, else
    // along y. A cap length or a thickness of -1 comes from the start cap's
    // height. Nothing without a style manager.
    static void blitSeparator(KRPaintDriver& driver, bool horizontalBar, int state, const KRPixRect& r, int capLength,
                              int thickness);

    // ---- Docking into the flow (user-resizable mode) ----

    // Children may leave, into a floating frame at once.
    void onStartMoveDockedComp(KRStartMoveDockedCompEvent& event) override;
    // Puts the ghost before the child whose top is near the mouse, or at
    // the end; over the middle of a child the ghost is taken out and the
    // move climbs to the parent. Other modes let every move climb.
    void onMovingDockComp(KRMovingDockEvent& event) override;
    // The moving component takes the ghost's place when the ghost stands
    // visible among this layout's children.
    void onDoDockComp(KRDoDockEvent& event) override;

    // ---- Editing state, shared by all flow layouts ----

    // The layout whose gap is hovered or dragged (null when none), the
    // index of the gap (-1 when none) and its band in that layout.
    static KRFlowLayout* s_curEditorLayout;
    static int s_curEditorIndex;
    static KRPixRect s_curEditorRect;
    static bool s_inLayoutEdition;
    // Positions and sizes, at the start of the drag, of the two children on
    // either side of the dragged gap.
    static KRVec2i s_startEdit_PrevChildPos;
    static KRPixSize s_startEdit_PrevChildSize;
    static KRVec2i s_startEdit_NextChildPos;
    static KRPixSize s_startEdit_NextChildSize;
    // Whether the last docking move took the ghost out (drawn as a debugging
    // aid by every flow layout).
    static bool s_lastMove_removeGhost;

private:
    bool isUserResizable() const { return m_mode == kKRFlowLayout_UserResizable; }
    void dragGap(const KRMouseEvent& event);
    void hoverGap(KRMouseEvent& event);

    int m_orientation = 0;
    _KRFlowLayoutMode m_mode = kKRFlowLayout_Sequential;
    int m_gap = 3;
    unsigned char m_alignment = 5;
};
