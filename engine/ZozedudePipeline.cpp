#include "engine/ZozedudePipeline.h"

#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/refmesh/KRScopedProgressLevel.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "engine/TSLibMeshConversion.h"
#include "engine/ZozedudeFileRun.h"
#include "engine/ZozedudeInputShading.h"
#include "engine/ZozedudeRunChecks.h"
#include "engine/ZozedudeRunLevel.h"
#include "engine/ZozedudeRunReport.h"
#include "engine/ZozedudeShading.h"
#include "engine/Zozedude_PBarListener.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRParallelServer.h"
#include "framework/core/KRTimeServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRScene.h"
#include "remesher/core/KRAutoRetopoRunner.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <optional>

namespace Zozedude {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// The remesher keeps a pointer to its input; the working mesh dies with the
// run, so the pointer is cleared first, however the run ends.
class InputMeshRelease {
public:
    explicit InputMeshRelease(KRAutoRetopoRunner& algo) : m_algo(algo) {}
    ~InputMeshRelease() { m_algo.setInputRefMesh(nullptr, false); }
    InputMeshRelease(const InputMeshRelease&) = delete;
    InputMeshRelease& operator=(const InputMeshRelease&) = delete;

private:
    KRAutoRetopoRunner& m_algo;
};

void createProgressBar(Zozedude_RemeshingData& handle) {
    handle.progressBar = std::make_unique<KRProgressBar>();
    handle.progressListener = std::make_unique<Zozedude_PBarListener>(&handle);
    handle.progressBar->setRefreshListener(handle.progressListener.get());
    handle.progressBar->autoAbort_setDelay(0.0f);
}

void reportFailure(Zozedude_RemeshingData& handle, KRRunOutcome outcome) {
    if (outcome == KRRunOutcome::kDone) {
        return;
    }
    if (outcome == KRRunOutcome::kAborted) {
        KRLogServer::userLog("Stopped : the run was asked to stop; no output was written\n");
        handle.progressListener->sendStopMsg();
        return;
    }
    KRStringC message("Error: Remeshing Failed.");
    if (outcome == KRRunOutcome::kOutOfMemory) {
        KRLogServer::userLog("Error : Out of memory!\n");
        message = "Error: Remeshing failed. (OutOfMemory)";
    } else if (outcome == KRRunOutcome::kBadInput) {
        KRLogServer::userLog("Failed while loading and preparing the mesh!\n");
        message = "Error: Remeshing failed. (BadInput)";
    } else if (outcome == KRRunOutcome::kNotDelivered && !handle.outputFailure.empty()) {
        message += " (" + handle.outputFailure + ")";
    }
    handle.progressListener->sendErrorMsg(-1, message);
}

// The maps the settings exclude go first: what remains of the loaded
// per-face maps becomes the polygroups the remesher follows, and a map the
// run does not follow (the smoothing groups above all, which a flat-shaded
// mesh sets on every face) must not cut the mesh into regions.
void dropExcludedMaps(const Zozedude_RemeshingData& handle, KRMesh& mesh) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    if (!handle.UseMaterialIds) {
        maps.deleteMap(KRMeshMaps::s_materialIdsMapId);
    }
    if (!handle.UsePolygonGroups) {
        maps.deleteMap(KRMeshMaps::s_polygroupMapId);
    }
    if (!handle.UseSmoothingGroups) {
        maps.deleteMap(KRMeshMaps::s_smoothingGroupsMapId);
    }
    if (!handle.UseHardEdgeFlags) {
        maps.deleteMap(KRMeshMaps::s_hardEdgesMapId);
    }
}

// Hard flags that only repeat flat shading (set where the surface does not
// bend) would cut the mesh into its faces.
void dropFlatShadingHardEdges(const Zozedude_RemeshingData& handle, KRMesh& mesh) {
    const float angle = static_cast<float>(handle.AutoDetectHardEdges_Angle * kDegreesToRadians);
    const int dropped = ZozedudeShading::dropFlatShadingHardEdges(mesh, angle);
    if (dropped > 0) {
        KRLogServer::userLog("%d hard edges between flat-shaded faces that bend less than %g degrees are not followed",
                             dropped, handle.AutoDetectHardEdges_Angle);
    }
}

