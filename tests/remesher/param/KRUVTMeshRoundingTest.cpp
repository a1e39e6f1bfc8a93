#include "KRUVSolveTestSupport.h"

#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/param/KRUVTMeshRounding.h"

#include <functional>
#include <string>

using namespace KRUVSolveTestSupport;
using KRCrossFieldTestSupport::ellipsoid;
using KRCrossFieldTestSupport::torus;
using KRUVCutTestSupport::solveField;

namespace {

void expectGridMapWithSingularVerticesOnGridPoints(PartRun& run) {
    EXPECT_EQ(flippedTriangles(run), 0);
    EXPECT_EQ(seamMismatches(run, 1e-4), 0);
    KRArray<int> uvs;
    for (const int v : run.part->singularVertices) {
        run.mesh().getCurrentUVs()->getUVsFromVertexInd(uvs, v);
        for (const int uv : uvs) {
            EXPECT_TRUE(nearInteger(uvCoords(run)[uv].x, 1e-4) && nearInteger(uvCoords(run)[uv].y, 1e-4)) << v;
        }
    }
}

}  // namespace

// A closed part whose relaxed map traces into rectangles but whose
// quantized arc lengths move the relaxed ones by more than the quantized
// rounding allows (the ellipsoids, coarse grid or fine) is rounded step by
// step without a second solve; with the quantization off, and on a torus
// whose iso-lines wind on without meeting, it is rounded step by step too.
// Each way gives a grid map with the singular vertices on grid points.
TEST(KRUVTMeshRounding, AClosedPartIsQuantizedOverItsTMeshOrRoundedStepByStep) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        float baseTEL;
        bool quantize;
        int way;
        bool refused;
    };
    Case cases[] = {
        {"rounder ellipsoid", ellipsoid(24, 48, 1.0f, 0.8f, 0.6f), 0.2f, true, ARA_ParamState::kRoundedStepByStep,
         false},
        {"rounder ellipsoid, quantization off", ellipsoid(24, 48, 1.0f, 0.8f, 0.6f), 0.2f, false,
         ARA_ParamState::kNotRounded, false},
        {"flatter ellipsoid", ellipsoid(30, 60, 1.0f, 0.6f, 0.4f), 0.12f, true, ARA_ParamState::kRoundedStepByStep,
         false},
        {"coarse grid", ellipsoid(30, 60, 1.0f, 0.6f, 0.4f), 0.3f, true, ARA_ParamState::kRoundedStepByStep, false},
        {"torus", torus(32, 12, 2.0f, 0.7f), 0.4f, true, ARA_ParamState::kRoundedStepByStep, false}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartRun run(std::move(c.mesh), c.baseTEL);
        useUVRoundingHandler(run);
        solveField(run);
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        run.algo.parametrizationOptions.uvQuantizeTMesh = c.quantize;
        ASSERT_EQ(run.algo.computeUVs(*run.part), KRPartOutcome::kDone);
        EXPECT_EQ(run.part->uvRoundingWay, c.way);
        EXPECT_EQ(run.part->uvTMeshRefused, c.refused);
        expectGridMapWithSingularVerticesOnGridPoints(run);
    }
}

// What the T-mesh does not cover is refused with the reason the user log
// gives, before any tracing or quantization; the features are known before
// the part is solved, its singular vertices only once its seams are set up.
TEST(KRUVTMeshRounding, APartTheTMeshDoesNotCoverIsRefusedWithItsReason) {
    const unsigned char frozen[1] = {1};
    struct Case {
        const char* name;
        std::function<void(ARA_SubMeshData&)> change;
        const char* reason;
        bool featuresCovered;
    };
    const Case cases[] = {
        {"mirrored", [](ARA_SubMeshData& p) { p.uvSymmetric = true; }, "a mirrored part", false},
        {"frozen borders", [&](ARA_SubMeshData& p) { p.fbVtxFlags = frozen; }, "frozen borders", false},
        {"curve", [](ARA_SubMeshData& p) { p.constrainedEdges.push_back(0); }, "curves or followed borders", false},
        {"no singular vertex", [](ARA_SubMeshData& p) { p.singularVertices.clear(); }, "no singular vertex", true}};
    const KRUVTMeshRounding::Quantize quantize = [](const KRTMeshTracer::Result&, KRArray<int>&, KRStringC&) {
        ADD_FAILURE() << "a refused part is quantized";
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartRun run(ellipsoid(6, 12, 1.0f, 1.0f, 1.0f), 0.5f);
        run.part->singularVertices.push_back(0);
        c.change(*run.part);
        KRStringC whyNot = "stale";
        EXPECT_EQ(KRUVTMeshRounding::coversFeatures(*run.part, whyNot), c.featuresCovered);
        KRArray<double> values;
        EXPECT_FALSE(
            KRUVTMeshRounding::integerValues(*run.part, KRArray<double>(), KRArray<int>(), quantize, values, whyNot));
        EXPECT_STREQ(whyNot.c_str(), c.reason);
        run.part->fbVtxFlags = nullptr;
    }
}
