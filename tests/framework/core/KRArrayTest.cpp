/*
 * Pins down how the array grows, moves, copies and destroys its elements. Capacities are checked
 * as exact numbers, since callers can observe them, and the growth rule differs between appending,
 * inserting, reserving and resizing by swap. An element type that counts its live instances and
 * its copies shows whether elements were swapped or copied and whether each was destroyed. Sizes
 * that cannot be met must throw and leave the contents as they were.
 */
#include "framework/core/KRArray.h"

#include <gtest/gtest.h>

TEST(KRArrayTest, AppendingOneDoublesTheCapacity) {
    KRArray<int> a;
    a.push_back(1);
    EXPECT_EQ(a.capacity(), 1);
    a.push_back(2);
    EXPECT_EQ(a.capacity(), 2);
    a.push_back(3);
    EXPECT_EQ(a.capacity(), 4);
}

TEST(KRArrayTest, PushBackOfAnArrayGrowsBySizeOrCount) {
    struct Case {
        int appended;
        long long capacity;
    };
    // The array is full at 2 of 2 and grows by the larger of its size and the number appended: 2 +
    // 3 = 5 for three elements, 2 + 2 = 4 for one. Appending nothing leaves the capacity alone.
    for (const Case& c : {Case{3, 5}, Case{1, 4}, Case{0, 2}}) {
        KRArray<int> a;
        a.reserve(2);
        a.push_back(1);
        a.push_back(2);
        KRArray<int> other(c.appended, 7);
        a.push_back(other);
        EXPECT_EQ(a.capacity(), c.capacity) << c.appended;
        EXPECT_EQ(a.size(), 2 + c.appended);
    }
}

TEST(KRArrayTest, ElementLivingInTheArrayCanBeAppended) {
    KRArray<KRArray<int>> a;
    a.push_back(KRArray<int>{1, 2, 3});
    // The capacity is 1 here, so this append has to move to new storage while its argument refers
    // to an element of the old one. The value must be taken before the old storage goes.
    a.push_back(a[0]);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1], (KRArray<int>{1, 2, 3}));
}

namespace {

// Counts live instances and copies, so that tests can tell moves by swap from
// copies and see that elements are destroyed.
struct KRTrackedItem {
    // Both counters are shared by the tests that use this type. A test that expects an exact live
    // count relies on the earlier ones having destroyed all their items.
    static int live;
    static int copies;
    int value = 0;
    KRTrackedItem() { ++live; }
    explicit KRTrackedItem(int v) : value(v) { ++live; }
    KRTrackedItem(const KRTrackedItem& other) : value(other.value) {
        ++live;
        ++copies;
    }
    KRTrackedItem& operator=(const KRTrackedItem& other) {
        // Assignment counts as a copy but leaves live alone, since no instance is created.
        value = other.value;
        ++copies;
        return *this;
    }
    ~KRTrackedItem() { --live; }
    bool operator==(const KRTrackedItem& other) const { return value == other.value; }
};
int KRTrackedItem::live = 0;
int KRTrackedItem::copies = 0;

// Found through the argument type in place of the general std::swap, which would construct and
// assign whole items and so raise the copy count.
void swap(KRTrackedItem& a, KRTrackedItem& b) noexcept { std::swap(a.value, b.value); }

KRArray<KRTrackedItem> makeTracked(std::initializer_list<int> values) {
    KRArray<KRTrackedItem> items;
    for (int v : values) {
        // Growth during these calls may itself copy items, so a test that counts copies has to
        // note the count after building the array.
        items.emplace_back(v);
    }
    return items;
}

KRArray<int> valuesOf(const KRArray<KRTrackedItem>& items) {
    KRArray<int> values;
    for (const KRTrackedItem& item : items) {
        values.push_back(item.value);
    }
    return values;
}

}  // namespace

