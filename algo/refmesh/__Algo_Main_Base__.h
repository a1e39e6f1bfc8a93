#pragma once

#include "algo/refmesh/KRECVSOpDesc.h"
#include "algo/refmesh/KRPenalyseBigEdgData.h"
#include "algo/refmesh/KRProgMesh.h"
#include "algo/refmesh/KRProgMeshCollapseCostMgr.h"
#include "algo/refmesh/KR_PM_ByThreadData.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRChrono.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRQuadric3d.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class KRMesh;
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
// before it returns; between phases the workers spin a moment on their start
// flags, then sleep. Each pre-loop phase splits the vertices (or triangles)
// into slices; the collapse loop runs in rounds (see
// __Algo_Main_Base__CollapseLoop.cpp) whose collapses never share a vertex
// and whose queue updates are made in candidate order on the calling
// thread, so that the result is the same on any number of threads. The
// engine itself is used by one thread at a time.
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
        TASK_QUIT = 9,
        TASK_COLLAPSE_PREPARE = 10,
        TASK_COLLAPSE_RESERVE = 11,
        TASK_COLLAPSE_COST_UPDATE = 12,
        TASK_COLLAPSE_QUADRICS = 13,
        TASK_PREPASS_PROPOSE = 14,
        TASK_PREPASS_COLLAPSE = 15,
        TASK_PREPASS_CELLS = 16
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
    // The requested count, else the ideal count bounded by maxThreadCount.
    int autoCalcNumThreads() const;
    static int getIdealThreadCount();
    // count x i / n in 64 bits, count itself for i = n.
    static int getScopeItemIndex(int i, int count, int n);

    // ---- Stopwatches ----
    void logChronos(bool withMainSteps, bool) const;
    static void logChronos(const _ChronoResults& results, bool withMainSteps, bool);

    // ---- Memory strategy ----
    static unsigned long long neededMemoryMeshPart(long long vertices, long long triangles, bool colors, bool groups,
                                                   long long uvs, long long uvCorners);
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
    // Each thread's slice of the vertices and triangles.
    void assignThreadSlices();
    static int pthreadFunc(void* record);
    void MT_doTask(KR_PM_ByThreadData& record, long long kind);
    void initializeMainThread(KR_PM_ByThreadData& record);
    void signalStartTaskToAllWorkerThreads(int kind);
    void waitForAllWorkerThreadsTaskEnded(int);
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
    // With withPrePass, a store far above its target goes through the
    // matching pre-pass once its vertices are classified (the run's way; the
    // tests of the pre-loop alone leave it out).
    int doPreLoopInitializations(bool withPrePass = false);
    // The UV-seam rule: no collapse between two seam vertices of which one
    // is a seam corner.
    bool isUVSeamExcluded(int a, int b) const;

    // ---- Matching pre-pass (__Algo_Main_Base__PrePass.cpp) ----
    // A store far above its target first loses about half of its vertices
    // a level by cheap collapses, until it holds kPrePassTargetFactor times
    // the target; the quadric loop then takes it the rest of the way.
    static constexpr int kPrePassTargetFactor = 4;
    // True when the run would begin with the pre-pass: a store of that many
    // vertices far above the target, and no progressive record asked.
    static bool isFarAboveTarget(long long vertices, int target);
    bool prePassWanted() const;
    void runMatchingPrePass();

    // ---- Collapse loop ----
    int startEdgeCollapseIterations();
    // One thread's share of a round's collapses, the position recomputed
    // (func84) or the one the pre-loop stored (func84H).
    void func84(KR_PM_ByThreadData& record);
    void func84H(KR_PM_ByThreadData& record);
    // The round's results into the queue, in candidate order.
    void func85();

    // ---- One collapse ----
    int checkNormalsAndEdgesLength(KR_PM_ByThreadData& record, int v, int t, const KRVec3f& p);
    int func75(KR_PM_ByThreadData& record, int v, int t, const KRVec3f& p, KRECVSOpDesc& desc);
    void func76(KR_PM_ByThreadData& record, int v, int t, KRECVSOpDesc& desc, unsigned char oldFlags);
    void AfterEC_computeAdjCornersAndVertices_and_LSM1ringVertices(KR_PM_ByThreadData& record, int t) const;
    void func77(int v, int t, KRECVSOpDesc& desc);

    // ---- Costs after a collapse ----
    void updateCostsAroundAfterEdgeCollapse(KR_PM_ByThreadData& record, int t);
    // The costs of the vertices around the corners a collapse moved.
    void func81(KR_PM_ByThreadData& record, const KRECVSOpDesc& desc);
    void func82(int v, float& cost, int& target, KRVec3f& position) const;
    void func31(KRVec3f& position, float& cost, int v, int t) const;
    // After a collapse (the kept vertex's corners in the record): the kept
    // quadrics of the kept vertex's triangles, when kept.
    void refreshTriangleQuadricsAround(const KR_PM_ByThreadData& record);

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
    // When set, receives the surface the pre-pass leaves (positions and
    // triangles), when it runs; not owned.
    KRMesh* prePassSurface = nullptr;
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
    _ChronoResults chronos;

