/*
 * Checks a list of distinct indices from 0 up to a fixed range size that works as a queue, a stack
 * or a mix of both. pushFIFO adds at the tail and pushFILO at the head, while pop takes from the
 * head. An index that is already queued or lies outside the range is ignored. The list also knows
 * for each index whether it is queued, and that record has to follow each pop and each way of
 * emptying the list.
 */
#include "framework/app/KRUABIndexList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Pops everything, in order, with -1 once the list is empty.
std::vector<int> drain(KRUABIndexList& list) {
    // Stopping at -1 is unambiguous because the list does not accept -1 as an index.
    std::vector<int> popped;
    for (int i = list.pop(); i != -1; i = list.pop()) {
        popped.push_back(i);
    }
    return popped;
}

std::vector<int> toVector(const KRArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// After emptying, every index of the range must be free again.
void expectEmptyAndAllFree(const KRUABIndexList& list) {
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.getHead(), -1);
    EXPECT_EQ(list.getTail(), -1);
    EXPECT_EQ(list.computeSize(), 0);
    // Head, tail and size alone would not reveal an index still marked as queued, and such an
    // index could not be pushed again.
    for (int i = 0; i < list.getRangeSize(); ++i) {
        EXPECT_FALSE(list.isQueued(i)) << i;
    }
}

}  // namespace

