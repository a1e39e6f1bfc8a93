/*
 * Checks that a static array is a view: it shares the owner's memory, so a write through it
 * changes the owner, and a default or empty source gives an empty view.
 */
#include "framework/core/KRStaticArray.h"

#include <gtest/gtest.h>

namespace {

long long sumOf(KRStaticArray<const int> values) {
    long long sum = 0;
    for (int v : values) {
        sum += v;
    }
    return sum;
}

}  // namespace

TEST(KRStaticArrayTest, ViewsAnArrayWithoutOwningIt) {
    KRArray<int> owner{4, 5, 6};
    KRStaticArray<int> view(owner);
    ASSERT_EQ(view.size(), 3);
    EXPECT_EQ(view.data(), owner.data());
    view[1] = 50;
    EXPECT_EQ(owner[1], 50);
    EXPECT_EQ(view.find(6), 2);
    EXPECT_EQ(view.find(5), -1);

    const KRArray<int>& readOnly = owner;
    EXPECT_EQ(sumOf(readOnly), 60);
    EXPECT_EQ(sumOf(view), 60);
    // The end is one past the last element, so this view covers 50 and 6, which makes 56.
    EXPECT_EQ(sumOf(KRStaticArray<const int>(owner.data() + 1, owner.end())), 56);
}

TEST(KRStaticArrayTest, EmptySourcesGiveEmptyViews) {
    KRArray<int> empty;
    const KRStaticArray<int> view(empty);
    EXPECT_TRUE(view.empty());
    EXPECT_EQ(view.size(), 0);
    EXPECT_EQ(view.begin(), view.end());
    EXPECT_TRUE(KRStaticArray<int>().empty());
}