// How the readers of the input's format show a file that carries no
// shading: Blender shows an OBJ without "s" lines flat and shades an FBX
// without normals smooth. The native file's result carries no shading.
ZozedudeInputShading::Kind unshadedLookOf(int inputFormat) {
    if (inputFormat == ZozedudeFileRun::kObjFormat) {
        return ZozedudeInputShading::Kind::kFlat;
    }
    return inputFormat == ZozedudeFileRun::kFbxFormat ? ZozedudeInputShading::Kind::kSmooth
                                                      : ZozedudeInputShading::Kind::kNone;
}

// A file run gives its result the input's shading; a host takes the result
// without it.
void readInputShading(Zozedude_RemeshingData& handle, const KRMesh& mesh) {
    if (s_staticDatas.libraryMode) {
        return;
    }
    handle.inputShading = std::make_unique<ZozedudeInputShading>();
    handle.inputShading->read(mesh, unshadedLookOf(handle.inputFileFormat));
    KRLogServer::userLog("Input shading: %s", handle.inputShading->describe().c_str());
}

// A shading region whose border the remesher follows holds at least this
// many quads of the size the run asks for: the borders of smaller ones (a
// lone flat triangle among smooth ones) leave no room for a quad inside and
// pull the quads around off the surface.
constexpr float kRoomyRegionQuads = 1.0f;

// A curve of shading breaks at least this many quad sides long is followed
// whatever the regions beside it: the many small flat regions of a model
// like Blender's Suzanne (smooth, with auto smooth) have no quad of their
// own, but their borders chain into long creases that quads can lie along.
// A shorter closed curve holds less than a quad (the small flat patches of
// spider.obj's legs): following it pulls the quads off the surface. So does
// following a curve, however long, around a sliver smaller than this share
// of a quad (at 300 quads it put a vertex of Suzanne 2 % of her size off).
constexpr float kLongCurveQuads = 4.0f;
constexpr float kSliverQuads = 0.05f;

// The area of a quad of the size the run asks for, on average.
float targetQuadArea(const Zozedude_RemeshingData& handle, const KRMesh& mesh) {
    if (handle.TargetEdgeLength > 0.0f) {
        return handle.TargetEdgeLength * handle.TargetEdgeLength;
    }
    return static_cast<float>(mesh.getMeshArea()) / static_cast<float>(std::max(1, handle.TargetQuadCount));
}

// The result can carry the input's shading only where it has edges along
// the input's shading breaks: the remesher follows them, whatever their
// angle, around every shading region that a quad fits in and along every
// long curve of them.
void followShadingBreaks(Zozedude_RemeshingData& handle, KRMesh& mesh) {
    if (!handle.inputShading) {
        return;
    }
    const float quadArea = targetQuadArea(handle, mesh);
    ZozedudeInputShading::CreaseSizes sizes;
    sizes.roomyRegionArea = kRoomyRegionQuads * quadArea;
    sizes.longCurveLength = kLongCurveQuads * std::sqrt(quadArea);
    sizes.sliverArea = kSliverQuads * quadArea;
    const int creases = handle.inputShading->creaseInput(mesh, sizes);
    if (creases > 0) {
        KRLogServer::userLog("%d edges where the input's shading breaks are followed", creases);
    }
}

void prepareTopology(const Zozedude_RemeshingData& handle, KRMesh& mesh) {
    if (handle.SmartMergeCADFacesGroups) {
        KRRefMeshBuilder::doSmartMergeCADFacesGroups(mesh);
    }
    if (handle.UseIndexedNormals) {
        KRMeshTopoAlgo::AddEdgeCreaseTagsFromIndexedNormalsOptions options{false, false};
        KRMeshTopoAlgo::addEdgeCreaseTagsFromIndexedNormals(mesh, options);
    }
    if (handle.PreProcess_WeldPoints) {
        KRMeshTopoAlgo::WeldBorderVerticesOptions options{nullptr, false, false, 0, 0, -1, 0};
        KRMeshTopoAlgo::weldBorderVertices(mesh, options);
    }
}

