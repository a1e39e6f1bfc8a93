#include "KRMeshConnectivityValidator.h"
#include "KRMeshingTestPart.h"
#include "framework/app/KRProgressBarRefreshListener.h"
#include "framework/core/KRTimeServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace KRMeshingTestChecks;

namespace {

// A square part whose UVs are the positions scaled: the traced grid is known.
struct SquareCase {
    const char* name;
    int cells;
    float scale;
    // Moves grid point (i, j) of the triangulation before the UV is taken.
    std::function<KRVec3f(int, int, int)> position;
};

KRVec3f regular(int i, int j, int cells) { return KRVec3f(float(i) / cells, float(j) / cells, 0.0f); }

// (1, 1) and (1, 2) of a 3 x 3 triangulation moved onto the line x = 0.5,
// so that a vertex lies on a grid line and the edge between them along it;
// (2, 2) moved onto the grid point (0.75, 0.75).
KRVec3f onGridLines(int i, int j, int cells) {
    if (i == 1 && (j == 1 || j == 2)) {
        return KRVec3f(0.5f, float(j) / cells, 0.0f);
    }
    if (i == 2 && j == 2) {
        return KRVec3f(0.75f, 0.75f, 0.0f);
    }
    return regular(i, j, cells);
}

void buildSquare(KRMeshingTestPart& test, const SquareCase& square, bool mirrored) {
    const float sign = mirrored ? -1.0f : 1.0f;
    test.addGrid(
        square.cells, [&](int i, int j) { return square.position(i, j, square.cells); },
        [&](int i, int j) {
            const KRVec3f p = square.position(i, j, square.cells);
            return KRVec2f(sign * square.scale * p.x, square.scale * p.y);
        });
    test.build();
    test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
}

// Every output vertex stands on a grid point of the square.
::testing::AssertionResult verticesOnGrid(const KRMesh& mesh, float scale) {
    for (const KRVec3f& p : mesh.getPositions()) {
        const float u = p.x * scale;
        const float v = p.y * scale;
        if (std::fabs(u - std::round(u)) > 1e-4f || std::fabs(v - std::round(v)) > 1e-4f) {
            return ::testing::AssertionFailure() << "vertex at " << p.x << ", " << p.y << " is off the grid";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(KRQuadTracing, SquaresWithScaledUVsGiveExactlyTheGrid) {
    const SquareCase cases[] = {
        {"generic vertices", 3, 4.0f, regular},
        {"every vertex a grid point, diagonals through grid points", 2, 4.0f, regular},
        {"a vertex on a grid line, an edge along one", 3, 4.0f, onGridLines},
        {"one cell per triangle pair", 1, 3.0f, regular},
        {"many triangles per cell", 7, 2.0f, regular},
        // Walks leave vertices along mesh edges: one whose turn around its
        // start vertex begins the wrong way round must turn back.
        {"one triangle pair per cell", 8, 8.0f, regular},
    };
    for (const SquareCase& square : cases) {
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(square.name) + (mirrored ? ", mirrored UVs" : ""));
            KRMeshingTestPart test;
            buildSquare(test, square, mirrored);
            ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
            const int k = static_cast<int>(square.scale);
            EXPECT_TRUE(isQuadMesh(test.result(), k * k, (k + 1) * (k + 1)));
            EXPECT_TRUE(windingFollowsReference(test));
            EXPECT_TRUE(verticesOnGrid(test.result(), square.scale));
        }
    }
}

namespace {

// A tube of `around` x `rows` grid squares cut along the column of vertex
// 0; the UV u runs from 0 to `turns` around, v from 0 to `height`. With
// quarterTurn the chart of the second half of the columns is turned a
// quarter (and moved), so that two seams carry a quarter-turn jump; with
// mirrored, u runs the other way round.
void buildTube(KRMeshingTestPart& test, int around, int rows, int turns, int height, bool quarterTurn, bool mirrored) {
    const float sign = mirrored ? -1.0f : 1.0f;
    const double pi = std::acos(-1.0);
    auto position = [&](int i, int j) {
        const double angle = 2.0 * pi * (i % around) / around;
        return KRVec3f(float(std::cos(angle)), float(std::sin(angle)), float(j) / rows);
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < around; ++i) {
            const bool turned = quarterTurn && 2 * i >= around;
            auto uv = [&](int a, int b) {
                const KRVec2f plain(sign * turns * a / around, float(height) * b / rows);
                return turned ? KRVec2f(-plain.y + 7.0f, plain.x - 2.0f) : plain;
            };
            const KRVec3f p[4] = {position(i, j), position(i + 1, j), position(i + 1, j + 1), position(i, j + 1)};
            const KRVec2f t[4] = {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)};
            test.addQuad(p, t);
        }
    }
    test.build();
    test.part.uvIntegerVertices = {test.vertexAt(position(0, 0))};
}

}  // namespace

