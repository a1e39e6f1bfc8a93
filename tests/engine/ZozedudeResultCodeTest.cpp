#include "engine/ZozedudeResultCode.h"

#include <gtest/gtest.h>

namespace {

// The codes hosts and scripts read: the values of the C interface's
// documentation, whatever the outcome type's order.
TEST(ZozedudeResultCode, EveryRunOutcomeHasItsDocumentedCode) {
    struct Case {
        KRRunOutcome outcome;
        int code;
    };
    const Case cases[] = {{KRRunOutcome::kDone, 0},       {KRRunOutcome::kFailed, 100},
                          {KRRunOutcome::kBadInput, 101}, {KRRunOutcome::kNotDelivered, 103},
                          {KRRunOutcome::kAborted, 104},  {KRRunOutcome::kOutOfMemory, 106}};
    for (const Case& c : cases) {
        EXPECT_EQ(Zozedude::resultCodeOf(c.outcome), c.code) << c.code;
    }
    EXPECT_EQ(Zozedude::kRunDone, 0);
    EXPECT_EQ(Zozedude::kRunFailed, 100);
    EXPECT_EQ(Zozedude::kRunBadInput, 101);
    EXPECT_EQ(Zozedude::kRunNotDelivered, 103);
    EXPECT_EQ(Zozedude::kRunAborted, 104);
    EXPECT_EQ(Zozedude::kRunOutOfMemory, 106);
}

}  // namespace
