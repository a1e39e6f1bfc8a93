// The range operations the float, integer and vector parameters share,
// where each class's own tests do not reach.
#include "KRParamTestListener.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

namespace {

void expectVec(const KRVec3f& actual, const KRVec3f& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// The vector parameter takes its bounds by reference: bounds handed over
// from the parameter itself must not be overwritten before they are read.
TEST(KRRangedParamTest, BoundsTakenFromTheParameterItselfAreStoredAsGiven) {
    const KRVec3f low(0, 1, 2);
    const KRVec3f high(10, 11, 12);
    struct Case {
        const char* what;
        bool minFromMax;  // else min from min
        bool maxFromMin;  // else max from max
        KRVec3f min, max;
    } cases[] = {
        {"swapped", true, true, high, low},
        {"both the max", true, false, high, high},
        {"both the min", false, true, low, low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRVec3fParam param(KRStringC("v"));
        param.setMinMaxValue(low, high);
        KRParamTestListener listener;
        param.addListener(&listener, true);
        param.setMinMaxValue(c.minFromMax ? param.getMaxValue() : param.getMinValue(),
                             c.maxFromMin ? param.getMinValue() : param.getMaxValue());
        expectVec(param.getMinValue(), c.min);
        expectVec(param.getMaxValue(), c.max);
        EXPECT_EQ(listener.count("onMinMaxValueChanged"), 1u);
        param.removeListener(&listener);
    }
}

}  // namespace
