#include "remesher/param/KRBorderSizing.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>
#include <vector>

namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();

// The distance from a vertex to a loop, and which loop.
struct Reach {
    float distance = kFar;
    int loop = -1;
};

// A border vertex's loop; -1 inside. Loops are numbered over all charts.
KRArray<int> loopOfVertices(const KRMesh& mesh, int& loops) {
    KRArray<int> loopOf(mesh.getNumVertices(), -1);
    loops = 0;
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    for (const KRArrayByBlocs<int>& chartLoops : charts.boundaryLoopsAsVertices) {
        for (long long l = 0; l < chartLoops.getNumBlocs(); ++l, ++loops) {
            for (const int v : chartLoops.getBloc(l)) {
                if (v >= 0 && v < loopOf.size() && loopOf[v] < 0) {
                    loopOf[v] = loops;
                }
            }
        }
    }
    return loopOf;
}

// Per vertex the nearest loop and the nearest other loop, along the edges:
// one walk from every border vertex at once in which a vertex takes the
// first two distinct loops that reach it.
void reachTwoLoops(const KRMesh& mesh, const KRArray<int>& loopOf, KRArray<Reach>& first, KRArray<Reach>& second) {
    const int n = mesh.getNumVertices();
    first = KRArray<Reach>(n, Reach());
    second = KRArray<Reach>(n, Reach());
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    using Entry = std::tuple<float, int, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (int v = 0; v < n; ++v) {
        if (loopOf[v] >= 0) {
            queue.emplace(0.0f, v, loopOf[v]);
        }
    }
    while (!queue.empty()) {
        const auto [distance, v, loop] = queue.top();
        queue.pop();
        if (first[v].loop < 0) {
            first[v] = Reach{distance, loop};
        } else if (first[v].loop != loop && second[v].loop < 0) {
            second[v] = Reach{distance, loop};
        } else {
            continue;
        }
        for (const int e : topo.v2e.getBloc(v)) {
            const int w = topo.edges[2 * e] == v ? topo.edges[2 * e + 1] : topo.edges[2 * e];
            if (second[w].loop >= 0 || first[w].loop == loop) {
                continue;
            }
            queue.emplace(distance + p[v].distance(p[w]), w, loop);
        }
    }
}

}  // namespace

KRArray<float> KRBorderSizing::longestEdges(const KRMesh& mesh) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    KRArray<float> longest(corners.size() / 3, kFar);
    int loops = 0;
    const KRArray<int> loopOf = loopOfVertices(mesh, loops);
    if (loops < 2) {
        return longest;
    }
    KRArray<Reach> first;
    KRArray<Reach> second;
    reachTwoLoops(mesh, loopOf, first, second);
    for (long long t = 0; t < longest.size(); ++t) {
        for (long long c = 3 * t; c < 3 * t + 3; ++c) {
            const int v = corners[c];
            if (v >= 0 && v < first.size() && second[v].loop >= 0) {
                const float width = first[v].distance + second[v].distance;
                longest[t] = std::min(longest[t], width / kEdgesAcrossStrip);
            }
        }
    }
    return longest;
}

float KRBorderSizing::shortestHoleLoop(const KRMesh& mesh) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    const KRMeshChartsCache& charts = *mesh.getChartsCache(true);
    charts.buildBoundaryLoopsSubCache();
    float shortest = kFar;
    int loops = 0;
    for (const KRArrayByBlocs<int>& chartLoops : charts.boundaryLoopsAsVertices) {
        for (long long l = 0; l < chartLoops.getNumBlocs(); ++l, ++loops) {
            const KRStaticArray<const int> loop = chartLoops.getBloc(l);
            const long long n = loop.size();
            float length = 0.0f;
            for (long long k = 0; k < n; ++k) {
                length += p[loop[k]].distance(p[loop[(k + 1) % n]]);
            }
            shortest = std::min(shortest, length);
        }
    }
    return loops < 2 ? kFar : shortest;
}
