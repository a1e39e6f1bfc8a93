#include "KRCrossFieldTestSupport.h"

#include "framework/app/KRProgressBar.h"
#include "framework/app/KRProgressBarRefreshListener.h"
#include "framework/app/KRProgressBarServer.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KRCrossFieldTestSupport;

namespace {

// Mean errors of one radius record over the triangles that pass a filter.
struct CurvatureErrors {
    double direction = 0.0;
    double major = 0.0;
    double minor = 0.0;
    int count = 0;
};

template <typename Filter, typename Expected>
CurvatureErrors measure(const KRCurvDataByRadius& r, const KRMesh& mesh, Filter keep, Expected expected) {
    CurvatureErrors out;
    for (int t = 0; t < r.triDirs.size(); ++t) {
        const KRVec3f c = centre(mesh, t);
        if (!keep(c)) {
            continue;
        }
        KRVec3f dir;
        float k1 = 0.0f;
        float k2 = 0.0f;
        expected(c, dir, k1, k2);
        out.direction += 1.0 - std::fabs(r.triDirs[t].dot(dir));
        out.major += std::fabs(r.majorCurvatures[t] - k2);
        out.minor += std::fabs(r.minorCurvatures[t] - k1);
        ++out.count;
    }
    out.direction /= out.count;
    out.major /= out.count;
    out.minor /= out.count;
    return out;
}

void setOneRadius(PartRun& run, float radius) {
    run.local().minRadiusUserLevel = 0.0f;
    run.local().maxRadiusUserLevel = 0.0f;
    run.local().radiusQuadCount = -1;
    run.local().minTensorEvalRadius = radius;
    run.local().maxTensorEvalRadius = radius;
    run.local().numRadiusSample = 1;
}

// The local field of a surface at a fixed evaluation radius.
PartRun& runAtRadius(PartRun& run, float radius) {
    setOneRadius(run, radius);
    EXPECT_EQ(run.runLocalField(false, false), KRPartOutcome::kDone);
    return run;
}

// Asks the bar to abort at the first refresh that sees the run under way
// (a ratio above 0), and keeps the ratio it saw then. Refreshes also come
// when 200 ms pass, which on a loaded machine may be before any progress:
// counting refreshes would then abort before the pass started.
class AbortOnceUnderWay : public KRProgressBarRefreshListener {
public:
    void onRefresh(KRProgressBar& bar) override {
        if (ratioAtAbort < 0.0f && bar.getCurrentGlobalRatio() > 0.0f) {
            ratioAtAbort = bar.getCurrentGlobalRatio();
            bar.askAbort();
        }
    }
    float ratioAtAbort = -1.0f;
};

}  // namespace

TEST(KRCurvatureDirAlgo, CylinderDirectionsRunAlongTheAxisAndErrorsShrinkWithRefinement) {
    const float r = 1.0f;
    const auto interior = [](const KRVec3f& c) { return c.z > 1.0f && c.z < 2.0f; };
    const auto expected = [&](const KRVec3f&, KRVec3f& dir, float& k1, float& k2) {
        dir = KRVec3f(0, 0, 1);
        k1 = 0.0f;
        k2 = 1.0f / r;
    };
    CurvatureErrors previous;
    previous.direction = previous.major = 1e9;
    for (const int n : {8, 16, 32}) {
        PartRun run(cylinder(n, n / 2, r, 3.0f), 1.0f);
        runAtRadius(run, 0.6f);
        const CurvatureErrors e = measure(run.local().radiusDatas[0], run.mesh(), interior, expected);
        EXPECT_LT(e.direction, 1e-3) << n;
        EXPECT_LT(e.minor, 0.01) << n;
        EXPECT_LT(e.major, previous.major) << n;
        previous = e;
    }
    EXPECT_LT(previous.major, 0.01);
}

TEST(KRCurvatureDirAlgo, TensorsOfSeveralThreadsEqualThoseOfOne) {
    // Enough vertices (5,000) for the tensor pass to be cut into slices, and
    // triangles (10,000) for their curvatures to be shared out in blocks.
    const auto tensorsWith = [](int threads) {
        PartRun run(cylinder(100, 50, 1.0f, 3.0f), 1.0f);
        run.algo.maxThreadCount = threads;
        runAtRadius(run, 0.3f);
        return run.local().radiusDatas[0];
    };
    const KRCurvDataByRadius one = tensorsWith(1);
    const KRCurvDataByRadius several = tensorsWith(4);
    // The tensors are freed after the run; the curvatures taken from them
    // show any difference.
    ASSERT_GT(one.majorCurvatures.size(), 8000);
    EXPECT_EQ(one.majorCurvatures, several.majorCurvatures);
    EXPECT_EQ(one.minorCurvatures, several.minorCurvatures);
    ASSERT_EQ(one.triDirs.size(), several.triDirs.size());
    for (long long t = 0; t < one.triDirs.size(); ++t) {
        ASSERT_TRUE(one.triDirs[t] == several.triDirs[t]) << "triangle " << t;
    }
    // Blocks of triangles set their flags side by side: none may be lost.
    ASSERT_GT(one.reliableFlags.getNumberOfBitSet(), 1000);
    EXPECT_TRUE(one.reliableFlags == several.reliableFlags);
}