TEST(KRUABIndexListTest, PushOrderDecidesPopOrderAndDuplicatesAreIgnored) {
    struct Case {
        const char* name;
        bool fifo;
        std::vector<int> pushes;
        std::vector<int> popped;
    };
    // A repeated push does not move the index. Pushing 3, 5, 3 on the stack leaves 5 at the head,
    // so it pops 5 and then 3.
    const Case cases[] = {
        {"queue", true, {3, 5, 3}, {3, 5}},
        {"stack", false, {3, 5, 3}, {5, 3}},
        {"queue, range ends", true, {0, 9, 0, 9}, {0, 9}},
        {"stack, outside the range", false, {-1, 10, 2, -2, 1000}, {2}},
        {"queue, outside the range", true, {10, -1, 4, -2}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRUABIndexList list(10);
        for (int i : c.pushes) {
            if (c.fifo) {
                list.pushFIFO(i);
            } else {
                list.pushFILO(i);
            }
        }
        EXPECT_EQ(list.computeSize(), static_cast<int>(c.popped.size()));
        EXPECT_EQ(drain(list), c.popped);
        EXPECT_EQ(list.pop(), -1);
        expectEmptyAndAllFree(list);
    }
}

TEST(KRUABIndexListTest, PushFILO2AnswersWhetherTheIndexWasAdded) {
    KRUABIndexList list(4);
    EXPECT_TRUE(list.pushFILO2(2));
    EXPECT_TRUE(list.pushFILO2(0));
    EXPECT_FALSE(list.pushFILO2(2));
    EXPECT_FALSE(list.pushFILO2(4));
    EXPECT_FALSE(list.pushFILO2(-1));
    // Each accepted push becomes the head, so 0 stands before 2; the three refused pushes change
    // neither end.
    EXPECT_EQ(list.getHead(), 0);
    EXPECT_EQ(list.getTail(), 2);
    EXPECT_EQ(list.computeSize(), 2);
}

// Mixing both ends, popping, and pushing a popped index again.
TEST(KRUABIndexListTest, MixedPushesKeepHeadTailAndMembership) {
    KRUABIndexList list(6);
    list.pushFIFO(1);
    list.pushFILO(4);
    // The list is now 4, 1, 2: 1 came first, 4 went before it and 2 after it.
    list.pushFIFO(2);
    EXPECT_EQ(list.getHead(), 4);
    EXPECT_EQ(list.getTail(), 2);
    EXPECT_TRUE(list.isQueued(1));
    EXPECT_FALSE(list.isQueued(0));
    EXPECT_EQ(list.pop(), 4);
    EXPECT_FALSE(list.isQueued(4));
    // 4 was popped and is free again, so this push is accepted and places it at the tail.
    list.pushFIFO(4);
    EXPECT_EQ(list.getTail(), 4);
    EXPECT_EQ(drain(list), (std::vector<int>{1, 2, 4}));
    // The only index left: popping it empties head and tail.
    list.pushFILO(5);
    EXPECT_EQ(list.getHead(), 5);
    EXPECT_EQ(list.getTail(), 5);
    EXPECT_EQ(list.pop(), 5);
    expectEmptyAndAllFree(list);
}

TEST(KRUABIndexListTest, ArrayPushesApplyTheSingleFormsInOrder) {
    const KRArray<int> a = {3, 1, 3, 7, 12};
    KRUABIndexList stack(8);
    // Of 3, 1, 3, 7, 12 the second 3 is a duplicate and 12 lies outside the range of 8. Pushed one
    // by one at the head, the rest ends up as 7, 1, 3.
    stack.pushFILO(a);
    EXPECT_EQ(stack.getHead(), 7);
    EXPECT_EQ(drain(stack), (std::vector<int>{7, 1, 3}));

    KRUABIndexList queue(8);
    queue.pushFIFO(6);
    queue.pushFIFO(a);
    EXPECT_EQ(drain(queue), (std::vector<int>{6, 3, 1, 7}));
}

TEST(KRUABIndexListTest, InitWithAllQueuesTheWholeRange) {
    KRUABIndexList list(4);
    list.initWithAll();
    EXPECT_EQ(list.computeSize(), 4);
    EXPECT_EQ(list.getHead(), 0);
    EXPECT_EQ(list.getTail(), 3);
    // The old content shows that the conversion clears the output array and does not append to it.
    KRArray<int> out = {42};
    list.convertToArrayAndClear(out, false);
    EXPECT_EQ(toVector(out), (std::vector<int>{0, 1, 2, 3}));
    expectEmptyAndAllFree(list);

    // A list built without a size has an empty range, so queuing all of it queues nothing.
    KRUABIndexList none;
    none.initWithAll();
    expectEmptyAndAllFree(none);
    EXPECT_EQ(none.pop(), -1);
}

TEST(KRUABIndexListTest, ConvertToArrayKeepsTheListAndReservesByRange) {
    struct Case {
        int range;
        bool noReserve;
        long long minCapacity;
    };
    // The capacities are lower bounds, since an array may reserve more. Without reserving, no
    // capacity is demanded.
    const Case cases[] = {{10, false, 10}, {219, false, 10}, {2000, false, 100}, {2000, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << (c.noReserve ? ", no reserve" : ""));
        KRUABIndexList list(c.range);
        // The highest index goes in first, so the result shows list order and not ascending order.
        list.pushFIFO(c.range - 1);
        list.pushFIFO(0);
        KRArray<int> out;
        list.convertToArray(out, c.noReserve);
        EXPECT_EQ(toVector(out), (std::vector<int>{c.range - 1, 0}));
        EXPECT_GE(out.capacity(), c.minCapacity);
        EXPECT_EQ(list.computeSize(), 2);
        EXPECT_TRUE(list.isQueued(0));
    }
}

TEST(KRUABIndexListTest, EmptyingFreesEveryQueuedIndex) {
    for (bool viaEmptyList : {false, true}) {
        SCOPED_TRACE(viaEmptyList ? "emptyList" : "clearOneByOne");
        KRUABIndexList list(7);
        list.pushFIFO(6);
        list.pushFILO(2);
        list.pushFIFO(3);
        if (viaEmptyList) {
            list.emptyList();
        } else {
            list.clearOneByOne();
        }
        expectEmptyAndAllFree(list);
        // If emptying had left 3 marked as queued, this push would be ignored and nothing would
        // come out.
        list.pushFIFO(3);
        EXPECT_EQ(drain(list), (std::vector<int>{3}));
    }
}

TEST(KRUABIndexListTest, InitResetsTheRangeAndRefusesANegativeSize) {
    KRUABIndexList list(3);
    list.initWithAll();
    // The list still holds three indices here, and setting a new range must drop them.
    list.init(5);
    EXPECT_EQ(list.getRangeSize(), 5);
    expectEmptyAndAllFree(list);
    EXPECT_THROW(list.init(-1), std::length_error);
    // The refused call leaves the earlier range of 5 in force.
    EXPECT_EQ(list.getRangeSize(), 5);
}