TEST(KRQuadTracing, TubeCutAlongASeamClosesIntoABand) {
    for (const bool quarterTurn : {false, true}) {
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(quarterTurn ? "seams with a quarter-turn jump" : "seam with jump 0") +
                         (mirrored ? ", mirrored UVs" : ""));
            KRMeshingTestPart test;
            buildTube(test, 7, 3, 8, 2, quarterTurn, mirrored);
            if (quarterTurn) {
                int turnedSeams = 0;
                for (const int jump : test.part.edgeJumpsForGradU) {
                    turnedSeams += jump % 2 != 0 ? 1 : 0;
                }
                ASSERT_GT(turnedSeams, 0);
            }
            ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
            EXPECT_TRUE(isQuadMesh(test.result(), 8 * 2, 8 * 3));
            EXPECT_TRUE(windingFollowsReference(test));
            // A closed band: every vertex has two faces on the rims and four
            // inside, the seam's included.
            const KRArray<int> faces = faceCountPerVertex(test.result());
            for (int v = 0; v < test.result().getNumVertices(); ++v) {
                const float z = test.result().getPositions()[v].z;
                EXPECT_EQ(z == 0.0f || z == 1.0f ? 2 : 4, faces[v]) << "vertex " << v << " at z " << z;
            }
        }
    }
}

namespace {

// Sectors of a fan around the origin: sector s is the parallelogram spanned
// by rays s and s + 1, cut into cells x cells squares, with its own chart
// (scale x the parallelogram coordinates). Consecutive charts meet turned a
// quarter, so the origin is a singular vertex of valence `rays`; mirrored
// turns every chart over.
void buildFan(KRMeshingTestPart& test, const KRArray<KRVec3f>& rays, int cells, float scale, bool mirrored) {
    const float sign = mirrored ? -1.0f : 1.0f;
    const int count = static_cast<int>(rays.size());
    for (int s = 0; s < count; ++s) {
        const KRVec3f a = rays[s];
        const KRVec3f b = rays[(s + 1) % count];
        test.addGrid(
            cells, [&](int i, int j) { return a * (float(i) / cells) + b * (float(j) / cells); },
            [&](int i, int j) { return KRVec2f(sign * scale * i / cells, scale * j / cells); });
    }
    test.build();
    test.part.singularVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
}

KRArray<KRVec3f> starRays(int count) {
    const double pi = std::acos(-1.0);
    KRArray<KRVec3f> rays;
    for (int s = 0; s < count; ++s) {
        rays.push_back(KRVec3f(float(std::cos(2.0 * pi * s / count)), float(std::sin(2.0 * pi * s / count)), 0.0f));
    }
    return rays;
}

}  // namespace

