#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/app/KRProgressBarServer.h"
#include "framework/core/KRDiskServer.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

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
    splitOptions = KRSplitOptions();
    crossFieldOptions = KRCrossFieldOptions();
    sizeFieldOptions = KRSizeFieldOptions();
    cutGraphOptions = KRCutGraphOptions();
    parametrizationOptions = KRParametrizationOptions();
    extractionOptions = KRExtractionOptions();
    resultOptions = KRResultOptions();
    releasePhaseMemory = true;
    symmetryModeStr.clear();
    symmetryOn = false;
    mirrorOutputAtEnd = false;
    halfSpaceSymmetry = false;
    symAxis[0] = false;
    symAxis[1] = false;
    symAxis[2] = false;
    followBorders = true;
    freezeBorders = false;
    maxThreadCount = 0;
}

void KRAutoRetopoAlgo::clearOutputs() {
    for (ARA_SubMeshData* part : subMeshes) {
        if (part != nullptr) {
            clearOutputs(*part);
        }
    }
    partResults.clear();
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
        if (part != nullptr) {
            clearInternalDatas(*part);
        }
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
        if (part == nullptr) {
            continue;
        }
        clearInternalDatas(*part);
        clearOutputs(*part);
        delete part;
        part = nullptr;
    }
    subMeshes.clear();
    partPlans.clear();
    partResults.clear();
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
