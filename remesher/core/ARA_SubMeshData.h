#pragma once

#include "KRArray.h"
#include "KRArrayByBlocs.h"
#include "KRAutoRetopoCurv.h"
#include "KRBoolArray.h"
#include "KRCountedPtr.h"
#include "KRMesh.h"
#include "KRPartResultReport.h"
#include "KRSparseMatrix.h"
#include "KRSparseMatrixDyn.h"
#include "KRTopoItem.h"
#include "KRVec2f.h"
#include "KRVec3f.h"
#include "ReplaceVarEquation.h"

class KRAutoRetopoAlgo;
class KRCurvatureDirAlgo;
template <typename T>
class KRConstrainedSolver;
class KRMeshTopoCache;
struct SmoothVFCSData;
struct VertexNode;
struct VertexNodeChains;

// Everything the remesher knows about one connected part of its working
// reference mesh: the part mesh and its step copies, its curve pieces, its
// quad budget, its curvature-direction algorithm, and the inputs, outputs and
// working arrays of every phase of the part pipeline. Each phase writes its
// own group of fields and reads those of earlier phases: the record is the
// only channel between phases.
//
// The record owns inputRefMesh, the step copies, curvatureDirAlgo, resultMesh
// and every array; it shares its curves. fbVtxFlags, smoothVFCSData,
// roundingContext and meshingMeshArrays point into data owned elsewhere and
// are never freed here. Records are not copied: the copy constructor makes an
// empty record bound to the same owner.
//
// Per-triangle and per-edge arrays are indexed by the triangles and edges of
// the part mesh, a triangle mesh (face f has the corners 3f, 3f+1, 3f+2).
struct ARA_SubMeshData {
    static constexpr int kNumSteps = 5;

    // The solve in progress, while a constrained solve of this part runs.
    struct RoundingContext {
        KRConstrainedSolver<double>* solver = nullptr;
        const KRArray<int>* unknownToVar = nullptr;
        const KRArray<int>* varToUnknown = nullptr;
        const KRArray<int>* integerVarOfUnknown = nullptr;
        // The cross-field solve's fixed value of every angle, jump and branch.
        KRArray<double>* fixedValues = nullptr;
    };

    explicit ARA_SubMeshData(KRAutoRetopoAlgo* owner);
    ARA_SubMeshData(const ARA_SubMeshData& other);
    ARA_SubMeshData& operator=(const ARA_SubMeshData&) = delete;
    ~ARA_SubMeshData();

    KRMesh* getInputRefMesh() const { return inputRefMesh; }
    // Slot s of the step copies for 0 <= s <= 4, else null.
    KRMesh* getRefMeshForAlgoStep(int s) const;
    // Replaces the copy in slot s (0 <= s <= 4) by a fresh copy of the part
    // mesh; nothing for another slot or without a part mesh.
    void storeRefMeshCopyAtStep(int s);

    // ---- Driver ----
    KRAutoRetopoAlgo* algo = nullptr;
    int partIndex = -1;
    KRMesh* inputRefMesh = nullptr;
    // After the split (0), the local field (1), the smooth field (2), the
    // size field (3) and the UV solve (4).
    KRMesh* refMeshAtStep[kNumSteps] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    KRArray<KRCountedPtr<KRAutoRetopoCurv>> curves;
    int targetQuadCount = -1;
    float targetEdgeLength = -1.0f;
    KRMesh resultMesh;

    // ---- Symmetry by charts ----
    bool symInfoValid = false;
    int symMirrorChart = -1;
    int symInfoFaceCount = -1;
    int symInfoSide = -1;

    // ---- Freeze-border cache ----
    bool fbCacheBuilt = false;
    bool hasUnfrozenEdges = false;
    KRBoolArray unfrozenEdges;
    // The values of the part mesh's "FB_vtxFlags" map; null without one.
    const unsigned char* fbVtxFlags = nullptr;

    // ---- Curvature directions ----
    KRCurvatureDirAlgo* curvatureDirAlgo = nullptr;

    // ---- Solve state ----
    bool denoisedAfterCalcVF = false;
    // 1 while the cross-field solve runs, 2 while the UV solve runs.
    int currentSolveKind = 0;

