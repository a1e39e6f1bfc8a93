#include "KRCrossFieldTestSupport.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRCrossFieldServer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRCrossFieldTestSupport;

namespace {

// The part's cross field, keeping the working arrays for the checks.
PartRun& solveField(PartRun& run) {
    run.algo.releasePhaseMemory = false;
    EXPECT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    EXPECT_EQ(run.runCrossField(), KRPartOutcome::kDone);
    return run;
}

// How far the cross of t is from the nearest coordinate axis (0 aligned).
double axisMisalignment(const ARA_SubMeshData& part, int t) {
    const KRVec3f d = fieldDirection(part, t);
    return 1.0 - std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
}

// Every interior edge's jump is the rounded quarter turns of its unfolded
// angle difference; the residual of a smooth field is small on most edges.
void expectJumpsReadOffTheAngles(const ARA_SubMeshData& part, double smoothResidual, double smoothShare) {
    const KRMeshTopoCache* topo = part.inputRefMesh->getTopoCache(true);
    int smooth = 0;
    int interior = 0;
    for (int e = 0; e < topo->numEdges; ++e) {
        int A = -1;
        int B = -1;
        if (!KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B)) {
            EXPECT_EQ(part.edgePeriodJumps[e], 0) << e;
            continue;
        }
        ++interior;
        const double turns =
            (static_cast<double>(part.triFieldAngles[B]) - part.triFieldAngles[A] + part.adjRefDirAngles[e]) /
            (M_PI / 2);
        const double residual = turns - part.edgePeriodJumps[e];
        EXPECT_LE(std::fabs(residual), 0.5 + 1e-5) << e;
        smooth += std::fabs(residual) * (M_PI / 2) < smoothResidual ? 1 : 0;
    }
    EXPECT_GE(smooth, smoothShare * interior);
}

// The rows each rounding round changed, in the order of its terms. With
// updates not passed on, the rounding knows of no local update and
// classifies every remaining item in every round, as a plain pass would.
class RoundRecorder {
public:
    explicit RoundRecorder(bool passUpdatesOn) : m_passUpdatesOn(passUpdatesOn) {}
    void attach(FieldPhasesOnly& algo) {
        algo.afterSmoothRound = [this](KRChooseVarsToRoundEvent<double>& event) {
            rounds.push_back(event.touchedUnknowns != nullptr ? *event.touchedUnknowns : KRArray<int>());
        };
        algo.smoothRoundingDone = [this](KRRoundingDoneEvent<double>& event) {
            localUpdates += event.updatedUnknowns != nullptr ? 1 : 0;
            return m_passUpdatesOn;
        };
    }

    KRArray<KRArray<int>> rounds;
    int localUpdates = 0;

private:
    bool m_passUpdatesOn;
};

// The lines a part's cross field logs about its way of solving.
bool loggedRoundingFallback(const KRArray<KRStringC>& lines) {
    for (const KRStringC& line : lines) {
        if (line.contains(KRStringC("rounding it step by step"))) {
            return true;
        }
    }
    return false;
}

// The user log on and kept back for the test while it lives.
class UserLogLines {
public:
    UserLogLines() : m_wasOn(KRLogServer::isUserLogEnabled()), m_capture(lines) { KRLogServer::enableUserLog(true); }
    ~UserLogLines() { KRLogServer::enableUserLog(m_wasOn); }
    UserLogLines(const UserLogLines&) = delete;
    UserLogLines& operator=(const UserLogLines&) = delete;

    KRArray<KRStringC> lines;

private:
    bool m_wasOn;
    KRLogServer::ThreadCapture m_capture;
};

// The field tests run both ways of solving a part: the global solve
// (parameter true) and the rounding rounds. The global way must solve the
// part itself, without falling back on the rounding.
class KRCrossFieldWays : public testing::TestWithParam<bool> {
protected:
    PartRun& solve(PartRun& run) {
        run.algo.crossFieldOptions.smoothVFGlobalSolve = GetParam();
        UserLogLines log;
        solveField(run);
        EXPECT_FALSE(loggedRoundingFallback(log.lines));
        return run;
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, KRCrossFieldWays, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& way) { return way.param ? "Global" : "Rounding"; });

}  // namespace