TEST(KRCurvatureDirAlgo, TheTensorPassReportsProgressAndStopsAtAnAbort) {
    // The bar's root is the local field's whole run: the pass of the one
    // radius moves it over 6 of its 7 steps, so a refresh comes (the ratio
    // rising by more than 0.08) at the latest about a tenth into the pass.
    PartRun run(cylinder(100, 50, 1.0f, 3.0f), 1.0f);
    run.algo.maxThreadCount = 4;
    setOneRadius(run, 0.3f);
    KRProgressBar& bar = KRProgressBarServer::m_curPBar;
    bar.reset(true);
    AbortOnceUnderWay listener;
    bar.setRefreshListener(&listener);
    const KRPartOutcome result = run.runLocalField(false, false);
    bar.reset(true);
    EXPECT_EQ(result, KRPartOutcome::kAborted);
    EXPECT_GT(listener.ratioAtAbort, 0.0f);
    EXPECT_LT(listener.ratioAtAbort, 6.0f / 7.0f);
    // The machine stopped before the triangles' curvatures.
    const KRArray<KRVec3f>& dirs = run.local().radiusDatas[0].triDirs;
    ASSERT_GT(dirs.size(), 8000);
    for (const KRVec3f& d : dirs) {
        ASSERT_TRUE(d == KRVec3f(0.0f, 0.0f, 0.0f));
    }
}

TEST(KRCurvatureDirAlgo, EllipsoidEquatorFollowsTheMeridianWithBothCurvatures) {
    // A prolate spheroid along x (half axes 2, 1, 1): at its equator the
    // meridian bends by 1/4, the circle around the axis by 1.
    const auto equator = [](const KRVec3f& c) { return std::fabs(c.x) < 0.15f; };
    const auto expected = [](const KRVec3f&, KRVec3f& dir, float& k1, float& k2) {
        dir = KRVec3f(1, 0, 0);
        k1 = 0.25f;
        k2 = 1.0f;
    };
    double previousMajor = 1e9;
    for (const int n : {24, 48}) {
        auto mesh = ellipsoid(n, 2 * n, 1.0f, 1.0f, 2.0f);
        // The fixture's axis is z: rotate it onto x.
        KRArray<KRVec3f> p = mesh->getVerticesArray();
        for (KRVec3f& v : p) {
            v = KRVec3f(v.z, v.x, v.y);
        }
        mesh->setVertices(KRStaticArray<KRVec3f>(p));
        PartRun run(std::move(mesh), 1.0f);
        runAtRadius(run, 0.4f);
        const CurvatureErrors e = measure(run.local().radiusDatas[0], run.mesh(), equator, expected);
        EXPECT_LT(e.direction, 1e-3) << n;
        EXPECT_LT(e.major, previousMajor) << n;
        EXPECT_LT(e.minor, 0.01) << n;
        previousMajor = e.major;
    }
    EXPECT_LT(previousMajor, 0.01);
}

TEST(KRCurvatureDirAlgo, SaddleDirectionsLieAtFortyFiveDegrees) {
    PartRun run(saddle(40, 1.0f), 1.0f);
    runAtRadius(run, 0.3f);
    const KRCurvDataByRadius& r = run.local().radiusDatas[0];
    int checked = 0;
    for (int t = 0; t < r.triDirs.size(); ++t) {
        const KRVec3f c = centre(run.mesh(), t);
        if (std::fabs(c.x) > 0.2f || std::fabs(c.y) > 0.2f) {
            continue;
        }
        // Directions are lines and the cross has four branches: compare
        // modulo a quarter turn.
        const double a = std::fmod(std::atan2(r.triDirs[t].y, r.triDirs[t].x) + 2 * M_PI, M_PI / 2);
        EXPECT_NEAR(a, M_PI / 4, 0.05) << t;
        EXPECT_NEAR(std::fabs(r.majorCurvatures[t]), 1.0, 0.2) << t;
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(KRCurvatureDirAlgo, SphereIsIsotropicSoNoDirectionIsTrusted) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, 16, 32, 1.0f);
    PartRun run(std::move(mesh), 0.3f);
    ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    const KRCurvatureDirAlgo& local = run.local();
    for (const KRCurvDataByRadius& r : local.radiusDatas) {
        EXPECT_EQ(r.reliableFlags.getNumberOfBitSet(), 0);
    }
    for (const float w : local.bestData.triWeights) {
        EXPECT_LT(w, 500.0f);
    }
}

