// Face orientation: which faces to reverse so that neighbours run their
// shared edges in opposite directions, and the reversal itself.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <utility>

namespace {

enum class Linking { kDone, kNonManifold, kConflict };

// The faces joined through edges with two uses, as sets whose members know
// their parity (reversed or not) relative to their set's root. Sets join by
// size and paths are compressed, so the whole linking runs in near-linear time
// while reading the corners in their stored order.
class ParityForest {
public:
    explicit ParityForest(int faceCount) : m_parent(faceCount), m_parity(faceCount, 0), m_size(faceCount, 1) {
        for (int f = 0; f < faceCount; ++f) {
            m_parent[f] = f;
        }
    }

    // The root of f's set; parity receives f's parity relative to it.
    int find(int f, unsigned char& parity) {
        unsigned char p = 0;
        int root = f;
        while (m_parent[root] != root) {
            p ^= m_parity[root];
            root = m_parent[root];
        }
        parity = p;
        // Point every face of the path at the root.
        while (m_parent[f] != root && f != root) {
            const int next = m_parent[f];
            const unsigned char own = m_parity[f];
            m_parent[f] = root;
            m_parity[f] = p;
            p ^= own;
            f = next;
        }
        return root;
    }

    // Joins a and b so that their parities differ exactly when mustDiffer is
    // 1; false when they already are in one set with the other relation.
    bool link(int a, int b, unsigned char mustDiffer) {
        unsigned char pa = 0;
        unsigned char pb = 0;
        int ra = find(a, pa);
        int rb = find(b, pb);
        if (ra == rb) {
            return (pa ^ pb) == mustDiffer;
        }
        if (m_size[ra] < m_size[rb]) {
            std::swap(ra, rb);
        }
        m_parent[rb] = ra;
        m_parity[rb] = static_cast<unsigned char>(pa ^ pb ^ mustDiffer);
        m_size[ra] += m_size[rb];
        return true;
    }

private:
    KRArray<int> m_parent;
    KRArray<unsigned char> m_parity;
    KRArray<int> m_size;
};

// Links the two faces of every edge with two uses (each edge at its first
// use); two uses at the same vertex run the edge the same way, so one of the
// faces must turn. With conflicts given, a link that contradicts the others
// records one of its faces there and the linking goes on; without, it ends
// the linking.
template <typename Adapter>
Linking linkAcrossEdges(const Adapter& adapter, const KRMeshTopoCache& cache, int cornerCount, ParityForest& forest,
                        bool ignoreNonManifoldEdges, KRArray<int>* conflicts = nullptr) {
    for (int c = 0; c < cornerCount; ++c) {
        const int e = cache.fae[c];
        if (e == -1) {
            continue;
        }
        const long long uses = cache.e2c.getBlocSize(e);
        if (uses > 2 && !ignoreNonManifoldEdges) {
            return Linking::kNonManifold;
        }
        const int first = cache.e2c.items[cache.e2c.offsets[e]];
        if (uses != 2 || first != c) {
            continue;
        }
        const int second = cache.e2c.items[cache.e2c.offsets[e] + 1];
        const unsigned char mustDiffer = adapter.vertex(first) == adapter.vertex(second) ? 1 : 0;
        if (!forest.link(adapter.face(first), adapter.face(second), mustDiffer)) {
            if (conflicts == nullptr) {
                return Linking::kConflict;
            }
            conflicts->push_back(adapter.face(first));
        }
    }
    return Linking::kDone;
}

// Links the faces of every edge with two uses into forest, with the adapter
// of the topology's mesh type (which it must have).
Linking linkFaces(const KRMeshTopology& topology, const KRMeshTopoCache& cache, ParityForest& forest,
                  bool ignoreNonManifoldEdges, KRArray<int>* conflicts = nullptr) {
    Linking result = Linking::kDone;
    krDispatchOnTopoAdapter(topology, cache, [&](const auto& adapter) {
        result = linkAcrossEdges(adapter, cache, topology.getNumCorners(), forest, ignoreNonManifoldEdges, conflicts);
    });
    return result;
}

// The faces to reverse: those whose parity differs from the one their set
// keeps, by default that of its lowest face. The sets whose root is flagged
// in skipped (when given) list nothing; kept (when given) holds, by root,
// the parity a set keeps, -1 leaving it to the lowest face.
void collectReversed(KRArray<int>& reversed, ParityForest& forest, int faceCount, const KRBoolArray* skipped = nullptr,
                     const KRArray<signed char>* kept = nullptr) {
    KRArray<signed char> reference = kept != nullptr ? *kept : KRArray<signed char>(faceCount, -1);
    for (int f = 0; f < faceCount; ++f) {
        unsigned char parity = 0;
        const int root = forest.find(f, parity);
        if (skipped != nullptr && skipped->getBit(root)) {
            continue;
        }
        if (reference[root] < 0) {
            reference[root] = static_cast<signed char>(parity);
        }
        if (parity != reference[root]) {
            reversed.push_back(f);
        }
    }
}

// Six times the signed volume the face's fan of triangles encloses with the
// point o: summed over a closed piece (where o does not count), positive
// when its faces face outward. In double, about a point of the mesh, so
// that a mesh far from the origin keeps its digits.
double faceVolume6(const KRMesh& mesh, int f, const KRVec3f& o) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const auto at = [&](int c, double* out) {
        const KRVec3f& q = p[corners[c]];
        out[0] = static_cast<double>(q.x) - o.x;
        out[1] = static_cast<double>(q.y) - o.y;
        out[2] = static_cast<double>(q.z) - o.z;
    };
    const int s = mesh.getFaceStart(f);
    const int e = mesh.getFaceEnd(f);
    double a[3];
    double b[3];
    double c[3];
    at(s, a);
    double volume = 0.0;
    for (int k = s + 1; k + 1 < e; ++k) {
        at(k, b);
        at(k + 1, c);
        volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return volume;
}

// By root, the parity each piece keeps: that of most of its faces, so that
// a piece whose lowest face happens to be turned does not turn all the
// others with it. On a tie a closed piece keeps the parity under which it
// encloses a positive volume (its faces facing outward); an open one leaves
// it to its lowest face (-1).
KRArray<signed char> majorityParities(const KRMesh& mesh, const KRMeshTopoCache& cache, ParityForest& forest) {
    const int faceCount = mesh.getNumFaces();
    KRArray<int> balance(faceCount, 0);
    KRArray<double> volume(faceCount, 0.0);
    KRBoolArray open(faceCount, false);
    const KRVec3f origin = faceCount > 0 ? mesh.getPositions()[mesh.getCornerIndices()[0]] : KRVec3f();
    for (int f = 0; f < faceCount; ++f) {
        unsigned char parity = 0;
        const int root = forest.find(f, parity);
        balance[root] += parity == 0 ? 1 : -1;
        const double v = faceVolume6(mesh, f, origin);
        volume[root] += parity == 0 ? v : -v;
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            const int e = cache.fae[c];
            if (e != -1 && cache.e2c.getBlocSize(e) == 1) {
                open.setBit(root);
            }
        }
    }
    KRArray<signed char> kept(faceCount, -1);
    for (int root = 0; root < faceCount; ++root) {
        if (balance[root] != 0) {
            kept[root] = balance[root] > 0 ? 0 : 1;
        } else if (!open.getBit(root) && volume[root] != 0.0) {
            kept[root] = volume[root] > 0.0 ? 0 : 1;
        }
    }
    return kept;
}

