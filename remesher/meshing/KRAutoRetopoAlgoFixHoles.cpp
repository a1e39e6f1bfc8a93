#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingBlockServer.h"
#include "remesher/meshing/KRPolygonRecordServer.h"

#include <algorithm>

namespace {

constexpr int kMaxFilledHoleSize = 999;
// A notch face whose closing chord is longer than this many target edge
// lengths is checked against the part surface.
constexpr float kLongNotchChord = 2.0f;
// Such a chord with a point farther from the part surface than this many
// target edge lengths crosses a gap between two stretches of border.
constexpr float kGapChordOffset = 0.5f;

KRArray<int> reversed(KRStaticArray<const int> loop) {
    KRArray<int> out(loop.begin(), loop.end());
    std::reverse(out.begin(), out.end());
    return out;
}

// The faces and welds collected by the rules, applied in one face swap: the
// new faces continue the result's own face lists.
class HoleFixes {
public:
    explicit HoleFixes(const KRMesh& result) {
        m_faces.offsets.reserve(51);
        m_faces.items.reserve(200);
        m_faces.offsets.push_back(result.getNumCorners());
        m_weldCorners.reserve(10);
        m_weldVertices.reserve(10);
    }

    void queueFace(const KRArray<int>& face) {
        m_faces.items.insert(m_faces.items.end(), face.begin(), face.end());
        m_faces.offsets.push_back(m_faces.offsets.back() + static_cast<int>(face.size()));
    }

    // A four-vertex hole whose diagonal is short is closed by welding.
    void closeQuad(const KRArray<int>& quad, const KRMesh& result, float weldLimit) {
        const KRMeshTopoCache& topo = *result.getTopoCache(true);
        if (KRPolygonRecordServer::closeQuadByTargetWeld(m_weldCorners, m_weldVertices, quad,
                                                         KRStaticArray<const KRVec3f>(result.getPositions()), topo.v2c,
                                                         weldLimit) == 0) {
            queueFace(quad);
        }
    }

    void apply(KRMesh& result) {
        if (m_faces.offsets.size() == 1 && m_weldCorners.empty()) {
            return;
        }
        result.convertToNGonMeshType();
        KRArray<int> starts(result.getFaceStarts());
        KRArray<int> corners(result.getCornerIndices());
        starts.insert(starts.end(), m_faces.offsets.begin() + 1, m_faces.offsets.end());
        corners.insert(corners.end(), m_faces.items.begin(), m_faces.items.end());
        for (long long j = 0; j < m_weldCorners.size(); ++j) {
            corners[m_weldCorners[j]] = m_weldVertices[j];
        }
        result.swapFaces(starts, corners);
    }

private:
    KRArrayByBlocs<int> m_faces{-1};
    KRArray<int> m_weldCorners;
    KRArray<int> m_weldVertices;
};

// Butterfly vertices of the result's border get one vertex per corner fan,
// so that every boundary loop is simple; the new vertices take over their
// source's flags and reference item.
void splitBorderButterflies(ARA_SubMeshData& part) {
    KRMesh& result = part.resultMesh;
    const int before = result.getNumVertices();
    const KRMeshTopoCache& topo = *result.getTopoCache(true);
    topo.updateBorderVertices();
    topo.updateBorderAndNMFEdges();
    KRBoolArray candidates(before, false);
    for (const int v : topo.borderVertices) {
        candidates.setBit(v);
    }
    for (const KRArrayByBlocs<int>& loops : KRMeshingBlockServer::getBoundaryLoops(result).boundaryLoopsAsVertices) {
        for (const int v : loops.items) {
            candidates.clearBit(v);
        }
    }
    for (const int e : topo.nmfEdges) {
        candidates.setBit(topo.edges[2 * e]);
        candidates.setBit(topo.edges[2 * e + 1]);
    }
    KRMeshTopoAlgo::SplitButterflyOptions options;
    options.callerFlag = true;
    options.vertexFilter = &candidates;
    KRArray<int> sources;
    KRMeshTopoAlgo::splitButterflyVertices_simple(sources, result, options);
    const int after = result.getNumVertices();
    if (after <= before) {
        return;
    }
    part.outVtxBorderFlags.resize(after, false);
    part.outVtxOpenFlags.resize(after, false);
    part.outVtxRefItems.resize(after, KRTopoItem{0, -1});
    part.outVtxRefTriangle.resize(after, -1);
    for (KRArray<int>& neighbours : part.outVtxDirNeighbours) {
        neighbours.resize(after, -1);
    }
    for (int k = 0; k < after - before && k < sources.size(); ++k) {
        const int s = sources[k];
        const int v = before + k;
        if (krBitOrFalse(part.outVtxBorderFlags, s) && s < before) {
            part.outVtxBorderFlags.setBit(v);
        }
        if (krBitOrFalse(part.outVtxOpenFlags, s) && s < before) {
            part.outVtxOpenFlags.setBit(v);
        }
        if (s >= 0 && s < before) {
            part.outVtxRefItems[v] = part.outVtxRefItems[s];
        }
    }
}

// Holes that touch no open vertex are filled; in freeze-border mode the loops
// with an open vertex are collected for the gap rule instead.
void fillClosedHoles(ARA_SubMeshData& part, const KRAutoRetopoAlgo& algo, const KRMeshChartsCache& charts,
                     HoleFixes& fixes, float weldLimit, KRArrayByBlocs<int>& openLoops) {
    const bool frozen = part.fbVtxFlags != nullptr;
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (long long l = 0; l < loops.getNumBlocs(); ++l) {
            const KRStaticArray<const int> loop = loops.getBloc(l);
            const bool touchesOpen =
                std::any_of(loop.begin(), loop.end(), [&](int v) { return krBitOrFalse(part.outVtxOpenFlags, v); });
            if (touchesOpen) {
                if (frozen) {
                    openLoops.addBloc(loop);
                }
                continue;
            }
            const long long n = loop.size();
            if (algo.extractionOptions.fillInnerHoles == 0 || n > kMaxFilledHoleSize || n < 3) {
                continue;
            }
            const KRArray<int> face = reversed(loop);
            if (n == 4) {
                fixes.closeQuad(face, part.resultMesh, weldLimit);
            } else {
                fixes.queueFace(face);
            }
        }
    }
}

