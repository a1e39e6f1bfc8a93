#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

#include <functional>

struct ARA_SubMeshData;
struct VertexNode;

// Creation, lookup, snapping and release of the vertex nodes of a quad
// extraction run (the chains of ARA_SubMeshData::triNodeChains), and the
// cached UV orientation of the part triangles.
class KRVertexNodeServer {
public:
    // Which nodes a lookup may answer (see findExistingVertexNode).
    using NodeFilter = std::function<bool(const VertexNode&)>;

    // A new node of triangle at position and uv: no reference item, no id,
    // no flags, no links; chained into triangle and pushed on the node stack
    // when the run has one.
    static VertexNode* pushNewVertexNode(ARA_SubMeshData& part, int triangle, const KRVec3f& position,
                                         const KRVec2f& uv);
    // A node on the frozen border vertex: item (vertex), frozen-border and
    // border flags; chained into triangle, never pushed on the node stack.
    static VertexNode* pushNewVertexNode_ForFreezeBorder(ARA_SubMeshData& part, int triangle, int vertex,
                                                         const KRVec3f& position, const KRVec2f& uv);

    // The first node of triangle's chain whose position differs from
    // position by less than tolerance on each axis. With widen the search
    // goes on, each triangle searched once, to the triangle across the edge
    // of cornerOfEdge (when it is at least 0 and the edge has two triangles)
    // and then to the triangles around the triangle's three vertices. Null
    // when nothing matches.
    static VertexNode* findExistingVertexNode(ARA_SubMeshData& part, int triangle, int cornerOfEdge,
                                              const KRVec3f& position, bool widen, float tolerance);
    // The same search answering only nodes that accept approves: a walk uses
    // it so that a node of a triangle merely near the arrival point (a sheet
    // folded back within the tolerance) is never taken for it.
    static VertexNode* findExistingVertexNode(ARA_SubMeshData& part, int triangle, int cornerOfEdge,
                                              const KRVec3f& position, bool widen, float tolerance,
                                              const NodeFilter& accept);

    // Ties the node to the nearest edge of its triangle closer (squared)
    // than the triangle's entry of triangleAreas / 100000; the earlier edge
    // on a tie. The position does not change.
    static void snapVertexNodeOnTopoItems(ARA_SubMeshData& part, VertexNode* node, const KRArray<float>& triangleAreas);
    // Moves the node exactly onto the nearest vertex of its triangle closer
    // (squared) than maxSquaredDistance, and ties it to it; the earlier
    // corner on a tie. Nothing for a node without triangle.
    static void snapVertexNodeOnTopoItems_PostTricotage(ARA_SubMeshData& part, VertexNode* node,
                                                        double maxSquaredDistance);
    // Frees every node of every chain and empties the chains; empties the
    // node stack while it exists. The chain record must exist.
    static void releaseAllVertexNodes(ARA_SubMeshData& part);

    // The UV orientation of triangle is reversed (negative UV area; a zero
    // area is not reversed), cached in ARA_SubMeshData::triUVReversed.
    static bool getTriIsReversed(ARA_SubMeshData& part, int triangle);

private:
    static VertexNode* searchChain(const ARA_SubMeshData& part, int triangle, const KRVec3f& position, float tolerance,
                                   const NodeFilter* accept);
    static VertexNode* createChainedNode(ARA_SubMeshData& part, int triangle, const KRVec3f& position,
                                         const KRVec2f& uv);
};
