// Frozen borders: the "FB_vtxFlags" vertex map, the per-part cache of the
// border edges that are not frozen, and the walks along boundary loops.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

const KRStringC KRAutoRetopoAlgo::s_fbVtxFlagsMapId("FB_vtxFlags");

namespace {

constexpr unsigned char kFrozenVertex = 1;
constexpr unsigned char kBetweenFrozenVertices = 2;
constexpr unsigned char kUnfrozenBorderVertex = 3;
constexpr int kVertexTarget = 2;

// The map's values when it holds one per vertex of mesh; null otherwise.
const KRArray<unsigned char>* vertexFlagsOf(const KRMesh& mesh) {
    const KRArray<unsigned char>* values =
        mesh.getMeshMaps().getMapArray<unsigned char>(KRAutoRetopoAlgo::s_fbVtxFlagsMapId);
    if (values == nullptr || values->size() != mesh.getNumVertices()) {
        return nullptr;
    }
    return values;
}

bool edgeIsSet(const KRBoolArray& flags, int edge) { return edge >= 0 && edge < flags.size() && flags.getBit(edge); }

// The walk shared by the loop walks: the positions start + step, start +
// 2 step ... up to the first frozen vertex (its position is returned) or
// back to start (-1). passed(position) is told the start position and every
// position passed before the one returned.
template <typename Passed>
int walkToFrozenVertex(KRStaticArray<const int> loop, const unsigned char* flags, int start, int step, Passed passed) {
    const int n = static_cast<int>(loop.size());
    if (n == 0 || flags == nullptr) {
        return -1;
    }
    const int forward = ((step % n) + n) % n;
    const int first = ((start % n) + n) % n;
    passed(first);
    int position = (first + forward) % n;
    for (int visited = 0; position != first && visited < n; ++visited) {
        if (flags[loop[position]] == kFrozenVertex) {
            return position;
        }
        passed(position);
        position = (position + forward) % n;
    }
    return -1;
}

}  // namespace

void KRAutoRetopoAlgo::freezeBorders_setVtxFlagsMap(KRMesh& mesh, int subdivisionLevel, bool keepExisting) {
    KRArray<unsigned char> flags;
    if (const KRArray<unsigned char>* existing = vertexFlagsOf(mesh)) {
        if (keepExisting) {
            return;
        }
        flags = *existing;
    } else {
        flags.resize(mesh.getNumVertices(), 0);
    }
    if (subdivisionLevel < 1) {
        const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
        topo.updateBorderVertices();
        for (const int v : topo.borderVertices) {
            if (flags[v] == 0) {
                flags[v] = kFrozenVertex;
            }
        }
    } else {
        int subdivSize = 1;
        calcSubDivSize(subdivSize, subdivisionLevel);
        const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
        charts.buildBoundaryLoopsSubCache();
        for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
            for (long long l = 0; l < loops.getNumBlocs(); ++l) {
                const KRStaticArray<const int> loop = loops.getBloc(l);
                int startPosition = 0;
                calcBLoopStartLevel0(startPosition, subdivSize, subdivisionLevel, loop);
                for (long long j = 0; j < loop.size(); ++j) {
                    unsigned char& flag = flags[loop[j]];
                    if (flag == 0) {
                        flag = j % subdivSize == startPosition ? kFrozenVertex : kBetweenFrozenVertices;
                    }
                }
            }
        }
    }
    mesh.getMeshMapsForModif().easySwapMap<unsigned char>(s_fbVtxFlagsMapId, flags, kVertexTarget, nullptr);
}

void KRAutoRetopoAlgo::clearFreezeBorderCacheDatas(ARA_SubMeshData& part) {
    part.fbCacheBuilt = false;
    part.hasUnfrozenEdges = false;
    part.unfrozenEdges.releaseMemory();
    part.fbVtxFlags = nullptr;
}

