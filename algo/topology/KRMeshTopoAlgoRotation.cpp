// Edge rotation on triangle meshes: the edge shared by two triangles is
// replaced by the other diagonal of the quad they form.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRRetCode.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// Candidates of checkNewEdges wait at most this many sweeps for the edge
// their diagonal would duplicate to be rotated away.
constexpr int kMaxCheckSweeps = 5;
// A rotated triangle must keep at least this much area (twice, as the length
// of its cross product).
constexpr double kMinRotatedCross = 1e-10;

// One rotation: the uses c1 (at a, running a to b) and c2 (at b) of the
// edge, and the opposite vertices o1 of c1's triangle and o2 of c2's.
struct Rotation {
    int edge;
    int c1;
    int c2;
    int o1;
    int o2;
};

// An edge rotates when it has two uses in two different triangles that run
// it in opposite directions (otherwise the new triangles would not keep the
// orientation) with two different opposite vertices (otherwise the new
// diagonal would be degenerate).
bool planRotation(Rotation& r, const KRTriMeshTopoAdapter& tri, const KRMeshTopoCache& cache, int e) {
    if (cache.e2c.getBlocSize(e) != 2) {
        return false;
    }
    r.edge = e;
    r.c1 = cache.e2c.items[cache.e2c.offsets[e]];
    r.c2 = cache.e2c.items[cache.e2c.offsets[e] + 1];
    r.o1 = tri.vertex(tri.prev(r.c1));
    r.o2 = tri.vertex(tri.prev(r.c2));
    return tri.face(r.c1) != tri.face(r.c2) && tri.vertex(r.c1) != tri.vertex(r.c2) && r.o1 != r.o2;
}

// The rotations chosen for one call; each triangle takes part in one
// rotation at most, so that every new corner can be computed from the
// corners before the call.
class RotationPlan {
public:
    RotationPlan(const KRMesh& mesh, const KRMeshTopoCache& cache)
        : m_tri(mesh), m_cache(cache), m_usedTriangles(mesh.getNumFaces(), false) {}

    // Every listed edge that can rotate, in list order, skipping those whose
    // triangle an earlier one already rotates.
    void chooseUnchecked(const KRArray<int>& edges) {
        Rotation r{};
        for (int e : edges) {
            if (planRotation(r, m_tri, m_cache, e) && trianglesFree(r)) {
                take(r);
            }
        }
    }

    // The same, refusing every rotation whose diagonal would duplicate an
    // edge that stays or the diagonal of another rotation. An edge whose
    // diagonal is a listed edge not rotated yet waits for a later sweep, in
    // case that edge rotates away first.
    void chooseChecked(const KRArray<int>& edges, int vertexCount) {
        m_rotatedAway.assign(m_cache.numEdges, false);
        KRBoolArray listed(m_cache.numEdges, false);
        for (int e : edges) {
            listed.setBit(e);
        }
        m_createdHead.clear();
        m_createdHead.resize(vertexCount, -1);
        KRArray<int> pending(edges);
        KRArray<int> deferred;
        Rotation r{};
        for (int sweep = 0; sweep < kMaxCheckSweeps && !pending.empty(); ++sweep) {
            const bool lastSweep = sweep + 1 == kMaxCheckSweeps;
            deferred.clear();
            for (int e : pending) {
                if (m_rotatedAway.getBit(e) || !planRotation(r, m_tri, m_cache, e) || !trianglesFree(r) ||
                    isCreated(r.o1, r.o2)) {
                    continue;
                }
                const int existing = KRMeshTopoCache::findEdgeFrom2Vertices(r.o1, r.o2, m_cache.edges, m_cache.v2e);
                if (existing != -1 && !m_rotatedAway.getBit(existing)) {
                    if (listed.getBit(existing) && !lastSweep) {
                        deferred.push_back(e);
                    }
                    continue;
                }
                take(r);
                m_rotatedAway.setBit(e);
                addCreated(r.o1, r.o2);
            }
            pending.swap(deferred);
        }
    }

