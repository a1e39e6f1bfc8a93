// The edges the quad mesh must run along, the mirrored half of a
// self-mirrored part, and the extra cuts of partial poles: sectors between
// two constrained edges that leave a vertex in the same grid direction and
// are too narrow to be a grid pole.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRArrayServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "remesher/core/KRCurvatureDirAlgo.h"
#include "remesher/param/KRUVCutServer.h"
#include "remesher/param/KRUVSystemServer.h"

namespace {

// Fills the part's list of constrained edges and a parallel kind per edge, where zero means
// unconstrained, from the symmetry plane, the borders and the user curves in that order. The
// partial-pole step takes the ends of those edges as candidates, walks the fan of each with the
// gradient directions and edge jumps of the current cut, and so must run after these are computed.
// Its results, extra cut edges and the vertices they start from, stay in the part as input for
// another build of the cut graph. The symmetry step marks the triangles of the half that is left
// out, and the last functions are lookups on such flags and on the curve seeds.
constexpr unsigned char kBorderOrPlaneKind = 2;
// Capacity guess per curve; a longer curve only makes the list grow.
constexpr int kCurveReserve = 30;
constexpr int kExtraCutReserve = 20;
// Compared with a sum of corner angles, which are therefore taken in radians.
constexpr float kHalfTurn = 3.1415927f;

// Grid direction of the edge leaving a vertex along w in triangle t: 0 +U,
// 1 +V, 2 -U, 3 -V; followsU picks the gradient the use follows.
int directionCode(const ARA_SubMeshData& part, int t, bool followsU, const KRVec3f& w) {
    // The gradient is stored as two components in the triangle's own frame, so it is turned back
    // into a 3D vector before it is compared with w.
    const KRVec2f& g = followsU ? part.triGradUDir[t] : part.triGradVDir[t];
    const KRVec3f d = part.triRefDirs[t] * g.x + part.triRefDirsOrtho[t] * g.y;
    if (followsU) {
        // Only the sign matters, so w needs no unit length. A gradient exactly perpendicular to w
        // gets the negative direction, 2 here and 3 for V.
        return d.dot(w) > 0.0f ? 0 : 2;
    }
    return d.dot(w) > 0.0f ? 1 : 3;
}

// The fan walk of the partial-pole step around one constrained vertex L at
// a time: the grid direction of the last constrained edge is carried across
// the cut edges of the fan, and a sector between two constrained edges of
// the same direction that is no grid pole gets one extra cut.
class PartialPoleCutter {
public:
    // Keeps references to the part, its mesh and both topologies, so all of them must outlive the
    // cutter.
    PartialPoleCutter(ARA_SubMeshData& part, const KRMeshTopoCache& uvTopo)
        : m_part(part),
          m_mesh(*part.inputRefMesh),
          m_topo(*m_mesh.getTopoCache(true)),
          m_uvTopo(uvTopo),
          m_positions(m_mesh.getPositions()),
          m_cornerVertex(m_mesh.getCornerIndices()) {}

    // Entry k-1 of the corners is the triangle between edges k-1 and k. The walk holds a reference
    // edge and its direction code, updates the code at each cut edge, and compares it at the next
    // constrained edge. With edges a, b, c where a and c are constrained, b may change the code
    // through its jump, and c is then tested against a with b as the only edge that can be cut.
    void visitVertex(int L) {
        if (!listFan(L)) {
            return;
        }
        int code = codeOf(m_corners[0], L, KRUVSystemServer::nextCorner(m_corners[0]));
        int refEdge = m_edges[0];
        int refIndex = 0;
        const int last = static_cast<int>(m_edges.size()) - 1;
        for (int k = 1; k <= last && k - 1 < m_corners.size(); ++k) {
            const int ek = m_edges[k];
            const int c = m_corners[k - 1];
            // Back at the reference edge itself: there is no second constrained edge to close a
            // sector with.
            if (ek == refEdge) {
                break;
            }
            // An unconstrained edge leaves the reference where it is; only the frame in which the
            // code is expressed can change.
            if (kind(ek) == 0) {
                code = carriedAcross(ek, c, code);
                continue;
            }
            // The arriving edge is measured in the triangle before it, the one the carried code
            // now refers to. Measuring it in the triangle after it would miss a jump on ek itself.
            if (codeOf(KRUVSystemServer::prevCorner(c), L, KRUVSystemServer::prevCorner(c)) == code &&
                !KRAutoRetopoAlgo::discriminateGridPoleOrGridCut(m_mesh, L, refIndex, k, m_corners, m_edges)) {
                cutOneInnerEdge(L, refIndex, k);
            }
            // The constrained edge becomes the new reference, with its code read afresh in the
            // triangle after it. The last edge has no such triangle in the list.
            if (k != last && k < m_corners.size()) {
                code = codeOf(m_corners[k], L, KRUVSystemServer::nextCorner(m_corners[k]));
                refEdge = ek;
                refIndex = k;
            }
        }
    }

private:
    // An index outside the flag array counts as unconstrained, so a part without collected edges
    // yields no fan.
    int kind(int e) const {
        return e >= 0 && e < m_part.constrainedEdgeFlags.size() ? m_part.constrainedEdgeFlags[e] : 0;
    }

