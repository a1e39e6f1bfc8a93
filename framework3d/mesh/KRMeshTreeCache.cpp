#include "framework3d/mesh/KRMeshTreeCache.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"

#include <cmath>
#include <new>
#include <utility>

KR_TYPED_DEFINE(KRMeshTreeCache, KRMeshCacheBase);

namespace {

// Build parameters, from fine leaves with a node reservation of about one
// node per face to coarse leaves with a small reservation: when memory is
// short the build retries one step down.
struct KRTreeBuildLevel {
    int minFacesPerSide;
    int maxFacesUnsplit;
    int maxFacesPerLeaf;
    double nodeFactor;
};

constexpr KRTreeBuildLevel kBuildLevels[] = {
    {2, 10, 5, 1.0}, {3, 15, 6, 0.5}, {5, 18, 12, 0.2}, {20, 50, 40, 0.0625}, {50, 90, 80, 1.0 / 36.0}};

template <typename Adapter>
void fillFaceBoxes(KRArray<KRBBox3f>& boxes, const Adapter& faces, int faceCount,
                   const KRStaticArray<KRVec3f>& positions) {
    for (int f = 0; f < faceCount; ++f) {
        KRBBox3f& box = boxes[f];
        for (int c = faces.faceStart(f); c < faces.faceEnd(f); ++c) {
            box.add(positions[faces.vertex(c)]);
        }
    }
}

// Children lie after their parent in the node array, so one backward sweep
// refits every child before its parent.
template <typename Adapter>
void refitNodes(KRArray<KRMeshTreeNode>& nodes, const KRArray<int>& faceOrder, const Adapter& faces,
                const KRStaticArray<KRVec3f>& positions) {
    for (long long i = nodes.size() - 1; i >= 0; --i) {
        KRMeshTreeNode& node = nodes[i];
        if (node.isLeaf()) {
            for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
                const int f = faceOrder[k];
                for (int c = faces.faceStart(f); c < faces.faceEnd(f); ++c) {
                    node.box.add(positions[faces.vertex(c)]);
                }
            }
        } else if (node.firstChildOrEnd >= 0) {
            node.box = nodes[node.firstChildOrEnd].box;
            node.box.add(nodes[node.secondChildOrBegin].box);
        }
    }
}

// On equal extents y is preferred to x; z only when strictly longest.
int longestAxis(const KRBBox3f& box) {
    const KRVec3f extent = box.m_max - box.m_min;
    if (extent.x > extent.y) {
        return extent.z > extent.x ? 2 : 0;
    }
    return extent.z > extent.y ? 2 : 1;
}

}  // namespace

KRMeshTreeCache::KRMeshTreeCache(const KRMeshTreeCache& other)
    : KRTyped(other),
      KRMeshCacheBase(other),
      treeNodes(other.treeNodes),
      treeFaceIndices(other.treeFaceIndices),
      rootBox(other.rootBox),
      minFacesPerSide(other.minFacesPerSide),
      maxFacesUnsplit(other.maxFacesUnsplit),
      maxFacesPerLeaf(other.maxFacesPerLeaf),
      rootNode(other.rootNode) {
    mesh = nullptr;
}

KRMeshTreeCache::~KRMeshTreeCache() { releaseMemory(); }

// ---- Cache contract ----

void KRMeshTreeCache::clearCache() {
    treeNodes.clear();
    treeFaceIndices.clear();
    rootNode = -1;
    flags &= ~kValidFlag;
}

void KRMeshTreeCache::releaseMemory() {
    clearCache();
    KRArray<KRMeshTreeNode>().swap(treeNodes);
    KRArray<int>().swap(treeFaceIndices);
}

long long KRMeshTreeCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshTreeCache)) + getDynMemoryUsed();
}

long long KRMeshTreeCache::getDynMemoryUsed() const {
    return treeNodes.capacity() * static_cast<long long>(sizeof(KRMeshTreeNode)) +
           treeFaceIndices.capacity() * static_cast<long long>(sizeof(int));
}

void KRMeshTreeCache::copy(const KRMeshTreeCache& other) {
    if (&other == this) {
        return;
    }
    try {
        treeNodes = other.treeNodes;
        treeFaceIndices = other.treeFaceIndices;
    } catch (const std::bad_alloc&) {
        clearCache();
        throw;
    }
    copyCacheState(other);
    rootBox = other.rootBox;
    rootNode = other.rootNode;
}

