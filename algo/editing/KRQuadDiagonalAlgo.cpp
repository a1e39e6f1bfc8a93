// Quads turned so that the diagonal of their fan follows the reference.
#include "algo/editing/KRQuadDiagonalAlgo.h"

#include "algo/editing/KRFaceGroups.h"
#include "algo/editing/KRPointFaceDistance.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Below this many queries a thread costs more to start than it saves.
constexpr long long kMinItemsPerThread = 256;
constexpr long long kItemsPerBlock = 64;
// The lattice on each triangle of a cut: its points of barycentric
// coordinates in steps of 1 / kLatticeSteps, the quad's border edges left
// out (both cuts share them).
constexpr int kLatticeSteps = 4;
// The distance queries reach this many mean edges of the quad.
constexpr float kReachInEdges = 2.0f;

float meanEdgeLength(const KRVec3f (&p)[4]) {
    return 0.25f * (p[0].distance(p[1]) + p[1].distance(p[2]) + p[2].distance(p[3]) + p[3].distance(p[0]));
}

// How far apart the quad's two diagonals pass: no point of one cut lies
// farther than that from the other.
float diagonalsGap(const KRVec3f (&p)[4]) {
    const KRVec3f normal = (p[2] - p[0]).cross(p[3] - p[1]);
    const float length = normal.length();
    return length > 0.0f ? std::abs((p[1] - p[0]).dot(normal)) / length : 0.0f;
}

template <class Body>
void forEachBlock(long long count, const Body& body) {
    const int threads = KRParallelServer::threadCountFor(count, kMinItemsPerThread);
    const long long blocks = (count + kItemsPerBlock - 1) / kItemsPerBlock;
    KRParallelServer::forEach(blocks, threads, [&](long long block, int) {
        const long long end = std::min(count, (block + 1) * kItemsPerBlock);
        for (long long i = block * kItemsPerBlock; i < end; ++i) {
            body(i);
        }
    });
}

// The quads of the mesh, the reference vertices around them and the
// reference's distance queries.
class QuadCuts {
public:
    QuadCuts(const KRMesh& mesh, const KRMesh& ref)
        : m_mesh(mesh),
          m_ref(ref),
          m_tree(*ref.getTreeCache(true)),
          m_facesOfVertex(KRFaceGroups::facesOfVertices(mesh)) {
        m_tree.prepareForParallelQueries();
        groupRefVertices();
    }

    // The flags of the quads that turn. Each quad writes only its own flag,
    // so any number of threads gives the same flags.
    KRBoolArray turnedQuads(float minGainRatio) const {
        const int count = m_mesh.getNumFaces();
        KRArray<char> flags(count, 0);
        forEachBlock(count, [&](long long f) {
            const int face = static_cast<int>(f);
            flags[f] = m_mesh.getFaceSize(face) == 4 && turns(face, minGainRatio) ? 1 : 0;
        });
        KRBoolArray turned(count, false);
        for (int f = 0; f < count; ++f) {
            if (flags[f] != 0) {
                turned.setBit(f);
            }
        }
        return turned;
    }

private:
    // Whether quad f rates better cut along the diagonal of its second
    // corner than along that of its first. A quad whose diagonals pass
    // within the gain of each other rates the same either way.
    bool turns(int f, float minGainRatio) const {
        const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
        const KRStaticArray<KRVec3f>& positions = m_mesh.getPositions();
        const KRVec3f p[4] = {positions[face[0]], positions[face[1]], positions[face[2]], positions[face[3]]};
        const float gain = minGainRatio * meanEdgeLength(p);
        if (!(diagonalsGap(p) > gain)) {
            return false;
        }
        const float reach = kReachInEdges * meanEdgeLength(p);
        const KRArray<int> star = KRFaceGroups::faceStar(m_mesh, m_facesOfVertex, f);
        KRArray<float> refToOthers;
        KRArray<int> refs;
        measureRefVertices(f, star, refs, refToOthers);
        const float own = cutDistance(refs, refToOthers, p[0], p[1], p[2], p[3], reach);
        // The other cut only tells whether it rates below the bound: its
        // searches need not reach farther, where a lattice point far off a
        // fine reference would visit much of it.
        const float bound = own - gain;
        if (!(bound > 0.0f)) {
            return false;
        }
        return cutDistance(refs, refToOthers, p[1], p[2], p[3], p[0], std::min(reach, bound)) < bound;
    }