    // The fan of L from its first constrained edge (or, on the border, from
    // the other border edge); false when there is no usable fan.
    bool listFan(int L) {
        int start = -1;
        for (const int e : m_topo.v2e.getBloc(L)) {
            if (kind(e) != 0) {
                start = e;
                break;
            }
        }
        if (start < 0) {
            return false;
        }
        walkFan(L, start);
        // A border edge has a triangle on one side only, so the walk may find nothing on the side
        // it turns to. The other border edge at L is then tried as the start of the same open fan.
        if (m_corners.empty() && m_topo.e2c.getBlocSize(start) == 1) {
            const int other = m_topo.findOtherAdjBorderEdge(L, start);
            if (other >= 0) {
                walkFan(L, other);
            }
        }
        // visitVertex reads the first corner and the first edge without checks, and a sector needs
        // two edges.
        return !m_corners.empty() && m_edges.size() >= 2;
    }

    void walkFan(int L, int start) {
        // The walk leaves its outputs untouched when the edge cannot start it.
        m_corners.clear();
        m_edges.clear();
        KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertexFromEdge(m_corners, m_edges, m_mesh, L, start, true, true);
    }

    // The code of a use's edge as it leaves L towards the vertex of corner
    // `towards`.
    int codeOf(int use, int L, int towards) const {
        // A use is numbered like a corner, three per triangle, hence the division. The tag says
        // whether this use is read against the U or the V gradient.
        return directionCode(m_part, use / 3, KRArrayServer::isTagged(m_part.edgeUseFollowsGradU, use),
                             m_positions[m_cornerVertex[towards]] - m_positions[L]);
    }

    // The code carried from the triangle of corner c across the fan edge e.
    int carriedAcross(int e, int c, int code) const {
        // Frames differ only across the cut, so elsewhere the code passes unchanged.
        if (!KRArrayServer::isTagged(m_part.cutEdges, e) || e >= m_part.edgeJumpsForGradU.size()) {
            return code;
        }
        // The jump is stored for crossing from the edge's first use to the other one. When the
        // triangle being left holds the other use, the crossing runs backwards and the sign flips.
        const bool forward = m_topo.e2c.getBloc(e)[0] == KRUVSystemServer::prevCorner(c);
        const int j = forward ? m_part.edgeJumpsForGradU[e] : -m_part.edgeJumpsForGradU[e];
        // Adding 400, a multiple of 4, keeps the remainder from being negative: code 1 with jump 3
        // gives 398 % 4 = 2, where -2 % 4 would give -2.
        return (code - j + 400) % 4;
    }

    // The UV vertex bearing w's own index has a UV border edge exactly when
    // w lies on the cut or on the part's border.
    bool onUVBorder(int w) const {
        if (w >= m_uvTopo.v2e.getNumBlocs()) {
            return false;
        }
        for (const int e : m_uvTopo.v2e.getBloc(w)) {
            if (m_uvTopo.e2c.getBlocSize(e) == 1) {
                return true;
            }
        }
        return false;
    }

    // Keeps a new extra cut from running into one made before, including those of vertices visited
    // earlier in the same pass.
    bool hasExtraCutAround(int w) const {
        for (const int e : m_topo.v2e.getBloc(w)) {
            if (KRArrayServer::isTagged(m_part.extraCutEdgeFlags, e)) {
                return true;
            }
        }
        return false;
    }