TEST(KRQuadTracing, SingularVerticesKeepTheirValence) {
    struct FanCase {
        const char* name;
        KRArray<KRVec3f> rays;
    };
    const FanCase cases[] = {
        {"valence 3: the corner of a cube", {KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0, 0, 1)}},
        {"valence 5: five sectors in a plane", starRays(5)},
    };
    for (const FanCase& fan : cases) {
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(fan.name) + (mirrored ? ", mirrored UVs" : ""));
            KRMeshingTestPart test;
            buildFan(test, fan.rays, 2, 3.0f, mirrored);
            ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
            const int sectors = static_cast<int>(fan.rays.size());
            EXPECT_TRUE(isQuadMesh(test.result(), sectors * 9, 1 + sectors * 3 + sectors * 9));
            EXPECT_TRUE(windingFollowsReference(test));
            const int centre = nearestVertex(test.result(), KRVec3f(0, 0, 0));
            EXPECT_EQ(KRVec3f(0, 0, 0), test.result().getPositions()[centre]);
            EXPECT_EQ(sectors, faceCountPerVertex(test.result())[centre]);
        }
    }
}

TEST(KRQuadTracing, SheetsCloserThanTheSnapToleranceShareNoNode) {
    // A unit sheet folded back under itself at x = 1, the two layers 1e-8
    // apart (the snap tolerance is 1e-7 of the diagonal): the grid runs on
    // from the top layer onto the bottom one, whose grid points lie right
    // under those of the top.
    const float gap = 1e-8f;
    KRMeshingTestPart test;
    auto position = [&](int i, int j) {
        if (i == 1) {
            return KRVec3f(1.0f, float(j), 0.5f * gap);
        }
        return i == 0 ? KRVec3f(0.0f, float(j), gap) : KRVec3f(0.0f, float(j), 0.0f);
    };
    for (int i = 0; i < 2; ++i) {
        const KRVec3f p[4] = {position(i, 0), position(i + 1, 0), position(i + 1, 1), position(i, 1)};
        const KRVec2f t[4] = {KRVec2f(3.0f * i, 0), KRVec2f(3.0f * (i + 1), 0), KRVec2f(3.0f * (i + 1), 3),
                              KRVec2f(3.0f * i, 3)};
        test.addQuad(p, t);
    }
    test.build();
    test.part.uvIntegerVertices = {test.vertexAt(position(0, 0))};
    ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
    EXPECT_TRUE(isQuadMesh(test.result(), 18, 7 * 4));
    // Each face lies on one layer (the fold line belongs to both).
    const KRMesh& result = test.result();
    for (int f = 0; f < result.getNumFaces(); ++f) {
        bool top = false;
        bool bottom = false;
        for (const int v : result.getFaceVertices(f)) {
            const float z = result.getPositions()[v].z;
            top = top || z > 0.5f * gap;
            bottom = bottom || z < 0.5f * gap;
        }
        EXPECT_FALSE(top && bottom) << "face " << f << " joins both layers";
    }
}

TEST(KRQuadTracing, ASeedOffTheGridInEveryChartTracesNothing) {
    // u = 3x + 0.25: the seed's UV is not a grid point, so no trace starts
    // and the single seeding pass ends the tracing without polygons.
    KRMeshingTestPart test;
    test.addGrid(
        2, [](int i, int j) { return KRVec3f(0.5f * i, 0.5f * j, 0.0f); },
        [](int i, int j) { return KRVec2f(1.5f * i + 0.25f, 1.5f * j); });
    test.build();
    test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
    ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
    EXPECT_EQ(0, test.result().getNumFaces());
    EXPECT_EQ(1, test.result().getNumVertices());
}

TEST(KRQuadTracing, APartWithoutTrianglesIsRefused) {
    KRMeshingTestPart test;
    test.build();
    EXPECT_FALSE(test.beginRun());
    EXPECT_EQ(KRPartOutcome::kMissingInput, test.algo.Meshing_A_TricoteQuads(test.part));
    EXPECT_EQ(KRPartOutcome::kMissingInput, test.algo.Meshing_B_BuildOutputMesh(test.part));
    test.endRun();
}