TEST(KRArrayTest, InsertingGrowsToSizePlusTheLargerOfSizeAndCount) {
    struct Case {
        long long inserted;
        long long capacity;
    };
    // A full array of 3 grows to 3 plus the larger of 3 and the number inserted: 6 for one or
    // three elements, 8 for five.
    for (const Case& c : {Case{1, 6}, Case{3, 6}, Case{5, 8}}) {
        KRArray<int> a{1, 2, 3};
        // Sets the capacity to the size, so that each insertion has to grow the array.
        a.shrink_to_fit();
        a.insert(a.begin() + 1, c.inserted, 9);
        EXPECT_EQ(a.capacity(), c.capacity) << c.inserted;
        EXPECT_EQ(a.size(), 3 + c.inserted);
        EXPECT_EQ(a[0], 1);
        EXPECT_EQ(a[1], 9);
        EXPECT_EQ(a.back(), 3);
    }
}

TEST(KRArrayTest, ReserveGivesExactlyTheCapacityAskedFor) {
    KRArray<int> a{1, 2};
    a.reserve(7);
    EXPECT_EQ(a.capacity(), 7);
    // Asking for less than the present capacity does not shrink the array.
    a.reserve(3);
    EXPECT_EQ(a.capacity(), 7);
    EXPECT_EQ(a, (KRArray<int>{1, 2}));
}

TEST(KRArrayTest, InsertAndEraseKeepTheOtherElementsInOrder) {
    KRArray<int> a{1, 2, 3, 4, 5};
    // The end of the range is not erased: 2 and 3 go, 4 stays. The two inserts below give 0, 1, 4,
    // 5, 6, and the middle pair then fits in at index 2.
    a.erase(a.begin() + 1, a.begin() + 3);
    EXPECT_EQ(a, (KRArray<int>{1, 4, 5}));
    a.insert(a.begin(), 0);
    a.insert(a.end(), 6);
    const KRArray<int> middle{2, 3};
    a.insert(a.begin() + 2, middle.begin(), middle.end());
    EXPECT_EQ(a, (KRArray<int>{0, 1, 2, 3, 4, 5, 6}));
    a.erase(a.begin());
    EXPECT_EQ(a.front(), 1);
}

TEST(KRArrayTest, ResizeBySwapMovesElementsWithoutCopying) {
    KRTrackedItem::copies = 0;
    {
        KRArray<KRTrackedItem> a = makeTracked({1, 2, 3});
        const int copiesBefore = KRTrackedItem::copies;
        a.resizeBySwap(5);
        EXPECT_EQ(KRTrackedItem::copies, copiesBefore);
        // Resizing by swap allocates just what is asked for, without the extra room that appending
        // leaves.
        EXPECT_EQ(a.capacity(), 5);
        EXPECT_EQ(valuesOf(a), (KRArray<int>{1, 2, 3, 0, 0}));
        // Three items swapped over and two new defaults: the items left in the old storage have
        // been destroyed.
        EXPECT_EQ(KRTrackedItem::live, 5);

        a.resizeBySwap(5);
        EXPECT_EQ(valuesOf(a), (KRArray<int>{1, 2, 3, 0, 0}));
        a.resizeBySwap(2);
        EXPECT_EQ(valuesOf(a), (KRArray<int>{1, 2}));
        a.resizeBySwap(0);
        EXPECT_TRUE(a.empty());
        // Resizing to 0 destroys the items at once, before the array itself goes out of scope.
        EXPECT_EQ(KRTrackedItem::live, 0);
    }
    EXPECT_EQ(KRTrackedItem::live, 0);
}

TEST(KRArrayTest, PushBySwapLeavesDefaultsInTheOtherArray) {
    KRArray<KRArray<int>> a;
    a.push_back(KRArray<int>{1});
    KRArray<KRArray<int>> other;
    other.push_back(KRArray<int>{2, 3});
    other.push_back(KRArray<int>{4});
    // The address of the inner array's storage, noted before the move. Finding it again in the
    // target proves that the storage changed hands.
    const int* heldStorage = other[0].data();
    a.pushBySwap(other);
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[1], (KRArray<int>{2, 3}));
    EXPECT_EQ(a[2], (KRArray<int>{4}));
    EXPECT_EQ(a[1].data(), heldStorage);  // moved, not copied
    // The source keeps its size, and its elements are now the empty arrays that were swapped in.
    ASSERT_EQ(other.size(), 2);
    EXPECT_TRUE(other[0].empty());
    EXPECT_TRUE(other[1].empty());
}