    // The first fan edge strictly between the two indices towards a vertex
    // off the UV border and away from other extra cuts.
    void cutOneInnerEdge(int L, int from, int to) {
        // The bounds leave out the two constrained edges themselves. One cut per sector is enough
        // to end the search, and when no inner edge qualifies the sector stays as it is.
        for (int i = from + 1; i < to; ++i) {
            const int e = m_edges[i];
            const int w = KRUVCutServer::otherEnd(m_topo.edges, e, L);
            if (!KRArrayServer::isTagged(m_part.extraCutEdgeFlags, e) && !onUVBorder(w) && !hasExtraCutAround(w)) {
                addExtraCut(e, L);
                return;
            }
        }
    }

    void addExtraCut(int e, int L) {
        // The flags are sized on the first extra cut, so a part without partial poles keeps them
        // empty.
        if (m_part.extraCutEdgeFlags.empty()) {
            m_part.extraCutEdgeFlags.resize(m_topo.numEdges, false);
            m_part.extraCutEdges.reserve(kExtraCutReserve);
            m_part.partialPoleVertices.reserve(kExtraCutReserve);
        }
        m_part.extraCutEdgeFlags.setBit(e);
        m_part.extraCutEdges.push_back(e);
        // Vertices are visited one after the other, so the cuts of L come in a row and comparing
        // with the last entry lists L once even when several of its sectors are cut.
        if (m_part.partialPoleVertices.empty() || m_part.partialPoleVertices.back() != L) {
            m_part.partialPoleVertices.push_back(L);
        }
    }

    // Members are initialised in this order: the mesh comes from the part, and the topology,
    // positions and corners come from the mesh. Moving a declaration up would read an unset
    // reference.
    ARA_SubMeshData& m_part;
    const KRMesh& m_mesh;
    const KRMeshTopoCache& m_topo;
    const KRMeshTopoCache& m_uvTopo;
    const KRStaticArray<KRVec3f>& m_positions;
    const KRArray<int>& m_cornerVertex;
    KRArray<int> m_corners;
    KRArray<int> m_edges;
};

}  // namespace

// Collects once: a list that already has entries is kept, so changed curves or options show only
// after the list has been emptied.
void KRAutoRetopoAlgo::calcUVs_updateCollectedConstrainedEdges(ARA_SubMeshData& part) {
    if (!part.constrainedEdges.empty()) {
        return;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const bool symmetric = KRUVCutServer::isSymmetricPart(*this, part);
    long long reserve = kCurveReserve * part.curves.size();
    if (symmetric) {
        reserve += topo.numEdges;
    }
    if (followBorders) {
        topo.updateBorderAndNMFEdges();
        reserve += topo.borderEdges.size();
    }
    part.constrainedEdges.reserve(reserve);
    // The collectors write flags by edge index without growing the array, so it must have its full
    // size first.
    part.constrainedEdgeFlags.resize(topo.numEdges, 0);
    if (symmetric) {
        collectConstrainedEdges_forStuckOnSymPlane(part);
    }
    if (followBorders) {
        collectConstrainedEdges_forBorders(part);
    }
    // Curves come last and overwrite the kind: a border edge that also lies on a curve of type 1
    // ends with kind 1. Such an edge is listed twice.
    collectConstrainedEdges_forInterpCurves(part);
}

void KRAutoRetopoAlgo::collectConstrainedEdges_forBorders(ARA_SubMeshData& part) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    for (const int e : topo.borderEdges) {
        part.constrainedEdges.push_back(e);
        // The same value as the kind of a type 2 curve, so the flags alone cannot tell the two
        // apart.
        part.constrainedEdgeFlags[e] = kBorderOrPlaneKind;
    }
}

