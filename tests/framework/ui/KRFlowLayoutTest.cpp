// Layouts without a platform: margins and alignment bytes, the flow
// layout's four modes as a table of cases with the rectangles they give, the
// user-resizable mode across passes, and the key sizes a flow layout reports.

#include "KRUITestEnv.h"

#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/layouts/KRLayout.h"
#include "framework/ui/layouts/KRParentLayoutOption.h"
#include "framework/ui/widgets/KRSeparatorWidget.h"

#include <string>
#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

constexpr int U = -1;  // unbounded

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

Rect rectOf(KRUIComponent& c) { return {c.getPosition().x, c.getPosition().y, c.getSize().width, c.getSize().height}; }

// A leaf of fixed key sizes; alignment 0xFF means no layout options.
struct Child {
    KRPixSize preferred;
    KRPixSize minimum = KRPixSize(U, U);
    KRPixSize maximum = KRPixSize(U, U);
    // Negative means no ratio is asked for. The proportional mode then splits evenly: three such
    // children in 100 get 33, 33 and 34.
    float ratio = -1.0f;
    int alignment = 0xFF;
};

Ptr makeLeaf(const Child& wanted) {
    Ptr leaf(new KRUIComponent());
    leaf->setKeySize(kKRKeySize_Preferred, wanted.preferred, true, false);
    leaf->setKeySize(kKRKeySize_Minimum, wanted.minimum, true, false);
    leaf->setKeySize(kKRKeySize_Maximum, wanted.maximum, true, false);
    leaf->setParentSizeRatio(wanted.ratio);
    // 0 is an alignment of its own, which the table uses for centring, so the mark for no options
    // has to be another value. A leaf without options lands at the start of the cross axis.
    if (wanted.alignment != 0xFF) {
        leaf->getParentLayoutOptions(true)->setAlignment(static_cast<unsigned char>(wanted.alignment));
    }
    return leaf;
}

struct FlowCase {
    const char* name;
    int orientation;
    _KRFlowLayoutMode mode;
    int gap;
    // makeLayout casts the index to KRMarginEnum, so this order has to match the enum's values.
    int margins[4];  // left, right, top, bottom
    KRPixSize size;
    std::vector<Child> children;
    std::vector<Rect> expected;
};

// Only builds: no layout pass is called here, so a test that checks rectangles has to call
// layout() itself, while key sizes can be asked for at once.
KRCountedPtr<KRFlowLayout> makeLayout(const FlowCase& c) {
    KRCountedPtr<KRFlowLayout> layout(new KRFlowLayout());
    layout->setOrientation(c.orientation);
    layout->setFlowLayoutMode(c.mode);
    layout->setGap(c.gap);
    for (int m = 0; m < 4; ++m) {
        layout->setMargin(static_cast<KRMarginEnum>(m), c.margins[m]);
    }
    for (const Child& child : c.children) {
        // The temporary pointer from makeLeaf is gone at the end of this statement, so the
        // layout's own reference is what keeps the leaf alive.
        layout->addChild(makeLeaf(child).get(), -1);
    }
    layout->setSize(c.size);
    return layout;
}

const KRPixSize kPref10(10, 10);

