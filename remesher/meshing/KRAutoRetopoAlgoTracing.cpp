#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRBBox3f.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/meshing/KRGridDir.h"
#include "remesher/meshing/KRGridDirServer.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRMeshingPartView.h"
#include "remesher/meshing/KRMeshingUVCheck.h"
#include "remesher/meshing/KRPolygonRecordServer.h"
#include "remesher/meshing/KRVertexNodeServer.h"
#include "remesher/meshing/VertexNode.h"
#include "remesher/meshing/VertexNodeChains.h"

#include <algorithm>
#include <limits>

namespace {

// Seeds and nodes traced between two looks for a stop (a refresh of the
// bar, throttled by its own clock). One node of a degenerate grid can cost
// milliseconds (its triangle holds thousands of nodes to search), so the
// looks come often: a few hundred nodes between them kept a stopped fan's
// run going for a second.
constexpr int kSeedAbortPeriod = 1;
constexpr int kNodeAbortPeriod = 8;
constexpr int kMaxTracedNodes = 10;
// The nodes the tracing takes from its stack stay within what the quads
// asked justify: a grid has about one node a cell, and a grid of many times
// the cells asked is a solve gone wrong (a size field scaled down a
// thousandfold walked a billion cells for a part of 10 quads). The part's
// result then misses surface, and the part is solved again other ways. A
// part along a frozen border takes the border's spacing, whatever the count.
constexpr long long kTracedNodesPerAskedQuad = 64;
constexpr long long kLeastTracedNodeBound = 4096;

// Points the part's node stack at a local array for the tracing only.
class NodeStackScope {
public:
    NodeStackScope(ARA_SubMeshData& part, KRArray<VertexNode*>& stack) : m_part(part) { part.nodeStack = &stack; }
    NodeStackScope(const NodeStackScope&) = delete;
    NodeStackScope& operator=(const NodeStackScope&) = delete;
    ~NodeStackScope() { m_part.nodeStack = nullptr; }

private:
    ARA_SubMeshData& m_part;
};

// One seed node per seed vertex (null for a vertex without triangles, or
// without a finite position, which would reach the output), with its id at
// once; seeds belong to no chart and are not traced from the stack.
KRArray<VertexNode*> createSeedNodes(ARA_SubMeshData& part, const KRArray<int>& seeds) {
    const KRMeshingPartView view(part);
    KRArray<VertexNode*> nodes;
    nodes.reserve(seeds.size());
    for (const int vertex : seeds) {
        if (vertex < 0 || vertex >= view.vertexCount() || view.cornersAround(vertex).empty() ||
            !view.hasFinitePosition(vertex)) {
            nodes.push_back(nullptr);
            continue;
        }
        const int triangle = view.cornersAround(vertex)[0] / 3;
        VertexNode* node = KRVertexNodeServer::pushNewVertexNode(part, triangle, view.position(vertex), KRVec2f());
        part.nodeStack->pop_back();
        node->triangle = -1;
        node->refItem.type = kKRTopoItemVertex;
        node->refItem.index = vertex;
        node->flags = VertexNode::kSeedOnPartVertex | (view.hasBorderEdge(vertex) ? VertexNode::kOnPartBorder : 0);
        node->id = part.triNodeChains->takeNextId();
        nodes.push_back(node);
    }
    return nodes;
}

// Frees every node and hands out ids from 0 again, the chains empty.
void restartNodes(ARA_SubMeshData& part, int triangleCount) {
    KRVertexNodeServer::releaseAllVertexNodes(part);
    part.triNodeChains->chains.resize(triangleCount, nullptr);
    part.triNodeChains->nodeCount = 0;
}

// 1e-7 of the part's size, measured over its finite positions: one broken
// vertex must not make the tolerance NaN, or no walk would find an existing
// node again and the tracing would never end.
float snapToleranceOf(const KRMeshingPartView& view) {
    KRBBox3f box;
    for (int v = 0; v < view.vertexCount(); ++v) {
        if (view.hasFinitePosition(v)) {
            box.add(view.position(v));
        }
    }
    return static_cast<float>(box.getDiameter() * 1e-7);
}

// One seeding pass: a fresh seed node per seed vertex, traced in +U and +V
// from each of its integer UVs into every triangle around it. False when an
// abort was asked.
bool traceFromSeeds(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, const KRArray<int>& seeds) {
    const KRArray<VertexNode*> seedNodes = createSeedNodes(part, seeds);
    const KRMeshUVs& uvs = *part.inputRefMesh->getCurrentUVs();
    const KRMeshTopoCache& uvTopo = *uvs.getTopoCache(true);
    KRArray<int> seedUVs;
    for (long long i = 0; i < seedNodes.size(); ++i) {
        VertexNode* seed = seedNodes[i];
        if (seed == nullptr) {
            continue;
        }
        if (i % kSeedAbortPeriod == 0 && KRMeshingBlockServer::refreshAndMustAbort(part)) {
            return false;
        }
        seedUVs.clear();
        uvs.getUVsFromVertexInd(seedUVs, seed->refItem.index);
        for (const int uvIndex : seedUVs) {
            const KRVec2f uv = uvs.getUVCoords()[uvIndex];
            if (!KRGridDir::isGridPoint(uv)) {
                continue;
            }
            for (const int corner : uvTopo.v2c.getBloc(uvIndex)) {
                algo.tricoteQuad(part, seed, KRGridDir::kPlusU, corner / 3, uv);
                algo.tricoteQuad(part, seed, KRGridDir::kPlusV, corner / 3, uv);
            }
        }
    }
    return true;
}

long long tracedNodeBound(const ARA_SubMeshData& part) {
    if (part.targetQuadCount <= 0 || part.fbVtxFlags != nullptr) {
        return std::numeric_limits<long long>::max();
    }
    return std::max(kLeastTracedNodeBound, kTracedNodesPerAskedQuad * part.targetQuadCount);
}

bool startNextProgressStep(const ARA_SubMeshData& part) {
    if (part.algo != nullptr && part.algo->progressBar != nullptr) {
        part.algo->progressBar->startNextStep();
    }
    return KRMeshingBlockServer::mustAbort(part);
}

}  // namespace

