// The queries of the face tree: closest points, boxes and groups by depth.

#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRPlane.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRTopoItem.h"

#include <algorithm>
#include <limits>

namespace {

// The best projection found so far.
struct KRClosestPoint {
    int face = -1;
    int triangle = -1;
    KRVec3f position;
    float distance = 0.0f;
};

// Visits, in the walk's order (second children first), every face of the
// leaves whose box grown by the pruning distance holds the point: the best
// distance so far, or bound when smaller. The visitor gets the face's place
// in the tree's face order; it shrinks the best distance as it finds closer
// points, and ends the walk by answering false.
template <typename Visit>
void walkCloseFaces(const KRMeshTreeCache& tree, const KRVec3f& point, const KRClosestPoint& best, float bound,
                    Visit&& visit) {
    if (tree.rootNode < 0) {
        return;
    }
    KRArray<long long> stack;
    stack.reserve(20);
    stack.push_back(tree.rootNode);
    while (!stack.empty()) {
        const KRMeshTreeNode& node = tree.treeNodes[stack.back()];
        stack.pop_back();
        if (!node.box.containsPoint(point, std::min(best.distance, bound))) {
            continue;
        }
        if (node.isLeaf()) {
            for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
                if (!visit(k)) {
                    return;
                }
            }
        } else if (node.firstChildOrEnd >= 0) {
            stack.push_back(node.firstChildOrEnd);
            stack.push_back(node.secondChildOrBegin);
        }
    }
}

// The squared distance by which c lies outside [lo, hi] on one axis.
float axisOutside2(float c, float lo, float hi) {
    const float below = c - lo;
    if (below < 0.0f) {
        return below * below;
    }
    const float above = hi - c;
    return above < 0.0f ? above * above : 0.0f;
}

// The box's own nearest-point function also works out the far corner's
// distance, which the descent does not need and which took most of its
// time: the near part alone, summed in the same order, gives the same bits.
float squaredDistanceToBox(const KRBBox3f& box, const KRVec3f& point) {
    if (box.isEmpty()) {
        return std::numeric_limits<float>::max();
    }
    return axisOutside2(point.x, box.m_min.x, box.m_max.x) + axisOutside2(point.y, box.m_min.y, box.m_max.y) +
           axisOutside2(point.z, box.m_min.z, box.m_max.z);
}

// The leaf near the point reached by always stepping into the nearer child
// box; -1 when there is none.
long long nearestLeaf(const KRMeshTreeCache& tree, const KRVec3f& point) {
    long long at = tree.rootNode;
    while (at >= 0 && !tree.treeNodes[at].isLeaf()) {
        const KRMeshTreeNode& node = tree.treeNodes[at];
        if (node.firstChildOrEnd < 0) {
            return -1;
        }
        const float first = squaredDistanceToBox(tree.treeNodes[node.firstChildOrEnd].box, point);
        const float second = squaredDistanceToBox(tree.treeNodes[node.secondChildOrBegin].box, point);
        at = first < second ? node.firstChildOrEnd : node.secondChildOrBegin;
    }
    return at;
}

// Takes a face's result when it is strictly closer than the best so far.
void offer(KRClosestPoint& best, const KRClosestPoint& face) {
    if (face.distance < best.distance) {
        best = face;
    }
}

// The faces of the nearest leaf as the first pass tested them. The walk
// meets them again and takes these results instead of testing them anew:
// the same inputs give the same bits.
class NearestLeafResults {
public:
    static constexpr long long kMaxFaces = 16;

    // Tests the faces of the leaf near the point into probe, keeping their
    // results when the leaf is small enough to keep them.
    template <typename FaceResult>
    void probe(const KRMeshTreeCache& tree, const KRVec3f& point, KRClosestPoint& into, FaceResult&& faceResult) {
        const long long leaf = nearestLeaf(tree, point);
        if (leaf < 0) {
            return;
        }
        const KRMeshTreeNode& node = tree.treeNodes[leaf];
        const bool keep = node.firstChildOrEnd - node.secondChildOrBegin <= kMaxFaces;
        if (keep) {
            m_begin = node.secondChildOrBegin;
            m_end = node.firstChildOrEnd;
        }
        for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
            const KRClosestPoint face = faceResult(tree.treeFaceIndices[k], into.distance);
            if (keep) {
                m_results[k - m_begin] = face;
            }
            offer(into, face);
        }
    }
    // The result of the face at place k of the tree's face order. A result
    // kept was found with a reach at least this one.
    template <typename FaceResult>
    KRClosestPoint resultAt(const KRMeshTreeCache& tree, long long k, float reach, FaceResult&& faceResult) const {
        if (k >= m_begin && k < m_end) {
            return m_results[k - m_begin];
        }
        return faceResult(tree.treeFaceIndices[k], reach);
    }

