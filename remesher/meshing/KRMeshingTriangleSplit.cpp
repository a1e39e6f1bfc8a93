#include "remesher/meshing/KRMeshingTriangleSplit.h"

#include "algo/editing/KRMirrorAndWeldAlgo.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "algo/refmesh/__Algo_Main__.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRInterpCurveResultMaps.h"
#include "remesher/meshing/KRMeshingOrientation.h"
#include "remesher/meshing/KRMeshingResultCheck.h"

#include <algorithm>
#include <new>

namespace {

// Border vertices slide along their border: locked, the collapses beside
// the borders of a part with many holes folded the taken-down surface
// (elephant-with-holes: 266 quads turned for 11).
constexpr int kBorderModeSliding = 1;
constexpr int kFeatureLinesSlide = 1;
// A closed triangle mesh has about two triangles a vertex.
constexpr int kTrianglesPerVertex = 2;
// The densest split tried, against the first: the quads of a damaged part
// stay within this many times its target (over the part mesh itself,
// elephant-with-holes and polygon_mesh at 5,000 quads came back with 16 and
// 20 times the quads asked).
constexpr int kMaxDensityFactor = 4;
// Below this the decimation has no surface left to keep: a tetrahedron.
constexpr int kMinVertexTarget = 4;
// A part whose surface lies within this share of its diameter of a mirror
// plane on one side meets the plane there (the mirror's own snap).
constexpr float kOnPlaneShare = 1e-6f;

// The part mesh with its hard edges, its own and those of its hard-edge
// curves, as a per-edge map the decimation keeps.
void copyWithHardEdges(KRMesh& copy, ARA_SubMeshData& part) {
    copy.copy(*part.inputRefMesh, false);
    KRBoolArray converted;
    const KRBoolArray* own = part.inputRefMesh->getMeshMaps().getHardEdges_AsEdge(converted);
    KRBoolArray hard;
    if (own != nullptr) {
        hard = *own;
    }
    if (KRInterpCurveResultMaps::flagHardPartEdges(hard, part) > 0 || own != nullptr) {
        copy.getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
    }
}

// The mesh taken down to about vertexTarget vertices on one thread (a
// damaged part is small beside the run, and parts may run side by side);
// left as it is when it has no more or the decimation's store refuses it.
// The decimation reports to the part's bar: a stop of the run reaches it,
// and no other thread's bar is touched.
void decimate(KRMesh& mesh, int vertexTarget, KRProgressBar* bar) {
    if (mesh.getNumVertices() <= vertexTarget) {
        return;
    }
    __Algo_Main__ decimation;
    decimation.setProgressBar(bar);
    if (!decimation.buildFromMesh_Swap(mesh, 2, 0, false, true, true, -1, -1)) {
        return;
    }
    decimation.setDecimationTargetVertexCount(vertexTarget);
    decimation.setMaxNumThread(1);
    decimation.setBorderMode(kBorderModeSliding);
    decimation.setGroupBoundaryAndEdgeCreaseMode(kFeatureLinesSlide);
    if (decimation.doOneTimeDecimation() != 0) {
        throw std::bad_alloc();
    }
    __Algo_Main__::ConvertToMeshDatas datas;
    decimation.convertToMesh(mesh, datas);
}

// The plane of the run's mirror that a part reaches across.
struct MirrorPlane {
    // 0 X, 1 Y, 2 Z; -1: the part reaches across none.
    int axis = -1;
    float offset = 0.0f;
};

// The run's mirror plane that has the part's surface on both sides: the
// output's mirror keeps one side and mirrors it, so the part's quads must
// meet the plane along their edges. The output is mirrored at the planes of
// the reference mesh builder's own mirror of the surface (without a
// builder, through the middle of the output, known only once it is made);
// the planes of several axes cut the surface instead, and no part reaches
// across them.
MirrorPlane mirrorPlaneOf(const KRAutoRetopoAlgo& algo, const ARA_SubMeshData& part) {
    if (!algo.mirrorOutputAtEnd || algo.refMeshBuilder == nullptr) {
        return {};
    }
    const KRBBox3f box = part.inputRefMesh->getBBox();
    const float tolerance = kOnPlaneShare * box.getDiameter();
    for (int axis = 0; axis < 3; ++axis) {
        const float offset = algo.refMeshBuilder->mirrorPlanes[axis];
        if (algo.symAxis[axis] && box.m_min[axis] < offset - tolerance && box.m_max[axis] > offset + tolerance) {
            return {axis, offset};
        }
    }
    return {};
}

// The vertices of mesh on plane (none without a plane).
KRBoolArray verticesOnPlane(const KRMesh& mesh, const MirrorPlane& plane) {
    KRBoolArray on(mesh.getNumVertices(), false);
    if (plane.axis < 0) {
        return on;
    }
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        if (mesh.getPositions()[v][plane.axis] == plane.offset) {
            on.setBit(v);
        }
    }
    return on;
}

