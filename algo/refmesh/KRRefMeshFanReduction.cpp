#include "algo/refmesh/KRRefMeshFanReduction.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// A pass welds about a third of a fan's rim (a weld keeps the edges round
// its two ends out of the pass): a fan of a million triangles comes down in
// about thirty passes.
constexpr int kMaxPasses = 40;

// The edges of one pass and the state it reads.
class FanPass {
public:
    FanPass(const KRMesh& mesh, const KRMeshTopoCache& topo)
        : m_topo(topo),
          m_hardEdges(mesh.getMeshMaps().getHardEdges_AsEdge(true)),
          m_busy(mesh.getNumVertices(), 0),
          m_stamps(mesh.getNumVertices(), 0) {}

    // The rim edges welded in this pass.
    KRArray<int> choose() {
        KRArray<int> chosen;
        for (int v = 0; v < static_cast<int>(m_busy.size()); ++v) {
            if (valence(v) > KRRefMeshFanReduction::kMaxValence) {
                chooseAround(v, chosen);
            }
        }
        return chosen;
    }

private:
    int valence(int v) const { return static_cast<int>(m_topo.v2e.getBlocSize(v)); }

    void chooseAround(int v, KRArray<int>& chosen) {
        int excess = valence(v) - KRRefMeshFanReduction::kMaxValence;
        for (int c : m_topo.v2c.getBloc(v)) {
            if (excess <= 0) {
                return;
            }
            const int t = c / 3;
            const int e = m_topo.fae[3 * t + (c % 3 + 1) % 3];
            if (e < 0 || !canWeld(e)) {
                continue;
            }
            chosen.push_back(e);
            markBusy(m_topo.edges[2 * e]);
            markBusy(m_topo.edges[2 * e + 1]);
            --excess;
        }
    }

    bool isBorder(int e) const { return m_topo.e2c.getBlocSize(e) == 1; }
    bool isHard(int e) const { return m_hardEdges != nullptr && e < m_hardEdges->size() && m_hardEdges->getBit(e); }
    bool isFeature(int e) const { return isBorder(e) || isHard(e); }

    // The feature edges at v: 0 inside a smooth surface, 2 along a border or
    // a crease; any other count is a corner, which stays where it is.
    int featureEdgesAt(int v) const {
        int count = 0;
        for (int e : m_topo.v2e.getBloc(v)) {
            count += isFeature(e) ? 1 : 0;
        }
        return count;
    }

    bool canWeld(int e) const {
        const int a = m_topo.edges[2 * e];
        const int b = m_topo.edges[2 * e + 1];
        if (m_busy[a] != 0 || m_busy[b] != 0) {
            return false;
        }
        const long long sides = m_topo.e2c.getBlocSize(e);
        if (sides != 1 && sides != 2) {
            return false;
        }
        const int featuresA = featureEdgesAt(a);
        const int featuresB = featureEdgesAt(b);
        // Along a feature only its own edges shorten; off it, nothing
        // touching it moves.
        const bool along = isFeature(e) && featuresA == 2 && featuresB == 2;
        const bool off = featuresA == 0 && featuresB == 0;
        return (along || off) && commonNeighbours(a, b) == sides;
    }

    // The vertices joined to both a and b: the edge's opposite vertices on
    // a surface; more would pinch it when a and b become one.
    long long commonNeighbours(int a, int b) const {
        ++m_stamp;
        for (int e : m_topo.v2e.getBloc(a)) {
            m_stamps[otherEnd(e, a)] = m_stamp;
        }
        long long common = 0;
        for (int e : m_topo.v2e.getBloc(b)) {
            common += m_stamps[otherEnd(e, b)] == m_stamp ? 1 : 0;
        }
        return common;
    }

    int otherEnd(int e, int v) const {
        return m_topo.edges[2 * e] == v ? m_topo.edges[2 * e + 1] : m_topo.edges[2 * e];
    }

    // A weld changes the edges round its ends: their neighbours take part in
    // no other weld of the pass, whose checks read the mesh before it.
    void markBusy(int v) {
        m_busy[v] = 1;
        for (int e : m_topo.v2e.getBloc(v)) {
            m_busy[otherEnd(e, v)] = 1;
        }
    }

    const KRMeshTopoCache& m_topo;
    const KRBoolArray* m_hardEdges;
    KRArray<unsigned char> m_busy;
    mutable KRArray<int> m_stamps;
    mutable int m_stamp = 0;
};

bool hasHighValenceVertex(const KRMeshTopoCache& topo, int vertices) {
    for (int v = 0; v < vertices; ++v) {
        if (topo.v2e.getBlocSize(v) > KRRefMeshFanReduction::kMaxValence) {
            return true;
        }
    }
    return false;
}

}  // namespace

int KRRefMeshFanReduction::reduce(KRMesh& mesh, const KRProgressBar* stop) {
    if (mesh.getMeshType() != kKRTriMeshType || mesh.getMeshMaps().hasAtLeast2Polygroups()) {
        return 0;
    }
    int welded = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (stop != nullptr && stop->mustAbort()) {
            break;
        }
        const KRMeshTopoCache& topo = krValidTopoCache(mesh);
        if (!hasHighValenceVertex(topo, mesh.getNumVertices())) {
            break;
        }
        const KRArray<int> edges = FanPass(mesh, topo).choose();
        if (edges.empty()) {
            break;
        }
        KRMeshTopoAlgo::collapseEdges(mesh, edges, true);
        welded += static_cast<int>(edges.size());
    }
    if (welded > 0) {
        KRMeshTopoAlgo::RemoveUnusedVerticesOptions options{};
        options.vertexFilter = nullptr;
        options.oldToNew = nullptr;
        KRMeshTopoAlgo::removeUnusedVertices(mesh, options);
    }
    return welded;
}