private:
    long long m_begin = 0;
    long long m_end = 0;
    KRClosestPoint m_results[kMaxFaces];
};

// Whether a face lies closer than the starting distance is answered by any
// face found so: the faces of the nearest leaf, tested until one is, mostly
// settle it without the rest of the leaf and the walk. Takes that face.
template <typename FaceResult>
bool takeFirstCloserInNearestLeaf(const KRMeshTreeCache& tree, KRClosestPoint& best, const KRVec3f& point,
                                  FaceResult&& faceResult) {
    const long long leaf = nearestLeaf(tree, point);
    if (leaf < 0) {
        return false;
    }
    const KRMeshTreeNode& node = tree.treeNodes[leaf];
    for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
        const KRClosestPoint face = faceResult(tree.treeFaceIndices[k], best.distance);
        if (face.distance < best.distance) {
            best = face;
            return true;
        }
    }
    return false;
}

// The walk with its pruning distance first bounded by the faces of the nearest
// leaf. Nodes pruned by that bound hold only faces farther than a face already
// known, and the nodes kept are visited in the same order, so the result (the
// first closest face met in the walk) is the one of the walk alone. With
// firstFound the walk ends at the first face closer than the starting
// distance: up to there it met the faces the whole walk meets, so whether a
// face is found is the whole walk's answer. faceResult(f, reach) is the face's
// closest point, with an infinite distance for a face not tested or beyond
// reach (the pruning distance of the moment: the walk's reach only shrinks, so
// a face beyond it then is beyond it later and could not have been taken).
template <typename FaceResult>
void searchWithBound(const KRMeshTreeCache& tree, KRClosestPoint& best, const KRVec3f& point, bool firstFound,
                     FaceResult&& faceResult) {
    if (firstFound && takeFirstCloserInNearestLeaf(tree, best, point, faceResult)) {
        return;
    }
    KRClosestPoint probe = best;
    NearestLeafResults nearest;
    nearest.probe(tree, point, probe, faceResult);
    walkCloseFaces(tree, point, best, probe.distance, [&](long long k) {
        offer(best, nearest.resultAt(tree, k, std::min(best.distance, probe.distance), faceResult));
        return !firstFound || best.face < 0;
    });
}

// Keeps the triangle's closest point when it is strictly closer than the
// face's best so far.
void keepIfCloser(KRClosestPoint& best, int face, int triangle, const KRVec3f& point, const KRVec3f& a,
                  const KRVec3f& b, const KRVec3f& c, const KRVec3f& normal) {
    KRVec3f position;
    float distance = 0.0f;
    projectPointOnTriangle(position, distance, point, a, b, c, normal);
    if (distance < best.distance) {
        best.distance = distance;
        best.position = position;
        best.face = face;
        best.triangle = triangle;
    }
}

// Whether the triangle's box grown by reach holds the point, the test the walk
// makes of the tree's boxes: a triangle outside it lies farther than reach.
// Made before the closest point, which costs tens of times more, so that the
// faces of a leaf the reach only grazes cost a few comparisons each.
bool withinReach(const KRVec3f& point, const KRVec3f& a, const KRVec3f& b, const KRVec3f& c, float reach) {
    KRBBox3f box(a, a);
    box.addInitialized(b);
    box.addInitialized(c);
    return box.containsPoint(point, reach);
}

// No face yet: farther than every distance.
KRClosestPoint noFace() {
    KRClosestPoint none;
    none.distance = std::numeric_limits<float>::infinity();
    return none;
}

// Triangle meshes test each face with its own normal. Other meshes test the
// triangles of each face, each with its own normal (so that the point found
// lies on the triangle also when the face is not planar), and report the
// face's first triangle. A face's result is its first triangle closest to the
// point: offered to the best so far, it changes it as its triangles offered
// one by one would.
template <typename Accept>
void searchMesh(const KRMeshTreeCache& tree, KRClosestPoint& best, const KRVec3f& point, bool firstFound,
                Accept&& accept) {
    const KRMesh& mesh = *tree.mesh;
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const int* vertices = mesh.getCornerIndices().data();
    if (mesh.getMeshType() == kKRTriMeshType) {
        const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
        searchWithBound(tree, best, point, firstFound, [&](int f, float reach) {
            KRClosestPoint result = noFace();
            const int* v = vertices + 3 * f;
            if (accept(f) && withinReach(point, positions[v[0]], positions[v[1]], positions[v[2]], reach)) {
                keepIfCloser(result, f, f, point, positions[v[0]], positions[v[1]], positions[v[2]], normals[f]);
            }
            return result;
        });
        return;
    }
    const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    searchWithBound(tree, best, point, firstFound, [&](int f, float reach) {
        KRClosestPoint result = noFace();
        int first = 0;
        int count = 0;
        if (!accept(f) || !triangles.getFaceTriangles(f, first, count)) {
            return result;
        }
        int corners[3];
        for (int t = first; t < first + count; ++t) {
            triangles.getTriangleCorners(t, corners);
            const KRVec3f& a = positions[vertices[corners[0]]];
            const KRVec3f& b = positions[vertices[corners[1]]];
            const KRVec3f& c = positions[vertices[corners[2]]];
            if (withinReach(point, a, b, c, reach)) {
                keepIfCloser(result, f, first, point, a, b, c, triangles.triangleNormals[t]);
            }
        }
        return result;
    });
}

