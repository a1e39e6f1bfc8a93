// The last step towards a mesh of quads only: whatever the cutting and the
// pairing left. A face of an odd corner count cannot be cut into quads by
// itself, and a closed piece always holds an even number of them: each is
// joined to the nearest other one, or to a border edge, by a path across the
// faces, and the edges that an odd number of paths cross are split at their
// middle. Every face then has an even corner count and is cut into quads.
#include "framework/app/KRUABIndexList.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/meshing/KRNGonToQuadAlgo.h"

namespace {

// The search from one odd face across the mesh: the first unmatched odd
// face or border edge it reaches, and the edge each face was entered by.
class OddFacePathSearch {
public:
    OddFacePathSearch(const KRMesh& mesh, const KRMeshTopoCache& topo)
        : m_mesh(mesh),
          m_topo(topo),
          m_entry(mesh.getNumFaces(), -1),
          m_stamp(mesh.getNumFaces(), -1),
          m_queue(mesh.getNumFaces()) {}

    // Toggles the edges of the path from face to its partner in split;
    // false when no partner is reachable.
    bool joinToNearest(int face, int search, KRBoolArray& matched, KRBoolArray& split) {
        m_stamp[face] = search;
        m_entry[face] = -1;
        m_queue.pushFIFO(face);
        int end = -1;
        int borderEdge = -1;
        for (int f = m_queue.pop(); f >= 0 && end < 0; f = m_queue.pop()) {
            if (f != face && isOdd(f) && !matched.getBit(f)) {
                end = f;
                break;
            }
            for (int c = m_mesh.getFaceStart(f); c < m_mesh.getFaceEnd(f) && end < 0; ++c) {
                const int e = m_topo.fae[c];
                if (e < 0) {
                    continue;
                }
                if (m_topo.e2c.getBlocSize(e) == 1) {
                    end = f;
                    borderEdge = e;
                    break;
                }
                const int across = KRNGonToQuadAlgo::faceAcross(m_mesh, e, f);
                if (across >= 0 && m_stamp[across] != search) {
                    m_stamp[across] = search;
                    m_entry[across] = e;
                    m_queue.pushFIFO(across);
                }
            }
        }
        m_queue.clearOneByOne();
        if (end < 0) {
            return false;
        }
        if (borderEdge >= 0) {
            split.toggle(borderEdge);
        } else {
            matched.setBit(end);
        }
        matched.setBit(face);
        for (int f = end; m_entry[f] >= 0;) {
            const int e = m_entry[f];
            split.toggle(e);
            f = KRNGonToQuadAlgo::faceAcross(m_mesh, e, f);
        }
        return true;
    }

    bool isOdd(int f) const { return m_mesh.getFaceSize(f) % 2 == 1; }

private:
    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_topo;
    KRArray<int> m_entry;
    KRArray<int> m_stamp;
    KRUABIndexList m_queue;
};

}  // namespace

int KRNGonToQuadAlgo::faceAcross(const KRMesh& mesh, int edge, int face) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(false);
    if (topo.e2c.getBlocSize(edge) != 2) {
        return -1;
    }
    const KRStaticArray<const int> corners = topo.e2c.getBloc(edge);
    const int f0 = cornerFace(mesh, corners[0]);
    const int f1 = cornerFace(mesh, corners[1]);
    if (f0 == face) {
        return f1;
    }
    return f1 == face ? f0 : -1;
}

bool KRNGonToQuadAlgo::splitEdgesToQuads() {
    splitEdges.clear();
    if (mesh == nullptr || mesh->getMeshType() != kKRNGonMeshType) {
        return false;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const int faceCount = mesh->getNumFaces();
    KRBoolArray matched(faceCount, false);
    KRBoolArray split(topo.numEdges, false);
    OddFacePathSearch search(*mesh, topo);
    bool any = false;
    for (int f = 0; f < faceCount; ++f) {
        any = any || mesh->getFaceSize(f) != 4;
        if (search.isOdd(f) && !matched.getBit(f)) {
            search.joinToNearest(f, f, matched, split);
        }
    }
    if (!any) {
        return false;
    }
    resetFaceModifData();
    initialVertexCount = mesh->getNumVertices();
    KRArray<int> midpoint(topo.numEdges, -1);
    splitEdges.clear();
    for (int e = 0; e < topo.numEdges; ++e) {
        if (split.getBit(e)) {
            midpoint[e] = midpointVertex(topo.edges[2 * e], topo.edges[2 * e + 1]);
            for (const int v : {topo.edges[2 * e], topo.edges[2 * e + 1], midpoint[e]}) {
                splitEdges.push_back(v);
            }
        }
    }
    KRArray<int> corners;
    KRArray<char> isMidpoint;
    for (int f = 0; f < faceCount; ++f) {
        corners.clear();
        isMidpoint.clear();
        for (int c = mesh->getFaceStart(f); c < mesh->getFaceEnd(f); ++c) {
            corners.push_back(mesh->getCornerIndices()[c]);
            isMidpoint.push_back(0);
            const int e = topo.fae[c];
            if (e >= 0 && midpoint[e] >= 0) {
                corners.push_back(midpoint[e]);
                isMidpoint.push_back(1);
            }
        }
        if (corners.size() == mesh->getFaceSize(f) && corners.size() == 4) {
            continue;
        }
        queueQuadsOfEvenFace(corners, isMidpoint, f);
    }
    applyFaceModifData();
    if (relaxNewVertices) {
        relaxAddedVertices();
    }
    return true;
}

void KRNGonToQuadAlgo::queueQuadsOfEvenFace(const KRArray<int>& corners, const KRArray<char>& isMidpoint, int face) {
    const int n = static_cast<int>(corners.size());
    if (n == 4 || n % 2 == 1) {
        // A quad already, or an odd face no path reached: kept as it is.
        queueNewFace(KRStaticArray<const int>(corners.data(), n), face);
        return;
    }
    // A quad split on two opposite edges becomes two quads.
    if (n == 6) {
        for (int k = 0; k < 3; ++k) {
            if (isMidpoint[k] && isMidpoint[k + 3]) {
                const int first[4] = {corners[k], corners[(k + 1) % 6], corners[(k + 2) % 6], corners[k + 3]};
                const int second[4] = {corners[k + 3], corners[(k + 4) % 6], corners[(k + 5) % 6], corners[k]};
                queueNewFace(KRStaticArray<const int>(first, 4), face);
                queueNewFace(KRStaticArray<const int>(second, 4), face);
                return;
            }
        }
    }
    // Otherwise quads around a new centre, joined to every other corner:
    // the midpoints where they can, so that the face's own corners stay
    // corners of quads.
    int midpointsOnOdd = 0;
    int midpointsOnEven = 0;
    KRVec3f centre(0, 0, 0);
    for (int k = 0; k < n; ++k) {
        (k % 2 == 1 ? midpointsOnOdd : midpointsOnEven) += isMidpoint[k];
        centre += getVertexPos(corners[k]);
    }
    const int centreVertex = newVertex_start(centre * (1.0f / static_cast<float>(n)));
    for (int k = 0; k < n; ++k) {
        newVertex_addFromVerticesItem(corners[k], 1.0f / static_cast<float>(n));
    }
    closeNewVertexSources();
    const int first = midpointsOnOdd >= midpointsOnEven ? 1 : 0;
    for (int k = first; k < n + first; k += 2) {
        const int quad[4] = {corners[k % n], corners[(k + 1) % n], corners[(k + 2) % n], centreVertex};
        queueNewFace(KRStaticArray<const int>(quad, 4), face);
    }
}