// The chord closing a notch face between two border vertices runs across a
// gap of the part (a slot, or the space between two arms of a concave
// border) rather than along its border: such a face would bridge the gap.
bool chordCrossesGap(const ARA_SubMeshData& part, int a, int b) {
    if (part.baseTEL <= 0.0f || part.inputRefMesh == nullptr) {
        return false;
    }
    const KRStaticArray<KRVec3f>& p = part.resultMesh.getPositions();
    const float chord = p[a].distance(p[b]);
    if (!(chord > kLongNotchChord * part.baseTEL)) {
        return false;
    }
    const KRMeshTreeCache& tree = *part.inputRefMesh->getTreeCache(true);
    for (const float t : {0.25f, 0.5f, 0.75f}) {
        int face = -1;
        int triangle = -1;
        KRVec3f onPart;
        float distance = 0.0f;
        tree.projectPointOnMesh(face, triangle, onPart, distance, p[a] + (p[b] - p[a]) * t, chord);
        if (face < 0 || distance > kGapChordOffset * part.baseTEL) {
            return true;
        }
    }
    return false;
}

// Every stretch of non-border vertices between two border vertices of a
// boundary loop, with those two, becomes one face against the loop, unless
// it would bridge a gap of the part.
void fillBorderNotches(ARA_SubMeshData& part, const KRMeshChartsCache& charts, HoleFixes& fixes) {
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (long long l = 0; l < loops.getNumBlocs(); ++l) {
            const KRStaticArray<const int> loop = loops.getBloc(l);
            const int n = static_cast<int>(loop.size());
            int s = 0;
            while (s < n && !krBitOrFalse(part.outVtxBorderFlags, loop[s])) {
                ++s;
            }
            if (s == n) {
                continue;
            }
            KRArray<int> stretch = {loop[s]};
            for (int k = s; k <= s + n; ++k) {
                const int v = loop[k % n];
                if (!krBitOrFalse(part.outVtxBorderFlags, v)) {
                    stretch.push_back(v);
                    continue;
                }
                if (stretch.size() >= 2 && stretch.size() < n) {
                    stretch.push_back(v);
                    std::reverse(stretch.begin(), stretch.end());
                    if (!chordCrossesGap(part, stretch.front(), stretch.back())) {
                        fixes.queueFace(stretch);
                    }
                    stretch = {v};
                } else {
                    stretch[0] = v;
                }
            }
        }
    }
}

// Whether the gap vertex stands where the border may move: there the gap
// stays open.
bool onUnfrozenBorder(ARA_SubMeshData& part, const KRAutoRetopoAlgo& algo, int o) {
    if (o < 0 || o >= part.outVtxRefItems.size()) {
        return false;
    }
    const KRTopoItem& item = part.outVtxRefItems[o];
    if (item.type == kKRTopoItemVertex) {
        const KRMeshTopoCache& partTopo = *part.inputRefMesh->getTopoCache(true);
        return item.index >= 0 && item.index < partTopo.v2e.getNumBlocs() &&
               algo.getVertexUnfrozenEdgesCount(part, item.index, partTopo.v2e) >= 1;
    }
    return item.type == kKRTopoItemEdge && krBitOrFalse(part.unfrozenEdges, item.index);
}

