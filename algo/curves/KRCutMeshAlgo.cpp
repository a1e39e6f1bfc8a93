#include "algo/curves/KRCutMeshAlgo.h"

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "algo/curves/KRCutFaceConstrainedDelaunay.h"
#include "algo/curves/KRCutFaceRec.h"
#include "algo/curves/KRCutMeshCurvePoints.h"
#include "algo/curves/KRCutMeshFaceSegments.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTriMeshBridge.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <limits>

namespace {

// The working data of one cut.
struct CutWork {
    KRMesh& mesh;
    int nV = 0;
    int nF = 0;
    bool triangles = false;
    KRArray<KRArray<int>> pointVertices;
    KRArray<KRVec3f> newVertices;
    KRArrayByBlocs<int> newVertexSources;
    KRArray<float> newVertexWeights;
    KRCutMeshFaceSegments segments;
    KRArrayByBlocs<int> newFaces;
    KRArray<int> newFaceSources;
    KRArray<int> removedFaces;

    explicit CutWork(KRMesh& m) : mesh(m) {
        nV = m.getNumVertices();
        nF = m.getNumFaces();
        triangles = m.getMeshType() == kKRTriMeshType;
        newVertices.reserve(200);
        newVertexSources.offsets.reserve(201);
        newVertexSources.items.reserve(400);
        newVertexWeights.reserve(400);
    }

