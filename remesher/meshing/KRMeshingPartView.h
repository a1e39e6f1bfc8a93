#pragma once

#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

#include <cmath>

struct ARA_SubMeshData;
class KRMeshTopoCache;

// Read access to the part mesh of a quad extraction through the cached
// pointers of the meshing block: corners, UVs, edges and their triangles.
// Triangle t has the corners 3t, 3t + 1 and 3t + 2; local edge k of a
// triangle runs from its corner k to its corner k + 1. The block's pointers
// must be set (KRMeshingBlockServer::cachePartMeshPointers); indices are not
// checked.
class KRMeshingPartView {
public:
    explicit KRMeshingPartView(const ARA_SubMeshData& part);

    int triangleCount() const { return m_triangleCount; }
    int vertexCount() const { return static_cast<int>(m_positions->size()); }
    int vertexOf(int triangle, int k) const { return (*m_triVertices)[3 * triangle + k]; }
    int uvIndexOf(int triangle, int k) const { return (*m_triUVVertices)[3 * triangle + k]; }
    const KRVec2f& uvOf(int triangle, int k) const { return m_uvs[uvIndexOf(triangle, k)]; }
    const KRVec3f& position(int vertex) const { return (*m_positions)[vertex]; }
    bool hasFinitePosition(int vertex) const { return position(vertex).isFinite(); }
    bool hasFiniteUVs(int triangle) const {
        for (int k = 0; k < 3; ++k) {
            const KRVec2f& uv = uvOf(triangle, k);
            if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) {
                return false;
            }
        }
        return true;
    }
    // The local corner of vertex in triangle, -1 when it has none.
    int localCornerOf(int triangle, int vertex) const;

    // The mesh edge of local edge k of triangle, -1 for a degenerate one.
    int edgeOf(int triangle, int k) const { return (*m_cornerEdges)[3 * triangle + k]; }
    int edgeTriangleCount(int edge) const;
    bool isBorderEdge(int edge) const { return edge >= 0 && edgeTriangleCount(edge) == 1; }
    // The triangle of the edge's first corner.
    int firstTriangleOf(int edge) const;
    // The triangle on the other side of local edge k of triangle: -1 when
    // the edge does not have exactly two triangles.
    int triangleAcross(int triangle, int k) const;
    // Local edge k of triangle keeps its UVs in the triangle across it (no
    // seam). False for an edge without a triangle across.
    bool isUncutEdge(int triangle, int k) const;
    // The edge's grad-U jump seen from triangle (negated when triangle is
    // not the triangle of the edge's first corner); 0 without jumps.
    int jumpFrom(int triangle, int edge) const;
    // The vertex has an edge with a single triangle.
    bool hasBorderEdge(int vertex) const;
    // The edge joining the two vertices, -1.
    int edgeJoining(int a, int b) const;
    KRStaticArray<const int> cornersAround(int vertex) const { return m_vtxToCorners->getBloc(vertex); }

private:
    const ARA_SubMeshData& m_part;
    const KRArray<KRVec3f>* m_positions;
    const KRVec2f* m_uvs;
    const KRArray<int>* m_triVertices;
    const KRArray<int>* m_triUVVertices;
    const KRMeshTopoCache* m_topo;
    const KRArray<int>* m_cornerEdges;
    const KRArrayByBlocs<int>* m_vtxToCorners;
    int m_triangleCount;
};
