// Manifold repair: butterfly splits, orientation, the weld of border loops
// that enclose no area, and the removal of the vertices left unused.

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework/app/KRProgressBarServer.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// A single polygon over its own vertices, to test what a loop would become
// once welded.
class LoopPolygon : public KRMeshTopology {
public:
    LoopPolygon(int vertexCount, const KRArray<int>& corners) : m_vertexCount(vertexCount) {
        KRArray<int> starts = {0, static_cast<int>(corners.size())};
        KRArray<int> indices(corners);
        swapFaces(starts, indices);
    }

    int getNumVertices() const override { return m_vertexCount; }

private:
    int m_vertexCount;
};

// Positions ascending by x, then y, then z; equal positions in loop order.
void orderLoopPositions(KRArray<int>& order, const KRArray<KRVec3f>& points) {
    order.resize(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&points](int a, int b) {
        return std::tie(points[a].x, points[a].y, points[a].z, a) < std::tie(points[b].x, points[b].y, points[b].z, b);
    });
}

bool samePosition(const KRVec3f& a, const KRVec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Whether two of the given vertices stand at one place.
bool somePositionsCoincide(const KRMesh& mesh, const KRArray<int>& vertices) {
    KRArray<KRVec3f> points;
    points.reserve(vertices.size());
    for (int v : vertices) {
        points.push_back(mesh.getPositions()[v]);
    }
    KRArray<int> order;
    orderLoopPositions(order, points);
    for (long long i = 1; i < order.size(); ++i) {
        if (samePosition(points[order[i - 1]], points[order[i]])) {
            return true;
        }
    }
    return false;
}

// The weld keeps the polygon free of edges used more than twice and of
// vertices with several fans.
bool weldKeepsLoopManifold(int vertexCount, const KRArray<int>& rep) {
    const LoopPolygon polygon(vertexCount, rep);
    const KRMeshTopoCache& cache = krValidTopoCache(polygon);
    if ((cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
        cache.updateBorderAndNMFEdges();
    }
    return cache.nmfEdges.empty() && !KRMeshTopoAlgo::hasButterflyVertices(polygon, false);
}

// Re-points, in corners, every corner of each loop vertex to the first loop
// vertex at its position, when the loop may be welded. Returns the merges.
int weldLoop(KRArray<int>& corners, KRStaticArray<const int> loop, const KRMesh& mesh, const KRArrayByBlocs<int>& v2c) {
    const int n = static_cast<int>(loop.size());
    KRArray<KRVec3f> points(n);
    for (int k = 0; k < n; ++k) {
        points[k] = mesh.getPositions()[loop[k]];
    }
    KRArray<int> order;
    orderLoopPositions(order, points);
    KRArray<int> rep(n);
    std::iota(rep.begin(), rep.end(), 0);
    bool someCoincide = false;
    bool allCoincide = true;
    for (int i = 1; i < n; ++i) {
        if (samePosition(points[order[i - 1]], points[order[i]])) {
            rep[order[i]] = rep[order[i - 1]];
            someCoincide = true;
        } else {
            allCoincide = false;
        }
    }
    if (!someCoincide || (!allCoincide && !weldKeepsLoopManifold(n, rep))) {
        return 0;
    }
    int merges = 0;
    for (int k = 0; k < n; ++k) {
        const int kept = loop[rep[k]];
        if (loop[k] == kept) {
            continue;
        }
        for (int c : v2c.getBloc(loop[k])) {
            corners[c] = kept;
        }
        ++merges;
    }
    return merges;
}

int splitAgainIfNonManifold(KRMesh& mesh, KRArray<int>& sources) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    if ((cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
        cache.updateBorderAndNMFEdges();
    }
    if (cache.nmfEdges.empty()) {
        return 0;
    }
    KRMeshTopoAlgo::SplitButterflyOptions split{true, nullptr, {}};
    const int created = KRMeshTopoAlgo::splitButterflyVertices(mesh, split);
    sources.insert(sources.end(), split.sourceVertices.begin(), split.sourceVertices.end());
    return created;
}

}  // namespace

int KRMeshTopoAlgo::makeManifold(KRMesh& mesh, MakeManifoldOptions& options) {
    if (options.mode != 0) {
        return 0;
    }
    const KRProgressBar& bar = options.progressBar != nullptr ? *options.progressBar : KRProgressBarServer::m_curPBar;
    SplitButterflyOptions split{true, nullptr, {}};
    options.splitCount = splitButterflyVertices(mesh, split);
    options.sourceVertices.swap(split.sourceVertices);
    if (bar.mustAbort()) {
        return options.splitCount;
    }
    if (options.reorient) {
        options.reorientResult = reorientMesh(mesh, true);
        if (bar.mustAbort()) {
            return options.splitCount;
        }
    }
    options.fakeHoleMerges = options.fixFakeHoles ? fixFakeTopoHoles(mesh) : 0;
    if (bar.mustAbort()) {
        return options.splitCount + options.fakeHoleMerges;
    }
    options.splitCount += splitAgainIfNonManifold(mesh, options.sourceVertices);
    RemoveUnusedVerticesOptions unused{nullptr, 0, 0, nullptr};
    options.removedUnusedCount = removeUnusedVertices(mesh, unused);
    return options.splitCount + options.fakeHoleMerges + options.removedUnusedCount;
}

int KRMeshTopoAlgo::fixFakeTopoHoles(KRMesh& mesh) {
    const KRMeshTopoCache& cache = krValidTopoCache(mesh);
    if ((cache.flags & KRMeshTopoCache::kBorderVerticesFlag) == 0) {
        cache.updateBorderVertices();
    }
    // Loops are made of border vertices, each passing once through a vertex:
    // without two border vertices at one place there is no fake hole, and the
    // charts and their loops need not be built.
    if (!somePositionsCoincide(mesh, cache.borderVertices)) {
        return 0;
    }
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    if (charts.boundaryLoopsAsVertices.empty()) {
        charts.buildBoundaryLoopsSubCache();
    }
    KRArray<int> corners(mesh.getCornerIndices());
    int merges = 0;
    for (const KRArrayByBlocs<int>& loops : charts.boundaryLoopsAsVertices) {
        for (long long b = 0; b < loops.getNumBlocs(); ++b) {
            if (loops.getBlocSize(b) >= 2) {
                merges += weldLoop(corners, loops.getBloc(b), mesh, cache.v2c);
            }
        }
    }
    if (merges == 0) {
        return 0;
    }
    // The faces keep their corners: per-edge-use data stays with them.
    KRArray<int> sameCorners(corners.size());
    std::iota(sameCorners.begin(), sameCorners.end(), 0);
    KRMeshTopology::KRFacesModifDesc desc;
    desc.toOldCorners = &sameCorners;
    mesh.swapFaceIndices(corners, &desc);
    KRIOServer::CleanMeshData clean{true, false, true, false, 0, 0};
    KRIOServer::cleanMeshIrregularities(mesh, clean);
    return merges;
}
