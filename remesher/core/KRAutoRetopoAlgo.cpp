#include "KRAutoRetopoAlgo.h"

#include "KRDiskServer.h"
#include "KRMeshCentersCache.h"
#include "KRMeshTrianglesCache.h"
#include "KRProgressBarServer.h"
#include "KRRefMeshBuilder.h"

const KRStringW KRAutoRetopoAlgo::s_DEBUG_SaveStepsFolder_DEFAULT;
bool KRAutoRetopoAlgo::s_DEBUG_SaveSteps = false;

namespace {

KRStringW replaced(const KRStringW& text, const KRStringW& what, const KRStringW& with) {
    KRStringW out = text;
    for (size_t at = out.find(what); at != KRStringW::npos; at = out.find(what, at + with.size())) {
        out.replace(at, what.size(), with);
    }
    return out;
}

}  // namespace

KRAutoRetopoAlgo::KRAutoRetopoAlgo() : progressBar(&KRProgressBarServer::m_curPBar) {
    clearInputs();
    clearOutputs();
    clearInternalDatas();
    DEBUG_setSaveStepsFolder(s_DEBUG_SaveStepsFolder_DEFAULT);
}

KRAutoRetopoAlgo::~KRAutoRetopoAlgo() {
    delete refMeshBuilder;
    releaseRefSubMeshs();
    curves.clear();
}

void KRAutoRetopoAlgo::clearInputs() {
    inputMesh = nullptr;
    releaseRefSubMeshs();
    targetQuadCount = 5000;
    targetEdgeLength = -1.0f;
    baseTELIgnoresFrozenBorders = false;
    releasePhaseMemory = true;
    symmetryModeStr.clear();
    symLocal = true;
    symmetryOn = false;
    mirrorOutputAtEnd = false;
    halfSpaceSymmetry = false;
    symAxis[0] = false;
    symAxis[1] = false;
    symAxis[2] = false;
    interpVFOption = true;
    keepVertexColors = false;
    followBorders = true;
    freezeBorders = false;
    freezeBordersCoefInv = 1.0f;
    singularTurningTest = true;
    maxThreadCount = 0;
    vfMode = 0;
    smoothVFRoundingMethod = 1;
    smoothVFCGTolerance = 0.1f;
    smoothVFCGMaxIterations = 50;
    smoothVFFullSolvePeriod = 250;
    smoothVFUpdateMode = 102;
    smoothVFRelaxedSolveMethod = 1;
    smoothVFIndependentBlocs = true;
    smoothVFBucketAngle = 0.5235987901687622;
    smoothVFRoundingBudget = 0.5235987901687622;
    smoothVFEdgeWeight = 200.0;
    smoothVFRoundingFlagA = false;
    smoothVFFixStrongAtFirstRound = true;
    skipSingularities = 0;
    uvSolveParam = 1;
    gradEqWeightA = 1.3f;
    gradEqWeightB = 1.8f;
    gradEqWeightC = 0.55f;
    gradEqWeightMax = 10000.0f;
    useAutoLocalTEL = true;
    exactQuadCount = false;
    numPointCirc = 16;
    maxQuadRatio = 4.0f;
    varDensityRatio = 4.0f;
    telSmoothMode = 1;
    telDataWeight = 10.0f;
    telDataWeightGain = 100.0f;
    telSmoothWeightMin = 20.0f;
    telSmoothWeightFactor = 6.0f;
    telSmoothWeightMode = 2;
    useVertexColorMap = false;
    sizeFieldMode = 0;
    colorMapMinDensity = 0.25f;
    colorMapMaxDensity = 4.0f;
    variableTELFilePath.clear();
    sweepDistance = 0.0f;
    sweepFactor = 1.0f;
    uvRoundingOn = true;
    constrainedEdgeCutWeighting = true;
    uvStep2Param = 0.5f;
    uvGradParam = 40.0f;
    uvGradParam2 = 4.0f;
    gradMultiplierSmoothRounds = 5;
    uvStep1Rounds = 1;
    uvStep1SmoothIterations = 10;
    uvAntiSpiral = true;
    uvUntangleFolds = true;
    uvUnReverseAfterSolve = false;
    tracingReuseLinks = true;
    addPolyEdgeLinks = true;
    relaxPostProcess = true;
    fixHolesOption1 = true;
    fixHolesOption2 = true;
    finalClean = true;
    nGonToQuad = true;
    fillInnerHoles = 1;
    interpCurvesPostProcess = true;
    curvesColorPolygroups = true;
}