float defaultRadius(const KRMesh& mesh) { return mesh.getBBox().getDiameter() / 40.0f; }

void report(const KRClosestPoint& best, int& face, int& triangle, KRVec3f& position, float& distance) {
    face = best.face;
    triangle = best.triangle;
    if (best.face >= 0) {
        position = best.position;
    }
    distance = best.distance;
}

struct KRPendingGroup {
    long long node;
    int depth;
    bool closing;
};

}  // namespace

void projectPointOnTriangle(KRVec3f& position, float& distance, const KRVec3f& point, const KRVec3f& a,
                            const KRVec3f& b, const KRVec3f& c, const KRVec3f& normal) {
    const KRVec3f e0 = b - a;
    const KRVec3f e1 = c - a;
    if (e1.cross(normal).dot(e0) == 0.0f) {
        distance = std::numeric_limits<float>::max();
        return;
    }
    KRVec3f n = normal;
    n.normalize();
    KRVec3f q;
    KRBasicGeom::projectionOrtho(q, point, KRPlane(n, -n.dot(a)));
    const KRVec3f v = q - a;
    const float d00 = e0.dot(e0);
    const float d01 = e0.dot(e1);
    const float d11 = e1.dot(e1);
    const float d20 = e0.dot(v);
    const float d21 = e1.dot(v);
    const float denominator = d00 * d11 - d01 * d01;
    const float s = (d11 * d20 - d01 * d21) / denominator;
    const float t = (d00 * d21 - d01 * d20) / denominator;
    if (s >= 0.0f && t >= 0.0f && s + t <= 1.0f) {
        position = q;
    } else {
        KRVec3f onAB;
        KRVec3f onBC;
        KRVec3f onCA;
        const float d1 = KRBasicGeom::distPointSegment(point, a, b, onAB);
        const float d2 = KRBasicGeom::distPointSegment(point, b, c, onBC);
        const float d3 = KRBasicGeom::distPointSegment(point, c, a, onCA);
        if (d1 < d2 && d1 < d3) {
            position = onAB;
        } else if (d2 <= d1 && d2 < d3) {
            position = onBC;
        } else {
            position = onCA;
        }
    }
    distance = position.distance(point);
}

void KRMeshTreeCache::prepareForParallelQueries() const {
    if (mesh == nullptr) {
        return;
    }
    if (mesh->getMeshType() == kKRTriMeshType) {
        mesh->getNormalsCache(true)->getFaceNormals();
        return;
    }
    mesh->getTrianglesCache(true)->makeNormalsCurrent();
}

void KRMeshTreeCache::projectPointOnMesh(int& face, int& triangle, KRVec3f& position, float& distance,
                                         const KRVec3f& point, float maxDistance) const {
    KRClosestPoint best;
    if (mesh != nullptr) {
        best.distance = maxDistance >= 0.0f ? maxDistance : defaultRadius(*mesh);
        searchMesh(*this, best, point, false, [](int) { return true; });
    }
    report(best, face, triangle, position, distance);
}

bool KRMeshTreeCache::hasFaceWithin(const KRVec3f& point, float maxDistance) const {
    if (mesh == nullptr) {
        return false;
    }
    KRClosestPoint best;
    best.distance = maxDistance >= 0.0f ? maxDistance : defaultRadius(*mesh);
    searchMesh(*this, best, point, true, [](int) { return true; });
    return best.face >= 0;
}

