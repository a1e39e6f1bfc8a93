// The vector texts live in the core library as templates; this checks that
// they pick the right form for the math library's own vector types.
#include "framework/core/KRStringServer.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec2i.h"
#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

#include <gtest/gtest.h>

TEST(KRStringServerVecTest, EachVectorTypeGetsItsForm) {
    EXPECT_EQ(KRStringServer::vecAsStr(KRVec3f(1, 2, 3), "%f"), "(1.000000, 2.000000, 3.000000)");
    EXPECT_EQ(KRStringServer::vecAsStr(KRVec3d(0.25, -2, 1e-3), "%g"), "(0.25, -2, 0.001)");
    EXPECT_EQ(KRStringServer::vecAsStr(KRVec2f(1.5f, -0.5f), "%.2f"), "(1.50, -0.50)");
    EXPECT_EQ(KRStringServer::vecAsStr(KRVec2i(3, 4)), "(3, 4)");
}
