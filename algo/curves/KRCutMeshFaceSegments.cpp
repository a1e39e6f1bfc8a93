/*
 * Sorts the pieces of the curves by the mesh face they cut and joins new vertices that nearly
 * coincide there. build walks the curves twice, first to count the segments per face and then to
 * write them into one array, so both walks must emit the same sequence. Merging then goes face by
 * face through links that all faces share. Once the links are complete, segment ends and vertex
 * chains are rewritten to the vertices that remain.
 */
#include "algo/curves/KRCutMeshFaceSegments.h"

#include "algo/curves/KRCutMeshCurvePoints.h"
#include "framework/math/KRIndexedSort.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

// What a walk step asks of a face.
constexpr int kTouchingPoint = 0;
constexpr int kCurveSegment = 1;
constexpr int kOpenEnd = 2;

// New vertices whose boundary parameters are this close on one side are one
// vertex; inner ends this close (squared distance) likewise.
constexpr double kMergeParamGap = 1e-5;
constexpr float kMergeSqrDistance = 1e-16f;

}  // namespace

KRStaticArray<const _CuttingSegment> KRCutMeshFaceSegments::getFaceSegments(int face) const {
    return KRStaticArray<const _CuttingSegment>(faceSegments.data() + faceSegmentStarts[face],
                                                faceSegments.data() + faceSegmentStarts[face + 1]);
}

// Links can form a chain: with 100 mesh vertices, links from 100 to 101 and from 101 to 102 give
// 102 for vertex 100. The walk ends because the merging links one representative to a different
// one, so no cycle arises.
int KRCutMeshFaceSegments::representative(int v) const {
    while (v >= m_oldVertexCount && newVertexMerge[v - m_oldVertexCount] != v) {
        v = newVertexMerge[v - m_oldVertexCount];
    }
    return v;
}

// The curves and point vertices must not change between the two passes: emission order decides the
// slot a segment gets, and a face emitted more often the second time would write past its range.
template <typename Emit>
void KRCutMeshFaceSegments::walkCurves(const Emit& emit, bool markFaces) {
    const bool triangles = m_mesh->getMeshType() == kKRTriMeshType;
    const KRArray<int>& edges = m_cache->edges;
    for (long long c = 0; c < m_curves->size(); ++c) {
        const KRContiguousCurvOnMesh* curve = (*m_curves)[c];
        const int m = curve != nullptr ? curve->getNumPoints() : 0;
        if (m < 2 || (*m_pointVertices)[c].size() != m) {
            continue;
        }
        const bool closed = curveIsClosed(*curve);
        for (int s = 0; s + 1 < m; ++s) {
            const int f = curve->faceIndices[s];
            // A segment running along a mesh edge divides no face. The tests differ because an
            // n-gon can have diagonals and a triangle cannot.
            const bool cuts = triangles ? curvSegmentIsValid_TriMesh(*curve, s, edges)
                                        : curvSegmentIsValid_NGonMesh(*curve, s, edges, *m_cache);
            if (f == -1 || !cuts) {
                continue;
            }
            const int e = curve->edgeIndices[s];
            if (e == -1 && markFaces) {
                facesWithInnerEnds.setBit(f);
            }
            // The curve comes into f across e's point and goes back: the face
            // across e must take the point into its boundary.
            const int previous = s > 0 ? s - 1 : (closed ? m - 2 : -1);
            // For s = 0 on a closed curve the previous segment is m - 2, since point m - 1 repeats
            // point 0.
            if (e != -1 && previous >= 0 && curve->faceIndices[previous] == f) {
                const int g = m_cache->getOtherFace_MM(e, f);
                if (g != -1) {
                    emit(g, kTouchingPoint, c, s);
                }
            }
            emit(f, kCurveSegment, c, s);
        }
        // The loop looks at the point where a segment starts, so the curve's last point needs its
        // own check.
        if (markFaces && curve->edgeIndices[m - 1] == -1 && curve->faceIndices[m - 2] != -1) {
            facesWithInnerEnds.setBit(curve->faceIndices[m - 2]);
        }
        if (closed) {
            continue;
        }
        const KRArray<int>& vertices = (*m_pointVertices)[c];
        // An end inside an edge puts a new vertex on that edge, and the face across must take it
        // in too, or the two faces would disagree about their common side. Ends at mesh vertices,
        // numbered below m_oldVertexCount, are corners already.
        const int startFace = vertices[0] >= m_oldVertexCount ? getStartFaceIfNotDefined(*curve, *m_mesh) : -1;
        if (startFace != -1) {
            emit(startFace, kOpenEnd, c, 0);
        }
        const int endFace = vertices[m - 1] >= m_oldVertexCount ? getEndFaceIfNotDefined(*curve, *m_mesh) : -1;
        if (endFace != -1) {
            emit(endFace, kOpenEnd, c, m - 1);
        }
    }
}

