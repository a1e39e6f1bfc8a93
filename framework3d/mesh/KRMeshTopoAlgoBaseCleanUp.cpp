// Clean-up of face storages: vertices that no face uses, and faces that
// repeat another face's vertex cycle.

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

namespace {

// ---- Unused vertices ----

// Per vertex its new index (-1 removed); returns the kept count.
int planVertexRemoval(KRArray<int>& oldToNew, const KRMeshTopology& topology, const KRBoolArray* filter) {
    const int vertexCount = topology.getNumVertices();
    KRBoolArray used(vertexCount, false);
    for (int v : topology.getCornerIndices()) {
        if (v >= 0 && v < vertexCount) {
            used.setBit(v);
        }
    }
    oldToNew.resize(vertexCount);
    int kept = 0;
    for (int v = 0; v < vertexCount; ++v) {
        const bool removed = !used.getBit(v) && (filter == nullptr || krBitOrFalse(*filter, v));
        oldToNew[v] = removed ? -1 : kept++;
    }
    return kept;
}

KRArray<int> renumberedCorners(const KRMeshTopology& topology, const KRArray<int>& oldToNew) {
    KRArray<int> corners(topology.getCornerIndices());
    for (int& v : corners) {
        v = oldToNew[v];
    }
    return corners;
}

template <typename T>
KRArray<T> keptValues(KRStaticArray<const T> values, const KRArray<int>& oldToNew, int kept) {
    KRArray<T> out(kept);
    for (long long v = 0; v < oldToNew.size(); ++v) {
        if (oldToNew[v] >= 0) {
            out[oldToNew[v]] = values[v];
        }
    }
    return out;
}

void removeFromMesh(KRMesh& mesh, KRArray<int>& oldToNew, int kept) {
    KRArray<KRVec3f> positions = keptValues<KRVec3f>(mesh.getPositions(), oldToNew, kept);
    KRArray<int> corners = renumberedCorners(mesh, oldToNew);
    // An outside position array is never written: the mesh takes an empty
    // array of its own, which the edit fills.
    mesh.useInternalVertices(false);
    KRMeshTopoModifData edit;
    edit.verticesRemap.setToNew(&oldToNew, kept, false);
    edit.cornersRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.edgeUsesRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.edgesRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.swapVertices(positions);
    edit.swapFaceIndices(corners, true);
    mesh.applyTopoModif(edit);
}

void removeFromUVSet(KRMeshUVs& uvs, const KRArray<int>& oldToNew, int kept) {
    KRArray<KRVec2f> coords = keptValues<KRVec2f>(KRStaticArray<const KRVec2f>(uvs.getUVCoords()), oldToNew, kept);
    KRArray<int> corners = renumberedCorners(uvs, oldToNew);
    if (uvs.isExternalUVCoords()) {
        // Back to an array of its own: the outside one is never written.
        uvs.KREmbedding2D::clear();
    }
    uvs.swapFaceIndices(corners);
    uvs.getUVCoordsForModif_internal().swap(coords);
    uvs.clearCaches();
}

// ---- Duplicated faces ----

// A corner of a vertex with what a duplicate must share at that corner: the
// face size and the two neighbouring vertices (in either order, so that
// reversed duplicates meet too).
struct CornerKey {
    int size;
    int lowNeighbour;
    int highNeighbour;
    int corner;

    bool operator<(const CornerKey& other) const {
        return std::tie(size, lowNeighbour, highNeighbour, corner) <
               std::tie(other.size, other.lowNeighbour, other.highNeighbour, other.corner);
    }
    bool sameNeighbourhood(const CornerKey& other) const {
        return size == other.size && lowNeighbour == other.lowNeighbour && highNeighbour == other.highNeighbour;
    }
};

// Whether the cycle of the face of corner a read from a equals the cycle of
// the face of b read from b, forwards, or backwards with reversed.
template <typename Adapter>
bool sameCycle(const Adapter& adapter, int a, int b, bool reversed) {
    const int g = adapter.faceStart(adapter.face(a));
    const int h = adapter.faceStart(adapter.face(b));
    const int m = adapter.faceEnd(adapter.face(a)) - g;
    const int p = a - g;
    const int q = b - h;
    for (int t = 1; t < m; ++t) {
        const int along = (p + t) % m;
        const int other = reversed ? (q - t + m) % m : (q + t) % m;
        if (adapter.vertex(g + along) != adapter.vertex(h + other)) {
            return false;
        }
    }
    return true;
}

template <typename Adapter>
class DuplicateFinder {
public:
    DuplicateFinder(const Adapter& adapter, const KRMeshTopoCache& cache, bool includeReversed, int faceCount)
        : m_adapter(adapter), m_cache(cache), m_includeReversed(includeReversed), m_faceCount(faceCount) {}

