// Docking as a state machine on recording peers and a model screen (a
// component's screen point is the sum of its and its ancestors' positions):
// the docking events, the drag's start, moves and drop, with the component
// tree checked after each step.

#include "KRUITestEnv.h"

#include "framework/math/KRColor4ub.h"
#include "framework/ui/KRDoDockEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMovingDockEvent.h"
#include "framework/ui/KRMovingDockedCompOutsideEvent.h"
#include "framework/ui/KRStartMoveDockedCompEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRDockGhostComp.h"
#include "framework/ui/layouts/KRDockingContext.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"

#include <map>
#include <memory>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

constexpr int kSlot = 50;

// A column that takes part in docking the way an editable flow layout does:
// it lets its children go (at once into a frame with detachNow), shows the
// ghost in the slot nearest the mouse (children stacked every kSlot pixels)
// and puts the moving component in the ghost's place at the drop.
class DockColumn : public KRUIComponent {
public:
    explicit DockColumn(const char* name) { setDebugString(KRStringC(name)); }

    bool accepts = true;
    bool detachNow = false;
    int moves = 0;

    void onStartMoveDockedComp(KRStartMoveDockedCompEvent& event) override {
        event.setAccept(accepts);
        event.setDetachNow(accepts && detachNow);
    }
    void onMovingDockComp(KRMovingDockEvent& event) override {
        ++moves;
        lastMouse = event.getMousePos();
        KRUIComponent* ghost = event.getDockingContext()->m_ghostComp.get();
        const int y = event.getMousePos().y;
        if (y % kSlot > 20) {
            if (ghost->getParent() == this) {
                removeChild(ghost);
            }
            return;
        }
        const int slot = y / kSlot;
        if (ghost->getParent() != this || findChild(ghost) != slot) {
            addChild(ghost, slot < getNumChildren() ? slot : -1);
            ghost->setPosition(KRVec2i(0, slot * kSlot));
        }
        event.setHandled(true);
        event.setPlaced(true);
    }
    void onDoDockComp(KRDoDockEvent& event) override { event.getDockingContext()->replaceGhostCompByMovingComp(); }

    KRVec2i lastMouse;
};

// Makes plain components as the widgets of parameters, and knows which
// components are widgets.
class CopyFactory : public KRUIWidgetFactory {
public:
    KRUIComponent* createWidget(KRExecutiveLayerObject* object) override {
        auto* copy = new KRUIComponent();
        copy->setDebugString(KRStringC("copy"));
        objects[copy] = object;
        ++made;
        return copy;
    }
    bool getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const override {
        const auto it = objects.find(component);
        object = it != objects.end() ? it->second : nullptr;
        return it != objects.end();
    }
    std::map<const KRUIComponent*, KRExecutiveLayerObject*> objects;
    int made = 0;
};

class KRDockingTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        mgrPeer().modelScreen = true;
        root().setDebugString(KRStringC("root"));
        main = new KRMainFrame();
        main->setDebugString(KRStringC("main"));
        main->setSize(KRPixSize(400, 300));
        root().addChild(main.get(), -1);
        mgr().setMainFrame(main.get());
        column = new DockColumn("column");
        column->setSize(KRPixSize(400, 300));
        main->setMainComponent(column.get());
        a = addItem("a", 0);
        b = addItem("b", 1);
        m_previousFactory = KRUIWidgetFactory::install(&factory);
    }
    void TearDown() override {
        KRUIWidgetFactory::install(m_previousFactory);
        delete KRUIComponentsInternal::s_dockingContext;
        KRUIComponentsInternal::s_dockingContext = nullptr;
        a = b = nullptr;
        column = nullptr;
        main = nullptr;
        KRUITest::TearDown();
    }

    Ptr addItem(const char* name, int slot) {
        Ptr item = namedComponent(name);
        item->setPosition(KRVec2i(0, slot * kSlot));
        item->setSize(KRPixSize(100, 40));
        column->addChild(item.get(), -1);
        return item;
    }
    std::string tree() { return describeTree(&root()); }
    static KRDockingContext* context() { return KRUIComponentsInternal::s_dockingContext; }

    // Ctrl+Alt drag start at pos in the component.
    static bool start(KRUIComponent& c, KRVec2i pos, bool allowCopy = true) {
        KRMouseEvent e(kKRMouseEvent_DragStart, kKRMouseButton_Left, pos);
        e.setPressPosition(pos);
        e.setModifiers(kKRModifierControl | kKRModifierAlt);
        return c.startMoveComp(e, allowCopy);
    }
    // The mouse goes to the screen point; the component holding the drag
    // gets the move in its own coordinates.
    void moveTo(KRUIComponent& c, KRVec2i screen, KRModifierFlags keys = kKRModifierControl | kKRModifierAlt) {
        mgrPeer().mouse = screen;
        KRMouseEvent e(kKRMouseEvent_Drag, kKRMouseButton_Left, screen - mgrPeer().componentToScreenPos(&c, KRVec2i()));
        e.setModifiers(keys);
        c.doMoveComp(e);
        EXPECT_TRUE(e.isConsumed());
    }

    CopyFactory factory;
    KRCountedPtr<KRMainFrame> main;
    KRCountedPtr<DockColumn> column;
    Ptr a;
    Ptr b;