void KRAutoRetopoAlgo::collectConstrainedEdges_forStuckOnSymPlane(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshSymmetryCache& sym = *mesh.getSymmetryCache(true);
    if (!sym.hasSymmetry() || !part.symInfoValid) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<int>& chartOfVertex = mesh.getChartsCache(true)->getChartIdByVertex();
    for (const int e : sym.getSymPlaneEdges()) {
        const int v = topo.edges[2 * e];
        // The plane edges belong to the whole mesh; those whose first vertex has no chart are left
        // out.
        if (v < chartOfVertex.size() && chartOfVertex[v] >= 0) {
            part.constrainedEdges.push_back(e);
            part.constrainedEdgeFlags[e] = kBorderOrPlaneKind;
        }
    }
}

void KRAutoRetopoAlgo::collectConstrainedEdges_forInterpCurves(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int V = mesh.getNumVertices();
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        // The type is stored as the edge's kind below, so letting type 0 through would mark its
        // edges as unconstrained.
        if (curve == nullptr || !curve->curve.enabled || (curve->curve.type != 1 && curve->curve.type != 2)) {
            continue;
        }
        const KRArray<KRTopoItem>& items = curve->partItems(part);
        for (int i = 0; i + 1 < items.size(); ++i) {
            const int a = items[i].index;
            const int b = items[i + 1].index;
            // Items are read as vertex indices; a pair with an index outside the mesh is dropped
            // while the rest of the curve still counts.
            if (a < 0 || b < 0 || a >= V || b >= V) {
                continue;
            }
            // Two consecutive items that no mesh edge joins give a negative index and leave a gap
            // in the constraint.
            const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo.edges, topo.v2e);
            if (e >= 0) {
                part.constrainedEdges.push_back(e);
                part.constrainedEdgeFlags[e] = static_cast<unsigned char>(curve->curve.type);
            }
        }
    }
}

