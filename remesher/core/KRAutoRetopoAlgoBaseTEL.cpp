// The base target edge length of a part, and the length measured along the
// boundary loops of a mesh.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A part target this small is raised: a run of many quads or of many parts
// gets at least this many quads per part.
constexpr int kSmallPartTarget = 19;
constexpr int kRaisedPartTarget = 20;
constexpr int kRaiseAboveRunTarget = 400;
constexpr int kClosedPartMinTarget = 6;
constexpr int kOpenPartMinTarget = 4;

struct MeanOf {
    double sum = 0.0;
    long long count = 0;
    void add(double value) {
        sum += value;
        ++count;
    }
    float mean() const { return static_cast<float>(sum / static_cast<double>(count)); }
};

const KRMeshChartsCache& boundaryLoopsOf(const KRMesh& mesh) {
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    return charts;
}

// The mean distance between consecutive frozen vertices of the loops, steps
// that pass an excluded edge left out; -1 as soon as a loop has no frozen
// vertex, 0 when no step was counted.
float frozenSpacing(const KRMesh& mesh, const KRBoolArray& excluded, const KRArray<unsigned char>& frozen) {
    const KRMeshChartsCache& charts = boundaryLoopsOf(mesh);
    const KRStaticArray<KRVec3f>& positions = mesh.getPositions();
    MeanOf spacing;
    for (long long chart = 0; chart < charts.boundaryLoopsAsVertices.size(); ++chart) {
        const KRArrayByBlocs<int>& vertexLoops = charts.boundaryLoopsAsVertices[chart];
        const KRArrayByBlocs<int>& edgeLoops = charts.boundaryLoopsAsEdges[chart];
        for (long long l = 0; l < vertexLoops.getNumBlocs(); ++l) {
            const KRStaticArray<const int> loop = vertexLoops.getBloc(l);
            const KRStaticArray<const int> loopEdges = edgeLoops.getBloc(l);
            bool passed = false;
            const int first = KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, loopEdges, excluded, passed,
                                                                                   frozen.data(), 0, 1);
            if (first < 0) {
                return -1.0f;
            }
            for (int from = first;;) {
                passed = false;
                const int to = KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(loop, loopEdges, excluded, passed,
                                                                                    frozen.data(), from, 1);
                if (to < 0) {
                    break;
                }
                if (!passed) {
                    spacing.add(positions[loop[from]].distance(positions[loop[to]]));
                }
                if (to == first) {
                    break;
                }
                from = to;
            }
        }
    }
    return spacing.count == 0 ? 0.0f : spacing.mean();
}

// The mean length of the border edges within [low, high], excluded edges
// left out; count 0 when none lies there.
MeanOf borderEdgeLengths(const KRMeshChartsCache& charts, const KRArray<float>& lengths, const KRBoolArray& excluded,
                         float low, float high) {
    MeanOf mean;
    for (const KRArrayByBlocs<int>& edgeLoops : charts.boundaryLoopsAsEdges) {
        for (const int e : edgeLoops.items) {
            if (e < 0 || (e < excluded.size() && excluded.getBit(e))) {
                continue;
            }
            if (lengths[e] >= low && lengths[e] <= high) {
                mean.add(lengths[e]);
            }
        }
    }
    return mean;
}

// The mean border edge length, long and short outliers left out: edges
// beyond [0.5, 3] times the plain mean do not count.
float plainBorderLength(const KRMesh& mesh, const KRBoolArray& excluded) {
    const KRMeshChartsCache& charts = boundaryLoopsOf(mesh);
    const KRArray<float>& lengths = mesh.getCentersCache(true)->getEdgeLengths();
    const MeanOf all = borderEdgeLengths(charts, lengths, excluded, 0.0f, FLT_MAX);
    if (all.count == 0) {
        return 0.0f;
    }
    const float m = all.mean();
    const MeanOf kept = borderEdgeLengths(charts, lengths, excluded, 0.5f * m, 3.0f * m);
    return kept.count == 0 ? 0.0f : kept.mean();
}

bool hasBorderEdges(const KRMesh& mesh) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    return !topo.borderEdges.empty();
}

}  // namespace

float KRAutoRetopoAlgo::calcBaseTELFromBorders(const KRMesh* mesh, float coefInv, const KRBoolArray* excludedEdges,
                                               const KRArray<unsigned char>* frozenFlags) {
    if (mesh == nullptr) {
        return 0.0f;
    }
    const KRBoolArray none;
    const KRBoolArray& excluded = excludedEdges != nullptr ? *excludedEdges : none;
    float length = 0.0f;
    if (frozenFlags != nullptr) {
        // Flags that do not cover the vertices cannot say which are frozen:
        // no spacing is counted.
        if (frozenFlags->size() < mesh->getNumVertices()) {
            return 0.0f;
        }
        length = frozenSpacing(*mesh, excluded, *frozenFlags);
        if (length < 0.0f) {
            return length;
        }
    } else {
        length = plainBorderLength(*mesh, excluded);
    }
    return coefInv != 0.0f ? length / coefInv : length;
}

void KRAutoRetopoAlgo::calcBaseTEL(ARA_SubMeshData& part) {
    const KRMesh* mesh = part.inputRefMesh;
    if (mesh == nullptr) {
        return;
    }
    const float area = mesh->getMeshArea();
    float tel = 0.0f;
    if (part.fbVtxFlags != nullptr && !sizeFieldOptions.baseTELIgnoresFrozenBorders) {
        const KRArray<unsigned char>* frozen = mesh->getMeshMaps().getMapArray<unsigned char>(s_fbVtxFlagsMapId);
        tel = calcBaseTELFromBorders(mesh, sizeFieldOptions.freezeBordersCoefInv, &part.unfrozenEdges, frozen);
    }
    // A frozen spacing that could not be measured (a loop without frozen
    // vertex, no spacing counted) is no length: the area rule decides.
    if (!(tel > 0.0f)) {
        if (!(area > 0.0f)) {
            return;
        }
        int target = part.targetQuadCount;
        if (target <= kSmallPartTarget) {
            if (splitOptions.targetQuadCount > kRaiseAboveRunTarget || subMeshes.size() > 2) {
                target = kRaisedPartTarget;
            } else {
                target = std::max(target, hasBorderEdges(*mesh) ? kOpenPartMinTarget : kClosedPartMinTarget);
            }
        }
        tel = part.targetEdgeLength > 0.0f ? part.targetEdgeLength : getQuadSizeFromNumQuad(target, area);
    }
    part.baseTEL = tel;
    part.baseTELU = tel;
    part.baseTELV = tel;
}

int KRAutoRetopoAlgo::getNumQuadFromQuadSize(float quadSize, float area) {
    return static_cast<int>(area / (quadSize * quadSize) + 0.5f);
}

float KRAutoRetopoAlgo::getQuadSizeFromNumQuad(int quadCount, float area) {
    return std::sqrt(area / static_cast<float>(quadCount));
}
