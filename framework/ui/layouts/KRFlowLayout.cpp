/*
 * Places children one after another along a main axis and aligns them across it. Each layout()
 * call builds a short-lived FlowPass, which first collects the children that take part and then
 * runs the way the mode asks; the templated run falls back to the proportional one when no
 * template fits. The proportional run picks sizes, scales them to the length, brings them back
 * within their limits and places the items. computeKeySize works the other way, deriving this
 * layout's own key sizes from its children's. On both paths -1 stands for an unbounded size and
 * has to be tested before any arithmetic.
 */
#include "framework/ui/layouts/KRFlowLayout.h"

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/ui/layouts/KRParentLayoutOption.h"
#include "framework/ui/widgets/KRSeparatorWidget.h"

#include <algorithm>

KR_TYPED_DEFINE(KRFlowLayout, KRLayout);

// These statics are shared by all flow layouts, so they can describe only one layout at a time;
// they start with no layout and index -1.
KRFlowLayout* KRFlowLayout::s_curEditorLayout = nullptr;
int KRFlowLayout::s_curEditorIndex = -1;
KRPixRect KRFlowLayout::s_curEditorRect;
bool KRFlowLayout::s_inLayoutEdition = false;
KRVec2i KRFlowLayout::s_startEdit_PrevChildPos;
KRPixSize KRFlowLayout::s_startEdit_PrevChildSize;
KRVec2i KRFlowLayout::s_startEdit_NextChildPos;
KRPixSize KRFlowLayout::s_startEdit_NextChildSize;
bool KRFlowLayout::s_lastMove_removeGhost = false;

namespace {

using ChildPtr = KRCountedPtr<KRUIComponent>;

constexpr int kUnbounded = -1;

// Only -1 means unbounded; 0 is a real size, and as a maximum it takes a child out of the flow.
bool isBounded(int value) { return value != kUnbounded; }

// Axis 0 is the width, axis 1 the height. The reference lets callers write a size by axis, so one
// code path serves rows and columns.
int& dim(KRPixSize& size, int axis) { return axis == 0 ? size.width : size.height; }

int dim(const KRPixSize& size, int axis) { return axis == 0 ? size.width : size.height; }

// Raised to a bounded minimum, then lowered to a bounded maximum: the
// maximum wins when they disagree.
int clampMaxWins(int value, int minimum, int maximum) {
    // With value 50, minimum 100 and maximum 80, the value rises to 100 and is then cut to 80.
    if (isBounded(minimum) && value < minimum) {
        value = minimum;
    }
    if (isBounded(maximum) && value > maximum) {
        value = maximum;
    }
    return value;
}

// Lowered to a bounded maximum, then raised to a bounded minimum: the
// minimum wins.
int clampMinWins(int value, int minimum, int maximum) {
    // With the same 50, 100 and 80, the maximum changes nothing and the minimum then gives 100.
    if (isBounded(maximum) && value > maximum) {
        value = maximum;
    }
    if (isBounded(minimum) && value < minimum) {
        value = minimum;
    }
    return value;
}

// The second answer tells an open separator, which ends a fold, from an ordinary child, which
// leaves the fold as it is. Both return false.
bool isCollapsedSeparator(KRUIComponent* child, bool& isSeparator) {
    auto* separator = dynamic_cast<KRSeparatorWidget*>(child);
    isSeparator = separator != nullptr;
    return separator && separator->isCollapsed();
}

// One layout pass: the axes, the room and the taking part children.
class FlowPass {
public:
    // Size, margins and gap are read once, so a pass works with one consistent set of values. For
    // a row 200 high with top and bottom margins of 10, the cross room is 180.
    explicit FlowPass(KRFlowLayout& layout) : m_layout(layout) {
        m_a = layout.getOrientation() == 0 ? 0 : 1;
        m_b = 1 - m_a;
        m_length[0] = layout.getSize().width;
        m_length[1] = layout.getSize().height;
        const int left = layout.getMargin(kKRMargin_Left);
        const int top = layout.getMargin(kKRMargin_Top);
        m_mainStart = m_a == 0 ? left : top;
        m_crossStart = m_a == 0 ? top : left;
        m_crossEnd = layout.getMargin(m_a == 0 ? kKRMargin_Bottom : kKRMargin_Right);
        m_crossRoom = m_length[m_b] - m_crossStart - m_crossEnd;
        m_gap = layout.getGap();
    }

