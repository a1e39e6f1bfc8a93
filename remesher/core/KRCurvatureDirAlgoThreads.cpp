// The chunked execution of the local field: a phase machine, driven under one
// mutex, hands out vertex and triangle chunks radius after radius, then the
// best-radius choice and three smoothing passes of the chosen radius index.
#include "remesher/core/KRCurvatureDirAlgo.h"

#include "algo/refmesh/KRScopedProgressLevel.h"
#include "framework/app/KRAppThread.h"
#include "framework/app/KRAppThreadMgr.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cmath>

namespace {

constexpr int kSmoothPassCount = 3;

}  // namespace

void makeThreadQuit(KRAppThreadData_CalcVF& rec) {
    KRAppThread* thread = rec.appThread;
    if (thread == nullptr) {
        return;
    }
    thread->setMode(KRAppThreadTypes::kModeQuit);
    thread->detachHandler();
    thread->setTaskData(nullptr);
    rec.appThread = nullptr;
}

void KRCurvatureDirAlgo::doTask(KRAppThread* thread) {
    if (thread == nullptr || thread->getTaskData() == nullptr) {
        return;
    }
    doTask(*static_cast<KRAppThreadData_CalcVF*>(thread->getTaskData()));
}

void KRCurvatureDirAlgo::doTask(KRAppThreadData_CalcVF& rec) {
    ThreadMgr_defineThreadTask(rec);
    switch (rec.taskId) {
        case kPhaseVtxTensors:
            buildVtxTensorField_MT(rec);
            break;
        case kPhaseTriCurvatures:
            extractTriangleCurvaturesAndAnisotropyMeasuresFromTensorField_MT(rec);
            break;
        case kPhaseBestRadius:
            if (vfMode == 1) {
                chooseBestRadius_MT_INTERPOLATE(rec);
            } else {
                chooseBestRadius_MT_SMOOTHING_MIX(rec);
            }
            break;
        case kPhaseSmoothing:
            chooseBestRadius_MT_SmoothChoosenRadiusIndex(rec);
            break;
        default:
            break;
    }
}

long KRCurvatureDirAlgo::buildAllRadiusDataAndChooseBest_MT() {
    KRScopedProgressLevel level(*progressBar, 7.0f * static_cast<float>(numRadiusSample));
    radiusDatas.clear();
    radiusDatas.resize(std::max(numRadiusSample, 0));
    defineEvalRadii();
    sinDirNormalMax = std::sin(dirNormalMaxAngle);
    sinNormalCostLow = std::sin(normalCostLowAngle);
    sinNormalCostMid = std::sin(0.5f * (normalCostLowAngle + normalCostHighAngle));
    sinNormalCostHigh = std::sin(normalCostHighAngle);
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    if (topo->v2v.size() != topo->v2e.getNumItems()) {
        KRMeshTopoCache::build_v2v(topo->v2v, topo->v2e, topo->edges);
    }
    mesh->getCentersCache(true)->getEdgeLengths();
    mesh->getNormalsCache(true)->getFaceNormals();
    ThreadMgr_Start();
    while (!finished && !mustAbort()) {
        doTask(*threadDatas[0]);
    }
    ThreadMgr_Finish();
    return 0;
}

void KRCurvatureDirAlgo::ThreadMgr_Start() {
    std::fill(taskCounters, taskCounters + 8, 0);
    const int nV = mesh->getNumVertices();
    const int nF = mesh->getNumCorners() / 3;
    taskId = kPhaseVtxTensors;
    phaseDrained = false;
    smoothPass = 0;
    taskRadius = 0;
    nextVtx = 0;
    nextTri = 0;
    bestRadiusStarted = false;
    finished = false;
    vtxChunk = nV;
    triChunk = nF;
    triEnd = nF;
    vtxEnd = nV;
    if (radiusDatas.empty()) {
        // Without a radius there is nothing to hand out before the choice.
        taskId = kPhaseTriCurvatures;
        phaseDrained = true;
    } else {
        MTMgr_StartRadius(0);
    }
    KRAppThreadData_CalcVF* rec = new KRAppThreadData_CalcVF();
    threadDatas.push_back(rec);
    rec->threadIndex = 0;
    ++taskCounters[rec->taskId];
    const double diameter = mesh->getBBox().getDiameter();
    const double largest = evalRadii.empty() ? 0.0 : evalRadii.back();
    if (diameter > 0.0 && largest > 0.0) {
        rec->neighbourStack.reserve(2LL * static_cast<int>(std::min(largest / diameter, 1.0) * nV));
    }
    rec->vtxMarks.resize(nV, KRBallVertexMark());
    rec->vtxStamp = 1;
}

void KRCurvatureDirAlgo::ThreadMgr_setTaskId(KRAppThreadData_CalcVF& rec, int id) {
    --taskCounters[rec.taskId];
    rec.taskId = id;
    ++taskCounters[id];
}