    int addVertex(const KRVec3f& p) {
        newVertices.push_back(p);
        return nV + static_cast<int>(newVertices.size()) - 1;
    }
};

// The face a point inside a face lies in: that of the segment after it, or
// before it for the last point.
int faceOfInnerPoint(const KRContiguousCurvOnMesh& curve, int i) {
    const int m = curve.getNumPoints();
    const int after = i + 1 < m ? curve.faceIndices[i] : -1;
    const int before = i > 0 ? curve.faceIndices[i - 1] : -1;
    return after != -1 ? after : before;
}

// Step of the cut: the vertex of every curve point. Vertices moved onto the
// curve are written directly; true when one was.
bool assignPointVertices(CutWork& w, KRArray<KRArray<int>>& chains, KRArray<KRArray<int>>& pointIndices,
                         const KRArray<const KRContiguousCurvOnMesh*>& curves, bool moveVertices) {
    const KRMeshTopoCache& cache = *w.mesh.getTopoCache(true);
    KRArray<KRVec3f>& vertexArray = w.mesh.getVerticesArrayForModif_internal();
    bool moved = false;
    for (long long c = 0; c < curves.size(); ++c) {
        const KRContiguousCurvOnMesh* curve = curves[c];
        if (curve == nullptr || curve->getNumPoints() == 0) {
            continue;
        }
        if (!curveCanBeCut(*curve, cache, w.nF)) {
            KRLogServer::userLog("Cut: curve %lld does not lie on the mesh as given and is left out", c);
            continue;
        }
        const int m = curve->getNumPoints();
        const bool closed = curveIsClosed(*curve);
        if (closed && m == 1) {
            continue;
        }
        w.pointVertices[c].reserve(m);
        chains[c].reserve(m);
        pointIndices[c].reserve(m);
        for (int i = 0; i < m; ++i) {
            const int e = curve->edgeIndices[i];
            const float t = curve->edgeParams[i];
            const int atVertex = getVtx(e, t, cache.edges);
            const bool closing = closed && i == m - 1;
            int v = -1;
            if (atVertex != -1) {
                v = atVertex;
                if (moveVertices && curve->positions.size() == m) {
                    vertexArray[v] = curve->positions[i];
                    moved = true;
                }
            } else if (closing) {
                v = chains[c][0];
            } else if (e == -1) {
                const int face = faceOfInnerPoint(*curve, i);
                const KRVec3f p = curvePointPosition(*curve, i, face, w.mesh, cache);
                v = w.addVertex(p);
                if (face >= 0) {
                    pushNewVerticesInfoForNGon(w.newVertexSources, w.newVertexWeights, p, face, w.mesh);
                } else {
                    w.newVertexSources.addBloc(KRStaticArray<const int>());
                }
            } else {
                v = w.addVertex(curvePointPosition(*curve, i, -1, w.mesh, cache));
                const int ends[2] = {cache.edges[2 * e], cache.edges[2 * e + 1]};
                w.newVertexSources.addBloc(KRStaticArray<const int>(ends, 2));
                w.newVertexWeights.push_back(1.0f - t);
                w.newVertexWeights.push_back(t);
            }
            w.pointVertices[c].push_back(v);
            if (chains[c].empty() || chains[c].back() != v) {
                chains[c].push_back(v);
                pointIndices[c].push_back(i);
            }
        }
    }
    return moved;
}

// Merges of new vertices can make two neighbouring chain entries one vertex:
// it is listed once, with the point index of the first.
void dropRepeatedChainEntries(KRArray<int>& chain, KRArray<int>& pointIndices) {
    long long kept = 0;
    for (long long i = 0; i < chain.size(); ++i) {
        if (kept > 0 && chain[kept - 1] == chain[i]) {
            continue;
        }
        chain[kept] = chain[i];
        pointIndices[kept] = pointIndices[i];
        ++kept;
    }
    chain.resize(kept);
    pointIndices.resize(kept);
}

// Every new vertex a face cut appended gets the face's corners as sources,
// with equal weights.
void addCornerSources(CutWork& w, KRStaticArray<const int> corners) {
    const float weight = 1.0f / static_cast<float>(corners.size());
    while (w.newVertexSources.getNumBlocs() < w.newVertices.size()) {
        w.newVertexSources.addBloc(corners);
        for (long long k = 0; k < corners.size(); ++k) {
            w.newVertexWeights.push_back(weight);
        }
    }
}

// The boundary part of a face's segments: a segment with one end inside the
// face keeps only its boundary end, as a point segment.
KRArray<_CuttingSegment> boundarySegments(KRStaticArray<const _CuttingSegment> segments) {
    KRArray<_CuttingSegment> out;
    for (_CuttingSegment s : segments) {
        if (s.param0 < 0.0 && s.param1 < 0.0) {
            continue;
        }
        if (s.param0 < 0.0) {
            s.setPoint(s.param1, s.vertex1);
        } else if (s.param1 < 0.0) {
            s.setPoint(s.param0, s.vertex0);
        }
        out.push_back(s);
    }
    return out;
}

// The pieces of one face by chords; false when nothing is cut.
bool cutByChords(KRArrayByBlocs<int>& pieces, KRArray<_CuttingSegment> segments, int cornerCount, CutWork& w) {
    CleanFlatCut(segments, cornerCount);
    if (segments.empty()) {
        return false;
    }
    CutFaceRec(pieces, w.newVertices, w.mesh.getPositions(), segments, w.triangles);
    return pieces.getNumBlocs() > 0;
}

// The pieces of face f; false when the face stays as it is.
bool cutFace(KRArrayByBlocs<int>& pieces, int f, CutWork& w) {
    const KRStaticArray<const int> corners = w.mesh.getFaceVertices(f);
    const KRStaticArray<const _CuttingSegment> segments = w.segments.getFaceSegments(f);
    const int n = static_cast<int>(corners.size());
    pieces.addBloc(corners);
    if (!krBitOrFalse(w.segments.facesWithInnerEnds, f)) {
        return cutByChords(pieces, KRArray<_CuttingSegment>(segments.begin(), segments.end()), n, w);
    }
    if (n == 3) {
        CutFace_ConstrainedDelaunay_Tri(pieces, w.newVertices, w.mesh.getPositions(), segments);
    } else {
        CutFace_ConstrainedDelaunay_NGon(pieces, w.newVertices, w.mesh.getPositions(), segments);
    }
    if (pieces.getNumBlocs() > 0) {
        return true;
    }
    // A face the triangulation cannot cover (a degenerate one) still takes
    // the boundary points its neighbours share, so that no hole opens.
    pieces = KRArrayByBlocs<int>();
    pieces.addBloc(corners);
    return cutByChords(pieces, boundarySegments(segments), n, w);
}

void cutFaces(CutWork& w) {
    for (int f = 0; f < w.nF; ++f) {
        if (w.segments.getNumFaceSegments(f) == 0) {
            continue;
        }
        KRArrayByBlocs<int> pieces;
        pieces.offsets.reserve(10);
        pieces.items.reserve(10);
        const bool cut = cutFace(pieces, f, w);
        addCornerSources(w, w.mesh.getFaceVertices(f));
        if (!cut) {
            continue;
        }
        w.removedFaces.push_back(f);
        for (long long b = 0; b < pieces.getNumBlocs(); ++b) {
            w.newFaces.addBloc(pieces.getBloc(b));
            w.newFaceSources.push_back(f);
        }
    }
}

// On a triangle mesh, pieces of more corners become triangles, each taking
// the face its piece replaces.
void triangulatePieces(KRMesh& faces, CutWork& w) {
    KRArray<KRVec3f> positions(w.mesh.getVerticesArray());
    positions.push_back(w.newVertices);
    faces.setExternalVerticesPtr(&positions);
    KRMesh triangles;
    KRArray<int> triangleToFace;
    KRMeshTriMeshBridge::ConvertOptions options;
    options.delaunayForPolygons = true;
    options.shareVertices = true;
    options.retryOnOutOfMemory = true;
    options.triangleToFace = &triangleToFace;
    // Pieces that cannot be triangulated go in as they are rather than
    // leaving holes.
    if (!KRMeshTriMeshBridge::meshToTriMesh(triangles, faces, options)) {
        faces.setExternalVertices(w.mesh);
        return;
    }
    KRArray<int> sources;
    sources.reserve(triangleToFace.size());
    for (int piece : triangleToFace) {
        sources.push_back(w.newFaceSources[piece]);
    }
    w.newFaceSources.swap(sources);
    faces.swap(triangles);
    faces.setExternalVertices(w.mesh);
}

// The faces to add as a mesh over the cut mesh's vertices, of the cut mesh's
// face kind where every piece allows it.
void buildAddedFaces(KRMesh& faces, CutWork& w) {
    faces.setExternalVertices(w.mesh);
    KRArray<int> starts(w.newFaces.offsets);
    KRArray<int> corners(w.newFaces.items);
    if (starts.empty()) {
        starts.push_back(0);
    }
    faces.swapFaces(starts, corners);
    if (w.triangles && !faces.containsTrianglesOnly()) {
        triangulatePieces(faces, w);
    } else if (w.triangles) {
        faces.convertToTriMeshType(false);
    } else if (w.mesh.getMeshType() == kKRQuadMeshType && faces.containsQuadsOnly()) {
        faces.convertToQuadMeshType(false);
    }
}

void applyCut(CutWork& w, bool symmetrize) {
    if (w.newVertices.empty() && w.removedFaces.empty()) {
        return;
    }
    KRMesh faces;
    buildAddedFaces(faces, w);
    KRMeshTopoModifData edit;
    if (!w.newVertices.empty()) {
        edit.addNewVertices(w.newVertices, &w.newVertexSources, &w.newVertexWeights);
    }
    edit.removeFaces(w.removedFaces);
    edit.addNewFaces(faces);
    edit.symmetrize = symmetrize;
    edit.facesRemap.setToOld(&w.newFaceSources, false);
    w.mesh.applyTopoModif(edit);
    w.mesh.getTopoCache(true);
}

// The cheapest vertex made by the cut that an edge joins to both a and b; -1
// when none.
int findJoiningNewVertex(int a, int b, const KRMesh& mesh, const KRMeshTopoCache& cache, int nV) {
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    float best = std::numeric_limits<float>::max();
    int found = -1;
    for (int e : cache.v2e.getBloc(a)) {
        const int n = cache.edges[2 * e] == a ? cache.edges[2 * e + 1] : cache.edges[2 * e];
        if (n < nV || KRMeshTopoCache::findEdgeFrom2Vertices(n, b, cache.edges, cache.v2e) == -1) {
            continue;
        }
        const float length = positions[b].distance(positions[n]) + positions[n].distance(positions[a]);
        if (length < best) {
            best = length;
            found = n;
        }
    }
    return found;
}

// The inner vertices of an edge path from a to b, in path order.
void findJoiningPath(KRArray<int>& out, int a, int b, const KRMesh& mesh, const KRMeshTopoCache& cache) {
    KRCurvOnMeshAlgo paths;
    paths.setMesh(&mesh);
    KRArray<int> edges;
    KRArray<float> params;
    KRArray<KRVec3f> positions;
    KRArray<int> faces;
    const KRTopoItem from{kKRTopoItemVertex, a};
    const KRTopoItem to{kKRTopoItemVertex, b};
    if (!paths.findPathBetweenPoints_Dijkstra(edges, params, positions, faces, from, mesh.getPositions()[a], to,
                                              mesh.getPositions()[b]) ||
        edges.size() < 2) {
        return;
    }
    for (long long i = 0; i + 1 < edges.size(); ++i) {
        const int v = getVtx(edges[i], params[i], cache.edges);
        if (v != -1) {
            out.push_back(v);
        }
    }
}

// Neighbouring chain entries that no edge joins (a crossing vertex of two
// curves stands between them) get the vertices between them inserted.
void repairChain(KRArray<int>& chain, KRArray<int>& pointIndices, const KRMesh& mesh, int nV) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    const int vertexCount = mesh.getNumVertices();
    KRArray<int> inserted;
    for (long long i = 0; i + 1 < chain.size(); ++i) {
        const int a = chain[i];
        const int b = chain[i + 1];
        if (a < 0 || b < 0 || a >= vertexCount || b >= vertexCount ||
            KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e) != -1) {
            continue;
        }
        inserted.clear();
        const int n = findJoiningNewVertex(a, b, mesh, cache, nV);
        if (n != -1) {
            inserted.push_back(n);
        } else {
            findJoiningPath(inserted, a, b, mesh, cache);
        }
        chain.insert(chain.begin() + i + 1, inserted.begin(), inserted.end());
        pointIndices.insert(pointIndices.begin() + i + 1, inserted.size(), -1);
        i += inserted.size();
    }
}

