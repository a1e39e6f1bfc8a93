/*
 * Replaces the normals of triangles too small to have a reliable one by normals taken from
 * adjacent triangles. fixDegeneratedTrianglesNormals flags the degenerate triangles, then sweeps
 * over those still pending: collectNeighbours sorts the adjacent triangles into good and still
 * flagged ones, and chooseNormal picks or refuses a normal. Each repair clears a flag, so good
 * normals spread inward from the rim of a degenerate region.
 */
#include "framework3d/mesh/KRTriangleNormalsRepair.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kMaxSweeps = 20;
// Two neighbour normals farther apart than this (about 41 degrees) do not
// make a trustworthy normal for the triangle between them.
constexpr float kAgreeingNormalsDot = 0.75f;

}  // namespace

float KRTriangleNormalsRepair::degenerateAreaThreshold() const {
    const float meshArea = mesh->getTrianglesCache(true)->getMeshArea();
    // A mesh area of 50 gives 5e-7; an area of 1e-5 would give 1e-13, so the floor of 1e-12
    // applies.
    return std::max(static_cast<float>(1e-8 * static_cast<double>(meshArea)), 1e-12f);
}

void KRTriangleNormalsRepair::collectNeighbours(int t, const KRBoolArray& flagged, KRArray<Neighbour>& good,
                                                KRArray<Neighbour>& bad) const {
    const KRMeshTopoCache& topo = *mesh->getTopoCache(false);
    good.clear();
    bad.clear();
    // Triangle t owns corners 3t to 3t + 2, so dividing a corner by 3 gives its triangle: corner
    // 14 lies in triangle 4. Edges without exactly two uses offer no unique neighbour and are
    // skipped.
    for (int c = 3 * t; c < 3 * t + 3; ++c) {
        const int edge = topo.fae[c];
        if (edge < 0 || topo.e2c.getBlocSize(edge) != 2) {
            continue;
        }
        const KRStaticArray<const int> uses = topo.e2c.getBloc(edge);
        const int other = uses[0] == c ? uses[1] : uses[0];
        if (other / 3 >= flagged.size()) {
            continue;
        }
        const Neighbour neighbour{other / 3, KRMeshGeomAlgo::calcEdgeLength(*mesh, topo.edges, edge)};
        (flagged.getBit(neighbour.triangle) ? bad : good).push_back(neighbour);
    }
}

bool KRTriangleNormalsRepair::chooseNormal(KRVec3f& out, const KRArray<KRVec3f>& normals, KRArray<Neighbour>& good,
                                           const KRArray<Neighbour>& bad) {
    const long long g = good.size();
    if (g == 0) {
        return false;
    }
    if (g == 1 && bad.size() == 2) {
        const float length = good[0].sharedEdgeLength;
        // The single good neighbour is refused when its edge is at least as long as both others: 3
        // against 2 and 3 is refused, 3 against 2 and 5 is accepted.
        if (!(length < bad[0].sharedEdgeLength || length < bad[1].sharedEdgeLength)) {
            return false;
        }
        out = normals[good[0].triangle];
        return true;
    }
    if (g == 2 && bad.size() == 1) {
        const KRVec3f& n0 = normals[good[0].triangle];
        const KRVec3f& n1 = normals[good[1].triangle];
        if (n0.dot(n1) < kAgreeingNormalsDot) {
            return false;
        }
        const float l0 = good[0].sharedEdgeLength;
        const float l1 = good[1].sharedEdgeLength;
        // If the flagged neighbour has the longest edge, the good one across the longer remaining
        // edge wins: 5 flagged with good 3 and 2 takes the 3. Otherwise the shorter good edge
        // wins: 3 flagged with good 5 and 2 takes the 2.
        const bool badIsLongest = bad[0].sharedEdgeLength > l0 && bad[0].sharedEdgeLength > l1;
        if (badIsLongest) {
            out = l0 > l1 ? n0 : n1;
        } else {
            out = l1 < l0 ? n1 : n0;
        }
        return true;
    }
    if (g == 3) {
        // Ascending shared edge length, equal lengths keeping their order.
        for (long long i = 1; i < g; ++i) {
            for (long long j = i; j > 0 && good[j].sharedEdgeLength < good[j - 1].sharedEdgeLength; --j) {
                std::swap(good[j], good[j - 1]);
            }
        }
        // After the sort these are the neighbours across the two shortest edges; the third is
        // ignored. The agreement test also keeps the sum of two unit normals well away from zero
        // before it is normalized.
        const KRVec3f& n0 = normals[good[0].triangle];
        const KRVec3f& n1 = normals[good[1].triangle];
        if (n0.dot(n1) < kAgreeingNormalsDot) {
            return false;
        }
        out = n0 + n1;
        out.normalize();
        return true;
    }
    // Left for triangles with fewer than three usable neighbours: one good with at most one
    // flagged, or two good with none flagged. The first in corner order is taken.
    out = normals[good[0].triangle];
    return true;
}

int KRTriangleNormalsRepair::fixDegeneratedTrianglesNormals(KRArray<KRVec3f>& normals, const KRArray<float>& areas,
                                                            int mode, const KRBoolArray*) {
    if (mesh == nullptr || mesh->getMeshType() != kKRTriMeshType) {
        return 0;
    }
    const float threshold = degenerateAreaThreshold();
    const int count = static_cast<int>(std::min(areas.size(), normals.size()));
    KRBoolArray flagged;
    flagged.resize(count, false);
    KRArray<int> pending;
    for (int t = 0; t < count; ++t) {
        if (areas[t] <= threshold) {
            flagged.setBit(t);
            pending.push_back(t);
        }
    }
    const int degenerate = static_cast<int>(pending.size());
    if (degenerate == 0) {
        return 0;
    }
    // The edge list, edge-to-corner blocks and corner-to-edge array.
    mesh->getTopoCache(true);
    if (mode != 2) {
        return 0;
    }
    KRArray<Neighbour> good;
    KRArray<Neighbour> bad;
    KRArray<int> left;
    KRVec3f repaired;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        left.clear();
        for (const int t : pending) {
            collectNeighbours(t, flagged, good, bad);
            if (chooseNormal(repaired, normals, good, bad)) {
                // The normal is stored and the flag cleared at once, so later triangles in this
                // same sweep can borrow from it; results therefore depend on the order of pending.
                normals[t] = repaired;
                flagged.clearBit(t);
            } else {
                left.push_back(t);
            }
        }
        // A sweep without a repair changes no flag or normal, so another would end the same way.
        // With 10 degenerate triangles and 3 left, the answer is 7.
        if (left.size() == pending.size()) {
            return degenerate - static_cast<int>(left.size());
        }
        if (left.empty()) {
            return degenerate;
        }
        pending.swap(left);
    }
    return 0;
}