void KRMeshTreeCache::swap(KRMeshTreeCache& other) {
    swapCacheState(other);
    treeNodes.swap(other.treeNodes);
    treeFaceIndices.swap(other.treeFaceIndices);
    std::swap(rootBox, other.rootBox);
    std::swap(rootNode, other.rootNode);
}

void KRMeshTreeCache::onAfterPointsValueModif(KRSetVerticesData&) {
    if (rootNode < 0 || mesh == nullptr) {
        return;
    }
    const KRArray<int> noCornerToFace;
    krVisitTopoAdapter(*mesh, noCornerToFace,
                       [&](const auto& faces) { refitNodes(treeNodes, treeFaceIndices, faces, mesh->getPositions()); });
    KRBBox3f vertices;
    vertices.add(mesh->getPositions());
    rootBox = vertices;
}

// ---- Build ----

bool KRMeshTreeCache::buildFacesBBoxAndIndices(KRArray<KRBBox3f>& faceBoxes, KRArray<int>& faceIndices) const {
    const _KRMeshType type = mesh->getMeshType();
    if (type != kKRNGonMeshType && type != kKRQuadMeshType && type != kKRTriMeshType) {
        return false;
    }
    const int faces = mesh->getNumFaces();
    faceBoxes.clear();
    faceBoxes.resize(faces);
    faceIndices.resize(faces);
    for (int f = 0; f < faces; ++f) {
        faceIndices[f] = f;
    }
    const KRArray<int> noCornerToFace;
    krVisitTopoAdapter(*mesh, noCornerToFace,
                       [&](const auto& adapter) { fillFaceBoxes(faceBoxes, adapter, faces, mesh->getPositions()); });
    return true;
}

void KRMeshTreeCache::computeBBox_V3(KRBBox3f& box, const KRArray<KRBBox3f>& faceBoxes, const KRArray<int>& faceIndices,
                                     int start, int end) {
    if (start >= end) {
        box = KRBBox3f();
        return;
    }
    box = faceBoxes[faceIndices[start]];
    for (int i = start + 1; i < end; ++i) {
        box.add(faceBoxes[faceIndices[i]]);
    }
}

bool KRMeshTreeCache::modifyNodesCapacity(int count, int capacity) {
    KRArray<KRMeshTreeNode> moved;
    moved.reserve(capacity);
    for (long long i = 0; i < count && i < treeNodes.size(); ++i) {
        moved.push_back(treeNodes[i]);
    }
    treeNodes.swap(moved);
    return true;
}

void KRMeshTreeCache::minimizeNodesSpace() {
    const int count = static_cast<int>(treeNodes.size());
    modifyNodesCapacity(count, count);
}

void KRMeshTreeCache::reserveMoreNodes() {
    const int count = static_cast<int>(treeNodes.size());
    modifyNodesCapacity(count, count < 20 ? count + 2 : count + count / 10);
}

bool KRMeshTreeCache::reserveBuildStorage(int faces) {
    splitScratch.resize(faces);
    for (const KRTreeBuildLevel& level : kBuildLevels) {
        minFacesPerSide = level.minFacesPerSide;
        maxFacesUnsplit = level.maxFacesUnsplit;
        maxFacesPerLeaf = level.maxFacesPerLeaf;
        try {
            straddleScratch.reserve(static_cast<long long>(5.0 * std::sqrt(static_cast<double>(faces))));
            const long long nodes = static_cast<long long>(level.nodeFactor * faces) - 1;
            if (treeNodes.capacity() < nodes) {
                treeNodes.reserve(nodes);
            }
            return true;
        } catch (const std::bad_alloc&) {
            KRArray<KRMeshTreeNode>().swap(treeNodes);
        }
    }
    return false;
}

void KRMeshTreeCache::build() {
    KRCacheBuildTimer timer(buildTime);
    clearCache();
    flags |= kValidFlag;
    if (mesh == nullptr || mesh->getNumFaces() == 0) {
        return;
    }
    try {
        KRArray<KRBBox3f> faceBoxes;
        if (!buildFacesBBoxAndIndices(faceBoxes, treeFaceIndices)) {
            return;
        }
        if (!reserveBuildStorage(mesh->getNumFaces())) {
            throw std::bad_alloc();
        }
        // The box of every vertex (the mesh's box), grown by the faces' own
        // boxes so that the root covers every face whatever the positions.
        rootBox = KRBBox3f();
        rootBox.add(mesh->getPositions());
        KRBBox3f faces;
        computeBBox_V3(faces, faceBoxes, treeFaceIndices, 0, static_cast<int>(treeFaceIndices.size()));
        rootBox.add(faces);
        buildTree(faceBoxes);
        KRArray<int>().swap(splitScratch);
        KRArray<int>().swap(straddleScratch);
        minimizeNodesSpace();
    } catch (const std::bad_alloc&) {
        KRArray<int>().swap(splitScratch);
        KRArray<int>().swap(straddleScratch);
        releaseMemory();
        throw;
    }
}

