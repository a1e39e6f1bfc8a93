// Repair of ragged polygroup and crease borders: slivers that disagree with
// their surroundings, then small face groups, take a neighbour's polygroup,
// and the hard edges left inside one polygroup are cleared.
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "algo/refmesh/_SmallFaceBlocInfo.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

namespace {

constexpr int kMaxSliverPasses = 10;
constexpr float kSliverAreaFactor = 0.2f;
constexpr float kDeg0_3 = 0.0052359877f;
constexpr float kDeg2 = 0.034906585f;
constexpr double kDeg150 = 2.6179938779914944;
constexpr double kDeg500 = 8.726646259971648;
constexpr int kEdgeTarget = 5;

// The polygroups and hard edges being repaired, installed back at the end
// when they changed.
struct BorderMaps {
    KRArray<int> polygroups;
    KRBoolArray hardEdges;
    bool hasHardEdges = false;
    bool changed = false;

    // False when the mesh has no polygroup per face.
    bool load(const KRMesh& mesh) {
        const KRMeshMaps& maps = mesh.getMeshMaps();
        const KRArray<int>* values = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId);
        if (values == nullptr || values->size() != mesh.getNumFaces()) {
            return false;
        }
        polygroups = *values;
        if (const KRBoolArray* flags = maps.getHardEdges_AsEdge(true)) {
            hardEdges = *flags;
            hasHardEdges = true;
        }
        return true;
    }
    void clearHardEdge(int e) {
        if (hasHardEdges && e >= 0 && e < hardEdges.size()) {
            hardEdges.clearBit(e);
        }
    }
    void store(KRMesh& mesh) {
        if (!changed) {
            return;
        }
        KRMeshMaps& maps = mesh.getMeshMapsForModif();
        maps.swapPolygroups(polygroups, false);
        if (hasHardEdges) {
            maps.swapHardEdges(hardEdges, kEdgeTarget);
        }
    }
};

// The sliver repair of one mesh.
class SliverRepair {
public:
    SliverRepair(const KRMesh& mesh, BorderMaps& maps, float targetEdgeLength)
        : m_cache(krValidTopoCache(mesh)),
          m_lengths(mesh.getCentersCache(true)->getEdgeLengths()),
          m_corners(mesh.getCornerIndices()),
          m_maps(maps) {
        const KRArray<float>& angles = mesh.getCentersCache(true)->getCornerAngles();
        const KRMeshTrianglesCache& triangles = *mesh.getTrianglesCache(true);
        triangles.makeNormalsCurrent();
        const float areaLimit = kSliverAreaFactor * targetEdgeLength * targetEdgeLength;
        const int faceCount = mesh.getNumFaces();
        m_flat.assign(faceCount, false);
        m_fixed.assign(faceCount, false);
        for (int t = 0; t < faceCount; ++t) {
            // The cache holds twice each triangle's area.
            if (0.5f * triangles.triangleAreas[t] < areaLimit && isThin(angles, t)) {
                m_flat.setBit(t);
                m_flatList.push_back(t);
            }
        }
    }

    void run() {
        for (int pass = 0; pass < kMaxSliverPasses; ++pass) {
            bool changed = false;
            for (const int u : m_flatList) {
                changed = repair(u) || changed;
            }
            if (!changed) {
                return;
            }
        }
    }

private:
    static bool isThin(const KRArray<float>& angles, int t) {
        int below2 = 0;
        for (int k = 0; k < 3; ++k) {
            const float a = angles[3 * t + k];
            if (a < kDeg0_3) {
                return true;
            }
            below2 += a < kDeg2 ? 1 : 0;
        }
        return below2 >= 2;
    }

    bool isFlat(int f) const { return m_flat.getBit(f); }
    bool isFixed(int f) const { return m_fixed.getBit(f); }
    int group(int f) const { return m_maps.polygroups[f]; }
    int edgeOf(int u, int position) const { return m_cache.fae[3 * u + position % 3]; }

    // A face whose polygroup may be taken: not a sliver, or one already
    // settled.
    bool isTrusted(int f) const { return !isFlat(f) || isFixed(f); }