    // The reference vertices closest to the faces around f, and the distance
    // of each to those faces other than f, as they are cut: a vertex closest
    // to another face is taken at its distance from that one.
    void measureRefVertices(int f, const KRArray<int>& star, KRArray<int>& refs, KRArray<float>& toOthers) const {
        for (const int g : star) {
            for (const int r : m_refVertices.getBloc(g)) {
                refs.push_back(r);
                toOthers.push_back(g == f ? KRPointFaceDistance::toFacesBut(m_ref.getPositions()[r], m_mesh, star, f)
                                          : m_refFanDistance[r]);
            }
        }
    }

    // Every used reference vertex goes to the mesh's face closest to it, as
    // far as twice the mesh's mean edge, with its distance from that face's
    // fan. Each query writes only its own entries, so any number of threads
    // gives the same lists.
    void groupRefVertices() {
        const int refCount = m_ref.getNumVertices();
        KRBoolArray used(refCount, false);
        for (const int v : m_ref.getCornerIndices()) {
            used.setBit(v);
        }
        const KRMeshTreeCache& meshTree = *m_mesh.getTreeCache(true);
        meshTree.prepareForParallelQueries();
        const float reach = kReachInEdges * meanMeshEdge();
        const KRStaticArray<KRVec3f>& refPositions = m_ref.getPositions();
        KRArray<int> nearest(refCount, -1);
        KRArray<int> refVertices(refCount, -1);
        m_refFanDistance = KRArray<float>(refCount, FLT_MAX);
        forEachBlock(refCount, [&](long long r) {
            refVertices[r] = static_cast<int>(r);
            if (!used.getBit(r)) {
                return;
            }
            int triangle = -1;
            KRVec3f closest;
            float distance = 0.0f;
            meshTree.projectPointOnMesh(nearest[r], triangle, closest, distance, refPositions[r], reach);
            if (nearest[r] >= 0) {
                m_refFanDistance[r] = KRPointFaceDistance::toFan(refPositions[r], m_mesh.getFaceVertices(nearest[r]),
                                                                 m_mesh.getPositions());
            }
        });
        m_refVertices = KRFaceGroups::groupByKey(nearest, refVertices, m_mesh.getNumFaces());
    }

    float meanMeshEdge() const {
        const KRStaticArray<KRVec3f>& positions = m_mesh.getPositions();
        double sum = 0.0;
        long long edges = 0;
        for (int f = 0; f < m_mesh.getNumFaces(); ++f) {
            const KRStaticArray<const int> face = m_mesh.getFaceVertices(f);
            for (long long k = 0; k < face.size(); ++k) {
                sum += positions[face[k]].distance(positions[face[(k + 1) % face.size()]]);
            }
            edges += face.size();
        }
        return edges > 0 ? static_cast<float>(sum / static_cast<double>(edges)) : 0.0f;
    }

    // The two-sided distance of the quad cut along the diagonal a-c into
    // the triangles a b c and a c d: its lattice from the reference, and
    // the reference vertices around it from it or the faces beside it.
    float cutDistance(const KRArray<int>& refs, const KRArray<float>& refToOthers, const KRVec3f& a, const KRVec3f& b,
                      const KRVec3f& c, const KRVec3f& d, float reach) const {
        float worst = std::max(latticeDistance(a, b, c, reach), latticeDistance(c, d, a, reach));
        for (long long i = 0; i < refs.size(); ++i) {
            const KRVec3f& point = m_ref.getPositions()[refs[i]];
            const float toCut = std::min(KRPointFaceDistance::toTriangle(point, a, b, c),
                                         KRPointFaceDistance::toTriangle(point, a, c, d));
            worst = std::max(worst, std::min(toCut, refToOthers[i]));
        }
        return worst;
    }

