// Key sizes (fixed, cached, invalidated), fit, the default layout and the
// layout pass.

#include "KRUITestEnv.h"

#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <algorithm>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// A leaf whose preferred size is computed, counting the computations.
class SizedLeaf : public KRUIComponent {
public:
    SizedLeaf(int w, int h) : m_preferred(w, h) {}
    // Every call is counted, whatever the kind. The requested dimensions come as bits, 1 for the
    // width and 2 for the height: 3 asks for both, 2 for the height alone.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override {
        ++computations;
        lastDimensions = dimensions;
        if (kind != kKRKeySize_Preferred) {
            return KRUIComponent::computeKeySize(out, kind, dimensions);
        }
        // Both dimensions are written even if only one was asked for; the caller has to leave a
        // fixed one as it is.
        out = m_preferred;
        return true;
    }
    // Changes the source value only. A cached size stays in use until the caller also calls
    // invalidateKeySize().
    void setPreferred(int w, int h) { m_preferred = KRPixSize(w, h); }
    int computations = 0;
    int lastDimensions = -1;

private:
    KRPixSize m_preferred;
};

// A row: the preferred size is the sum of the children's widths and the
// largest height; the layout puts them side by side at their preferred
// sizes.
class Row : public KRUIComponent {
public:
    // With children of 40x10 and 25x18 this gives 65x18. Children are asked through getKeySize(),
    // so their own cached or fixed sizes are respected.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override {
        if (kind != kKRKeySize_Preferred) {
            return KRUIComponent::computeKeySize(out, kind, dimensions);
        }
        out = KRPixSize(0, 0);
        for (int i = 0; i < getNumChildren(); ++i) {
            const KRPixSize& size = getChild(i)->getKeySize(kKRKeySize_Preferred);
            out.width += size.width;
            out.height = std::max(out.height, size.height);
        }
        return true;
    }
    // Uses the same preferred sizes as computeKeySize(), so a row of that size holds its children
    // exactly: children 40 and 25 wide start at 0 and 40.
    void layout() override {
        int x = 0;
        for (int i = 0; i < getNumChildren(); ++i) {
            KRUIComponent* child = getChild(i);
            child->setPosition_internal(KRVec2i(x, 0), 0);
            child->setSize_internal(child->getKeySize(kKRKeySize_Preferred), 0);
            x += child->getSize().width;
        }
    }
};

using KRUIComponentLayout = KRUITest;