    const KRArray<Rotation>& rotations() const { return m_rotations; }

private:
    bool trianglesFree(const Rotation& r) const {
        return !m_usedTriangles.getBit(m_tri.face(r.c1)) && !m_usedTriangles.getBit(m_tri.face(r.c2));
    }

    void take(const Rotation& r) {
        m_usedTriangles.setBit(m_tri.face(r.c1));
        m_usedTriangles.setBit(m_tri.face(r.c2));
        m_rotations.push_back(r);
    }

    // The diagonals created so far, as per-vertex lists kept at the lower
    // vertex.
    bool isCreated(int a, int b) const {
        const int low = a < b ? a : b;
        const int high = a < b ? b : a;
        for (int i = m_createdHead[low]; i != -1; i = m_createdNext[i]) {
            if (m_createdOther[i] == high) {
                return true;
            }
        }
        return false;
    }

    void addCreated(int a, int b) {
        const int low = a < b ? a : b;
        m_createdOther.push_back(a < b ? b : a);
        m_createdNext.push_back(m_createdHead[low]);
        m_createdHead[low] = static_cast<int>(m_createdOther.size() - 1);
    }

    KRTriMeshTopoAdapter m_tri;
    const KRMeshTopoCache& m_cache;
    KRBoolArray m_usedTriangles;
    KRBoolArray m_rotatedAway;
    KRArray<int> m_createdHead;
    KRArray<int> m_createdNext;
    KRArray<int> m_createdOther;
    KRArray<Rotation> m_rotations;
};

// For each corner of the two rotated triangles, the old corner of the same
// directed edge among the two old triangles; -1 on the new diagonal.
void recordCornerOrigins(KRArray<int>& toOld, const KRArray<int>& oldCorners, const KRArray<int>& newCorners,
                         const KRTriMeshTopoAdapter& tri, const Rotation& r) {
    const int triangles[2] = {tri.face(r.c1), tri.face(r.c2)};
    for (int t : triangles) {
        for (int n = tri.faceStart(t); n < tri.faceEnd(t); ++n) {
            toOld[n] = -1;
            for (int o : triangles) {
                for (int k = tri.faceStart(o); k < tri.faceEnd(o); ++k) {
                    if (oldCorners[k] == newCorners[n] && oldCorners[tri.next(k)] == newCorners[tri.next(n)]) {
                        toOld[n] = k;
                    }
                }
            }
        }
    }
}

// The unit normal of triangle (a, b, c), (pc - pb) x (pa - pb); length
// receives the cross product's length (twice the area).
KRVec3f triNormal(const KRStaticArray<KRVec3f>& positions, int a, int b, int c, float& length) {
    KRVec3f n = (positions[c] - positions[b]).cross(positions[a] - positions[b]);
    length = n.normalize();
    return n;
}

// Whether rotating the edge opposite v, from the triangles (v, a, b) and
// (b, a, w) to (v, a, w) and (w, b, v), keeps both new triangles of some
// area and facing the way both old ones face.
bool rotationKeepsFacing(const KRStaticArray<KRVec3f>& positions, int v, int a, int b, int w) {
    float unused = 0.0f;
    float lengthC = 0.0f;
    float lengthD = 0.0f;
    const KRVec3f na = triNormal(positions, b, v, a, unused);
    const KRVec3f nb = triNormal(positions, a, w, b, unused);
    const KRVec3f nc = triNormal(positions, v, a, w, lengthC);
    const KRVec3f nd = triNormal(positions, w, b, v, lengthD);
    if (static_cast<double>(lengthC) < kMinRotatedCross || static_cast<double>(lengthD) < kMinRotatedCross) {
        return false;
    }
    return na.dot(nc) > 0.0f && nb.dot(nc) > 0.0f && na.dot(nd) > 0.0f && nb.dot(nd) > 0.0f;
}

