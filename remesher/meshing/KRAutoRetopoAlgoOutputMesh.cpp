/*
 * Turns the traced node chains of a part into the vertices and faces of its result mesh. Node ids
 * serve directly as output vertex indices, with the unreached frozen border vertices numbered
 * after them. Merged nodes are first reduced to one representative id, and that table then drives
 * the reference-vertex map, the polygon corners and the neighbour links, so all three agree. Nodes
 * are recorded, then released, and only then do the polygons move into the result mesh.
 */
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRVertexNodeServer.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

namespace {

// Visits every node of every chain, triangle by triangle in index order.
template <typename Visit>
void forEachNode(const VertexNodeChains& chains, Visit visit) {
    for (VertexNode* head : chains.chains) {
        for (VertexNode* node = head; node != nullptr; node = node->next) {
            visit(*node);
        }
    }
}

// Per node id, the id of the node it finally stands for: merges are
// followed to their end, so that a node merged into a node merged later
// still names a vertex that has faces. A cycle of merges resolves to the
// node at which it closes.
KRArray<int> resolveMergedIds(const VertexNodeChains& chains) {
    const int count = chains.nodeCount;
    // -1 means the node stands for itself. A merge whose target lies outside the id range is
    // dropped here, so the walk below can index without further checks.
    KRArray<int> mergedInto(count, -1);
    forEachNode(chains, [&](const VertexNode& node) {
        if (node.id >= 0 && node.id < count && node.mergedId >= 0 && node.mergedId < count) {
            mergedInto[node.id] = node.mergedId;
        }
    });
    KRArray<int> representative(count, -1);
    KRArray<char> onPath(count, 0);
    KRArray<int> path;
    for (int i = 0; i < count; ++i) {
        path.clear();
        int j = i;
        // The walk ends at an id already resolved, at one that is not merged, or at one already on
        // this path. With merges 0 to 2 and 2 to 5, starting at 0 collects 0 and 2, stops at 5 and
        // gives all three the representative 5.
        while (representative[j] < 0 && mergedInto[j] >= 0 && onPath[j] == 0) {
            onPath[j] = 1;
            path.push_back(j);
            j = mergedInto[j];
        }
        // In a cycle 1 to 3 to 1, the walk from 1 comes back to 1, which is on the path but
        // unresolved, so 1 becomes the root of both.
        const int root = representative[j] >= 0 ? representative[j] : j;
        representative[j] = root;
        for (const int k : path) {
            representative[k] = root;
            onPath[k] = 0;
        }
    }
    return representative;
}

int outputVertexOf(const VertexNode& node, const KRArray<int>& representative) {
    // A node without an id of its own is looked up through the node it was merged into; -1 comes
    // back when neither gives an id in range.
    const int id = node.id >= 0 ? node.id : node.mergedId;
    return id >= 0 && id < representative.size() ? representative[id] : -1;
}

void mapReferenceVertices(ARA_SubMeshData& part, const KRArray<int>& representative) {
    part.refVtxToOutVtx.clear();
    part.refVtxToOutVtx.resize(part.inputRefMesh->getNumVertices(), -1);
    forEachNode(*part.triNodeChains, [&](const VertexNode& node) {
        const int vertex = node.refItem.index;
        const int out = outputVertexOf(node, representative);
        if (node.refItem.type == kKRTopoItemVertex && out >= 0 && vertex >= 0 && vertex < part.refVtxToOutVtx.size()) {
            // When several nodes sit on the same reference vertex, the last one visited wins.
            // Entries left at -1 tell addMissedFrozenBorderVertices which vertices no node
            // reached.
            part.refVtxToOutVtx[vertex] = out;
        }
    });
}

// The frozen border vertices of the part that no grid node reached become
// extra output vertices, in boundary-loop order.
void addMissedFrozenBorderVertices(ARA_SubMeshData& part, int nodeCount, KRArray<KRVec3f>& positions,
                                   KRArray<KRTopoItem>& items) {
    if (part.fbVtxFlags == nullptr) {
        return;
    }
    positions.reserve(100);
    items.reserve(100);
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshChartsCache& charts = KRMeshingBlockServer::getBoundaryLoops(mesh);
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (const int vertex : loops.items) {
            if (vertex < 0 || vertex >= part.refVtxToOutVtx.size() || part.fbVtxFlags[vertex] != 1 ||
                part.refVtxToOutVtx[vertex] != -1) {
                continue;
            }
            // The index must be taken before the push below: with 500 nodes the first extra vertex
            // is 500 and the next 501. Filling the entry also keeps a vertex met twice in the
            // loops from being added twice.
            part.refVtxToOutVtx[vertex] = nodeCount + static_cast<int>(positions.size());
            positions.push_back(mesh.getPositions()[vertex]);
            KRTopoItem item;
            item.type = kKRTopoItemVertex;
            item.index = vertex;
            items.push_back(item);
        }
    }
}

void remapPolygons(KRArrayByBlocs<int>& polygons, const KRArray<int>& representative) {
    // Ids are rewritten in place, so faces traced through different merged nodes end up sharing
    // one vertex.
    for (int& id : polygons.items) {
        if (id >= 0 && id < representative.size()) {
            id = representative[id];
        }
    }
}