TEST(KRCrossField, RoundsThatClassifyOnlyTheUpdatedItemsChooseAsFullPassesDo) {
    // The sphere's own weights, and weights that make every third triangle
    // weak; direct solves every 250 rounds (none here) or every 5.
    for (const bool weakThirds : {false, true}) {
        for (const int fullSolvePeriod : {250, 5}) {
            RoundRecorder incremental(true);
            RoundRecorder fullPasses(false);
            KRArray<float> angles[2];
            KRArray<int> jumps[2];
            int k = 0;
            for (RoundRecorder* recorder : {&incremental, &fullPasses}) {
                auto mesh = std::make_unique<KRMesh>();
                KRMeshSphereFixture::fillSphere(*mesh, 10, 20, 1.0f);
                PartRun run(std::move(mesh), 0.3f);
                recorder->attach(run.algo);
                run.algo.crossFieldOptions.smoothVFGlobalSolve = false;
                run.algo.crossFieldOptions.smoothVFFullSolvePeriod = fullSolvePeriod;
                ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
                KRArray<float>& weights = run.local().bestData.triWeights;
                for (long long t = 0; weakThirds && t < weights.size(); ++t) {
                    weights[t] = t % 3 == 0 ? 1.0f : 0.0f;
                }
                ASSERT_EQ(run.runCrossField(), KRPartOutcome::kDone);
                angles[k] = run.part->triFieldAngles;
                jumps[k] = run.part->edgePeriodJumps;
                ++k;
            }
            SCOPED_TRACE(testing::Message() << "weak thirds " << weakThirds << ", period " << fullSolvePeriod);
            EXPECT_GT(incremental.rounds.size(), 5);
            EXPECT_GT(incremental.localUpdates, incremental.rounds.size() / 2);
            EXPECT_EQ(incremental.rounds, fullPasses.rounds);
            EXPECT_EQ(angles[0], angles[1]);
            EXPECT_EQ(jumps[0], jumps[1]);
        }
    }
}

TEST(KRCrossField, SignedAnglesLieInTheHalfOpenTurn) {
    const KRVec3f n(0, 0, 1);
    const KRVec3f x(1, 0, 0);
    struct Case {
        KRVec3f b;
        double angle;
    } cases[] = {{KRVec3f(1, 0, 0), 0.0},        {KRVec3f(0, 2, 0), M_PI / 2},   {KRVec3f(-1, 0, 0), M_PI},
                 {KRVec3f(0, -1, 0), -M_PI / 2}, {KRVec3f(1, -1, 0), -M_PI / 4}, {KRVec3f(0, 0, 0), 0.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(KRCrossFieldServer::signedAngle(x, c.b, n), c.angle, 1e-6);
    }
    EXPECT_EQ(KRCrossFieldServer::roundHalfAwayFromZero(2.5), 3);
    EXPECT_EQ(KRCrossFieldServer::roundHalfAwayFromZero(-2.5), -3);
    EXPECT_EQ(KRCrossFieldServer::roundHalfAwayFromZero(-0.49), 0);
}

TEST(KRCrossField, UnfoldedAnglesOfCoplanarAndFoldedPairs) {
    // (0, 1, 2) and (2, 1, 3): reference edges 0->1 and 2->1 in one plane.
    PartRun flat(
        triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)}, {0, 1, 2, 2, 1, 3}),
        1.0f);
    flat.algo.buildRefDirs(*flat.part);
    flat.algo.buildAdjRefDirAngles(*flat.part);
    const KRMeshTopoCache* topo = flat.mesh().getTopoCache(true);
    const int shared = KRMeshTopoCache::findEdgeFrom2Vertices(1, 2, topo->edges, topo->v2e);
    EXPECT_NEAR(flat.part->adjRefDirAngles[shared], -M_PI / 4, 1e-6);
    for (int e = 0; e < topo->numEdges; ++e) {
        if (e != shared) {
            EXPECT_EQ(flat.part->adjRefDirAngles[e], 0.0f);  // border edges
        }
    }
    for (const unsigned char r : flat.part->triRefEdge) {
        EXPECT_EQ(r, 0);
    }
    // Folded back: the second triangle lies on the first, facing away; its
    // reference direction turns half a turn about an in-plane axis.
    PartRun folded(
        triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)}, {0, 1, 2, 1, 0, 2}),
        1.0f);
    folded.algo.buildRefDirs(*folded.part);
    folded.algo.buildAdjRefDirAngles(*folded.part);
    const KRMeshTopoCache* ft = folded.mesh().getTopoCache(true);
    const int e01 = KRMeshTopoCache::findEdgeFrom2Vertices(0, 1, ft->edges, ft->v2e);
    const float a = folded.part->adjRefDirAngles[e01];
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_NEAR(std::fabs(std::remainder(a, M_PI / 2)), 0.0, 1e-5);
}