TEST(KRQuadTracing, NonFinitePositionsGiveNoNonFiniteVertex) {
    const KRVec3f seed(0, 0, 0);
    const KRVec3f inner(1.0f / 3, 1.0f / 3, 0.0f);
    for (const KRVec3f& broken : {inner, seed}) {
        SCOPED_TRACE(broken == seed ? "the seed vertex" : "an inner vertex");
        KRMeshingTestPart test;
        test.addGrid(
            3, [](int i, int j) { return KRVec3f(float(i) / 3, float(j) / 3, 0.0f); },
            [](int i, int j) { return KRVec2f(float(i), float(j)); });
        test.build();
        test.part.uvIntegerVertices = {test.vertexAt(seed)};
        test.mesh().getVerticesArrayForModif_internal()[test.vertexAt(broken)] = KRVec3f(std::nanf(""), 0, 0);
        test.mesh().refreshPositionsView();
        ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
        for (const KRVec3f& p : test.result().getPositions()) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
        EXPECT_TRUE(validateConnectivity(test.result()));
    }
}

TEST(KRQuadTracing, FrozenBorderVerticesJoinTheCellAsOnePolygon) {
    // One grid cell over a strip of `columns` columns: the bottom and top
    // sides pass through columns - 1 frozen border vertices each, which join
    // the traced loop; the cell is recorded as one polygon through them.
    // (A cell with more than ten nodes is left to the hole repair.)
    for (const int columns : {2, 3}) {
        SCOPED_TRACE(columns);
        KRMeshingTestPart test;
        for (int k = 0; k < columns; ++k) {
            const float x0 = float(k) / columns;
            const float x1 = float(k + 1) / columns;
            const KRVec3f p[4] = {KRVec3f(x0, 0, 0), KRVec3f(x1, 0, 0), KRVec3f(x1, 1, 0), KRVec3f(x0, 1, 0)};
            const KRVec2f t[4] = {KRVec2f(x0, 0), KRVec2f(x1, 0), KRVec2f(x1, 1), KRVec2f(x0, 1)};
            test.addQuad(p, t);
        }
        test.build();
        test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
        KRArray<unsigned char> frozen(test.mesh().getNumVertices(), 1);
        test.part.fbVtxFlags = frozen.data();
        ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
        test.part.fbVtxFlags = nullptr;
        ASSERT_EQ(1, test.result().getNumFaces());
        EXPECT_EQ(4 + 2 * (columns - 1), test.result().getFaceSize(0));
        EXPECT_TRUE(windingFollowsReference(test));
        // Every border vertex is an output vertex of the face.
        EXPECT_EQ(2 * (columns + 1), test.result().getNumVertices());
        for (int v = 0; v < test.mesh().getNumVertices(); ++v) {
            EXPECT_GE(test.part.refVtxToOutVtx[v], 0) << "vertex " << v;
        }
    }
}

TEST(KRQuadTracing, TheUVBorderSeedsASecondPassWhenTheSeedsCloseNothing) {
    // No seed at all: the integer vertices of the UV border seed the grid.
    // A cell whose loop meets a border seed while turning towards the border
    // stays open for the hole repair, so at most one of the nine is missing.
    // Shifted off the grid, the border has none and the tracing ends empty.
    struct BorderCase {
        float shift;
        int minFaces;
        int maxFaces;
    };
    for (const BorderCase& border : {BorderCase{0.0f, 8, 9}, BorderCase{0.5f, 0, 0}}) {
        SCOPED_TRACE(border.shift);
        KRMeshingTestPart test;
        test.addGrid(
            3, [](int i, int j) { return KRVec3f(float(i) / 3, float(j) / 3, 0.0f); },
            [&](int i, int j) { return KRVec2f(float(i) + border.shift, float(j) + border.shift); });
        test.build();
        ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
        EXPECT_TRUE(test.part.uvIntegerVertices.empty());
        EXPECT_GE(test.result().getNumFaces(), border.minFaces);
        EXPECT_LE(test.result().getNumFaces(), border.maxFaces);
        for (int f = 0; f < test.result().getNumFaces(); ++f) {
            EXPECT_EQ(4, test.result().getFaceSize(f));
        }
        if (border.maxFaces > 0) {
            EXPECT_TRUE(windingFollowsReference(test));
            EXPECT_TRUE(verticesOnGrid(test.result(), 3.0f));
        }
    }
}