// In the sequential cases an unbounded child gets the length less the gaps, divided by the number
// of children: 100 - 3 = 97 gives 48, also beside a child fixed at 30 and inside margins. The
// column gives (100 - 2) / 2 = 49. Across the flow the margins do come off: 40 - 2 - 4 = 34 cuts a
// preferred 50. The minimum is applied before the maximum, so 10 is raised to 30 and then cut to
// 25.
const std::vector<FlowCase>& flowCases() {
    // The proportional cases take off the gaps, then share by ratio: 203 - 3 = 200 gives 50 and
    // 150. Across, bottom is 40 - 10 - 4 = 26, while centring ignores the margin: (40 - 10) / 2 =
    // 15. The templated cases use fixed fractions: 60 and 20 in 100 become 75 and 25, and an
    // unbounded child beside two of 10 in 96 gets six eighths, 72, and they get 12 each. Two of 30
    // do not fit into 50, so they share it evenly.
    static const std::vector<FlowCase> cases = {
        {"sequential row shares the room among unbounded widths",
         0,
         kKRFlowLayout_Sequential,
         3,
         {0, 0, 0, 0},
         KRPixSize(100, 40),
         {{KRPixSize(U, 20)}, {KRPixSize(U, 20)}},
         {{0, 0, 48, 20}, {51, 0, 48, 20}}},
        {"sequential row inside margins, cross size cut to the room",
         0,
         kKRFlowLayout_Sequential,
         3,
         {5, 7, 2, 4},
         KRPixSize(100, 40),
         {{KRPixSize(U, U)}, {KRPixSize(30, 50)}},
         {{5, 2, 48, 34}, {56, 2, 30, 34}}},
        {"sequential minimum raises, maximum lowers and wins",
         0,
         kKRFlowLayout_Sequential,
         0,
         {0, 0, 0, 0},
         KRPixSize(200, 30),
         {{kPref10, KRPixSize(20, U)},
          {KRPixSize(80, 10), KRPixSize(U, U), KRPixSize(50, U)},
          {kPref10, KRPixSize(30, U), KRPixSize(25, U)}},
         {{0, 0, 20, 10}, {20, 0, 50, 10}, {70, 0, 25, 10}}},
        {"sequential column from the top and left margins",
         1,
         kKRFlowLayout_Sequential,
         2,
         {3, 0, 4, 0},
         KRPixSize(50, 100),
         {{KRPixSize(U, 10)}, {KRPixSize(20, U)}},
         {{3, 4, 47, 10}, {3, 16, 20, 49}}},
        {"sequential ignores alignment",
         0,
         kKRFlowLayout_Sequential,
         0,
         {0, 0, 1, 0},
         KRPixSize(100, 40),
         {{kPref10, KRPixSize(U, U), KRPixSize(U, U), -1.0f, 2}},
         {{0, 1, 10, 10}}},
        {"a child of maximum length 0 takes no place and no gap",
         0,
         kKRFlowLayout_Sequential,
         3,
         {0, 0, 0, 0},
         KRPixSize(100, 20),
         {{kPref10}, {kPref10, KRPixSize(U, U), KRPixSize(0, U)}, {kPref10}},
         {{0, 0, 10, 10}, {0, 0, 0, 0}, {13, 0, 10, 10}}},
        {"proportional ratios fill the length exactly",
         0,
         kKRFlowLayout_Proportional,
         3,
         {0, 0, 0, 0},
         KRPixSize(203, 40),
         {{kPref10, KRPixSize(U, U), KRPixSize(U, U), 0.25f}, {kPref10, KRPixSize(U, U), KRPixSize(U, U), 0.75f}},
         {{0, 0, 50, 10}, {53, 0, 150, 10}}},
        {"proportional alignment: end less the margin, centre without margins, start",
         0,
         kKRFlowLayout_Proportional,
         0,
         {0, 0, 0, 4},
         KRPixSize(100, 40),
         {{KRPixSize(U, 10), KRPixSize(U, U), KRPixSize(U, U), -1.0f, kKRAlign_Bottom},
          {KRPixSize(U, 10), KRPixSize(U, U), KRPixSize(U, U), -1.0f, 0},
          {KRPixSize(U, 10)}},
         {{0, 26, 33, 10}, {33, 15, 33, 10}, {66, 0, 34, 10}}},
        {"proportional column aligned right, whole cross room when unbounded",
         1,
         kKRFlowLayout_Proportional,
         0,
         {2, 3, 0, 0},
         KRPixSize(40, 100),
         {{KRPixSize(10, U), KRPixSize(U, U), KRPixSize(U, U), -1.0f, kKRAlign_Right},
          {KRPixSize(U, U), KRPixSize(U, U), KRPixSize(20, U)}},
         {{27, 0, 10, 50}, {2, 50, 20, 50}}},
        {"proportional: the room a capped child leaves goes to the free one",
         0,
         kKRFlowLayout_Proportional,
         0,
         {0, 0, 0, 0},
         KRPixSize(100, 20),
         {{KRPixSize(U, U)}, {KRPixSize(U, U), KRPixSize(U, U), KRPixSize(30, U), 0.5f}},
         {{0, 0, 69, 20}, {69, 0, 30, 20}}},
        {"proportional: no child can stretch",
         0,
         kKRFlowLayout_Proportional,
         0,
         {0, 0, 0, 0},
         KRPixSize(100, 20),
         {{KRPixSize(U, U), KRPixSize(30, U), KRPixSize(30, U)}, {KRPixSize(U, U), KRPixSize(20, U), KRPixSize(20, U)}},
         {{0, 0, 30, 20}, {30, 0, 20, 20}}},
        {"proportional: constraints leave no room for the free child",
         0,
         kKRFlowLayout_Proportional,
         0,
         {0, 0, 0, 0},
         KRPixSize(100, 20),
         {{KRPixSize(10, U), KRPixSize(70, U), KRPixSize(30, U)}, {KRPixSize(30, U)}},
         {{0, 0, 30, 20}, {30, 0, 50, 20}}},
        {"templated: one child gets half",
         0,
         kKRFlowLayout_Templated,
         3,
         {0, 0, 0, 0},
         KRPixSize(100, 20),
         {{kPref10}},
         {{0, 0, 50, 10}}},
        {"templated: two children split evenly",
         0,
         kKRFlowLayout_Templated,
         3,
         {0, 0, 0, 0},
         KRPixSize(103, 20),
         {{KRPixSize(30, 10)}, {KRPixSize(30, 10)}},
         {{0, 0, 50, 10}, {53, 0, 50, 10}}},
        {"templated: two children, three quarters and a quarter",
         0,
         kKRFlowLayout_Templated,
         0,
         {0, 0, 0, 0},
         KRPixSize(100, 20),
         {{KRPixSize(60, 10)}, {KRPixSize(20, 10)}},
         {{0, 0, 75, 10}, {75, 0, 25, 10}}},
        {"templated: three children, the unbounded one takes the rest",
         0,
         kKRFlowLayout_Templated,
         0,
         {0, 0, 0, 0},
         KRPixSize(96, 20),
         {{KRPixSize(U, 10)}, {kPref10}, {kPref10}},
         {{0, 0, 72, 10}, {72, 0, 12, 10}, {84, 0, 12, 10}}},
        {"templated: too little room falls back to proportional",
         0,
         kKRFlowLayout_Templated,
         0,
         {0, 0, 0, 0},
         KRPixSize(50, 20),
         {{KRPixSize(30, 10)}, {KRPixSize(30, 10)}},
         {{0, 0, 25, 10}, {25, 0, 25, 10}}},
        {"templated: four equal quarters",
         0,
         kKRFlowLayout_Templated,
         1,
         {0, 0, 0, 0},
         KRPixSize(83, 20),
         {{kPref10}, {kPref10}, {kPref10}, {kPref10}},
         {{0, 0, 20, 10}, {21, 0, 20, 10}, {42, 0, 20, 10}, {63, 0, 20, 10}}},
        {"user-resizable: never laid out, whole cross room clamped",
         0,
         kKRFlowLayout_UserResizable,
         0,
         {0, 0, 0, 0},
         KRPixSize(100, 40),
         {{kPref10, KRPixSize(U, U), KRPixSize(U, 30), 0.25f}, {kPref10, KRPixSize(U, U), KRPixSize(U, U), 0.75f}},
         {{0, 0, 25, 30}, {25, 0, 75, 40}}},
        {"an unknown mode places nothing",
         0,
         static_cast<_KRFlowLayoutMode>(7),
         0,
         {0, 0, 0, 0},
         KRPixSize(100, 40),
         {{kPref10}},
         {{0, 0, 0, 0}}},
    };
    return cases;
}

