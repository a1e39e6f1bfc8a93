#pragma once

#include "KRArray.h"
#include "KRBoolArray.h"
#include "KRChrono.h"
#include "KRECVSOpDesc.h"
#include "KRPenalyseBigEdgData.h"
#include "KRProgMesh.h"
#include "KRProgMeshCollapseCostMgr.h"
#include "KRQuadric3d.h"
#include "KRStringC.h"
#include "KR_PM_ByThreadData.h"

#include <atomic>
#include <memory>
#include <mutex>

class KRProgressBar;

// The quadric edge-collapse decimation: the triangle store plus the
// settings, the per-run values, the work arrays, the cost queue, the worker
// threads and two stopwatches.
//
// A run (doOneTimeDecimation, buildProgressiveMesh) classifies the vertices,
// gives every vertex its best collapse under the summed plane quadrics of its
// triangles, then collapses the cheapest vertex onto its target again and
// again until the active vertex count reaches the target, keeping open
// borders, creases and group boundaries (their vertices slide along them or
// stay put) and optionally colours and UVs.
//
// Threads: a run starts its workers before the pre-loop and joins them
// before it returns; the workers spin on their start flags between phases.
// Each phase splits the vertices (or triangles) into slices; the collapse
// loop instead lets every thread claim the neighbourhood of its candidate up
// to two rings around both ends of the edge, so no two threads ever read or
// write the same vertex outside the queue lock. The engine itself is used by
// one thread at a time.
//
// Failures: a phase that runs out of memory (on any thread) stops the run,
// which joins the workers, frees its work data and rethrows std::bad_alloc;
// the pre-loop first falls back to storing fewer quadrics. Other exceptions
// pass likewise after the workers are joined.
class __Algo_Main_Base__ : public KRProgMesh {
public:
    struct _ByVertexCollapseData {
        int target = -1;
        float cost = 0.0f;
    };
    struct _ChronoResults {
        KRChrono init;
        KRChrono collapseLoop;
    };

    enum TaskKind {
        TASK_NONE = 0,
        TASK_VERTEX_FLAGS = 1,
        TASK_TRIANGLE_QUADRICS = 2,
        TASK_VERTEX_QUADRICS = 3,
        TASK_VERTEX_QUADRICS_DIRECT = 4,
        TASK_COLLAPSE_COSTS = 6,
        TASK_COLLAPSE_COSTS_DIRECT = 7,
        TASK_COLLAPSE_LOOP = 8,
        TASK_QUIT = 9
    };

    // A collapse cost at or above it marks a rejected candidate; the loop
    // stops when the cheapest candidate costs that much.
    static constexpr float kRejectedCost = 1e10f;

    __Algo_Main_Base__();
    ~__Algo_Main_Base__() override;

    // ---- Clearing and memory ----
    void clearInputs();
    void clearOutputs();
    void clearInternals();
    void clear();
    // Work data and outputs; the store stays.
    void releaseMemory();
    long long getMemoryUsed(bool) const;
    long long getDynMemoryUsed(bool) const;

    // ---- Settings that derive values ----
    void setEdgeLengthPenalyzationFromBaseLength(float length);
    void setEdgeLengthPenalyzationFromBBoxAndTargetVertexCount();
    int getSolvedThreadCount() const;
    // The requested count, else the ideal count bounded by maxThreadCount
    // and by 6.
    int autoCalcNumThreads() const;
    static int getIdealThreadCount();
    // count x i / n in 64 bits, count itself for i = n.
    static int getScopeItemIndex(int i, int count, int n);

    // ---- Stopwatches ----
    void logChronos(bool withMainSteps, bool) const;
    static void logChronos(const _ChronoResults& results, bool withMainSteps, bool);

    // ---- Memory strategy ----
    static unsigned long long neededMemoryMeshPart(long long vertices, long long triangles, bool colors,
                                                   bool groups, long long uvs, long long uvCorners);
    unsigned long long getNeededMemory_MeshPart() const;
    // The budget from a reported memory figure in bytes (0: unlimited, also
    // returned as 0), with gib the budget in GiB.
    static unsigned long long budgetFromReportedMemory(unsigned long long reported, double& gib);
    // 3, 2 or 1 for a store whose mesh part needs meshPart bytes.
    static int choosePreLoopStorage(unsigned long long meshPart, long long vertices, unsigned long long budget);
    void updateAvailableRAM();
    void calcMemoryStrategy_PreLoopStep();
    int calcMemoryStrategy_CollapseIterations();

    // ---- The run ----
    int doOneTimeDecimation();
    int progMesh_buildDecimation();
    int buildProgressiveMesh();
    int updateMeshAtLevel(int vertexCount);
    void doOneEdgeCollapse_PM(int v, int t);
    // No collapse can be measured on it: no triangle, a position that is
    // not finite, or a box so small (or large) that the area weight is not
    // a positive finite number.
    bool isDegenerateForDecimation() const;

