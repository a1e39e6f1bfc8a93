#include "algo/topology/KRMeshPartsAndBorders.h"

#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRUnionFind.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopology.h"

#include <algorithm>

namespace {

// One use of an edge, filed under the edge's smaller vertex.
struct EdgeUse {
    int larger;
    // 2 * face, plus 1 when the use runs from the smaller vertex to the
    // larger.
    int faceAndWay;
};

// The count of a mesh whose borders are simple (see the header); run()
// answers false as soon as the mesh turns out not to be.
class SimpleMeshCount {
public:
    explicit SimpleMeshCount(const KRMeshTopology& topology)
        : m_topology(topology),
          m_vertexCount(topology.getNumVertices()),
          m_faceCount(topology.getNumFaces()),
          m_faces(m_faceCount),
          m_borderVertices(m_vertexCount) {}

    bool run(KRMeshPartsAndBorders::Counts& counts) {
        if (m_topology.getNumCorners() == 0 || !fileUses() || !joinAlongEdges()) {
            return false;
        }
        counts.parts = 0;
        for (int f = 0; f < m_faceCount; ++f) {
            counts.parts += m_faces.find(f) == f ? 1 : 0;
        }
        counts.borders = 0;
        for (int v = 0; v < m_vertexCount; ++v) {
            counts.borders += m_borderDegree[v] > 0 && m_borderVertices.find(v) == v ? 1 : 0;
        }
        return true;
    }

private:
    // Calls use(smaller, larger, faceAndWay) for the edge leaving every
    // corner; false at the first pair of equal or bad vertices, which the
    // caches give no edge.
    template <typename Use>
    bool forEachCornerEdge(Use use) const {
        const int* corners = m_topology.getCornerIndices().data();
        for (int f = 0; f < m_faceCount; ++f) {
            const int start = m_topology.getFaceStart(f);
            const int end = m_topology.getFaceEnd(f);
            for (int c = start; c < end; ++c) {
                const int v = corners[c];
                const int w = corners[c + 1 < end ? c + 1 : start];
                if (v == w || v < 0 || w < 0 || v >= m_vertexCount || w >= m_vertexCount) {
                    return false;
                }
                use(std::min(v, w), std::max(v, w), 2 * f + (v < w ? 1 : 0));
            }
        }
        return true;
    }

    // The uses by smaller vertex, by a counting sort.
    bool fileUses() {
        m_offsets = KRArray<int>(m_vertexCount + 1LL, 0);
        if (!forEachCornerEdge([this](int smaller, int, int) { ++m_offsets[smaller + 1]; })) {
            return false;
        }
        for (int v = 0; v < m_vertexCount; ++v) {
            m_offsets[v + 1] += m_offsets[v];
        }
        m_uses.resize(m_offsets[m_vertexCount]);
        KRArray<int> next(m_offsets.begin(), m_offsets.end() - 1);
        return forEachCornerEdge([&](int smaller, int larger, int faceAndWay) {
            m_uses[next[smaller]++] = {larger, faceAndWay};
        });
    }

    // Joins the faces of every edge and the ends of every border edge;
    // false at an edge of more than two uses, or of two running the same
    // way, or at a vertex of more than two border edges.
    bool joinAlongEdges() {
        KRArray<int> seenFrom(m_vertexCount, -1);
        KRArray<int> useCount(m_vertexCount, 0);
        KRArray<int> firstUse(m_vertexCount, 0);
        m_borderDegree = KRArray<int>(m_vertexCount, 0);
        for (int v = 0; v < m_vertexCount; ++v) {
            const EdgeUse* begin = m_uses.data() + m_offsets[v];
            const EdgeUse* end = m_uses.data() + m_offsets[v + 1];
            for (const EdgeUse* use = begin; use != end; ++use) {
                const int w = use->larger;
                if (seenFrom[w] != v) {
                    seenFrom[w] = v;
                    useCount[w] = 1;
                    firstUse[w] = use->faceAndWay;
                    continue;
                }
                if (++useCount[w] > 2 || ((firstUse[w] ^ use->faceAndWay) & 1) == 0) {
                    return false;
                }
                m_faces.join(firstUse[w] / 2, use->faceAndWay / 2);
            }
            for (const EdgeUse* use = begin; use != end; ++use) {
                const int w = use->larger;
                if (useCount[w] != 1) {
                    continue;
                }
                if (++m_borderDegree[v] > 2 || ++m_borderDegree[w] > 2) {
                    return false;
                }
                m_borderVertices.join(v, w);
            }
        }
        return true;
    }

    const KRMeshTopology& m_topology;
    const int m_vertexCount;
    const int m_faceCount;
    KRArray<int> m_offsets;
    KRArray<EdgeUse> m_uses;
    KRArray<int> m_borderDegree;
    KRUnionFind m_faces;
    KRUnionFind m_borderVertices;
};

}  // namespace

KRMeshPartsAndBorders::Counts KRMeshPartsAndBorders::count(const KRMeshTopology& topology) {
    Counts counts;
    if (topology.getNumFaces() == 0) {
        return counts;
    }
    if (SimpleMeshCount(topology).run(counts)) {
        return counts;
    }
    return countThroughCaches(topology);
}

KRMeshPartsAndBorders::Counts KRMeshPartsAndBorders::countThroughCaches(const KRMeshTopology& topology) {
    Counts counts;
    if (topology.getNumFaces() == 0) {
        return counts;
    }
    counts.parts = topology.getChartsCache(true)->getNumCharts();
    counts.borders = KRMiscMeshAlgo::countBorderLoops(topology);
    return counts;
}