private:
    KRUIWidgetFactory* m_previousFactory = nullptr;
};

// ---- The events ----

TEST_F(KRDockingTest, EventsCopyTheirFieldsAndDefaultHandlersRefuseAndClimb) {
    KRDockingContext ctx;
    KRMovingDockEvent move(&ctx);
    move.setMouseScreenPos(KRVec2i(1, 2));
    move.setMousePos(KRVec2i(3, 4));
    move.setMovingCompPos(KRVec2i(5, 6));
    move.setShiftHeld(true);
    move.setHandled(true);
    move.setPlaced(true);
    std::unique_ptr<KRTyped> clone(move.copyClone());
    auto* copy = dynamic_cast<KRMovingDockEvent*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDockingContext(), &ctx);
    EXPECT_EQ(copy->getMouseScreenPos(), KRVec2i(1, 2));
    EXPECT_EQ(copy->getMousePos(), KRVec2i(3, 4));
    EXPECT_EQ(copy->getMovingCompPos(), KRVec2i(5, 6));
    EXPECT_TRUE(copy->getShiftHeld() && copy->getHandled() && copy->getPlaced());

    KRDoDockEvent drop(&ctx);
    std::unique_ptr<KRTyped> dropClone(drop.copyClone());
    auto* dropCopy = dynamic_cast<KRDoDockEvent*>(dropClone.get());
    ASSERT_NE(dropCopy, nullptr);
    EXPECT_EQ(dropCopy->getDockingContext(), &ctx);
    EXPECT_FALSE(dropCopy->getHandled());
    EXPECT_STREQ(KRDoDockEvent().getClassType()->getName(), "KRDoDockEvent");

    KRUIComponent plain;
    KRStartMoveDockedCompEvent startEvent(&ctx);
    plain.onStartMoveDockedComp(startEvent);
    EXPECT_FALSE(startEvent.getAccept());
    EXPECT_FALSE(startEvent.getDetachNow());
    KRMovingDockEvent unhandled(&ctx);
    plain.onMovingDockComp(unhandled);
    EXPECT_FALSE(unhandled.getHandled());
}

TEST_F(KRDockingTest, DefaultDropPlacesTheMovingComponentOnlyWhenBothAreChildren) {
    KRUIComponent parent;
    KRDockingContext ctx;
    ctx.m_movingComp = a;
    ctx.m_ghostComp = new KRDockGhostComp();
    ctx.m_ghostComp->setPosition(KRVec2i(7, 8));
    ctx.m_ghostComp->setSize(KRPixSize(30, 20));
    parent.addChild(ctx.m_ghostComp.get(), -1);

    // Not the ghost's parent's drop: the ghost only goes.
    KRDoDockEvent drop(&ctx);
    column->onDoDockComp(drop);
    EXPECT_EQ(ctx.m_ghostComp->getParent(), nullptr);
    EXPECT_EQ(a->getPosition(), KRVec2i(0, 0));

    parent.addChild(ctx.m_ghostComp.get(), -1);
    parent.addChild(a.get(), -1);
    parent.onDoDockComp(drop);
    EXPECT_EQ(a->getPosition(), KRVec2i(7, 8));
    EXPECT_EQ(a->getSize(), KRPixSize(30, 20));
    EXPECT_EQ(ctx.m_ghostComp->getParent(), nullptr);
    EXPECT_EQ(a->getParent(), &parent);
}

// The outside notice lets the ghost go, not the moving component.
TEST_F(KRDockingTest, OutsideNoticeRemovesTheGhostAndKeepsTheMovingComponent) {
    KRDockingContext ctx;
    ctx.m_movingComp = b;
    ctx.m_ghostComp = new KRDockGhostComp();
    column->addChild(ctx.m_ghostComp.get(), -1);
    KRMovingDockedCompOutsideEvent outside(&ctx);
    column->KRUIComponent::onMovingDockedCompOutside(outside);
    EXPECT_EQ(describeTree(column.get()), "column[a b]");
}