    // ---- Threads ----
    void LaunchWorkerThreads();
    static int pthreadFunc(void* record);
    void MT_doTask(KR_PM_ByThreadData& record, long long kind);
    void initializeMainThread(KR_PM_ByThreadData& record);
    void signalStartTaskToAllWorkerThreads(int kind);
    void waitForAllWorkerThreadsTaskEnded(int) const;
    void releaseOneWorkerThread(KR_PM_ByThreadData& record);
    void ReleaseWorkerThreads();

    // ---- Vertex classification ----
    void buildVtxFlags();
    void ThFunc_buildVtxFlags(int begin, int end, int& tally);
    void ThFunc_buildVtxFlags(KR_PM_ByThreadData& record);

    // ---- Quadrics, costs, pre-loop ----
    void func10(KRQuadric3d& q, int t) const;
    void calcVertexQuadric(KRQuadric3d& q, int v) const;
    void func12(float& cost, KRVec3f& pos, int a, int b, const KRQuadric3d& q) const;
    void ThFunc_initTrianglesQuadrics(int begin, int end);
    void ThFunc_initVerticesQuadrics(int begin, int end);
    void ThFunc_initVertexQuadrics_NoTriKp(int begin, int end);
    void ThFunc_initCollapseCosts(KR_PM_ByThreadData& record, bool direct);
    void precalcEdgeSubDivAlphas();
    int preLoop_calcAllCosts_storingVtxQTriQ();
    int preLoop_calcAllCosts_storingVtxQ_only();
    int preLoop_calcAllCosts_noQuadricStorage();
    int doPreLoopInitializations();
    // The UV-seam rule: no collapse between two seam vertices of which one
    // is a seam corner.
    bool isUVSeamExcluded(int a, int b) const;

    // ---- Collapse loop ----
    int startEdgeCollapseIterations();
    void func84(KR_PM_ByThreadData& record);
    void func84H(KR_PM_ByThreadData& record);
    void func85(KR_PM_ByThreadData& record);

    // ---- One collapse ----
    int checkNormalsAndEdgesLength(KR_PM_ByThreadData& record, int v, int t, const KRVec3f& p);
    int func75(KR_PM_ByThreadData& record, int v, int t, const KRVec3f& p, KRECVSOpDesc& desc);
    void func76(KR_PM_ByThreadData& record, int v, int t, KRECVSOpDesc& desc, unsigned char oldFlags);
    void AfterEC_computeAdjCornersAndVertices_and_LSM1ringVertices(KR_PM_ByThreadData& record, int t) const;
    void func77(int v, int t, KRECVSOpDesc& desc);

    // ---- Costs after a collapse ----
    void updateCostsAroundAfterEdgeCollapse(KR_PM_ByThreadData& record, int t);
    void func81(KR_PM_ByThreadData& record, int v, int t);
    void func82(int v, float& cost, int& target, KRVec3f& position) const;
    void func31(KRVec3f& position, float& cost, int v, int t) const;

    // ---- Settings ----
    KRProgressBar* progressBar = nullptr;
    int targetVertexCount = 4;
    int workingTargetVertexCount = 0;
    // 0 or FLT_MAX: no limit.
    float maxEdgeLength = 0.0f;
    float minimalTargetCost = -1.0f;
    int lowTargetVertexCount = 50;
    // 1: open-border vertices slide along the border; otherwise locked.
    int borderMode = 1;
    // 2: group-boundary and crease vertices locked; otherwise they slide.
    int groupBoundaryAndEdgeCreaseMode = 1;
    int memoryMode = 0;
    bool keepVertexColors = false;
    bool keepUVs = false;
    bool recordOperations = false;
    int edgeSubdivisions = 8;
    KRPenalyseBigEdgData edgeLengthPenalty;
    int threadCount = -1;
    int maxThreadCount = -1;
    int solvedThreadCount = -1;

    // ---- Per-run values ----
    unsigned long long availableRAM = 0;
    double availableRAMGB = 0.0;
    bool uvsActive = false;
    bool colorsActive = false;
    bool edgeLengthGuard = false;
    float maxEdgeLengthSq = 0.0f;
    float normalDotEpsilon = 0.0f;
    float minNormalCosSq = 0.0f;
    float areaWeight = 0.0f;
    float singularDetThreshold = 0.0f;
    KRArray<float> subdivAlphas;
    int subdivAlphaCount = 0;
    int preLoopStorage = 0;
    int loopStrategy = 1;
    bool useStoredPositionsLoop = false;
    bool storeTargetPositionsRequest = false;
    bool keepVertexQuadrics = false;
    bool keepTriangleQuadrics = false;

