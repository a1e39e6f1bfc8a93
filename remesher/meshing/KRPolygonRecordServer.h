#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

class KRBoolArray;
struct ARA_SubMeshData;
struct VertexNode;

// The recording of the loops the quad tracer closes as polygons of node ids
// in the part's polygon store (ARA_SubMeshData::tracedPolygons): traced
// directions are marked on the loop's nodes, the two nodes of a step that
// made no progress are merged, spikes (a side walked out and straight back)
// are cut off as quads, and loops still too large are cut into quads. A node
// is named by its merged id when it has one, else by its id.
class KRPolygonRecordServer {
public:
    // Records a traced loop: nodes with, per position k, the direction that
    // left node k, the triangle of that direction's chart and whether the
    // step from node k to node k + 1 ended on the value it started from. The
    // lists are consumed.
    static void ADD_POLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes, KRArray<int>& directions,
                         KRArray<int>& triangles, KRArray<char>& sameValue);
    // Records the loop as one polygon, taken back at once when it folds on
    // itself (the id two positions on equals an id).
    static void BASIC_ADD_POLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes);
    // Records positions from..to (cyclic, both included, taken modulo the
    // loop length) as one polygon; with marks, marks the positions of the
    // range but its two ends (marks grows as needed).
    static void CYCLIC_ADD_POLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes, int from, int to,
                                KRBoolArray* marks);
    // Removes the marked positions, keeping the order of the others.
    static void CYCLIC_RMV_VERTEXNODES(KRArray<VertexNode*>& nodes, const KRBoolArray& marks);
    // Records the loop as the quads buildQuadsFromNGon_Tricotage cuts off and
    // the rest of the loop as one more polygon.
    static void BASIC_ADD_POLY_USING_QUADS_ONLY(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes);
    // Cuts quads off the loop, each time the one whose closing side (entries
    // i and i + 3) is shortest, until 4 entries or fewer remain: 1 then, 0
    // when no cut could be chosen (no finite side). positions go with the
    // loop's entries and shrink with it.
    static int buildQuadsFromNGon_Tricotage(KRArray<int>& quads, KRArray<int>& loop, KRArray<KRVec3f>& positions);
    // Queues the collapse of a thin quad's short diagonal onto its far end:
    // when one diagonal's squared length is below a ninth of the other's and
    // below maxSquaredLength, every corner around its first vertex is queued
    // with the diagonal's other vertex as target. 1 when queued, else 0.
    static int closeQuadByTargetWeld(KRArray<int>& weldCorners, KRArray<int>& weldTargets, const KRArray<int>& quad,
                                     const KRStaticArray<const KRVec3f>& positions,
                                     const KRArrayByBlocs<int>& vertexCorners, float maxSquaredLength);
    // A recorded polygon names the same seed nodes, position by position
    // (see the tracer: two seeds may close the same polygon).
    static bool searchExistingFace(const ARA_SubMeshData& part, const KRArray<VertexNode*>& nodes);

private:
    static void recordIds(ARA_SubMeshData& part, const KRArray<int>& ids);
    static void numberAndMarkTraced(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes, const KRArray<int>& directions,
                                    const KRArray<int>& triangles);
    static void mergeZeroProgressSteps(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes, KRArray<int>& triangles,
                                       KRArray<char>& sameValue);
    static void recordLoop(ARA_SubMeshData& part, KRArray<VertexNode*>& nodes);
};