KRRunOutcome readInput(Zozedude_RemeshingData& handle, KRMesh& mesh) {
    if (!s_staticDatas.libraryMode) {
        const KRRunOutcome output = ZozedudeFileRun::checkOutput(handle);
        return output == KRRunOutcome::kDone ? ZozedudeFileRun::readInput(handle, mesh) : output;
    }
    KRStringC message;
    if (!fillKRMeshFromTSLibInputs(mesh, handle.inputMesh, &handle.curves, message)) {
        KRLogServer::userLog("Warning : cannot load input mesh");
        KRLogServer::userLog("%s", message.c_str());
        return KRRunOutcome::kBadInput;
    }
    return KRRunOutcome::kDone;
}

// The load's steps in a run: the read, the checks and counts of the mesh
// read, and its preparation for the remesher; each takes a while on a mesh
// of a million triangles. A load called alone, with no run going on, only
// loads.
class LoadSteps {
public:
    static constexpr float kRead = 2.0f;
    static constexpr float kCheck = 1.0f;
    static constexpr float kPrepare = 1.0f;

    explicit LoadSteps(const Zozedude_RemeshingData& handle)
        : m_bar(handle.progressBar && handle.progressBar->isClockRunning() ? handle.progressBar.get() : nullptr) {
        if (m_bar != nullptr) {
            m_level.emplace(*m_bar, kRead + kCheck + kPrepare);
        }
    }

    void start(float size) const {
        if (m_bar != nullptr) {
            m_bar->startNextStep(size);
        }
    }

private:
    KRProgressBar* m_bar;
    std::optional<KRScopedProgressLevel> m_level;
};

KRRunOutcome loadInput(Zozedude_RemeshingData& handle) {
    const LoadSteps steps(handle);
    steps.start(LoadSteps::kRead);
    if (handle.scene) {
        handle.scene->clear();
    } else {
        handle.createSceneIfNeeded();
    }
    handle.inputFileFormat = -1;
    handle.outputFileFormat = -1;

    *handle.polygroupsBindings = KRMeshMapServer::KRPolygroupsBindings();
    handle.polygroupsBuilt = false;
    handle.inputShading.reset();
    handle.outputFailure.clear();

    KRStringC message;
    if (!ZozedudeRunChecks::checkNumbers(handle, message)) {
        KRLogServer::userLog("ERROR: %s", message.c_str());
        return KRRunOutcome::kBadInput;
    }
    KRMesh mesh;
    const KRRunOutcome read = readInput(handle, mesh);
    if (read != KRRunOutcome::kDone) {
        return read;
    }
    steps.start(LoadSteps::kCheck);
    if (!ZozedudeRunChecks::checkFaceSizes(mesh, message)) {
        KRLogServer::userLog("ERROR: %s", message.c_str());
        return KRRunOutcome::kBadInput;
    }
    ZozedudeRunReport::logMesh("Input mesh", mesh);
    ZozedudeRunReport::logUnusedVertices("Input mesh", mesh);
    ZozedudeRunReport::logPolygonsWithHoles("Input mesh", mesh);
    if (mesh.getNumFaces() == 0) {
        KRLogServer::userLog("ERROR: the input mesh has no face: there is nothing to remesh");
        return KRRunOutcome::kBadInput;
    }
    if (!ZozedudeRunChecks::checkSurface(mesh, message)) {
        KRLogServer::userLog("ERROR: %s", message.c_str());
        return KRRunOutcome::kBadInput;
    }
    if (!ZozedudeRunChecks::applyTargetSize(handle, mesh, message)) {
        KRLogServer::userLog("ERROR: %s", message.c_str());
        return KRRunOutcome::kBadInput;
    }
    steps.start(LoadSteps::kPrepare);
    readInputShading(handle, mesh);
    dropExcludedMaps(handle, mesh);
    handle.polygroupsBuilt = KRMeshMapServer::buildPolygroupsFromLoadedMaps(mesh, *handle.polygroupsBindings);
    followShadingBreaks(handle, mesh);
    prepareTopology(handle, mesh);
    dropFlatShadingHardEdges(handle, mesh);
    // The surface check measured the input's area through this cache of
    // its triangles; the remesher builds its own on its working mesh, and
    // kept it would stand beside its build of the reference mesh, the run's
    // peak on a large input.
    mesh.getTrianglesCache(false)->releaseMemory();

    KR3DShapeSO* object = handle.scene->addMesh(mesh);
    if (object == nullptr) {
        KRLogServer::userLog("Warning : cannot load input mesh");
        return KRRunOutcome::kBadInput;
    }
    handle.scene->getSelectionMgr().selectObject_Internal(object);
    return KRRunOutcome::kDone;
}

