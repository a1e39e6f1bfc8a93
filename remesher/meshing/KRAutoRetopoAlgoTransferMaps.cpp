// The carry-over of the input's vertex colours onto a part's quad result.

#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshInterpolatingCoefs.h"

#include <cstring>

namespace {

// A colour's bytes, red first; the colour types hold nothing else.
template <typename C>
constexpr int kChannels = static_cast<int>(sizeof(C));

// Sums weights[k] times source k's byte for each channel. The two run in parallel, so the caller
// must pass weights already advanced to this vertex's first entry.
template <typename C>
C interpolatedColor(const KRArray<C>& colors, KRStaticArray<const int> sources, const float* weights) {
    unsigned char channels[kChannels<C>];
    for (int c = 0; c < kChannels<C>; ++c) {
        float sum = 0.0f;
        for (long long k = 0; k < sources.size(); ++k) {
            sum += weights[k] * reinterpret_cast<const unsigned char*>(&colors[sources[k]])[c];
        }
        // The clamp must come before the cast, because converting a float outside the byte's range
        // is undefined. The cast then drops the fraction: 254.9 becomes 254.
        sum = sum > 255.0f ? 255.0f : (sum < 0.0f ? 0.0f : sum);
        channels[c] = static_cast<unsigned char>(sum);
    }
    C out;
    std::memcpy(&out, channels, sizeof(C));
    return out;
}

// A vertex the interpolation could not place (a vertex the n-gon conversion
// added sits on no part item) takes the mean colour of its placed
// neighbours, pass after pass so that inner added vertices are reached too,
// instead of coming out black.
template <typename C>
void fillUnplacedColors(KRArray<C>& out, KRBoolArray& placed, const KRMesh& result) {
    const KRMeshTopoCache& topo = *result.getTopoCache(true);
    // Each pass that sets this flag has also placed at least one vertex, and no bit is ever
    // cleared, so the loop ends.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int v = 0; v < out.size(); ++v) {
            if (placed.getBit(v) || v >= topo.v2e.getNumBlocs()) {
                continue;
            }
            float sums[kChannels<C>] = {};
            int count = 0;
            for (const int e : topo.v2e.getBloc(v)) {
                // The two ends of edge e sit at 2 * e and 2 * e + 1 (edge 3 uses entries 6 and 7);
                // the end that is not v is the neighbour.
                const int other = topo.edges[2 * e] == v ? topo.edges[2 * e + 1] : topo.edges[2 * e];
                if (!placed.getBit(other)) {
                    continue;
                }
                for (int c = 0; c < kChannels<C>; ++c) {
                    sums[c] += reinterpret_cast<const unsigned char*>(&out[other])[c];
                }
                ++count;
            }
            // With no placed neighbour there is nothing to average and the division below would be
            // by zero. The vertex waits for a later pass, and keeps its value if no placed vertex
            // connects to it.
            if (count == 0) {
                continue;
            }
            unsigned char channels[kChannels<C>];
            for (int c = 0; c < kChannels<C>; ++c) {
                channels[c] = static_cast<unsigned char>(sums[c] / count);
            }
            std::memcpy(&out[v], channels, sizeof(C));
            // Placed at once, so later vertices of the same pass already average this colour.
            // Along a chain 0-1-2 with only 0 placed, one pass fills both 1 and 2; with only 2
            // placed, vertex 0 needs a second pass.
            placed.setBit(v);
            changed = true;
        }
    }
}

template <typename C>
void transferColors(ARA_SubMeshData& part, const KRArray<C>& colors) {
    // A map that does not cover the part mesh cannot be read at its vertices.
    if (colors.size() < part.inputRefMesh->getNumVertices()) {
        return;
    }
    KRMesh& result = part.resultMesh;
    KRArrayByBlocs<int> sources;
    KRArray<float> weights;
    calcInterpolatingCoefsAtPositionsOnMesh(sources, weights, result.getPositions(), part.outVtxRefItems,
                                            *part.inputRefMesh);
    const int n = result.getNumVertices();
    KRArray<C> out;
    out.resize(n);
    KRBoolArray placed;
    placed.resize(n, false);
    for (int v = 0; v < n && v < sources.getNumBlocs(); ++v) {
        const KRStaticArray<const int> bloc = sources.getBloc(v);
        if (bloc.size() == 0) {
            // Left unplaced, so the fill below can overwrite these zeros; they remain only where
            // it finds no coloured neighbour.
            std::memset(static_cast<void*>(&out[v]), 0, sizeof(C));
            continue;
        }
        // The weights form one flat array laid out like the sources: if vertex 0 has 3 sources,
        // the weights of vertex 1 start at index 3.
        out[v] = interpolatedColor(colors, bloc, weights.data() + sources.getBlocStart(v));
        placed.setBit(v);
    }
    fillUnplacedColors(out, placed, result);
    result.getMeshMapsForModif().easySwapMap<C>(KRMeshMaps::s_polypaintMapId, out, KRMeshMapBase::kTargetVertex,
                                                nullptr);
}

}  // namespace

void KRAutoRetopoAlgo::Meshing_transferMaps(ARA_SubMeshData& part) {
    if (!extractionOptions.keepVertexColors || part.inputRefMesh == nullptr) {
        return;
    }
    const KRMeshMaps& maps = part.inputRefMesh->getMeshMaps();
    const KRMeshMapBase* map = maps.findMap(KRMeshMaps::s_polypaintMapId);
    // The colours are read by vertex index, so a map with another target is not carried over.
    if (map == nullptr || map->target != KRMeshMapBase::kTargetVertex) {
        return;
    }
    // The map's value type picks the template instance, and the result keeps that type; a map of
    // neither type is skipped.
    if (auto* rgb = dynamic_cast<const KRMeshMap<KRColor3ub>*>(map)) {
        transferColors(part, rgb->values);
    } else if (auto* rgba = dynamic_cast<const KRMeshMap<KRColor4ub>*>(map)) {
        transferColors(part, rgba->values);
    }
}
