#include "framework/core/KRLogServer.h"
#include "remesher/core/KRPartLogSummary.h"

#include <gtest/gtest.h>

namespace {

// The user log on, its lines kept in `lines` instead of written.
class KRPartLogSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_wasEnabled = KRLogServer::isUserLogEnabled();
        KRLogServer::enableUserLog(true);
    }
    void TearDown() override { KRLogServer::enableUserLog(m_wasEnabled); }

    // The lines a part logs, with the user log's time prefix.
    static KRArray<KRStringC> partLines(int part, std::initializer_list<const char*> texts) {
        KRArray<KRStringC> lines;
        for (const char* text : texts) {
            lines.push_back(KRStringC::SPrintf("1.250s: Part %d: %s\n", part, text));
        }
        return lines;
    }

    KRArray<KRStringC> lines;

private:
    bool m_wasEnabled = false;
};

const char* const kWhole = "solved again with a split of its own triangles: whole";

}  // namespace

TEST_F(KRPartLogSummaryTest, TheFirstPartsAreToldAndTheRestSummedUpButDamagedPartsKeepTheirLines) {
    KRPartLogSummary summary;
    {
        const KRLogServer::ThreadCapture capture(lines);
        const int told = static_cast<int>(KRPartLogSummary::kPartsTold);
        for (int part = 0; part < told; ++part) {
            EXPECT_FALSE(summary.summingUp()) << "the lines of part " << part << " go out as they come";
            summary.addPart(partLines(part, {kWhole}), false);
        }
        EXPECT_TRUE(summary.summingUp());
        summary.addPart(partLines(told, {kWhole}), false);
        summary.addPart(partLines(told + 1, {"the result is damaged (3 faces turned over)", "result damaged: x"}),
                        true);
        summary.addPart(partLines(told + 2, {kWhole}), false);
        summary.addPart(KRArray<KRStringC>(), false);
        summary.finish();
    }
    ASSERT_EQ(KRPartLogSummary::kPartsTold + 3, lines.size());
    EXPECT_EQ("1.250s: Part 0: " + KRStringC(kWhole) + "\n", lines[0]);
    EXPECT_EQ(partLines(51, {"result damaged: x"})[0], lines[lines.size() - 2]);
    EXPECT_NE(std::string::npos, lines.back().find("s: 3 more parts: " + KRStringC(kWhole) + " (2)\n")) << lines.back();
}

TEST_F(KRPartLogSummaryTest, TheSummingUpLine) {
    struct Case {
        const char* name;
        int parts;
        // Texts of part k: kinds[k % kinds.size()].
        std::vector<const char*> kinds;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing summed up", 0, {kWhole}, ""},
        {"a part with no lines", 1, {}, "1 more part: nothing to tell"},
        {"thousands are grouped",
         1234,
         {kWhole},
         "1,234 more parts: solved again with a split of its own triangles: whole (1,234)"},
        {"the most frequent first, the first seen first on a tie",
         5,
         {"b", "a", "b", "c", "c"},
         "5 more parts: b (2); c (2); a (1)"},
        {"past the listed texts, the others are counted together",
         10,
         {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"},
         "10 more parts: t0 (1); t1 (1); t2 (1); t3 (1); t4 (1); t5 (1); t6 (1); t7 (1); other lines (2)"},
        {"lines that differ only in a duration are one text, other figures stay",
         4,
         {"parametrization 0.031 s, grid map rounded", "parametrization 1.500 s, grid map rounded",
          "3 folded, 1 after untangling (0.12 s)", "3 folded, 1 after untangling (2.5s)"},
         "4 more parts: parametrization ... s, grid map rounded (2); 3 folded, 1 after untangling (... s) (1); 3 "
         "folded, 1 after untangling (...s) (1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRPartLogSummary summary;
        const KRLogServer::ThreadCapture capture(lines);
        for (long long part = 0; part < KRPartLogSummary::kPartsTold; ++part) {
            summary.addPart(KRArray<KRStringC>(), false);
        }
        for (int k = 0; k < c.parts; ++k) {
            KRArray<KRStringC> partText;
            if (!c.kinds.empty()) {
                partText = partLines(k, {c.kinds[static_cast<size_t>(k) % c.kinds.size()]});
            }
            summary.addPart(partText, false);
        }
        EXPECT_EQ(c.expected, summary.summary());
    }
}