// The vertices on flags put back on plane: the part triangle nearest to a
// vertex on the plane may lie on either side of it.
void putBackOnPlane(KRMesh& mesh, const KRBoolArray& on, const MirrorPlane& plane) {
    if (on.getNumberOfBitSet() == 0) {
        return;
    }
    KRArray<KRVec3f> positions(mesh.getPositions().begin(), mesh.getPositions().end());
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        if (on.getBit(v)) {
            positions[v][plane.axis] = plane.offset;
        }
    }
    mesh.swapVertices(positions);
}

// The mirror of mesh across plane, welded where it meets it; with cutOnly
// the half on the plane's lower side alone, cut at the plane.
void mirrorAcross(KRMesh& mesh, const MirrorPlane& plane, bool cutOnly) {
    KRMirrorAndWeldAlgo mirror;
    mirror.setMesh(&mesh);
    mirror.mirrorAxis = plane.axis;
    mirror.planeAtBBoxCentre = false;
    mirror.useGivenPlaneOffset = true;
    mirror.planeOffset = plane.offset;
    mirror.preCut = cutOnly;
    mirror.cutOnly = cutOnly;
    mirror.defineSymmetry = false;
    mirror.doMirror();
}

// The mesh taken down to about vertexTarget vertices as its own mirror
// image: its lower half is taken down, the half's border on the plane
// sliding along the plane, and mirrored back welded there. The half's
// share of the target counts its vertices on the plane once, so that the
// part's own density takes nothing down.
void decimateMirrored(KRMesh& mesh, int vertexTarget, const MirrorPlane& plane, KRProgressBar* bar) {
    mirrorAcross(mesh, plane, true);
    const int onPlane = static_cast<int>(verticesOnPlane(mesh, plane).getNumberOfBitSet());
    decimate(mesh, std::max(kMinVertexTarget, (vertexTarget + onPlane + 1) / 2), bar);
    if (bar->mustAbort()) {
        return;
    }
    mirrorAcross(mesh, plane, false);
}

int vertexTargetOf(const ARA_SubMeshData& part) {
    const int perVertex = KRMeshingTriangleSplit::kQuadsPerTriangle * kTrianglesPerVertex;
    return std::max(kMinVertexTarget, part.targetQuadCount / perVertex);
}

// Flags the two halves of every hard edge of tri on quads.
void flagHardEdgeHalves(KRMesh& quads, const KRMesh& tri) {
    KRBoolArray converted;
    const KRBoolArray* hard = tri.getMeshMaps().getHardEdges_AsEdge(converted);
    if (hard == nullptr || hard->getNumberOfBitSet() == 0) {
        return;
    }
    const KRMeshTopoCache& triTopo = *tri.getTopoCache(true);
    const KRMeshTopoCache& topo = *quads.getTopoCache(true);
    KRBoolArray halves(topo.numEdges, false);
    for (int e = 0; e < triTopo.numEdges && e < hard->size(); ++e) {
        if (!hard->getBit(e)) {
            continue;
        }
        const int midpoint = tri.getNumVertices() + e;
        for (const int end : {triTopo.edges[2 * e], triTopo.edges[2 * e + 1]}) {
            const int half = KRMeshTopoCache::findEdgeFrom2Vertices(end, midpoint, topo.edges, topo.v2e);
            if (half >= 0) {
                halves.setBit(half);
            }
        }
    }
    quads.getMeshMapsForModif().swapHardEdges(halves, KRMeshMapBase::kTargetEdge);
}

// Each quad takes the polygroup of its triangle: the groups carry the
// materials and groups the run follows.
void copyTrianglePolygroups(KRMesh& quads, const KRMesh& tri) {
    const KRArray<int>* groups = tri.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    if (groups == nullptr || groups->size() != tri.getNumFaces()) {
        return;
    }
    KRArray<int> quadGroups;
    quadGroups.reserve(KRMeshingTriangleSplit::kQuadsPerTriangle * groups->size());
    for (const int group : *groups) {
        for (int k = 0; k < KRMeshingTriangleSplit::kQuadsPerTriangle; ++k) {
            quadGroups.push_back(group);
        }
    }
    quads.getMeshMapsForModif().swapPolygroups(quadGroups, false);
}

KRBoolArray verticesOffHardEdges(const KRMesh& mesh) {
    KRBoolArray onHardEdge;
    if (!KRInterpCurveResultMaps::flagHardEdgeVertices(mesh, onHardEdge)) {
        return KRBoolArray(mesh.getNumVertices(), true);
    }
    KRBoolArray off(mesh.getNumVertices(), true);
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        if (onHardEdge.getBit(v)) {
            off.clearBit(v);
        }
    }
    return off;
}

}  // namespace

bool KRMeshingTriangleSplit::isNeededFor(const KRPartResultReport& report) {
    if (!report.checked) {
        return false;
    }
    return report.resultPieces != report.inputPieces || report.resultLoops != report.inputLoops ||
           report.resultGenus != report.inputGenus || report.newNonManifoldEdges > 0 || report.newDegenerateFaces > 0 ||
           report.missedShare >= kLargeMissedShare;
}