KRPartOutcome KRAutoRetopoAlgo::Meshing_A_TricoteQuads(ARA_SubMeshData& part) {
    if (part.triNodeChains == nullptr || part.tracedPolygons == nullptr ||
        !KRMeshingBlockServer::cachePartMeshPointers(part)) {
        KRLogServer::userLog("Quad extraction, part %d: no triangle mesh with UVs to trace", part.partIndex);
        return KRPartOutcome::kMissingInput;
    }
    const KRMeshingUVCheck::Report uvCheck = KRMeshingUVCheck::checkAndLog(part);
    part.resultReport.flippedUVTriangles = uvCheck.flippedTriangles;
    part.resultReport.flatUVTriangles = uvCheck.flatTriangles;
    const KRMeshingPartView view(part);
    part.triUVReversed.clear();
    part.triUVReversed.resize(view.triangleCount(), 0);
    KRArray<VertexNode*> stack;
    stack.reserve(200);
    const NodeStackScope stackScope(part, stack);

    part.snapTolerance = snapToleranceOf(view);
    // A copy: the border seeds of a second pass are the tracing's own and
    // must not reach the part's singular-vertex list.
    KRArray<int> seeds = !part.singularVertices.empty() ? part.singularVertices : part.uvIntegerVertices;
    if (!traceFromSeeds(*this, part, seeds)) {
        return KRPartOutcome::kAborted;
    }
    // Nothing closed from the seeds: the UV border's integer vertices join
    // them and the seeding starts again from scratch, so that no vertex gets
    // both a seed node and a node left by the first pass's walks.
    if (part.tracedPolygons->getNumBlocs() == 0 && pushUVBorderIntegerVertices(seeds, *part.inputRefMesh) > 0) {
        restartNodes(part, view.triangleCount());
        if (!traceFromSeeds(*this, part, seeds)) {
            return KRPartOutcome::kAborted;
        }
    }
    if (KRMeshingBlockServer::mustAbort(part)) {
        KRVertexNodeServer::releaseAllVertexNodes(part);
        KRArray<unsigned char>().swap(part.triUVReversed);
    }
    if (startNextProgressStep(part)) {
        return KRPartOutcome::kAborted;
    }
    // Counted in nodes, not polygons: walks that close no polygon take time
    // too.
    const long long bound = tracedNodeBound(part);
    for (long long popped = 1; !stack.empty(); ++popped) {
        if (popped % kNodeAbortPeriod == 0 && KRMeshingBlockServer::refreshAndMustAbort(part)) {
            return KRPartOutcome::kAborted;
        }
        if (popped > bound) {
            KRLogServer::userLog(
                "Quad extraction, part %d: the grid holds over %lld nodes for %d quads asked; "
                "the tracing stops there",
                part.partIndex, bound, part.targetQuadCount);
            break;
        }
        VertexNode* node = stack.back();
        stack.pop_back();
        for (int dir = 0; dir < 4; ++dir) {
            if (!node->hasTraced(dir)) {
                tricoteQuad(part, node, dir, node->triangle, node->uv);
            }
        }
    }
    return KRPartOutcome::kDone;
}