void sizeOutputArrays(ARA_ExtractionState& extraction, int count, int extra) {
    KRTopoItem cleared;
    cleared.index = 0;
    extraction.outVtxRefItems.clear();
    // Only the reference items make room for the extra vertices, which the caller appends to them.
    // The other arrays stay at count entries, so later readers have to check their index.
    extraction.outVtxRefItems.reserve(count + extra);
    extraction.outVtxRefItems.resize(count, cleared);
    for (KRArray<int>& neighbours : extraction.outVtxDirNeighbours) {
        neighbours.clear();
        neighbours.resize(count, 0);
    }
    extraction.outVtxRefTriangle.clear();
    extraction.outVtxRefTriangle.resize(count, 0);
    extraction.outVtxOpenFlags.resize(0, false);
    extraction.outVtxOpenFlags.resize(count, false);
    extraction.outVtxBorderFlags.resize(0, false);
    extraction.outVtxBorderFlags.resize(count, false);
}

void recordNode(ARA_SubMeshData& part, VertexNode& node, const KRArray<int>& representative, double snapLimit,
                KRArray<KRVec3f>& positions) {
    const int i = node.id;
    positions[i] = node.position;
    // The snap has to come before the reference item is read, so that what it changes on the node
    // is what gets recorded. snapLimit is a squared distance.
    KRVertexNodeServer::snapVertexNodeOnTopoItems_PostTricotage(part, &node, snapLimit);
    KRTopoItem item = node.refItem;
    // A node tied to no particular item is recorded as lying on the face of its triangle.
    if (item.type == kKRTopoItemUndefined) {
        item.type = kKRTopoItemFace;
        item.index = node.triangle;
    }
    part.outVtxRefItems[i] = item;
    part.outVtxRefTriangle[i] = node.triangle;
    for (int k = 0; k < 4; ++k) {
        const VertexNode* target = node.links.target[k];
        // Links go through the representative as well; a link to a merged node would otherwise
        // name a vertex no face uses.
        part.outVtxDirNeighbours[k][i] = target != nullptr ? outputVertexOf(*target, representative) : -1;
    }
    // Border vertices count as open too, while a blocked walk alone sets the open flag without the
    // border flag.
    if (node.hasFlag(VertexNode::kOnPartBorder) || node.hasFlag(VertexNode::kWalkBlocked)) {
        part.outVtxOpenFlags.setBit(i);
    }
    if (node.hasFlag(VertexNode::kOnPartBorder)) {
        part.outVtxBorderFlags.setBit(i);
    }
}

bool abortRequested(ARA_SubMeshData& part) {
    if (part.algo != nullptr && part.algo->progressBar != nullptr) {
        // Each call moves the bar on by one step, even when nothing is aborted, so the number of
        // calls must match the steps declared for the pipeline.
        part.algo->progressBar->startNextStep();
    }
    if (!KRMeshingBlockServer::mustAbort(part)) {
        return false;
    }
    KRVertexNodeServer::releaseAllVertexNodes(part);
    KRArray<unsigned char>().swap(part.triUVReversed);
    return true;
}

}  // namespace

KRPartOutcome KRAutoRetopoAlgo::Meshing_B_BuildOutputMesh(ARA_SubMeshData& part) {
    if (part.triNodeChains == nullptr || part.tracedPolygons == nullptr ||
        !KRMeshingBlockServer::cachePartMeshPointers(part)) {
        return KRPartOutcome::kMissingInput;
    }
    KRMeshingBlockServer::getCurrentTriangleAreas(part);
    VertexNodeChains& chains = *part.triNodeChains;
    const int count = chains.nodeCount;
    const KRArray<int> representative = resolveMergedIds(chains);
    mapReferenceVertices(part, representative);
    KRArray<KRVec3f> extraPositions;
    KRArray<KRTopoItem> extraItems;
    addMissedFrozenBorderVertices(part, count, extraPositions, extraItems);
    remapPolygons(*part.tracedPolygons, representative);
    if (abortRequested(part)) {
        return KRPartOutcome::kAborted;
    }
    const int extra = static_cast<int>(extraPositions.size());
    KRArray<KRVec3f> positions;
    positions.reserve(count + extra);
    positions.resize(count, KRVec3f());
    sizeOutputArrays(part, count, extra);
    // Scales with the part: a bounding box diameter of 200 gives a distance of 0.001, passed on
    // squared as 0.000001.
    const double snapDistance = static_cast<double>(part.inputRefMesh->getBBox().getDiameter()) * 5e-6;
    forEachNode(chains, [&](VertexNode& node) {
        if (node.id >= 0 && node.id < count) {
            recordNode(part, node, representative, snapDistance * snapDistance, positions);
        }
    });
    // Release waits until every node is recorded, because recordNode reads the ids of linked nodes
    // in other chains.
    chains.releaseAllNodes();
    // The extras go exactly behind the count node vertices, where refVtxToOutVtx already points.
    positions.push_back(extraPositions);
    part.outVtxRefItems.push_back(extraItems);
    if (abortRequested(part)) {
        return KRPartOutcome::kAborted;
    }
    part.resultMesh.clear();
    part.resultMesh.swapVertices(positions);
    // The polygon buffers are swapped into the mesh, so tracedPolygons no longer holds the traced
    // faces after this.
    part.resultMesh.swapFaces(part.tracedPolygons->offsets, part.tracedPolygons->items, nullptr);
    return KRPartOutcome::kDone;
}
