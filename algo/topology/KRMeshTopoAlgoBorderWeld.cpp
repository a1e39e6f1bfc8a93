// Border welding: open borders that meet in space are joined by merging
// their coincident vertices, and optionally zipped between merged points.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/math/KRIndexedSort.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>

namespace {

constexpr int kMaxStitchExponent = 30;
// The representative of an entry that others were merged onto.
constexpr int kReceivingMark = -1;

struct BorderEntry {
    KRVec3f position;
    int vertex;
    int group;
};

// Positions ascending by x, then y, then z; coincident entries by vertex, so
// that the lowest vertex of a coincident set comes first and survives.
struct ByPositionThenVertex {
    bool operator()(const BorderEntry& a, const BorderEntry& b) const {
        if (a.position < b.position) {
            return true;
        }
        return !(b.position < a.position) && a.vertex < b.vertex;
    }
};

// Walks the border from startVertex through startEdge until a welded vertex:
// the path of the vertices met, empty when none is met within maxVertices or
// the border ends.
void findPathToNextWeldedPoint(KRArray<int>& path, const KRMeshTopoCache& cache, int startVertex, int startEdge,
                               int maxVertices, const KRArray<int>& entryOfVertex, const KRArray<int>& representative) {
    path.clear();
    path.reserve(maxVertices);
    path.push_back(startVertex);
    int edge = startEdge;
    int vertex = startVertex;
    while (path.size() < maxVertices) {
        vertex = cache.edges[2 * edge] == vertex ? cache.edges[2 * edge + 1] : cache.edges[2 * edge];
        path.push_back(vertex);
        const int entry = entryOfVertex[vertex];
        if (representative[entry] != entry) {
            return;
        }
        edge = cache.findOtherAdjBorderEdge(vertex, edge);
        if (edge < 0) {
            break;
        }
    }
    path.clear();
}

// Zips two paths of as many vertices that end at one vertex: the vertices of
// a go onto those of b. Both paths are emptied once stitched, so that no
// later attempt stitches them again.
void tryStitchPaths(KRArray<int>& a, KRArray<int>& b, int& count, KRArray<int>& corners,
                    const KRArrayByBlocs<int>& vertexToCorners) {
    if (a.empty() || a.size() != b.size()) {
        return;
    }
    const auto endsAt = [&](const KRArray<int>& path) { return corners[vertexToCorners.getBloc(path.back())[0]]; };
    if (endsAt(a) != endsAt(b)) {
        return;
    }
    for (long long i = 0; i < a.size(); ++i) {
        ++count;
        for (const int c : vertexToCorners.getBloc(a[i])) {
            corners[c] = b[i];
        }
    }
    a.clear();
    b.clear();
}

// One run of the weld; its members are the working data over the border
// vertices.
class BorderWeld {
public:
    BorderWeld(KRMesh& mesh, const KRMeshTopoAlgo::WeldBorderVerticesOptions& options)
        : m_mesh(mesh), m_options(options), m_cache(krValidTopoCache(mesh)), m_corners(mesh.getCornerIndices()) {}

