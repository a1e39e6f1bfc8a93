// The reference mesh pipeline: from the caller's input to the working
// reference mesh and its feature curves, under two nested progress levels.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/editing/KRHardEdgeCurveAlgo.h"
#include "algo/editing/KRMeshUVTopoAlgo.h"
#include "algo/editing/KRMirrorAndWeldAlgo.h"
#include "algo/refmesh/KRRefMeshFanReduction.h"
#include "algo/refmesh/KRRefMeshTriangulation.h"
#include "algo/refmesh/__Algo_Main_Base__.h"
#include "framework/app/KRProgressBar.h"
#include "framework/app/KRProgressBarServer.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRMaterial.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kVertexTarget = 2;
constexpr int kEdgeTarget = 5;
constexpr int kLargeInputVertexCount = 3000000;
const KRStringC kFeatureVerticesMapId("pgborders_ec");
const KRStringC kMeshWithUVsVerticesMapId("meshWithUVsVerticesInd");

// Starts the next declared step; true when the bar asks the build to stop.
bool nextStepAborts(KRProgressBar& bar) {
    bar.startNextStep();
    return bar.mustAbort();
}

// The weight of the first decimation among the inner steps: it grows with
// the share of the input that the decimation removes.
float decimationWeight(int vertexCount, int budget) {
    if (2 * budget > vertexCount) {
        return 1.0f;
    }
    if (vertexCount > kLargeInputVertexCount) {
        return 20.0f;
    }
    return 19.0f * static_cast<float>(vertexCount - 2 * budget) /
               static_cast<float>(kLargeInputVertexCount - 2 * budget) +
           1.0f;
}

bool hasNonManifoldEdge(const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    cache.updateBorderAndNMFEdges();
    return !cache.nmfEdges.empty();
}

}  // namespace

// The build's progress levels: each level opened is closed when the build
// leaves, whichever way it leaves.
struct KRRefMeshBuilder::BuildLevels {
    explicit BuildLevels(KRProgressBar& progress) : bar(progress) {}
    BuildLevels(const BuildLevels&) = delete;
    BuildLevels& operator=(const BuildLevels&) = delete;
    ~BuildLevels() {
        while (open > 0) {
            close();
        }
    }
    void start(std::initializer_list<float> steps) {
        bar.startNewLevel(1.0f);
        ++open;
        for (const float step : steps) {
            bar.declareStep(step);
        }
        bar.endDeclareSteps();
    }
    void close() {
        bar.endCurrentLevel();
        --open;
    }

    KRProgressBar& bar;
    int open = 0;
};

KRRefMeshBuilder::BuildOutcome KRRefMeshBuilder::buildRefMeshForAlgo(KRMesh& workMesh, KRMesh& inputMesh,
                                                                     bool swapInput) {
    if (progressBar == nullptr) {
        progressBar = &KRProgressBarServer::m_curPBar;
    }
    const KRArray<KRCountedPtr<KRMaterial>> materials = inputMesh.getMeshMaps().getMeshMaterials();
    if (swapInput) {
        workMesh.swap(inputMesh);
    } else {
        workMesh.copy(inputMesh, true);
    }
    buildStarted = true;
    const bool symmetryOn = retopoAlgo != nullptr && retopoAlgo->symmetryOn;
    BuildLevels levels(*progressBar);
    if (symmetryOn) {
        levels.start({15.0f, 2.0f, 2.0f, 2.0f, 1.0f});
    } else {
        levels.start({15.0f, 2.0f, 2.0f, 1.0f});
    }
    meshArea = -1.0f;
    KRMeshMaps& maps = workMesh.getMeshMapsForModif();
    maps.deleteMap(KRMeshMaps::s_maskMapId);
    if (!usePolygroups) {
        maps.deleteMap(KRMeshMaps::s_polygroupMapId);
    }
    featureState = 0;
    hardEdgesActive = useHardEdges;
    if (!maps.hasHardEdgesMap()) {
        hardEdgesActive = false;
        featureState = -1;
    }
    if (nextStepAborts(*progressBar) || buildDecimationLevel(workMesh, levels) != BuildOutcome::kDone) {
        return BuildOutcome::kAborted;
    }
    meshArea = -1.0f;
    if (usePolygroups || hardEdgesActive) {
        convertECMapToCurves(workMesh);
    }
    if (freezeBorders && retopoAlgo != nullptr) {
        retopoAlgo->freezeBorders_setVtxFlagsMap(workMesh, static_cast<int>(freezeBordersMode), true);
    }
    if (nextStepAborts(*progressBar)) {
        return BuildOutcome::kAborted;
    }
    CLEAN_RefMesh_TOPOLOGY(workMesh, 0.0f, 1);
    if (nextStepAborts(*progressBar)) {
        return BuildOutcome::kAborted;
    }
    densifyRefMesh(workMesh, densifyIterations, meshArea);
    bool mirrored = symAxis == "P";
    if (symmetryOn) {
        if (nextStepAborts(*progressBar)) {
            return BuildOutcome::kAborted;
        }
        mirrored = symmetryStep(workMesh);
    }
    if (nextStepAborts(*progressBar)) {
        return BuildOutcome::kAborted;
    }
    finalStep(workMesh, mirrored);
    if (progressBar->mustAbort()) {
        return BuildOutcome::kAborted;
    }
    workMesh.getMeshMapsForModif().setMeshMaterials(materials);
    if (!autoDetectHardEdges) {
        for (KRRefMeshExtractedCurve& curve : extractedCurves) {
            if (curve.flags == KRRefMeshExtractedCurve::kAlongHardEdgesFlag) {
                curve.flags = KRRefMeshExtractedCurve::kAlongHardEdgesNoDetectionFlag;
                curve.curveType = 3;
            }
        }
    }
    return BuildOutcome::kDone;
}

