#include "KRArray.h"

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
    a.push_back(a[0]);
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[1], (KRArray<int>{1, 2, 3}));
}