long long KRMeshTreeCache::appendNode(const KRBBox3f& box) {
    if (treeNodes.size() == treeNodes.capacity()) {
        reserveMoreNodes();
    }
    KRMeshTreeNode& node = treeNodes.push_new();
    node.box = box;
    return treeNodes.size() - 1;
}

// Splits depth first, the first child's whole subtree before the second
// child, with an explicit stack of ranges still to split.
void KRMeshTreeCache::buildTree(const KRArray<KRBBox3f>& faceBoxes) {
    KRArray<PendingSplit> pending;
    pending.reserve(64);
    pending.push_back({-1, false, 0, static_cast<int>(treeFaceIndices.size()), rootBox});
    while (!pending.empty()) {
        const PendingSplit split = pending.back();
        pending.pop_back();
        const long long node = appendNode(split.box);
        if (split.parent < 0) {
            rootNode = node;
        } else if (split.asSecondChild) {
            treeNodes[split.parent].secondChildOrBegin = node;
        } else {
            treeNodes[split.parent].firstChildOrEnd = node;
        }
        int middle = 0;
        if (!cutRange(faceBoxes, split.box, split.begin, split.end, middle)) {
            treeNodes[node].firstChildOrEnd = split.end;
            treeNodes[node].secondChildOrBegin = split.begin;
            continue;
        }
        KRBBox3f firstBox;
        KRBBox3f secondBox;
        computeBBox_V3(firstBox, faceBoxes, treeFaceIndices, split.begin, middle);
        computeBBox_V3(secondBox, faceBoxes, treeFaceIndices, middle, split.end);
        pending.push_back({node, true, middle, split.end, secondBox});
        pending.push_back({node, false, split.begin, middle, firstBox});
    }
}

// False when the range becomes a leaf; otherwise the range is reordered and
// middle is where its second part starts.
bool KRMeshTreeCache::cutRange(const KRArray<KRBBox3f>& faceBoxes, const KRBBox3f& box, int begin, int end,
                               int& middle) {
    const int n = end - begin;
    if (n <= maxFacesPerLeaf) {
        return false;
    }
    const int left = partition(faceBoxes, box, begin, end);
    middle = begin + left;
    if (left < minFacesPerSide || n - left < minFacesPerSide) {
        if (n <= maxFacesUnsplit) {
            return false;
        }
        middle = (begin + end) / 2;
    }
    return true;
}

// Faces wholly at or above the middle plane go right, wholly at or below it
// left, and faces crossing it to the side holding more of them (ties left).
// The range ends as the left faces in visiting order, then the right faces in
// reverse visiting order. Returns the number of left faces.
int KRMeshTreeCache::partition(const KRArray<KRBBox3f>& faceBoxes, const KRBBox3f& box, int begin, int end) {
    const int axis = longestAxis(box);
    const float mid = 0.5f * (box.m_min[axis] + box.m_max[axis]);
    int front = 0;
    int back = end - begin;
    straddleScratch.clear();
    for (int i = begin; i < end; ++i) {
        const int f = treeFaceIndices[i];
        const float lo = faceBoxes[f].m_min[axis];
        const float hi = faceBoxes[f].m_max[axis];
        if (lo >= mid) {
            splitScratch[--back] = f;
        } else if (hi <= mid) {
            splitScratch[front++] = f;
        } else {
            straddleScratch.push_back(f);
        }
    }
    for (const int f : straddleScratch) {
        const float lo = faceBoxes[f].m_min[axis];
        const float hi = faceBoxes[f].m_max[axis];
        if (mid - lo >= hi - mid) {
            splitScratch[front++] = f;
        } else {
            splitScratch[--back] = f;
        }
    }
    for (int i = 0; i < end - begin; ++i) {
        treeFaceIndices[begin + i] = splitScratch[i];
    }
    return front;
}