TEST_P(KRCrossFieldWays, CubeFieldFollowsTheEdgesWithEightCornerSingularities) {
    PartRun run(cube(6), 1.0f / 6);
    solve(run);
    const ARA_SubMeshData& part = *run.part;
    for (int t = 0; t < part.triFieldAngles.size(); ++t) {
        EXPECT_LT(axisMisalignment(part, t), 1e-3) << t;
    }
    ASSERT_EQ(part.singularVertices.size(), 8);
    const KRStaticArray<KRVec3f>& p = run.mesh().getPositions();
    for (int i = 0; i < 8; ++i) {
        const KRVec3f& v = p[part.singularVertices[i]];
        EXPECT_FLOAT_EQ(std::fabs(v.x), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v.y), 0.5f);
        EXPECT_FLOAT_EQ(std::fabs(v.z), 0.5f);
        EXPECT_EQ(part.singularVertexFlags[i], 0);
        // A corner of three quads: one quarter turn, the same at every corner.
        EXPECT_EQ(part.singularVertexIndex[i], part.singularVertexIndex[0]);
    }
    EXPECT_TRUE(part.singularVertexIndex[0] == 1 || part.singularVertexIndex[0] == 3);
    EXPECT_EQ(part.singularIndexSum, 8 * part.singularVertexIndex[0]);
    expectJumpsReadOffTheAngles(part, 1e-3, 1.0);
}

TEST_P(KRCrossFieldWays, TorusFieldHasNoSingularity) {
    PartRun run(torus(48, 16, 2.0f, 0.7f), 0.3f);
    solve(run);
    EXPECT_TRUE(run.part->singularVertices.empty());
    expectJumpsReadOffTheAngles(*run.part, 0.1, 0.9);
}

TEST_P(KRCrossFieldWays, SphereIndicesSumToTheEulerCharacteristic) {
    // The quarter-turn index that a cube corner (+1/4) gets tells the sign.
    PartRun cubeRun(cube(3), 1.0f / 3);
    solve(cubeRun);
    const int plusQuarter = cubeRun.part->singularVertexIndex[0];
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, 12, 24, 1.0f);
    PartRun run(std::move(mesh), 0.25f);
    solve(run);
    const ARA_SubMeshData& part = *run.part;
    ASSERT_FALSE(part.singularVertices.empty());
    double sum = 0.0;
    for (long long i = 0; i < part.singularVertices.size(); ++i) {
        const int c = part.singularVertexIndex[i];
        ASSERT_NE(c, 2) << "a half-turn singularity has no sign";
        if (part.singularVertexFlags[i] == 1) {
            sum += c == 0 ? 1.0 : 0.0;
        } else {
            sum += c == plusQuarter ? 0.25 : -0.25;
        }
    }
    EXPECT_DOUBLE_EQ(sum, 2.0);
    expectJumpsReadOffTheAngles(part, 0.3, 0.8);
}

TEST_P(KRCrossFieldWays, BordersAreFollowedAtTheBorder) {
    // A wavy strip: the border directions are imposed, the interior is
    // curved across the strip.
    PartRun run(gridSurface(24, 8, false, false,
                            [](double u, double v) {
                                return KRVec3f(static_cast<float>(4 * u), static_cast<float>(v),
                                               static_cast<float>(0.3 * std::sin(2 * M_PI * u)));
                            }),
                0.2f);
    solve(run);
    const ARA_SubMeshData& part = *run.part;
    const KRMeshTopoCache* topo = run.mesh().getTopoCache(true);
    topo->updateBorderAndNMFEdges();
    const KRCurvatureDirAlgo& local = run.local();
    for (const int e : topo->borderEdges) {
        const int t = topo->e2c.items[topo->e2c.offsets[e]] / 3;
        const KRVec3f d = fieldDirection(part, t);
        const double c = std::fabs(d.dot(local.edgeDirs[e]));
        // Parallel or orthogonal: one branch of the cross runs along it.
        EXPECT_LT(std::min(1.0 - c, c), 0.02) << e;
    }
    EXPECT_TRUE(part.singularVertices.empty());
}

