#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMeshTopoCache;
struct VertexNode;
struct VertexNodeChains;

// The working data of the quad extraction (computeMeshFromUVs): the
// integer-grid tracing, the output build, the interpolating-curve chains,
// the hole fixing, the border completion and the relaxation. Written and
// read by that phase only; the result it builds is the part's
// ARA_ResultState.
//
// The first group is the working storage the record keeps for the
// extraction, emptied by clearComputeMeshFromUVsOutputs; only that clear
// and the memory accounting touch most of it. The meshing block is set up
// anew by every extraction run.
struct ARA_ExtractionState {
    // Pointers into the part mesh's arrays; valid during the extraction only.
    const void* meshingMeshArrays[9] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr};
    KRArray<unsigned char> meshingTriFlags;
    KRArray<int> meshingTriNodes;
    KRArray<int> meshingTriNodesAux;
    // Never written or read.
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
    // cache, set at the start of every extraction (KRMeshingBlockServer);
    // never freed here.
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
};
