/*
 * Groups faces into charts in one pass and works out vertex membership and boundary loops only
 * when they are asked for. build() fills the face lists and the chart number of each face from the
 * topology, and both sub-caches are computed from these two, so the charts must exist first. The
 * const getters write mutable arrays, so a first request changes the object. A normal build() does
 * not touch the sub-caches; it is clearCache() that empties them, so it has to run before charts
 * are rebuilt over filled sub-caches.
 */
#include "framework3d/mesh/KRMeshChartsCache.h"

#include "framework/core/KRIncrFlagArray.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopology.h"

#include <algorithm>
#include <new>
#include <utility>

KR_TYPED_DEFINE(KRMeshChartsCache, KRMeshTopoCacheBase);

namespace {

// Counts reserved slots rather than used ones, so an array emptied with its storage kept still
// shows its bytes.
template <typename T>
long long capacityBytes(const KRArray<T>& array) {
    return array.capacity() * static_cast<long long>(sizeof(T));
}

// The temporary takes over the old storage and frees it at the end of the statement, which clear()
// would not do.
template <typename T>
void freeStorage(KRArray<T>& array) {
    KRArray<T>().swap(array);
}

// The vertices of the faces of one chart, each once, ascending. The stamps
// clear in constant time, so listing all charts costs their corners, not the
// vertex count once per chart.
void listChartVertices(KRArray<int>& out, KRStaticArray<const int> faces, const KRMeshTopology& topology,
                       KRIncrFlagArray<unsigned int>& seen) {
    seen.clearAll();
    out.clear();
    const KRArray<int>& corners = topology.getCornerIndices();
    for (int f : faces) {
        for (int c = topology.getFaceStart(f); c < topology.getFaceEnd(f); ++c) {
            const int v = corners[c];
            // Corners whose index lies outside the vertex range are skipped. Faces (0, 1, 2) and
            // (0, 2, 3) have six corners but add only 0, 1, 2 and 3.
            if (v >= 0 && v < seen.size() && seen.flagOnce(v)) {
                out.push_back(v);
            }
        }
    }
    // The vertices arrive in the order in which the faces meet them, so the ascending order has to
    // be made here.
    std::sort(out.begin(), out.end());
}

}  // namespace

KRMeshChartsCache::~KRMeshChartsCache() { releaseMemory(); }

// ---- Cache contract ----

void KRMeshChartsCache::build() {
    KRCacheBuildTimer timer(buildTime);
    // Set before any work, so that the return without an owner leaves the cache valid. The other
    // early exits remove the flag again through clearCache().
    flags |= kValidFlag;
    if (topology == nullptr) {
        return;
    }
    if (topology->getNumFaces() == 0) {
        clearCache();
        return;
    }
    try {
        KRMeshTopoAlgoBase::groupConnectedFaces(chartsFaceBlocs, chartIdByFace, *topology, nullptr);
    } catch (const std::bad_alloc&) {
        // The grouping may have stopped with its two outputs half filled, so both are emptied
        // before the caller sees the exception.
        clearCache();
        throw;
    }
}

void KRMeshChartsCache::clearCache() {
    chartsFaceBlocs.clear();
    chartIdByFace.clear();
    clearByVtxSubCache();
    clearLoopsSubCache();
    flags &= ~kValidFlag;
}

// The shared-vertex count is reset along with the array it was counted from. Afterwards
// getNumCharts() is 0 whatever the valid flag says.
void KRMeshChartsCache::releaseMemory() {
    KRArrayByBlocs<int>().swap(chartsFaceBlocs);
    freeStorage(chartIdByFace);
    freeStorage(boundaryLoopsAsVertices);
    freeStorage(boundaryLoopsAsEdges);
    freeStorage(vtxIndicesByCharts);
    freeStorage(chartIdByVertex);
    numVertexInMultipleChart = 0;
}

long long KRMeshChartsCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshChartsCache)) + getDynMemoryUsed();
}

// The outer loop and vertex-list arrays are counted, not their inner arrays.
long long KRMeshChartsCache::getDynMemoryUsed() const {
    return capacityBytes(chartsFaceBlocs.offsets) + capacityBytes(chartsFaceBlocs.items) +
           capacityBytes(chartIdByFace) + capacityBytes(chartIdByVertex) + capacityBytes(boundaryLoopsAsVertices) +
           capacityBytes(boundaryLoopsAsEdges) + capacityBytes(vtxIndicesByCharts);
}

void KRMeshChartsCache::logCacheStatus() const {}

void KRMeshChartsCache::copy(const KRMeshChartsCache& other) {
    if (&other == this) {
        return;
    }
    copyCacheState(other);
    chartsFaceBlocs = other.chartsFaceBlocs;
    chartIdByFace = other.chartIdByFace;
    boundaryLoopsAsVertices = other.boundaryLoopsAsVertices;
    boundaryLoopsAsEdges = other.boundaryLoopsAsEdges;
    vtxIndicesByCharts = other.vtxIndicesByCharts;
    chartIdByVertex = other.chartIdByVertex;
    numVertexInMultipleChart = other.numVertexInMultipleChart;
}