TEST_P(KRCrossFieldWays, DevelopableSurfacesHaveNoSingularity) {
    struct {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
    } cases[] = {
        {"cylinder", cylinder(24, 8, 1.0f, 2.0f)},
        {"plate", gridSurface(8, 6, false, false,
                              [](double u, double v) {
                                  return KRVec3f(static_cast<float>(2 * u), static_cast<float>(v), 0.0f);
                              })},
        {"rolled plate", gridSurface(16, 6, false, false,
                                     [](double u, double v) {
                                         return KRVec3f(static_cast<float>(std::cos(2 * u)), static_cast<float>(v),
                                                        static_cast<float>(std::sin(2 * u)));
                                     })},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        PartRun run(std::move(c.mesh), 0.25f);
        solve(run);
        EXPECT_TRUE(run.part->singularVertices.empty());
        expectJumpsReadOffTheAngles(*run.part, 0.05, 0.95);
    }
}

TEST(KRCrossField, APartTheGlobalSolveCannotTakeIsRoundedAsWhenAsked) {
    // A flat plate whose borders are followed; on it, one inner triangle
    // whose direction is imposed at 45 degrees to them with too light a
    // weight to turn the field there (the global field passes it by), or a
    // curve of the user's.
    const struct {
        const char* name;
        bool weakImposed;
        const char* line;
    } cases[] = {
        {"weak imposed direction", true, "Part 0: the cross field's global solve could not hold an imposed direction"},
        {"user curve", false, "Part 0: the cross field's global solve does not take a user's curve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KRArray<float> angles[2];
        KRArray<int> jumps[2];
        KRArray<KRStringC> lines[2];
        for (const bool global : {true, false}) {
            PartRun run(gridSurface(8, 8, false, false,
                                    [](double u, double v) {
                                        return KRVec3f(static_cast<float>(u), static_cast<float>(v), 0.0f);
                                    }),
                        0.125f);
            run.algo.releasePhaseMemory = false;
            run.algo.crossFieldOptions.smoothVFGlobalSolve = global;
            ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
            if (c.weakImposed) {
                const int t = 2 * (8 * 4 + 4);
                KRCurvDataByRadius& best = run.local().bestData;
                best.triDirs[t] = KRVec3f(1, 1, 0).normalized();
                best.triFlags[t] |= KRCurvDataByRadius::kImposedByCurve;
                best.triWeights[t] = 1.0f;
            } else {
                KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
                curve->curveIndex = 0;
                run.part->curves.push_back(curve);
            }
            UserLogLines log;
            ASSERT_EQ(run.runCrossField(), KRPartOutcome::kDone);
            angles[global ? 0 : 1] = run.part->triFieldAngles;
            jumps[global ? 0 : 1] = run.part->edgePeriodJumps;
            lines[global ? 0 : 1] = log.lines;
        }
        // The part logs why it was rounded, and the rounding solved it as
        // it does when asked to.
        ASSERT_TRUE(loggedRoundingFallback(lines[0]));
        EXPECT_TRUE(lines[0][0].contains(KRStringC(c.line)));
        EXPECT_FALSE(loggedRoundingFallback(lines[1]));
        EXPECT_EQ(angles[0], angles[1]);
        EXPECT_EQ(jumps[0], jumps[1]);
    }
}

TEST(KRCrossField, ValidityFallsBackOnTriangleZeroAndTheForestFixesTheGauge) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, 6, 8, 1.0f);
    PartRun run(std::move(mesh), 0.5f);
    run.algo.releasePhaseMemory = false;
    ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    KRArray<float>& weights = run.local().bestData.triWeights;
    std::fill(weights.begin(), weights.end(), 1.0f);
    run.algo.buildVFValidityTriFlags_SMOOTHING(*run.part);
    EXPECT_EQ(run.part->vfValidTrisCount, 1);
    EXPECT_TRUE(run.part->vfValidTris.getBit(0));
    EXPECT_EQ(weights[0], 500.0f);
    ASSERT_EQ(run.algo.buildPotentialPeriodJumpEdges_SMOOTHING(*run.part), KRPartOutcome::kDone);
    // A closed surface: every edge is interior; the forest spans the T
    // triangles with T - 1 edges, which keep the jump 0.
    const int T = run.mesh().getNumCorners() / 3;
    const int E = run.mesh().getTopoCache(true)->numEdges;
    EXPECT_EQ(run.part->potentialPJEdges.size(), E - (T - 1));
    EXPECT_EQ(run.part->potentialPJEdgeFlags.getNumberOfBitSet(), run.part->potentialPJEdges.size());
    // Every triangle trusted: no candidate is left.
    std::fill(weights.begin(), weights.end(), 600.0f);
    run.algo.buildVFValidityTriFlags_SMOOTHING(*run.part);
    run.algo.buildPotentialPeriodJumpEdges_SMOOTHING(*run.part);
    EXPECT_TRUE(run.part->potentialPJEdges.empty());
}