TEST_F(KRDockingTest, GhostDrawsAGreyOutlineAndIgnoresTheMouse) {
    struct Driver : KRRecordingPaintDriver {
        Driver() : KRRecordingPaintDriver(KRPixSize(50, 50)) {}
        void drawRectangle(const KRVec2i& p, const KRPixSize& s) override {
            const KRColor4ub c = getColor();
            KRUITestLog::add(
                KRStringC::SPrintf("rect:%d,%d,%dx%d:%d,%d,%d,%d", p.x, p.y, s.width, s.height, c.r, c.g, c.b, c.a)
                    .c_str());
        }
    } driver;
    KRDockGhostComp ghost;
    ghost.setSize(KRPixSize(30, 20));
    KRPaintEvent paint;
    ghost.onPaint(driver, paint);
    EXPECT_EQ(KRUITestLog::withPrefix("rect:"), std::vector<std::string>{"rect:0,0,30x20:200,200,200,128"});
    EXPECT_TRUE(KRUITestLog::withPrefix("fill:").empty());
    EXPECT_STREQ(ghost.getDebugString().c_str(), "dock-ghost-comp");
}

// ---- The drag ----

TEST_F(KRDockingTest, DragOutFloatsThenBackInShowsTheGhostAndDocks) {
    ASSERT_TRUE(start(*b, KRVec2i(10, 10)));
    ASSERT_NE(context(), nullptr);
    EXPECT_TRUE(KRUIComponent::isInMovingContext());
    EXPECT_EQ(tree(), "root[main[column[a b]]]");
    EXPECT_EQ(context()->m_grabScreenPos, KRVec2i(10, 60));
    EXPECT_EQ(context()->m_ghostComp->getKeySize(kKRKeySize_Preferred), KRPixSize(100, 40));
    EXPECT_EQ(context()->m_ghostComp->getSize(), KRPixSize(100, 40));
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), b.get());
    EXPECT_FALSE(start(*a, KRVec2i(1, 1))) << "one drag at a time";

    // Out of the column and of the main frame: a floating frame appears and
    // follows the mouse, the grabbed point under it.
    moveTo(*b, KRVec2i(500, 500));
    EXPECT_EQ(tree(), "root[main[column[a]] [b]]");
    KRFrame* frame = context()->m_floatingFrame.get();
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(dynamic_cast<KRFloatingFrame*>(frame), nullptr);
    EXPECT_EQ(frame->getFrameStyle(), 38);
    EXPECT_EQ(frame->getOnTopOf(), main.get());
    EXPECT_EQ(frame->getPosition(), KRVec2i(490, 490));
    EXPECT_EQ(frame->getSize(), KRPixSize(100, 40));
    EXPECT_EQ(b->getPosition(), KRVec2i(0, 0));
    EXPECT_EQ(context()->m_lastTarget.get(), nullptr);
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), b.get());

    // Back in, near the second slot: the ghost shows the place.
    moveTo(*b, KRVec2i(50, 55));
    EXPECT_EQ(tree(), "root[main[column[a ghost]] [b]]");
    EXPECT_EQ(column->lastMouse, KRVec2i(50, 55));
    EXPECT_EQ(context()->m_lastTarget.get(), column.get());
    EXPECT_EQ(frame->getPosition(), KRVec2i(40, 45));

    // In the middle of a child: the ghost goes again and nobody holds the
    // drag.
    moveTo(*b, KRVec2i(50, 30));
    EXPECT_EQ(tree(), "root[main[column[a]] [b]]");
    EXPECT_EQ(context()->m_lastTarget.get(), nullptr);

    // Back to the first slot, then the drop: the component takes the ghost's
    // place and its emptied frame goes.
    moveTo(*b, KRVec2i(50, 5));
    EXPECT_EQ(tree(), "root[main[column[ghost a]] [b]]");
    b->endMoveComp();
    EXPECT_EQ(tree(), "root[main[column[b a]]]");
    EXPECT_EQ(context(), nullptr);
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), nullptr);
}

TEST_F(KRDockingTest, DetachNowFloatsAtOnceWhereTheComponentWas) {
    column->detachNow = true;
    ASSERT_TRUE(start(*b, KRVec2i(10, 10)));
    EXPECT_EQ(tree(), "root[main[column[a]] [b]]");
    EXPECT_EQ(context()->m_floatingFrame->getPosition(), KRVec2i(0, 50));
    EXPECT_EQ(context()->m_startParent.get(), context()->m_floatingFrame.get());
}

TEST_F(KRDockingTest, DockedMoveOutsideItsParentRemovesTheGhostThere) {
    ASSERT_TRUE(start(*b, KRVec2i(10, 10)));
    // Still docked, over the first slot: the parent is the first target.
    moveTo(*b, KRVec2i(20, 10));
    EXPECT_EQ(tree(), "root[main[column[ghost a b]]]");
    EXPECT_EQ(column->lastMouse, KRVec2i(20, 10));
    // Out of the column: the ghost leaves it before the next target is
    // searched; nothing is there, so the component floats.
    moveTo(*b, KRVec2i(450, 10));
    EXPECT_EQ(tree(), "root[main[column[a]] [b]]");
    b->endMoveComp();
    EXPECT_EQ(tree(), "root[main[column[a]] [b]]") << "no target: it stays floating";
}