TEST_F(KRUIComponentLayout, KeySizesAreCachedFixedAndInvalidated) {
    Ptr parent(new KRUIComponent());
    SizedLeaf* leaf = new SizedLeaf(40, 10);
    parent->addChild(leaf, -1);

    // Computed once, then read from the cache; the only child passes its
    // size up.
    EXPECT_EQ(parent->getKeySize(kKRKeySize_Preferred), KRPixSize(40, 10));
    EXPECT_EQ(leaf->computations, 1);
    // Nothing is fixed yet, so both dimensions are requested at once.
    EXPECT_EQ(leaf->lastDimensions, 3);
    EXPECT_EQ(parent->getKeySize(kKRKeySize_Preferred), KRPixSize(40, 10));
    EXPECT_EQ(leaf->computations, 1);

    // Invalidation climbs as far as the sizes were valid and marks for
    // layout.
    parent->setFlag(KRUIComponent::kFlagLayoutPending, false);
    // The new value has no effect by itself; the invalidation that follows makes the parent ask
    // again.
    leaf->setPreferred(50, 10);
    leaf->invalidateKeySize(kKRKeySize_Preferred);
    EXPECT_FALSE(parent->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_TRUE(parent->hasFlag(KRUIComponent::kFlagLayoutPending));
    EXPECT_EQ(parent->getKeySize(kKRKeySize_Preferred), KRPixSize(50, 10));

    // A fixed dimension is never computed again; both fixed, invalidation
    // leaves the kind valid; one fixed, both valid bits go.
    leaf->setKeySize(kKRKeySize_Preferred, 0, 70, true, false);
    // The width is fixed at 70 by now, but the height is not, so the kind as a whole becomes
    // invalid.
    leaf->invalidateKeySize(kKRKeySize_Preferred);
    EXPECT_FALSE(leaf->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_FALSE(leaf->isKeySizeValid(kKRKeySize_Preferred, 1));
    leaf->computations = 0;
    // The leaf computes 50x10, but the fixed width of 70 wins and only the height of 10 is taken.
    EXPECT_EQ(leaf->getKeySize(kKRKeySize_Preferred), KRPixSize(70, 10));
    EXPECT_EQ(leaf->lastDimensions, 2);
    leaf->setKeySize(kKRKeySize_Preferred, KRPixSize(70, 12), true, false);
    leaf->invalidateKeySize(kKRKeySize_Preferred);
    EXPECT_TRUE(leaf->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_TRUE(leaf->isKeySizeValid(kKRKeySize_Preferred, 1));
}

// One call of setKeySize(): the size stored before, the arguments, the size read back, and whether
// the parent is marked for layout.
struct SetKeySizeCase {
    KRPixSize stored;
    KRPixSize set;
    bool fix;
    bool scale;
    KRPixSize expected;
    bool parentTold;
};

TEST_F(KRUIComponentLayout, SetKeySizeTable) {
    // With a factor of 1.5, a scaled 100x20 becomes 150x30. The value -1 stands for no size and is
    // not multiplied.
    KRUIComponentsInternal::s_UIScalingFactor = 1.5f;
    const SetKeySizeCase cases[] = {
        {KRPixSize(0, 0), KRPixSize(100, 20), false, true, KRPixSize(150, 30), true},
        {KRPixSize(0, 0), KRPixSize(-1, 20), false, true, KRPixSize(-1, 30), true},
        {KRPixSize(0, 0), KRPixSize(100, 20), false, false, KRPixSize(100, 20), true},
        {KRPixSize(10, 10), KRPixSize(10, 10), true, false, KRPixSize(10, 10), false},
        {KRPixSize(10, 10), KRPixSize(10, 10), false, false, KRPixSize(10, 10), false},
    };
    for (const SetKeySizeCase& c : cases) {
        Ptr parent(new KRUIComponent());
        KRUIComponent* child = new KRUIComponent();
        parent->addChild(child, -1);
        child->setKeySize(kKRKeySize_Preferred, c.stored, false, false);
        // Makes the parent's cached size valid. Invalidation climbs only through valid sizes, so
        // without this read the parent might not be told at all.
        parent->getKeySize(kKRKeySize_Preferred);
        // Clears the mark that the setup has left, so that only the call under test can set it
        // again.
        parent->setFlag(KRUIComponent::kFlagLayoutPending, false);
        child->setKeySize(kKRKeySize_Preferred, c.set, c.fix, c.scale);
        EXPECT_EQ(child->getKeySize(kKRKeySize_Preferred), c.expected);
        // Setting the values already stored does not disturb the parent, even when the call newly
        // fixes them; the fix itself is still recorded, as the next check shows.
        EXPECT_EQ(parent->hasFlag(KRUIComponent::kFlagLayoutPending), c.parentTold);
        EXPECT_EQ(child->isKeySizeFixed(kKRKeySize_Preferred, 0), c.fix);
    }
}

// A component without children or sizes reports -1 for minimum and maximum but 0 for the preferred
// size, and that 0 is not cached as valid.
TEST_F(KRUIComponentLayout, DefaultKeySizesAndHiddenComponents) {
    Ptr plain(new KRUIComponent());
    EXPECT_EQ(plain->getKeySize(kKRKeySize_Minimum), KRPixSize(-1, -1));
    EXPECT_EQ(plain->getKeySize(kKRKeySize_Maximum), KRPixSize(-1, -1));
    EXPECT_EQ(plain->getKeySize(kKRKeySize_Preferred), KRPixSize(0, 0));
    EXPECT_FALSE(plain->isKeySizeValid(kKRKeySize_Preferred, 0));

    Ptr hidden(new SizedLeaf(30, 30));
    // A hidden component counts as 0 in each dimension that is not fixed. Only the height is fixed
    // here, so the minimum reads 0x25, and the leaf's 30x30 is ignored.
    hidden->setKeySize(kKRKeySize_Minimum, 1, 25, true, false);
    hidden->setVisible(false);
    EXPECT_EQ(hidden->getKeySize(kKRKeySize_Preferred), KRPixSize(0, 0));
    EXPECT_EQ(hidden->getKeySize(kKRKeySize_Minimum), KRPixSize(0, 25));
    EXPECT_EQ(hidden->getKeySize(kKRKeySize_Maximum, 0), 0);
}

struct FitCase {
    KRPixSize preferred;
    KRPixSize minimum;
    KRPixSize expected;
};

// The fallback works for each dimension alone. In the first case the missing width comes from the
// minimum, 30, while the height keeps 50; in the second the minimum has no width either, so it
// becomes 1.
TEST_F(KRUIComponentLayout, FitFallsBackToTheMinimumThenToOne) {
    const FitCase cases[] = {
        {KRPixSize(-1, 50), KRPixSize(30, 10), KRPixSize(30, 50)},
        {KRPixSize(-1, 50), KRPixSize(-1, 10), KRPixSize(1, 50)},
        {KRPixSize(20, 40), KRPixSize(5, 5), KRPixSize(20, 40)},
    };
    for (const FitCase& c : cases) {
        Ptr component(new KRUIComponent());
        component->setKeySize(kKRKeySize_Preferred, c.preferred, true, false);
        component->setKeySize(kKRKeySize_Minimum, c.minimum, true, false);
        component->fit();
        EXPECT_EQ(component->getSize(), c.expected);
    }
}

// Sizes travel up and geometry travels down: the leaves make the row 65x18, the frame takes that
// from its only child, and the layout pass then gives the row the frame's size and places the
// leaves.
TEST_F(KRUIComponentLayout, TwoLevelLayoutFitsTheSumOfItsChildren) {
    Ptr frame(new KRLoggingComponent("frame"));
    Row* row = new Row();
    row->setDebugString(KRStringC("row"));
    SizedLeaf* a = new SizedLeaf(40, 10);
    SizedLeaf* b = new SizedLeaf(25, 18);
    row->addChild(a, -1);
    row->addChild(b, -1);
    frame->addChild(row, -1);
    root().addChild(frame, -1);
    // The pass does not choose the frame's size, so the frame is fitted first.
    frame->fit();
    EXPECT_EQ(frame->getSize(), KRPixSize(65, 18));
    mgr().validateAllLayouts(false);
    EXPECT_EQ(row->getSize(), KRPixSize(65, 18));
    EXPECT_EQ(b->getPosition(), KRVec2i(40, 0));
    EXPECT_EQ(b->getSize(), KRPixSize(25, 18));
    EXPECT_FALSE(frame->hasFlag(KRUIComponent::kFlagLayoutPending));
    EXPECT_FALSE(b->hasFlag(KRUIComponent::kFlagLayoutPending));
    // A pass called with false asks no repaint, unlike the one called with true below.
    EXPECT_EQ(KRUITestLog::count("repaint:frame"), 0);

    // A change below marks the way up; the next pass lays out again.
    KRUITestLog::clear();
    b->setPreferred(35, 18);
    // The leaf is two levels down, and the mark still has to reach the frame. The new width is 40
    // + 35 = 75.
    b->invalidateKeySize(kKRKeySize_Preferred);
    EXPECT_TRUE(frame->hasFlag(KRUIComponent::kFlagLayoutPending));
    frame->fit();
    mgr().validateAllLayouts(true);
    EXPECT_EQ(frame->getSize(), KRPixSize(75, 18));
    EXPECT_EQ(row->getSize(), KRPixSize(75, 18));
    EXPECT_EQ(KRUITestLog::count("layout:frame"), 1);
    EXPECT_GE(KRUITestLog::count("repaint:frame"), 1);
}

// The first child gets the whole area, and any later one shrinks to 0x0, whatever size it had. A
// free child is left out and keeps its position and size.
TEST_F(KRUIComponentLayout, DefaultLayoutFillsWithTheFirstChildOnly) {
    Ptr p(new KRUIComponent());
    p->setSize(KRPixSize(100, 80));
    Ptr first(new KRUIComponent()), second(new KRUIComponent()), free(new KRUIComponent());
    free->setIsFree(true);
    free->setPosition(KRVec2i(7, 7));
    free->setSize(KRPixSize(9, 9));
    second->setSize(KRPixSize(5, 5));
    for (KRUIComponent* c : {first.get(), second.get(), free.get()}) {
        p->addChild(c, -1);
    }
    p->layout();
    EXPECT_EQ(first->getSize(), KRPixSize(100, 80));
    EXPECT_EQ(second->getSize(), KRPixSize(0, 0));
    EXPECT_EQ(free->getSize(), KRPixSize(9, 9));
    EXPECT_EQ(free->getPosition(), KRVec2i(7, 7));

    // A free first child keeps its geometry; the second still gets (0, 0).
    Ptr q(new KRUIComponent());
    q->setSize(KRPixSize(50, 50));
    free->setPosition(KRVec2i(1, 1));
    q->addChild(free, -1);
    // This is the first child that is not free, yet it does not fill the parent: the place in the
    // list counts, and the free one already has the first.
    Ptr other(new KRUIComponent());
    other->setSize(KRPixSize(3, 3));
    q->addChild(other, -1);
    q->layout();
    EXPECT_EQ(free->getSize(), KRPixSize(9, 9));
    EXPECT_EQ(other->getSize(), KRPixSize(0, 0));
}

// A position change only marks the component as pending. The layout pass leaves the mark alone;
// the return to the event loop pushes the position once, however many changes came before, and
// clears the mark.
TEST_F(KRUIComponentLayout, LayoutPassPushesRelativePositionsOnce) {
    Ptr frame(new KRLoggingComponent("frame"));
    Ptr child(new KRLoggingComponent("child"));
    frame->addChild(child, -1);
    root().addChild(frame, -1);
    mgr().validateAllLayouts(false);
    // Adding the components and the first pass have logged lines too; they must not enter the
    // counts.
    KRUITestLog::clear();
    child->setPosition(KRVec2i(4, 4));
    child->setPosition(KRVec2i(5, 5));
    mgr().validateAllLayouts(false);
    EXPECT_EQ(KRUITestLog::count("relativePos:child"), 0);
    KRBackInEventLoopEvent event;
    mgr().backInEventLoop(event);
    EXPECT_EQ(KRUITestLog::count("relativePos:child"), 1);
    EXPECT_FALSE(child->hasFlag(KRUIComponent::kFlagRelativePosPending));
}

}  // namespace
