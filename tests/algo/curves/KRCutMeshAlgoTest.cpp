#include "KRCutMeshAlgo.h"

#include "KRCurvOnMeshAlgo.h"
#include "KRMesh.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopoCache.h"
#include "KRMiscMeshAlgo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KRMeshGeneratedSurfaces::makeQuadGrid;
using KRMeshGeneratedSurfaces::makeTriangleGrid;

KRArray<KRContiguousCurvOnMesh> toContiguous(const KRMesh& mesh, const KRArray<KRVec3f>& polyline) {
    const float diagonal = mesh.getBBox().getDiameter();
    KRCurvOnMeshAlgo::ProjectOptions options{true, true, (diagonal / 3000) * (diagonal / 3000), true};
    KRCurvOnMesh projected;
    KRCurvOnMeshAlgo::projectCurveOnMesh(projected, polyline, KRArray<int>(), mesh, options);
    KRCurvOnMeshAlgo algo;
    algo.setMesh(&mesh);
    algo.setSnapDist3DFromBBox(1e-6f, 1e-8f);
    KRArray<KRContiguousCurvOnMesh> out;
    algo.convertToContiguousCurves(out, projected);
    return out;
}

// Cuts the mesh along the polylines as the builder does: preprocessing, then
// the cut of the improved copies.
struct CutResult {
    KRArray<KRArray<int>> chains;
    KRArray<KRArray<int>> pointIndices;
    KRArray<KRContiguousCurvOnMesh> curves;
};

CutResult cutAlong(KRMesh& mesh, const KRArray<KRArray<KRVec3f>>& polylines, bool preprocess = true) {
    KRArray<KRContiguousCurvOnMesh> curves;
    for (const KRArray<KRVec3f>& polyline : polylines) {
        KRArray<KRContiguousCurvOnMesh> pieces = toContiguous(mesh, polyline);
        EXPECT_EQ(pieces.size(), 1);
        for (KRContiguousCurvOnMesh& piece : pieces) {
            curves.push_back(piece);
        }
    }
    KRCutMeshAlgo algo;
    algo.setMesh(&mesh);
    CutResult result;
    KRArray<const KRContiguousCurvOnMesh*> pointers;
    if (preprocess) {
        for (const KRContiguousCurvOnMesh& curve : curves) {
            pointers.push_back(&curve);
        }
        algo.improveCCurvesAndMeshPreprocess(result.curves, pointers, nullptr);
    } else {
        result.curves = curves;
    }
    pointers.clear();
    for (const KRContiguousCurvOnMesh& curve : result.curves) {
        pointers.push_back(&curve);
    }
    EXPECT_TRUE(algo.doCutFromContiguousCurvs(result.chains, result.pointIndices, pointers));
    return result;
}

// Every two neighbouring chain entries are joined by an edge, no entry
// repeats its neighbour, and the chain's vertices lie on the polyline in
// order.
::testing::AssertionResult chainFollows(const KRMesh& mesh, const KRArray<int>& chain,
                                        const KRArray<KRVec3f>& polyline) {
    if (chain.size() < 2) {
        return ::testing::AssertionFailure() << "chain of " << chain.size() << " entries";
    }
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    double along = -1.0;
    for (long long i = 0; i < chain.size(); ++i) {
        if (i > 0 && KRMeshTopoCache::findEdgeFrom2Vertices(chain[i - 1], chain[i], cache.edges, cache.v2e) == -1) {
            return ::testing::AssertionFailure() << "entries " << i - 1 << " and " << i << " not joined";
        }
        const KRVec3f p = positions[chain[i]];
        double best = 1e30;
        double bestAlong = 0.0;
        double length = 0.0;
        for (long long s = 0; s + 1 < polyline.size(); ++s) {
            const KRVec3f a = polyline[s];
            const KRVec3f d = polyline[s + 1] - a;
            const float dd = d.dot(d);
            const float t = dd > 0.0f ? std::fmax(0.0f, std::fmin(1.0f, (p - a).dot(d) / dd)) : 0.0f;
            const double gap = p.distance(a + d * t);
            if (gap < best - 1e-7) {
                best = gap;
                bestAlong = length + t * std::sqrt(dd);
            }
            length += std::sqrt(dd);
        }
        if (best > 1e-4) {
            return ::testing::AssertionFailure() << "entry " << i << " is " << best << " off the curve";
        }
        const bool closedEnd = i == chain.size() - 1 && chain[i] == chain[0];
        if (!closedEnd && bestAlong < along - 1e-5) {
            return ::testing::AssertionFailure() << "entry " << i << " goes back along the curve";
        }
        along = closedEnd ? along : bestAlong;
    }
    return ::testing::AssertionSuccess();
}

KRArray<KRVec3f> line(std::initializer_list<KRVec3f> points) { return KRArray<KRVec3f>(points.begin(), points.end()); }

struct GridCutCase {
    const char* name;
    KRArray<KRVec3f> polyline;
};

KRArray<GridCutCase> gridCutCases() {
    return {
        {"straight", line({{0.0f, 1.5f, 0.0f}, {4.0f, 1.5f, 0.0f}})},
        {"diagonal", line({{0.0f, 0.3f, 0.0f}, {3.7f, 4.0f, 0.0f}})},
        {"through vertices", line({{0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {4.0f, 2.0f, 0.0f}})},
        {"along an edge", line({{0.0f, 2.0f, 0.0f}, {4.0f, 2.0f, 0.0f}})},
        {"curved", line({{0.2f, 0.5f, 0.0f}, {1.3f, 1.4f, 0.0f}, {2.1f, 1.6f, 0.0f}, {3.0f, 2.9f, 0.0f},
                         {3.8f, 3.6f, 0.0f}})},
        {"closed loop", line({{1.2f, 1.2f, 0.0f}, {2.8f, 1.3f, 0.0f}, {2.7f, 2.9f, 0.0f}, {1.3f, 2.6f, 0.0f},
                              {1.2f, 1.2f, 0.0f}})},
    };
}

void expectCutAlongEachCase(std::unique_ptr<KRMesh> (*makeGrid)(int, int, float)) {
    for (const GridCutCase& c : gridCutCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KRMesh> mesh = makeGrid(4, 4, 1.0f);
        const int type = mesh->getMeshType();
        const float area = KRMiscMeshAlgo::calcMeshArea(*mesh);
        const CutResult result = cutAlong(*mesh, {c.polyline});
        EXPECT_TRUE(validateConnectivity(*mesh));
        // Triangles stay triangles; pieces of quads may have any corner
        // count.
        if (type == kKRTriMeshType) {
            EXPECT_EQ(mesh->getMeshType(), type);
        }
        EXPECT_NEAR(KRMiscMeshAlgo::calcMeshArea(*mesh), area, 1e-4);
        ASSERT_EQ(result.chains.size(), 1);
        EXPECT_TRUE(chainFollows(*mesh, result.chains[0], c.polyline));
        EXPECT_EQ(result.pointIndices[0].size(), result.chains[0].size());
        const bool closed = c.polyline[0] == c.polyline.back();
        EXPECT_EQ(result.chains[0][0] == result.chains[0].back(), closed);
    }
}

TEST(KRCutMeshAlgo, CutsTriangleGridAlongEachKindOfCurve) { expectCutAlongEachCase(makeTriangleGrid); }

TEST(KRCutMeshAlgo, CutsQuadGridAlongEachKindOfCurve) { expectCutAlongEachCase(makeQuadGrid); }

}  // namespace