TEST(KRArrayTest, PushNewOnEmptyArrayReturnsTheOnlyElement) {
    KRArray<KRArray<int>> a;
    KRArray<int>& added = a.push_new();
    // Written through the returned reference, which has to be the element inside the array and not
    // a copy of it.
    added.push_back(4);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(&a[0], &added);
    EXPECT_EQ(a[0], (KRArray<int>{4}));
}

TEST(KRArrayTest, ResizeInitMemSetFillsOnlyNewBytesWithTheLowByte) {
    KRArray<unsigned char> bytes{3, 4};
    // Only the low byte of the fill value counts: 0x1FF gives 0xFF, which is 255. The first two
    // bytes are kept, and when shrinking the fill value plays no part.
    bytes.resize_InitMemSet(5, 0x1FF);
    EXPECT_EQ(bytes, (KRArray<unsigned char>{3, 4, 255, 255, 255}));
    bytes.resize_InitMemSet(1, 7);
    EXPECT_EQ(bytes, (KRArray<unsigned char>{3}));
}

TEST(KRArrayTest, ResizeNoInitKeepsTheElementsAndGrowsAsResize) {
    KRArray<int> a{1, 2, 3};
    KRArray<int> b{1, 2, 3};
    // The elements from index 3 on have no set value after this call, so only the first three may
    // be read.
    a.resize_NoInit(10);
    b.resize(10);
    EXPECT_EQ(a.size(), 10);
    EXPECT_EQ(a.capacity(), b.capacity());
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[2], 3);
    a.resize_NoInit(2);
    EXPECT_EQ(a, (KRArray<int>{1, 2}));
    EXPECT_EQ(a.capacity(), b.capacity());
    KRArray<double> empty;
    empty.resize_NoInit(0);
    EXPECT_TRUE(empty.empty());
    // The size is refused before anything changes, as the next check shows.
    EXPECT_THROW(a.resize_NoInit(-1), std::length_error);
    EXPECT_EQ(a, (KRArray<int>{1, 2}));
}

TEST(KRArrayTest, FindGivesTheFirstEqualIndexOrMinusOne) {
    // The repeated values show that the search stops at the first match: 7 is at 1 and at 3, and 1
    // is the answer.
    const KRArray<int> a{5, 7, 5, 7};
    EXPECT_EQ(a.find(7), 1);
    EXPECT_EQ(a.find(5), 0);
    EXPECT_EQ(a.find(9), -1);
    EXPECT_EQ(KRArray<int>().find(0), -1);
}

TEST(KRArrayTest, ImpossibleSizesFailWithoutChangingTheArray) {
    KRArray<int> a{1, 2, 3};
    EXPECT_THROW(a.resize(-1), std::length_error);
    EXPECT_THROW(a.resizeBySwap(-2), std::length_error);
    // One more than the largest size allowed, so the request must fail before any memory is asked
    // for.
    EXPECT_THROW(a.reserve(KRArray<int>::max_size() + 1), std::length_error);
    EXPECT_THROW(a.resize(KRArray<int>::max_size() + 1), std::length_error);
    EXPECT_EQ(a, (KRArray<int>{1, 2, 3}));
    EXPECT_THROW(KRArray<int>(-1), std::length_error);
}

TEST(KRArrayTest, CopiesOwnTheirElementsAndDestructionReleasesThem) {
    {
        KRArray<KRTrackedItem> a = makeTracked({1, 2});
        KRArray<KRTrackedItem> b(a);
        b[0].value = 9;
        EXPECT_EQ(a[0].value, 1);
        // Two items in each array: the copy made its own instead of sharing those of the first.
        EXPECT_EQ(KRTrackedItem::live, 4);
        a = b;
        EXPECT_EQ(valuesOf(a), (KRArray<int>{9, 2}));
        a.clear();
        EXPECT_EQ(KRTrackedItem::live, 2);
    }
    EXPECT_EQ(KRTrackedItem::live, 0);
}