void KRAutoRetopoAlgo::clearOutputs() {
    for (ARA_SubMeshData* part : subMeshes) {
        clearOutputs(*part);
    }
    outputMesh.releaseMemory();
}

void KRAutoRetopoAlgo::clear() {
    clearInputs();
    clearOutputs();
    clearInternalDatas();
}

void KRAutoRetopoAlgo::clearInternalDatas() {
    numThreads = -1;
    for (ARA_SubMeshData* part : subMeshes) {
        clearInternalDatas(*part);
    }
}

void KRAutoRetopoAlgo::setInputRefMesh(KRMesh* mesh, bool clearOutputsIfChanged) {
    if (mesh == inputMesh) {
        return;
    }
    inputMesh = mesh;
    if (clearOutputsIfChanged) {
        clearOutputs();
    }
}

void KRAutoRetopoAlgo::setInputRefMesh_IsPartialRetopoCase(bool partial) {
    getRefMeshBuilder()->isPartialRetopo = partial;
}

KRRefMeshBuilder* KRAutoRetopoAlgo::getRefMeshBuilder() {
    if (refMeshBuilder == nullptr) {
        refMeshBuilder = new KRRefMeshBuilder();
        refMeshBuilder->retopoAlgo = this;
        refMeshBuilder->progressBar = progressBar;
    }
    return refMeshBuilder;
}

void KRAutoRetopoAlgo::releaseRefSubMeshs() {
    for (ARA_SubMeshData*& part : subMeshes) {
        clearInternalDatas(*part);
        clearOutputs(*part);
        delete part;
        part = nullptr;
    }
    subMeshes.clear();
}

void KRAutoRetopoAlgo::doTask(KRAppThread*) {}

void KRAutoRetopoAlgo::DEBUG_setSaveStepsFolder(const KRStringW& folder) {
    debugSaveStepsFolder = folder;
    debugMeshingStepFolder = replaced(folder, L"_AutoRetopo", L"_MeshingStep");
    debugRefMeshBuilderFolder = replaced(folder, L"_AutoRetopo", L"_RefMeshBuilder");
}

void KRAutoRetopoAlgo::SAVE_STEP(ARA_SubMeshData&, const KRStringC&, int) {}

void KRAutoRetopoAlgo::storeStepCopy(ARA_SubMeshData& part, int step) {
    if (s_DEBUG_SaveSteps) {
        part.storeRefMeshCopyAtStep(step);
    }
}

void KRAutoRetopoAlgo::SAVE_MESHING(ARA_SubMeshData&) {}

void KRAutoRetopoAlgo::clearChronosAndStats() {}

void KRAutoRetopoAlgo::invalidateRefMeshSOMeshPtr() {}

bool KRAutoRetopoAlgo::DEBUG_checkShrinkedEdgesAndFaces(ARA_SubMeshData& part) const {
    const KRMesh* mesh = part.inputRefMesh;
    if (mesh == nullptr) {
        return true;
    }
    for (const float length : mesh->getCentersCache(true)->getEdgeLengths()) {
        if (length == 0.0f) {
            return false;
        }
    }
    const KRMeshTrianglesCache& triangles = *mesh->getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    for (const float twiceArea : triangles.triangleAreas) {
        if (twiceArea == 0.0f) {
            return false;
        }
    }
    return true;
}