TEST_P(KRCrossFieldWays, RunningThePhaseTwiceGivesTheSameField) {
    PartRun run(cube(3), 1.0f / 3);
    solve(run);
    const KRArray<float> angles = run.part->triFieldAngles;
    const KRArray<int> jumps = run.part->edgePeriodJumps;
    const KRArray<int> singular = run.part->singularVertices;
    ASSERT_EQ(run.runCrossField(), KRPartOutcome::kDone);
    EXPECT_EQ(run.part->triFieldAngles, angles);
    EXPECT_EQ(run.part->edgePeriodJumps, jumps);
    EXPECT_EQ(run.part->singularVertices, singular);
}

TEST(KRCrossField, SystemRowsHoldEachColumnOnceWhenTwoEdgesLeadToOneNeighbour) {
    // Two triangles glued along their three edges, both trusted: each row
    // meets the other triangle through three edges.
    PartRun run(triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0)}, {0, 1, 2, 0, 2, 1}), 1.0f);
    run.algo.releasePhaseMemory = false;
    // The rounding way's rows, kept as built: no elimination of the trusted
    // unknowns.
    run.algo.crossFieldOptions.smoothVFGlobalSolve = false;
    run.algo.crossFieldOptions.smoothVFFixStrongAtFirstRound = false;
    KRCurvatureDirAlgo& local = run.local();
    local.bestData.triWeights = {1000.0f, 1000.0f};
    local.bestData.triDirs = {KRVec3f(1, 0, 0), KRVec3f(1, 0, 0)};
    local.bestData.triFlags = {3, 3};
    local.bestData.minorCurvatures = {0.0f, 0.0f};
    local.bestData.majorCurvatures = {0.0f, 0.0f};
    local.symSkipTriFlags.assign(2, false);
    ASSERT_EQ(run.runCrossField(), KRPartOutcome::kDone);
    const KRSparseMatrixDyn<double>& m = run.part->smoothVFMatrix;
    ASSERT_EQ(m.lines.size(), 2);
    for (const KRSparseVectorDyn<double>& line : m.lines) {
        for (long long i = 1; i < line.cells.size(); ++i) {
            EXPECT_LT(line.cells[i - 1].index, line.cells[i].index);
        }
    }
    EXPECT_EQ(m.lines[0].cells.size(), 2);
    EXPECT_DOUBLE_EQ(m.lines[0].cells[1].value, -3 * run.algo.crossFieldOptions.smoothVFEdgeWeight);
    for (const float a : run.part->triFieldAngles) {
        EXPECT_TRUE(std::isfinite(a));
    }
}

TEST_P(KRCrossFieldWays, DegenerateTrianglesStayFiniteAndNonFiniteInputFailsThePart) {
    // A grid with one vertex moved onto its neighbour: two triangles lose
    // their area and one of them its reference edge.
    auto mesh = gridSurface(6, 6, false, false, [](double u, double v) {
        return KRVec3f(static_cast<float>(u), static_cast<float>(v), static_cast<float>(0.2 * u * u));
    });
    KRArray<KRVec3f> p = mesh->getVerticesArray();
    p[7 * 3 + 3] = p[7 * 3 + 4];
    mesh->setVertices(KRStaticArray<KRVec3f>(p));
    PartRun run(std::move(mesh), 0.2f);
    solve(run);
    for (const float a : run.part->triFieldAngles) {
        EXPECT_TRUE(std::isfinite(a));
    }
    // Whatever their local weight, triangles without area are never
    // trusted: their target angle means nothing.
    const KRArray<KRVec3f>& normals = run.mesh().getNormalsCache(true)->getFaceNormals();
    int flat = 0;
    for (int t = 0; t < normals.size(); ++t) {
        if (normals[t].squaredLength() == 0.0f) {
            ++flat;
            EXPECT_FALSE(run.part->vfValidTris.getBit(t)) << t;
        }
    }
    EXPECT_EQ(flat, 2);
    auto broken = gridSurface(4, 4, false, false, [](double u, double v) {
        return KRVec3f(static_cast<float>(u), static_cast<float>(v), 0.0f);
    });
    KRArray<KRVec3f> q = broken->getVerticesArray();
    q[12].z = std::nanf("");
    broken->setVertices(KRStaticArray<KRVec3f>(q));
    PartRun bad(std::move(broken), 0.25f);
    bad.algo.crossFieldOptions.smoothVFGlobalSolve = GetParam();
    bad.runLocalField(false, true);
    EXPECT_EQ(bad.runCrossField(), KRPartOutcome::kFailed);
}

