#pragma once

#include "algo/refmesh/KRRefMeshExtractedCurve.h"
#include "framework/app/KRAppThreadHandler.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoCurv.h"
#include "remesher/core/KRCrossFieldOptions.h"
#include "remesher/core/KRCurvatureDirAlgo.h"
#include "remesher/core/KRCutGraphOptions.h"
#include "remesher/core/KRExtractionOptions.h"
#include "remesher/core/KRParametrizationOptions.h"
#include "remesher/core/KRPartLogSummary.h"
#include "remesher/core/KRPartOutcome.h"
#include "remesher/core/KRPartPlans.h"
#include "remesher/core/KRPartResultMerge.h"
#include "remesher/core/KRProgressBarSlot.h"
#include "remesher/core/KRResultOptions.h"
#include "remesher/core/KRRunOutcome.h"
#include "remesher/core/KRSizeFieldOptions.h"
#include "remesher/core/KRSplitOptions.h"
#include "remesher/param/KRConstrainedSolverDriver.h"
#include "remesher/param/ReplaceVarEquation.h"

#include <complex>
#include <functional>
#include <memory>

class KRAutoRetopoAlgo_SpanningTree;
class KRColor3ub;
class KRMeshTopoCache;
class KRMeshTopology;
class KRCurvOnMesh;
class KRProgressBar;
class KRRefMeshBuilder;
struct CCS2REGaussOptions;
struct KRRational;
struct SmoothVFCSData;
struct KRVariableTELFileInfo;

// The remesher: one object per remeshing run. The driver gives it an input
// mesh, guide curves and settings and asks it once to compute
// (doComputeRemesh): the reference mesh is built, split into connected parts,
// each part runs the phase pipeline (computeSubMesh), and the part results
// are merged into outputMesh, mirrored when symmetric remeshing asks for it.
// Each phase's options are one record (splitOptions, crossFieldOptions...);
// the internal switches keep their defaults.
//
// The run calls its phases directly. Their entry points are virtual so that
// a test can script a run's phases; the remesher itself overrides none. A
// part whose pipeline fails or runs out of memory is reported through the
// run's outcome: the output of such a run is never presented as a success.
//
// Threads: the run belongs to the caller's thread. Several parts are
// remeshed side by side on threads of their own when the run may use more
// than one thread (maxThreadCount and the engine's bound), the largest
// first, each part's inner loops then on its own thread (the last part left
// running gets the team back), its progress on a bar of its own that stops
// with the run's, its user-log lines kept back.
// The caller's thread meanwhile reports the parts done and, in part order,
// writes each part's lines, notes its damage and solves a damaged part again
// (the run's bound on that is spent in part order): the output and the user
// log are those of the parts remeshed one after the other, on any number of
// threads. numThreads, the count of the app-thread workers, is forced to 1.
// Created and destroyed by its concrete type only.
class KRAutoRetopoAlgo : public KRConstrainedSolverDriver<double>, public virtual KRAppThreadHandler {
public:
    // Polygroup ids the output can use: 0 to kNumPolygroupIds - 1.
    static constexpr int kNumPolygroupIds = 65536;

    // The selection of a substitution of replace equations: equation numbers
    // found for a variable are shifted by equationOffset and must lie in
    // [firstEquation, endEquation); only rows in [firstRow, endRow) are
    // processed. -1 means 0 for the first bounds and the count for the ends.
    struct ApplyReplEquOptions {
        int equationOffset = 0;
        int firstEquation = -1;
        int endEquation = -1;
        int firstRow = -1;
        int endRow = -1;
    };

    static const KRStringW s_DEBUG_SaveStepsFolder_DEFAULT;
    // Enables the clearing of the debug folders at the start of a run and
    // the parts' step copies of their meshes.
    static bool s_DEBUG_SaveSteps;

    KRAutoRetopoAlgo();
    ~KRAutoRetopoAlgo() override;
    KRAutoRetopoAlgo(const KRAutoRetopoAlgo&) = delete;
    KRAutoRetopoAlgo& operator=(const KRAutoRetopoAlgo&) = delete;

    // ---- Lifecycle and inputs ----
    void clearInputs();
    void clearOutputs();
    void clear();
    void clearInternalDatas();
    void setInputRefMesh(KRMesh* mesh, bool clearOutputsIfChanged);
    void setInputRefMesh_IsPartialRetopoCase(bool partial);
    KRRefMeshBuilder* getRefMeshBuilder();
    void resolveNumThreads() { numThreads = 1; }

    // ---- The run ----
    // kDone; kAborted; kBadInput without an input mesh or when the working
    // mesh cannot be split into parts; kFailed when a part's pipeline failed
    // (or the phases are not available), the output then incomplete;
    // kOutOfMemory when memory ran out in the build or in a part.
    KRRunOutcome doComputeRemesh();
    KRRunOutcome doComputeRemesh_FromOptimizedMesh();
    void releaseRefSubMeshs();

    // ---- Polygroup ids of the output ----
    void initUsedPolygroupsFlags();
    int getNextAvailablePG();
    int getNextAvailablePG(int wished);

    // ---- Split into parts and the part pipeline ----
    // False when the working mesh could not be split (a vertex shared by
    // several charts): no part is made. The split keeps a plan per part
    // (partPlans: its faces, curve pieces and quad budget) and makes no
    // part record: subMeshes gets a null slot per part, which openPart fills
    // when the part starts. A stop asked meanwhile leaves no part, for the
    // caller to see on the bar.
    bool splitRefMesh();
    // Part i's record, made from its plan (its mesh, curves and quad budget)
    // when it has none yet. Parts on several threads may open theirs.
    ARA_SubMeshData& openPart(long long i);
    // Part i's result handed to the merge, in part order, and its record
    // freed.
    void closePart(long long i);
    // Part i's result in a mesh of its own (empty without a record), its
    // record freed.
    std::unique_ptr<KRMesh> takePartResult(long long i);
    // The next part's result to the merge, in part order, with a polygroup
    // id of its own when it has an empty polygroup map.
    void mergePartResult(std::unique_ptr<KRMesh> result);
    // The quad count the split shares out over the parts: with two or three
    // mirror axes the reference-mesh builder keeps one corner of the space,
    // which gets the target over 2^axes (integer division).
    int splitQuadTotal() const;
    bool skipBadMesh(ARA_SubMeshData& part);
    float getRefMeshAreaToUseForNumQuad(ARA_SubMeshData& part);
    KRPartOutcome computeSubMesh(ARA_SubMeshData& part);
    KRPartOutcome computeLocalVF(ARA_SubMeshData& part);
    void onChooseVarsToRound(KRChooseVarsToRoundEvent<double>& event) override;
    void onStartRoundingVar(KRStartRoundingVarEvent<double>& event) override;
    void onRoundingDone(KRRoundingDoneEvent<double>& event) override;
    void doTask(KRAppThread* thread) override;