    // ---- Smooth cross field ----
    KRBoolArray vfValidTrisInterp;
    KRBoolArray vfValidTris;
    int vfValidTrisCount = 0;
    KRArray<unsigned char> vfTriFlagsMix;
    int vfMixCounts[4] = {0, 0, 0, 0};
    KRArrayByBlocs<int> smoothVFBlocs;
    KRArray<int> smoothVFBlocOfTri;
    KRBoolArray smoothVFSymFlagsInterp;
    KRBoolArray smoothVFSymFlags;
    KRArray<int> potentialPJEdges;
    KRBoolArray potentialPJEdgeFlags;
    KRArray<double> triTargetAngles;
    KRArray<KRVec3f> triRefDirs;
    KRArray<KRVec3f> triRefDirsOrtho;
    // 0..2, 255 when no edge matched the mirror.
    KRArray<unsigned char> triRefEdge;
    KRArray<float> triRefEdgeLength;
    KRArray<float> adjRefDirAngles;
    KRSparseMatrixDyn<double> smoothVFMatrix;
    KRArray<double> smoothVFRhs;
    KRArray<double> smoothVFSolution;
    KRArray<int> smoothVFVarIndex;
    KRArray<float> triFieldAngles;
    KRArray<int> edgePeriodJumps;
    SmoothVFCSData* smoothVFCSData = nullptr;
    KRArray<int> singularVertices;
    KRArray<int> singularVertexIndex;
    KRArray<unsigned char> singularVertexFlags;
    KRArray<int> uvIntegerVertices;
    int singularIndexSum = 0;
    double smoothVFChronos[4] = {0.0, 0.0, 0.0, 0.0};
    int smoothVFStats[4] = {0, 0, 0, 0};

    // ---- UV cutting ----
    KRArray<int> cutEdgeList;
    KRBoolArray cutEdges;
    KRArray<int> genusCutEdges;
    KRBoolArray genusCutEdgeFlags;
    KRArray<int> extraCutEdges;
    KRBoolArray extraCutEdgeFlags;
    KRArray<int> partialPoleVertices;

    // ---- UV seams ----
    KRArray<int> edgeBlocJunctions;
    KRArrayByBlocs<int> edgeBlocs;
    KRArray<KRArray<int>> edgeBlocSideAUVs;
    KRArray<KRArray<int>> edgeBlocSideBUVs;
    KRArray<float> edgeBlocRotations;
    KRArray<int> offsetEdgeBlocs;
    KRArray<int> edgeBlocOffsetVar;

    // ---- Size field ----
    float baseTEL = -1.0f;
    float baseTELU = -1.0f;
    float baseTELV = -1.0f;
    float minTEL = -1.0f;
    float maxTEL = -1.0f;
    // Target edge lengths along the triangle's U (0) and V (1) directions.
    KRArray<float> triTEL[2];
    KRArray<float> borderDistTri;
    KRArray<int> borderDistNextTri;
    KRArray<int> borderDistCorner;
    KRArray<float> borderDistEdgeLength;
    KRArray<float> sweepTEL;
    // The sweep mode's border distance maps, per direction (0 U, 1 V): the
    // distance, the triangle one step closer and the border corner reached.
    KRArray<float> borderDistDirTri[2];
    KRArray<int> borderDistDirPrevTri[2];
    KRArray<int> borderDistDirCorner[2];

    // ---- UV system ----
    KRBoolArray symmetrySkipTris;
    int symmetrySkipTriCount = 0;
    bool uvSymmetric = false;
    KRBoolArray edgeUseFollowsGradU;
    KRBoolArray fixedTELTrisU;
    KRBoolArray fixedTELTrisV;
    KRArray<KRVec2f> triGradUDir;
    KRArray<KRVec2f> triGradVDir;
    KRArray<int> triGradUChoice;
    KRArray<int> edgeJumpsForGradU;
    KRSparseMatrixDyn<double> uvStep2Matrix;
    KRArray<double> uvStep2Weights;
    KRArray<int> uvStep2Aux;
    KRBoolArray uvStep2Flags;
    KRArray<double> uvStep2Rhs;
    int uvStep2ConstantColumn = -1;
    int uvStep2FirstPairColumn = -1;
    KRArray<ReplaceVarEquation> replaceEquations;
    KRArray<int> varToReplaceEquIndex;
    int fixedZeroEquCount = 0;
    KRArray<int> constrainedEdges;
    KRArray<unsigned char> constrainedEdgeFlags;
    KRArrayByBlocs<int> interpCurvEdgeBlocs;
    KRArray<int> interpCurvBlocRefVar;
    KRArray<char> interpCurvBlocCoord;
    KRArray<unsigned char> interpCurvUVEdgeKind;
    KRBoolArray interpCurvExcludedEdges;
    RoundingContext roundingContext;
    // One byte per UV variable, 0 = continuous.
    KRArray<char> m_calcUVs_integerVarFlags;
    KRArray<int> integerCastCoefs;
    int integerCastRaisedCount = 0;
    KRSparseMatrixDyn<double> uvSystemMatrix;
    KRSparseMatrix<double> uvSystemMatrixByColumns;
    // The variables whose replace equations are long stay columns of
    // uvSystemMatrix after its unknowns; line j is column (unknown count + j)
    // over the unknowns.
    KRSparseMatrixDyn<double> uvSystemColumnExpansions;
    KRArray<double> uvSystemRhs;
    KRArray<double> uvSystemWeights;
    KRArray<int> triFirstEquation;
    KRArray<int> varToUnknown;
    KRArray<int> unknownToVar;
    KRSparseMatrix<double> uvSquareMatrix;
    KRArray<double> uvSquareRhs;
    // The entries of the largest normal matrix (upper triangle) a UV solve
    // of the part built: what solving the part again would cost.
    long long uvNormalMatrixEntries = 0;
    int calcUVs_roundingStep = 0;
    int integerUnknownCount = 0;
    int uvExtraStat = 0;
    int gradientEquationCount = 0;
    double calcUVsChronos[4] = {0.0, 0.0, 0.0, 0.0};
    int calcUVsStats[4] = {0, 0, 0, 0};

