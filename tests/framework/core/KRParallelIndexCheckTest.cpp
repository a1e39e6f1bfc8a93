#include "framework/core/KRParallelIndexCheck.h"
#include "framework/core/KRParallelServer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The bound for one test, put back afterwards.
class KRParallelIndexCheckTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = KRParallelServer::getMaxThreadCount(); }
    void TearDown() override { KRParallelServer::setMaxThreadCount(m_saved); }

private:
    int m_saved = 0;
};

}  // namespace

// One bad index anywhere in an array of several chunks (the first element,
// both sides of a chunk boundary, the last one) is found on any number of
// threads; a valid array is passed.
TEST_F(KRParallelIndexCheckTest, ABadIndexIsFoundWhereverItLies) {
    constexpr long long kChunk = 1 << 18;
    constexpr long long n = 3 * kChunk + 17;
    constexpr int count = 1000;
    struct Case {
        long long at;  // -1: no bad index
        int value;
        bool allowNegative;
        bool outside;
    };
    const Case cases[] = {
        {-1, 0, false, false},
        {0, count, false, true},
        {kChunk - 1, -1, false, true},
        {kChunk, count + 5, true, true},
        {2 * kChunk, -1, true, false},
        {n - 1, -7, false, true},
        {n - 1, count - 1, false, false},
    };
    for (const int threads : {1, 2, 8}) {
        KRParallelServer::setMaxThreadCount(threads);
        for (const Case& c : cases) {
            std::vector<int> values(static_cast<size_t>(n));
            for (long long i = 0; i < n; ++i) {
                values[static_cast<size_t>(i)] = static_cast<int>(i % count);
            }
            if (c.at >= 0) {
                values[static_cast<size_t>(c.at)] = c.value;
            }
            EXPECT_EQ(KRParallelIndexCheck::hasIndexOutOfRange(values.data(), n, count, c.allowNegative), c.outside)
                << "threads " << threads << " at " << c.at << " value " << c.value;
        }
    }
}

// A short array is judged on the calling thread, with the same rules.
TEST_F(KRParallelIndexCheckTest, ShortArraysFollowTheSameRules) {
    const std::vector<int> values = {0, 2, -1};
    EXPECT_TRUE(KRParallelIndexCheck::hasIndexOutOfRange(values.data(), 3, 3, false));
    EXPECT_FALSE(KRParallelIndexCheck::hasIndexOutOfRange(values.data(), 3, 3, true));
    EXPECT_TRUE(KRParallelIndexCheck::hasIndexOutOfRange(values.data(), 3, 2, true));
    EXPECT_FALSE(KRParallelIndexCheck::hasIndexOutOfRange(values.data(), 0, 0, false));
}