bool KRCurvatureDirAlgo::handOutChunk(KRAppThreadData_CalcVF& rec, int phase, int& next, int chunk, int end) {
    ThreadMgr_setTaskId(rec, phase);
    const int begin = next;
    const bool last = static_cast<long long>(begin) + chunk >= end;
    const int stop = last ? end : begin + chunk;
    if (phase == kPhaseVtxTensors) {
        rec.vtxBegin = begin;
        rec.vtxEnd = stop;
    } else {
        rec.triBegin = begin;
        rec.triEnd = stop;
    }
    if (phase == kPhaseVtxTensors || phase == kPhaseTriCurvatures) {
        rec.radiusIndex = taskRadius;
    }
    if (last) {
        phaseDrained = true;
    } else {
        next = stop;
    }
    return last;
}

void KRCurvatureDirAlgo::goIdle(KRAppThreadData_CalcVF& rec) { ThreadMgr_setTaskId(rec, kPhaseNone); }

void KRCurvatureDirAlgo::switchPhase(int phase) {
    taskId = phase;
    phaseDrained = false;
    nextTri = 0;
}

void KRCurvatureDirAlgo::handOutTriCurvatureChunk(KRAppThreadData_CalcVF& rec) {
    if (!handOutChunk(rec, kPhaseTriCurvatures, nextTri, triChunk, triEnd)) {
        return;
    }
    ++taskRadius;
    if (taskRadius < radiusDatas.size()) {
        // The next radius's vertex chunks may start while this radius's
        // triangle chunks still run.
        MTMgr_StartRadius(taskRadius);
        nextVtx = 0;
        taskId = kPhaseVtxTensors;
        phaseDrained = false;
    }
}

void KRCurvatureDirAlgo::onVtxTensorsDrained(KRAppThreadData_CalcVF&) { switchPhase(kPhaseTriCurvatures); }

void KRCurvatureDirAlgo::onTriCurvaturesDrained(KRAppThreadData_CalcVF& rec) {
    switchPhase(kPhaseBestRadius);
    bestRadiusStarted = true;
    rec.radiusIndex = -1;
    chooseBestRadius_MT_Start();
}

void KRCurvatureDirAlgo::onBestRadiusDrained(KRAppThreadData_CalcVF&) {
    chooseBestRadius_MT_End();
    switchPhase(kPhaseSmoothing);
    smoothPass = 0;
    chooseBestRadius_MT_StartOneSmoothIter();
}

void KRCurvatureDirAlgo::onSmoothingDrained(KRAppThreadData_CalcVF& rec) {
    chooseBestRadius_MT_EndOneSmoothIter();
    ++smoothPass;
    if (smoothPass < kSmoothPassCount) {
        switchPhase(kPhaseSmoothing);
        chooseBestRadius_MT_StartOneSmoothIter();
        return;
    }
    KRArray<int>().swap(smoothedRadiusIndex);
    makeThreadQuit(rec);
    taskId = kPhaseFinished;
    finished = true;
}

void KRCurvatureDirAlgo::ThreadMgr_defineThreadTask(KRAppThreadData_CalcVF& rec) {
    KRCriticalSectionLock lock(taskMutex);
    if (taskId == kPhaseFinished) {
        makeThreadQuit(rec);
        goIdle(rec);
        return;
    }
    if (!phaseDrained) {
        switch (taskId) {
            case kPhaseVtxTensors:
                handOutChunk(rec, kPhaseVtxTensors, nextVtx, vtxChunk, vtxEnd);
                return;
            case kPhaseTriCurvatures:
                handOutTriCurvatureChunk(rec);
                return;
            case kPhaseBestRadius:
            case kPhaseSmoothing:
                handOutChunk(rec, taskId, nextTri, triChunk, triEnd);
                return;
            default:
                goIdle(rec);
                return;
        }
    }
    goIdle(rec);
    if (taskCounters[taskId] != 0) {
        // Other workers still run chunks of this phase: the last one to
        // finish switches it.
        return;
    }
    switch (taskId) {
        case kPhaseVtxTensors:
            onVtxTensorsDrained(rec);
            break;
        case kPhaseTriCurvatures:
            onTriCurvaturesDrained(rec);
            break;
        case kPhaseBestRadius:
            onBestRadiusDrained(rec);
            break;
        case kPhaseSmoothing:
            onSmoothingDrained(rec);
            break;
        default:
            break;
    }
}

void KRCurvatureDirAlgo::ThreadMgr_ClearPart() {
    taskId = kPhaseNone;
    vtxChunk = 256;
    triChunk = 512;
    taskRadius = -1;
    nextVtx = -1;
    nextTri = -1;
    smoothPass = -1;
}

void KRCurvatureDirAlgo::ThreadMgr_Finish() {
    taskId = kPhaseNone;
    for (int r = 0; r < radiusDatas.size(); ++r) {
        MTMgr_EndRadius(r);
    }
    for (KRAppThreadData_CalcVF* rec : threadDatas) {
        delete rec;
    }
    threadDatas.clear();
}
