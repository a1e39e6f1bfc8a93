// New topology from seams: the corners of a topology with its vertices split
// along seam edges.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRUnionFind.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

// One computation of the split; its members are the work arrays, allocated
// once and reused for every examined vertex.
class SeamSplit {
public:
    SeamSplit(KRArray<int>& newCorners, KRArray<int>& newVertexSources, const KRMeshTopology& topology,
              const KRMeshTopoCache& cache, const KRBoolArray& seamFlags)
        : m_newCorners(newCorners),
          m_sources(newVertexSources),
          m_topology(topology),
          m_cache(cache),
          m_seamFlags(seamFlags),
          m_nextVertex(topology.getNumVertices()) {}

    template <typename Adapter>
    void run(const Adapter& adapter, const KRArray<int>& seamEdges) {
        m_faceSlot.resize(m_topology.getNumFaces(), -1);
        for (const int v : candidates(seamEdges)) {
            splitVertex(adapter, v);
        }
    }

private:
    // The vertices with at least two seam or border edges, in the order in
    // which their second such edge is met: a seam ending inside the surface
    // does not split its end.
    KRArray<int> candidates(const KRArray<int>& seamEdges) const {
        if ((m_cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
            m_cache.updateBorderAndNMFEdges();
        }
        KRArray<int> counts(m_topology.getNumVertices(), 0);
        KRArray<int> found;
        const auto count = [&](int e) {
            for (const int v : {m_cache.edges[2 * e], m_cache.edges[2 * e + 1]}) {
                if (++counts[v] == 2) {
                    found.push_back(v);
                }
            }
        };
        for (const int e : seamEdges) {
            count(e);
        }
        for (const int e : m_cache.borderEdges) {
            count(e);
        }
        return found;
    }

    // Each corner of v is a slot; the slots of two faces joined by a non-seam
    // edge of v fall into one group. Groups are numbered by their first slot;
    // every group but the first takes a new vertex.
    template <typename Adapter>
    void splitVertex(const Adapter& adapter, int v) {
        const KRStaticArray<const int> slots = m_cache.v2c.getBloc(v);
        const int slotCount = static_cast<int>(slots.size());
        for (int i = 0; i < slotCount; ++i) {
            m_faceSlot[adapter.face(slots[i])] = i;
        }
        m_groups.reset(slotCount);
        for (const int e : m_cache.v2e.getBloc(v)) {
            if (krBitOrFalse(m_seamFlags, e)) {
                continue;
            }
            const KRStaticArray<const int> uses = m_cache.e2c.getBloc(e);
            const int first = m_faceSlot[adapter.face(uses[0])];
            for (long long k = 1; k < uses.size(); ++k) {
                m_groups.join(first, m_faceSlot[adapter.face(uses[k])]);
            }
        }
        assignGroups(slots, v);
    }

    void assignGroups(const KRStaticArray<const int>& slots, int v) {
        const int slotCount = static_cast<int>(slots.size());
        m_groupVertex.clear();
        m_groupVertex.resize(slotCount, -1);
        for (int i = 0; i < slotCount; ++i) {
            const int root = m_groups.find(i);
            if (m_groupVertex[root] == -1) {
                m_groupVertex[root] = root == 0 ? v : newVertexFrom(v);
            }
            m_newCorners[slots[i]] = m_groupVertex[root];
        }
    }

    int newVertexFrom(int v) {
        m_sources.push_back(v);
        return m_nextVertex++;
    }

    KRArray<int>& m_newCorners;
    KRArray<int>& m_sources;
    const KRMeshTopology& m_topology;
    const KRMeshTopoCache& m_cache;
    const KRBoolArray& m_seamFlags;
    int m_nextVertex;
    // Per face, the slot of its corner at the vertex being split; only the
    // entries of that vertex's faces are read, just after they are written.
    KRArray<int> m_faceSlot;
    // Groups are joined by their roots, the lowest slot of each, rather than
    // by splicing circular lists: a fan that closes on itself joins two slots
    // already in one group, which a splice would cut apart again.
    KRUnionFind m_groups;
    KRArray<int> m_groupVertex;
};

void generateNewTopo(KRArray<int>& newCorners, KRArray<int>& newVertexSources, const KRMeshTopology& topology,
                     const KRArray<int>& seamEdges, const KRBoolArray* seamFlags) {
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    newVertexSources.clear();
    newCorners = topology.getCornerIndices();
    if (seamEdges.empty()) {
        return;
    }
    KRBoolArray listed;
    if (seamFlags == nullptr) {
        listed.set(seamEdges.size(), seamEdges.data(), false);
        seamFlags = &listed;
    }
    SeamSplit split(newCorners, newVertexSources, topology, cache, *seamFlags);
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) { split.run(adapter, seamEdges); });
}

}  // namespace

void KRMeshTopoAlgo::generateNewTopoFromSeams(KRArray<int>& newCorners, KRArray<int>& newVertexSources,
                                              const KRMeshTopology& topology, const KRArray<int>& seamEdges,
                                              const KRBoolArray* seamFlags) {
    if (topology.getMeshType() == kKRTriMeshType) {
        generateNewTopoFromSeams_TriMesh(newCorners, newVertexSources, topology, seamEdges, seamFlags);
        return;
    }
    generateNewTopo(newCorners, newVertexSources, topology, seamEdges, seamFlags);
}

void KRMeshTopoAlgo::generateNewTopoFromSeams_TriMesh(KRArray<int>& newCorners, KRArray<int>& newVertexSources,
                                                      const KRMeshTopology& topology, const KRArray<int>& seamEdges,
                                                      const KRBoolArray* seamFlags) {
    if (topology.getMeshType() != kKRTriMeshType) {
        return;
    }
    generateNewTopo(newCorners, newVertexSources, topology, seamEdges, seamFlags);
}
