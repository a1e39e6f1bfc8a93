// The run: reference mesh, part loop, merge and the polygroup ids of the
// output.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/editing/KRBorderOverhangAlgo.h"
#include "algo/editing/KRFeatureSnapAlgo.h"
#include "algo/editing/KRProjectOnRefMeshAlgo.h"
#include "algo/editing/KRQuadDiagonalAlgo.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRInterpCurveResultMaps.h"

#include <algorithm>
#include <new>
#include <optional>

namespace {

constexpr int kPolygroupsColorMode = 5;

// The finishing stage's share of the parts' level, in parts: on a fine
// input under few quads it takes seconds, and its steps keep the progress
// moving through them.
constexpr float kFinishingShareInParts = 0.1f;

// The finishing stage's steps, sized by their time at 100 quads on a fine
// scan.
constexpr float kProjectionStep = 1.0f;
constexpr float kSnapStep = 4.0f;
constexpr float kOverhangStep = 1.0f;
constexpr float kDiagonalStep = 2.0f;

}  // namespace

KRRunOutcome KRAutoRetopoAlgo::doComputeRemesh() {
    if (inputMesh == nullptr) {
        KRLogServer::userLog("Error : no input mesh to remesh\n");
        return KRRunOutcome::kBadInput;
    }
    KRScopedProgressLevel level(*progressBar, 1.0f);
    progressBar->declareStep(1.0f);
    progressBar->declareStep(4.0f);
    progressBar->endDeclareSteps();
    inputVertexCount = inputMesh->getNumVertices();
    if (s_DEBUG_SaveSteps && !debugSaveStepsFolder.empty()) {
        for (const KRStringW* folder : {&debugSaveStepsFolder, &debugMeshingStepFolder, &debugRefMeshBuilderFolder}) {
            KRDiskServer::deleteMultipleFiles(*folder, KRStringW(L"*.*"));
        }
    }
    numThreads = 1;
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    getRefMeshBuilder();
    const KRRunOutcome built = buildRefMesh();
    if (built != KRRunOutcome::kDone) {
        return built;
    }
    addAutoExtractedCurves_FromRefMeshBuilder();
    progressBar->startNextStep();
    if (progressBar->mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    return doComputeRemesh_FromOptimizedMesh();
}

// The decimation of the build gives up its partial store when memory runs
// out; the run then has no reference mesh to go on with and says why.
KRRunOutcome KRAutoRetopoAlgo::buildRefMesh() {
    const int depth = progressBar->getNumLevels();
    try {
        return buildRefMeshForAlgo(refMesh, *inputMesh);
    } catch (const std::bad_alloc&) {
        KRLogServer::userLog("Error : Out of memory while building the reference mesh\n");
    }
    while (progressBar->getNumLevels() > depth) {
        progressBar->endCurrentLevel();
    }
    refMesh.releaseMemory();
    return KRRunOutcome::kOutOfMemory;
}

KRRunOutcome KRAutoRetopoAlgo::buildRefMeshForAlgo(KRMesh& out, KRMesh& input) {
    KRRefMeshBuilder& builder = *getRefMeshBuilder();
    builder.targetQuadCount = splitOptions.targetQuadCount;
    return builder.buildRefMeshForAlgo(out, input, true) == KRRefMeshBuilder::BuildOutcome::kDone
               ? KRRunOutcome::kDone
               : KRRunOutcome::kAborted;
}

KRRunOutcome KRAutoRetopoAlgo::doComputeRemesh_FromOptimizedMesh() {
    if (!splitRefMesh()) {
        KRLogServer::userLog("Error : the reference mesh cannot be split into parts\n");
        return KRRunOutcome::kBadInput;
    }
    if (progressBar->mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    if (halfSpaceSymmetry) {
        halfSpaceBox = refMesh.getBBox();
    }
    // Each part works on a mesh of its own; the reference mesh is read
    // afterwards for its area (its triangles' cache, kept), box and
    // materials only, so its topology caches and the angles, lengths and
    // normals its building and denoising cached would stay alive through
    // the parts' solves for nothing (they are built again should anything
    // ask).
    refMesh.getTopoCache(false)->releaseMemory();
    refMesh.getChartsCache(false)->releaseMemory();
    refMesh.getCentersCache(false)->releaseMemory();
    refMesh.getNormalsCache(false)->releaseMemory();
    initUsedPolygroupsFlags();
    KRScopedProgressLevel level(*progressBar, static_cast<float>(subMeshes.size()) + finishingShare());
    if (progressBar->mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    return runPartsAndMerge();
}

void KRAutoRetopoAlgo::PartTally::add(const KRPartResultReport* report, KRPartOutcome result,
                                      const KRArray<KRStringC>& lines) {
    if (result == KRPartOutcome::kOutOfMemory) {
        anyOutOfMemory = true;
    } else if (result != KRPartOutcome::kDone && result != KRPartOutcome::kAborted) {
        anyFailed = true;
    }
    const bool wentWell = result == KRPartOutcome::kDone && report != nullptr && !report->isDamaged();
    log.addPart(lines, !wentWell);
}

bool KRAutoRetopoAlgo::runPartsInTurn(PartTally& tally) {
    for (long long i = 0; i < subMeshes.size(); ++i) {
        progressBar->startNextStep(1.0f);
        if (progressBar->mustAbort()) {
            return false;
        }
        ARA_SubMeshData& part = openPart(i);
        // The first parts' lines are written as they come: a long part
        // shows in the log while it runs.
        KRArray<KRStringC> lines;
        std::optional<KRLogServer::ThreadCapture> capture;
        if (tally.log.summingUp()) {
            capture.emplace(lines);
        }
        const KRPartOutcome result = computeSubMesh(part);
        capture.reset();
        tally.add(&part.resultReport, result, lines);
        closePart(i);
    }
    return true;
}

KRRunOutcome KRAutoRetopoAlgo::runPartsAndMerge() {
    startResolveBound();
    PartTally tally;
    const int threads = sideBySideThreads();
    const bool ran = threads > 1 ? runPartsSideBySide(threads, tally) : runPartsInTurn(tally);
    tally.log.finish();
    if (!ran || progressBar->mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    if (!mergePartResults()) {
        return KRRunOutcome::kAborted;
    }
    progressBar->startNextStep(finishingShare());
    projectOutputOnInput();
    releaseRefSubMeshs();
    if (resultOptions.curvesColorPolygroups) {
        KRMeshMapBase* polygroups = outputMesh.getMeshMaps().findMap(KRMeshMaps::s_polygroupMapId);
        if (polygroups != nullptr) {
            polygroups->colorMode = kPolygroupsColorMode;
        }
    }
    if (mirrorOutputAtEnd) {
        doFinalOuputMeshMirroring();
    }
    outputMesh.getMeshMapsForModif().setMeshMaterials(refMesh.getMeshMaps().getMeshMaterials());
    if (progressBar->mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    return runResultFromParts(tally.anyFailed, tally.anyOutOfMemory);
}

KRRunOutcome KRAutoRetopoAlgo::runResultFromParts(bool anyFailed, bool anyOutOfMemory) {
    if (anyOutOfMemory) {
        KRLogServer::userLog("Error : Out of memory while remeshing a part\n");
        return KRRunOutcome::kOutOfMemory;
    }
    if (anyFailed) {
        KRLogServer::userLog("Error : a part could not be remeshed\n");
        return KRRunOutcome::kFailed;
    }
    return KRRunOutcome::kDone;
}

float KRAutoRetopoAlgo::finishingShare() const {
    return kFinishingShareInParts * std::max(1.0f, static_cast<float>(subMeshes.size()));
}

void KRAutoRetopoAlgo::projectOutputOnInput() {
    KRRefMeshBuilder& builder = *getRefMeshBuilder();
    // A mirrored result must stay the mirror image of itself.
    if (symmetryOn) {
        return;
    }
    const KRScopedProgressLevel level(*progressBar, 1.0f);
    for (const float step : {kProjectionStep, kSnapStep, kOverhangStep, kDiagonalStep}) {
        progressBar->declareStep(step);
    }
    progressBar->endDeclareSteps();
    progressBar->startNextStep();
    const bool finer = builder.projectionMesh.getNumFaces() > 0;
    if (finer) {
        KRProjectOnRefMeshAlgo projection;
        projection.refMesh = &builder.projectionMesh;
        projection.maxDistance = builder.projectionDistance;
        projection.stopAsked = [this] { return progressBar->mustAbort(); };
        projection.projectVertices(outputMesh);
    }
    const KRMesh& surface = finer ? builder.projectionMesh : refMesh;
    progressBar->startNextStep();
    snapOutputOnInputFeatures(surface);
    progressBar->startNextStep();
    dropOverhangingBorderFaces(surface);
    progressBar->startNextStep();
    // Quads folded across a crest or a groove are cut along the diagonal
    // that follows it, once their corners are where they stay; a run asked
    // to stop goes on to its end without them.
    if (!progressBar->mustAbort()) {
        const KRScopedProgressLevel diagonalLevel(*progressBar, 1.0f);
        KRQuadDiagonalAlgo diagonals;
        diagonals.refMesh = &surface;
        diagonals.progressed = [this](float done) { progressBar->setProgressInCurrentLevel(done); };
        diagonals.turnQuads(outputMesh);
    }
    builder.projectionMesh.clear();
}

// Tips, crests and border corners narrower than a quad are cut off by the
// quads spanning them, farther from the result than anything else: the
// nearest corners move onto them.
void KRAutoRetopoAlgo::snapOutputOnInputFeatures(const KRMesh& surface) {
    KRFeatureSnapAlgo snap;
    snap.refMesh = &surface;
    snap.moveBorders = !freezeBorders && !getRefMeshBuilder()->isPartialRetopo;
    snap.stopAsked = [this] { return progressBar->mustAbort(); };
    const KRScopedProgressLevel level(*progressBar, 1.0f);
    snap.progressed = [this](float done) { progressBar->setProgressInCurrentLevel(done); };
    KRBoolArray locked;
    if (lockHardEdgeVertices(locked)) {
        snap.lockedVertices = &locked;
    }
    snap.snapVertices(outputMesh);
}

// A border face taking the chord across a notch of the input's border lies
// over nothing: it goes, and the border runs along the notch's rim through
// its other corners. Frozen borders and a partial remesh keep every border
// face: the border there meets what is kept.
void KRAutoRetopoAlgo::dropOverhangingBorderFaces(const KRMesh& surface) {
    if (freezeBorders || getRefMeshBuilder()->isPartialRetopo || progressBar->mustAbort()) {
        return;
    }
    KRBorderOverhangAlgo overhangs;
    overhangs.refMesh = &surface;
    overhangs.dropFaces(outputMesh);
}

// The vertices of the result's hard edges (the input's creases and guide
// curves it follows): false when it has none.
bool KRAutoRetopoAlgo::lockHardEdgeVertices(KRBoolArray& locked) const {
    return KRInterpCurveResultMaps::flagHardEdgeVertices(outputMesh, locked);
}

bool KRAutoRetopoAlgo::mergePartResults() {
    outputMesh.clear();
    // One append of them all: appended one by one, each part would copy
    // every part before it (a soup of 100,000 triangles merged in a minute).
    partResults.mergeInto(outputMesh);
    return !progressBar->mustAbort();
}

void KRAutoRetopoAlgo::initUsedPolygroupsFlags() {
    usedPolygroups.clearArray();
    usedPolygroups.resize(kNumPolygroupIds, false);
}

int KRAutoRetopoAlgo::getNextAvailablePG() {
    if (usedPolygroups.empty()) {
        initUsedPolygroupsFlags();
    }
    const long long id = usedPolygroups.findFirst(false, 0);
    if (id < 0) {
        return -1;
    }
    usedPolygroups.setBit(id);
    return static_cast<int>(id);
}

int KRAutoRetopoAlgo::getNextAvailablePG(int wished) {
    if (usedPolygroups.empty()) {
        initUsedPolygroupsFlags();
    }
    if (wished >= 0 && wished < kNumPolygroupIds && !usedPolygroups.getBit(wished)) {
        usedPolygroups.setBit(wished);
        return wished;
    }
    return getNextAvailablePG();
}