    // The position of u's longest edge, -1 when u has no edge.
    int longestEdge(int u) const {
        int best = -1;
        for (int i = 0; i < 3; ++i) {
            const int e = edgeOf(u, i);
            if (e >= 0 && (best < 0 || m_lengths[e] > m_lengths[edgeOf(u, best)])) {
                best = i;
            }
        }
        return best;
    }

    // u takes the polygroup of face, across shared (found when -1).
    void take(int u, int face, int shared) {
        m_maps.polygroups[u] = group(face);
        m_fixed.setBit(u);
        m_maps.changed = true;
        m_maps.clearHardEdge(shared >= 0 ? shared : m_cache.findEdgeFrom2Faces(u, face));
    }

    // The faces around the apex opposite the longest edge do not all share
    // one polygroup, or all but u are slivers.
    bool apexAllowsRepair(int u, int longest) const {
        const int apex = m_corners[3 * u + (longest + 2) % 3];
        const KRStaticArray<const int> corners = m_cache.v2c.getBloc(apex);
        const int first = corners[0] / 3;
        bool sameGroup = true;
        bool othersFlat = true;
        for (const int c : corners) {
            const int f = c / 3;
            sameGroup = sameGroup && group(f) == group(first);
            othersFlat = othersFlat && (f == u || isFlat(f));
        }
        return !sameGroup || othersFlat;
    }

    // True when u's polygroup changed.
    bool repair(int u) {
        const int longest = longestEdge(u);
        if (longest < 0) {
            return false;
        }
        const int edge = edgeOf(u, longest);
        const int across = faceAcrossEdge(m_cache, edge, u);
        if (across >= 0 && group(across) == group(u)) {
            if (isTrusted(across)) {
                m_fixed.setBit(u);
            }
            return false;
        }
        if (!apexAllowsRepair(u, longest)) {
            return false;
        }
        const int k = edgeOf(u, longest + 1);
        const int q = edgeOf(u, longest + 2);
        if (k < 0 || q < 0) {
            return false;
        }
        const int s1 = faceAcrossEdge(m_cache, k, u);
        const int s2 = faceAcrossEdge(m_cache, q, u);
        if (s1 >= 0 && s2 >= 0) {
            if (group(s1) == group(s2) && group(s1) != group(u)) {
                take(u, s1, k);
                m_maps.clearHardEdge(q);
                return true;
            }
            const bool unequalSides = group(s1) != group(s2) && group(u) != group(s1) && group(u) != group(s2);
            if (unequalSides) {
                // Without a face across the longest edge its polygroup is
                // unknown: the sliver is left as it is.
                return across >= 0 && group(u) != group(across) && takeAmongSides(u, across, s1, s2);
            }
        }
        if (across >= 0 && isTrusted(across)) {
            take(u, across, edge);
            return true;
        }
        return false;
    }

    bool takeAmongSides(int u, int across, int s1, int s2) {
        if (group(across) == group(s1) || group(across) == group(s2)) {
            take(u, across, -1);
            return true;
        }
        for (const int f : {across, s1, s2}) {
            if (isTrusted(f)) {
                take(u, f, -1);
                return true;
            }
        }
        return false;
    }

    const KRMeshTopoCache& m_cache;
    const KRArray<float>& m_lengths;
    const KRArray<int>& m_corners;
    BorderMaps& m_maps;
    KRBoolArray m_flat;
    KRBoolArray m_fixed;
    KRArray<int> m_flatList;
};

int clampedQuadCount(int quadCount) {
    if (quadCount == 0) {
        return 5000;
    }
    return std::min(std::max(quadCount, 1000), 10000);
}