// The corner order of each listed face reversed in corners; the face ranges
// are the mesh's (a UV set has the same ones).
void reverseFaceRanges(KRArray<int>& corners, const KRMeshTopology& faces, const KRArray<int>& reversed) {
    for (int f : reversed) {
        std::reverse(corners.begin() + faces.getFaceStart(f), corners.begin() + faces.getFaceEnd(f));
    }
}

// For each corner after the reversal, the corner it was: corner j of a
// reversed face [s, e) was s + e - 1 - j. Its edge use runs along the old
// edge use before that corner, s + e - 2 - j (wrapping to e - 1).
void buildReversalOrigins(KRArray<int>& toOldCorners, KRArray<int>& toOldEdgeUses, const KRMeshTopology& faces,
                          const KRArray<int>& reversed) {
    const int cornerCount = faces.getNumCorners();
    toOldCorners.resize(cornerCount);
    for (int c = 0; c < cornerCount; ++c) {
        toOldCorners[c] = c;
    }
    toOldEdgeUses = toOldCorners;
    for (int f : reversed) {
        const int s = faces.getFaceStart(f);
        const int e = faces.getFaceEnd(f);
        for (int j = s; j < e; ++j) {
            toOldCorners[j] = s + e - 1 - j;
            const int use = s + e - 2 - j;
            toOldEdgeUses[j] = use < s ? e - 1 : use;
        }
    }
}

// Every UV set parallel to the faces reverses the same corner ranges, so
// that its corners keep matching the mesh's. A set whose corner array is
// borrowed cannot be rewritten and is left as it is.
void reverseUVSets(KRMesh& mesh, const KRArray<int>& reversed) {
    for (int i = 0; i < mesh.getNumUVSets(); ++i) {
        KRMeshUVs* uvs = mesh.getUVsForModif(i, false);
        if (uvs == nullptr || uvs->getNumCorners() != mesh.getNumCorners() || uvs->isCornerIndicesExternal()) {
            continue;
        }
        KRArray<int> uvCorners(uvs->getCornerIndices());
        reverseFaceRanges(uvCorners, mesh, reversed);
        uvs->swapFaceIndices(uvCorners);
        uvs->clearCaches();
    }
}

}  // namespace