class KRFlowLayoutTest : public KRUITest {};

TEST_F(KRFlowLayoutTest, FlowCasesGiveTheirRectangles) {
    for (const FlowCase& c : flowCases()) {
        SCOPED_TRACE(c.name);
        KRCountedPtr<KRFlowLayout> layout = makeLayout(c);
        // This is the first pass of a new layout. In the user-resizable case the children have no
        // lengths yet, so their ratios decide: 0.25 and 0.75 of 100 give 25 and 75. Across, the
        // first child is offered the whole 40 and cut to its maximum of 30.
        layout->layout();
        // Asserted first because the loop indexes expected by child number, and a shorter list
        // would be read past its end.
        ASSERT_EQ(layout->getNumChildren(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < layout->getNumChildren(); ++i) {
            EXPECT_EQ(rectOf(*layout->getChild(i)), c.expected[i]) << "child " << i;
        }
    }
}

// Layouts smaller than their gaps and margins, in every mode: whatever the
// sizes, the pass ends and computes nothing undefined.
TEST_F(KRFlowLayoutTest, LayoutsSmallerThanTheirGapsStillEnd) {
    // The second child has a minimum of 8 above its maximum of 4, and the third asks for twice the
    // length with a ratio of 2, so these wishes cannot all be met.
    const std::vector<Child> children = {
        {KRPixSize(U, U)},
        {kPref10, KRPixSize(8, 8), KRPixSize(4, 4), 0.5f},
        {KRPixSize(0, 0), KRPixSize(U, U), KRPixSize(U, U), 2.0f},
    };
    for (int mode = 0; mode < 4; ++mode) {
        for (int length : {0, 1, 5}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", length " + std::to_string(length));
            // mode % 2 makes modes 1 and 3 columns. With a length of 5 the margins take 3 + 3 and
            // the two gaps 4 + 4, which leaves 5 - 14 = -9, so each mode has to cope with negative
            // room.
            FlowCase c{
                "small",  mode % 2, static_cast<_KRFlowLayoutMode>(mode), 4, {3, 3, 3, 3}, KRPixSize(length, length),
                children, {}};
            KRCountedPtr<KRFlowLayout> layout = makeLayout(c);
            layout->layout();
            // The second pass starts from the sizes the first one left, which matters in the
            // user-resizable mode, where the current lengths set the proportions. The result that
            // counts is that both passes return.
            layout->layout();
            EXPECT_EQ(layout->getNumChildren(), 3);
        }
    }
}