// The sub-caches travel with the charts they were derived from, since their entries are chart
// numbers that mean nothing beside other charts.
void KRMeshChartsCache::swap(KRMeshChartsCache& other) {
    swapCacheState(other);
    chartsFaceBlocs.swap(other.chartsFaceBlocs);
    chartIdByFace.swap(other.chartIdByFace);
    boundaryLoopsAsVertices.swap(other.boundaryLoopsAsVertices);
    boundaryLoopsAsEdges.swap(other.boundaryLoopsAsEdges);
    vtxIndicesByCharts.swap(other.vtxIndicesByCharts);
    chartIdByVertex.swap(other.chartIdByVertex);
    std::swap(numVertexInMultipleChart, other.numVertexInMultipleChart);
}

// ---- Chart of each vertex ----

void KRMeshChartsCache::buildByVtxSubCache() const {
    const int chartCount = getNumCharts();
    const int vertexCount = topology != nullptr ? topology->getNumVertices() : 0;
    try {
        vtxIndicesByCharts.resize(chartCount);
        chartIdByVertex.clear();
        // Emptied first so that no chart number of an earlier fill survives the resize.
        chartIdByVertex.resize(vertexCount, -1);
        numVertexInMultipleChart = 0;
        if (topology == nullptr) {
            return;
        }
        KRIncrFlagArray<unsigned int> seen;
        seen.reset(vertexCount);
        for (int c = 0; c < chartCount; ++c) {
            listChartVertices(vtxIndicesByCharts[c], chartsFaceBlocs.getBloc(c), *topology, seen);
            for (int v : vtxIndicesByCharts[c]) {
                // A vertex met in charts 0, 2 and 5 goes from -1 to 0, then to -2 with the count
                // raised by one, and stays -2 at chart 5 without being counted again.
                int& chart = chartIdByVertex[v];
                if (chart == -1) {
                    chart = c;
                } else if (chart != c && chart != -2) {
                    chart = -2;
                    ++numVertexInMultipleChart;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // The getters take a non-empty list array as a finished sub-cache, so a partial fill must
        // not remain.
        clearByVtxSubCache();
        throw;
    }
}

const KRArray<KRArray<int>>& KRMeshChartsCache::getVtxIndicesByCharts() const {
    if (vtxIndicesByCharts.empty()) {
        buildByVtxSubCache();
    }
    return vtxIndicesByCharts;
}

const KRArray<int>& KRMeshChartsCache::getChartIdByVertex() const {
    // Called for its side effect: the same pass that lists the vertices per chart also fills the
    // chart of each vertex.
    getVtxIndicesByCharts();
    return chartIdByVertex;
}

int KRMeshChartsCache::getNumVertexInMultipleChart() const {
    getVtxIndicesByCharts();
    return numVertexInMultipleChart;
}

void KRMeshChartsCache::getVerticesInMultipleCharts(KRArray<int>& out) const {
    const KRArray<int>& chartOfVertex = getChartIdByVertex();
    out.clear();
    // The count is exact, because a vertex is counted at the moment it becomes -2. It is current
    // only because getChartIdByVertex() ran above.
    out.reserve(numVertexInMultipleChart);
    for (long long v = 0; v < chartOfVertex.size(); ++v) {
        if (chartOfVertex[v] == -2) {
            out.push_back(static_cast<int>(v));
        }
    }
}

void KRMeshChartsCache::clearByVtxSubCache() const {
    vtxIndicesByCharts.clear();
    chartIdByVertex.clear();
    numVertexInMultipleChart = 0;
}

// ---- Boundary loops ----

void KRMeshChartsCache::buildBoundaryLoopsSubCache() const {
    if (topology == nullptr) {
        return;
    }
    try {
        KRMeshTopoAlgoBase::computeChartsBoundaryLoops(boundaryLoopsAsVertices, boundaryLoopsAsEdges, chartIdByFace,
                                                       getNumCharts(), *topology, true);
    } catch (const std::bad_alloc&) {
        // Both arrays go together, because getTotalBoundaryLoopCount() looks only at the edge
        // cycles to decide whether the loops are built.
        clearLoopsSubCache();
        throw;
    }
}

int KRMeshChartsCache::getTotalBoundaryLoopCount() const {
    if (boundaryLoopsAsEdges.empty()) {
        buildBoundaryLoopsSubCache();
    }
    long long count = 0;
    for (const KRArrayByBlocs<int>& loops : boundaryLoopsAsEdges) {
        count += loops.getNumBlocs();
    }
    return static_cast<int>(count);
}

int KRMeshChartsCache::getAllLoopsVertexCounter() const {
    long long count = 0;
    for (const KRArrayByBlocs<int>& loops : boundaryLoopsAsVertices) {
        // Unlike getTotalBoundaryLoopCount(), this does not trigger the build, so call that one
        // first when the loops may not exist yet.
        count += loops.getNumItems();
    }
    return static_cast<int>(count);
}

void KRMeshChartsCache::clearLoopsSubCache() const {
    boundaryLoopsAsVertices.clear();
    boundaryLoopsAsEdges.clear();
}
