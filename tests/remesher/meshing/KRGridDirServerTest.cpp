#include "KRMeshingTestPart.h"
#include "framework3d/mesh/KRTopoItem.h"
#include "remesher/meshing/KRGridDir.h"
#include "remesher/meshing/KRGridDirServer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An open fan of three sectors around the origin (rays at 0, 60, 120 and 180
// degrees), one cell each, every sector with its own chart spanned by its two
// rays and moved along u by 10 per sector (so that no UV vertex is shared
// across a seam): consecutive charts meet turned a quarter, so every ray
// between two sectors is a seam. Sector s holds the triangles 2s (on ray s) and 2s + 1
// (on ray s + 1), in fan order 0 1 2 3 4 5 between the two border rays.
void buildOpenFan(KRMeshingTestPart& test) {
    const double pi = std::acos(-1.0);
    auto ray = [&](int s) { return KRVec3f(float(std::cos(pi * s / 3)), float(std::sin(pi * s / 3)), 0.0f); };
    for (int s = 0; s < 3; ++s) {
        const KRVec3f a = ray(s);
        const KRVec3f b = ray(s + 1);
        test.addGrid(
            1, [&](int i, int j) { return a * float(i) + b * float(j); },
            [s](int i, int j) { return KRVec2f(2.0f * i + 10.0f * s, 2.0f * j); });
    }
    test.build();
}

}  // namespace

TEST(KRGridDirServer, DirectionsFollowTheChartsAcrossEdgesAndAroundVertices) {
    KRMeshingTestPart test;
    buildOpenFan(test);
    ASSERT_TRUE(test.beginRun());
    KRTopoItem atOrigin;
    atOrigin.type = kKRTopoItemVertex;
    atOrigin.index = test.vertexAt(KRVec3f(0, 0, 0));
    const KRTopoItem none;
    // The chart of sector s + 1 is that of sector s turned back a quarter:
    // +U of sector 1 is +V of sector 0 and -V of sector 2. From the middle
    // sector one of the two borders is reached only by the second turning
    // sense, after the first one crossed a seam: the second starts from dir
    // again.
    struct DirCase {
        const char* name;
        int triA;
        const KRTopoItem& item;
        int dir;
        int triB;
        int expected;
    };
    const DirCase cases[] = {
        {"the same triangle", 2, none, KRGridDir::kMinusV, 2, KRGridDir::kMinusV},
        {"an uncut edge", 0, none, KRGridDir::kPlusU, 1, KRGridDir::kPlusU},
        {"a seam", 2, none, KRGridDir::kPlusU, 1, KRGridDir::kMinusV},
        {"the seam the other way", 1, none, KRGridDir::kMinusV, 2, KRGridDir::kPlusU},
        {"around the vertex towards the first border", 0, atOrigin, KRGridDir::kPlusU, 2, KRGridDir::kPlusV},
        {"around the vertex towards the last border", 5, atOrigin, KRGridDir::kPlusU, 2, KRGridDir::kMinusV},
        {"from one border to the other", 5, atOrigin, KRGridDir::kPlusU, 0, KRGridDir::kMinusU},
        {"back from the other border", 0, atOrigin, KRGridDir::kMinusU, 5, KRGridDir::kPlusU},
    };
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.name);
        int out = -1;
        ASSERT_TRUE(KRGridDirServer::getMatchingDir(test.part, out, c.triA, c.item, c.dir, c.triB));
        EXPECT_EQ(c.expected, out);
    }
    int out = -1;
    EXPECT_FALSE(KRGridDirServer::getMatchingDir(test.part, out, 0, none, KRGridDir::kPlusU, -1));
}