// The result is symmetrySkipTris with its count; the return value is 0 on every path. With
// symmetry off or absent the fields are not touched, otherwise they are reset before any further
// test.
int KRAutoRetopoAlgo::calcUVs_buildSymmetrySkipInfo(ARA_SubMeshData& part) {
    if (!symmetryOn) {
        return 0;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    const KRMeshSymmetryCache& sym = *mesh.getSymmetryCache(true);
    if (!sym.hasSymmetry()) {
        return 0;
    }
    part.symmetrySkipTris.clearArray();
    part.symmetrySkipTris.resize(mesh.getNumFaces(), false);
    part.symmetrySkipTriCount = 0;
    // Skipping applies to a part whose chart 0 is its own mirror image; two separate mirrored
    // charts have no half to leave out.
    if (!part.symInfoValid || part.symMirrorChart != 0 || charts.getNumCharts() < 1) {
        return 0;
    }
    const KRStaticArray<const int> chart = charts.chartsFaceBlocs.getBloc(0);
    int upperCount = 0;
    for (const int f : chart) {
        // Region 0 is the half left out and region 1 the half that is kept. Faces of another
        // region are counted in neither and make the test below fail.
        const int region = sym.getFaceRegion(f);
        if (region == 0) {
            part.symmetrySkipTris.setBit(f);
            ++part.symmetrySkipTriCount;
        } else if (region == 1) {
            ++upperCount;
        }
    }
    // Both halves must be equal and together cover the chart: 100 and 100 of 200 faces pass, while
    // 99 and 99 of 200, with two faces in neither half, do not.
    if (upperCount == part.symmetrySkipTriCount && chart.size() == 2LL * part.symmetrySkipTriCount) {
        return 0;
    }
    // Halves that do not split the chart's faces exactly: not mirrored.
    part.symmetrySkipTris.clearAll();
    part.symmetrySkipTriCount = 0;
    return 0;
}

int KRAutoRetopoAlgo::calcUVs_doExtraCutForPartialPoles(ARA_SubMeshData& part) {
    KRMesh& mesh = *part.inputRefMesh;
    KRMeshUVs& uvs = KRUVCutServer::partUVs(mesh);
    uvs.takeMeshTypeOfMesh();
    uvs.getUVsToVerticesCache(true);
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    // The walk reads these tags for each direction code, so they must match the present gradient
    // choice.
    calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    // The direction codes index the gradients by triangle, so without one entry per triangle the
    // step does nothing.
    if (part.triGradUDir.size() != mesh.getNumCorners() / 3) {
        return 0;
    }
    // A bit per vertex removes duplicates, as most vertices along a curve end two edges.
    KRBoolArray candidates(mesh.getNumVertices(), false);
    for (const int e : part.constrainedEdges) {
        candidates.setBit(topo.edges[2 * e]);
        candidates.setBit(topo.edges[2 * e + 1]);
    }
    PartialPoleCutter cutter(part, *uvs.getTopoCache(true));
    // Vertices are taken in ascending index order. The order affects the result, since an extra
    // cut at one vertex can rule out an edge at a later one.
    for (int L = candidates.findFirst(true, 0); L >= 0; L = candidates.findFirst(true, L + 1)) {
        cutter.visitVertex(L);
    }
    return 0;
}

// Sums the corner angles from s to k-1 and looks for an inner edge pointing away from edge k. On a
// flat fan of 50 degree corners, three corners make 150 degrees and give false, so the caller
// cuts; four make 200 degrees, the first inner edge lies 150 degrees from edge k, and the result
// is true.
bool KRAutoRetopoAlgo::discriminateGridPoleOrGridCut(const KRMesh& mesh, int L, int s, int k,
                                                     const KRArray<int>& fanCorners, const KRArray<int>& fanEdges) {
    const KRArray<float>& cornerAngles = mesh.getCentersCache(true)->getCornerAngles();
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    float sector = cornerAngles[fanCorners[s]];
    const KRVec3f r = p[KRUVCutServer::otherEnd(topo.edges, fanEdges[k], L)] - p[L];
    bool behind = false;
    for (int i = s + 1; i < k; ++i) {
        if (i < fanCorners.size()) {
            sector += cornerAngles[fanCorners[i]];
        }
        if ((p[KRUVCutServer::otherEnd(topo.edges, fanEdges[i], L)] - p[L]).dot(r) < 0.0f) {
            behind = true;
        }
    }
    // Both conditions are needed, and exactly half a turn is not enough. Adjacent edges, with k
    // equal to s + 1, have no inner edge and give false.
    return behind && sector > kHalfTurn;
}

// Decides by the triangle of the vertex's first listed corner alone, so a vertex touching both
// halves follows whichever comes first. A vertex without corners is not skipped.
bool KRAutoRetopoAlgo::mustSkipUVForSymmetry(int vertex, const KRArrayByBlocs<int>& vertexCorners,
                                             const KRBoolArray& skipTris) {
    if (vertex < 0 || vertex >= vertexCorners.getNumBlocs() || vertexCorners.getBlocSize(vertex) == 0) {
        return false;
    }
    return KRArrayServer::isTagged(skipTris, vertexCorners.getBloc(vertex)[0] / 3);
}

bool KRAutoRetopoAlgo::vertexIsOnTaggedEdges(int vertex, const KRArrayByBlocs<int>& vertexEdges,
                                             const KRBoolArray& edgeFlags) {
    if (vertex < 0 || vertex >= vertexEdges.getNumBlocs()) {
        return false;
    }
    for (const int e : vertexEdges.getBloc(vertex)) {
        if (KRArrayServer::isTagged(edgeFlags, e)) {
            return true;
        }
    }
    return false;
}

int KRAutoRetopoAlgo::getUserCurveIndexFromTri(ARA_SubMeshData& part, int triangle,
                                               const KRArray<int>& cornerToVertex) {
    const KRCurvatureDirAlgo& local = *part.curvatureDirAlgo;
    int curve[3];
    for (int k = 0; k < 3; ++k) {
        const int v = cornerToVertex[3 * triangle + k];
        // Two lookups lead from a vertex to its seed and from the seed to its curve; a missing
        // link at either step gives -1.
        const int seed = v >= 0 && v < local.userCurveVtxSeed.size() ? local.userCurveVtxSeed[v] : -1;
        curve[k] = seed >= 0 && seed < local.userCurveSeedCurve.size() ? local.userCurveSeedCurve[seed] : -1;
    }
    // Two of the three corners must agree on a curve: curves 4, 7, 4 give 4, and 4, 7, 7 fall
    // through to the last line and give 7. Three different curves, or two corners without one,
    // give -1.
    if (curve[0] >= 0 && (curve[0] == curve[2] || curve[0] == curve[1])) {
        return curve[0];
    }
    return curve[1] >= 0 && curve[1] == curve[2] ? curve[1] : -1;
}
