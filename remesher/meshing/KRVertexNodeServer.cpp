/*
 * Makes, finds, snaps and frees the grid nodes of a part, which live in one linked chain per
 * triangle. Lookups compare positions within a tolerance, first in the node's own triangle and on
 * request in the triangles around it, so that a point reached from two sides can resolve to one
 * node. Snapping ties a node to a nearby edge or vertex of its triangle. The part's chain record
 * has to exist before nodes are created or looked up, and releasing empties it together with the
 * node stack. The UV orientation of triangles is computed on demand and cached in the part.
 */
#include "remesher/meshing/KRVertexNodeServer.h"

#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRSegment.h"
#include "framework/math/KRVec3d.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRExactGeomServer.h"
#include "remesher/meshing/KRMeshingPartView.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

#include <cmath>

namespace {

bool isWithin(const KRVec3f& a, const KRVec3f& b, float tolerance) {
    // The comparison is strict on each axis, so a tolerance of 0 matches nothing, not even the
    // same point, and a NaN coordinate never matches.
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

}  // namespace

VertexNode* KRVertexNodeServer::createChainedNode(ARA_SubMeshData& part, int triangle, const KRVec3f& position,
                                                  const KRVec2f& uv) {
    VertexNode* node = new VertexNode();
    node->position = position;
    node->triangle = triangle;
    node->uv = uv;
    // From here the chain owns the node; triangle must be a valid index into the chains.
    part.triNodeChains->insert(node, triangle);
    return node;
}

VertexNode* KRVertexNodeServer::pushNewVertexNode(ARA_SubMeshData& part, int triangle, const KRVec3f& position,
                                                  const KRVec2f& uv) {
    VertexNode* node = createChainedNode(part, triangle, position, uv);
    if (part.nodeStack != nullptr) {
        // The stack only borrows the pointer, as the chain is what frees the node.
        part.nodeStack->push_back(node);
    }
    return node;
}

VertexNode* KRVertexNodeServer::pushNewVertexNode_ForFreezeBorder(ARA_SubMeshData& part, int triangle, int vertex,
                                                                  const KRVec3f& position, const KRVec2f& uv) {
    VertexNode* node = createChainedNode(part, triangle, position, uv);
    node->refItem.type = kKRTopoItemVertex;
    node->refItem.index = vertex;
    node->flags = VertexNode::kFrozenBorder | VertexNode::kOnPartBorder;
    return node;
}

VertexNode* KRVertexNodeServer::searchChain(const ARA_SubMeshData& part, int triangle, const KRVec3f& position,
                                            float tolerance, const NodeFilter* accept) {
    // New nodes go to the head of a chain, so among several matches the one inserted last is
    // returned.
    for (VertexNode* node = part.triNodeChains->chains[triangle]; node != nullptr; node = node->next) {
        if (isWithin(node->position, position, tolerance) && (accept == nullptr || (*accept)(*node))) {
            return node;
        }
    }
    return nullptr;
}

VertexNode* KRVertexNodeServer::findExistingVertexNode(ARA_SubMeshData& part, int triangle, int cornerOfEdge,
                                                       const KRVec3f& position, bool widen, float tolerance) {
    return findExistingVertexNode(part, triangle, cornerOfEdge, position, widen, tolerance, NodeFilter());
}

VertexNode* KRVertexNodeServer::findExistingVertexNode(ARA_SubMeshData& part, int triangle, int cornerOfEdge,
                                                       const KRVec3f& position, bool widen, float tolerance,
                                                       const NodeFilter& accept) {
    if (triangle < 0) {
        return nullptr;
    }
    // An empty filter becomes null here, because calling an empty std::function throws.
    const NodeFilter* filter = accept ? &accept : nullptr;
    if (VertexNode* hit = searchChain(part, triangle, position, tolerance, filter)) {
        return hit;
    }
    if (!widen) {
        return nullptr;
    }
    const KRMeshingPartView view(part);
    const int across = cornerOfEdge >= 0 ? view.triangleAcross(triangle, cornerOfEdge) : -1;
    if (across >= 0 && across != triangle) {
        if (VertexNode* hit = searchChain(part, across, position, tolerance, filter)) {
            return hit;
        }
    }
    // A triangle around two of the corners is searched twice, which finds
    // nothing the first search did not: a list of the triangles seen cost a
    // search of that list per triangle, at the apex of a fan of 100,000
    // triangles seconds a node, and no stop was heard meanwhile.
    for (int k = 0; k < 3; ++k) {
        for (const int corner : view.cornersAround(view.vertexOf(triangle, k))) {
            // Corners are numbered three to a triangle, so corner 14 belongs to triangle 4.
            const int around = corner / 3;
            if (around == triangle || around == across) {
                continue;
            }
            if (VertexNode* hit = searchChain(part, around, position, tolerance, filter)) {
                return hit;
            }
        }
    }
    return nullptr;
}

void KRVertexNodeServer::snapVertexNodeOnTopoItems(ARA_SubMeshData& part, VertexNode* node,
                                                   const KRArray<float>& triangleAreas) {
    const KRMeshingPartView view(part);
    const int triangle = node->triangle;
    // Area grows with the square of length, as the squared distance does, so the test does not
    // depend on the mesh scale. An area of 2 gives a limit of 0.00002.
    float limit = triangleAreas[triangle] / 100000.0f;
    for (int k = 0; k < 3; ++k) {
        const KRSegment edge(view.position(view.vertexOf(triangle, k)),
                             view.position(view.vertexOf(triangle, (k + 1) % 3)));
        KRVec3f nearest;
        const float distance = KRBasicGeom::sqrDistPointSegment(node->position, edge, nearest);
        const int edgeIndex = view.edgeOf(triangle, k);
        if (distance < limit && edgeIndex >= 0) {
            node->refItem.type = kKRTopoItemEdge;
            node->refItem.index = edgeIndex;
            // Lowering the limit lets a later edge win only when it is strictly nearer. With no
            // edge in reach the node keeps the reference item it had.
            limit = distance;
        }
    }
}

void KRVertexNodeServer::snapVertexNodeOnTopoItems_PostTricotage(ARA_SubMeshData& part, VertexNode* node,
                                                                 double maxSquaredDistance) {
    if (node->triangle < 0) {
        return;
    }
    const KRMeshingPartView view(part);
    double distances[3];
    // All three distances are taken before the snap, because the loop below moves the node:
    // measured there, later corners would be compared with the snapped position. Squared distances
    // 3, 1, 2 under a limit of 4 snap first to corner 0, then to corner 1, where the node stays.
    for (int k = 0; k < 3; ++k) {
        distances[k] =
            KRVec3d(node->position).squaredDistance(KRVec3d(view.position(view.vertexOf(node->triangle, k))));
    }
    double limit = maxSquaredDistance;
    for (int k = 0; k < 3; ++k) {
        if (distances[k] < limit) {
            const int vertex = view.vertexOf(node->triangle, k);
            node->position = view.position(vertex);
            node->refItem.type = kKRTopoItemVertex;
            node->refItem.index = vertex;
            limit = distances[k];
        }
    }
}

void KRVertexNodeServer::releaseAllVertexNodes(ARA_SubMeshData& part) {
    part.triNodeChains->releaseAllNodes();
    if (part.nodeStack != nullptr) {
        // The stack's pointers refer to nodes just deleted, so it has to be emptied too.
        part.nodeStack->clear();
    }
}

bool KRVertexNodeServer::getTriIsReversed(ARA_SubMeshData& part, int triangle) {
    const bool cachable = triangle < part.triUVReversed.size();
    // A cached 1 means reversed and 2 not reversed; other values mean not yet computed. Nothing
    // here resets an entry, so it must be cleared when the triangle's UVs change. A triangle past
    // the end of the cache is computed on each call.
    if (cachable && (part.triUVReversed[triangle] == 1 || part.triUVReversed[triangle] == 2)) {
        return part.triUVReversed[triangle] == 1;
    }
    const KRMeshingPartView view(part);
    const bool reversed =
        KRExactGeomServer::orient2d(view.uvOf(triangle, 0), view.uvOf(triangle, 1), view.uvOf(triangle, 2)) < 0;
    if (cachable) {
        part.triUVReversed[triangle] = reversed ? 1 : 2;
    }
    return reversed;
}
