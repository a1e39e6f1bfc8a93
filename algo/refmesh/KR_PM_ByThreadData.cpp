/*
 * Carries a thread's record to a new place, readies it for a run and empties its working sets
 * between uses. Copy and move share takeSlices for the plain ranges, and the end of a task is
 * reported through a counter in the engine.
 */
#include "algo/refmesh/KR_PM_ByThreadData.h"

#include "algo/refmesh/__Algo_Main_Base__.h"

KR_PM_ByThreadData::KR_PM_ByThreadData(const KR_PM_ByThreadData& other)
    : engine(other.engine), unreferencedVertexTally(other.unreferencedVertexTally) {
    takeSlices(other);
}

// An atomic can be neither copied nor moved, so members are listed by hand; startFlag and
// threadIndex begin at 0 again.
KR_PM_ByThreadData::KR_PM_ByThreadData(KR_PM_ByThreadData&& other) noexcept
    : engine(other.engine),
      threadHandle(std::move(other.threadHandle)),
      unreferencedVertexTally(other.unreferencedVertexTally) {
    takeSlices(other);
}

void KR_PM_ByThreadData::takeSlices(const KR_PM_ByThreadData& other) {
    vertexSlice[0] = other.vertexSlice[0];
    vertexSlice[1] = other.vertexSlice[1];
    triangleSlice[0] = other.triangleSlice[0];
    triangleSlice[1] = other.triangleSlice[1];
}

KR_PM_ByThreadData::~KR_PM_ByThreadData() = default;

void KR_PM_ByThreadData::initThreadData() {
    commitData.reserve(30);
    unreferencedVertexTally = 0;
    startFlag.store(0);
}

void KR_PM_ByThreadData::resetLSMVerticesAndTriangles() {
    // The marks are cleared through the list, so the list must be emptied after them.
    triangleMarks.clearAllModifiedIndices(markedTriangles);
    markedTriangles.clear();
    for (int v : localVertices) {
        localIndex[v] = 0xFFFF;
    }
    localVertices.clear();
}

bool KR_PM_ByThreadData::signalTaskEndedToMainThread(int) {
    // Atomic, because several workers may finish at once.
    engine->taskCounter.fetch_add(1);
    return true;
}