    // ---- Work data ----
    KRProgMeshCollapseCostMgr costMgr;
    KRArray<_ByVertexCollapseData> collapseData;
    KRArray<KRQuadric3d> triangleQuadrics;
    KRArray<KRQuadric3d> vertexQuadrics;
    bool storeTargetPositions = false;
    KRArray<KRVec3f> targetPositions;
    KRProgMesh* ownerMesh = nullptr;
    KRArray<KRECVSOpDesc> operations;
    int levelIndex = -1;
    int iterationCounter = 0;
    int lastProgressCount = 0;
    KRArray<KR_PM_ByThreadData> threadData;
    // Written by the calling thread only, before it sets the start flags.
    int taskKind = TASK_NONE;
    std::atomic<int> taskCounter{0};
    std::mutex queueMutex;
    std::mutex operationsMutex;
    _ChronoResults chronos;

protected:
    // Starts the worker thread of a record (a seam for the tests of a
    // failed thread start); throws std::system_error when it cannot.
    virtual void startWorkerThread(KR_PM_ByThreadData& record);

private:
    // Runs one task on every thread (record 0 on the calling thread) and
    // rethrows, once all have ended, the first exception a thread caught.
    void runPhase(int kind);
    void rethrowTaskFailure();
    void runTaskCatching(KR_PM_ByThreadData& record, int kind);
    // The workers are given the quit task and joined; nothing when none runs.
    void stopWorkerThreads();
    // The body of the run once the progress level is open.
    void runDecimationPhases();
    // A thread of the collapse loop must stop now: abort asked or another
    // thread failed.
    bool collapseLoopMustStop() const;
    void runCollapseLoop(KR_PM_ByThreadData& record, bool storedPositions);
    void prepareCollapseScratch(KR_PM_ByThreadData& record) const;
    // One iteration on the record's candidate; false when the thread stops.
    bool collapseCandidate(KR_PM_ByThreadData& record, bool storedPositions, bool& stopNow);
    void rejectCandidate(KR_PM_ByThreadData& record, int v, int t, float cost);
    void reportLoopProgress(KR_PM_ByThreadData& record);
    // Under the queue lock: the cheapest candidate whose target is free and
    // whose own vertex this thread can take; completeClaim then takes the
    // rest of its region without the lock, moving on to the next candidate
    // while a region meets another thread's.
    void claimCandidate(KR_PM_ByThreadData& record);
    void completeClaim(KR_PM_ByThreadData& record);
    bool claimRegion(KR_PM_ByThreadData& record);
    // w is this thread's, newly or already; false when another thread's.
    bool claimVertex(KR_PM_ByThreadData& record, int w);
    bool claimNeighbours(KR_PM_ByThreadData& record, int v);
    void releaseClaims(KR_PM_ByThreadData& record);
    unsigned short claimOwner(int v) const { return m_claimOwners[v].load(std::memory_order_acquire); }
    void applyCommitRecords(KR_PM_ByThreadData& record);
    // Pre-loop pieces.
    void prepareCollapseData();
    void fillCostQueue();
    void freeUnkeptQuadrics();
    void bestCollapseOfVertex(KR_PM_ByThreadData& record, int v, bool direct);
    void sampleAlongEdge(float& best, KRVec3f& pos, int a, int b, const KRQuadric3d& q, double detValue) const;
    void applyEdgeLengthPenalty(float& cost, int a, int b) const;
    // Vertex classification pieces.
    struct FanScratch {
        KRArray<int> neighbours;
        KRArray<int> corners;
        KRArray<int> pairs;
        KRArray<int> features;
    };
    unsigned char classifyClosedFan(int v, int featureCase, FanScratch& scratch) const;
    unsigned char directionRule(int v, const KRArray<int>& featureNeighbours, unsigned char lineValue) const;
    // One collapse pieces.
    void unlinkCorner(int c, int vertex);
    void pushCornerAtHead(int c, int vertex);
    bool collapseCorners(KR_PM_ByThreadData& record, int v, int t, KRECVSOpDesc& desc);
    // The feature-line and manifold rules after the corners moved; failure
    // receives the result code of a refusal.
    bool passesFeatureAndTopologyRules(const KR_PM_ByThreadData& record, unsigned char vFlags, unsigned char tFlags,
                                       const KRECVSOpDesc& desc, int& failure) const;
    void transferCreases(int t, const KRECVSOpDesc& desc);
    void mergeUV(KRECVSOpDesc& desc, int h, int u, bool vSeam, bool tSeam, int v, int t);
    void unlinkUVCorner(int c);
    // Cost update pieces.
    void buildLocalSubMesh(KR_PM_ByThreadData& record, int t);
    static void markTriangle(KR_PM_ByThreadData& record, int triangle);
    void markTrianglesOf(KR_PM_ByThreadData& record, int vertex);
    void evaluateRingEdges(KR_PM_ByThreadData& record, long long firstRecord);
    _ByVertexCommitData makeCommitRecord(int vertex, int target, float cost, const KRVec3f& position) const;
    // Progressive mesh.
    void undoOperation(KRECVSOpDesc& desc);

    // Per vertex, 1 + the index of the thread whose region holds it, 0 when
    // free. Claims are taken and dropped outside the queue lock.
    std::unique_ptr<std::atomic<unsigned short>[]> m_claimOwners;
    // Started worker threads (records 1 to this count).
    int m_startedWorkers = 0;
    // A thread of the collapse loop failed: the others stop.
    std::atomic<bool> m_loopFailed{false};
};