    // Takes the visible children whose maximum along the flow is not 0; the
    // others are put away at (0, 0) with no size.
    void collectItems() {
        // The counted references keep the children alive for the whole pass. Positions in m_items
        // differ from child indices as soon as a child is left out.
        for (int i = 0; i < m_layout.getNumChildren(); ++i) {
            ChildPtr child(m_layout.getChild(i));
            if (child && child->isVisible() && child->getKeySize(kKRKeySize_Maximum, m_a) != 0) {
                m_items.push_back(child);
            } else if (child) {
                putAway(*child);
            }
        }
        // Gaps lie only between items: three items with gap 2 need 4.
        m_gaps = m_items.empty() ? 0 : static_cast<int>(m_items.size() - 1) * m_gap;
    }

    bool hasItems() const { return !m_items.empty(); }

    void runSequential();
    void runTemplated();
    void runProportional(bool currentSizeForm);
    // Reads the first item, so hasItems() must hold. A size of 0 x 0 is taken as the sign that no
    // pass has sized the items yet.
    bool firstItemNeverLaidOut() const {
        const KRPixSize& size = m_items[0]->getSize();
        return size.width == 0 && size.height == 0;
    }

private:
    int count() const { return static_cast<int>(m_items.size()); }
    // The length the items share once the gaps are taken off: 304 with three items and gap 2
    // leaves 300.
    int mainRoom() const { return m_length[m_a] - m_gaps; }
    int keySize(int item, KRKeySizeTypesEnum kind, int axis) const { return m_items[item]->getKeySize(kind, axis); }
    int minMain(int item) const { return keySize(item, kKRKeySize_Minimum, m_a); }
    int maxMain(int item) const { return keySize(item, kKRKeySize_Maximum, m_a); }

    static void putAway(KRUIComponent& child) {
        child.setPosition_internal(KRVec2i(0, 0), 0);
        child.setSize_internal(KRPixSize(0, 0), 0);
    }
    KRVec2i position(int mainValue, int crossValue) const {
        return m_a == 0 ? KRVec2i(mainValue, crossValue) : KRVec2i(crossValue, mainValue);
    }
    KRPixSize size(int mainValue, int crossValue) const {
        return m_a == 0 ? KRPixSize(mainValue, crossValue) : KRPixSize(crossValue, mainValue);
    }

    // The main size the item asks for: its preferred size without a ratio,
    // else its share of the room; unbounded stays unbounded.
    int desiredMain(int item, int room) const {
        const float ratio = m_items[item]->getParentSizeRatio();
        // A negative ratio means that none is set; a ratio of 0 is a real one and asks for size 0.
        if (ratio < 0.0f) {
            return keySize(item, kKRKeySize_Preferred, m_a);
        }
        // The share is cut to whole pixels: room 301 at ratio 0.5 gives 150.
        return static_cast<int>(static_cast<float>(room) * ratio);
    }
    bool templateSizes(KRArray<int>& sizes) const;
    bool templateOfTwo(KRArray<int>& sizes, const KRArray<int>& desired, const KRArray<int>& minimum) const;
    bool templateOfThree(KRArray<int>& sizes, const KRArray<int>& desired, const KRArray<int>& minimum) const;
    void scaleToLength(KRArray<int>& sizes) const;
    void applyConstraints(KRArray<int>& sizes) const;
    int crossSize(int item, bool wholeRoom) const;
    int crossPosition(int item, int crossSize) const;
    void place(const KRArray<int>& mainSizes, bool wholeCrossRoom);