// Triangles, first decimation, repairs, second decimation. Only the first
// four of the six declared steps are started; closing the level passes the
// share of the other two.
KRRefMeshBuilder::BuildOutcome KRRefMeshBuilder::buildDecimationLevel(KRMesh& workMesh, BuildLevels& levels) {
    // The weight is declared before the budget is known (it needs the
    // triangles' area): it is the share of the largest budget's decimation.
    levels.start(
        {1.0f, decimationWeight(workMesh.getNumVertices(), decimationTargetVertexCount), 1.0f, 1.0f, 1.0f, 1.0f});
    if (nextStepAborts(*progressBar)) {
        return BuildOutcome::kAborted;
    }
    KRMesh tri;
    float tel = 0.0f;
    prepareTriangles(tri, workMesh, tel);
    // A frozen border keeps its vertices, a partial remesh meets the kept
    // surface there, and the UV seams read as hard edges need the UVs a
    // weld of corners clears: none of them has its fans taken down.
    if (!freezeBorders && !isPartialRetopo && !uvSeamsAsHardEdges) {
        KRRefMeshFanReduction::reduce(tri, progressBar);
        if (progressBar->mustAbort()) {
            return BuildOutcome::kAborted;
        }
    }
    workingVertexBudget = workingVertexBudgetOf(tri, tel);
    if (static_cast<int>(workingVertexBudget * 1.7) >= tri.getNumVertices()) {
        // An input that the first decimation leaves whole stays whole up to
        // the largest budget: taking it down to a smaller one would save
        // little and lose detail (cheese, turbine at 5,000 quads).
        workingVertexBudget =
            std::max(workingVertexBudget, std::min(tri.getNumVertices(), decimationTargetVertexCount));
    }
    const int budget = workingVertexBudget;
    keepProjectionMesh(tri);
    if (nextStepAborts(*progressBar)) {
        return BuildOutcome::kAborted;
    }
    if (static_cast<int>(budget * 1.7) >= tri.getNumVertices()) {
        workMesh.swap(tri);
    } else {
        DECIMATE_RefMesh(workMesh, tri, 2);
        if (keepDecimatedCopy) {
            decimatedMesh.copy(workMesh, true);
        }
    }
    if (nextStepAborts(*progressBar)) {
        return BuildOutcome::kAborted;
    }
    seamsAndRepairs(workMesh, tel);
    if (nextStepAborts(*progressBar)) {
        return BuildOutcome::kAborted;
    }
    if (budget < workMesh.getNumVertices()) {
        convertECCurvesToECMap(workMesh, true);
        DECIMATE_RefMesh(workMesh, workMesh, 1);
        if (hardEdgesActive) {
            workMesh.getMeshMapsForModif().consolidateHardEdgesAsEdgeUseMap(true);
        }
    }
    levels.close();
    return BuildOutcome::kDone;
}

