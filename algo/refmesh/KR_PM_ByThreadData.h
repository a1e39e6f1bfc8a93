#pragma once

#include "algo/refmesh/KRECVSOpDesc.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRQuadric3d.h"
#include "framework/math/KRVec3f.h"

#include <atomic>
#include <exception>
#include <thread>

class __Algo_Main_Base__;

// A cost change waiting for the next commit of the collapse loop.
struct _ByVertexCommitData {
    int vertex = -1;
    // -1: no target.
    int target = -1;
    // FLT_MAX: no eligible edge.
    float cost = 0.0f;
    // The queue bucket of cost; -1 while unset.
    int bucket = -1;
    KRVec3f position;
};

// The record of one thread of a decimation (record 0 is the calling
// thread's): its start flag, its slices of vertices and triangles for the
// pre-loop phases, and its working sets for the collapse loop.
//
// A record is moved or copied only while its thread is not running (the
// engine sizes the records before it starts the workers): the new record
// takes over the engine, the slices and the tally (a move also the thread),
// its working sets start empty.
class KR_PM_ByThreadData {
public:
    KR_PM_ByThreadData() = default;
    KR_PM_ByThreadData(KR_PM_ByThreadData&& other) noexcept;
    KR_PM_ByThreadData(const KR_PM_ByThreadData& other);
    KR_PM_ByThreadData& operator=(const KR_PM_ByThreadData&) = delete;
    ~KR_PM_ByThreadData();

    // Ready for a run: room for 30 commit records, tally and start flag 0.
    void initThreadData();
    // Clears the marks of the listed triangles and the local indices of the
    // listed vertices, emptying both lists.
    void resetLSMVerticesAndTriangles();
    // Counts this thread's task as done.
    bool signalTaskEndedToMainThread(int);

    int threadIndex = 0;
    __Algo_Main_Base__* engine = nullptr;
    std::thread threadHandle;
    // 1: run the engine's current task; the worker resets it when it takes
    // the task.
    std::atomic<int> startFlag{0};
    KRECVSOpDesc opDesc;
    // The new costs of the collapses this thread updated in the round.
    KRArray<_ByVertexCommitData> commitData;
    int vertexCountDelta = 0;
    int vertexSlice[2] = {-1, -1};
    int triangleSlice[2] = {-1, -1};
    int unreferencedVertexTally = 0;
    // Per mesh vertex its index in localVertices, 0xFFFF outside.
    KRArray<unsigned short> localIndex;
    KRArray<int> localVertices;
    KRBoolArray triangleMarks;
    KRArray<int> markedTriangles;
    KRArray<int> keptCorners;
    KRArray<int> ringVertices;
    KRArray<int> removedCorners;
    KRArray<int> targetCorners;

private:
    friend class __Algo_Main_Base__;

    void takeSlices(const KR_PM_ByThreadData& other);

    // What the task of this record threw, handed to the calling thread once
    // the phase has ended.
    std::exception_ptr m_taskFailure;
    // Scratch of the neighbour walks, the claim and the cost update.
    KRArray<int> m_neighbours;
    KRArray<int> m_otherNeighbours;
    // The vertices the round's candidates of this thread reserved, and the
    // operation records of its collapses (the first m_roundOperationCount;
    // the others are kept for their room).
    KRArray<int> m_footprints;
    KRArray<KRECVSOpDesc> m_roundOperations;
    long long m_roundOperationCount = 0;
    KRArray<int> m_ringAdjacency;
    KRArray<int> m_ringAdjacencyStart;
    KRArray<KRQuadric3d> m_localQuadrics;
    KRArray<int> m_triangles;
};
