#include "KRDecimationTestSupport.h"
#include "algo/refmesh/KRRefMeshFanReduction.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

using KRDecimationTestSupport::makeTriangles;

// One centre shared by n triangles round a unit circle, raised to height
// (0: a flat disc, as CAD exporters write a cylinder's cap).
std::unique_ptr<KRMesh> makeFan(int n, float height) {
    KRArray<KRVec3f> positions{KRVec3f(0.0f, 0.0f, height)};
    KRArray<int> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        positions.push_back(KRVec3f(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f));
        corners.push_back(0);
        corners.push_back(i + 1);
        corners.push_back((i + 1) % n + 1);
    }
    return makeTriangles(positions, corners);
}

int largestValence(const KRMesh& mesh) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    long long largest = 0;
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        largest = std::max(largest, topo.v2e.getBlocSize(v));
    }
    return static_cast<int>(largest);
}

// Every triangle still faces up, as the fan's all do.
bool allFaceUp(const KRMesh& mesh) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRArray<int>& c = mesh.getCornerIndices();
    for (long long t = 0; t + 2 < c.size(); t += 3) {
        if ((p[c[t + 1]] - p[c[t]]).cross(p[c[t + 2]] - p[c[t]]).z <= 0.0f) {
            return false;
        }
    }
    return true;
}

struct FanCase {
    const char* name;
    int triangles;
    float height;
};

void PrintTo(const FanCase& fan, std::ostream* out) { *out << fan.name; }

class KRRefMeshFanReductionTest : public ::testing::TestWithParam<FanCase> {};

// The fan keeps its centre, its one border loop and its orientation; the
// centre keeps at most the largest valence, on a rim of as many vertices.
TEST_P(KRRefMeshFanReductionTest, AFanComesDownToTheLargestValenceAndStaysASurface) {
    const FanCase& fan = GetParam();
    std::unique_ptr<KRMesh> mesh = makeFan(fan.triangles, fan.height);
    const int welded = KRRefMeshFanReduction::reduce(*mesh);
    EXPECT_EQ(welded, fan.triangles - mesh->getNumFaces());
    EXPECT_LE(largestValence(*mesh), KRRefMeshFanReduction::kMaxValence);
    EXPECT_GE(mesh->getNumFaces(), KRRefMeshFanReduction::kMaxValence / 2);
    EXPECT_EQ(mesh->getNumVertices(), mesh->getNumFaces() + 1);
    EXPECT_TRUE(allFaceUp(*mesh));
    const KRMeshChartsCache& charts = *mesh->getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    EXPECT_EQ(charts.getNumCharts(), 1);
    EXPECT_EQ(charts.getTotalBoundaryLoopCount(), 1);
    EXPECT_EQ(mesh->getPositions()[0].z, fan.height);
}

INSTANTIATE_TEST_SUITE_P(Fans, KRRefMeshFanReductionTest,
                         ::testing::Values(FanCase{"Disc", 2000, 0.0f}, FanCase{"Cone", 2000, 1.0f},
                                           FanCase{"ConeOfTenThousand", 10000, 1.0f}),
                         [](const ::testing::TestParamInfo<FanCase>& fanCase) { return fanCase.param.name; });

// Two fans sharing their rim, a closed surface (a bicone): the rim edges
// are inside the surface, and the welds keep it closed and a sphere.
TEST(KRRefMeshFanReductionClosed, ABiconeStaysAClosedSphere) {
    const int n = 3000;
    KRArray<KRVec3f> positions{KRVec3f(0.0f, 0.0f, 1.0f), KRVec3f(0.0f, 0.0f, -1.0f)};
    KRArray<int> corners;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        positions.push_back(KRVec3f(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f));
        const int here = i + 2;
        const int next = (i + 1) % n + 2;
        for (const int corner : {0, here, next, 1, next, here}) {
            corners.push_back(corner);
        }
    }
    std::unique_ptr<KRMesh> mesh = makeTriangles(positions, corners);
    EXPECT_GT(KRRefMeshFanReduction::reduce(*mesh), 0);
    EXPECT_LE(largestValence(*mesh), KRRefMeshFanReduction::kMaxValence);
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    int borderEdges = 0;
    for (int e = 0; e < topo.numEdges; ++e) {
        borderEdges += topo.e2c.getBlocSize(e) != 2 ? 1 : 0;
    }
    EXPECT_EQ(borderEdges, 0);
    EXPECT_EQ(mesh->getNumVertices() - topo.numEdges + mesh->getNumFaces(), 2);
}

// What no phase suffers from stays as it was: a fan within the valence, a
// mesh of several polygroups (whose borders the welds would move).
TEST(KRRefMeshFanReductionLeftAlone, AFanWithinTheValenceAndAGroupedFanAreUnchanged) {
    std::unique_ptr<KRMesh> small = makeFan(KRRefMeshFanReduction::kMaxValence, 0.0f);
    EXPECT_EQ(KRRefMeshFanReduction::reduce(*small), 0);
    EXPECT_EQ(small->getNumFaces(), KRRefMeshFanReduction::kMaxValence);

    std::unique_ptr<KRMesh> grouped = makeFan(1000, 1.0f);
    KRArray<int> groups;
    for (int f = 0; f < grouped->getNumFaces(); ++f) {
        groups.push_back(f < 500 ? 1 : 2);
    }
    KRDecimationTestSupport::setPolygroups(*grouped, groups);
    EXPECT_EQ(KRRefMeshFanReduction::reduce(*grouped), 0);
    EXPECT_EQ(grouped->getNumFaces(), 1000);
}

// A fan whose rim is a hard edge (a cap's crease against the side) loses rim
// vertices only along the crease: every hard edge left joins two rim
// vertices, and the centre, off the crease, stays.
TEST(KRRefMeshFanReductionHardRim, AHardRimShortensAlongItself) {
    const int n = 1000;
    std::unique_ptr<KRMesh> mesh = makeFan(n, 1.0f);
    KRArray<std::pair<int, int>> rim;
    for (int i = 0; i < n; ++i) {
        rim.push_back({i + 1, (i + 1) % n + 1});
    }
    KRDecimationTestSupport::setHardEdges(*mesh, rim);
    EXPECT_GT(KRRefMeshFanReduction::reduce(*mesh), 0);
    EXPECT_LE(largestValence(*mesh), KRRefMeshFanReduction::kMaxValence);
    EXPECT_EQ(mesh->getPositions()[0], KRVec3f(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(allFaceUp(*mesh));
}

}  // namespace

// A stop asked before the reduction is heard before its first pass: the fan
// is left whole, and a bar that asks nothing lets every pass run.
TEST(KRRefMeshFanReductionStop, AStopAskedBeforeTheFirstPassLeavesTheFanWhole) {
    KRProgressBar stopped;
    stopped.askAbort();
    std::unique_ptr<KRMesh> mesh = makeFan(2000, 1.0f);
    EXPECT_EQ(KRRefMeshFanReduction::reduce(*mesh, &stopped), 0);
    EXPECT_EQ(mesh->getNumFaces(), 2000);
    EXPECT_EQ(mesh->getNumVertices(), 2001);

    KRProgressBar running;
    EXPECT_GT(KRRefMeshFanReduction::reduce(*mesh, &running), 0);
    EXPECT_LE(largestValence(*mesh), KRRefMeshFanReduction::kMaxValence);
}