void removeUnusedVertices(KRMesh& mesh, KRArray<KRArray<int>>& chains) {
    KRArray<int> oldToNew;
    KRMeshTopoAlgo::RemoveUnusedVerticesOptions options{nullptr, 0, 0, &oldToNew};
    KRMeshTopoAlgo::removeUnusedVertices(mesh, options);
    mesh.getTopoCache(true);
    if (oldToNew.empty()) {
        return;
    }
    for (KRArray<int>& chain : chains) {
        for (int& v : chain) {
            v = v >= 0 && v < oldToNew.size() ? oldToNew[v] : v;
        }
    }
}

}  // namespace

void pushNewVerticesInfoForNGon(KRArrayByBlocs<int>& sources, KRArray<float>& weights, const KRVec3f& position,
                                int face, const KRMesh& mesh) {
    const KRStaticArray<const int> corners = mesh.getFaceVertices(face);
    if (corners.size() < 3) {
        sources.addBloc(KRStaticArray<const int>());
        return;
    }
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    const KRVec3f u = positions[corners[1]] - positions[corners[0]];
    const KRVec3f w = positions[corners[2]] - positions[corners[0]];
    const KRVec3f d = position - positions[corners[0]];
    const float uu = u.dot(u);
    const float ww = w.dot(w);
    const float uw = u.dot(w);
    const float denominator = uu * ww - uw * uw;
    float s = ((ww * u.dot(d)) - (uw * w.dot(d))) / denominator;
    float t = ((uu * w.dot(d)) - (uw * u.dot(d))) / denominator;
    // A triangle of zero area has no barycentric coordinates; its corners
    // share the weight rather than handing a NaN to the vertex maps.
    if (!std::isfinite(s) || !std::isfinite(t)) {
        s = 1.0f / 3.0f;
        t = 1.0f / 3.0f;
    }
    sources.addBloc(KRStaticArray<const int>(corners.begin(), 3));
    weights.push_back(1.0f - s - t);
    weights.push_back(s);
    weights.push_back(t);
}