bool KRMeshTopoAlgo::isOrientable(const KRMeshTopology& topology, KRArray<int>* facesToReverse,
                                  bool ignoreNonManifoldEdges) {
    if (!krHasTopoAdapter(topology.getMeshType())) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const int faceCount = topology.getNumFaces();
    ParityForest forest(faceCount);
    const Linking result = linkFaces(topology, cache, forest, ignoreNonManifoldEdges);
    if (result == Linking::kNonManifold) {
        return false;
    }
    if (result == Linking::kConflict) {
        if (facesToReverse != nullptr) {
            facesToReverse->clear();
        }
        return false;
    }
    if (facesToReverse != nullptr) {
        facesToReverse->clear();
        collectReversed(*facesToReverse, forest, faceCount);
    }
    return true;
}

int KRMeshTopoAlgo::listFacesToOrientPieces(const KRMeshTopology& topology, KRArray<int>& facesToReverse) {
    facesToReverse.clear();
    if (!krHasTopoAdapter(topology.getMeshType())) {
        return 0;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(topology);
    const int faceCount = topology.getNumFaces();
    ParityForest forest(faceCount);
    KRArray<int> conflicts;
    linkFaces(topology, cache, forest, true, &conflicts);
    // Sets join after a conflict too: a piece is known only once every link
    // is made.
    KRBoolArray skipped(faceCount, false);
    int skippedPieces = 0;
    for (const int f : conflicts) {
        unsigned char parity = 0;
        const int root = forest.find(f, parity);
        if (!skipped.getBit(root)) {
            skipped.setBit(root);
            ++skippedPieces;
        }
    }
    collectReversed(facesToReverse, forest, faceCount, &skipped);
    return skippedPieces;
}

bool KRMeshTopoAlgo::reorientMesh(KRMesh& mesh, bool ignoreNonManifoldEdges) {
    if (!krHasTopoAdapter(mesh.getMeshType())) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    const int faceCount = mesh.getNumFaces();
    ParityForest forest(faceCount);
    if (linkFaces(mesh, cache, forest, ignoreNonManifoldEdges) != Linking::kDone) {
        return false;
    }
    const KRArray<signed char> kept = majorityParities(mesh, cache, forest);
    KRArray<int> reversed;
    collectReversed(reversed, forest, faceCount, nullptr, &kept);
    reverseFaces(mesh, reversed);
    return true;
}

void KRMeshTopoAlgo::reverseFaces(KRMesh& mesh, const KRArray<int>& reversed) {
    if (reversed.empty()) {
        return;
    }
    KRArray<int> newCorners(mesh.getCornerIndices());
    reverseFaceRanges(newCorners, mesh, reversed);
    KRArray<int> toOldCorners;
    KRArray<int> toOldEdgeUses;
    buildReversalOrigins(toOldCorners, toOldEdgeUses, mesh, reversed);
    reverseUVSets(mesh, reversed);

    // Hard edges kept per edge would be dropped by a corner change: stored
    // per edge use, they follow the edge-use origins.
    mesh.getMeshMaps().convertHardEdgesAsEdgeUseOnly();
    KRMeshTopoModifData edit;
    edit.swapFaceIndices(newCorners, true);
    edit.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
    edit.cornersRemap.setToOld(&toOldCorners, false);
    edit.edgeUsesRemap.setToOld(&toOldEdgeUses, false);
    mesh.applyTopoModif(edit);
}

bool KRMeshTopoAlgo::isOrientedMesh(const KRTopology& topology) {
    const KRMeshTopology* faces = krAsMeshTopology(topology);
    if (faces == nullptr) {
        return false;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*faces);
    const KRArray<int>& corners = faces->getCornerIndices();
    for (int e = 0; e < cache.numEdges; ++e) {
        const long long uses = cache.e2c.getBlocSize(e);
        if (uses > 2) {
            return false;
        }
        if (uses == 2 &&
            corners[cache.e2c.items[cache.e2c.offsets[e]]] == corners[cache.e2c.items[cache.e2c.offsets[e] + 1]]) {
            return false;
        }
    }
    return true;
}

void KRMeshTopoAlgo::getBadOrientMeshEdges(KRArray<int>& badEdges, const KRTopology& topology,
                                           bool includeNonManifoldEdges) {
    const KRMeshTopology* faces = krAsMeshTopology(topology);
    if (faces == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = krValidTopoCache(*faces);
    const KRArray<int>& corners = faces->getCornerIndices();
    for (int e = 0; e < cache.numEdges; ++e) {
        const long long uses = cache.e2c.getBlocSize(e);
        if (uses > 2 && includeNonManifoldEdges) {
            badEdges.push_back(e);
        }
        if (uses == 1) {
            continue;
        }
        const int first = cache.e2c.items[cache.e2c.offsets[e]];
        const int last = cache.e2c.items[cache.e2c.offsets[e + 1] - 1];
        if (corners[first] == corners[last]) {
            badEdges.push_back(e);
        }
    }
}