namespace {

// A clock a second further on at every reading, so that every refresh the
// tracing offers passes the bar's interval.
std::time_t s_tickingNow = 1000000;
std::time_t tickingClock() { return s_tickingNow++; }

// A host that asks the run to stop once the tracing is well under way
// (tens of polygons: the seeds alone give a few).
class StopOnceTracing : public KRProgressBarRefreshListener {
public:
    explicit StopOnceTracing(const ARA_SubMeshData& part) : m_part(part) {}
    void onRefresh(KRProgressBar& bar) override {
        if (m_part.tracedPolygons != nullptr && m_part.tracedPolygons->getNumBlocs() > 50) {
            bar.askAbort();
        }
    }

private:
    const ARA_SubMeshData& m_part;
};

}  // namespace

// A host hears of the run, and can stop it, only when the bar refreshes: a
// tracing of thousands of nodes refreshes it as it goes, not only between
// steps.
TEST(KRQuadTracingAbortTest, AStopAskedWhileTracingIsHeard) {
    constexpr int kCells = 60;
    KRMeshingTestPart whole;
    whole.buildIndexGrid(kCells, 1.0f);
    whole.part.uvIntegerVertices = {whole.vertexAt(KRVec3f(0, 0, 0))};
    ASSERT_EQ(KRPartOutcome::kDone, whole.traceOnly());
    const long long all = whole.part.tracedPolygons->getNumBlocs();
    ASSERT_GT(all, kCells * kCells / 2);

    KRTimeServer::resetForTesting();
    KRTimeServer::setClockSource(&tickingClock);
    KRTimeServer::InitTimeServer();
    KRMeshingTestPart stopped;
    stopped.buildIndexGrid(kCells, 1.0f);
    stopped.part.uvIntegerVertices = {stopped.vertexAt(KRVec3f(0, 0, 0))};
    StopOnceTracing host(stopped.part);
    stopped.bar.setRefreshListener(&host);
    const KRPartOutcome code = stopped.traceOnly();
    const long long traced = stopped.part.tracedPolygons->getNumBlocs();
    stopped.endRun();
    KRTimeServer::resetForTesting();
    EXPECT_EQ(KRPartOutcome::kAborted, code);
    EXPECT_LT(traced, all);
}

TEST(KRQuadTracing, AnIndexGridTracedFromOneSeedGivesEveryCell) {
    for (const int cells : {8, 31, 60}) {
        SCOPED_TRACE(cells);
        KRMeshingTestPart test;
        test.buildIndexGrid(cells, 1.0f);
        test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
        ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
        EXPECT_TRUE(isQuadMesh(test.result(), cells * cells, (cells + 1) * (cells + 1)));
    }
}

// A grid of far more cells than the part's quads asked is a solve gone
// wrong: the tracing stops within a bound of the quads asked instead of
// walking it all; a grid near the count asked is traced whole.
TEST(KRQuadTracing, AGridOfFarMoreCellsThanAskedIsNotWalkedWhole) {
    const int cells = 90;
    const struct {
        int target;
        bool whole;
    } cases[] = {{10, false}, {cells * cells, true}, {-1, true}};
    for (const auto& run : cases) {
        SCOPED_TRACE(run.target);
        KRMeshingTestPart test;
        test.buildIndexGrid(cells, 1.0f);
        test.part.uvIntegerVertices = {test.vertexAt(KRVec3f(0, 0, 0))};
        test.part.targetQuadCount = run.target;
        ASSERT_EQ(KRPartOutcome::kDone, test.traceAndBuild());
        if (run.whole) {
            EXPECT_TRUE(isQuadMesh(test.result(), cells * cells, (cells + 1) * (cells + 1)));
        } else {
            // About one cell a node taken, of 4,096 at least.
            EXPECT_LT(test.result().getNumFaces(), cells * cells * 3 / 4);
        }
    }
}