    // ---- Quad extraction ----
    // Valid during the extraction only.
    const void* meshingMeshArrays[9] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr};
    KRArray<unsigned char> meshingTriFlags;
    KRArray<int> meshingTriNodes;
    KRArray<int> meshingTriNodesAux;
    float meshingSnapTolerance = 0.0f;
    KRArray<VertexNode*> vertexNodes;
    KRArray<KRTopoItem> meshingTopoItems;
    KRArray<int> resultToRefVertex;
    KRArray<float> meshingFloats;
    KRBoolArray meshingFlags;
    KRArray<int> meshingLists[4];
    KRArray<int> meshingExtraList;
    KRBoolArray meshingBoolArrays[4];
    KRArrayByBlocs<int> curvesBlocsA;
    KRArrayByBlocs<int> curvesBlocsB;
    KRArray<int> curvesLists[2];
    KRBoolArray curvesFlags;
    KRArrayByBlocs<int> curvesBlocsC;
    KRArray<int> curvesListC;
    KRBoolArray curvesFlags2;

    // ---- Meshing block: the data the quad-extraction stages share ----
    // Pointers into the part mesh, its current UV set and its topology
    // cache, set at the start of every extraction; never freed here.
    const KRArray<KRVec3f>* partMeshPositions = nullptr;
    const KRVec2f* partMeshUVs = nullptr;
    const KRArray<int>* partMeshTriVertices = nullptr;
    const KRArray<int>* partMeshTriUVVertices = nullptr;
    KRMeshTopoCache* partMeshTopoCache = nullptr;
    const KRArray<int>* partMeshCornerEdges = nullptr;
    const KRArray<int>* partMeshEdgeVertices = nullptr;
    const KRArrayByBlocs<int>* partMeshVtxToCorners = nullptr;
    // Objects of one extraction run, owned by the run: they dangle once the
    // extraction returns.
    KRArray<VertexNode*>* nodeStack = nullptr;
    VertexNodeChains* triNodeChains = nullptr;
    KRArrayByBlocs<int>* tracedPolygons = nullptr;
    // Per part triangle: 0 not yet known, 1 UV orientation reversed, 2 not.
    KRArray<unsigned char> triUVReversed;
    float snapTolerance = 0.0f;
    bool collectFrozenBorderNodes = false;
    // Per output vertex; the direction neighbours in the order +U, +V, -U, -V.
    KRArray<KRTopoItem> outVtxRefItems;
    KRArray<int> outVtxDirNeighbours[4];
    KRArray<int> outVtxRefTriangle;
    KRBoolArray outVtxOnInterpCurves;
    KRBoolArray outVtxOpenFlags;
    KRBoolArray outVtxBorderFlags;
    // Per reference vertex: the output vertex placed at it, -1.
    KRArray<int> refVtxToOutVtx;
    KRBoolArray refVtxOnInterpCurves;
    KRBoolArray refEdgOnInterpCurves;
    // The interpolating curves as chains of part edges: 0 edges flagged
    // means the part has no interpolating curve.
    int refEdgOnInterpCurvesCount = 0;
    KRArrayByBlocs<int> interpChainEdges;
    // A closed chain lists its first vertex again at the end.
    KRArrayByBlocs<int> interpChainVertices;
    // Per part edge: its chain (-1 none), its place in the chain's edge
    // block, and whether its first vertex is the chain vertex at that place.
    KRArray<int> refEdgChainIndex;
    KRArray<int> refEdgChainPos;
    KRBoolArray refEdgChainForward;
    // Per result edge: it follows an interpolating curve.
    KRBoolArray outEdgOnInterpCurves;
    // What the check of the finished result found.
    KRPartResultReport resultReport;
};