    int run() {
        if ((m_cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
            m_cache.updateBorderAndNMFEdges();
        }
        collectEntries();
        if (!mergeCoincidentEntries()) {
            return 0;
        }
        int count = repointMergedVertices();
        if (m_options.stitchBorderPaths) {
            stitch(count);
        }
        if (count > 0) {
            m_mesh.swapFaceIndices(m_corners);
        }
        return count;
    }

private:
    // The border vertices group by group, edge by edge, each under the first
    // group that reaches it.
    void collectEntries() {
        KRArrayByBlocs<int> groups;
        KRMeshTopoAlgo::groupConnectedEdges(groups, m_cache.borderEdges, m_mesh, nullptr, nullptr);
        const KRStaticArray<KRVec3f>& positions = m_mesh.getPositions();
        m_entryOfVertex.resize(m_mesh.getNumVertices(), -1);
        for (int g = 0; g < static_cast<int>(groups.getNumBlocs()); ++g) {
            for (const int e : groups.getBloc(g)) {
                for (const int v : {m_cache.edges[2 * e], m_cache.edges[2 * e + 1]}) {
                    if (m_entryOfVertex[v] == -1) {
                        m_entryOfVertex[v] = static_cast<int>(m_entries.size());
                        m_entries.push_back(BorderEntry{positions[v], v, g});
                    }
                }
            }
        }
        m_representative.resize(m_entries.size());
        for (int k = 0; k < static_cast<int>(m_entries.size()); ++k) {
            m_representative[k] = k;
        }
    }

    bool movable(int entry) const {
        return m_options.movableVertexLimit < 0 || m_entries[entry].vertex < m_options.movableVertexLimit;
    }

    // Neighbours in position order at exactly one position are merged, the
    // later onto the earlier unless only the earlier may move.
    bool mergeCoincidentEntries() {
        KRArray<int> order;
        indexedSort(order, static_cast<int>(m_entries.size()), m_entries.data(), ByPositionThenVertex());
        bool merged = false;
        for (long long i = 1; i < order.size(); ++i) {
            const int a = order[i - 1];
            const int b = order[i];
            if (!(m_entries[a].position == m_entries[b].position) ||
                (m_options.acrossGroupsOnly && m_entries[a].group == m_entries[b].group)) {
                continue;
            }
            if (movable(b)) {
                m_representative[b] = m_representative[a];
            } else if (movable(a)) {
                m_representative[a] = m_representative[b];
            } else {
                continue;
            }
            merged = true;
        }
        return merged;
    }

    int repointMergedVertices() {
        int count = 0;
        for (int k = 0; k < static_cast<int>(m_entries.size()); ++k) {
            const int target = m_entries[m_representative[k]].vertex;
            if (m_entries[k].vertex == target) {
                continue;
            }
            ++count;
            m_merged.push_back(k);
            for (const int c : m_cache.v2c.getBloc(m_entries[k].vertex)) {
                m_corners[c] = target;
            }
        }
        return count;
    }

    void stitch(int& count) {
        KRArray<int> receivers;
        for (const int k : m_merged) {
            receivers.push_back(m_representative[k]);
        }
        for (const int r : receivers) {
            m_representative[r] = kReceivingMark;
        }
        const int maxVertices = stitchLength();
        KRArray<int> pathsA[2];
        KRArray<int> pathsB[2];
        for (long long i = 0; i < m_merged.size(); ++i) {
            const int vA = m_entries[m_merged[i]].vertex;
            const int vB = m_entries[receivers[i]].vertex;
            if (!pathsAlongBorder(pathsA, vA, maxVertices) || !pathsAlongBorder(pathsB, vB, maxVertices)) {
                continue;
            }
            for (KRArray<int>& a : pathsA) {
                for (KRArray<int>& b : pathsB) {
                    tryStitchPaths(a, b, count, m_corners, m_cache.v2c);
                }
            }
        }
    }

    // 2^k + 1 vertices, but never more than a walk can take before it runs in
    // circles: it steps along a border edge in one direction at a time.
    int stitchLength() const {
        const int k = std::clamp(m_options.stitchLengthExponent, 0, kMaxStitchExponent);
        const long long walkLimit = 2 * m_cache.borderEdges.size() + 2;
        return static_cast<int>(std::min((1LL << k) + 1, walkLimit));
    }

    // The paths from v along each of its two border edges; false when v has
    // another number of border edges.
    bool pathsAlongBorder(KRArray<int> (&paths)[2], int v, int maxVertices) const {
        KRArray<int> borderEdges;
        m_cache.findAdjBorderEdges(borderEdges, v);
        if (borderEdges.size() != 2) {
            return false;
        }
        for (int side = 0; side < 2; ++side) {
            findPathToNextWeldedPoint(paths[side], m_cache, v, borderEdges[side], maxVertices, m_entryOfVertex,
                                      m_representative);
        }
        return true;
    }

    KRMesh& m_mesh;
    const KRMeshTopoAlgo::WeldBorderVerticesOptions& m_options;
    const KRMeshTopoCache& m_cache;
    KRArray<int> m_corners;
    KRArray<BorderEntry> m_entries;
    KRArray<int> m_entryOfVertex;
    KRArray<int> m_representative;
    KRArray<int> m_merged;
};

}  // namespace

int KRMeshTopoAlgo::weldBorderVertices(KRMesh& mesh, WeldBorderVerticesOptions& options) {
    return BorderWeld(mesh, options).run();
}
