#pragma once

#include "algo/curves/_CuttingSegment.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

class KRContiguousCurvOnMesh;
class KRMesh;
class KRMeshTopoCache;

// The per-face work of a mesh cut: for every face, the cutting segments it
// must be divided along (the pieces of curve inside it, and the point
// segments that keep its neighbours conforming where a curve touches an edge
// and turns back or ends inside an edge), which faces hold a curve end, and
// the merging of new vertices that fall together.
//
// Built once per cut from the curves and the vertex of each of their points
// (pointVertices, vertices numbered as in the cut: the mesh's below nV, new
// ones from nV on). A curve whose point-vertex list does not hold one vertex
// per point contributes nothing.
class KRCutMeshFaceSegments {
public:
    KRCutMeshFaceSegments() = default;

    // Collects the segments of every face, then merges close new vertices
    // and renumbers the vertices of vertexChains through the merge. The
    // mesh's topology cache must be valid.
    void build(const KRArray<const KRContiguousCurvOnMesh*>& curves, const KRArray<KRArray<int>>& pointVertices,
               KRArray<KRArray<int>>& vertexChains, const KRArray<KRVec3f>& newVertices, const KRMesh& mesh);

    int getNumFaceSegments(int face) const { return faceSegmentStarts[face + 1] - faceSegmentStarts[face]; }
    KRStaticArray<const _CuttingSegment> getFaceSegments(int face) const;
    // The vertex standing for v after the merges (v itself for a mesh vertex
    // or a new vertex kept).
    int representative(int v) const;

    // Face f owns faceSegments[faceSegmentStarts[f]] up to, not including,
    // faceSegments[faceSegmentStarts[f + 1]].
    KRArray<_CuttingSegment> faceSegments;
    KRArray<int> faceSegmentStarts;
    // Faces in which a curve starts or ends.
    KRBoolArray facesWithInnerEnds;
    // Per new vertex k, the vertex it was merged into (nV + k when kept).
    KRArray<int> newVertexMerge;

private:
    // Calls emit(face, kind, curve, point) for every segment to make, in the
    // same order for the counting and the filling.
    template <typename Emit>
    void walkCurves(const Emit& emit, bool markFaces);
    void fillSegment(_CuttingSegment& out, int curve, int point);
    // Boundary parameter in face of a point of a curve; false (segment made
    // a point segment at the face's first corner) when the point does not
    // touch the face.
    bool boundaryParam(double& param, _CuttingSegment& segment, const KRContiguousCurvOnMesh& curve, int point,
                       int face) const;
    bool mergeFaceVertices(int face);
    void repointFaceEnds(int face);
    void link(int from, int to);

    const KRArray<const KRContiguousCurvOnMesh*>* m_curves = nullptr;
    const KRArray<KRArray<int>>* m_pointVertices = nullptr;
    const KRArray<KRVec3f>* m_newVertices = nullptr;
    const KRMesh* m_mesh = nullptr;
    const KRMeshTopoCache* m_cache = nullptr;
    int m_oldVertexCount = 0;
};
