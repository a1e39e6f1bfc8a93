// A user-resizable flow layout edited with the mouse (its gaps hovered and
// dragged, sizes clamped to the minimums and never negative) and docking
// into it as a state machine on recording peers and a model screen.

#include "KRUITestEnv.h"

#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMovingDockEvent.h"
#include "framework/ui/KRStartMoveDockedCompEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRDockingContext.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/layouts/KRMainFrame.h"

#include <string>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// The state of a gap edit is static, shared by all flow layouts, so it outlives the layout a test
// builds. Both fixtures reset it before and after each test, otherwise a gap picked or a ghost
// flag raised in one test would still be set in the next.
void resetEditState() {
    KRFlowLayout::s_curEditorLayout = nullptr;
    KRFlowLayout::s_curEditorIndex = -1;
    KRFlowLayout::s_curEditorRect = KRPixRect();
    KRFlowLayout::s_inLayoutEdition = false;
    KRFlowLayout::s_lastMove_removeGhost = false;
}

// The band's corners (its empty flag is left as it was).
std::string band() {
    const KRPixRect& r = KRFlowLayout::s_curEditorRect;
    return std::to_string(r.m_xMin) + "," + std::to_string(r.m_yMin) + "-" + std::to_string(r.m_xMax) + "," +
           std::to_string(r.m_yMax);
}

KRMouseEvent mouse(_KRMouseEventType type, int x, int y) {
    return KRMouseEvent(type, kKRMouseButton_Left, KRVec2i(x, y));
}

// Two children split at 100 (gap 3) along a flow of 300, each with a
// minimum along the flow (-1: unbounded).
class KRFlowLayoutEditingTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        resetEditState();
    }
    void TearDown() override {
        layout = nullptr;
        resetEditState();
        KRUITest::TearDown();
    }

    // Places both children by hand and calls no layout pass, so the tests start from known
    // numbers: prev covers 0 to 100, the gap 100 to 103 and next 103 to 300. The minimums are set
    // only on the axis of the flow.
    void build(int orientation, int minPrev, int minNext) {
        layout = new KRFlowLayout();
        layout->setDebugString(KRStringC("flow"));
        layout->setOrientation(orientation);
        layout->setFlowLayoutMode(kKRFlowLayout_UserResizable);
        layout->setSize(orientation == 0 ? KRPixSize(300, 100) : KRPixSize(100, 300));
        root().addChild(layout.get(), -1);
        const int axis = orientation == 0 ? 0 : 1;
        prev = addChild("prev", 0, 100, axis, minPrev);
        next = addChild("next", 103, 197, axis, minNext);
    }
    Ptr addChild(const char* name, int start, int length, int axis, int minimum) {
        Ptr child = namedComponent(name);
        child->setPosition(axis == 0 ? KRVec2i(start, 0) : KRVec2i(0, start));
        child->setSize(axis == 0 ? KRPixSize(length, 100) : KRPixSize(100, length));
        child->setKeySize(kKRKeySize_Minimum, axis, minimum, true, false);
        layout->addChild(child.get(), -1);
        return child;
    }
    // The mouse at p along the flow, in the middle across it.
    void moveTo(int p) {
        KRMouseEvent e =
            layout->getOrientation() == 0 ? mouse(kKRMouseEvent_Move, p, 50) : mouse(kKRMouseEvent_Move, 50, p);
        layout->onMouseMoveEvent(e);
    }
    void button(_KRMouseEventType type) {
        // The event sits at (0, 0), away from the gap, so a press finds its gap through the index
        // that an earlier moveTo left behind. The drag tests therefore move to 101 first.
        KRMouseEvent e = mouse(type, 0, 0);
        layout->onMouseButtonEvent(e);
    }
    int axis() const { return layout->getOrientation() == 0 ? 0 : 1; }
    int startOf(const Ptr& c) const { return axis() == 0 ? c->getPosition().x : c->getPosition().y; }
    int lengthOf(const Ptr& c) const { return axis() == 0 ? c->getSize().width : c->getSize().height; }

    KRCountedPtr<KRFlowLayout> layout;
    Ptr prev;
    Ptr next;
};