// The edge opposite a border vertex that lies in one triangle only, when it
// may rotate; -1 otherwise.
int edgeOppositeLoneCornerVertex(const KRMesh& mesh, const KRTriMeshTopoAdapter& tri, const KRMeshTopoCache& cache,
                                 int v) {
    if (cache.v2e.getBlocSize(v) != 2 || cache.v2c.getBlocSize(v) != 1) {
        return -1;
    }
    const int g = cache.v2c.items[cache.v2c.offsets[v]];
    const int e = cache.fae[tri.next(g)];
    const int other = e == -1 ? -1 : krOtherUseOfEdge(cache, e, tri.next(g));
    if (other == -1) {
        return -1;
    }
    const int a = tri.vertex(tri.next(g));
    const int b = tri.vertex(tri.prev(g));
    const int w = tri.vertex(tri.prev(other));
    return rotationKeepsFacing(mesh.getPositions(), v, a, b, w) ? e : -1;
}

}  // namespace

int KRMeshTopoAlgo::rotateEdges(KRMesh& mesh, const KRArray<int>& edges, RotateEdgesOptions& options) {
    if (edges.empty()) {
        return RC_OK;
    }
    if (mesh.getMeshType() != kKRTriMeshType) {
        return RC_BAD_INPUT;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    const KRTriMeshTopoAdapter tri(mesh);
    RotationPlan plan(mesh, cache);
    if (options.checkNewEdges) {
        plan.chooseChecked(edges, mesh.getNumVertices());
    } else {
        plan.chooseUnchecked(edges);
    }

    const KRArray<int>& oldCorners = mesh.getCornerIndices();
    KRArray<int> newCorners(oldCorners);
    for (const Rotation& r : plan.rotations()) {
        newCorners[r.c1] = r.o2;
        newCorners[r.c2] = r.o1;
    }
    KRArray<int> toOld;
    KRMeshTopology::KRFacesModifDesc desc;
    if (options.keepCornerOrigins) {
        toOld.resize(oldCorners.size());
        for (int c = 0; c < toOld.size(); ++c) {
            toOld[c] = c;
        }
        for (const Rotation& r : plan.rotations()) {
            recordCornerOrigins(toOld, oldCorners, newCorners, tri, r);
        }
        desc.toOldCorners = &toOld;
    }
    mesh.swapTriangles(newCorners, &desc);

    if (options.newEdges != nullptr) {
        const KRMeshTopoCache& rebuilt = krValidTopoCache(mesh);
        for (const Rotation& r : plan.rotations()) {
            const int e = KRMeshTopoCache::findEdgeFrom2Vertices(r.o1, r.o2, rebuilt.edges, rebuilt.v2e);
            if (e != -1) {
                options.newEdges->push_back(e);
            }
        }
    }
    return RC_OK;
}

int KRMeshTopoAlgo::remove2EdgBorderVertexByEdgeRotate(KRMesh& mesh, Rmv2edgBorderVertexData& data) {
    if (mesh.getMeshType() != kKRTriMeshType) {
        return RC_BAD_INPUT;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    if ((cache.flags & KRMeshTopoCache::kBorderVerticesFlag) == 0) {
        cache.updateBorderVertices();
    }
    const KRTriMeshTopoAdapter tri(mesh);
    KRBoolArray usedTriangles(mesh.getNumFaces(), false);
    KRArray<int> chosen;
    chosen.reserve(50);
    for (int v : cache.borderVertices) {
        const int e = edgeOppositeLoneCornerVertex(mesh, tri, cache, v);
        if (e == -1) {
            continue;
        }
        const int t1 = tri.face(cache.e2c.items[cache.e2c.offsets[e]]);
        const int t2 = tri.face(cache.e2c.items[cache.e2c.offsets[e] + 1]);
        if (usedTriangles.getBit(t1) || usedTriangles.getBit(t2)) {
            continue;
        }
        usedTriangles.setBit(t1);
        usedTriangles.setBit(t2);
        chosen.push_back(e);
    }
    data.chosenEdgeCount = static_cast<int>(chosen.size());
    if (chosen.empty()) {
        return RC_OK;
    }
    RotateEdgesOptions rotate{true, true, 0, nullptr};
    return rotateEdges(mesh, chosen, rotate);
}