TEST(KRCrossField, InterpolatingModeFailsAndMixedModeKeepsStrongTargets) {
    PartRun interp(cube(2), 0.5f);
    interp.algo.crossFieldOptions.vfMode = 1;
    ASSERT_EQ(interp.runLocalField(false, true), KRPartOutcome::kDone);
    EXPECT_EQ(interp.runCrossField(), KRPartOutcome::kFailed);
    EXPECT_TRUE(interp.part->triFieldAngles.empty());
    EXPECT_TRUE(interp.part->edgePeriodJumps.empty());

    PartRun mix(cube(4), 0.25f);
    mix.algo.crossFieldOptions.vfMode = 2;
    mix.algo.releasePhaseMemory = false;
    ASSERT_EQ(mix.runLocalField(false, true), KRPartOutcome::kDone);
    ASSERT_EQ(mix.runCrossField(), KRPartOutcome::kDone);
    int strong = 0;
    for (int t = 0; t < mix.part->triFieldAngles.size(); ++t) {
        if ((mix.part->vfTriFlagsMix[t] & 3) == 0) {
            EXPECT_EQ(mix.part->triFieldAngles[t], static_cast<float>(mix.part->triTargetAngles[t])) << t;
            ++strong;
        }
    }
    EXPECT_GT(strong, 0);
    EXPECT_EQ(mix.part->singularVertices.size(), 8);
}

namespace {

// A flat hexagonal fan: centre 0, ring 1 .. 6, triangles (0, i, i + 1).
PartRun& prepareFan(PartRun& run) {
    ARA_SubMeshData& part = *run.part;
    const int T = 6;
    const int E = run.mesh().getTopoCache(true)->numEdges;
    part.triFieldAngles = KRArray<float>(T, 0.0f);
    part.adjRefDirAngles = KRArray<float>(E, 0.0f);
    part.edgePeriodJumps = KRArray<int>(E, 0);
    return run;
}

std::unique_ptr<KRMesh> hexagonFan() {
    KRArray<KRVec3f> p{KRVec3f(0, 0, 0)};
    KRArray<int> corners;
    for (int i = 0; i < 6; ++i) {
        p.push_back(KRVec3f(static_cast<float>(std::cos(i * M_PI / 3)), static_cast<float>(std::sin(i * M_PI / 3)), 0));
        for (const int k : {0, 1 + i, 1 + (i + 1) % 6}) {
            corners.push_back(k);
        }
    }
    return triangleMesh(p, corners);
}

// The spoke from the centre to ring vertex i, and the sign its entering
// triangle (0, i - 1, i) gives it.
int spoke(const KRMesh& mesh, int i, int& sign) {
    const KRMeshTopoCache* topo = mesh.getTopoCache(true);
    const int e = KRMeshTopoCache::findEdgeFrom2Vertices(0, i, topo->edges, topo->v2e);
    int A = -1;
    int B = -1;
    KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B);
    sign = A == (i + 4) % 6 ? 1 : -1;
    return e;
}

}  // namespace