bool KRCutMeshFaceSegments::boundaryParam(double& param, _CuttingSegment& segment, const KRContiguousCurvOnMesh& curve,
                                          int point, int face) const {
    const int first = m_mesh->getFaceStart(face);
    const int count = m_mesh->getFaceSize(face);
    return calcParamOnNGon(param, segment, curve.edgeParams[point], curve.edgeIndices[point], face, *m_cache,
                           m_cache->edges, m_mesh->getCornerIndices(), first, first + count, count);
}

void KRCutMeshFaceSegments::fillSegment(_CuttingSegment& out, int c, int point) {
    const KRContiguousCurvOnMesh& curve = *(*m_curves)[c];
    const KRArray<int>& vertices = (*m_pointVertices)[c];
    const int face = curve.faceIndices[point];
    out.vertex0 = vertices[point];
    out.vertex1 = vertices[point + 1];
    // -1 stays for an end on no edge; the merging reads a negative parameter as an end inside the
    // face.
    out.param0 = -1.0;
    out.param1 = -1.0;
    _CuttingSegment failed;
    const bool ok0 = curve.edgeIndices[point] == -1 || boundaryParam(out.param0, failed, curve, point, face);
    const bool ok1 = curve.edgeIndices[point + 1] == -1 || boundaryParam(out.param1, failed, curve, point + 1, face);
    // One failed end discards the whole segment, as failed holds a complete point segment at the
    // face's first corner.
    if (!ok0 || !ok1) {
        out = failed;
        return;
    }
    // Orders the ends when both are on the boundary: 2.5 and 0.25 are stored as 0.25 and 2.5, with
    // their vertices exchanged too. A segment with an inner end keeps the curve's direction.
    if (out.param0 >= 0.0 && out.param1 >= 0.0 && out.param1 < out.param0) {
        out.swapEnds();
    }
}

// from must be a new vertex that is still its own representative; linking one already merged would
// overwrite its earlier merge.
void KRCutMeshFaceSegments::link(int from, int to) { newVertexMerge[from - m_oldVertexCount] = to; }

bool KRCutMeshFaceSegments::mergeFaceVertices(int face) {
    KRArray<double> params;
    KRArray<int> vertices;
    KRArray<int> inner;
    for (const _CuttingSegment& s : getFaceSegments(face)) {
        const double endParams[2] = {s.param0, s.param1};
        const int endVertices[2] = {s.vertex0, s.vertex1};
        for (int end = 0; end < 2; ++end) {
            if (endParams[end] >= 0.0) {
                params.push_back(endParams[end]);
                vertices.push_back(endVertices[end]);
            } else if (inner.find(endVertices[end]) < 0) {
                inner.push_back(endVertices[end]);
            }
        }
    }
    bool merged = false;
    KRArray<int> order;
    indexedSort(order, static_cast<int>(params.size()), params.data(), KRBasicComparator<double>());
    // Sorting puts close parameters next to each other, so comparing neighbours is enough.
    // Closeness carries along a row: new vertices at 0.5, 0.500008 and 0.500016 all merge,
    // although the outer two are 1.6e-5 apart.
    for (long long i = 1; i < order.size(); ++i) {
        const int a = order[i - 1];
        const int b = order[i];
        const int va = vertices[a];
        const int vb = vertices[b];
        // The whole part of a parameter is its side, so 1.999995 and 2.0 stay apart despite a gap
        // of only 5e-6.
        const bool close =
            params[b] - params[a] <= kMergeParamGap && static_cast<int>(params[a]) == static_cast<int>(params[b]);
        const int ra = representative(va);
        const int rb = representative(vb);
        if (!close || va < m_oldVertexCount || vb < m_oldVertexCount || ra == rb) {
            continue;
        }
        // Links go from a representative to another one, so that a vertex
        // merged in two faces ends at one vertex whatever the order.
        if (ra == va) {
            link(va, rb);
        } else if (rb == vb) {
            link(vb, ra);
        } else {
            link(ra, rb);
        }
        merged = true;
    }
    const int oldCount = m_oldVertexCount;
    const KRStaticArray<KRVec3f>& positions = m_mesh->getPositions();
    for (long long k = 1; k < inner.size(); ++k) {
        const int gk = inner[k];
        // The test on representative(gk) is repeated for each i, so gk stops looking after its
        // first link. The earlier vertex may itself be merged already, hence the link to its
        // representative.
        for (long long i = 0; i < k && gk >= oldCount && representative(gk) == gk; ++i) {
            const int target = representative(inner[i]);
            const KRVec3f& pi = VertexPos(inner[i], oldCount, positions, *m_newVertices);
            const KRVec3f& pk = VertexPos(gk, oldCount, positions, *m_newVertices);
            if (target != gk && pi.squaredDistance(pk) < kMergeSqrDistance) {
                link(gk, target);
                merged = true;
            }
        }
    }
    return merged;
}