void KRAutoRetopoAlgo::updateFreezeBorderCacheDatas(ARA_SubMeshData& part) {
    if (part.fbCacheBuilt) {
        return;
    }
    part.fbCacheBuilt = true;
    const KRMesh* mesh = part.inputRefMesh;
    const KRArray<unsigned char>* values = mesh != nullptr ? vertexFlagsOf(*mesh) : nullptr;
    if (values == nullptr) {
        part.fbVtxFlags = nullptr;
        return;
    }
    part.fbVtxFlags = values->data();
    mesh->getCentersCache(true);
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    part.unfrozenEdges.clearArray();
    part.unfrozenEdges.resize(topo.numEdges, false);
    const KRStaticArray<KRVec3f>& positions = mesh->getPositions();
    if (halfSpaceSymmetry) {
        // A border edge lying on a symmetry plane is a cut of the half, not a
        // real border.
        part.hasUnfrozenEdges = true;
        const bool allAxes = symmetryModeStr == "H";
        const KRVec3f& plane = halfSpaceBox.m_max;
        for (const int e : topo.borderEdges) {
            const KRVec3f& a = positions[topo.edges[2 * e]];
            const KRVec3f& b = positions[topo.edges[2 * e + 1]];
            for (int axis = 0; axis < 3; ++axis) {
                if ((allAxes || symAxis[axis]) && a[axis] == plane[axis] && b[axis] == plane[axis]) {
                    part.unfrozenEdges.setBit(e);
                }
            }
        }
    }
    for (const int e : topo.borderEdges) {
        const unsigned char fa = part.fbVtxFlags[topo.edges[2 * e]];
        const unsigned char fb = part.fbVtxFlags[topo.edges[2 * e + 1]];
        if (fa != 0 && fb != 0 && (fa == kUnfrozenBorderVertex || fb == kUnfrozenBorderVertex)) {
            part.unfrozenEdges.setBit(e);
            part.hasUnfrozenEdges = true;
        }
    }
    if (!part.hasUnfrozenEdges) {
        part.unfrozenEdges.releaseMemory();
    }
}

int KRAutoRetopoAlgo::getVertexUnfrozenEdgesCount(ARA_SubMeshData& part, int vertex,
                                                  const KRArrayByBlocs<int>& vertexEdges) const {
    int count = 0;
    for (const int e : vertexEdges.getBloc(vertex)) {
        count += edgeIsSet(part.unfrozenEdges, e) ? 1 : 0;
    }
    return count;
}

bool KRAutoRetopoAlgo::triangleIsOnUnfrozenEdges(ARA_SubMeshData& part, int triangle,
                                                 const KRArray<int>& triangleEdges) const {
    for (int k = 0; k < 3; ++k) {
        if (edgeIsSet(part.unfrozenEdges, triangleEdges[3 * triangle + k])) {
            return true;
        }
    }
    return false;
}

int KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(KRStaticArray<const int> loop, const unsigned char* flags,
                                                         int start, int step) {
    return walkToFrozenVertex(loop, flags, start, step, [](int) {});
}

int KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(KRStaticArray<const int> loop,
                                                         KRStaticArray<const int> loopEdges,
                                                         const KRBoolArray& edgeFlags, bool& passedFlaggedEdge,
                                                         const unsigned char* flags, int start, int step) {
    passedFlaggedEdge = false;
    return walkToFrozenVertex(loop, flags, start, step, [&](int position) {
        if (position < loopEdges.size() && edgeIsSet(edgeFlags, loopEdges[position])) {
            passedFlaggedEdge = true;
        }
    });
}

int KRAutoRetopoAlgo::freezeBorders_nextFrozenVtxOnBLoop(KRStaticArray<const int> loop,
                                                         KRStaticArray<const int> loopEdges,
                                                         const KRArray<float>& edgeValues, float& sum,
                                                         const unsigned char* flags, int start, int step) {
    sum = 0.0f;
    return walkToFrozenVertex(loop, flags, start, step, [&](int position) {
        const int e = position < loopEdges.size() ? loopEdges[position] : -1;
        if (e >= 0 && e < edgeValues.size()) {
            sum += edgeValues[e];
        }
    });
}

void KRAutoRetopoAlgo::calcSubDivSize(int& out, int level) { out = level <= 0 ? 1 : 1 << (level > 30 ? 30 : level); }

void KRAutoRetopoAlgo::calcBLoopStartLevel0(int& out, int subdivSize, int level, KRStaticArray<const int> loop) {
    out = 0;
    if (level <= 0 || subdivSize <= 0 || loop.size() % subdivSize != 0) {
        return;
    }
    for (int j = 1; j < subdivSize && j < loop.size(); ++j) {
        if (loop[j] < loop[out]) {
            out = j;
        }
    }
}