    KRFlowLayout& m_layout;
    KRArray<ChildPtr> m_items;
    // m_a is the main axis and m_b the cross axis, as indices for dim() and m_length.
    int m_a = 0;
    int m_b = 1;
    int m_length[2] = {0, 0};
    int m_mainStart = 0;
    int m_crossStart = 0;
    // The width of the margin at the far cross side, not a position.
    int m_crossEnd = 0;
    int m_crossRoom = 0;
    int m_gap = 0;
    // The sum of all gaps, valid only after collectItems().
    int m_gaps = 0;
};

void FlowPass::runSequential() {
    const int n = count();
    const int crossPos = m_crossStart;
    int mainPos = m_mainStart;
    bool folded = false;
    for (int j = 0; j < n; ++j) {
        KRUIComponent& item = *m_items[j];
        bool isSeparator = false;
        const bool collapsed = isCollapsedSeparator(&item, isSeparator);
        if (isSeparator) {
            // A separator is placed even when collapsed and decides for the items after it. The
            // next separator overwrites the state, so folds do not nest.
            folded = collapsed;
        } else if (folded) {
            // mainPos does not advance, so folded items leave neither room nor a gap behind.
            putAway(item);
            continue;
        }
        KRPixSize wanted = item.getKeySize(kKRKeySize_Preferred);
        if (!isBounded(dim(wanted, m_a))) {
            // The share divides by all items, including folded ones and those with a preferred
            // size: room 300 with three items gives 100, whatever the others take.
            dim(wanted, m_a) = mainRoom() / n;
        }
        if (!isBounded(dim(wanted, m_b))) {
            dim(wanted, m_b) = m_crossRoom;
        }
        for (int axis = 0; axis < 2; ++axis) {
            dim(wanted, axis) = clampMaxWins(dim(wanted, axis), keySize(j, kKRKeySize_Minimum, axis),
                                             keySize(j, kKRKeySize_Maximum, axis));
        }
        // These cuts come after the clamp, so an item may end up below its minimum. Along the flow
        // the limit is the whole room, not what remains after mainPos, so a long column can run
        // past the layout's end.
        dim(wanted, m_b) = std::min(dim(wanted, m_b), m_crossRoom);
        dim(wanted, m_a) = std::min(dim(wanted, m_a), mainRoom());
        item.setPosition_internal(position(mainPos, crossPos), 0);
        item.setSize_internal(wanted, 0);
        mainPos += m_gap + dim(wanted, m_a);
    }
}

void FlowPass::runTemplated() {
    KRArray<int> sizes;
    // The count is tested first because templateSizes treats anything beyond three as exactly
    // four. Sizes from a failed template are dropped; the proportional run computes its own.
    if (count() > 4 || !templateSizes(sizes)) {
        runProportional(false);
        return;
    }
    place(sizes, false);
}

// The template's main sizes for one to four items; false when the template
// does not fit.
bool FlowPass::templateSizes(KRArray<int>& sizes) const {
    const int n = count();
    const int room = mainRoom();
    KRArray<int> desired(n);
    KRArray<int> minimum(n);
    int desiredSum = 0;
    int minimumSum = 0;
    for (int j = 0; j < n; ++j) {
        desired[j] = desiredMain(j, room);
        minimum[j] = minMain(j);
        // An unbounded value counts as 0, as adding -1 would shrink the sum by a pixel.
        desiredSum += isBounded(desired[j]) ? desired[j] : 0;
        minimumSum += isBounded(minimum[j]) ? minimum[j] : 0;
    }
    if (room < std::max(desiredSum, minimumSum)) {
        return false;
    }
    // n is at least 1, since layout() returns before any run when there are no items.
    const int q = room / n;
    switch (n) {
        case 1:
            // A lone item gets the whole room, or half of it when it wants less than that: in room
            // 200, a wish of 60 gives 100, while 120 or an unbounded wish gives 200.
            sizes = {isBounded(desired[0]) && desired[0] < q / 2 ? q / 2 : q};
            return true;
        case 2:
            return templateOfTwo(sizes, desired, minimum);
        case 3:
            return templateOfThree(sizes, desired, minimum);
        default:
            // Rounding is not made up for: room 403 gives four times 100 and leaves 3 pixels free
            // at the end.
            sizes = KRArray<int>(4, q);
            return true;
    }
}

// Tries an even split, then a quarter and three quarters either way round, and last gives the
// needier item exactly what it needs. In room 400, wishes of 80 and 150 give 200 and 200, 80 and
// 250 give 100 and 300, and 250 and 120 give 250 and 150.
bool FlowPass::templateOfTwo(KRArray<int>& sizes, const KRArray<int>& desired, const KRArray<int>& minimum) const {
    const int room = mainRoom();
    const int q = room / 2;
    const int h = q / 2;
    // An unbounded -1 drops out of the maximum; when both values are unbounded, the need stays -1
    // and any size of 0 or more meets it.
    const int need0 = std::max(desired[0], minimum[0]);
    const int need1 = std::max(desired[1], minimum[1]);
    if (q >= desired[0] && q >= minimum[0] && q >= desired[1] && q > minimum[1]) {
        sizes = {q, q};
        return true;
    }
    if (h >= need0 && room - h >= need1) {
        sizes = {h, room - h};
        return true;
    }
    if (room - h >= minimum[0] && room - h >= desired[0] && h >= minimum[1] && h >= desired[1]) {
        sizes = {room - h, h};
        return true;
    }
    if (need0 > q) {
        sizes = {need0, room - need0};
        // The sizes are stored before the other item is checked, so they count only when the
        // answer is true.
        return room - need0 >= need1;
    }
    if (q < need1) {
        sizes = {room - need1, need1};
        return room - need1 >= need0;
    }
    return false;
}

bool FlowPass::templateOfThree(KRArray<int>& sizes, const KRArray<int>& desired, const KRArray<int>& minimum) const {
    const int room = mainRoom();
    const int q = room / 3;
    const int unboundedCount = static_cast<int>(std::count(desired.begin(), desired.end(), kUnbounded));
    sizes = {q, q, q};
    // With exactly one unbounded item, each of the others takes the smallest of an eighth, a sixth
    // or a quarter that holds it, else a third, and the unbounded one gets the rest. In room 240,
    // wishes of 25, unbounded and 50 give 30, 150 and 60.
    if (unboundedCount == 1) {
        int others = 0;
        int unboundedItem = 0;
        for (int j = 0; j < 3; ++j) {
            if (!isBounded(desired[j])) {
                unboundedItem = j;
                continue;
            }
            sizes[j] = room / 3;
            for (int divisor : {8, 6, 4}) {
                if (room / divisor >= desired[j] && room / divisor >= minimum[j]) {
                    sizes[j] = room / divisor;
                    break;
                }
            }
            others += sizes[j];
        }
        sizes[unboundedItem] = room - others;
    }
    // The first item whose minimum exceeds a third gets half, replacing any sizes chosen above. In
    // room 240, a minimum of 100 on the first gives 120, 60 and 60.
    if (q < minimum[0]) {
        sizes = {room / 2, room / 4, room / 4};
    } else if (q < minimum[1]) {
        sizes = {room / 4, room / 2, room / 4};
    } else if (q < minimum[2]) {
        sizes = {room / 4, room / 4, room / 2};
    }
    // The choices above do not look at all limits together, so the result is checked here; one
    // item that does not fit sends the row to the proportional run.
    for (int j = 0; j < 3; ++j) {
        if (sizes[j] < minimum[j] || sizes[j] < desired[j]) {
            return false;
        }
    }
    return true;
}

void FlowPass::runProportional(bool currentSizeForm) {
    const int n = count();
    const int room = mainRoom();
    KRArray<int> sizes(n);
    int unboundedCount = 0;
    int known = 0;
    for (int j = 0; j < n; ++j) {
        // The current-size form starts from the sizes the items have now, so a resized layout
        // keeps their proportions; the other form starts from what they ask for.
        sizes[j] = currentSizeForm ? dim(m_items[j]->getSize(), m_a) : desiredMain(j, room);
        if (isBounded(sizes[j])) {
            known += sizes[j];
        } else {
            ++unboundedCount;
        }
    }
    // Unbounded items split what the known ones leave: room 300 with 180 known and two unbounded
    // gives 60 each. The floor of 0 matters when the known sizes already exceed the room.
    const int share = unboundedCount > 0 ? std::max(0, (room - known) / unboundedCount) : 0;
    for (int j = 0; j < n; ++j) {
        if (!isBounded(sizes[j])) {
            sizes[j] = share;
        }
        sizes[j] = clampMaxWins(sizes[j], minMain(j), maxMain(j));
    }
    // Scaling can push sizes past the limits just applied, so the constraints have to run after
    // it.
    scaleToLength(sizes);
    applyConstraints(sizes);
    // A user-resizable layout stretches items over the cross room and ignores their preferred
    // cross size.
    place(sizes, m_layout.getFlowLayoutMode() == kKRFlowLayout_UserResizable);
}

// Scales the sizes so that they and the gaps fill the length; the last item
// takes what rounding leaves over.
void FlowPass::scaleToLength(KRArray<int>& sizes) const {
    const int length = m_length[m_a];
    int total = m_gaps;
    for (int size : sizes) {
        total += size;
    }
    // Nothing to scale when every size is 0 (the factor would be infinite).
    if (total > 0) {
        // The gaps count in the total but are not scaled themselves. For length 204, gap 4 and
        // sizes 50 and 50, the factor is 204/104 and both become 98; the last item then takes the
        // missing 4 and ends at 102.
        const float factor = static_cast<float>(length) / static_cast<float>(total);
        for (int& size : sizes) {
            if (size != 0) {
                size = static_cast<int>(static_cast<float>(size) * factor + 0.5f);
            }
        }
    }
    int sum = m_gaps;
    for (int size : sizes) {
        sum += size;
    }
    // This runs even when nothing was scaled: if all sizes are 0, the last item receives the whole
    // length less the gaps.
    sizes.back() -= sum - length;
}

// Brings the sizes back within their minima and maxima; what that frees or
// takes is shared among the items left free, in proportion to their sizes.
void FlowPass::applyConstraints(KRArray<int>& sizes) const {
    const int n = count();
    int room = mainRoom();
    KRBoolArray fixed(n, false);
    // A further round needs a positive excess, which only a newly fixed item can give, so the loop
    // ends once the items run out. Fixed items are skipped from then on.
    for (;;) {
        int excess = 0;
        for (int j = 0; j < n; ++j) {
            if (fixed.getBit(j)) {
                continue;
            }
            const int minimum = minMain(j);
            const int maximum = maxMain(j);
            if (isBounded(minimum) && sizes[j] < minimum) {
                // Raising to a minimum lowers the excess and cutting to a maximum increases it: 20
                // raised to 50 and 100 cut to 40 leave a net 30.
                excess += sizes[j] - minimum;
                sizes[j] = minimum;
                fixed.setBit(j);
                room -= sizes[j];
            }
            if (isBounded(maximum) && sizes[j] > maximum) {
                excess += sizes[j] - maximum;
                sizes[j] = maximum;
                fixed.setBit(j);
                room -= sizes[j];
            }
        }
        if (excess <= 0) {
            return;
        }
        // No free item, or no room left for the free ones: what was freed
        // cannot be shared out (and the share would divide by zero).
        if (room <= 0) {
            return;
        }
        for (int j = 0; j < n; ++j) {
            if (!fixed.getBit(j)) {
                // The product is taken in long long so that a large size times a large excess does
                // not overflow int.
                sizes[j] += static_cast<int>(static_cast<long long>(sizes[j]) * excess / room);
            }
        }
        if (excess == 1) {
            return;
        }
    }
}

int FlowPass::crossSize(int item, bool wholeRoom) const {
    const int minimum = keySize(item, kKRKeySize_Minimum, m_b);
    const int maximum = keySize(item, kKRKeySize_Maximum, m_b);
    if (!wholeRoom) {
        const int preferred = keySize(item, kKRKeySize_Preferred, m_b);
        if (isBounded(preferred)) {
            // A preferred cross size is used as it is, without a check against minimum, maximum or
            // room.
            return preferred;
        }
    }
    // The minimum wins, so an item may be larger than the cross room: room 100 with minimum 120
    // gives 120.
    return clampMinWins(m_crossRoom, minimum, maximum);
}

int FlowPass::crossPosition(int item, int crossSize) const {
    const KRParentLayoutOption* options = m_items[item]->getParentLayoutOptions();
    if (!options) {
        return m_crossStart;
    }
    // Only the alignment across the flow matters: vertical for a row, horizontal for a column.
    const int align = m_a == 0 ? options->getVAlign() : options->getHAlign();
    if (align == kKRAlign_Top || align == kKRAlign_Left) {
        return m_crossStart;
    }
    if (align == kKRAlign_Bottom || align == kKRAlign_Right) {
        // With length 100, size 40 and an end margin of 10, the item starts at 50.
        return m_length[m_b] - crossSize - m_crossEnd;
    }
    // Any other alignment centres over the full length, margins not counted: length 100 and size
    // 40 give 30.
    return (m_length[m_b] - crossSize) / 2;
}

void FlowPass::place(const KRArray<int>& mainSizes, bool wholeCrossRoom) {
    int mainPos = m_mainStart;
    for (int j = 0; j < count(); ++j) {
        // The cross size comes first because end and centre alignment are computed from it.
        const int cross = crossSize(j, wholeCrossRoom);
        m_items[j]->setPosition_internal(position(mainPos, crossPosition(j, cross)), 0);
        m_items[j]->setSize_internal(size(mainSizes[j], cross), 0);
        mainPos += m_gap + mainSizes[j];
    }
}

}  // namespace

