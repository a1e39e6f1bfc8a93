#include "KRMeshTestFixtures.h"
#include "KRMeshingTestPart.h"
#include "KRThreadBound.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "remesher/meshing/KRMeshingResultCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A flat square of 12 x 12 unit cells whose UV is the position, extracted
// whole: a grid cell of 1 (baseTEL, no quad target), so that a point is
// far from the other mesh beyond 2.
void extractSquare(KRMeshingTestPart& test) {
    test.buildIndexGrid(12, 1.0f);
    test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
    test.part.baseTEL = 1.0f;
    ASSERT_EQ(KRPartOutcome::kDone, test.algo.computeMeshFromUVs(test.part));
    ASSERT_EQ(144, test.result().getNumFaces());
}

// The faces of the result centred beyond x.
KRArray<int> facesBeyond(const KRMesh& mesh, float x) {
    KRArray<int> faces;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        float sum = 0.0f;
        for (const int v : mesh.getFaceVertices(f)) {
            sum += mesh.getPositions()[v].x;
        }
        if (sum / mesh.getFaceSize(f) > x) {
            faces.push_back(f);
        }
    }
    return faces;
}

// One quad of a result at the apex (0, 0, 1) of the tetrahedron (0, 0, 0),
// (1, 0, 0), (0, 1, 0), (0, 0, 1), lying on the slanted side: one vertex on
// the apex, one on each crease from it, one inside. The vertices on the
// creases were traced on the side triangles beyond them.
struct QuadAtATetrahedronApex {
    static constexpr int kBottom = 0;
    static constexpr int kSideY = 1;
    static constexpr int kSideX = 2;
    static constexpr int kSlanted = 3;

    QuadAtATetrahedronApex() : part(&algo) {
        algo.clearInputs();
        part.inputRefMesh = new KRMesh();
        KRMeshTestFixtures::setMesh(*part.inputRefMesh,
                                    {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)},
                                    {0, 3, 6, 9, 12}, {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
        KRMeshTestFixtures::setMesh(
            part.resultMesh,
            {KRVec3f(0.1f, 0, 0.9f), KRVec3f(0, 0, 1), KRVec3f(0, 0.1f, 0.9f), KRVec3f(0.1f, 0.1f, 0.8f)}, {0, 4},
            {0, 1, 2, 3});
    }

    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part;
};

}  // namespace

// A vertex on a crease lies on both of its sides, whichever one it was
// traced on: a face along the crease is measured against the side under
// its centre.
TEST(KRMeshingResultCheck, AFaceAlongCreasesIsMeasuredAgainstTheSideUnderIt) {
    using Apex = QuadAtATetrahedronApex;
    const struct {
        const char* name;
        bool reversed;
        KRArray<int> triangles;
        int turned;
    } cases[] = {
        {"traced across the creases", false, {Apex::kSideY, Apex::kSideY, Apex::kSideX, Apex::kSlanted}, 0},
        {"reversed", true, {Apex::kSlanted, Apex::kSlanted, Apex::kSlanted, Apex::kSlanted}, 1},
        // Traced on a triangle whose sides none of them stands on.
        {"off the triangle's sides", false, {Apex::kBottom, Apex::kBottom, Apex::kBottom, Apex::kBottom}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuadAtATetrahedronApex apex;
        if (c.reversed) {
            KRMeshTopoAlgo::reverseFaces(apex.part.resultMesh, {0});
        }
        apex.part.outVtxRefTriangle = c.triangles;
        EXPECT_EQ(c.turned, KRMeshingResultCheck::countTurnedFaces(apex.part));
    }
}

TEST(KRMeshingResultCheck, AWholeResultPassesAndKeepsTheFoldsTheTracingFound) {
    KRMeshingTestPart test;
    extractSquare(test);
    const KRPartResultReport& report = test.part.resultReport;
    EXPECT_TRUE(report.checked);
    EXPECT_FALSE(report.isDamaged()) << report.describe();
    EXPECT_EQ(1, report.inputLoops);
    EXPECT_EQ(1, report.resultLoops);
    EXPECT_EQ(0, report.flippedUVTriangles);

    // A vertex pushed past its neighbour in UV: the tracing finds folds,
    // the extraction mends them, the result stays whole.
    KRMeshingTestPart folded;
    folded.addGrid(
        12, [](int i, int j) { return KRVec3f(0.5f * i, 0.5f * j, 0.0f); },
        [](int i, int j) { return i == 6 && j == 6 ? KRVec2f(3.8f, 3.1f) : KRVec2f(0.5f * i, 0.5f * j); });
    folded.build();
    folded.part.uvIntegerVertices = {folded.vertexAt(KRVec3f(0, 0, 0))};
    folded.part.baseTEL = 1.0f;
    ASSERT_EQ(KRPartOutcome::kDone, folded.algo.computeMeshFromUVs(folded.part));
    EXPECT_GT(folded.part.resultReport.flippedUVTriangles, 0);
    EXPECT_FALSE(folded.part.resultReport.isDamaged()) << folded.part.resultReport.describe();
}

TEST(KRMeshingResultCheck, DamageOfTheResultIsFoundAndTold) {
    struct Case {
        const char* name;
        std::function<void(KRMesh&)> damage;
        const char* told;
    };
    const Case cases[] = {
        // The part's triangles farther than 2 from the result's edge at
        // x = 8: two columns of twelve.
        {"the right third missing", [](KRMesh& m) { m.removeFaces(facesBeyond(m, 8.0f), true, true); },
         "17 % of the surface missed"},
        {"lifted off the surface",
         [](KRMesh& m) {
             KRArray<KRVec3f> p(m.getPositions().begin(), m.getPositions().end());
             for (KRVec3f& v : p) {
                 v.z += 3.0f;
             }
             m.swapVertices(p);
         },
         "100 % of the surface missed, 100 % of the result off the surface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRMeshingTestPart test;
        extractSquare(test);
        c.damage(test.result());
        KRMeshingResultCheck::check(test.part, 0);
        EXPECT_EQ(KRStringC(c.told), test.part.resultReport.describe());
    }
}

// A part on the square [0, 2] x [0, 2] as a grid of n x n cells cut into
// triangles, its middle vertex raised by height; its result the square's
// 2 x 2 unit quads, a grid cell of 1.
struct SpikedSquare {
    SpikedSquare(int n, float height) : part(&algo) {
        algo.clearInputs();
        KRArray<KRVec3f> positions;
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                const bool middle = 2 * i == n && 2 * j == n;
                positions.push_back(KRVec3f(2.0f * i / n, 2.0f * j / n, middle ? height : 0.0f));
            }
        }
        KRArray<int> starts;
        KRArray<int> corners;
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i;
                for (const int v : {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1}) {
                    corners.push_back(v);
                }
            }
        }
        for (int t = 0; t <= 2 * n * n; ++t) {
            starts.push_back(3 * t);
        }
        part.inputRefMesh = new KRMesh();
        KRMeshTestFixtures::setMesh(*part.inputRefMesh, positions, starts, corners, kKRTriMeshType);
        KRArray<KRVec3f> grid;
        for (int j = 0; j <= 2; ++j) {
            for (int i = 0; i <= 2; ++i) {
                grid.push_back(KRVec3f(static_cast<float>(i), static_cast<float>(j), 0.0f));
            }
        }
        KRMeshTestFixtures::setMesh(part.resultMesh, grid, {0, 4, 8, 12, 16},
                                    {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 7, 6, 4, 5, 8, 7});
        part.baseTEL = 1.0f;
    }

    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part;
};