void KRRefMeshBuilder::keepProjectionMesh(const KRMesh& tri) {
    projectionMesh.clear();
    projectionDistance = 0.0f;
    // The final denoising moves the working surface off the input even where
    // nothing is decimated: the result goes back onto the input then too.
    const bool denoised = denoiseStrength > 0.0f || autoDetectHardEdges;
    if (workingVertexBudget >= tri.getNumVertices() && !denoised) {
        return;
    }
    // A working vertex lies within about half an edge of the finer surface.
    const double area = meshArea > 0.0f ? meshArea : tri.getMeshArea();
    projectionDistance = static_cast<float>(0.5 * std::sqrt(2.0 * area / workingVertexBudget));
    // A store far above the first decimation's target leaves its pre-pass
    // with a resampling of the input at four times that target, which
    // serves as well and costs no copy of a million triangles.
    if (__Algo_Main_Base__::isFarAboveTarget(tri.getNumVertices(), firstDecimationTarget())) {
        return;
    }
    KRArray<KRVec3f> positions(tri.getPositions().begin(), tri.getPositions().end());
    KRArray<int> corners(tri.getCornerIndices());
    projectionMesh.swapVertices(positions);
    projectionMesh.swapTriangles(corners);
}

// tri receives workMesh as triangles (moved when it already is one);
// workMesh is left empty with positions of its own.
void KRRefMeshBuilder::prepareTriangles(KRMesh& tri, KRMesh& workMesh, float& tel) {
    if (workMesh.getMeshType() == kKRTriMeshType) {
        tri.swap(workMesh);
    } else {
        KRMeshTriMeshBridge::ConvertOptions options = KRRefMeshTriangulation::inputRow(usePolygroups);
        options.abortBar = progressBar;
        // An input the triangulation refuses goes on as it is.
        if (!KRRefMeshTriangulation::triangulateTakingVertices(tri, workMesh, options)) {
            tri.swap(workMesh);
        }
    }
    // Positions that workMesh only refers to become an empty array of its own.
    workMesh.releaseMemory();
    if (freezeBorders && retopoAlgo != nullptr) {
        retopoAlgo->freezeBorders_setVtxFlagsMap(tri, static_cast<int>(freezeBordersMode), true);
    }
    tel = 0.0f;
    updateBaseTEL(tel, freezeBorders, isPartialRetopo, partialAsWhole, targetQuadCount, targetEdgeLength, &tri,
                  meshArea, 0);
}

void KRRefMeshBuilder::seamsAndRepairs(KRMesh& workMesh, float tel) {
    KRMeshUVs* uvs = workMesh.getCurrentUVs();
    if (uvSeamsAsHardEdges && uvs != nullptr) {
        uvs->setMeshType_internal(workMesh.getMeshType());
        if (uvs->getNumUVCoords() > 0) {
            KRBoolArray seams;
            KRMeshUVTopoAlgo::computeSeamEdgesFromMeshUVs(seams, nullptr, workMesh);
            meshWithUVs.copy(workMesh, true);
            // The copy's vertices, which are the mesh's vertices now.
            KRArray<int> vertices(workMesh.getNumVertices());
            for (int v = 0; v < vertices.size(); ++v) {
                vertices[v] = v;
            }
            KRMeshMaps& maps = workMesh.getMeshMapsForModif();
            maps.easySwapMap<int>(kMeshWithUVsVerticesMapId, vertices, kVertexTarget, nullptr);
            const KRBoolArray* hardEdges = maps.getHardEdges_AsEdge(true);
            KRBoolArray flags = hardEdges != nullptr ? *hardEdges : KRBoolArray();
            flags.set(seams);
            maps.swapHardEdges(flags, kEdgeTarget);
        }
    }
    // The early denoising rates vertices by their angles, which suits a
    // mesh as fine as the largest budget: on a working mesh of a few
    // thousand vertices it took thin tips for noise and shrank them (elk,
    // four times split, at 5,000 quads: 1.37 % of the diagonal away instead
    // of 0.96 %).
    if (denoiseStrength > 0.0f && decimationTargetVertexCount < workMesh.getNumVertices()) {
        earlyDenoising(workMesh);
        // A stopped denoising leaves the mesh part-way: the build ends at
        // its next step instead of repairing what it throws away.
        if (progressBar->mustAbort()) {
            return;
        }
    }
    workMesh.getMeshMapsForModif().deleteMap(s_extCrvOrigVtxIndMapId);
    convertECMapToCurves(workMesh);
    CLEAN_RefMesh_TOPOLOGY(workMesh, tel, 0);
    updateExtractedCurves(workMesh, kCurveRemap, nullptr);
    fix_Bad_PG_EC_NewJune17(workMesh, tel);
    FIX_FLAT_TRIANGLES(workMesh);
}

void KRRefMeshBuilder::earlyDenoising(KRMesh& workMesh) {
    KRBoolArray features;
    extract_PGBorders_EC_Borders_AsVtxFlags(workMesh, features);
    KRAutoRetopoAlgo::DenoiseRefMeshDatas datas;
    // A cache that was never filled holds no area: the mesh is measured.
    datas.meshArea = meshArea > 0.0f ? meshArea : workMesh.getMeshArea();
    datas.quadCount = targetQuadCount;
    datas.lowQuadCountClamp = isPartialRetopo;
    datas.hardEdgeAngle = hardEdgeAngle;
    datas.protectedVertices = &features;
    datas.stopAsked = [this] { return progressBar->mustAbort(); };
    KRAutoRetopoAlgo::denoiseRefMesh(workMesh, 0, datas);
}