TEST(KRCurvatureDirAlgo, FlatGridTakesBorderDirectionsAndUntrustedInterior) {
    PartRun run(
        gridSurface(8, 8, false, false,
                    [](double u, double v) { return KRVec3f(static_cast<float>(u), static_cast<float>(v), 0); }),
        0.125f);
    ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    const KRCurvDataByRadius& best = run.local().bestData;
    const int n = static_cast<int>(run.local().radiusDatas.size());
    for (int t = 0; t < best.triFlags.size(); ++t) {
        const KRVec3f c = centre(run.mesh(), t);
        const bool border = c.x < 0.125f || c.x > 0.875f || c.y < 0.125f || c.y > 0.875f;
        const unsigned char imposed = best.triFlags[t] & KRCurvDataByRadius::kImposedFlags;
        if (imposed != 0) {
            EXPECT_TRUE(border) << t;
            EXPECT_EQ(imposed, KRCurvDataByRadius::kImposedByBorder) << t;
            EXPECT_EQ(best.triWeights[t], KRCurvatureDirAlgo::kImposedWeight) << t;
            EXPECT_TRUE(std::fabs(best.triDirs[t].x) > 0.999f || std::fabs(best.triDirs[t].y) > 0.999f) << t;
            continue;
        }
        // A flat triangle has no stable radius: the largest radius is the
        // general path's only candidate, with no trust.
        EXPECT_EQ(best.triFlags[t], KRCurvDataByRadius::kDirSet) << t;
        EXPECT_FLOAT_EQ(best.triWeights[t], KRCurvatureDirAlgo::kUntrustedWeight) << t;
        EXPECT_EQ(run.local().bestRadiusIndex[t], n - 1) << t;
    }
}

TEST(KRCurvatureDirAlgo, EdgeCurvesImposeTheirDirectionOnBothSides) {
    PartRun run(
        gridSurface(6, 6, false, false,
                    [](double u, double v) { return KRVec3f(static_cast<float>(u), static_cast<float>(v), 0); }),
        0.2f);
    KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
    curve->curve.type = 1;
    curve->curve.influenceRadius = 0.2f;
    KRCurvOnMesh& form = curve->inputMeshCache.approxCurveOnOutputMesh;
    // The diagonal row of vertices (i, i) of the 7 x 7 lattice.
    for (int i = 0; i <= 6; ++i) {
        const int v = i * 7 + i;
        form.items.push_back(KRTopoItem{kKRTopoItemVertex, v});
        form.points.push_back(run.mesh().getPositions()[v]);
    }
    curve->inputMeshCache.approxCurveValid = true;
    run.local().curves.push_back(curve);
    ASSERT_EQ(run.runLocalField(false, false), KRPartOutcome::kDone);
    const KRCurvatureDirAlgo& local = run.local();
    int imposed = 0;
    for (int t = 0; t < local.bestData.triFlags.size(); ++t) {
        if ((local.bestData.triFlags[t] & KRCurvDataByRadius::kImposedByCurve) == 0) {
            continue;
        }
        ++imposed;
        EXPECT_NEAR(std::fabs(local.bestData.triDirs[t].x), std::sqrt(0.5), 1e-5) << t;
        EXPECT_NEAR(std::fabs(local.bestData.triDirs[t].y), std::sqrt(0.5), 1e-5) << t;
        EXPECT_EQ(local.bestData.triWeights[t], KRCurvatureDirAlgo::kImposedWeight);
    }
    // Each diagonal edge is the cut of one cell: both of its triangles.
    EXPECT_EQ(imposed, 12);
    EXPECT_EQ(local.userCurveVtxDist[0], 0.0f);
    EXPECT_EQ(local.userCurveVtxSeed[6], -1);  // the far corner is out of reach
}