void postProcess(const Zozedude_RemeshingData& handle, KRMesh& result) {
    if (handle.polygroupsBuilt) {
        KRMeshMapServer::buildLoadedMapsFromPolygroups(result, *handle.polygroupsBindings);
    }
    if (handle.inputShading) {
        handle.inputShading->giveTo(result, handle.PostProcess_SplitPointsOnCreasedNormals);
    }
    if (handle.PostProcess_SplitPointsOnCreasedNormals) {
        DoPostProcess_splitPointsOnCreasedNormals(result);
    }
}

KRRunOutcome deliverToHost(const Zozedude_RemeshingData& handle, const KRMesh& result, const KRStringC& damage) {
    TSLib_OutputCallback callback = s_staticDatas.outputCallback;
    if (callback == nullptr) {
        KRLogServer::userLog(" WARNING: Remeshing succeded but there is no outputCB() defined!");
        return KRRunOutcome::kDone;
    }
    TSLib_Mesh record{};
    SetTSLibMeshFromKRMesh_OptionsAndBuffers options;
    options.polygroups = true;
    options.materialIds = true;
    if (setTSLibMeshFromKRMesh(record, result, options) == 0) {
        return KRRunOutcome::kNotDelivered;
    }
    callback(&record, handle.userData);
    handle.progressListener->sendDamageMsg(damage);
    return KRRunOutcome::kDone;
}

// The remesher on the loaded mesh, its output post-processed; answers the
// remesh step's outcome.
KRRunOutcome remesh(Zozedude_RemeshingData& handle, KRMesh& working) {
    KRAutoRetopoRunner& algo = *handle.algo;
    KRAutoRetopoSettings settings;
    const KRRunOutcome given = _doRetopo_SetRefMeshBuilderOptions(handle, settings.refMeshBuilder);
    if (given != KRRunOutcome::kDone) {
        return given;
    }
    _doRetopo_SetAutoRetopoAlgoSettings(handle, settings);
    algo.setSettings(settings);

    InputMeshRelease release(algo);
    algo.setInputRefMesh(&working, true);
    algo.setInputRefMesh_IsPartialRetopoCase(false);
    algo.setUserCurves(working.getMeshCurves().curves);
    // The remesher's outcomes keep their meaning for the host.
    const KRRunOutcome result = algo.doComputeRemesh();
    if (result == KRRunOutcome::kAborted) {
        return result;
    }
    if (result != KRRunOutcome::kDone) {
        KRLogServer::userLog("ERROR: the remesher failed with the code %d", resultCodeOf(result));
        return result;
    }
    handle.progressBar->startNextStep();
    postProcess(handle, algo.getOutputMesh());
    if (algo.getOutputMesh().getNumFaces() == 0) {
        KRLogServer::userLog("ERROR: the remeshing gave no face");
        return KRRunOutcome::kNotDelivered;
    }
    return KRRunOutcome::kDone;
}

void takeLoadedMesh(const Zozedude_RemeshingData& handle, KRMesh& working) {
    auto* object = dynamic_cast<KR3DShapeSO*>(handle.scene->getSelectionMgr().getFirstSelectedObject());
    KRMesh* loaded = object != nullptr ? object->getBaseMesh(-1) : nullptr;
    if (loaded != nullptr) {
        working.swap(*loaded);
    }
}