KRArray<int> KRMeshTreeCache::facesMeetingBox(const KRBBox3f& box) const {
    KRArray<int> faces;
    if (mesh == nullptr || rootNode < 0) {
        return faces;
    }
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    const auto meets = [&](int f) {
        KRBBox3f faceBox;
        for (const int v : mesh->getFaceVertices(f)) {
            faceBox.add(positions[v]);
        }
        return faceBox.intersectBBox(box);
    };
    KRArray<long long> pending(1, rootNode);
    while (!pending.empty()) {
        const KRMeshTreeNode& node = treeNodes[pending.back()];
        pending.pop_back();
        if (!node.box.intersectBBox(box)) {
            continue;
        }
        if (node.isLeaf()) {
            for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
                if (meets(treeFaceIndices[k])) {
                    faces.push_back(treeFaceIndices[k]);
                }
            }
            continue;
        }
        pending.push_back(node.secondChildOrBegin);
        pending.push_back(node.firstChildOrEnd);
    }
    return faces;
}

void KRMeshTreeCache::projectPointOnMeshChart(int& face, int& triangle, KRVec3f& position, float& distance,
                                              const KRVec3f& point, int chart) const {
    KRClosestPoint best;
    if (mesh != nullptr) {
        best.distance = defaultRadius(*mesh);
        const KRArray<int>& chartOfFace = mesh->getChartsCache(true)->chartIdByFace;
        searchMesh(*this, best, point, false, [&](int f) { return f < chartOfFace.size() && chartOfFace[f] == chart; });
    }
    report(best, face, triangle, position, distance);
}

void KRMeshTreeCache::projectPointOnMesh(KRTopoItem& item, KRVec3f& position, float& distance, const KRVec3f& point,
                                         SnapData& snap) const {
    int face = -1;
    int triangle = -1;
    projectPointOnMesh(face, triangle, position, distance, point, -1.0f);
    if (face < 0) {
        item = KRTopoItem();
        return;
    }
    KRVec3f unused;
    snapPointOnMesh(*mesh, item, unused, position, face, snap);
}

void KRMeshTreeCache::snapPointOnMesh(const KRMesh& mesh, KRTopoItem& item, KRVec3f&, const KRVec3f& position, int face,
                                      SnapData& snap) {
    item.type = kKRTopoItemFace;
    item.index = face;
    if (snap.vertexSnapDistSq < 0.0f) {
        return;
    }
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    for (const int v : mesh.getFaceVertices(face)) {
        if (positions[v].squaredDistance(position) >= snap.vertexSnapDistSq) {
            continue;
        }
        item.type = kKRTopoItemVertex;
        item.index = v;
        if (snap.cornerScanAll < 0.0f) {
            return;
        }
    }
}

KRBBox3f KRMeshTreeCache::getBBoxAtLevel(int face, int level) const {
    struct Entry {
        long long node;
        KRBBox3f carried;
        int depth;
    };
    if (mesh == nullptr || rootNode < 0) {
        return KRBBox3f();
    }
    const KRVec3f center = KRMeshGeomAlgo::getFaceCenter(*mesh, face);
    KRArray<Entry> stack;
    stack.reserve(20);
    stack.push_back({rootNode, rootBox, 0});
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        const KRMeshTreeNode& node = treeNodes[entry.node];
        if (!node.box.containsPoint(center)) {
            continue;
        }
        if (node.isLeaf()) {
            for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
                if (treeFaceIndices[k] == face) {
                    return entry.carried;
                }
            }
        } else if (node.firstChildOrEnd >= 0) {
            for (const long long child : {node.firstChildOrEnd, node.secondChildOrBegin}) {
                stack.push_back({child, entry.depth < level ? treeNodes[child].box : entry.carried, entry.depth + 1});
            }
        }
    }
    return KRBBox3f();
}

// Visited depth first, first children first; a node is closed (its group
// counted) once both its subtrees are done.
void KRMeshTreeCache::buildPolyGroupsAtLevel(KRArray<int>& groups, int& count, int level) const {
    groups.resize(mesh != nullptr ? mesh->getNumFaces() : 0, 0);
    count = 0;
    if (rootNode < 0) {
        return;
    }
    KRArray<KRPendingGroup> stack;
    stack.reserve(20);
    stack.push_back({rootNode, 0, false});
    while (!stack.empty()) {
        const KRPendingGroup entry = stack.back();
        stack.pop_back();
        const KRMeshTreeNode& node = treeNodes[entry.node];
        if (entry.closing) {
            count += entry.depth == level ? 1 : 0;
        } else if (node.isLeaf()) {
            for (long long k = node.secondChildOrBegin; k < node.firstChildOrEnd; ++k) {
                groups[treeFaceIndices[k]] = count;
            }
            count += level >= entry.depth ? 1 : 0;
        } else if (node.firstChildOrEnd >= 0) {
            stack.push_back({entry.node, entry.depth, true});
            stack.push_back({node.secondChildOrBegin, entry.depth + 1, false});
            stack.push_back({node.firstChildOrEnd, entry.depth + 1, false});
        }
    }
}