void KRFlowLayout::layout() {
    FlowPass pass(*this);
    pass.collectItems();
    // The runs divide by the item count or read the first item, so an empty pass must stop here.
    // Children left out have already been put away.
    if (!pass.hasItems()) {
        return;
    }
    switch (m_mode) {
        case kKRFlowLayout_Sequential:
            pass.runSequential();
            return;
        case kKRFlowLayout_Proportional:
            pass.runProportional(false);
            return;
        case kKRFlowLayout_Templated:
            pass.runTemplated();
            return;
        case kKRFlowLayout_UserResizable:
            // The first pass sizes items by their wishes; later passes start from their present
            // sizes, which keeps a division once it is set.
            pass.runProportional(!pass.firstItemNeverLaidOut());
            return;
    }
}

namespace {

// The sum of the counted children's values of one key size along the flow;
// unbounded as soon as one is, unless unbounded values are skipped.
int sumAlongFlow(const KRArray<ChildPtr>& counted, KRKeySizeTypesEnum kind, int axis, bool skipUnbounded) {
    int sum = 0;
    for (const ChildPtr& child : counted) {
        const int value = child->getKeySize(kind, axis);
        if (isBounded(value)) {
            sum += value;
        } else if (!skipUnbounded) {
            // One child without a limit leaves the whole sum without one, whatever the others say.
            return kUnbounded;
        }
    }
    return sum;
}

// The visible children, less those a collapsed separator folds away.
KRArray<ChildPtr> countedChildren(const KRUIComponent& layout) {
    KRArray<ChildPtr> counted;
    bool folded = false;
    for (int i = 0; i < layout.getNumChildren(); ++i) {
        ChildPtr child(layout.getChild(i));
        // Unlike collectItems, this does not look at the maximum, so a visible child with maximum
        // 0 still counts here.
        if (!child || !child->isVisible()) {
            continue;
        }
        bool isSeparator = false;
        const bool collapsed = isCollapsedSeparator(child.get(), isSeparator);
        if (isSeparator) {
            folded = collapsed;
        } else if (folded) {
            continue;
        }
        counted.push_back(child);
    }
    return counted;
}

// The key size along the flow before the margins and gaps are added.
int mainAxisKeySize(_KRFlowLayoutMode mode, KRKeySizeTypesEnum kind, const KRArray<ChildPtr>& counted, int axis) {
    // Minima add up in every mode, with unbounded ones counting as 0, so this branch comes before
    // the mode is looked at.
    if (kind == kKRKeySize_Minimum) {
        return sumAlongFlow(counted, kind, axis, true);
    }
    if (mode == kKRFlowLayout_Templated) {
        return kUnbounded;
    }
    if (kind == kKRKeySize_Maximum && mode == kKRFlowLayout_Sequential) {
        // With nothing counted the maximum is 0. If the margins along the flow are 0 too, a parent
        // flow layout's collectItems leaves this layout out.
        return counted.empty() ? 0 : kUnbounded;
    }
    return sumAlongFlow(counted, kind, axis, false);
}

// Across the flow: the largest bounded value of all children, hidden and
// folded ones too; the maximum is unbounded.
int crossAxisKeySize(const KRUIComponent& layout, KRKeySizeTypesEnum kind, int axis) {
    int largest = kUnbounded;
    if (kind == kKRKeySize_Maximum) {
        return largest;
    }
    // Counting hidden children keeps the cross size steady while items are shown, hidden or
    // folded. Values of 40, unbounded and 60 give 60.
    for (int i = 0; i < layout.getNumChildren(); ++i) {
        ChildPtr child(layout.getChild(i));
        const int value = child ? child->getKeySize(kind, axis) : kUnbounded;
        if (isBounded(value)) {
            largest = std::max(largest, value);
        }
    }
    return largest;
}

}  // namespace