TEST(KRCrossField, SingularVerticesFromTheJumpsAroundThem) {
    struct Case {
        int jump;
        int index;
    } cases[] = {{1, 1}, {-1, 3}, {2, 2}, {4, 0}};
    for (const Case& c : cases) {
        PartRun run(hexagonFan(), 1.0f);
        prepareFan(run);
        int sign = 0;
        const int e = spoke(run.mesh(), 1, sign);
        run.part->edgePeriodJumps[e] = sign * c.jump;
        // Jumps on the border vertices' own edges never make them singular.
        const KRMeshTopoCache* topo = run.mesh().getTopoCache(true);
        run.part->edgePeriodJumps[KRMeshTopoCache::findEdgeFrom2Vertices(1, 2, topo->edges, topo->v2e)] = 1;
        run.algo.buildVertexSingularities(*run.part);
        if (c.index == 0) {
            EXPECT_TRUE(run.part->singularVertices.empty()) << c.jump;
            continue;
        }
        ASSERT_EQ(run.part->singularVertices.size(), 1) << c.jump;
        EXPECT_EQ(run.part->singularVertices[0], 0);
        EXPECT_EQ(run.part->singularVertexIndex[0], c.index) << c.jump;
        EXPECT_EQ(run.part->singularVertexFlags[0], 0);
        EXPECT_EQ(run.part->singularIndexSum, c.index);
    }
}

TEST(KRCrossField, AFieldTurningOnceAroundAVertexPassesTheTurningTest) {
    for (const bool turningTest : {true, false}) {
        PartRun run(hexagonFan(), 1.0f);
        prepareFan(run);
        run.algo.crossFieldOptions.singularTurningTest = turningTest;
        for (int i = 1; i <= 6; ++i) {
            int sign = 0;
            const int e = spoke(run.mesh(), i, sign);
            run.part->adjRefDirAngles[e] = static_cast<float>(sign * M_PI / 3);
        }
        run.algo.buildVertexSingularities(*run.part);
        if (!turningTest) {
            EXPECT_TRUE(run.part->singularVertices.empty());
            continue;
        }
        ASSERT_EQ(run.part->singularVertices.size(), 1);
        EXPECT_EQ(run.part->singularVertexIndex[0], 0);
        EXPECT_EQ(run.part->singularVertexFlags[0], 1);
        EXPECT_EQ(run.part->singularIndexSum, 0);
    }
}

// The symmetry search takes seconds on a large fan and hears no stop: a run
// without symmetry solves the field without it, the cube's mirror left unsought.
TEST(KRCrossField, APartWithoutSymmetryNeverSearchesForItsMirror) {
    PartRun run(cube(4), 0.25f);
    solveField(run);
    EXPECT_EQ(run.part->singularVertices.size(), 8);
    EXPECT_FALSE(run.mesh().getSymmetryCache(false)->isValid());
}

TEST_P(KRCrossFieldWays, SymmetricPartMirrorsTheFieldOfItsOtherHalf) {
    PartRun run(cube(4), 0.25f);
    run.algo.symmetryOn = true;
    run.local().symmetryUse = 1;
    solve(run);
    const ARA_SubMeshData& part = *run.part;
    const KRMeshSymmetryCache* sym = run.mesh().getSymmetryCache(true);
    ASSERT_TRUE(sym->hasSymmetry());
    ASSERT_TRUE(sym->isFullTopoSym());
    const KRArray<int>& mirrorFaces = sym->getSymFacesInd();
    int mirrored = 0;
    for (int t = 0; t < part.smoothVFSymFlags.size(); ++t) {
        if (!part.smoothVFSymFlags.getBit(t)) {
            continue;
        }
        ++mirrored;
        EXPECT_FLOAT_EQ(part.triFieldAngles[t], static_cast<float>(M_PI - part.triFieldAngles[mirrorFaces[t]])) << t;
    }
    EXPECT_GT(mirrored, 0);
    for (int t = 0; t < part.triFieldAngles.size(); ++t) {
        EXPECT_LT(axisMisalignment(part, t), 1e-3) << t;
    }
    EXPECT_EQ(part.singularVertices.size(), 8);
    // The mirrored edges' jumps, rebuilt from their partners', still match
    // the angles.
    expectJumpsReadOffTheAngles(part, 1e-3, 1.0);
}

TEST(KRCrossField, AnEmptyPartGetsAnEmptyFieldWithoutFailing) {
    PartRun run(triangleMesh({}, {}), 1.0f);
    run.algo.releasePhaseMemory = false;
    EXPECT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    EXPECT_TRUE(run.local().bestData.triWeights.empty());
    run.algo.crossFieldOptions.smoothVFGlobalSolve = true;
    UserLogLines log;
    EXPECT_EQ(run.runCrossField(), KRPartOutcome::kDone);
    // Nothing to solve is no failure of the global solve.
    EXPECT_FALSE(loggedRoundingFallback(log.lines));
    EXPECT_TRUE(run.part->triFieldAngles.empty());
    EXPECT_TRUE(run.part->edgePeriodJumps.empty());
    EXPECT_TRUE(run.part->singularVertices.empty());
}