void fillGapLoop(ARA_SubMeshData& part, const KRAutoRetopoAlgo& algo, HoleFixes& fixes, const KRArray<int>& gap) {
    const int n = static_cast<int>(gap.size());
    KRBoolArray marked(n, false);
    int last = -1;
    if (part.hasUnfrozenEdges) {
        for (int k = 0; k < n; ++k) {
            if (onUnfrozenBorder(part, algo, gap[k])) {
                marked.setBit(k);
                last = k;
            }
        }
    }
    if (last < 0) {
        if (n >= 3) {
            fixes.queueFace(gap);
        }
        return;
    }
    // Each arc between two marked vertices is one face; a run of adjacent
    // marked vertices (a free stretch of the border) stays open.
    KRArray<int> arc;
    for (int k = last; k <= last + n; ++k) {
        const int i = k % n;
        arc.push_back(gap[i]);
        if (marked.getBit(i)) {
            if (arc.size() >= 3) {
                fixes.queueFace(arc);
            }
            arc = {gap[i]};
        }
    }
}

// The gaps between the result's open boundary and the frozen border of the
// part are the boundary loops of the faces made of both.
void fillFrozenBorderGaps(ARA_SubMeshData& part, const KRAutoRetopoAlgo& algo, HoleFixes& fixes,
                          KRArrayByBlocs<int>& loops) {
    const KRMesh& ref = *part.inputRefMesh;
    const int outCount = part.resultMesh.getNumVertices();
    for (const KRArrayByBlocs<int>& refLoops : KRMeshingBlockServer::getBoundaryLoops(ref).boundaryLoopsAsVertices) {
        for (long long l = 0; l < refLoops.getNumBlocs(); ++l) {
            KRArray<int> frozen;
            for (const int v : refLoops.getBloc(l)) {
                if (v < ref.getNumVertices() && part.fbVtxFlags[v] == 1 && v < part.refVtxToOutVtx.size() &&
                    part.refVtxToOutVtx[v] >= 0 && part.refVtxToOutVtx[v] < outCount) {
                    frozen.push_back(part.refVtxToOutVtx[v]);
                }
            }
            if (!frozen.empty()) {
                std::reverse(frozen.begin(), frozen.end());
                loops.addBloc(frozen);
            }
        }
    }
    KRMesh gaps;
    gaps.setExternalVerticesConstPtr(&part.resultMesh.getVerticesArray());
    KRArray<int> starts(loops.offsets);
    KRArray<int> corners(loops.items);
    gaps.swapFaces(starts, corners);
    for (const KRArrayByBlocs<int>& gapLoops : KRMeshingBlockServer::getBoundaryLoops(gaps).boundaryLoopsAsVertices) {
        for (long long l = 0; l < gapLoops.getNumBlocs(); ++l) {
            fillGapLoop(part, algo, fixes, reversed(gapLoops.getBloc(l)));
        }
    }
}

// The largest squared diagonal of a four-vertex hole closed by a weld. A part
// without a quad target (0 or unset) welds nothing.
float weldLimitOf(const ARA_SubMeshData& part) {
    if (part.targetQuadCount <= 0 || part.inputRefMesh == nullptr) {
        return 0.0f;
    }
    return part.inputRefMesh->getMeshArea() / (static_cast<float>(part.targetQuadCount) * 500.0f);
}

}  // namespace

int KRAutoRetopoAlgo::Meshing_C_FixHoles(ARA_SubMeshData& part) {
    KRMesh& result = part.resultMesh;
    if (result.getNumFaces() == 0) {
        part.outVtxBorderFlags.releaseMemory();
        return 0;
    }
    splitBorderButterflies(part);
    HoleFixes fixes(result);
    const float weldLimit = weldLimitOf(part);
    const bool frozen = part.fbVtxFlags != nullptr;
    if (extractionOptions.fillInnerHoles != 0 || frozen) {
        KRArrayByBlocs<int> openLoops(0, 0);
        openLoops.offsets.reserve(21);
        openLoops.items.reserve(1000);
        // The fixes are only queued until the end: both passes read the
        // same loops.
        const KRMeshChartsCache& charts = KRMeshingBlockServer::getBoundaryLoops(result);
        fillClosedHoles(part, *this, charts, fixes, weldLimit, openLoops);
        if (!frozen && followBorders) {
            fillBorderNotches(part, charts, fixes);
        }
        if (frozen && part.inputRefMesh != nullptr && openLoops.getNumBlocs() > 0) {
            fillFrozenBorderGaps(part, *this, fixes, openLoops);
        }
    }
    part.outVtxBorderFlags.releaseMemory();
    fixes.apply(result);
    return 0;
}
