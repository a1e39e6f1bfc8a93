/*
 * Checks a set of indices kept in two forms, a list in insertion order and one bit per index,
 * where a form that is missing or stale is rebuilt from the other. The getters bring a form up to
 * date on demand, and adding or toggling changes both. A form may be owned or borrowed; a borrowed
 * array receives the set's changes and outlives it.
 */
#include "framework/core/KRFlaggedIndexArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> setIndices(const KRBoolArray& bits) {
    std::vector<int> out;
    for (long long i = 0; i < bits.size(); ++i) {
        if (bits.getBit(i)) {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

}  // namespace

TEST(KRFlaggedIndexArrayTest, NewSetIsEmptyInBothForms) {
    const KRFlaggedIndexArray<int> set;
    EXPECT_EQ(set.m_list, nullptr);
    EXPECT_EQ(set.m_bits, nullptr);
    EXPECT_TRUE(set.m_bitsCurrent);
    EXPECT_TRUE(set.m_listCurrent);
    EXPECT_FALSE(set.m_ownsBits || set.m_ownsList);
    // Asking for a form creates it, even on a const set, so the ownership flags are true after
    // these calls.
    EXPECT_TRUE(set.getIndexArray().empty());
    EXPECT_EQ(set.getBoolArray().size(), 0);
    EXPECT_TRUE(set.m_ownsBits && set.m_ownsList);
}

TEST(KRFlaggedIndexArrayTest, AddingKeepsBothFormsInStep) {
    KRFlaggedIndexArray<int> set;
    // Repeats and the negative index are ignored, so 7, 2, 5 stay in order of first arrival. The
    // largest index is 7, so the bits need 8 places.
    for (int i : {7, 2, 7, 5, 2, -1}) {
        set.addIndex(i);
    }
    EXPECT_EQ(set.getIndexArray(), (KRArray<int>{7, 2, 5}));
    EXPECT_EQ(set.getBoolArray().size(), 8);
    EXPECT_EQ(setIndices(set.getBoolArray()), (std::vector<int>{2, 5, 7}));
    EXPECT_TRUE(set.m_bitsCurrent && set.m_listCurrent);
}

TEST(KRFlaggedIndexArrayTest, ToggleTwiceMovesTheIndexToTheEnd) {
    KRFlaggedIndexArray<int> set;
    for (int i : {3, 1, 4}) {
        set.addIndex(i);
    }
    // Removal closes the gap in the list; the second toggle appends, so 3 does not return to the
    // front.
    set.toggleIndex(3);
    EXPECT_EQ(set.getIndexArray(), (KRArray<int>{1, 4}));
    EXPECT_EQ(setIndices(set.getBoolArray()), (std::vector<int>{1, 4}));
    set.toggleIndex(3);
    EXPECT_EQ(set.getIndexArray(), (KRArray<int>{1, 4, 3}));
    EXPECT_EQ(setIndices(set.getBoolArray()), (std::vector<int>{1, 3, 4}));
    set.toggleIndex(12);
    EXPECT_EQ(set.getBoolArray().size(), 13);
    EXPECT_EQ(set.getIndexArray().back(), 12);
}

TEST(KRFlaggedIndexArrayTest, BitsOnlyGiveAnAscendingList) {
    KRBoolArray bits;
    bits.resize(10, false);
    for (int i : {8, 0, 5}) {
        bits.setBit(i);
    }
    {
        KRFlaggedIndexArray<int> set;
        set.borrowBoolArray(&bits);
        EXPECT_FALSE(set.m_listCurrent);
        // Bits hold no order, so the list comes out ascending, not as 8, 0, 5. The later 3 is
        // appended, because the list is current by then.
        EXPECT_EQ(set.getIndexArray(), (KRArray<int>{0, 5, 8}));
        set.addIndex(3);
        EXPECT_EQ(set.getIndexArray(), (KRArray<int>{0, 5, 8, 3}));
    }
    // The borrowed bits outlive the set and carry its changes.
    EXPECT_EQ(setIndices(bits), (std::vector<int>{0, 3, 5, 8}));
}

TEST(KRFlaggedIndexArrayTest, ListOnlyGivesBitsSizedToTheLargestIndex) {
    KRArray<int> list{6, 2, 6};
    KRFlaggedIndexArray<int> set;
    set.borrowIndexArray(&list);
    EXPECT_FALSE(set.m_bitsCurrent);
    set.updateBoolArray();
    ASSERT_NE(set.m_bits, nullptr);
    EXPECT_TRUE(set.m_ownsBits);
    EXPECT_EQ(set.m_bits->size(), 7);
    EXPECT_EQ(setIndices(*set.m_bits), (std::vector<int>{2, 6}));

    // A stale list is rebuilt from current bits, losing the order.
    set.m_listCurrent = false;
    // The rebuild writes into the borrowed list itself, so its repeated 6 goes too.
    set.updateIndexArray();
    EXPECT_EQ(list, (KRArray<int>{2, 6}));
}

TEST(KRFlaggedIndexArrayTest, ClearDropsBothForms) {
    KRArray<int> list{1, 2};
    KRFlaggedIndexArray<int> set;
    set.borrowIndexArray(&list);
    set.addIndex(4);
    set.clear();
    EXPECT_EQ(set.m_list, nullptr);
    EXPECT_EQ(set.m_bits, nullptr);
    EXPECT_TRUE(set.m_bitsCurrent);
    // The list is marked stale while the missing bits count as current, so the next getter builds
    // an empty list from them.
    EXPECT_FALSE(set.m_listCurrent);
    EXPECT_TRUE(set.getIndexArray().empty());
    // Clearing lets go of the borrowed list without emptying it; the added 4 stays there.
    EXPECT_EQ(list, (KRArray<int>{1, 2, 4}));
    set.addIndex(1);
    EXPECT_EQ(set.getIndexArray(), (KRArray<int>{1}));
}

TEST(KRFlaggedIndexArrayTest, CopiesOwnTheirFormsSwapsExchangeThem) {
    KRFlaggedIndexArray<int> set;
    set.addIndex(2);
    KRFlaggedIndexArray<int> copied(set);
    copied.addIndex(9);
    EXPECT_EQ(set.getIndexArray(), (KRArray<int>{2}));
    EXPECT_EQ(copied.getIndexArray(), (KRArray<int>{2, 9}));

    KRFlaggedIndexArray<int> other;
    other.swap(copied);
    EXPECT_EQ(other.getIndexArray(), (KRArray<int>{2, 9}));
    // The other set was new, so the swap hands its null list to copied.
    EXPECT_EQ(copied.m_list, nullptr);
    set = other;
    EXPECT_EQ(setIndices(set.getBoolArray()), (std::vector<int>{2, 9}));
}