    // Flags every face matching a lower face, or itself from another corner,
    // at some shared vertex. Because matching faces have the same cycle, the
    // result does not depend on the order in which pairs are tested; only
    // corners with the same face size and neighbours can match, so each
    // vertex sorts its corners by those and tests pairs within equal runs.
    int run(KRBoolArray& flags) {
        for (long long v = 0; v < m_cache.v2c.getNumBlocs(); ++v) {
            collectKeys(m_cache.v2c.getBloc(v));
            for (long long i = 0; i < m_keys.size();) {
                long long end = i + 1;
                while (end < m_keys.size() && m_keys[end].sameNeighbourhood(m_keys[i])) {
                    ++end;
                }
                testRun(flags, i, end);
                i = end;
            }
        }
        return m_count;
    }

private:
    void collectKeys(KRStaticArray<const int> corners) {
        m_keys.clear();
        for (int c : corners) {
            const int f = m_adapter.face(c);
            const int next = m_adapter.vertex(m_adapter.next(c));
            const int prev = m_adapter.vertex(m_adapter.prev(c));
            m_keys.push_back(CornerKey{m_adapter.faceEnd(f) - m_adapter.faceStart(f), std::min(next, prev),
                                       std::max(next, prev), c});
        }
        std::sort(m_keys.begin(), m_keys.end());
    }

    // A flagged face is compared no further, neither as the first of a pair
    // nor once it is flagged inside the run: what matches it matches the face
    // it matched, which is in the run too. A run of n copies of one face (a
    // polygon of a real file that comes back to its vertices again and again)
    // then takes about n tests, not n * n.
    void testRun(KRBoolArray& flags, long long begin, long long end) {
        for (long long i = begin; i < end; ++i) {
            const int a = m_keys[i].corner;
            if (isFlagged(flags, m_adapter.face(a))) {
                continue;
            }
            for (long long j = i + 1; j < end && !isFlagged(flags, m_adapter.face(a)); ++j) {
                const int b = m_keys[j].corner;
                const int low = std::min(m_adapter.face(a), m_adapter.face(b));
                const int high = std::max(m_adapter.face(a), m_adapter.face(b));
                if (isFlagged(flags, low) || isFlagged(flags, high)) {
                    continue;
                }
                if (sameCycle(m_adapter, a, b, false) || (m_includeReversed && sameCycle(m_adapter, a, b, true))) {
                    flag(flags, high);
                }
            }
        }
    }

    bool isFlagged(const KRBoolArray& flags, int f) const { return krBitOrFalse(flags, f); }

    void flag(KRBoolArray& flags, int f) {
        if (flags.empty()) {
            flags.assign(m_faceCount, false);
        }
        flags.setBit(f);
        ++m_count;
    }

    const Adapter& m_adapter;
    const KRMeshTopoCache& m_cache;
    bool m_includeReversed;
    int m_faceCount;
    int m_count = 0;
    KRArray<CornerKey> m_keys;
};

}  // namespace

int KRMeshTopoAlgoBase::removeUnusedVertices(KRMeshTopology* topology, RemoveUnusedVerticesOptions& options) {
    options.status = 0;
    if (topology == nullptr) {
        options.vertexCountBefore = 0;
        return 0;
    }
    KRArray<int> oldToNew;
    const int kept = planVertexRemoval(oldToNew, *topology, options.vertexFilter);
    const int vertexCount = static_cast<int>(oldToNew.size());
    options.vertexCountBefore = vertexCount;
    if (kept == vertexCount) {
        return 0;
    }
    if (KRMesh* mesh = dynamic_cast<KRMesh*>(topology)) {
        removeFromMesh(*mesh, oldToNew, kept);
    } else if (KRMeshUVs* uvs = dynamic_cast<KRMeshUVs*>(topology)) {
        removeFromUVSet(*uvs, oldToNew, kept);
    }
    if (options.oldToNew != nullptr) {
        options.oldToNew->swap(oldToNew);
    }
    return vertexCount - kept;
}

int KRMeshTopoAlgoBase::removeUnusedVertices(KRMesh& mesh, RemoveUnusedVerticesOptions& options) {
    return removeUnusedVertices(static_cast<KRMeshTopology*>(&mesh), options);
}

int KRMeshTopoAlgoBase::removeDuplicatedFaces(KRMesh& mesh, RemoveDuplicatedFacesOptions& options) {
    if (!krHasTopoAdapter(mesh.getMeshType())) {
        return 0;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    KRBoolArray flags;
    int count = 0;
    krDispatchOnTopoAdapter(mesh, cache, [&](const auto& adapter) {
        DuplicateFinder<std::decay_t<decltype(adapter)>> finder(adapter, cache, options.includeReversed,
                                                                mesh.getNumFaces());
        count = finder.run(flags);
    });
    if (count > 0) {
        mesh.removeFaces(flags, true, true);
    }
    return count;
}