TEST_F(KRFlowLayoutEditingTest, HoveringPicksTheGapAndItsBand) {
    build(1, -1, -1);
    // At 50 the mouse is over prev: the layout registers itself as the edited one, but the index
    // stays at -1 because no gap is under the mouse.
    moveTo(50);
    EXPECT_EQ(KRFlowLayout::s_curEditorLayout, layout.get());
    EXPECT_EQ(KRFlowLayout::s_curEditorIndex, -1);
    // 101 lies in the gap from 100 to 103. The index names the child before the gap, here 0, and
    // the band spans the whole cross size, 0 to 100.
    moveTo(101);
    EXPECT_EQ(KRFlowLayout::s_curEditorIndex, 0);
    EXPECT_EQ(band(), "0,100-100,103");
    EXPECT_TRUE(layout->hasFlag(KRUIComponent::kFlagAnimationRunning));

    KRMouseEvent leave = mouse(kKRMouseEvent_Leave, 0, 0);
    // A leave has to drop the picked gap, or a later press would start a drag although the mouse
    // is elsewhere.
    layout->onMouseEvent(leave);
    EXPECT_EQ(KRFlowLayout::s_curEditorIndex, -1);
}

TEST_F(KRFlowLayoutEditingTest, APressWithoutAGapStartsNoDrag) {
    build(1, -1, -1);
    moveTo(50);
    button(kKRMouseEvent_Pressed);
    EXPECT_FALSE(KRFlowLayout::s_inLayoutEdition);
    EXPECT_FALSE(layout->isCapturingMouse());
}

TEST_F(KRFlowLayoutEditingTest, OtherModesIgnoreTheMouse) {
    build(1, -1, -1);
    // The geometry, move and press are those that start a drag in the other tests, so the null
    // editor below comes from the mode alone.
    layout->setFlowLayoutMode(kKRFlowLayout_Proportional);
    moveTo(101);
    button(kKRMouseEvent_Pressed);
    EXPECT_EQ(KRFlowLayout::s_curEditorLayout, nullptr);
    EXPECT_FALSE(KRFlowLayout::s_inLayoutEdition);
}

// Rows and columns alike: the split follows the mouse, within the
// children's minimums, and no child ever gets a negative length.
TEST_F(KRFlowLayoutEditingTest, DraggingAGapFollowsTheMouseWithinTheMinimums) {
    // With a gap of 3 the first child ends one pixel before the mouse: at 150 it gets 149, the
    // next one starts at 149 + 3 = 152 and keeps 300 - 152 = 148. At 290 the next child would be
    // left with 8, so its minimum of 80 fixes the split at 300 - 80 - 3 = 217. Minimums of 200 and
    // 200 need 403 pixels; then the next child's wins, and prev gets 300 - 200 - 3 = 97, below its
    // own.
    struct Case {
        int orientation;
        int minPrev;
        int minNext;
        int mouse;
        int prevLength;
        int nextStart;
        int nextLength;
    };
    const Case cases[] = {
        {1, 50, 80, 150, 149, 152, 148},                                    // free move of a column
        {1, 50, 80, 10, 50, 53, 247},                                       // upper child held at its minimum
        {1, 50, 80, 290, 217, 220, 80},                                     // lower child held at its minimum
        {0, 50, 80, 10, 50, 53, 247},                                       // rows are clamped as columns are
        {0, 50, 80, 290, 217, 220, 80},  {0, -1, -1, -50, 0, 3, 297},       // past the neighbours: 0, not below
        {0, -1, -1, 500, 297, 300, 0},   {1, 200, 200, 150, 97, 100, 200},  // minimums that cannot both hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " mouse " << c.mouse);
        build(c.orientation, c.minPrev, c.minNext);
        moveTo(101);
        button(kKRMouseEvent_Pressed);
        ASSERT_TRUE(layout->isInLayoutEdition());
        EXPECT_TRUE(layout->isCapturingMouse());
        moveTo(c.mouse);
        EXPECT_EQ(startOf(prev), 0);
        EXPECT_EQ(lengthOf(prev), c.prevLength);
        EXPECT_EQ(startOf(next), c.nextStart);
        EXPECT_EQ(lengthOf(next), c.nextLength);
        button(kKRMouseEvent_Released);
        EXPECT_FALSE(KRFlowLayout::s_inLayoutEdition);
        EXPECT_FALSE(layout->isCapturingMouse());
        // Each case builds a new layout under the same root, so the old one is taken out here.
        root().removeChild(layout.get());
    }
}