// The polygroup a small group merges into, -1 for none. a and s: the group's
// area and the small-area threshold.
int chooseTarget(const _SmallFaceBlocInfo& info, const KRArray<float>& groupArea, long long faceCount, float a,
                 float s) {
    const long long n = info.neighbourPolygroups.size();
    // A group inside a single other polygroup has no recorded neighbour to
    // weigh: it stays.
    if (n <= 1) {
        return -1;
    }
    auto qualifies = [&](long long k) {
        const float area = groupArea[info.neighbourGroups[k]];
        return area > s && area > 2.0f * a;
    };
    const long long fewFaces = a < 0.01f * s ? 20 : 5;
    if (n <= 3 && faceCount <= fewFaces) {
        long long best = -1;
        for (long long k = 0; k < n; ++k) {
            if (qualifies(k) && (best < 0 || info.sharedLengths[k] > info.sharedLengths[best])) {
                best = k;
            }
        }
        return best < 0 ? -1 : info.neighbourPolygroups[best];
    }
    long long single = -1;
    for (long long k = 0; k < n; ++k) {
        if (!qualifies(k)) {
            continue;
        }
        if (single >= 0) {
            return -1;
        }
        single = k;
    }
    return single < 0 ? -1 : info.neighbourPolygroups[single];
}

// A compact group keeps its identity; a ragged or elongated one is merged.
bool isRagged(const _SmallFaceBlocInfo& info, float a) {
    const float p2 = info.boundaryLength * info.boundaryLength;
    if (a < p2 / 200.0f) {
        return true;
    }
    return a < p2 / 40.0f && (info.sharpTurnCount > 2 || (info.maxTurnAngle > kDeg150 && info.turnAngleSum > kDeg500));
}

void mergeGroup(BorderMaps& maps, KRStaticArray<const int> faces, int target, const KRMeshTopoCache& cache) {
    for (const int f : faces) {
        maps.polygroups[f] = target;
    }
    maps.changed = true;
    if (!maps.hasHardEdges) {
        return;
    }
    for (const int f : faces) {
        for (int c = 3 * f; c < 3 * f + 3; ++c) {
            const int e = cache.fae[c];
            const int other = faceAcrossEdge(cache, e, f);
            if (other >= 0 && maps.polygroups[other] == target) {
                maps.clearHardEdge(e);
            }
        }
    }
}

}  // namespace

void KRRefMeshBuilder::fix_Bad_PG_EC_NewJune17(KRMesh& mesh, float edgeLength) {
    convertECCurvesToECMap(mesh, true);
    fix_Bad_PG_EC_NewJune17_onFlatTri(mesh, edgeLength);
    fix_Bad_PG_EC_ByGroupAnalysis(mesh);
}

void KRRefMeshBuilder::fix_Bad_PG_EC_NewJune17_onFlatTri(KRMesh& mesh, float edgeLength) {
    // No length (0) or one the frozen borders could not measure (-1) makes
    // no triangle small; squared, -1 would pass for a length of 1 in the
    // mesh's units whatever its size.
    if (!(edgeLength > 0.0f)) {
        return;
    }
    BorderMaps maps;
    if (mesh.getMeshType() != kKRTriMeshType || !maps.load(mesh)) {
        return;
    }
    SliverRepair repair(mesh, maps, edgeLength);
    repair.run();
    maps.store(mesh);
}

void KRRefMeshBuilder::fix_Bad_PG_EC_ByGroupAnalysis(KRMesh& mesh) {
    BorderMaps maps;
    if (mesh.getMeshType() != kKRTriMeshType || !maps.load(mesh)) {
        return;
    }
    KRArray<float> faceGroupArea;
    KRArray<float> groupArea;
    KRArrayByBlocs<int> groupFaces;
    KRArray<int> faceGroup;
    KRBoolArray borderEdges;
    calcGroupsArea(faceGroupArea, groupArea, groupFaces, faceGroup, borderEdges, mesh);
    const float small = 2.0f * mesh.getMeshArea() / (15.0f * static_cast<float>(clampedQuadCount(targetQuadCount)));
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    _SmallFaceBlocInfo info;
    info.polygroups = &maps.polygroups;
    for (int g = 0; g < groupFaces.getNumBlocs(); ++g) {
        const float a = groupArea[g];
        if (!(a <= small)) {
            continue;
        }
        extractFaceBlocBoundaryInfo(info, groupFaces, faceGroup, borderEdges, g, mesh);
        const int target = chooseTarget(info, groupArea, groupFaces.getBlocSize(g), a, small);
        if (target >= 0 && isRagged(info, a)) {
            mergeGroup(maps, groupFaces.getBloc(g), target, cache);
        }
    }
    maps.store(mesh);
}