    // The farthest from the reference of the lattice points of the triangle
    // a b c off its edges a-b and b-c, the quad's border; nothing within
    // reach counts as reach.
    float latticeDistance(const KRVec3f& a, const KRVec3f& b, const KRVec3f& c, float reach) const {
        float worst = 0.0f;
        const float step = 1.0f / static_cast<float>(kLatticeSteps);
        for (int i = 1; i < kLatticeSteps; ++i) {
            for (int k = 1; i + k <= kLatticeSteps; ++k) {
                const int j = kLatticeSteps - i - k;
                const KRVec3f point = a * (step * static_cast<float>(i)) + b * (step * static_cast<float>(j)) +
                                      c * (step * static_cast<float>(k));
                worst = std::max(worst, KRPointFaceDistance::toSurface(m_tree, point, reach));
            }
        }
        return worst;
    }

    const KRMesh& m_mesh;
    const KRMesh& m_ref;
    const KRMeshTreeCache& m_tree;
    KRArrayByBlocs<int> m_facesOfVertex;
    KRArrayByBlocs<int> m_refVertices;
    KRArray<float> m_refFanDistance;
};

// The corners of the turned faces taken from one corner further on: the
// corner array and what each new corner was.
void turnCorners(const KRMesh& mesh, const KRBoolArray& turned, KRArray<int>& corners, KRArray<int>& toOld) {
    const KRArray<int>& old = mesh.getCornerIndices();
    corners = old;
    toOld.resize(old.size());
    for (int c = 0; c < toOld.size(); ++c) {
        toOld[c] = c;
    }
    for (long long f = turned.findFirst(true, 0); f >= 0; f = turned.findFirst(true, f + 1)) {
        const int start = mesh.getFaceStart(static_cast<int>(f));
        for (int k = 0; k < 4; ++k) {
            toOld[start + k] = start + (k + 1) % 4;
            corners[start + k] = old[toOld[start + k]];
        }
    }
}

// The UV sets' corners follow the mesh's.
void turnUVCorners(const KRMesh& mesh, const KRArray<int>& toOld) {
    for (int s = 0; s < mesh.getNumUVSets(); ++s) {
        KRMeshUVs* uvs = mesh.getUVs(s, false);
        if (uvs == nullptr || uvs->getNumCorners() != toOld.size()) {
            continue;
        }
        const KRArray<int>& old = uvs->getCornerIndices();
        KRArray<int> corners(old.size(), 0);
        for (long long c = 0; c < toOld.size(); ++c) {
            corners[c] = old[toOld[c]];
        }
        uvs->swapFaceIndices(corners);
    }
}

}  // namespace

int KRQuadDiagonalAlgo::turnQuads(KRMesh& mesh) const {
    if (refMesh == nullptr || refMesh->getNumFaces() == 0 || mesh.getNumFaces() == 0) {
        return 0;
    }
    const QuadCuts cuts(mesh, *refMesh);
    if (progressed) {
        progressed(0.5f);
    }
    const KRBoolArray turned = cuts.turnedQuads(minGainRatio);
    const int numTurned = static_cast<int>(turned.getNumberOfBitSet());
    if (numTurned == 0) {
        return 0;
    }
    KRArray<int> corners;
    KRArray<int> toOld;
    turnCorners(mesh, turned, corners, toOld);
    turnUVCorners(mesh, toOld);
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldCorners = &toOld;
    mesh.swapFaceIndices(corners, &desc);
    return numTurned;
}
