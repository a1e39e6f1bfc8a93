/*
 * Undoes vertex moves that turn faces against a reference surface. The constructor stores one
 * summed reference normal per mesh face; takeBackTurningMoves applies the moves to a copy of the
 * positions and compares, vertex by vertex, the turned faces around the new and the old place. The
 * mesh must still hold the old positions at that time, since a move falls back to them.
 */
#include "algo/editing/KRGridRelaxTurnGuard.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

// Triangle and quad meshes keep no corner-to-face table.
int faceOfCorner(const KRMesh& mesh, const KRMeshTopoCache& topo, int c) {
    return krVisitTopoAdapter(mesh, topo.c2f, [c](const auto& adapter) { return adapter.face(c); });
}

KRVec3f unitFaceNormal(const KRMesh& mesh, int f) {
    KRVec3f n;
    KRMeshGeomAlgo::calcFaceNormal(n, mesh.getPositions(), mesh.getFaceVertices(f));
    // A degenerate face can give a normal that is not finite; zero keeps it from spoiling the sums
    // it is added to.
    return n.isFinite() ? n : KRVec3f(0, 0, 0);
}

KRVec3f sumOfCornerFaces(const KRMesh& mesh, const KRStaticArray<const int>& corners) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    KRVec3f sum(0, 0, 0);
    for (const int c : corners) {
        const int f = faceOfCorner(mesh, topo, c);
        if (f >= 0 && f < mesh.getNumFaces()) {
            sum += unitFaceNormal(mesh, f);
        }
    }
    return sum;
}

// The unit normals of the reference faces the item lies on, summed.
KRVec3f normalAtItem(const KRMesh& ref, const KRTopoItem& item) {
    if (item.index < 0) {
        return KRVec3f(0, 0, 0);
    }
    const KRMeshTopoCache& topo = *ref.getTopoCache(true);
    if (item.type == kKRTopoItemFace && item.index < ref.getNumFaces()) {
        return unitFaceNormal(ref, item.index);
    }
    if (item.type == kKRTopoItemEdge && item.index < topo.numEdges) {
        return sumOfCornerFaces(ref, topo.e2c.getBloc(item.index));
    }
    if (item.type == kKRTopoItemVertex && item.index < ref.getNumVertices()) {
        return sumOfCornerFaces(ref, topo.v2c.getBloc(item.index));
    }
    return KRVec3f(0, 0, 0);
}

}  // namespace

KRGridRelaxTurnGuard::KRGridRelaxTurnGuard(const KRMesh& mesh, const KRMesh* refMesh,
                                           const KRArray<KRTopoItem>* vertexRefItems)
    : m_mesh(mesh) {
    // The normals stay empty here, and takeBackTurningMoves stops at its size check.
    if (refMesh == nullptr || vertexRefItems == nullptr) {
        return;
    }
    m_surfaceNormals.resize(mesh.getNumFaces(), KRVec3f(0, 0, 0));
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        for (const int v : mesh.getFaceVertices(f)) {
            // A face none of whose vertices has a usable item keeps a zero normal, whose dot
            // product is never negative.
            if (v < vertexRefItems->size()) {
                m_surfaceNormals[f] += normalAtItem(*refMesh, (*vertexRefItems)[v]);
            }
        }
    }
}

int KRGridRelaxTurnGuard::turnedFacesAround(int v, const KRArray<KRVec3f>& positions) const {
    const KRMeshTopoCache& topo = *m_mesh.getTopoCache(true);
    int turned = 0;
    for (const int c : topo.v2c.getBloc(v)) {
        const int f = faceOfCorner(m_mesh, topo, c);
        KRVec3f area;
        // Only the sign of the dot product counts, so the normal needs no unit length. A face
        // collapsed to zero area gives 0 and is not counted as turned.
        KRMeshGeomAlgo::calcFaceNormal_NotNormalized(area, KRStaticArray<const KRVec3f>(positions),
                                                     m_mesh.getFaceVertices(f));
        turned += area.dot(m_surfaceNormals[f]) < 0.0f ? 1 : 0;
    }
    return turned;
}

int KRGridRelaxTurnGuard::takeBackTurningMoves(const KRArray<int>& vertices, KRArray<KRVec3f>& moved,
                                               const KRArray<KRTopoItem>& itemsBefore,
                                               KRArray<KRTopoItem>* vertexRefItems) const {
    if (m_surfaceNormals.size() != m_mesh.getNumFaces()) {
        return 0;
    }
    KRArray<KRVec3f> positions(m_mesh.getPositions().begin(), m_mesh.getPositions().end());
    for (long long i = 0; i < vertices.size() && i < moved.size(); ++i) {
        // All moves go in first, so each vertex is judged among the moved places of its
        // neighbours, not their old ones.
        positions[vertices[i]] = moved[i];
    }
    int takenBack = 0;
    for (long long i = 0; i < vertices.size() && i < moved.size(); ++i) {
        const int v = vertices[i];
        const KRVec3f& old = m_mesh.getPositions()[v];
        const int turnedMoved = turnedFacesAround(v, positions);
        // Nearly every move turns nothing: its old place need not be counted.
        if (turnedMoved == 0) {
            continue;
        }
        // The old place stays in positions when the move is taken back, so the vertices tested
        // after this one see it.
        positions[v] = old;
        // A tie keeps the move: 2 turned faces at both places changes nothing, while 2 after the
        // move against 1 before sends the vertex back.
        if (turnedMoved <= turnedFacesAround(v, positions)) {
            positions[v] = moved[i];
            continue;
        }
        moved[i] = old;
        // The reference item must go back with the position, or the two would describe different
        // places.
        if (vertexRefItems != nullptr && v < vertexRefItems->size() && i < itemsBefore.size()) {
            (*vertexRefItems)[v] = itemsBefore[i];
        }
        ++takenBack;
    }
    return takenBack;
}
