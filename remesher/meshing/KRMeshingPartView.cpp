#include "remesher/meshing/KRMeshingPartView.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"

KRMeshingPartView::KRMeshingPartView(const ARA_SubMeshData& part)
    : m_part(part),
      m_positions(part.partMeshPositions),
      m_uvs(part.partMeshUVs),
      m_triVertices(part.partMeshTriVertices),
      m_triUVVertices(part.partMeshTriUVVertices),
      m_topo(part.partMeshTopoCache),
      m_cornerEdges(part.partMeshCornerEdges),
      m_vtxToCorners(part.partMeshVtxToCorners),
      m_triangleCount(static_cast<int>(part.partMeshTriVertices->size() / 3)) {}

int KRMeshingPartView::localCornerOf(int triangle, int vertex) const {
    for (int k = 0; k < 3; ++k) {
        if (vertexOf(triangle, k) == vertex) {
            return k;
        }
    }
    return -1;
}

int KRMeshingPartView::edgeTriangleCount(int edge) const { return static_cast<int>(m_topo->e2c.getBlocSize(edge)); }

int KRMeshingPartView::firstTriangleOf(int edge) const { return m_topo->e2c.getBloc(edge)[0] / 3; }

int KRMeshingPartView::triangleAcross(int triangle, int k) const {
    const int edge = edgeOf(triangle, k);
    if (edge < 0 || edgeTriangleCount(edge) != 2) {
        return -1;
    }
    const KRStaticArray<const int> corners = m_topo->e2c.getBloc(edge);
    const int first = corners[0] / 3;
    return first != triangle ? first : corners[1] / 3;
}

bool KRMeshingPartView::isUncutEdge(int triangle, int k) const {
    const int across = triangleAcross(triangle, k);
    if (across < 0) {
        return false;
    }
    const int a = vertexOf(triangle, k);
    const int b = vertexOf(triangle, (k + 1) % 3);
    const int ka = localCornerOf(across, a);
    const int kb = localCornerOf(across, b);
    return ka >= 0 && kb >= 0 && uvIndexOf(across, ka) == uvIndexOf(triangle, k) &&
           uvIndexOf(across, kb) == uvIndexOf(triangle, (k + 1) % 3);
}

int KRMeshingPartView::jumpFrom(int triangle, int edge) const {
    const KRArray<int>& jumps = m_part.edgeJumpsForGradU;
    if (edge < 0 || edge >= jumps.size()) {
        return 0;
    }
    return firstTriangleOf(edge) == triangle ? jumps[edge] : -jumps[edge];
}

bool KRMeshingPartView::hasBorderEdge(int vertex) const {
    for (const int edge : m_topo->v2e.getBloc(vertex)) {
        if (edgeTriangleCount(edge) == 1) {
            return true;
        }
    }
    return false;
}

int KRMeshingPartView::edgeJoining(int a, int b) const {
    return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, m_topo->edges, m_topo->v2e);
}