    // ---- Clears of a part ----
    void clearComputeSmoothVFOutputs(ARA_SubMeshData& part);
    void clearComputeUVsOutputs(ARA_SubMeshData& part);
    void clearComputeMeshFromUVsOutputs(ARA_SubMeshData& part);
    void clearOutputs(ARA_SubMeshData& part);
    void clearInternalDatas(ARA_SubMeshData& part);
    void clearComputeSmoothVF_ChronosAndStats(ARA_SubMeshData& part);
    void clearComputeUVs_ChronosAndStats(ARA_SubMeshData& part);

    // ---- Smooth cross field ----
    // The phase "2SmoothVF": kDone, kFailed (or the interpolating mode),
    // kAborted.
    virtual KRPartOutcome computeSmoothVF(ARA_SubMeshData& part);
    int buildVFValidityTriFlags_SMOOTHING(ARA_SubMeshData& part);
    int buildSmoothVFSymmetryFlags_SMOOTHING(ARA_SubMeshData& part);
    KRPartOutcome buildPotentialPeriodJumpEdges_SMOOTHING(ARA_SubMeshData& part);
    int buildVFValidityTriFlags_MIX(ARA_SubMeshData& part);
    int buildSmoothVFSymmetryFlags_MIX(ARA_SubMeshData& part);
    KRPartOutcome buildPotentialPeriodJumpEdges_MIX(ARA_SubMeshData& part);
    void smoothVF_releaseMemory(ARA_SubMeshData& part);
    int buildRefDirs(ARA_SubMeshData& part);
    int buildAdjRefDirAngles(ARA_SubMeshData& part);
    KRPartOutcome solveSmoothDirections_SMOOTHING(ARA_SubMeshData& part);
    KRPartOutcome solveSmoothDirections_MIX(ARA_SubMeshData& part);
    virtual void onChooseVarsToRound_SmoothVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event);
    virtual void onChooseVarsToRound_SmoothVF_UseIntVarMethod(KRChooseVarsToRoundEvent<double>& event);
    virtual void onChooseVarsToRound_MixVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event);
    // The rounding of the interpolating mode leaves the choice to the
    // solver's greedy rounding; mode 1 returns before its solve, so neither
    // is reached.
    virtual void onChooseVarsToRound_InterpVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>&) {}
    virtual void onChooseVarsToRound_InterpVF_UseIntVarMethod(KRChooseVarsToRoundEvent<double>&) {}
    void AddEquationIterMethod_addEdgeEquation(ARA_SubMeshData& part, int candidate,
                                               KRChooseVarsToRoundEvent<double>& event);
    void AddEquationIterMethod_addTPJEquation(ARA_SubMeshData& part, int triangle,
                                              KRChooseVarsToRoundEvent<double>& event);
    // Tells the rounding what the solver's update of the round changed.
    virtual void onRoundingDone_SmoothVF(KRRoundingDoneEvent<double>& event);
    int buildVertexSingularities(ARA_SubMeshData& part);
    // Leaves the singular vertices as found.
    int doSingularityMovingAndMerging(ARA_SubMeshData& part);

    // ---- Memory ----
    long long getMemoryUsed() const;
    long long getDynMemoryUsed() const;
    long long getMemoryUsed(const ARA_SubMeshData& part) const;
    long long getDynMemoryUsed(const ARA_SubMeshData& part) const;

    // ---- Symmetry mode ----
    void setSymmetryMode(const KRStringC& mode);
    static void parseSymmetryModeStr(bool* axes, bool& halfSpace, const KRStringC& mode);
    void buildSymmetryInfoByCharts(ARA_SubMeshData& part);
    void updateSymmetryInfoByCharts(ARA_SubMeshData& part);
    // The axis (0 X, 1 Y, 2 Z) of the half-space symmetry plane on which the
    // segment lies within tolerance, -1 for none.
    int segmentIsOnHSymPlane(const KRVec3f& a, const KRVec3f& b, float tolerance) const;

    // ---- Frozen borders ----
    static const KRStringC s_fbVtxFlagsMapId;
    void freezeBorders_setVtxFlagsMap(KRMesh& mesh, int subdivisionLevel, bool keepExisting);
    void clearFreezeBorderCacheDatas(ARA_SubMeshData& part);
    void updateFreezeBorderCacheDatas(ARA_SubMeshData& part);
    int getVertexUnfrozenEdgesCount(ARA_SubMeshData& part, int vertex, const KRArrayByBlocs<int>& vertexEdges) const;
    bool triangleIsOnUnfrozenEdges(ARA_SubMeshData& part, int triangle, const KRArray<int>& triangleEdges) const;
    static int freezeBorders_nextFrozenVtxOnBLoop(KRStaticArray<const int> loop, const unsigned char* flags, int start,
                                                  int step);
    static int freezeBorders_nextFrozenVtxOnBLoop(KRStaticArray<const int> loop, KRStaticArray<const int> loopEdges,
                                                  const KRBoolArray& edgeFlags, bool& passedFlaggedEdge,
                                                  const unsigned char* flags, int start, int step);
    static int freezeBorders_nextFrozenVtxOnBLoop(KRStaticArray<const int> loop, KRStaticArray<const int> loopEdges,
                                                  const KRArray<float>& edgeValues, float& sum,
                                                  const unsigned char* flags, int start, int step);
    static void calcSubDivSize(int& out, int level);
    static void calcBLoopStartLevel0(int& out, int subdivSize, int level, KRStaticArray<const int> loop);

    // ---- Reference-mesh denoising ----
    // The options and the curve output of denoiseRefMesh.
    struct DenoiseRefMeshDatas {
        // The hard-edge curves' minimum length comes from this area and
        // quad count, the count clamped to [10, 10000] with
        // lowQuadCountClamp, else to [1000, 10000].
        float meshArea = 0.0f;
        int quadCount = 0;
        bool lowQuadCountClamp = false;
        // Mesh-border vertices do not move.
        bool denoiseFlag = true;
        // Radians (30 degrees): edges at least this sharp are hard.
        float hardEdgeAngle = 0.5235988f;
        // Not owned: vertices that do not move.
        KRBoolArray* protectedVertices = nullptr;
        // Not owned: edges that are never taken as hard edges (features the
        // caller already holds as curves).
        KRBoolArray* hardEdgeInput = nullptr;
        // Mode 3: one curve per hard-edge curve found, flagged as running
        // along hard edges.
        KRArray<KRRefMeshExtractedCurve> extractedCurves;
        // -1: the mode's pass count.
        int passCount = -1;
        // Asked between the denoising's passes; empty: never.
        std::function<bool()> stopAsked;
    };
    // Extracts the hard-edge curves of the mesh, then denoises it in place
    // protecting them and the given vertices; mode 0 or 3 (mode 3 hands the
    // curves back in datas).
    static void denoiseRefMesh(KRMesh& mesh, int mode, DenoiseRefMeshDatas& datas);
    void doDenoisingAfterCalcVF(ARA_SubMeshData& part);

    // ---- Base target edge length ----
    // The part's baseTEL, baseTELU and baseTELV: the frozen border spacing
    // when the part has frozen borders, else its own target edge length or
    // sqrt(area / quad target).
    virtual void calcBaseTEL(ARA_SubMeshData& part);
    // A part whose working mesh has fewer triangles than cells (a piece of
    // a few triangles raised to the least count) has its edges split to
    // about its own cell length: with no vertex inside, the singularity a
    // triangle or thin strip needs has nowhere to sit and the whole map
    // folds. True when the mesh changed. Frozen borders, curves and
    // symmetry keep their own vertices: such parts are left as they are.
    bool densifyCoarsePart(ARA_SubMeshData& part);
    // The length from the mesh's boundary loops: with frozenFlags the mean
    // straight distance between consecutive frozen vertices (-1 when a loop
    // has no frozen vertex, 0 when no spacing was counted), else the mean
    // border edge length within [0.5, 3] times the plain mean (0 without
    // border edges); divided by coefInv unless it is 0. Edges flagged in
    // excludedEdges are left out. 0 without a mesh.
    static float calcBaseTELFromBorders(const KRMesh* mesh, float coefInv, const KRBoolArray* excludedEdges,
                                        const KRArray<unsigned char>* frozenFlags);
    static int getNumQuadFromQuadSize(float quadSize, float area);
    static float getQuadSizeFromNumQuad(int quadCount, float area);

    // ---- Curve constraints ----
    void setUserCurves(const KRArray<KRCountedPtr<KRCurvOnMesh>>& userCurves);
    void addAutoExtractedCurves_FromRefMeshBuilder();
    void initializeCurvesInfluenceRadius(ARA_SubMeshData& part, bool force);

    // ---- Replace equations ----
    bool convertConstraintSystemToReplaceEqu_Gauss(ARA_SubMeshData& part, KRArray<ReplaceVarEquation>& out,
                                                   KRArray<KRSparseVectorDyn<double>>& rows, int nVars,
                                                   CCS2REGaussOptions& options);
    void applyReplaceEquations(KRArray<KRSparseVectorDyn<double>>& rows, const KRArray<ReplaceVarEquation>& equations,
                               const KRArray<int>& varToEqu, const ApplyReplEquOptions& options) const;
    void applyReplaceEquations(KRArray<ReplaceVarEquation>& targets, const KRArray<ReplaceVarEquation>& replacing,
                               const KRArray<int>& varToEqu, const ApplyReplEquOptions& options) const;
    // Exact coefficients are not used by this system: does nothing.
    void applyReplaceEquations(KRArray<KRSparseVectorDyn<KRRational>>& rows,
                               const KRArray<ReplaceVarEquation>& equations, const KRArray<int>& varToEqu,
                               const ApplyReplEquOptions& options) const;
    static void pushReplaceEquationsBySwap(KRArray<ReplaceVarEquation>& dest, KRArray<ReplaceVarEquation>& src);
    static void updateVarToReplaceEquIndex(KRArray<int>& varToEqu, const KRArray<ReplaceVarEquation>& equations,
                                           int first);
    static bool DEBUG_checkReplaceEquationsNotUsingAlreadyReplacedVars(const KRArray<int>& varToEqu,
                                                                       const KRArray<ReplaceVarEquation>& equations);
    static bool DEBUG_checkEquationsNotUsingAlreadyReplacedVars(const KRArray<int>& varToEqu,
                                                                const KRArray<KRSparseVectorDyn<double>>& rows);
    bool DEBUG_checkReplaceEquationsNotUsingForbiddenReplaceVars(ARA_SubMeshData& part,
                                                                 const KRArray<ReplaceVarEquation>& equations,
                                                                 const KRStringC& name) const;

    // ---- UV cutting ----
    // The phase: kDone, or kAborted when the progress bar asks to abort.
    virtual KRPartOutcome computeUVCutting(ARA_SubMeshData& part);
    KRPartOutcome buildCuttingEdgesAndUVTopo(ARA_SubMeshData& part);
    // Fills the tree's inputs and computes it; appends the symmetry-plane
    // chain edges to planeChainEdges. The bool has no effect.
    int buildSpanningTree(ARA_SubMeshData& part, KRAutoRetopoAlgo_SpanningTree& tree, bool unused,
                          KRArray<int>& planeChainEdges);
    // One view per block of table; valid while the table is unchanged.
    static void pushInStaticBlocArray(KRArray<KRStaticArray<int>>& views, const KRArrayByBlocs<int>& table);
    static void convertEdgesUVToEdges3D(KRBoolArray& edges3D, const KRBoolArray& edgesUV, const KRMesh& mesh);
    static void convertEdgesUVToEdges3D(KRArray<int>& out, KRStaticArray<int> edgesUV, const KRMesh& mesh);
    static void convertEdges3DToEdgesUV(KRArray<int>& out, KRStaticArray<int> edges3D, const KRMesh& mesh);
    // Flags over the UV edges that open every handle left by the current cut;
    // kDone, or kAborted (flags unchanged). The tree is not used.
    KRPartOutcome buildGenusReductionCuttingEdges_NEW(ARA_SubMeshData& part, KRBoolArray& flags,
                                                      const KRAutoRetopoAlgo_SpanningTree& tree);
    // Every edge but the dual-tree edges (face to parent; roots, their own
    // parent, name no edge) and the border edges.
    static void buildDualSpanningTreeEdgeFlags(KRBoolArray& flags, const KRMeshTopoCache& cache,
                                               const KRArray<int>& faceParents);
    // The earlier genus cut over any triangle topology: no blocked edges, no
    // symmetry, no straightening. chainOfEdge (-1 none) and chainLength may
    // be null. Returns 0.
    static int buildGenusReductionCuttingEdges(KRBoolArray& flags, const KRMeshTopology& topology,
                                               const KRArray<int>* chainOfEdge, const KRArray<int>* chainLength);
    // 0; 2 without period jumps; 3 on abort.
    KRPartOutcome calcUVs_chooseVFForGrad(ARA_SubMeshData& part);
    int calcUVs_calcEdgeJumpsForGradU(ARA_SubMeshData& part);
    // Built only when empty; the char has no effect.
    void calcUVs_updateEdgeUseFollowsVFForGradU(ARA_SubMeshData& part, char unused);
    bool _oneEdgeUseFollowsVFForGradU(ARA_SubMeshData& part, const KRStaticArray<KRVec3f>& positions,
                                      const KRArray<int>& cornerToVertex, int corner);
    void calcUVs_updateCollectedConstrainedEdges(ARA_SubMeshData& part);
    void collectConstrainedEdges_forBorders(ARA_SubMeshData& part);
    void collectConstrainedEdges_forStuckOnSymPlane(ARA_SubMeshData& part);
    void collectConstrainedEdges_forInterpCurves(ARA_SubMeshData& part);
    int calcUVs_buildSymmetrySkipInfo(ARA_SubMeshData& part);
    int calcUVs_doExtraCutForPartialPoles(ARA_SubMeshData& part);
    // True when the fan sector between the edges at indices start and end is
    // a grid pole, false when it must be cut.
    static bool discriminateGridPoleOrGridCut(const KRMesh& mesh, int vertex, int start, int end,
                                              const KRArray<int>& fanCorners, const KRArray<int>& fanEdges);
    static bool mustSkipUVForSymmetry(int vertex, const KRArrayByBlocs<int>& vertexCorners,
                                      const KRBoolArray& skipTris);
    static bool vertexIsOnTaggedEdges(int vertex, const KRArrayByBlocs<int>& vertexEdges, const KRBoolArray& edgeFlags);
    int getUserCurveIndexFromTri(ARA_SubMeshData& part, int triangle, const KRArray<int>& cornerToVertex);

    // ---- Size field ----
    // The phase: the base length again, then the variable field; always 0.
    virtual KRPartOutcome computeTEL(ARA_SubMeshData& part);
    KRPartOutcome calcUVs_calcVariableTEL(ARA_SubMeshData& part);
    // kDone, kFailed when the smoothing solve failed, kAborted.
    KRPartOutcome calcAutoLocalTargetEdgeLength(ARA_SubMeshData& part);
    void calcUVs_compareInputAndResultingTEL_DEBUG(ARA_SubMeshData&) {}
    // maxTEL is accepted and not used.
    void applyMinMaxTELAndQuadRatio(ARA_SubMeshData& part, float minTEL, float maxTEL, float maxRatio);
    // The size field grown from before towards the quad target keeps five
    // points on each circle of curvature, as far as before allows.
    void boundTELGrowthByCurvature(ARA_SubMeshData& part, const KRArray<float> (&before)[2]) const;
    int evalFinalNumQuadWithCurrentTEL(ARA_SubMeshData& part, const KRArray<float>& tel0, const KRArray<float>& tel1);
    int evalFinalNumQuadWithCurrentTEL_1(ARA_SubMeshData& part, const KRArray<float>& tel0, const KRArray<float>& tel1);
    int evalFinalNumQuadWithCurrentTEL_2(ARA_SubMeshData& part, const KRArray<float>& tel0, const KRArray<float>& tel1);
    void updateFreezeBorderFixedTELFlags(ARA_SubMeshData& part, char unused);
    void freezeBorders_initTELFromBorders_Constant(ARA_SubMeshData& part);
    void updateBorderDistanceTriMap(ARA_SubMeshData& part, char unused);
    void freezeBorders_insertBorderTEL_inVarTELMap(ARA_SubMeshData& part);
    // Shortens the lengths near all borders, in the direction across them.
    void calcUVs_sweepCase_updateTEL(ARA_SubMeshData& part);
    // The border distance maps of the sweep mode, one per direction.
    void calcUVs_updateBorderDistanceMap2(ARA_SubMeshData& part);
    static void getDensityCoefFromColor(float& density, const KRColor3ub& color, float minDensity, float maxDensity);
    static void getColorFromDensityCoef(KRColor3ub& color, float density, float minDensity, float maxDensity);
    // 1 applied (or no colours), 2 colour count differs from the vertex
    // count, 0 the replacing mode.
    int calcLocalTargetEdgeLengthFromPolyPainting(ARA_SubMeshData& part);
    static void convertTELToColors(KRArray<KRColor3ub>& colors, const KRArray<float>& tel, float baseTEL,
                                   float minDensity, float maxDensity);
    // False when the file cannot be written.
    bool saveVariableTEL(ARA_SubMeshData& part);
    // False when the file cannot be opened or is malformed.
    static bool readVariableTELFromFile(const KRStringC& path, KRArray<float>& values, KRVariableTELFileInfo& info);

    // ---- Parametrization ----
    // Why a UV variable must end on an integer (its byte in the part's
    // m_calcUVs_integerVarFlags; 0 is a continuous variable).
    static constexpr char INTVARFLAG_BASIC_INTEGER = 1;
    static constexpr char INTVARFLAG_GENUS_REDUCTION_UVVar = 2;
    static constexpr char INTVARFLAG_GENUS_REDUCTION_OffsetVar = 3;
    static constexpr char INTVARFLAG_BASIC_INTEGER_GridPole = 4;
    static constexpr char INTVARFLAG_NOT_FIRST_UV = 5;
    static constexpr char INTVARFLAG_FOR_FREEZE_BORDER = 6;
    // The phase "3CalcUVs": kDone, kFailed when the solve failed or the
    // system was empty, kMissingInput without grad-U directions, kAborted.
    virtual KRPartOutcome computeUVs(ARA_SubMeshData& part);
    // Builds and solves the mixed-integer UV system and writes the part
    // mesh's UVs; the outcomes of computeUVs.
    KRPartOutcome calcUVs_buildAndSolveSystem(ARA_SubMeshData& part);
    // One build and solve of the part's UV system.
    KRPartOutcome calcUVs_buildAndSolveOnce(ARA_SubMeshData& part);
    // Four rows per kept triangle asking grad u and grad v to follow the
    // triangle's grad-U and grad-V directions at the target edge lengths;
    // extraRows only enlarges the reserved capacity.
    void calcUVs_buildGradientEquations(ARA_SubMeshData& part, KRSparseMatrixDyn<double>& rows, KRArray<double>& rhs,
                                        KRArray<double>& weights, int extraRows);
    // The normal system M^T W M, M^T W b of the part's rows: 0, or 1 when the
    // normal matrix has no stored entry. The product reports progress; when
    // abortable, an abort stops it (answering 1).
    int buildMainSquareSystemFromEquationsAndWeights(ARA_SubMeshData& part, bool rhsOnly, bool abortable);
    // Raises every diagonal entry to at least 1e-5.
    static void fixNotSymDefPosSystem(KRSparseMatrix<double>& matrix);
    // Averages the per-row weights (four rows per triangle) over neighbouring
    // triangles, u rows and v rows apart.
    void smoothWeightsMultiplier(ARA_SubMeshData& part, KRArray<double>& weights, int iterations, double selfWeight);
    // The rotation and the UVs of both sides of every edge bloc; true.
    bool computeEdgeBlocsRotations(ARA_SubMeshData& part, KRArray<float>& rotations, KRArray<KRArray<int>>& sideA,
                                   KRArray<KRArray<int>>& sideB, const KRArrayByBlocs<int>& blocEdges,
                                   const KRArrayByBlocs<int>& blocVertices);
    // False when the bloc's two sides cannot be separated.
    bool computeOneEdgeBlocRotation(ARA_SubMeshData& part, int& rotation, KRArray<int>& sideA, KRArray<int>& sideB,
                                    const KRStaticArray<const int>& edges, const KRStaticArray<const int>& vertices);
    void addSnappingIntegerConstraintForFreezeBorder(ARA_SubMeshData& part);
    // The variables the first Gauss conversion replaces in preference; sets
    // the genus-reduction and not-first-UV integer classes. The last two
    // arguments are not read.
    void computeVarsToEliminateInPriorityForExtremityReplaceSystem(ARA_SubMeshData& part, KRArray<int>& priority,
                                                                   const KRArray<ReplaceVarEquation>& unusedEquations,
                                                                   int unusedCount);
    // One value per variable from the solution per unknown; the int is not
    // read.
    void transferSolutionToVars(ARA_SubMeshData& part, KRArray<float>& vars, const KRArray<double>& solution,
                                int unused);
    // One (u, v) per UV of the part mesh's UV set; with mirror, the skipped
    // half takes the mirror image of the solved half. The int is not read.
    void transferSolutionToUVs(ARA_SubMeshData& part, KRArray<KRVec2f>& uvs, const KRArray<double>& solution,
                               bool mirror, int unused);
    // The part mesh's UVs from the solution, the caches that measure or
    // draw them told.
    void calcUVs_writeSolutionToPartUVs(ARA_SubMeshData& part, const KRArray<double>& solution, bool mirror);
    // Appends the mesh vertices of the UV border vertices that lie on integer
    // points; the number appended.
    static int pushUVBorderIntegerVertices(KRArray<int>& vertices, const KRMesh& mesh);
    void calcUVs_releaseMemory(ARA_SubMeshData& part);
    void calcUVs_unReverseUVs(ARA_SubMeshData& part);
    // The rounding handler of the UV solve: weight updates, singular-vertex
    // and curve casting, frozen-border casting, then all remaining integers.
    virtual void onChooseVarsToRound_CalcUVs(KRChooseVarsToRoundEvent<double>& event);
    void calcUVs_ChooseVarsToRound_Step1_UpdateWeights(KRChooseVarsToRoundEvent<double>& event);
    bool calcUVs_ChooseVarsToRound_Step2_CastMVtxAndCrvConstraintsWithSpeedUpSystem(
        KRChooseVarsToRoundEvent<double>& event);
    void calcUVs_ChooseVarsToRound_Step3_CastFreezeBorderUVs(KRChooseVarsToRoundEvent<double>& event);
    void calcUVs_ChooseVarsToRound_Step4_CastAllRemaining(KRChooseVarsToRoundEvent<double>& event);
    // Every integer unknown at once from the quantized T-mesh of the
    // relaxed map; false (logged) when the part cannot be quantized so.
    bool calcUVs_ChooseVarsToRound_CastAllFromTMesh(KRChooseVarsToRoundEvent<double>& event);
    // The local system of the second rounding step: soft rows for the
    // distances between features (and hard constraints with their
    // right-hand sides), the anti-spiral constraints, the constraints turned
    // into local replace equations, and the big round's choice from the
    // local solution.
    void calcUVs_step2_addPairRows(ARA_SubMeshData& part, const KRArray<KRVec2f>& uvs,
                                   KRArray<KRSparseVectorDyn<double>>& constraints, KRArray<double>& rhs);
    void calcUVs_step2_AntiSpiral_addConstraintEquations(KRChooseVarsToRoundEvent<double>& event,
                                                         KRArray<KRSparseVectorDyn<double>>& constraints,
                                                         KRArray<double>& rhs);
    bool calcUVs_step2_applyConstraintEquations(KRChooseVarsToRoundEvent<double>& event,
                                                KRArray<KRSparseVectorDyn<double>>& constraints, KRArray<double>& rhs,
                                                int nCols, KRArray<ReplaceVarEquation>& localEqs,
                                                KRArray<int>& varToLocalEqu, KRArray<int>& castCoefs);
    void calcUVs_step2_fillChoosenIntegerVarsFromLocalSoluce(
        ARA_SubMeshData& part, KRChooseVarsToRoundEvent<double>& event, const KRArray<double>& localSolution,
        const KRArray<int>& varToLocal, const KRArray<ReplaceVarEquation>& localEqs, const KRArray<int>& varToLocalEqu);
    // After the solve of a mirrored part: the features of the mirrored half
    // become the mirror images of the computed half's.
    void symmetrizeSingularVertices(ARA_SubMeshData& part);
    // The change of u (p = 0) or v (p = 1) that the field and the target
    // edge lengths predict along a path of UV vertices.
    void calcDeltaUVOnPathUVFromVFandTEL(ARA_SubMeshData& part, float& delta, KRStaticArray<const int> path, int p);

    // The seam blocs that get fewer relations: a one-edge bloc from a
    // flagged singular vertex to a vertex on no seam gets none, a one-edge
    // untwisted bloc on a partial-pole cut only one end row.
    static constexpr char kSeamBlocPlain = 0;
    static constexpr char kSeamBlocFromFlaggedSingular = 1;
    static constexpr char kSeamBlocPartialPoleCut = 2;
    void calcUVs_groupEdgeBlocs(ARA_SubMeshData& part, KRArrayByBlocs<int>& blocVertices);
    void calcUVs_classifySeamBlocs(ARA_SubMeshData& part, KRArray<char>& kinds,
                                   const KRArrayByBlocs<int>& blocVertices);
    // The offset blocs and their variables; the variable count.
    int calcUVs_setupOffsetVariables(ARA_SubMeshData& part);
    void calcUVs_setupIntegerVars(ARA_SubMeshData& part);
    void calcUVs_addAnchors(ARA_SubMeshData& part);
    void calcUVs_addSeamInteriorEquations(ARA_SubMeshData& part, const KRArray<char>& kinds,
                                          KRArray<KRSparseVectorDyn<double>>& rows);
    void calcUVs_addSeamEndRows(ARA_SubMeshData& part, const KRArray<char>& kinds,
                                KRArray<KRSparseVectorDyn<double>>& rows);

    // The curve blocs: runs of constrained UV edges of one grid direction.
    void setupIntegerVars_forInterpCurvEdges(ARA_SubMeshData& part);
    // Each curve bloc's constant coordinate tied to its reference variable:
    // new replace equations (numbered after existing), constraint rows
    // where a coordinate was already replaced, and the reference variables
    // those rows should eliminate first.
    void buildReplEqu_forInterpCurvEdges(ARA_SubMeshData& part, KRArray<ReplaceVarEquation>& newEqs,
                                         KRSparseMatrixDyn<double>& rows, KRArray<int>& curveVars,
                                         const KRArray<ReplaceVarEquation>& existing,
                                         KRArray<int>& varToReplaceEquIndex);
    // Constrained edges leaving a vertex in the grid direction of the
    // previous one, where no grid pole is, cannot lie on a grid line.
    void calcUVs_excludeUngriddableCurveEdges(ARA_SubMeshData& part);
    // The curve constraints turned into replace equations; false as for
    // calcUVs_eliminateConstraints.
    bool calcUVs_eliminateCurveConstraints(ARA_SubMeshData& part, int& firstNonUnitPivot);

    // The parametrization's steps.
    void calcUVs_setupSeamsAndVariables(ARA_SubMeshData& part, KRArray<char>& seamKinds);
    // False when a conversion failed or gave equations that do not fit the
    // system: nothing of them is kept and the part cannot be solved.
    bool calcUVs_eliminateConstraints(ARA_SubMeshData& part, KRArray<KRSparseVectorDyn<double>>& endRows);
    bool calcUVs_appendGaussEquations(ARA_SubMeshData& part, KRArray<ReplaceVarEquation>& created,
                                      int& firstNonUnitPivot, int nonUnitInCreated);
    void calcUVs_numberUnknowns(ARA_SubMeshData& part);
    KRPartOutcome calcUVs_solve(ARA_SubMeshData& part, KRConstrainedSolver<double>& solver, KRArray<double>& solution);

    // ---- Debug hooks (no dump is written in this system) ----
    void DEBUG_setSaveStepsFolder(const KRStringW& folder);
    void SAVE_STEP(ARA_SubMeshData& part, const KRStringC& name, int index);
    // The part mesh's copy after a step, kept only while the steps are
    // saved: nothing else reads the copies, and each costs a whole mesh.
    static void storeStepCopy(ARA_SubMeshData& part, int step);
    void SAVE_MESHING(ARA_SubMeshData& part);
    void clearChronosAndStats();
    void invalidateRefMeshSOMeshPtr();
    bool DEBUG_checkShrinkedEdgesAndFaces(ARA_SubMeshData& part) const;

    // ---- Quad extraction (defined with the meshing stages) ----
    // Traces the integer grid of the part's UVs into polygons of vertex
    // nodes: kDone or kAborted.
    KRPartOutcome Meshing_A_TricoteQuads(ARA_SubMeshData& part);
    // Traces one polygon from node, leaving in direction dir of triangle's
    // chart at uv; true when a polygon was closed and recorded.
    bool tricoteQuad(ARA_SubMeshData& part, VertexNode* node, int dir, int triangle, KRVec2f uv);
    // One grid unit from node along dir (a direction of triangle's chart);
    // 0 when outNode was reached, else why the walk stopped.
    int goToNextInteger(ARA_SubMeshData& part, VertexNode*& outNode, int& outDir, VertexNode* node, int dir,
                        int& triangle, KRVec2f& uv, bool firstStepFromSeed, bool& sameValue);
    // The traced polygons become the part's result mesh: kDone or kAborted.
    KRPartOutcome Meshing_B_BuildOutputMesh(ARA_SubMeshData& part);
    // Flags the output vertices lying on the part's border edges between two
    // border vertices at reference vertices; in freeze-border mode, removes
    // the inner edges of the border vertices that sit on no reference vertex
    // (nor on an unfrozen edge), so that the n-gon conversion rebuilds the
    // faces along the frozen border. Always 0.
    KRPartOutcome Meshing_B2_DissolveEdges_PartialRetopo(ARA_SubMeshData& part);
    // Closes the result's holes, notches and frozen-border gaps with new
    // faces (thin four-vertex holes by a weld), after splitting the border's
    // butterfly vertices. Always 0.
    int Meshing_C_FixHoles(ARA_SubMeshData& part);
    // The whole extraction of one part, from its integer-grid UVs to its
    // finished result mesh: kDone, kMissingInput without a usable field or
    // seed, kAborted, else the outcome of the failing stage.
    virtual KRPartOutcome computeMeshFromUVs(ARA_SubMeshData& part);
    // Flags the part vertices and edges on the enabled interpolating curves
    // and groups the flagged edges into chains.
    void buildInterpCurvesRefMeshVtxAndEdgFlags_ForMeshing(ARA_SubMeshData& part);
    // Cuts the result along the interpolating curves, then gives it the hard
    // edges of the hard-edge curves and the polygroups of the part mesh.
    void doInterpolatingCurvesStuff(ARA_SubMeshData& part);
    // Relaxes the result towards the field's edge lengths and directions,
    // keeping it on the part surface.
    void applyRelaxPostProcess(ARA_SubMeshData& part);
    // The prescription of the result edge (vertex, otherVertex) seen from
    // vertex.
    void calcPrescribedLenAndDirOnEdgeVertex(ARA_SubMeshData& part, float& minLen, float& maxLen, float& lenWeight,
                                             KRVec3f& dir, float& dirWeight, int vertex, int otherVertex);
    // The isotropic length interval at a result vertex on item; the two
    // ints are not used.
    void _calcPrescribedLenIsotropicallyOnEdgeVertex(ARA_SubMeshData& part, const KRTopoItem& item, float& minLen,
                                                     float& maxLen, int, int);
    // With KeepVertexColors, the part mesh's vertex colours interpolated at
    // the result's vertices.
    void Meshing_transferMaps(ARA_SubMeshData& part);
    // Mirrors and welds outputMesh across each active symmetry axis; 0.
    virtual int doFinalOuputMeshMirroring();

    // ---- Data ----
    KRMesh* inputMesh = nullptr;
    KRMesh refMesh;
    int inputVertexCount = 0;
    KRRefMeshBuilder* refMeshBuilder = nullptr;
    KRCurvatureDirAlgo curvatureDirTemplate;
    KRArray<KRCountedPtr<KRAutoRetopoCurv>> curves;
    // The run's bar; on a thread remeshing a part beside others, the part's.
    KRProgressBarSlot progressBar{nullptr};

    // The options of each phase, their defaults those of the option records
    // (clearInputs sets them again). The run's settings set the options that
    // come from the driver.
    KRSplitOptions splitOptions;
    KRCrossFieldOptions crossFieldOptions;
    KRSizeFieldOptions sizeFieldOptions;
    KRCutGraphOptions cutGraphOptions;
    KRParametrizationOptions parametrizationOptions;
    KRExtractionOptions extractionOptions;
    KRResultOptions resultOptions;
    // The state several phases read; clearInputs gives its defaults.
    // Free the working memory of the smooth-field and UV phases when each
    // ends (on).
    bool releasePhaseMemory;
    // The symmetry mode, set by setSymmetryMode.
    KRStringC symmetryModeStr;
    bool symmetryOn;
    bool mirrorOutputAtEnd;
    bool halfSpaceSymmetry;
    bool symAxis[3];
    // The local field's border directions, the constrained border edges of
    // the UV system, hole fixing and the n-gon-to-quad options of the quad
    // extraction (on).
    bool followBorders;
    // Frozen border vertices get fixed UVs (off).
    bool freezeBorders;
    // The worker bound of the reference-mesh builder's decimation and of the
    // local field; 0 or less: automatic.
    int maxThreadCount;

    // The parts' records by part index, null while a part is not running.
    KRArray<ARA_SubMeshData*> subMeshes;
    KRPartPlans partPlans;
    // The results of the parts ended so far, for the merge.
    KRPartResultMerge partResults;
    KRMesh outputMesh;
    // The parts of the last run whose result stayed damaged, one text each
    // ("Part 3: 2 border loops for 3, 4 faces turned over"), in part order.
    KRArray<KRStringC> damagedParts;
    KRBoolArray usedPolygroups;
    KRBBox3f halfSpaceBox;
    int numThreads = -1;
    KRStringW debugSaveStepsFolder;
    KRStringW debugMeshingStepFolder;
    KRStringW debugRefMeshBuilderFolder;