// Ends are rewritten in place while the same range is searched. If the face does not know m, the
// first boundary end to change keeps its parameter, and a later one merged into m finds that end
// and takes its parameter, so both agree.
void KRCutMeshFaceSegments::repointFaceEnds(int face) {
    _CuttingSegment* first = faceSegments.data() + faceSegmentStarts[face];
    _CuttingSegment* last = faceSegments.data() + faceSegmentStarts[face + 1];
    for (_CuttingSegment* s = first; s != last; ++s) {
        double* params[2] = {&s->param0, &s->param1};
        int* vertices[2] = {&s->vertex0, &s->vertex1};
        for (int end = 0; end < 2; ++end) {
            const int m = representative(*vertices[end]);
            if (m == *vertices[end]) {
                continue;
            }
            // A boundary end takes the parameter under which the face knows
            // its new vertex; where the face does not know it yet, the end
            // keeps its own, which lies within the merge gap of it.
            const double known = *params[end] >= 0.0 ? findParamFromVtx(first, last, m) : -1.0;
            if (known >= 0.0) {
                *params[end] = known;
            }
            *vertices[end] = m;
        }
    }
}

void KRCutMeshFaceSegments::build(const KRArray<const KRContiguousCurvOnMesh*>& curves,
                                  const KRArray<KRArray<int>>& pointVertices, KRArray<KRArray<int>>& vertexChains,
                                  const KRArray<KRVec3f>& newVertices, const KRMesh& mesh) {
    // These pointers refer to the caller's objects and are not reset at the end; the public
    // accessors do not follow them.
    m_curves = &curves;
    m_pointVertices = &pointVertices;
    m_newVertices = &newVertices;
    m_mesh = &mesh;
    m_cache = mesh.getTopoCache(true);
    m_oldVertexCount = mesh.getNumVertices();
    const int faceCount = mesh.getNumFaces();
    faceSegmentStarts.clear();
    faceSegmentStarts.resize(faceCount + 1, 0);
    facesWithInnerEnds.clearArray();
    facesWithInnerEnds.assign(faceCount, false);
    // Counts go one slot up so that the running sum below turns them into starts: counts 2, 0, 3
    // give starts 0, 2, 2, 5.
    walkCurves([this](int face, int, long long, int) { ++faceSegmentStarts[face + 1]; }, true);
    for (int f = 0; f < faceCount; ++f) {
        faceSegmentStarts[f + 1] += faceSegmentStarts[f];
    }
    faceSegments.clear();
    faceSegments.resize(faceSegmentStarts[faceCount]);
    KRArray<int> next(faceSegmentStarts.begin(), faceSegmentStarts.end() - 1);
    walkCurves(
        [&](int face, int kind, long long c, int point) {
            _CuttingSegment& out = faceSegments[next[face]++];
            if (kind == kCurveSegment) {
                fillSegment(out, static_cast<int>(c), point);
                return;
            }
            // A point segment of a neighbouring face; a failed lookup puts
            // it at the face's first corner, where the cut ignores it.
            double param = 0.0;
            if (boundaryParam(param, out, *curves[c], point, face)) {
                out.setPoint(param, pointVertices[c][point]);
            }
        },
        false);

    newVertexMerge.clear();
    for (long long k = 0; k < newVertices.size(); ++k) {
        newVertexMerge.push_back(m_oldVertexCount + static_cast<int>(k));
    }
    bool merged = false;
    for (int f = 0; f < faceCount; ++f) {
        if (getNumFaceSegments(f) > 0 && mergeFaceVertices(f)) {
            merged = true;
        }
    }
    if (!merged) {
        return;
    }
    // Waits until the merging of all faces is done, because a vertex can be linked away in one
    // face while another face, with no merge of its own, still uses it.
    for (int f = 0; f < faceCount; ++f) {
        repointFaceEnds(f);
    }
    for (KRArray<int>& chain : vertexChains) {
        for (int& v : chain) {
            v = v >= m_oldVertexCount ? representative(v) : v;
        }
    }
}