TEST(KRCurvatureDirAlgo, DefaultEvaluationRadiiAndTheirThresholds) {
    KRCurvatureDirAlgo local;
    local.minTensorEvalRadius = 0.33f;
    local.maxTensorEvalRadius = 1.75f;
    local.numRadiusSample = 5;
    local.radiusDatas.resize(5);
    local.defineEvalRadii();
    const float expected[] = {0.33f, 0.5929f, 0.9f, 1.2741f, 1.75f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(local.evalRadii[i], expected[i], 2e-3) << i;
        EXPECT_EQ(local.radiusDatas[i].radius, local.evalRadii[i]);
        EXPECT_NEAR(local.radiusCurvThresholds[i], 2 * std::tan(0.2617994 / 2) / local.evalRadii[i], 1e-4);
    }
    local.numRadiusSample = 1;
    local.defineEvalRadii();
    EXPECT_EQ(local.evalRadii[0], 1.75f);
}

TEST(KRCurvatureDirAlgo, RelativeAnisotropyOfAZeroMajorCurvatureIsZero) {
    EXPECT_EQ(KRCurvDataByRadius::relativeAnisotropy(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(KRCurvDataByRadius::relativeAnisotropy(-0.25f, 1.0f), 0.75f);
}

TEST(KRCurvatureDirAlgo, OneWorkerRunsEveryPhaseInOrderAndStopsAfterThreeSmoothingPasses) {
    PartRun run(cylinder(12, 4, 1.0f, 2.0f), 1.0f);
    KRCurvatureDirAlgo& local = run.local();
    ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    const int n = local.numRadiusSample;
    ASSERT_EQ(n, 5);
    EXPECT_TRUE(local.finished);
    EXPECT_EQ(local.smoothPass, 3);
    EXPECT_TRUE(local.threadDatas.empty());
    // Replay the hand-out on the finished run's records to see its order.
    local.ThreadMgr_Start();
    KRArray<int> tasks;
    while (!local.finished) {
        local.doTask(*local.threadDatas[0]);
        tasks.push_back(local.threadDatas[0]->taskId);
    }
    local.ThreadMgr_Finish();
    KRArray<int> expected;
    for (int r = 0; r < n; ++r) {
        for (const int task : {1, 0, 2}) {
            expected.push_back(task);
        }
    }
    for (const int task : {0, 3, 0, 4, 0, 4, 0, 4, 0}) {
        expected.push_back(task);
    }
    EXPECT_EQ(tasks, expected);
}

TEST(KRCurvatureDirAlgo, WithoutAMeshOrARadiusNothingIsComputed) {
    KRCurvatureDirAlgo local;
    EXPECT_EQ(local.buildCurvaturesForRetopo(false, true), KRPartOutcome::kFailed);
    PartRun run(cylinder(8, 2, 1.0f, 1.0f), 1.0f);
    run.local().minRadiusUserLevel = 0.0f;
    run.local().maxRadiusUserLevel = 0.0f;
    run.local().maxTensorEvalRadius = 0.0f;
    EXPECT_EQ(run.runLocalField(false, true), KRPartOutcome::kFailed);
    EXPECT_TRUE(run.local().bestData.triDirs.empty());
}

TEST(KRCurvatureDirAlgo, EvaluationRadiiFollowThePartSizeAndItsNeighbours) {
    struct Case {
        int cells;      // of a unit-spaced flat grid
        int partCount;  // parts of the remesher
        float minRadius;
        float maxRadius;
    } cases[] = {
        // The default levels: 0.33 L and 1.75 L.
        {4, 1, 0.33f, 1.75f},
        // An area of 40000 L^2: L becomes sqrt(A / 10000) = 2.
        {200, 1, 0.66f, 3.5f},
        // A part of area 16 among others: the largest radius is lowered to
        // 0.5 sqrt(16 / 24), the smallest is below it already.
        {4, 2, 0.33f, 0.5f * std::sqrt(16.0f / 24.0f)},
        // A part of area 4 among others: both radii reach 0.5 sqrt(4 / 24),
        // then the smallest is divided by the ratio again.
        {2, 3, 0.5f * std::sqrt(4.0f / 24.0f) * 0.33f / 1.75f, 0.5f * std::sqrt(4.0f / 24.0f)},
    };
    for (const Case& c : cases) {
        PartRun run(gridSurface(c.cells, c.cells, false, false,
                                [&](double u, double v) {
                                    return KRVec3f(static_cast<float>(u * c.cells), static_cast<float>(v * c.cells), 0);
                                }),
                    1.0f);
        for (int i = 1; i < c.partCount; ++i) {
            run.algo.subMeshes.push_back(new ARA_SubMeshData(&run.algo));
        }
        KRCurvatureDirAlgo& local = run.local();
        local.updateMinMaxRadiiFromUserLevelInputs();
        EXPECT_NEAR(local.minTensorEvalRadius, c.minRadius, 1e-4) << c.cells;
        EXPECT_NEAR(local.maxTensorEvalRadius, c.maxRadius, 1e-4) << c.cells;
        EXPECT_EQ(local.tensorEvalRadius, local.minTensorEvalRadius);
        EXPECT_EQ(local.numRadiusSample, 5);
    }
}

TEST(KRCurvatureDirAlgo, ImposedDirectionsBlendTheCurvaturesOfTheirRadius) {
    struct Case {
        KRVec3f imposed;
        float minor;
        float major;
    } cases[] = {
        {KRVec3f(1, 0, 0), 0.2f, 1.0f},                                       // along: kept
        {KRVec3f(0, 1, 0), 1.0f, 0.2f},                                       // across: exchanged, not blended
        {KRVec3f(0.5f, static_cast<float>(std::sqrt(0.75)), 0), 0.6f, 0.6f},  // 60 degrees: the mean
        {KRVec3f(static_cast<float>(std::sqrt(0.75)), 0.5f, 0), 0.2f + 2 * (1 - std::sqrt(0.75f)) * 0.4f,
         1.0f - 2 * (1 - std::sqrt(0.75f)) * 0.4f},  // 30 degrees: partly blended
    };
    for (const Case& c : cases) {
        float minor = 0.0f;
        float major = 0.0f;
        KRCurvatureDirAlgo::updateAnisotropicCurvatures(c.imposed, KRVec3f(1, 0, 0), 0.2f, 1.0f, minor, major);
        EXPECT_NEAR(minor, c.minor, 1e-5) << c.imposed.x;
        EXPECT_NEAR(major, c.major, 1e-5) << c.imposed.x;
    }
}

TEST(KRCurvatureDirAlgo, TensorsAddToSymmetricAndFullMatrices) {
    const double t[6] = {1, 2, 3, 4, 5, 6};
    KRSymMatrix3d sym;
    KRCurvatureDirAlgo::addTensor(sym, t);
    KRCurvatureDirAlgo::addTensor(sym, t, 0.5);
    EXPECT_DOUBLE_EQ(sym.xy, 3.0);
    EXPECT_DOUBLE_EQ(sym.zz, 9.0);
    KRMatrix3d full;
    KRCurvatureDirAlgo::addTensor(full, t, 2.0);
    // Identity plus twice the tensor, both triangles.
    const double expected[9] = {3, 4, 6, 4, 9, 10, 6, 10, 13};
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(full.m[i], expected[i]) << i;
    }
}

TEST(KRCurvatureDirAlgo, ASmoothingPassMovesTheRadiusTowardsItsNeighboursOnlyThroughStableRadii) {
    // Triangle 0 and one neighbour across each of its edges.
    PartRun run(triangleMesh({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(0.5f, -1, 0),
                              KRVec3f(1, 1, 0), KRVec3f(-1, 0.5f, 0)},
                             {0, 1, 2, 1, 0, 3, 2, 1, 4, 0, 2, 5}),
                1.0f);
    struct Case {
        int stableRadiusOfCentre;  // -1: none of the radii in between
        bool enabled;
        int expected;
    } cases[] = {{2, true, 2}, {1, true, 1}, {-1, true, 4}, {2, false, 4}};
    for (const Case& c : cases) {
        KRCurvatureDirAlgo& local = run.local();
        local.radiusDatas.clear();
        local.radiusDatas.resize(5);
        for (KRCurvDataByRadius& r : local.radiusDatas) {
            r.stableFlags.assign(4, false);
        }
        if (c.stableRadiusOfCentre >= 0) {
            local.radiusDatas[c.stableRadiusOfCentre].stableFlags.setBit(0);
            // A stable radius beyond the rounded mean is not reached.
            local.radiusDatas[0].stableFlags.setBit(0);
        }
        local.symSkipTriFlags.assign(4, false);
        local.smoothRadiusIndexEnabled = c.enabled;
        // The mean of 4, 0, 0 and 0 rounds to 1; the neighbours see 4 once
        // and round to 2, which is not stable for them.
        local.bestRadiusIndex = {4, 0, 0, 0};
        KRAppThreadData_CalcVF rec;
        rec.triBegin = 0;
        rec.triEnd = 4;
        local.chooseBestRadius_MT_StartOneSmoothIter();
        local.chooseBestRadius_MT_SmoothChoosenRadiusIndex(rec);
        local.chooseBestRadius_MT_EndOneSmoothIter();
        EXPECT_EQ(local.bestRadiusIndex[0], c.expected) << c.stableRadiusOfCentre;
        for (int t = 1; t < 4; ++t) {
            EXPECT_EQ(local.bestRadiusIndex[t], 0) << t;
        }
    }
}