bool KRAutoRetopoAlgo::tricoteQuad(ARA_SubMeshData& part, VertexNode* node, int dir, int triangle, KRVec2f uv) {
    KRArray<VertexNode*> nodes;
    KRArray<int> directions;
    KRArray<int> triangles;
    KRArray<char> sameValues;
    nodes.reserve(5);
    directions.reserve(5);
    triangles.reserve(5);
    sameValues.reserve(5);
    nodes.push_back(node);
    directions.push_back(dir);
    triangles.push_back(triangle);
    const bool seedStart = node->isSeed();
    bool firstStepFromSeed = seedStart;
    VertexNode* current = node;
    int currentDir = dir;
    for (;;) {
        int own = 0;
        if (!current->isSeed() &&
            KRGridDirServer::getMatchingDir(part, own, current->triangle, current->refItem, currentDir, triangle) &&
            current->hasTraced(own)) {
            return false;
        }
        part.collectFrozenBorderNodes = part.fbVtxFlags != nullptr;
        if (part.collectFrozenBorderNodes) {
            part.vertexNodes.clear();
        }
        VertexNode* reached = nullptr;
        int arrivalDir = 0;
        bool sameValue = false;
        if (goToNextInteger(part, reached, arrivalDir, current, currentDir, triangle, uv, firstStepFromSeed,
                            sameValue) != 0) {
            return false;
        }
        if (reached == current || (seedStart && reached->isSeed() && reached->id < node->id)) {
            return false;
        }
        if (part.collectFrozenBorderNodes) {
            for (VertexNode* frozen : part.vertexNodes) {
                if (frozen->position != current->position && frozen->position != reached->position) {
                    nodes.push_back(frozen);
                    directions.push_back(currentDir);
                    triangles.push_back(frozen->triangle);
                    sameValues.push_back(sameValue ? 1 : 0);
                }
            }
        }
        if (reached == node) {
            if (nodes.size() <= 2 ||
                (seedStart && nodes[1]->isSeed() && KRPolygonRecordServer::searchExistingFace(part, nodes))) {
                return false;
            }
            sameValues.push_back(sameValue ? 1 : 0);
            KRPolygonRecordServer::ADD_POLY(part, nodes, directions, triangles, sameValues);
            return true;
        }
        int nextDir = 0;
        if (reached->isSeed() && reached->refItem.type == kKRTopoItemVertex) {
            nextDir = arrivalDir;
            if (!KRGridDirServer::findNextUvDirAndTriForSingularVtx(part, reached->refItem.index, triangle, nextDir,
                                                                    uv) ||
                triangle < 0) {
                return false;
            }
        } else {
            nextDir = KRGridDir::wrap(arrivalDir + (KRVertexNodeServer::getTriIsReversed(part, triangle) ? 3 : 1));
        }
        nodes.push_back(reached);
        directions.push_back(nextDir);
        triangles.push_back(triangle);
        sameValues.push_back(sameValue ? 1 : 0);
        if (nodes.size() > kMaxTracedNodes) {
            return false;
        }
        firstStepFromSeed = false;
        current = reached;
        currentDir = nextDir;
    }
}