bool KRMeshingTriangleSplit::keepsTheRunOf(const KRAutoRetopoAlgo& algo, const ARA_SubMeshData& part) {
    const bool partial = algo.refMeshBuilder != nullptr && algo.refMeshBuilder->isPartialRetopo;
    return (!algo.symmetryOn || algo.mirrorOutputAtEnd) && !algo.freezeBorders && part.fbVtxFlags == nullptr &&
           !partial;
}

void KRMeshingTriangleSplit::splitIntoQuads(KRMesh& quads, const KRMesh& tri) {
    const KRMeshTopoCache& topo = *tri.getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = tri.getPositions();
    const KRArray<int>& corners = tri.getCornerIndices();
    const int vertices = tri.getNumVertices();
    const long long triangles = corners.size() / 3;
    KRArray<KRVec3f> positions;
    positions.reserve(vertices + topo.numEdges + triangles);
    for (int v = 0; v < vertices; ++v) {
        positions.push_back(p[v]);
    }
    for (int e = 0; e < topo.numEdges; ++e) {
        positions.push_back((p[topo.edges[2 * e]] + p[topo.edges[2 * e + 1]]) * 0.5f);
    }
    KRArray<int> quadCorners;
    quadCorners.reserve(4 * kQuadsPerTriangle * triangles);
    // A corner pair of one vertex twice has no edge: its midpoint is the
    // vertex (the triangle was degenerate, its quads are too).
    const auto midpoint = [&](long long c) { return topo.fae[c] >= 0 ? vertices + topo.fae[c] : corners[c]; };
    for (long long t = 0; t < triangles; ++t) {
        const int centre = static_cast<int>(positions.size());
        positions.push_back((p[corners[3 * t]] + p[corners[3 * t + 1]] + p[corners[3 * t + 2]]) * (1.0f / 3.0f));
        for (long long k = 0; k < 3; ++k) {
            const long long c = 3 * t + k;
            const long long previous = 3 * t + (k + 2) % 3;
            for (const int v : {corners[c], midpoint(c), centre, midpoint(previous)}) {
                quadCorners.push_back(v);
            }
        }
    }
    quads.clear();
    quads.swapVertices(positions);
    quads.swapQuads(quadCorners);
    flagHardEdgeHalves(quads, tri);
    copyTrianglePolygroups(quads, tri);
}

bool KRMeshingTriangleSplit::build(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, long long problemsToBeat) {
    KRMesh best;
    KRPartResultReport bestReport;
    const int first = vertexTargetOf(part);
    const int last = std::min(part.inputRefMesh->getNumVertices(), kMaxDensityFactor * first);
    for (int target = first;; target = std::min(2 * target, last)) {
        buildAt(algo, part, target);
        if (algo.progressBar->mustAbort()) {
            return false;
        }
        const KRPartResultReport& report = part.resultReport;
        if (report.checked && !isNeededFor(report) && report.problemCount() < problemsToBeat) {
            return true;
        }
        if (!bestReport.checked || part.resultReport.problemCount() < bestReport.problemCount()) {
            best.swap(part.resultMesh);
            bestReport = part.resultReport;
        }
        if (target >= last) {
            break;
        }
    }
    part.resultMesh.swap(best);
    part.resultReport = bestReport;
    return false;
}

void KRMeshingTriangleSplit::buildAt(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, int vertexTarget) {
    KRMesh surface;
    copyWithHardEdges(surface, part);
    const MirrorPlane plane = mirrorPlaneOf(algo, part);
    if (plane.axis >= 0) {
        decimateMirrored(surface, vertexTarget, plane, algo.progressBar);
    } else {
        decimate(surface, vertexTarget, algo.progressBar);
    }
    if (algo.progressBar->mustAbort()) {
        return;
    }
    splitIntoQuads(part.resultMesh, surface);
    // Every vertex goes onto the part triangle nearest to it, where the
    // turned faces and the colours are read: the taken-down surface cuts
    // across the part's curvature by up to a few cells.
    // The vertices of hard edges stay on their line, those of the mirror
    // plane on the plane.
    part.outVtxRefTriangle.clear();
    const KRBoolArray moving = verticesOffHardEdges(part.resultMesh);
    const KRBoolArray onPlane = verticesOnPlane(part.resultMesh, plane);
    KRMeshingOrientation::placeOnPartTriangles(part, &moving);
    putBackOnPlane(part.resultMesh, onPlane, plane);
    part.outVtxRefItems.clear();
    for (const int t : part.outVtxRefTriangle) {
        part.outVtxRefItems.push_back(t >= 0 ? KRTopoItem{kKRTopoItemFace, t} : KRTopoItem());
    }
    algo.Meshing_transferMaps(part);
    part.resultReport = KRPartResultReport();
    KRMeshingResultCheck::check(part, KRMeshingResultCheck::countTurnedFaces(part));
}