TEST_F(KRDockingTest, CtrlAloneFloatsWithoutSearchAndKeepsTheLastTarget) {
    ASSERT_TRUE(start(*b, KRVec2i(10, 10)));
    moveTo(*b, KRVec2i(500, 500));
    moveTo(*b, KRVec2i(50, 5));
    const int moves = column->moves;
    moveTo(*b, KRVec2i(600, 600), kKRModifierControl);
    EXPECT_EQ(column->moves, moves) << "no target searched";
    EXPECT_EQ(context()->m_lastTarget.get(), column.get());
    EXPECT_EQ(context()->m_floatingFrame->getPosition(), KRVec2i(590, 590));
    b->endMoveComp();
    EXPECT_EQ(tree(), "root[main[column[b a]]]");
}

TEST_F(KRDockingTest, RefusedStartWithoutCopyChangesNothing) {
    column->accepts = false;
    EXPECT_FALSE(start(*b, KRVec2i(1, 1))) << "not a widget";
    factory.objects[b.get()] = nullptr;
    EXPECT_FALSE(start(*b, KRVec2i(1, 1), false)) << "copies not allowed";
    Ptr loose = namedComponent("loose");
    factory.objects[loose.get()] = nullptr;
    EXPECT_FALSE(start(*loose, KRVec2i(1, 1))) << "nowhere to move from";
    EXPECT_EQ(context(), nullptr);
    EXPECT_EQ(factory.made, 0);
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), nullptr);
    EXPECT_EQ(tree(), "root[main[column[a b]]]");
}

TEST_F(KRDockingTest, RefusedWidgetDragsAFloatingCopyThatFollowsTheMouse) {
    column->accepts = false;
    factory.objects[b.get()] = nullptr;
    ASSERT_TRUE(start(*b, KRVec2i(10, 10)));
    EXPECT_EQ(tree(), "root[main[column[a b]] [copy]]");
    KRUIComponent* copy = context()->m_movingComp.get();
    EXPECT_EQ(copy->getSize(), KRPixSize(100, 40));
    KRFrame* frame = context()->m_floatingFrame.get();
    EXPECT_EQ(frame->getPosition(), KRVec2i(0, 50));
    // The pressed widget keeps the capture and gets the moves; the copy's
    // frame follows the mouse.
    moveTo(*b, KRVec2i(300, 280));
    EXPECT_EQ(frame->getPosition(), KRVec2i(290, 270));
    EXPECT_EQ(b->getPosition(), KRVec2i(0, 50));
    b->endMoveComp();
    EXPECT_EQ(tree(), "root[main[column[a b]] [copy]]");
}

TEST_F(KRDockingTest, ComponentOfAFloatingFrameMovesItsFrameWithoutAStartEvent) {
    KRFloatingFrame* frame = mgr().addInFloatingFrame(b.get(), true, true);
    frame->setFramePosition(KRVec2i(200, 200));
    column->accepts = false;
    ASSERT_TRUE(start(*b, KRVec2i(5, 5), false));
    EXPECT_EQ(context()->m_floatingFrame.get(), frame);
    moveTo(*b, KRVec2i(250, 260), kKRModifierControl);
    EXPECT_EQ(frame->getPosition(), KRVec2i(245, 255));
    b->endMoveComp();
    EXPECT_EQ(tree(), "root[main[column[a]] [b]]");
}

// A target that handled the moves but does not take the component at the
// drop leaves it floating: its frame is not removed with it.
TEST_F(KRDockingTest, DropThatDoesNotTakeTheComponentKeepsItsFrame) {
    struct Keeper : DockColumn {
        Keeper() : DockColumn("keeper") {}
        void onDoDockComp(KRDoDockEvent& event) override { KRUIComponent::onDoDockComp(event); }
    };
    KRCountedPtr<Keeper> keeper = new Keeper();
    keeper->setSize(KRPixSize(400, 300));
    main->setMainComponent(keeper.get());
    keeper->addChild(a.get(), -1);
    ASSERT_TRUE(start(*a, KRVec2i(1, 1)));
    moveTo(*a, KRVec2i(500, 500));
    moveTo(*a, KRVec2i(10, 5));
    EXPECT_EQ(tree(), "root[main[keeper[ghost]] [a]]");
    a->endMoveComp();
    EXPECT_EQ(tree(), "root[main[keeper] [a]]");
}

}  // namespace
