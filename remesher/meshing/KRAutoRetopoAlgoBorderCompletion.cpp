#include "algo/editing/KRDissolveAlgo.h"
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRSegment.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingBlockServer.h"

namespace {

// How far from a border edge of the part an output vertex still lies on it,
// as a share of the part's bounding-box diagonal: a fixed distance in model
// units would flag everything on a tiny part and nothing on a huge one.
constexpr float kOnBorderEdgeRatio = 1e-4f;

bool sitsOnReferenceVertex(const ARA_SubMeshData& part, int o) {
    return o < part.outVtxRefItems.size() && part.outVtxRefItems[o].type == kKRTopoItemVertex;
}

float partDiagonal(const KRArray<KRVec3f>& positions) {
    KRBBox3f box;
    box.add(positions);
    return box.isEmpty() ? 0.0f : box.getDiameter();
}

// The walk along the result's boundary loops: the output vertices between
// two anchors (border vertices at reference vertices) wait in a pending list
// until the next anchor tells whether the stretch follows a border edge.
class BorderCompletion {
public:
    explicit BorderCompletion(ARA_SubMeshData& part)
        : m_part(part),
          m_partTopo(*part.partMeshTopoCache),
          m_partPositions(*part.partMeshPositions),
          m_tolerance(kOnBorderEdgeRatio * partDiagonal(*part.partMeshPositions)) {
        m_pending.reserve(30);
    }

    void walkLoop(KRStaticArray<const int> loop) {
        int anchor = -1;
        for (const int o : loop) {
            if (!krBitOrFalse(m_part.outVtxBorderFlags, o) || !sitsOnReferenceVertex(m_part, o)) {
                m_pending.push_back(o);
                m_unflagged += krBitOrFalse(m_part.outVtxBorderFlags, o) ? 0 : 1;
                continue;
            }
            if (anchor >= 0) {
                flagPendingAlong(m_part.outVtxRefItems[anchor].index, m_part.outVtxRefItems[o].index);
            }
            m_pending.clear();
            m_unflagged = 0;
            anchor = o;
        }
    }

private:
    void flagPendingAlong(int a, int b) {
        if (m_unflagged == 0 || m_pending.empty() || a < 0 || b < 0 || a >= m_partPositions.size() ||
            b >= m_partPositions.size()) {
            return;
        }
        const int edge = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, m_partTopo.edges, m_partTopo.v2e);
        if (edge < 0 || m_partTopo.e2c.getBlocSize(edge) != 1) {
            return;
        }
        const KRStaticArray<KRVec3f>& positions = m_part.resultMesh.getPositions();
        for (const int p : m_pending) {
            if (krBitOrFalse(m_part.outVtxBorderFlags, p)) {
                continue;
            }
            const float d =
                KRBasicGeom::distPointSegment(positions[p], KRSegment(m_partPositions[a], m_partPositions[b]));
            if (d < m_tolerance) {
                if (p >= m_part.outVtxBorderFlags.size()) {
                    m_part.outVtxBorderFlags.resize(m_part.resultMesh.getNumVertices(), false);
                }
                m_part.outVtxBorderFlags.setBit(p);
            }
        }
    }

    ARA_SubMeshData& m_part;
    const KRMeshTopoCache& m_partTopo;
    const KRArray<KRVec3f>& m_partPositions;
    const float m_tolerance;
    KRArray<int> m_pending;
    int m_unflagged = 0;
};

// The border vertex keeps its inner edges when it stands where the frozen
// border has a vertex, or on a border edge left free to move.
bool keepsItsEdges(const ARA_SubMeshData& part, int d) {
    if (!krBitOrFalse(part.outVtxBorderFlags, d) || sitsOnReferenceVertex(part, d)) {
        return true;
    }
    const KRTopoItem& item = part.outVtxRefItems[d];
    return part.hasUnfrozenEdges && item.type == kKRTopoItemEdge && krBitOrFalse(part.unfrozenEdges, item.index);
}

void dissolveFrozenBorderEdges(ARA_SubMeshData& part, const KRMeshChartsCache& charts) {
    KRMesh& result = part.resultMesh;
    const KRMeshTopoCache& topo = *result.getTopoCache(true);
    KRBoolArray marked(topo.numEdges, false);
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (const int d : loops.items) {
            if (keepsItsEdges(part, d)) {
                continue;
            }
            for (const int e : topo.v2e.getBloc(d)) {
                if (topo.e2c.getBlocSize(e) > 1) {
                    marked.setBit(e);
                }
            }
        }
    }
    KRArray<int> edges;
    marked.getIndicesSet(edges);
    if (edges.empty()) {
        return;
    }
    KRDissolveAlgo dissolve;
    dissolve.setMesh(&result);
    dissolve.setDissolveRemaining2EdgeVertices(true);
    dissolve.dissolveEdges(edges);
}

}  // namespace

KRPartOutcome KRAutoRetopoAlgo::Meshing_B2_DissolveEdges_PartialRetopo(ARA_SubMeshData& part) {
    if (part.resultMesh.getNumFaces() == 0) {
        return KRPartOutcome::kDone;
    }
    const bool complete = part.partMeshTopoCache != nullptr && part.partMeshPositions != nullptr;
    const bool frozen = part.fbVtxFlags != nullptr;
    if (!complete && !frozen) {
        return KRPartOutcome::kDone;
    }
    // The walk only flags vertices: both steps read the same loops.
    const KRMeshChartsCache& charts = KRMeshingBlockServer::getBoundaryLoops(part.resultMesh);
    if (complete) {
        BorderCompletion completion(part);
        for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
            for (long long l = 0; l < loops.getNumBlocs(); ++l) {
                completion.walkLoop(loops.getBloc(l));
            }
        }
    }
    if (frozen) {
        dissolveFrozenBorderEdges(part, charts);
    }
    return KRPartOutcome::kDone;
}