TEST_F(KRFlowLayoutTest, HiddenChildrenArePutAwayAndTakeNoGap) {
    KRCountedPtr<KRFlowLayout> layout(new KRFlowLayout());
    Ptr a = makeLeaf({kPref10}), hidden = makeLeaf({kPref10}), b = makeLeaf({kPref10});
    for (const Ptr& c : {a, hidden, b}) {
        layout->addChild(c.get(), -1);
    }
    // The rectangle is not zero, so the check below proves that the pass clears it. b then lies at
    // 10 + 3 = 13, one default gap after a; were the hidden child counted, it would be at 26.
    hidden->setPosition(KRVec2i(7, 7));
    hidden->setSize(KRPixSize(7, 7));
    hidden->setVisible(false);
    layout->setSize(KRPixSize(100, 20));
    layout->layout();
    EXPECT_EQ(rectOf(*hidden), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(rectOf(*b), (Rect{13, 0, 10, 10}));
}

// With five children the templated mode gives what the proportional one gives, so the expected
// rectangles come from a second layout instead of a table. Fixed widths, unbounded ones and a
// ratio of 0.3 are mixed to compare more than an even split.
TEST_F(KRFlowLayoutTest, FiveTemplatedChildrenBehaveAsProportional) {
    FlowCase c{"five", 0, kKRFlowLayout_Templated, 2, {1, 0, 0, 0}, KRPixSize(157, 30), {}, {}};
    for (int w : {10, U, 25, 40, U}) {
        c.children.push_back({KRPixSize(w, 10), KRPixSize(U, U), KRPixSize(U, U), w == 25 ? 0.3f : -1.0f});
    }
    KRCountedPtr<KRFlowLayout> templated = makeLayout(c);
    // makeLayout has already passed the old mode to the first layout, so this change reaches only
    // the second.
    c.mode = kKRFlowLayout_Proportional;
    KRCountedPtr<KRFlowLayout> proportional = makeLayout(c);
    templated->layout();
    proportional->layout();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rectOf(*templated->getChild(i)), rectOf(*proportional->getChild(i))) << "child " << i;
    }
}