bool KRFlowLayout::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    const int a = m_orientation == 0 ? 0 : 1;
    const int b = 1 - a;
    // Bit 1 asks for the width and bit 2 for the height; an axis not asked for is left untouched
    // in out.
    const bool ask[2] = {(dimensions & 1) != 0, (dimensions & 2) != 0};
    if (getNumChildren() == 0 || (kind == kKRKeySize_Maximum && m_mode == kKRFlowLayout_UserResizable)) {
        for (int axis = 0; axis < 2; ++axis) {
            if (ask[axis]) {
                dim(out, axis) = kUnbounded;
            }
        }
        return true;
    }
    const int margins[2] = {getMargin(kKRMargin_Left) + getMargin(kKRMargin_Right),
                            getMargin(kKRMargin_Top) + getMargin(kKRMargin_Bottom)};
    if (ask[a]) {
        const KRArray<ChildPtr> counted = countedChildren(*this);
        int value = mainAxisKeySize(m_mode, kind, counted, a);
        // One gap per counted child, not one between each two.
        if (isBounded(value)) {
            // Three counted children summing to 60, with gap 2 and margins of 5 and 5, give 76. An
            // unbounded value must stay -1, so nothing is added to it.
            value += margins[a] + static_cast<int>(counted.size()) * m_gap;
        }
        dim(out, a) = value;
    }
    if (ask[b]) {
        const int value = crossAxisKeySize(*this, kind, b);
        dim(out, b) = isBounded(value) ? value + margins[b] : kUnbounded;
    }
    return true;
}

void KRFlowLayout::onChildVisibilityChanged(KRUIComponent* child) {
    // Visibility decides which children collectItems and countedChildren take, so earlier
    // positions no longer hold.
    invalidateLayout();
    KRLayout::onChildVisibilityChanged(child);
}