bool KRCutMeshAlgo::doCutFromContiguousCurvs(KRArray<KRArray<int>>& vertexChains,
                                             KRArray<KRArray<int>>& chainPointIndices,
                                             const KRArray<const KRContiguousCurvOnMesh*>& curves) {
    vertexChains = KRArray<KRArray<int>>(curves.size());
    chainPointIndices = KRArray<KRArray<int>>(curves.size());
    if (curves.empty() || mesh == nullptr) {
        return true;
    }
    CutWork work(*mesh);
    work.pointVertices.resize(curves.size());
    if (assignPointVertices(work, vertexChains, chainPointIndices, curves, moveVerticesOntoCurves)) {
        // The positions were written in place: nothing derived from the old
        // ones may stay.
        mesh->clearCaches(false);
    }
    work.segments.build(curves, work.pointVertices, vertexChains, work.newVertices, *mesh);
    for (long long c = 0; c < vertexChains.size(); ++c) {
        dropRepeatedChainEntries(vertexChains[c], chainPointIndices[c]);
    }
    cutFaces(work);
    applyCut(work, symmetrizeEdit);
    for (long long c = 0; c < vertexChains.size(); ++c) {
        repairChain(vertexChains[c], chainPointIndices[c], *mesh, work.nV);
    }
    if (removeUnusedVerticesAfterCut) {
        removeUnusedVertices(*mesh, vertexChains);
    }
    return true;
}