protected:
    // Starts the worker thread of a record (a seam for the tests of a
    // failed thread start); throws std::system_error when it cannot.
    virtual void startWorkerThread(KR_PM_ByThreadData& record);

private:
    // Runs one task on every thread (record 0 on the calling thread) and
    // rethrows, once all have ended, the first exception a thread caught.
    void runPhase(int kind);
    // Likewise for a task whose items every thread takes from the shared
    // counter: once the calling thread finds none left, the workers that
    // have not taken the task yet are let off it, so that the phase never
    // waits for a thread the machine has not scheduled.
    void runSharedPhase(int kind);
    // The workers that had not taken the task; each is let off it.
    int letOffWaitingWorkers();
    void rethrowTaskFailure();
    void runTaskCatching(KR_PM_ByThreadData& record, int kind);
    // The workers are given the quit task and joined; nothing when none runs.
    void stopWorkerThreads();
    // Threads asleep in a wait of the hand-shake, and what they sleep on.
    struct _SleepGroup {
        std::atomic<int> sleepers{0};
        std::mutex mutex;
        std::condition_variable wakeUp;
    };
    // The hand-shake's waits: a moment of spinning (a phase often starts or
    // ends a few microseconds later), then sleep until woken. The workers
    // and the calling thread sleep apart: the end of one worker's task wakes
    // the calling thread only, the start of a task the workers only.
    // True when the worker took the task (the calling thread may have let
    // it off in the meantime).
    bool waitForStartFlag(KR_PM_ByThreadData& record);
    template <typename Condition>
    static void waitUntil(_SleepGroup& group, Condition condition);
    static void wake(_SleepGroup& group);
    // The body of the run once the progress level is open.
    void runDecimationPhases();
    // A candidate of one round of the collapse loop and where its results
    // are: its reserved vertices, its operation record and its new costs
    // lie in the buffers of the threads that made them.
    enum RoundStatus { kRoundPending, kRoundNoTarget, kRoundBlocked, kRoundRejected, kRoundCollapsed };
    struct _RoundCandidate {
        int vertex = -1;
        int target = -1;
        float cost = 0.0f;
        int status = kRoundPending;
        int footprintThread = 0;
        long long footprintBegin = 0;
        long long strongEnd = 0;
        long long footprintEnd = 0;
        int operationThread = 0;
        long long operation = 0;
        int costThread = 0;
        long long commitBegin = 0;
        long long commitEnd = 0;
    };
    int roundCandidateLimit() const;
    // The cheapest candidates of the queue for the next round, as many as
    // may all collapse without passing the stop count; false when none.
    bool gatherRoundCandidates();
    void runRoundPhase(int kind);
    // The next chunk of the round's candidates for the calling thread;
    // false when none is left or a thread failed.
    bool takeRoundChunk(long long& begin, long long& end);
    // visit(i, candidate) for every candidate of the round's chunks that
    // the calling thread takes, whose status is `status` (any with -1).
    template <typename Visit>
    void forTakenCandidates(int status, Visit visit);
    void prepareCollapseScratch(KR_PM_ByThreadData& record) const;
    void reserveFootprints(KR_PM_ByThreadData& record);
    void reserveFootprint(KR_PM_ByThreadData& record, long long i);
    static void reserveSlot(std::atomic<unsigned long long>& slot, unsigned long long key);
    // Candidate i holds every vertex of its footprint.
    bool holdsFootprint(const _RoundCandidate& candidate, long long i) const;
    // Where a round's collapse puts the kept vertex: the best place on the
    // quadrics, the one the pre-loop stored, or the pre-pass's.
    enum PositionRule { kPositionComputed, kPositionStored, kPositionPrePass };
    void collapseRoundShare(KR_PM_ByThreadData& record, PositionRule rule);
    void collapseRoundCandidate(KR_PM_ByThreadData& record, _RoundCandidate& candidate, PositionRule rule);
    // The kept vertex quadrics of the kept vertices and their rings.
    void refreshRoundQuadrics(KR_PM_ByThreadData& record);
    void refreshVertexQuadricOnce(int w);
    void updateRoundCosts(KR_PM_ByThreadData& record);
    void rejectCandidate(const _RoundCandidate& candidate);
    void commitCollapse(const _RoundCandidate& candidate);
    void applyCommitRecord(const _ByVertexCommitData& commit);
    void reportLoopProgress();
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
    // Pre-pass pieces.
    struct _PrePassProposal {
        int target = -1;
        float cost = 0.0f;
    };
    void proposeCollapses(KR_PM_ByThreadData& record);
    void proposeCollapse(KR_PM_ByThreadData& record, int v);
    // The kept position of the collapse of v onto t, by the feature rules
    // of the quadric loop: a feature-line or seam vertex keeps its place.
    KRVec3f prePassPosition(int v, int t) const;
    bool isFeatureEdge(int v, int t) const;
    // Matches the proposals, cheapest first, into the level's candidates:
    // no vertex in two of them; at most limit.
    void matchProposals(int limit);
    // The level's collapses; the number made. Each thread takes cells of a
    // grid over the box and collapses, in order, the candidates whose rings
    // stay inside the cell; a second grid, shifted by half a cell, takes
    // most of the others, and the calling thread the rest.
    int collapseMatchedCandidates();
    void assignPrePassCells(float shift);
    // One thread's share of the vertices' cells.
    void locatePrePassCells();
    // The cells with candidates, the fullest first: the cells a thread
    // takes last are the small ones, so the threads end together.
    void orderCellsBySize();
    bool staysInCell(int v, int t) const;
    void collapsePrePassCells(KR_PM_ByThreadData& record);
    void collapsePrePassCandidate(KR_PM_ByThreadData& record, _RoundCandidate& candidate);
    // Counts the collapsed candidates out of the active vertices and keeps
    // the blocked ones, in order; the number collapsed.
    int settlePrePassCandidates();

    // Per vertex, the keys of the cheapest candidates of the round that
    // asked for it in any way (2 v) and strongly (2 v + 1): the round's base
    // plus the candidate's rank.
    std::unique_ptr<std::atomic<unsigned long long>[]> m_reservations;
    // Per vertex, the last round whose quadric refresh summed it.
    std::unique_ptr<std::atomic<int>[]> m_quadricStamps;
    int m_round = 0;
    unsigned long long m_roundKeyBase = 0;
    KRArray<_RoundCandidate> m_roundCandidates;
    // The next candidate of the running phase to hand out.
    std::atomic<long long> m_nextRoundItem{0};
    // Started worker threads (records 1 to this count).
    int m_startedWorkers = 0;
    _SleepGroup m_workerSleep;
    _SleepGroup m_callerSleep;
    // The pre-loop kept its triangle and vertex quadrics, and the collapse
    // loop keeps them current.
    bool m_quadricCache = false;
    // A thread of a phase failed: the others stop.
    std::atomic<bool> m_loopFailed{false};
    // The pre-pass: each vertex's cheapest collapse of the level, and the
    // level stamp of the vertices a candidate of it holds.
    KRArray<_PrePassProposal> m_proposals;
    KRArray<int> m_matchStamps;
    int m_prePassLevel = 0;
    // The grid of the level's cells: its corner, the inverse of a cell's
    // size and the cell count along each axis.
    struct _CellGrid {
        KRVec3f origin;
        float inverseSize = 0.0f;
        int counts[3] = {0, 0, 0};
    };
    _CellGrid m_cellGrid;
    // The cell of every vertex, and the candidates by cell (m_cellStarts
    // holds the start of each cell's run in m_cellCandidates).
    KRArray<int> m_cellOf;
    KRArray<long long> m_cellStarts;
    KRArray<long long> m_cellCandidates;
    KRArray<int> m_cellOrder;
};