TEST_F(KRFlowLayoutEditingTest, TheBandOfADraggedRowGapCentresOnTheMouse) {
    build(0, -1, -1);
    moveTo(101);
    button(kKRMouseEvent_Pressed);
    // The gap of 3 starts one pixel before the mouse, so at 100 the band runs from 99 to 102, over
    // the row's full height.
    moveTo(100);
    EXPECT_EQ(band(), "99,0-102,100");
}

TEST_F(KRFlowLayoutEditingTest, ALayoutDeletedWhileEditedIsForgotten) {
    build(1, -1, -1);
    moveTo(101);
    button(kKRMouseEvent_Pressed);
    // The drag is still running when the root, the children's pointers and the fixture let go of
    // the layout. Its end has to clear the statics, or they would keep naming a layout that is
    // gone.
    root().removeChild(layout.get());
    prev = next = nullptr;
    layout = nullptr;
    EXPECT_EQ(KRFlowLayout::s_curEditorLayout, nullptr);
    EXPECT_FALSE(KRFlowLayout::s_inLayoutEdition);
}

TEST_F(KRFlowLayoutEditingTest, EveryFlowLayoutShowsThatTheGhostWouldGo) {
    build(0, -1, -1);
    KRRecordingPaintDriver driver(KRPixSize(300, 100));
    KRUITestLog::clear();
    // The first paint, with the flag down, shows that the text comes from the flag. The flag is
    // static and names no layout, so this one paints the text though nothing was dragged over it.
    layout->onAfterPaintChildren(driver);
    EXPECT_TRUE(KRUITestLog::withPrefix("text:").empty());
    KRFlowLayout::s_lastMove_removeGhost = true;
    layout->onAfterPaintChildren(driver);
    EXPECT_EQ(KRUITestLog::withPrefix("text:"), std::vector<std::string>{"text:30,5:wouldRemoveGhost"});
}

// ---- Docking ----

// A user-resizable column of three children (a short, b tall, c short) as
// the main frame's content.
class KRFlowLayoutDockingTest : public KRUITest {
protected:
    // The children are placed by hand with gaps of 3: a from 0 to 50, b from 53 to 253, c from 256
    // to 306. The column is empty from there to 400, which gives the docking test a position past
    // the last child.
    void SetUp() override {
        KRUITest::SetUp();
        resetEditState();
        mgrPeer().modelScreen = true;
        main = new KRMainFrame();
        main->setDebugString(KRStringC("main"));
        main->setSize(KRPixSize(400, 400));
        root().addChild(main.get(), -1);
        mgr().setMainFrame(main.get());
        column = new KRFlowLayout();
        column->setDebugString(KRStringC("column"));
        column->setOrientation(1);
        column->setFlowLayoutMode(kKRFlowLayout_UserResizable);
        column->setSize(KRPixSize(400, 400));
        main->setMainComponent(column.get());
        a = addItem("a", 0, 50);
        b = addItem("b", 53, 200);
        c = addItem("c", 256, 50);
    }
    void TearDown() override {
        // The context of a move is a raw pointer in a static, so a test that stops in the middle
        // of a move leaves it behind. Deleting null does nothing, so a finished move needs no
        // check.
        delete KRUIComponentsInternal::s_dockingContext;
        KRUIComponentsInternal::s_dockingContext = nullptr;
        a = b = c = nullptr;
        column = nullptr;
        main = nullptr;
        resetEditState();
        KRUITest::TearDown();
    }
    Ptr addItem(const char* name, int top, int height) {
        Ptr item = namedComponent(name);
        item->setPosition(KRVec2i(0, top));
        item->setSize(KRPixSize(400, height));
        column->addChild(item.get(), -1);
        return item;
    }
    std::string columnTree() const { return describeTree(column.get()); }
    // The mouse at y in the column; the moving component gets the move in
    // its own coordinates.
    void moveTo(KRUIComponent& moving, int y) {
        // The model mouse and the event position both come from this one screen point, the latter
        // less the moving component's own origin, so they agree wherever the component floats.
        const KRVec2i screen = mgrPeer().componentToScreenPos(column.get(), KRVec2i(200, y));
        mgrPeer().mouse = screen;
        KRMouseEvent e(kKRMouseEvent_Drag, kKRMouseButton_Left,
                       screen - mgrPeer().componentToScreenPos(&moving, KRVec2i()));
        e.setModifiers(kKRModifierControl | kKRModifierAlt);
        moving.doMoveComp(e);
    }
    static KRDockingContext* context() { return KRUIComponentsInternal::s_dockingContext; }