// Mirrors or cuts the mesh at the remesher's symmetry planes; true when an
// axis was mirrored.
bool KRRefMeshBuilder::symmetryStep(KRMesh& workMesh) {
    if (hardEdgesActive) {
        convertECCurvesToECMap(workMesh, true);
    }
    const bool* axes = retopoAlgo->symAxis;
    const int axisCount = (axes[0] ? 1 : 0) + (axes[1] ? 1 : 0) + (axes[2] ? 1 : 0);
    for (int axis = 0; axis < 3; ++axis) {
        if (!axes[axis]) {
            continue;
        }
        KRMirrorAndWeldAlgo mirror;
        mirror.setMesh(&workMesh);
        mirror.mirrorAxis = axis;
        mirror.preCut = true;
        mirror.useGivenPlaneOffset = true;
        mirror.planeOffset = 0.0f;
        mirror.planeAtBBoxCentre = symLocal;
        mirror.transferVertexMaps = true;
        mirror.transferFaceMaps = usePolygroups;
        mirror.transferHardEdges = useHardEdges;
        // Several planes leave one part of the space: no mirrored copy.
        mirror.cutOnly = axisCount >= 2;
        mirror.doMirror();
        mirrorPlanes[axis] = mirror.usedPlaneOffset;
    }
    if (axisCount >= 2) {
        retopoAlgo->halfSpaceSymmetry = true;
    }
    convertECMapToCurves(workMesh);
    return axisCount >= 1;
}

void KRRefMeshBuilder::finalStep(KRMesh& workMesh, bool mirrored) {
    if (workMesh.getMeshType() == kKRNGonMeshType) {
        KRMesh tmp;
        KRMeshTriMeshBridge::ConvertOptions options = KRRefMeshTriangulation::finalRow(mirrored);
        if (KRRefMeshTriangulation::triangulateTakingVertices(tmp, workMesh, options)) {
            if (hasNonManifoldEdge(tmp)) {
                makeManifold(tmp);
            }
            workMesh.swap(tmp);
        }
    }
    KRBoolArray featureVertices;
    KRBoolArray featureEdges;
    extract_PGBorders_EdgeCrease_AsCurves(workMesh, featureVertices, featureEdges);
    if (!featureVertices.empty()) {
        workMesh.getMeshMapsForModif().easySwapBoolMap(kFeatureVerticesMapId, featureVertices, kVertexTarget,
                                                       &s_refMeshBuilderCategory());
    }
    if (denoiseStrength > 0.0f || autoDetectHardEdges) {
        finalDenoising(workMesh, featureEdges);
    }
}

void KRRefMeshBuilder::finalDenoising(KRMesh& workMesh, KRBoolArray& featureEdges) {
    if (!(meshArea > 0.0f)) {
        meshArea = workMesh.getMeshArea();
    }
    KRAutoRetopoAlgo::DenoiseRefMeshDatas datas;
    datas.meshArea = meshArea;
    datas.quadCount = targetQuadCount;
    datas.lowQuadCountClamp = isPartialRetopo;
    datas.hardEdgeAngle = hardEdgeAngle;
    if (usePolygroups || hardEdgesActive) {
        KRMeshBoolMap* features = dynamic_cast<KRMeshBoolMap*>(workMesh.getMeshMaps().findMap(kFeatureVerticesMapId));
        if (features != nullptr && features->target == kVertexTarget) {
            datas.protectedVertices = &features->values;
        }
        datas.hardEdgeInput = &featureEdges;
    }
    datas.stopAsked = [this] { return progressBar->mustAbort(); };
    KRAutoRetopoAlgo::denoiseRefMesh(workMesh, 3, datas);
    if (!autoDetectHardEdges || progressBar->mustAbort()) {
        return;
    }
    KRHardEdgeCurveAlgo hardEdges;
    hardEdges.setMesh(&workMesh);
    for (KRRefMeshExtractedCurve& curve : extractedCurves) {
        if ((curve.flags & KRRefMeshExtractedCurve::kCreaseFlag) == 0 &&
            hardEdges.calcHardEdgeFlagInExistingCurves(curve.items)) {
            curve.flags |= KRRefMeshExtractedCurve::kAlongHardEdgesFlag;
        }
    }
    extractedCurves.pushBySwap(datas.extractedCurves);
}