protected:
    // ---- Phases of the reference-mesh builder and the local field ----
    // The run's input is consumed: the engine hands the remesher a mesh of
    // its own. Fills out; kDone, or kAborted when the build was stopped.
    virtual KRRunOutcome buildRefMeshForAlgo(KRMesh& out, KRMesh& input);
    virtual void cutRefMeshWithInterpolatingCurves(ARA_SubMeshData& part);
    virtual void densifyAroundInterpConstraintIncompatibilities(ARA_SubMeshData& part);
    // The local field of the part's curvature-direction algorithm: kFailed
    // when it has no usable radius, kAborted.
    virtual KRPartOutcome buildCurvaturesForRetopo(ARA_SubMeshData& part, bool symmetry, bool followBorders);

private:
    // The quantities of one cross-field solve.
    struct CrossFieldSolve {
        static constexpr unsigned char kHasUnknown = 1;
        static constexpr unsigned char kDataRow = 2;
        static constexpr unsigned char kWeak = 4;
        static constexpr unsigned char kTrusted = 8;
        static constexpr unsigned char kMirrorCopied = 16;

        bool has(int t, unsigned char role) const;

        bool mix = false;
        int T = 0;
        int E = 0;
        // Triangles that are not mirror-copied.
        int N = 0;
        KRArray<unsigned char> roles;
        KRArray<int> triToUnknown;
        KRArray<int> unknownToTri;
        // One value per angle, per edge jump and per triangle branch.
        KRArray<double> fixedValues;
        KRArray<int> candidates;
    };
    // What one vertex's fan says about the field around it.
    struct VertexTurning {
        double turning = 0.0;
        double cornerAngles = 0.0;
        int index = 0;
    };

    bool startSmoothVFStep();
    void copyLocalFieldOntoMirroredHalf(ARA_SubMeshData& part);
    KRPartOutcome buildPeriodJumpCandidates(ARA_SubMeshData& part, const KRBoolArray& roots,
                                            const KRBoolArray& trusted);
    KRPartOutcome solveSmoothDirections(ARA_SubMeshData& part, bool mix);
    void computeTargetAngles(ARA_SubMeshData& part, CrossFieldSolve& s);
    float crossFieldDataWeight(const ARA_SubMeshData& part, int t) const;
    // False for a triangle without area: its normal, hence its frame and its
    // target angle, mean nothing.
    bool triangleHasArea(const ARA_SubMeshData& part, int t) const;
    // The first triangle with area (0 when none has): the anchor of a field
    // without any trusted triangle.
    int fallbackAnchorTriangle(const ARA_SubMeshData& part) const;
    void assignCrossFieldRoles(ARA_SubMeshData& part, CrossFieldSolve& s);
    void fixStrongTriangles(ARA_SubMeshData& part, CrossFieldSolve& s);
    void buildCrossFieldRows(ARA_SubMeshData& part, CrossFieldSolve& s);
    // The unfolded angles and the targets, which both ways read, and the
    // rounding rounds' rows, once built.
    bool crossFieldAnglesAreFinite(const ARA_SubMeshData& part) const;
    bool crossFieldRowsAreFinite(const ARA_SubMeshData& part) const;
    KRPartOutcome failNonFiniteCrossField(const ARA_SubMeshData& part);
    bool runCrossFieldSolver(ARA_SubMeshData& part, CrossFieldSolve& s, SmoothVFCSData& data);
    // The field in one global solve of the crosses as fourth powers: true
    // with the angles of the unknowns written; false, with a user-log line,
    // when the solve fails or its field cannot hold the part's constraints,
    // and the rounding rounds are to solve the part.
    bool solveCrossFieldGlobally(ARA_SubMeshData& part, CrossFieldSolve& s);
    // The Hermitian system of the crosses, one complex unknown per
    // unknown triangle, by rows.
    void buildPowerFieldSystem(const ARA_SubMeshData& part, const CrossFieldSolve& s,
                               KRSparseMatrixDyn<std::complex<double>>& matrix,
                               KRArray<std::complex<double>>& rhs) const;
    // Why the solved crosses u cannot stand as the part's field (an imposed
    // direction not held, a cross without direction), or null.
    const char* powerFieldFault(const ARA_SubMeshData& part, const CrossFieldSolve& s,
                                const KRArray<std::complex<double>>& u) const;
    // Whether a curve of the user's (not an extracted one, such as a hard
    // edge) runs on the part.
    bool hasUserCurve(const ARA_SubMeshData& part) const;
    // A direction imposed by a curve, a border or the spine, with the data
    // weight that ties the field to it.
    bool hasImposedDirection(const ARA_SubMeshData& part, int t) const;
    void readFinalPeriodJumps(ARA_SubMeshData& part, const CrossFieldSolve& s);
    void mirrorPeriodJumps(ARA_SubMeshData& part, const CrossFieldSolve& s, KRBoolArray& marked);
    double currentFieldAngle(const ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event, int t) const;
    void runCrossFieldRound(KRChooseVarsToRoundEvent<double>& event, bool mix);
    // The rounding errors and classes of every remaining item, or of the
    // items next to the unknowns the last local update reached.
    void classifyAllItems(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event);
    void classifyUpdatedItems(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event);
    void classifyCandidate(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event, int i);
    void classifyWeakTriangle(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event, int t);
    void fixStrongUnknowns(ARA_SubMeshData& part, const KRChooseVarsToRoundEvent<double>& event);
    // Whether the round takes edge class bucket whole after spent; when it
    // does, its members are in the data's bucketMembers and sum is their
    // error sum.
    bool takesEdgeBucketWhole(SmoothVFCSData& data, int bucket, double spent, double& sum);
    int addRoundedEdges(ARA_SubMeshData& part, KRChooseVarsToRoundEvent<double>& event);
    int addRoundedBranches(ARA_SubMeshData& part, KRChooseVarsToRoundEvent<double>& event);
    // False for a vertex on a border or non-manifold edge.
    bool measureVertexTurning(const ARA_SubMeshData& part, int v, VertexTurning& out) const;

    // The working bounds of one pass of the size field.
    struct TELBounds {
        float minW = 0.0f;
        float maxW = 0.0f;
        float pointsPerCircle = 0.0f;
    };
    void setTELRange(ARA_SubMeshData& part) const;
    void sizeTELByCurvature(ARA_SubMeshData& part, const TELBounds& bounds) const;
    // True when the size field is at the quad target or out of corrections;
    // otherwise the bounds take the next correction.
    bool correctTELForQuadCount(ARA_SubMeshData& part, TELBounds& bounds, int& state);
    // One pass of filters, clamp and border values in its own progress
    // level, then the quad-count correction (corrected: the pass must run
    // again) or the least-squares smoothing: kDone, kFailed when the solve
    // failed, kAborted.
    KRPartOutcome filterAndSmoothTEL(ARA_SubMeshData& part, TELBounds& bounds, int& state, bool& corrected);
    // The data weights of the least-squares smoothing, two per triangle.
    void computeTELDataWeights(ARA_SubMeshData& part, KRArray<double>& weights) const;
    // The least-squares tail of the size field: kDone, kFailed when the
    // solve failed, kAborted.
    KRPartOutcome smoothTELByLeastSquares(ARA_SubMeshData& part);
    // The parity of the grad-U jumps along the border-distance path from
    // triangle t to the border triangle b (0 when t is b).
    static int borderPathParity(const ARA_SubMeshData& part, const KRMeshTopoCache& topo, int t, int b);

    // The run's part loop and merge, once the phases are known to exist.
    KRRunOutcome runPartsAndMerge();
    // The finishing stage's steps in the parts' level, in parts.
    float finishingShare() const;
    // The parts' results into outputMesh: false when the run must stop.
    bool mergePartResults();
    // The merged result's vertices onto the finer surface the working mesh
    // was decimated from (the reference mesh builder's projection mesh),
    // then its corners onto the features of that surface (or of the working
    // mesh when it was not decimated) that its faces cut off.
    void projectOutputOnInput();
    void snapOutputOnInputFeatures(const KRMesh& surface);
    // The result's border faces that overhang a notch of the surface's
    // border, dropped.
    void dropOverhangingBorderFaces(const KRMesh& surface);
    bool lockHardEdgeVertices(KRBoolArray& locked) const;
    // What a part remeshed beside others leaves to the run's thread, in part
    // order: the note of its damage and, for a damaged result, solving it
    // again from where its solve started.
    struct DeferredPartEnd;
    // One part remeshed beside others, with its bar and its log lines, and
    // the state of the parts' run side by side.
    struct SideBySidePart;
    struct SideBySideSchedule;
    // computeSubMesh, leaving the part's end to deferred when not null.
    KRPartOutcome computeSubMesh(ARA_SubMeshData& part, DeferredPartEnd* deferred);
    // work inside the part's exception handler: an exception becomes the
    // part's kOutOfMemory or kFailed and its user-log line, and the levels
    // it left open above the current one are closed.
    KRPartOutcome runGuarded(ARA_SubMeshData& part, const std::function<KRPartOutcome()>& work);
    // computeSubMesh's pipeline, inside its exception handler.
    KRPartOutcome runPartPipeline(ARA_SubMeshData& part, DeferredPartEnd* deferred);
    // The threads the run may give its parts side by side (maxThreadCount
    // and the engine's bound); 1 for a run of one part: one after the other.
    int sideBySideThreads() const;
    // The part loops' verdict so far, and the parts' user-log lines.
    struct PartTally {
        bool anyFailed = false;
        bool anyOutOfMemory = false;
        KRPartLogSummary log;
        // The next part in part order, with the check of its result (null
        // when it has none) and the lines it logged.
        void add(const KRPartResultReport* report, KRPartOutcome result, const KRArray<KRStringC>& lines);
    };
    // The parts one after the other: false when the run must stop.
    bool runPartsInTurn(PartTally& tally);
    // The parts side by side on threads, the largest first (a large part
    // started last would keep the run waiting on one thread), and their ends
    // in part order as they become due: false when the run must stop.
    bool runPartsSideBySide(int threads, PartTally& tally);
    // Runs the parts on up to `threads` threads of their own, the run's
    // thread meanwhile reporting progress and ending the due parts: false
    // when the run must stop.
    bool remeshOnThreads(SideBySideSchedule& schedule, int threads);
    // A part on a thread of the parts' own, with its own bar.
    void remeshSideBySide(SideBySidePart& run);
    // The due parts' ends, in part order, as far as the parts are remeshed:
    // false when the run must stop.
    bool endDueParts(SideBySideSchedule& schedule);
    // The deferred end of a part on the run's thread: its outcome.
    KRPartOutcome endSideBySidePart(SideBySidePart& run);
    // Starts the part level's next declared step; true when the run must
    // stop.
    bool startPartStep();
    // Closes the part level and answers result.
    KRPartOutcome endPartLevel(KRPartOutcome result);
    // Goes through the remaining declared steps, closes the part level and
    // answers result.
    KRPartOutcome failPartLevel(KRPartOutcome result);
    // The part loop's verdict over the parts' results.
    static KRRunOutcome runResultFromParts(bool anyFailed, bool anyOutOfMemory);
    // A part whose checked result is damaged is solved again from its UV
    // cutting, another way each time (KRPartResolveWays), while a way is
    // left and the run's work bound allows (and not at all when its UV
    // system was too large to solve twice); the part keeps the result with
    // the fewest problems. kDone, or kAborted.
    // What the ways change on a part, and its solves change too (a solve
    // adds singular or integer vertices), as the cross field left them.
    struct PartSolveStart {
        int targetQuadCount = -1;
        float targetEdgeLength = -1.0f;
        KRArray<int> singularVertices;
        KRArray<int> singularVertexIndex;
        KRArray<unsigned char> singularVertexFlags;
        KRArray<int> uvIntegerVertices;
        int singularIndexSum = 0;
        bool sizeToBorderStrips = false;

        explicit PartSolveStart(const ARA_SubMeshData& part);
        void restore(ARA_SubMeshData& part) const;
    };
    // Then, a part whose result still misses much of its surface is given
    // the split of its own triangles (KRMeshingTriangleSplit), where the
    // run allows it, when the split is whole.
    KRPartOutcome resolveDamagedPart(ARA_SubMeshData& part, const PartSolveStart& start);
    struct DeferredPartEnd {
        bool noteDamage = false;
        std::unique_ptr<PartSolveStart> resolveFrom;
    };
    KRPartOutcome solveAgainOtherWays(ARA_SubMeshData& part, const PartSolveStart& start);
    void solveAsTriangleSplit(ARA_SubMeshData& part);
    // A part too small to remesh (skipBadMesh) gets the split instead of no
    // quads when the split has fewer problems than the missing piece.
    void giveSkippedPartItsTriangleSplit(ARA_SubMeshData& part);
    // The UV cutting, size field, UV solve and quad extraction of a part
    // once more: kDone when a result was built.
    KRPartOutcome rebuildPartFromUVCutting(ARA_SubMeshData& part);
    // Clears damagedParts and sets the run's bound on solving parts again.
    void startResolveBound();
    // Logs a part whose result stays damaged and notes it in damagedParts.
    void noteDamagedPart(const ARA_SubMeshData& part);
    void noteDamagedPart(int partIndex, const KRPartResultReport& report);
    void sharePartCurves();
    void addPointToPiece(KRAutoRetopoCurv& piece, const KRTopoItem& item, int localFace, const KRVec3f& position);
    void closePiece(KRCountedPtr<KRAutoRetopoCurv>& piece, int part);
    // False when a stop was asked meanwhile.
    bool sharePartQuadTargets();
    // Per part whether skipBadMesh will skip it, found from the plans: false
    // when a stop was asked meanwhile.
    bool findSkippedParts(const KRArray<double>& ratios, KRBoolArray& skipped);
    // Part i's mesh, as its record gets it.
    std::unique_ptr<KRMesh> makePartMesh(long long i) const;
    // The reference-mesh build: its own result, or kOutOfMemory when memory
    // ran out during it.
    KRRunOutcome buildRefMesh();

    // Triangles the parts of this run may still solve again (the bound of
    // resolveDamagedPart, set by the part loop).
    long long m_resolveTrianglesLeft = 0;
    // Triangles the small parts may still solve again once the bound above
    // is spent, and the most triangles a part has to count as small.
    long long m_smallResolveTrianglesLeft = 0;
    long long m_smallPartTriangles = 0;
    // The bound a way of solving a part of cost triangles again draws on;
    // nullptr when both are spent.
    long long* resolveBoundFor(long long cost);
};