// The run's MaxThreadCount bounds every loop of the engine that runs on
// threads (the file readers' included) while the run lasts.
class RunThreadBound {
public:
    explicit RunThreadBound(int requested) : m_saved(KRParallelServer::getMaxThreadCount()) {
        KRParallelServer::setMaxThreadCount(ZozedudeRunChecks::boundThreadCount(requested));
    }
    ~RunThreadBound() { KRParallelServer::setMaxThreadCount(m_saved); }
    RunThreadBound(const RunThreadBound&) = delete;
    RunThreadBound& operator=(const RunThreadBound&) = delete;

private:
    int m_saved;
};

// Memory can run out in any phase, the remesher's own steps between its
// parts included: the run then ends as out of memory, whichever phase it
// was, and the log says where.
KRRunOutcome outOfMemoryIn(const char* phase) {
    KRLogServer::userLog("ERROR: out of memory in the %s phase", phase != nullptr ? phase : "start");
    return KRRunOutcome::kOutOfMemory;
}

KRRunOutcome loadStep(Zozedude_RemeshingData& handle) {
    try {
        return loadInput(handle);
    } catch (const std::bad_alloc&) {
        return outOfMemoryIn("load");
    } catch (const std::exception& e) {
        KRLogServer::userLog("catch exception in _doRetopo_Load() : %s", e.what());
    } catch (...) {
        KRLogServer::userLog("Exception while loading!");
    }
    return KRRunOutcome::kBadInput;
}