// Far area of less than one cell is no region the result missed: a spike
// whose tip the quads cut off stays whole however far the tip stands, a
// broad one is told.
TEST(KRMeshingResultCheck, FarAreaOfLessThanACellIsNoMissedSurface) {
    const struct {
        const char* name;
        int cells;
        float height;
        bool missed;
    } cases[] = {
        {"a thin spike", 100, 6.1f, false},
        {"a broad spike", 10, 6.1f, true},
        {"a low spike", 10, 1.0f, false},
    };
    for (const auto& c : cases) {
        SpikedSquare square(c.cells, c.height);
        KRMeshingResultCheck::check(square.part, 0);
        const KRPartResultReport& report = square.part.resultReport;
        ASSERT_TRUE(report.checked) << c.name;
        EXPECT_EQ(report.missedShare > 0.0, c.missed) << c.name << ": " << report.describe();
        EXPECT_EQ(report.isDamaged(), c.missed) << c.name << ": " << report.describe();
    }
}

TEST(KRMeshingResultCheck, ALostHoleAndATurnedFaceAreCounted) {
    KRMeshingTestPart test;
    extractSquare(test);
    KRMesh& result = test.result();
    // The face centred at (6.5, 6.5) leaves a hole.
    int middle = -1;
    for (int f = 0; f < result.getNumFaces() && middle < 0; ++f) {
        KRVec3f c(0, 0, 0);
        for (const int v : result.getFaceVertices(f)) {
            c += result.getPositions()[v] * 0.25f;
        }
        middle = c.distance(KRVec3f(6.5f, 6.5f, 0.0f)) < 1e-3f ? f : -1;
    }
    ASSERT_GE(middle, 0);
    KRMeshTopoAlgo::reverseFaces(result, {middle == 0 ? 1 : 0});
    EXPECT_EQ(1, KRMeshingResultCheck::countTurnedFaces(test.part));
    result.removeFaces(KRArray<int>{middle}, true, true);
    KRMeshingResultCheck::check(test.part, 1);
    EXPECT_EQ("2 border loops for 1, 1 face turned over", test.part.resultReport.describe());
}

// The samples' distance queries run on the thread team: a part of 3,200
// triangles, its side beyond x = 1.2 raised far off the result, is shared
// out, and the shares told must be the same bits on any number of threads.
TEST(KRMeshingResultCheck, TheSharesAreTheSameOnAnyNumberOfThreads) {
    KRArray<double> missed;
    KRArray<double> off;
    for (const int threads : {1, 2, 8}) {
        const KRThreadBound bound(threads);
        SpikedSquare square(40, 0.0f);
        KRArray<KRVec3f> raised(square.part.inputRefMesh->getPositions().begin(),
                                square.part.inputRefMesh->getPositions().end());
        for (KRVec3f& p : raised) {
            p.z = p.x > 1.2f ? 3.0f : 0.0f;
        }
        square.part.inputRefMesh->setVertices(raised);
        KRMeshingResultCheck::check(square.part, 0);
        ASSERT_TRUE(square.part.resultReport.checked) << threads << " threads";
        missed.push_back(square.part.resultReport.missedShare);
        off.push_back(square.part.resultReport.offSurfaceShare);
    }
    EXPECT_GT(missed[0], 0.3);
    EXPECT_LT(missed[0], 1.0);
    for (long long k = 1; k < missed.size(); ++k) {
        EXPECT_EQ(missed[0], missed[k]) << "run " << k;
        EXPECT_EQ(off[0], off[k]) << "run " << k;
    }
}