TEST_F(KRFlowLayoutTest, SequentialFoldsWhatFollowsACollapsedSeparator) {
    KRCountedPtr<KRFlowLayout> column(new KRFlowLayout());
    column->setOrientation(1);
    column->setGap(0);
    KRCountedPtr<KRSeparatorWidget> first(new KRSeparatorWidget()), second(new KRSeparatorWidget());
    for (KRSeparatorWidget* s : {first.get(), second.get()}) {
        s->setKeySize(kKRKeySize_Preferred, KRPixSize(U, 5), true, false);
    }
    Ptr a = makeLeaf({KRPixSize(U, 10)}), b = makeLeaf({KRPixSize(U, 10)}), c = makeLeaf({KRPixSize(U, 10)});
    // The casts give the braced list one element type; with two pointer types mixed the loop would
    // not compile. The order matters too: a collapsed separator folds the children after it up to
    // the next separator, so a and b are folded and c is not.
    for (KRUIComponent* child : {static_cast<KRUIComponent*>(first.get()), a.get(), b.get(),
                                 static_cast<KRUIComponent*>(second.get()), c.get()}) {
        column->addChild(child, -1);
    }
    column->setSize(KRPixSize(50, 200));
    first->setCollapsed(true);
    // With a and b folded, second follows first directly at 5 and c starts at 5 + 5 = 10.
    column->layout();
    EXPECT_EQ(rectOf(*first), (Rect{0, 0, 50, 5}));
    EXPECT_EQ(rectOf(*a), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(rectOf(*b), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(rectOf(*second), (Rect{0, 5, 50, 5}));
    EXPECT_EQ(rectOf(*c), (Rect{0, 10, 50, 10}));
    EXPECT_EQ(column->getKeySize(kKRKeySize_Preferred, 1), 5 + 5 + 10);

    // The preferred length is asked for before the next pass and already counts a and b again, 40
    // instead of 20, so it follows the separator's state and not the last rectangles.
    first->setCollapsed(false);
    EXPECT_EQ(column->getKeySize(kKRKeySize_Preferred, 1), 5 + 10 + 10 + 5 + 10);
    column->layout();
    EXPECT_EQ(rectOf(*b), (Rect{0, 15, 50, 10}));
}

TEST_F(KRFlowLayoutTest, UserResizableKeepsTheUsersProportions) {
    KRCountedPtr<KRFlowLayout> split(new KRFlowLayout());
    split->setFlowLayoutMode(kKRFlowLayout_UserResizable);
    split->setGap(0);
    Ptr left = makeLeaf({KRPixSize(U, U)}), right = makeLeaf({KRPixSize(U, U)});
    split->addChild(left.get(), -1);
    split->addChild(right.get(), -1);
    split->setSize(KRPixSize(100, 40));
    // The children have neither lengths nor ratios yet, so they split the 100 evenly.
    split->layout();
    EXPECT_EQ(rectOf(*left), (Rect{0, 0, 50, 40}));
    EXPECT_EQ(rectOf(*right), (Rect{50, 0, 50, 40}));

    // The user drags the gap: 30 and 70.
    left->setSize(KRPixSize(30, 40));
    right->setSize(KRPixSize(70, 40));
    // The layout doubles from 100 to 200 and each child keeps its part: 30 of 100 becomes 60, 70
    // becomes 140. The split is read from the children's current lengths, so code that resizes a
    // child between passes also changes its proportion.
    split->setSize(KRPixSize(200, 60));
    split->layout();
    EXPECT_EQ(rectOf(*left), (Rect{0, 0, 60, 60}));
    EXPECT_EQ(rectOf(*right), (Rect{60, 0, 140, 60}));
    EXPECT_EQ(split->getKeySize(kKRKeySize_Maximum), KRPixSize(U, U));
}

struct KeySizeCase {
    const char* name;
    _KRFlowLayoutMode mode;
    KRKeySizeTypesEnum kind;
    KRPixSize expected;
};

// Along the row the sums are the child lengths, then 1 + 2 = 3 for the left and right margins,
// then 2 * 3 = 6 for the gaps. Across it the largest child counts, plus 3 + 4 = 7. An unbounded
// minimum adds nothing, so only the 5 remains, while an unbounded maximum makes its axis
// unbounded. Only the proportional mode reports a finite maximum length here, and the templated
// one leaves its preferred length unbounded too.
TEST_F(KRFlowLayoutTest, KeySizesAddMarginsAndOneGapPerChild) {
    // Two children: preferred (20, 10) and (20, 14), minimum (5, 6) and
    // unbounded, maximum (30, 40) and (50, U); margins 1, 2, 3, 4; gap 3.
    const KeySizeCase cases[] = {
        {"sequential preferred", kKRFlowLayout_Sequential, kKRKeySize_Preferred, KRPixSize(20 + 20 + 3 + 6, 14 + 7)},
        {"sequential minimum", kKRFlowLayout_Sequential, kKRKeySize_Minimum, KRPixSize(5 + 3 + 6, 6 + 7)},
        {"sequential maximum", kKRFlowLayout_Sequential, kKRKeySize_Maximum, KRPixSize(U, U)},
        {"proportional maximum", kKRFlowLayout_Proportional, kKRKeySize_Maximum, KRPixSize(30 + 50 + 3 + 6, U)},
        {"templated preferred", kKRFlowLayout_Templated, kKRKeySize_Preferred, KRPixSize(U, 14 + 7)},
        {"templated maximum", kKRFlowLayout_Templated, kKRKeySize_Maximum, KRPixSize(U, U)},
        {"user-resizable maximum", kKRFlowLayout_UserResizable, kKRKeySize_Maximum, KRPixSize(U, U)},
        {"user-resizable minimum", kKRFlowLayout_UserResizable, kKRKeySize_Minimum, KRPixSize(5 + 3 + 6, 6 + 7)},
    };
    for (const KeySizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlowCase flow{c.name,
                      0,
                      c.mode,
                      3,
                      {1, 2, 3, 4},
                      KRPixSize(0, 0),
                      {{KRPixSize(20, 10), KRPixSize(5, 6), KRPixSize(30, 40)},
                       {KRPixSize(20, 14), KRPixSize(U, U), KRPixSize(50, U)}},
                      {}};
        // The layout has size (0, 0) and no pass is called, so the key sizes come from the
        // children and the settings alone.
        EXPECT_EQ(makeLayout(flow)->getKeySize(c.kind), c.expected);
    }
}

TEST_F(KRFlowLayoutTest, KeySizeEdgeCases) {
    FlowCase row{"row",
                 0,
                 kKRFlowLayout_Sequential,
                 3,
                 {0, 0, 0, 0},
                 KRPixSize(0, 0),
                 {{KRPixSize(20, 10)}, {KRPixSize(20, 10)}},
                 {}};
    EXPECT_EQ(makeLayout(row)->getKeySize(kKRKeySize_Preferred, 0), 46);

    // One child without a preferred length makes the whole sum unbounded, unlike the minimums,
    // where such a child is left out.
    row.children.push_back({KRPixSize(U, 10)});
    EXPECT_EQ(makeLayout(row)->getKeySize(kKRKeySize_Preferred, 0), U);

    // Without children each answer is U and not 0, for the minimum as well, so an empty layout
    // sets no limit on its parent.
    KRCountedPtr<KRFlowLayout> empty(new KRFlowLayout());
    EXPECT_EQ(empty->getKeySize(kKRKeySize_Preferred), KRPixSize(U, U));
    EXPECT_EQ(empty->getKeySize(kKRKeySize_Minimum), KRPixSize(U, U));

    // A column: the widths across; a hidden child does not count along the
    // flow.
    FlowCase column{"column",
                    1,
                    kKRFlowLayout_Proportional,
                    2,
                    {0, 0, 0, 0},
                    KRPixSize(0, 0),
                    {{KRPixSize(30, 10)}, {KRPixSize(40, 20)}},
                    {}};
    KRCountedPtr<KRFlowLayout> layout = makeLayout(column);
    // Across the column the wider child decides, 40; along it 10 + 20 and two gaps of 2 give 34.
    // Hiding the second child then takes away its length and its gap, 22 in all, which leaves 12.
    EXPECT_EQ(layout->getKeySize(kKRKeySize_Preferred), KRPixSize(40, 10 + 20 + 4));
    layout->getChild(1)->setVisible(false);
    EXPECT_EQ(layout->getKeySize(kKRKeySize_Preferred, 1), 10 + 2);
}

TEST_F(KRFlowLayoutTest, VisibilityChangeMarksTheLayout) {
    KRCountedPtr<KRFlowLayout> layout(new KRFlowLayout());
    Ptr child = makeLeaf({kPref10});
    layout->addChild(child.get(), -1);
    // Adding the child may already have marked the layout, so the flag is taken down first and
    // only the change of visibility can raise it. The mark has to reach the parent, since the
    // parent places its children.
    layout->setFlag(KRUIComponent::kFlagLayoutPending, false);
    child->setVisible(false);
    EXPECT_TRUE(layout->hasFlag(KRUIComponent::kFlagLayoutPending));
}

TEST_F(KRFlowLayoutTest, ACopyKeepsTheSettings) {
    KRCountedPtr<KRFlowLayout> layout(new KRFlowLayout());
    layout->setOrientation(1);
    layout->setFlowLayoutMode(kKRFlowLayout_Templated);
    layout->setGap(7);
    layout->setAlignment(10);
    layout->setMargin(kKRMargin_Bottom, 4);
    // The cast gives null if the copy is not a KRFlowLayout, so a copy made as a mere base class
    // would not get past this line.
    KRCountedPtr<KRFlowLayout> copy(dynamic_cast<KRFlowLayout*>(layout->copyClone()));
    EXPECT_EQ(copy->getOrientation(), 1);
    EXPECT_EQ(copy->getFlowLayoutMode(), kKRFlowLayout_Templated);
    EXPECT_EQ(copy->getGap(), 7);
    EXPECT_EQ(copy->getAlignment(), 10);
    EXPECT_EQ(copy->getMargin(kKRMargin_Bottom), 4);
    EXPECT_STREQ(copy->getClassType()->getName(), "KRFlowLayout");
}

TEST(KRParentLayoutOptionTest, AlignmentPartsKeepTheOtherAxis) {
    // One value holds both axes as a sum: 5 is 4 + 1. Setting right swaps the 4 for 8 and gives 9,
    // setting bottom swaps the 1 for 2 and gives 8 + 2 = 10. Each setter must therefore replace
    // only its own part.
    KRParentLayoutOption option;
    EXPECT_EQ(option.getAlignment(), 5);
    option.setHAlign(kKRAlign_Right);
    EXPECT_EQ(option.getAlignment(), 9);
    option.setVAlign(kKRAlign_Bottom);
    EXPECT_EQ(option.getAlignment(), 10);
    EXPECT_EQ(option.getHAlign(), 8);
    EXPECT_EQ(option.getVAlign(), 2);
}

TEST_F(KRFlowLayoutTest, LayoutBaseHasMarginsAndLaysOutLikeAComponent) {
    KRCountedPtr<KRLayout> layout(new KRLayout());
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(layout->getMargin(static_cast<KRMarginEnum>(m)), 0);
    }
    layout->setMargin(kKRMargin_Top, 6);
    Ptr first = makeLeaf({kPref10}), second = makeLeaf({kPref10});
    layout->addChild(first.get(), -1);
    layout->addChild(second.get(), -1);
    layout->setSize(KRPixSize(30, 40));
    // The base class gives the first child its whole size, 30 by 40 from (0, 0), and leaves the
    // second at zero. The top margin of 6 is stored and copied but does not shift the child here,
    // whereas the flow layout does apply it.
    layout->layout();
    EXPECT_EQ(rectOf(*first), (Rect{0, 0, 30, 40}));
    EXPECT_EQ(rectOf(*second), (Rect{0, 0, 0, 0}));
    KRCountedPtr<KRLayout> copy(dynamic_cast<KRLayout*>(layout->copyClone()));
    EXPECT_EQ(copy->getMargin(kKRMargin_Top), 6);
}

}  // namespace