KRRunOutcome runSteps(Zozedude_RemeshingData& handle, ZozedudeRunReport& report) {
    const RunThreadBound threads(handle.MaxThreadCount);
    KRProgressBar& bar = *handle.progressBar;
    const bool fileRun = !s_staticDatas.libraryMode;
    ZozedudeRunTimes times;
    times.start = KRTimeServer::getMonotonicTimeInS();
    times.userLogFlags = s_staticDatas.userLogFlags;

    ZozedudeRunLevel level(bar);
    bar.declareStep(fileRun ? 4.0f : 0.5f);
    bar.declareStep(20.0f);
    // The post-process of the remesher's result, a step of its own: on a
    // large result it takes a while.
    bar.declareStep(0.5f);
    if (fileRun) {
        bar.declareStep(0.5f);
    }
    bar.endDeclareSteps();

    bar.startNextStep();
    if (bar.mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    report.startPhase("load");
    KRRunOutcome outcome = loadStep(handle);
    s_staticDatas.loadResult = resultCodeOf(outcome);
    report.endPhase();
    times.loaded = KRTimeServer::getMonotonicTimeInS();
    if (outcome != KRRunOutcome::kDone) {
        return outcome;
    }

    handle.algo.reset();
    handle.algo = KRAutoRetopoRunner::create();
    if (!handle.algo) {
        KRLogServer::userLog("ERROR: no remesher is built into this engine");
        return KRRunOutcome::kFailed;
    }
    handle.algo->setProgressBar(&bar);
    bar.startNextStep();
    if (bar.mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    report.startPhase("remesh");
    KRMesh working;
    takeLoadedMesh(handle, working);
    outcome = remesh(handle, working);
    report.endPhase();
    if (outcome != KRRunOutcome::kDone) {
        return outcome;
    }
    KRMesh& result = handle.algo->getOutputMesh();
    ZozedudeRunReport::logMesh("Result mesh", result);
    const KRStringC damage = ZozedudeRunReport::damageText(handle.algo->getDamagedParts());
    if (!damage.empty()) {
        KRLogServer::userLog("%s", damage.c_str());
    }
    times.remeshed = KRTimeServer::getMonotonicTimeInS();
    report.startPhase(fileRun ? "export" : "delivery");
    outcome = fileRun ? ZozedudeFileRun::exportOutput(handle, result, level, times, damage)
                      : deliverToHost(handle, result, damage);
    report.endPhase();
    level.close();
    // Once its output file is in place a file run is done; a library run
    // asked to stop by its end ends aborted.
    return outcome == KRRunOutcome::kDone && !fileRun && bar.mustAbort() ? KRRunOutcome::kAborted : outcome;
}

KRRunOutcome runOutcome(Zozedude_RemeshingData& handle) {
    ZozedudeRunReport report;
    try {
        return runSteps(handle, report);
    } catch (const std::bad_alloc&) {
        return outOfMemoryIn(report.phase());
    } catch (const std::exception& e) {
        KRLogServer::userLog("catch exception in _doRetopo() : %s", e.what());
    } catch (...) {
        KRLogServer::userLog("Exception while remeshing!");
    }
    return KRRunOutcome::kFailed;
}

}  // namespace

int _doRetopo_MAIN(Zozedude_RemeshingData& handle) {
    if (handle.progressBar) {
        handle.progressBar->reset(false);
    } else {
        createProgressBar(handle);
    }
    const KRRunOutcome outcome = runOutcome(handle);
    reportFailure(handle, outcome);
    return resultCodeOf(outcome);
}

int _doRetopo(Zozedude_RemeshingData& handle) { return resultCodeOf(runOutcome(handle)); }

int _doRetopo_Load(Zozedude_RemeshingData& handle) { return resultCodeOf(loadStep(handle)); }

KRRunOutcome _doRetopo_SetRefMeshBuilderOptions(const Zozedude_RemeshingData& handle,
                                                KRAutoRetopoSettings::RefMeshBuilder& builder) {
    try {
        builder.symAxis = handle.SymAxis;
    } catch (const std::bad_alloc&) {
        KRLogServer::userLog("Exception while setting the symmetry axes! (a)");
        return KRRunOutcome::kOutOfMemory;
    } catch (...) {
        KRLogServer::userLog("Exception while setting the symmetry axes!");
        return KRRunOutcome::kFailed;
    }
    builder.symLocal = handle.SymLocal;
    builder.targetEdgeLength = handle.TargetEdgeLength;
    builder.denoiseStrength = handle.DenoiseStrength / 100.0f;
    builder.freezeBorders = handle.FreezeBorders;
    builder.hardEdgeAngle = static_cast<float>(handle.AutoDetectHardEdges_Angle * kDegreesToRadians);
    builder.usePolygroups = true;
    builder.useHardEdges = true;
    builder.keepDecimatedCopy = false;
    builder.autoDetectHardEdges = handle.AutoDetectHardEdges;
    return KRRunOutcome::kDone;
}

void _doRetopo_SetAutoRetopoAlgoSettings(const Zozedude_RemeshingData& handle, KRAutoRetopoSettings& settings) {
    settings.symmetryMode = handle.SymAxis;
    settings.followBorders = handle.FollowBorders;
    settings.freezeBorders = handle.FreezeBorders;
    settings.freezeBordersCoefInv = handle.FreezeBordersCoef > 0.0f ? 1.0f / handle.FreezeBordersCoef : 1.0f;
    settings.targetEdgeLength = handle.TargetEdgeLength;
    settings.targetQuadCount = handle.TargetQuadCount;
    settings.maxQuadRatio = handle.MaxQuadRatio;
    settings.exactQuadCount = handle.ExactQuadCount;
    settings.varDensityRatio = handle.VarDensityRatio;
    settings.numPointCirc = static_cast<int>(handle.NumPointCirc);
    settings.useVertexColorMap = handle.UseVertexColorMap;
    settings.sizeFieldMode = static_cast<int>(handle.remesherIntArgument);
    settings.variableTELFilePath.clear();
    settings.keepVertexColors = handle.KeepVertexColors;
    settings.maxThreadCount = ZozedudeRunChecks::boundThreadCount(handle.MaxThreadCount);
    settings.curvesColorPolygroups = false;
}

void DoPostProcess_splitPointsOnCreasedNormals(KRMesh& mesh) {
    const KRMeshMaps& maps = mesh.getMeshMaps();
    if (!maps.hasSomeHardEdges()) {
        return;
    }
    const KRBoolArray* edges = maps.getHardEdges_AsEdge(true);
    if (edges == nullptr) {
        return;
    }
    KRArray<int> indices;
    edges->getIndicesSet(indices);
    // The flags live in the mesh's map, which the cut rewrites.
    const KRBoolArray flags(*edges);
    KRMeshTopoAlgo::dissociateEdges(mesh, indices, &flags);
}

}  // namespace Zozedude