TEST(KRCrossField, WithoutTrustedTrianglesTheFirstTriangleWithAreaAnchorsTheField) {
    // Triangle 0 has no area (vertices 0 and 1 coincide).
    PartRun run(triangleMesh({KRVec3f(0, 0, 0), KRVec3f(0, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0), KRVec3f(1, 0, 0)},
                             {0, 1, 2, 2, 1, 3, 3, 1, 4}),
                1.0f);
    KRCurvatureDirAlgo& local = run.local();
    local.bestData.triWeights = {1000.0f, 1e-6f, 1e-6f};
    local.symSkipTriFlags.assign(3, false);
    run.algo.buildVFValidityTriFlags_SMOOTHING(*run.part);
    EXPECT_EQ(run.part->vfValidTrisCount, 1);
    EXPECT_FALSE(run.part->vfValidTris.getBit(0));
    EXPECT_TRUE(run.part->vfValidTris.getBit(1));
    EXPECT_EQ(local.bestData.triWeights[1], 500.0f);
    EXPECT_EQ(local.bestData.triWeights[0], 1000.0f);
}

TEST_P(KRCrossFieldWays, ASingleTriangleTakesItsTargetAngle) {
    PartRun run(triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.3f, 0.8f, 0)}, {0, 1, 2}), 1.0f);
    solve(run);
    const ARA_SubMeshData& part = *run.part;
    ASSERT_EQ(part.triFieldAngles.size(), 1);
    EXPECT_EQ(part.vfValidTrisCount, 1);
    EXPECT_NEAR(part.triFieldAngles[0], part.triTargetAngles[0], 1e-5);
    for (const int jump : part.edgePeriodJumps) {
        EXPECT_EQ(jump, 0);
    }
    EXPECT_TRUE(part.singularVertices.empty());
}

TEST(KRCrossField, AnAbortStopsBothFieldPhasesAndClosesTheirProgressLevels) {
    PartRun run(cube(2), 0.5f);
    KRProgressBar bar;
    run.algo.progressBar = &bar;
    run.local().progressBar = &bar;
    // The part's level of a run, inside which the phases open theirs.
    bar.startNewLevel(1.0f);
    ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    bar.askAbort();
    EXPECT_EQ(run.runCrossField(), KRPartOutcome::kAborted);
    EXPECT_EQ(bar.getNumLevels(), 2);
    EXPECT_EQ(run.runLocalField(false, true), KRPartOutcome::kAborted);
    EXPECT_EQ(bar.getNumLevels(), 2);
}

TEST(KRCrossField, WithoutDataTheGlobalWayGivesTheSphereTheSmoothestFieldsEightQuarterTurns) {
    // Only the anchor triangle pulls, so the crosses fade away from it and
    // the shifted solve gives the field: the smoothest cross fields of a
    // sphere have eight singular vertices, each +1/4 (the quarter-turn
    // index a cube corner gets), and no cancelling pair.
    PartRun cubeRun(cube(3), 1.0f / 3);
    cubeRun.algo.crossFieldOptions.smoothVFGlobalSolve = true;
    solveField(cubeRun);
    const int plusQuarter = cubeRun.part->singularVertexIndex[0];
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, 24, 48, 1.0f);
    PartRun run(std::move(mesh), 0.15f);
    run.algo.releasePhaseMemory = false;
    run.algo.crossFieldOptions.smoothVFGlobalSolve = true;
    ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    KRArray<float>& weights = run.local().bestData.triWeights;
    std::fill(weights.begin(), weights.end(), 0.0f);
    UserLogLines log;
    ASSERT_EQ(run.runCrossField(), KRPartOutcome::kDone);
    EXPECT_FALSE(loggedRoundingFallback(log.lines));
    const ARA_SubMeshData& part = *run.part;
    ASSERT_EQ(part.singularVertices.size(), 8);
    for (long long i = 0; i < part.singularVertices.size(); ++i) {
        EXPECT_EQ(part.singularVertexFlags[i], 0) << i;
        EXPECT_EQ(part.singularVertexIndex[i], plusQuarter) << i;
    }
}