    KRCountedPtr<KRMainFrame> main;
    KRCountedPtr<KRFlowLayout> column;
    Ptr a;
    Ptr b;
    Ptr c;
};

TEST_F(KRFlowLayoutDockingTest, StartAcceptsAndDetachesOnlyWhenUserResizable) {
    for (_KRFlowLayoutMode mode : {kKRFlowLayout_Sequential, kKRFlowLayout_UserResizable}) {
        column->setFlowLayoutMode(mode);
        // A new event for each mode, so an accept given in one round cannot show up in the next.
        KRStartMoveDockedCompEvent start;
        column->onStartMoveDockedComp(start);
        const bool resizable = mode == kKRFlowLayout_UserResizable;
        EXPECT_EQ(start.getAccept(), resizable);
        EXPECT_EQ(start.getDetachNow(), resizable);
    }
}

TEST_F(KRFlowLayoutDockingTest, OtherModesLetTheMoveClimb) {
    column->setFlowLayoutMode(kKRFlowLayout_Proportional);
    KRDockingContext docking;
    docking.m_ghostComp = namedComponent("dock-ghost-comp");
    KRMovingDockEvent move(&docking);
    // Handled and, below, the ghost flag are raised beforehand, so the checks show that the column
    // clears them and not merely that they were never set.
    move.setHandled(true);
    move.setMousePos(KRVec2i(10, 60));
    KRFlowLayout::s_lastMove_removeGhost = true;
    column->onMovingDockComp(move);
    EXPECT_FALSE(move.getHandled());
    EXPECT_FALSE(KRFlowLayout::s_lastMove_removeGhost);
    EXPECT_EQ(columnTree(), "column[a b c]");
}

// Out into a floating frame at once, the ghost over b's top, gone over
// b's middle, at the end under the last child, then the drop at b's top.
TEST_F(KRFlowLayoutDockingTest, TheGhostTakesASlotAndTheDropReplacesIt) {
    KRMouseEvent grab(kKRMouseEvent_DragStart, kKRMouseButton_Left, KRVec2i(5, 5));
    grab.setPressPosition(KRVec2i(5, 5));
    ASSERT_TRUE(c->startMoveComp(grab, false));
    EXPECT_NE(dynamic_cast<KRFloatingFrame*>(c->getParent()), nullptr);
    EXPECT_EQ(columnTree(), "column[a b]");

    // 63 is 10 pixels below b's top at 53, near enough to its start for a slot before b.
    moveTo(*c, 63);
    EXPECT_EQ(columnTree(), "column[a ghost b]");
    EXPECT_TRUE(context()->m_ghostComp->isVisible());
    EXPECT_EQ(context()->m_lastTarget.get(), column.get());
    // Still inside the ghost's band: nothing moves.
    context()->m_ghostComp->setPosition(KRVec2i(0, 53));
    moveTo(*c, 70);
    EXPECT_EQ(columnTree(), "column[a ghost b]");

    // The test sets the geometry itself before this move: b back at 53 and the ghost out of the
    // way at 400. Then 150 falls near b's middle, 53 + 100 = 153, where the ghost is taken out and
    // the flag says so.
    b->setPosition(KRVec2i(0, 53));
    context()->m_ghostComp->setPosition(KRVec2i(0, 400));
    moveTo(*c, 150);
    EXPECT_EQ(columnTree(), "column[a b]");
    EXPECT_TRUE(KRFlowLayout::s_lastMove_removeGhost);

    moveTo(*c, 390);
    EXPECT_EQ(columnTree(), "column[a b ghost]");
    EXPECT_FALSE(KRFlowLayout::s_lastMove_removeGhost);

    context()->m_ghostComp->setPosition(KRVec2i(0, 400));
    moveTo(*c, 60);
    EXPECT_EQ(columnTree(), "column[a ghost b]");

    // The drop puts c at the ghost's index and ends the context, so context() is null from here on
    // and the ghost can no longer be reached through it.
    c->endMoveComp();
    EXPECT_EQ(context(), nullptr);
    EXPECT_EQ(columnTree(), "column[a c b]");
    EXPECT_EQ(c->getParent(), column.get());
}

}  // namespace
