/*
 * Checks a list of variable-length blocs kept in two flat arrays, offsets and items, where bloc b
 * covers the items from offsets[b] up to offsets[b + 1]. The tests build such lists through the
 * constructor, by filling both arrays directly and through addBloc. They then check that views,
 * removal and clearing keep the two arrays in step. The last test uses counted pointers to show
 * that removed and destroyed items are released.
 */
#include "framework/core/KRArrayByBlocs.h"

#include "framework/core/KRCountedPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the view into an array, so that a bloc can be compared by value with a literal.
KRArray<std::string> blocItems(const KRArrayByBlocs<std::string>& blocs, long long b) {
    const KRStaticArray<const std::string> bloc = blocs.getBloc(b);
    return KRArray<std::string>(bloc.begin(), bloc.end());
}

// Blocs [a b] [c] [d e], filled through offsets and items as users do.
KRArrayByBlocs<std::string> makeThreeBlocs() {
    // The constructor gives four zero offsets and no items. Both arrays are then set by hand, and
    // the last offset, 5, has to equal the number of items.
    KRArrayByBlocs<std::string> blocs(3, 0, "");
    blocs.offsets = {0, 2, 3, 5};
    blocs.items = {"a", "b", "c", "d", "e"};
    return blocs;
}

}  // namespace

TEST(KRArrayByBlocsTest, ConstructionSetsZeroOffsetsAndFilledItems) {
    struct Case {
        long long numBlocs;
        long long numItems;
        long long numOffsets;
    };
    // There is one offset more than there are blocs: 3 blocs give 4 offsets. A count of -1
    // therefore gives no offsets at all and still reads as 0 blocs, while -2 would need -1 offsets
    // and throws.
    for (const Case& c : {Case{0, 0, 1}, Case{3, 2, 4}, Case{-1, 3, 0}}) {
        const KRArrayByBlocs<int> blocs(c.numBlocs, c.numItems, 7);
        ASSERT_EQ(blocs.offsets.size(), c.numOffsets) << c.numBlocs;
        for (int offset : blocs.offsets) {
            EXPECT_EQ(offset, 0);
        }
        EXPECT_EQ(blocs.items, KRArray<int>(c.numItems, 7));
    }
    EXPECT_EQ(KRArrayByBlocs<int>(-1, 3, 7).getNumBlocs(), 0);
    EXPECT_THROW(KRArrayByBlocs<int>(-2, 0, 0), std::length_error);
}

TEST(KRArrayByBlocsTest, BlocsAreRangesBetweenOffsets) {
    KRArrayByBlocs<std::string> blocs = makeThreeBlocs();
    ASSERT_EQ(blocs.getNumBlocs(), 3);
    EXPECT_EQ(blocs.getBlocSize(1), 1);
    EXPECT_EQ(blocs.getBlocStart(2), 3);
    EXPECT_EQ(blocItems(blocs, 2), (KRArray<std::string>{"d", "e"}));
    // The bloc is a view, so writing to it changes the shared items array.
    blocs.getBloc(0)[1] = "B";
    EXPECT_EQ(blocs.items[1], "B");
}

TEST(KRArrayByBlocsTest, RemoveBlocKeepsTheLaterBlocs) {
    struct Case {
        long long removed;
        KRArray<int> offsets;
        KRArray<std::string> items;
    };
    // Removing bloc 1 takes out one item, so the offsets after it drop by one: 3 and 5 become 2
    // and 4.
    const Case cases[] = {
        {1, {0, 2, 4}, {"a", "b", "d", "e"}},
        {0, {0, 1, 3}, {"c", "d", "e"}},
        {2, {0, 2, 3}, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        KRArrayByBlocs<std::string> blocs = makeThreeBlocs();
        blocs.removeBloc(c.removed);
        EXPECT_EQ(blocs.offsets, c.offsets) << c.removed;
        EXPECT_EQ(blocs.items, c.items) << c.removed;
    }
}

TEST(KRArrayByBlocsTest, RemovingAnEmptyBlocMovesNoItem) {
    KRArrayByBlocs<int> blocs;
    blocs.addBloc(KRArray<int>{1});
    // An empty bloc shows up as a repeated offset, here the second 1.
    blocs.addBloc(KRArray<int>{});
    blocs.addBloc(KRArray<int>{2, 3});
    EXPECT_EQ(blocs.offsets, (KRArray<int>{0, 1, 1, 3}));
    blocs.removeBloc(1);
    EXPECT_EQ(blocs.offsets, (KRArray<int>{0, 1, 3}));
    EXPECT_EQ(blocs.items, (KRArray<int>{1, 2, 3}));
    blocs.clear();
    EXPECT_EQ(blocs.getNumBlocs(), 0);
    // The leading 0 stays after a clear, so that the next addBloc has a start to count from.
    EXPECT_EQ(blocs.offsets, (KRArray<int>{0}));
}

TEST(KRArrayByBlocsTest, DestructionReleasesCountedItems) {
    struct KRTestCounted : public virtual KRCounted {
        explicit KRTestCounted(int* deletions) : m_deletions(deletions) {}
        ~KRTestCounted() override { ++*m_deletions; }
        int* m_deletions;
    };
    int deletions = 0;
    {
        KRArrayByBlocs<KRCountedPtr<KRTestCounted>> blocs;
        KRArray<KRCountedPtr<KRTestCounted>> bloc;
        bloc.push_back(new KRTestCounted(&deletions));
        bloc.push_back(new KRTestCounted(&deletions));
        blocs.addBloc(bloc);
        // Drops the local references, which leaves blocs as the only holder of the two objects.
        bloc.clear();
        // The objects must die at the removal itself, not later when the whole list is destroyed.
        blocs.removeBloc(0);
        EXPECT_EQ(deletions, 2);
        bloc.push_back(new KRTestCounted(&deletions));
        blocs.addBloc(bloc);
        bloc.clear();
    }
    EXPECT_EQ(deletions, 3);
}
