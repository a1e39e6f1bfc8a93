/*
 * Marks the mesh edges that form feature curves, then labels each vertex with the feature vertex
 * and the branching vertex closest to it along the edges. The build gathers edges from the sources
 * in force into one bit array, seeds the ends of those edges at distance zero and spreads their
 * labels over the mesh. The curve walks and the nearest-point search read these maps without
 * building them, so the build has to come first; on empty maps no vertex counts as a feature
 * vertex. The walks share one set of visited marks, so two extractions on the same cache must not
 * run at once.
 */
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"

#include "framework/app/KRUABIndexList.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/mesh/KRMeshTopoAdapterVisit.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cfloat>
#include <utility>

KR_TYPED_DEFINE(KRMeshFeatureCurvesCache, KRMeshCacheBase);

namespace {

// Only a starting capacity, so that short curves don't reallocate; longer halves still grow past
// it.
constexpr int kReservedHalfCurveLength = 50;

// The topology cache with its vertex-to-edge blocks and the other end of
// each of their entries (v2v), which every walk here reads.
const KRMeshTopoCache& vertexAdjacency(const KRMesh& mesh) {
    // Tables are built on first use, in dependency order: edges, then vertex-to-edge, then other
    // ends. A filled v2v implies the other two exist, which makes it the only test needed on later
    // calls. An offsets array of at most one entry describes no vertex, so it counts as not built.
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    if (!cache.v2v.empty()) {
        return cache;
    }
    if (cache.v2e.offsets.size() <= 1) {
        if (cache.edges.empty()) {
            cache.build_edges_e2c();
        }
        KRMeshTopoCache::build_v2e(cache.v2e, mesh.getNumVertices(), cache.edges);
    }
    KRMeshTopoCache::build_v2v(cache.v2v, cache.v2e, cache.edges);
    return cache;
}

// Edges with two uses or more whose faces do not all carry the same group.
// Faces past the group values take no part.
template <typename Adapter>
void setGroupBoundaryEdges(KRBoolArray& flags, const Adapter& adapter, const KRMeshTopoCache& cache,
                           const KRArray<int>& groupPerFace) {
    const long long numGroups = groupPerFace.size();
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        // An edge with fewer than two uses has no second face to differ from, so it is never a
        // group boundary, whatever its face carries.
        if (uses.size() < 2) {
            continue;
        }
        int group = 0;
        bool first = true;
        for (int c : uses) {
            const int f = adapter.face(c);
            if (f >= numGroups) {
                continue;
            }
            // The first face with a group value sets the reference and later ones are compared to
            // it. Uses with groups 4, 4, 7 flag the edge at the third; an edge whose second face
            // lies past the values has one group left and stays unflagged.
            if (first) {
                group = groupPerFace[f];
                first = false;
            } else if (groupPerFace[f] != group) {
                flags.setBit(e);
                break;
            }
        }
    }
}

// Label-correcting relaxation over all mesh edges: a vertex takes the label
// of a neighbour only through a strictly shorter path, so the label that
// reached it first wins ties.
void propagateLabels(KRArray<int>& labels, KRArray<float>& distances, KRUABIndexList& queue,
                     const KRMeshTopoCache& cache, const KRArray<float>& edgeLengths) {
    // Entry k of a vertex block gives the edge in v2e.items and, at the same k, the vertex across
    // that edge in v2v, so one index serves both arrays.
    const int* offsets = cache.v2e.offsets.data();
    const int* edgeOfEntry = cache.v2e.items.data();
    const int* otherEnd = cache.v2v.data();
    while (!queue.isEmpty()) {
        const int u = queue.pop();
        const float du = distances[u];
        const int label = labels[u];
        for (int k = offsets[u]; k < offsets[u + 1]; ++k) {
            const int w = otherEnd[k];
            const float d = edgeLengths[edgeOfEntry[k]] + du;
            // With du = 1.5 and an edge of length 2, d is 3.5: a neighbour at 4 takes the label
            // and is queued again so that its own neighbours improve too, while one at 3.5 keeps
            // its label. Edge lengths are not negative, so a seed at 0 can never be relabelled,
            // which isFeatureVertex relies on.
            if (distances[w] > d) {
                labels[w] = label;
                distances[w] = d;
                queue.pushFIFO(w);
            }
        }
    }
}

// Clearing before resizing makes every element take the fill value, not just the newly added ones.
// Label -1 and distance FLT_MAX stand for a vertex that no seed has reached, and they remain on
// parts of the mesh without seeds.
void resetLabels(KRArray<int>& labels, KRArray<float>& distances, int n) {
    labels.clear();
    labels.resize(n, -1);
    distances.clear();
    distances.resize(n, FLT_MAX);
}

// A seed carries its own index as label, so a label equal to its vertex identifies a seed once the
// spreading is done.
void seed(KRArray<int>& labels, KRArray<float>& distances, KRUABIndexList& queue, int v) {
    distances[v] = 0.0f;
    labels[v] = v;
    queue.pushFIFO(v);
}

}  // namespace

KRMeshFeatureCurvesCache::KRMeshFeatureCurvesCache(const KRMeshFeatureCurvesCache& other)
    : KRTyped(other), KRMeshCacheBase() {
    copy(other);
}

KRMeshFeatureCurvesCache::~KRMeshFeatureCurvesCache() = default;

// ---- Cache contract ----

void KRMeshFeatureCurvesCache::build() {
    KRCacheBuildTimer timer(buildTime);
    flags |= kValidFlag;
    _buildMaps();
}

// Emptying the label arrays also disables the queries: their range checks then reject every
// vertex, so no curve is walked on outdated maps.
void KRMeshFeatureCurvesCache::clearCache() {
    nearestFeatureVertex.clear();
    nearestBranchVertex.clear();
    featureEdges.clearArray();
    flags &= ~kValidFlag;
}

// Swapping with an empty temporary hands it the storage, which is freed at the end of the
// statement. The visited marks can go as well, since each extraction resets them to the vertex
// count before walking.
void KRMeshFeatureCurvesCache::releaseMemory() {
    KRArray<int>().swap(nearestFeatureVertex);
    KRArray<int>().swap(nearestBranchVertex);
    featureEdges.releaseMemory();
    m_walked = KRIncrFlagArray<unsigned int>();
}

long long KRMeshFeatureCurvesCache::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshFeatureCurvesCache)) + getDynMemoryUsed();
}

long long KRMeshFeatureCurvesCache::getDynMemoryUsed() const {
    const long long intSize = static_cast<long long>(sizeof(int));
    return (nearestFeatureVertex.capacity() + nearestBranchVertex.capacity() + m_walked.size()) * intSize +
           featureEdges.getDynMemoryUsed();
}

// Moving vertices changes edge lengths, and with them which feature vertex is nearest, so the
// labels can't be kept even though the connectivity is the same.
void KRMeshFeatureCurvesCache::onAfterPointsValueModif(KRSetVerticesData&) { clearCache(); }

// The visited marks are left out because they hold nothing between two extractions.
void KRMeshFeatureCurvesCache::copy(const KRMeshFeatureCurvesCache& other) {
    copyCacheState(other);
    nearestFeatureVertex = other.nearestFeatureVertex;
    nearestBranchVertex = other.nearestBranchVertex;
    featureEdges = other.featureEdges;
}

void KRMeshFeatureCurvesCache::swap(KRMeshFeatureCurvesCache& other) {
    swapCacheState(other);
    nearestFeatureVertex.swap(other.nearestFeatureVertex);
    nearestBranchVertex.swap(other.nearestBranchVertex);
    featureEdges.swap(other.featureEdges);
}

// ---- Maps ----

int KRMeshFeatureCurvesCache::sourcesInForce() const {
    // Returns a bit mask in which a source appears only if its setting is on and, except for the
    // mesh border, the mesh has the data for it. A setting without its map therefore leaves its
    // bit clear, and _buildMaps can dereference the map of any set bit without another check.
    if (mesh == nullptr) {
        return 0;
    }
    const KRMeshSceneHooks::FeatureCurveSources settings = KRMeshSceneHooks::featureCurveSources();
    const KRMeshMaps& maps = mesh->getMeshMaps();
    int sources = 0;
    if (settings.polygroups && maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId) != nullptr) {
        sources |= kPolygroupsSource;
    }
    if (settings.hardEdges && maps.getHardEdges_AsEdge(true) != nullptr) {
        sources |= kHardEdgesSource;
    }
    if (settings.meshBorder) {
        sources |= kMeshBorderSource;
    }
    if (settings.symmetryPlane && (mesh->getSymmetryCache(false)->flags & 0xff) != 0) {
        sources |= kSymmetryPlaneSource;
    }
    return sources;
}

void KRMeshFeatureCurvesCache::_buildMaps() const {
    // The mask is stored before anything else, even without a mesh, so that the later comparison
    // is made against what this build really used.
    builtWithFlags = sourcesInForce();
    if (mesh == nullptr) {
        nearestFeatureVertex.clear();
        nearestBranchVertex.clear();
        featureEdges.clearArray();
        return;
    }
    const KRMeshTopoCache& cache = vertexAdjacency(*mesh);
    const KRArray<float>& edgeLengths = mesh->getCentersCache(true)->getEdgeLengths();
    const int n = mesh->getNumVertices();
    const int numEdges = cache.numEdges;
    // Resizing only fills bits that are new, so flags from an earlier build must be cleared
    // separately.
    featureEdges.resize(numEdges, false);
    featureEdges.clearAll();

    const KRMeshMaps& maps = mesh->getMeshMaps();
    if ((builtWithFlags & kPolygroupsSource) != 0) {
        const KRArray<int>& groups = *maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId);
        krVisitTopoAdapter(*mesh, cache.c2f,
                           [&](const auto& adapter) { setGroupBoundaryEdges(featureEdges, adapter, cache, groups); });
    }
    if ((builtWithFlags & kHardEdgesSource) != 0) {
        featureEdges.set(*maps.getHardEdges_AsEdge(true));
        // Flags past the edges (a stale map) name no edge.
        featureEdges.resize(numEdges, false);
    }
    if ((builtWithFlags & kMeshBorderSource) != 0) {
        // The border edge list is computed on demand; its flag tells whether it is already there.
        if ((cache.flags & KRMeshTopoCache::kBorderAndNMFEdgesFlag) == 0) {
            cache.updateBorderAndNMFEdges();
        }
        featureEdges.set(cache.borderEdges.size(), cache.borderEdges.data(), true);
    }

    if ((builtWithFlags & kSymmetryPlaneSource) != 0) {
        const KRArray<int>& planeEdges = mesh->getSymmetryCache(true)->getSymPlaneEdges();
        featureEdges.set(planeEdges.size(), planeEdges.data(), false);
        featureEdges.resize(numEdges, false);
    }

    KRArray<float> distances;
    KRUABIndexList queue(n);
    KRBoolArray branches(n, false);
    resetLabels(nearestFeatureVertex, distances, n);
    for (int e = static_cast<int>(featureEdges.findFirst(true, 0)); e >= 0; featureEdges.goToNextSet(e)) {
        for (int v : {cache.edges[2 * e], cache.edges[2 * e + 1]}) {
            // Distance zero means the vertex was seeded through an earlier feature edge. Skipping
            // it queues each vertex once and counts its feature edges once, and this works because
            // no distance is spread until the loop has ended.
            if (distances[v] == 0.0f) {
                continue;
            }
            int numFeatureEdges = 0;
            for (int vertexEdge : cache.v2e.getBloc(v)) {
                numFeatureEdges += featureEdges.getBit(vertexEdge) ? 1 : 0;
            }
            // Two feature edges at a vertex are a curve passing through and one is a curve end;
            // from three on, curves meet there and the vertex is a branching.
            if (numFeatureEdges > 2) {
                branches.setBit(v);
            }
            seed(nearestFeatureVertex, distances, queue, v);
        }
    }
    propagateLabels(nearestFeatureVertex, distances, queue, cache, edgeLengths);

    // The distances and the queue are reused: the first spreading ran until the queue was empty,
    // so only the arrays need resetting. Without any branching every label stays -1.
    resetLabels(nearestBranchVertex, distances, n);
    for (int v = static_cast<int>(branches.findFirst(true, 0)); v >= 0; branches.goToNextSet(v)) {
        seed(nearestBranchVertex, distances, queue, v);
    }
    propagateLabels(nearestBranchVertex, distances, queue, cache, edgeLengths);
}

void KRMeshFeatureCurvesCache::_checkBuiltWithFlagsAndRebuildIfNeeded() const {
    // Compares which sources apply, not their contents: switching a source on or off, or gaining
    // or losing its map, triggers a rebuild, whereas new values within the same map do not change
    // the mask.
    if (sourcesInForce() != builtWithFlags) {
        _buildMaps();
    }
}

// ---- Curves through a vertex or an edge ----

bool KRMeshFeatureCurvesCache::isFeatureVertex(int v) const {
    // Holds exactly for the seeds, the ends of feature edges, since any other vertex carries the
    // index of a different vertex or -1.
    return v >= 0 && v < nearestFeatureVertex.size() && nearestFeatureVertex[v] == v;
}

// Appends start and follows feature edges away from previous while there is exactly one way on. It
// stops at an open end, at a branching, or before a vertex already marked, which ends closed
// curves. For a curve 1-2-3-4 where 4 also leads to 5 and 6, walking from 2 with previous 1 gives
// 2, 3, 4: the branching vertex is kept as the last one. The caller must have reset the marks.
void KRMeshFeatureCurvesCache::walkHalfCurve(KRArray<int>& half, int previous, int start) const {
    const KRMeshTopoCache& cache = vertexAdjacency(*mesh);
    half.reserve(half.size() + kReservedHalfCurveLength);
    half.push_back(start);
    m_walked.setFlag(start);
    int current = start;
    for (;;) {
        int next = -1;
        const KRStaticArray<const int> vertexEdges = cache.v2e.getBloc(current);
        const int* otherEnd = cache.v2v.data() + cache.v2e.offsets[current];
        for (long long k = 0; k < vertexEdges.size(); ++k) {
            if (!featureEdges.getBit(vertexEdges[k]) || otherEnd[k] == previous) {
                continue;
            }
            if (next >= 0) {
                return;  // a branching ends the half-curve
            }
            next = otherEnd[k];
        }
        // Without the mark test a closed curve would be followed forever.
        if (next < 0 || m_walked.isFlagged(next)) {
            return;
        }
        half.push_back(next);
        m_walked.setFlag(next);
        previous = current;
        current = next;
    }
}

void KRMeshFeatureCurvesCache::extract2FeatureCurvesFromVertex(KRArray<int>* halves, int vertex,
                                                               int excludedVertex) const {
    if (!isFeatureVertex(vertex)) {
        return;
    }
    const KRMeshTopoCache& cache = vertexAdjacency(*mesh);
    const KRStaticArray<const int> vertexEdges = cache.v2e.getBloc(vertex);
    const int* otherEnd = cache.v2v.data() + cache.v2e.offsets[vertex];
    int neighbours[2] = {-1, -1};
    int numNeighbours = 0;
    for (long long k = 0; k < vertexEdges.size(); ++k) {
        if (!featureEdges.getBit(vertexEdges[k]) || otherEnd[k] == excludedVertex) {
            continue;
        }
        // A third neighbour makes the vertex a branching with no single curve through it, so both
        // halves are left untouched. Passing one neighbour as excludedVertex lets a vertex with
        // three still give two halves.
        if (numNeighbours == 2) {
            return;
        }
        neighbours[numNeighbours++] = otherEnd[k];
    }
    m_walked.reset(mesh->getNumVertices());
    // Marking the vertex itself stops the first half from running through it on a closed curve.
    m_walked.setFlag(vertex);
    for (int k = 0; k < numNeighbours; ++k) {
        walkHalfCurve(halves[k], vertex, neighbours[k]);
    }
}

namespace {

void appendReversed(KRArray<int>& out, const KRArray<int>& half) {
    for (long long i = half.size() - 1; i >= 0; --i) {
        out.push_back(half[i]);
    }
}

}  // namespace

// Joins the first half reversed, the vertex and the second half into one run. On a closed curve
// 0-1-2-3 from vertex 0 with neighbours 1 and 3, the halves are 1, 2, 3 and just 3, giving 3, 2,
// 1, 0, 3, so the first vertex is repeated at the end. A vertex that is a branching or on no curve
// comes out alone.
void KRMeshFeatureCurvesCache::extractFeatureCurveFromVertex(KRArray<int>& out, int vertex, int* vertexPosition) const {
    KRArray<int> halves[2];
    extract2FeatureCurvesFromVertex(halves, vertex, -1);
    appendReversed(out, halves[0]);
    // The position is counted from the first element this call appends, so it is an index into out
    // only when out was empty on entry.
    if (vertexPosition != nullptr) {
        *vertexPosition = static_cast<int>(halves[0].size());
    }
    out.push_back(vertex);
    out.push_back(halves[1]);
}

void KRMeshFeatureCurvesCache::extract2FeatureCurvesFromEdge(KRArray<int>* halves, int edge) const {
    if (edge < 0 || edge >= featureEdges.size() || !featureEdges.getBit(edge)) {
        return;
    }
    const KRMeshTopoCache& cache = vertexAdjacency(*mesh);
    const int a = cache.edges[2 * edge];
    const int b = cache.edges[2 * edge + 1];
    m_walked.reset(mesh->getNumVertices());
    // Marking a keeps the first walk, which starts at b, from coming round to a on a closed curve;
    // a then belongs to the second half alone.
    m_walked.setFlag(a);
    walkHalfCurve(halves[0], a, b);
    walkHalfCurve(halves[1], b, a);
}

// The halves start at the two ends of the edge, so those ends lie side by side at the split: the
// edge joins the elements just before and at splitPosition. An edge that is no feature edge
// appends nothing and gives position 0.
void KRMeshFeatureCurvesCache::extractFeatureCurveFromEdge(KRArray<int>& out, int edge, int* splitPosition) const {
    KRArray<int> halves[2];
    extract2FeatureCurvesFromEdge(halves, edge);
    appendReversed(out, halves[0]);
    if (splitPosition != nullptr) {
        *splitPosition = static_cast<int>(halves[0].size());
    }
    out.push_back(halves[1]);
}

// ---- Nearest point ----

void KRMeshFeatureCurvesCache::nearestPointAroundCorners(KRVec3f& point, int& edge, const KRVec3f& p, int firstCorner,
                                                         int endCorner, float maxDistance) const {
    // An edge of -1 reports that nothing was found, and point is then left as the caller passed
    // it.
    edge = -1;
    const KRMeshTopoCache& cache = vertexAdjacency(*mesh);
    const KRStaticArray<const KRVec3f> positions = mesh->getPositions();
    const KRArray<int>& corners = mesh->getCornerIndices();
    float best = maxDistance;
    for (int c = firstCorner; c < endCorner; ++c) {
        const int v = corners[c];
        // Only feature edges touching the nearest feature vertex of each corner are measured,
        // which keeps the search local instead of scanning all feature edges. The label is nearest
        // along mesh edges, not in a straight line, so a curve edge elsewhere may be closer to p
        // and not be considered.
        const int feature = v >= 0 && v < nearestFeatureVertex.size() ? nearestFeatureVertex[v] : -1;
        if (feature < 0) {
            continue;
        }
        for (int e : cache.v2e.getBloc(feature)) {
            if (!featureEdges.getBit(e)) {
                continue;
            }
            float t = 0.0f;
            const float d = KRMeshGeomAlgo::distancePointEdge(p, e, corners, cache.edges, positions, t);
            // Strict comparison, starting from maxDistance: a point exactly at that distance is
            // not accepted, and among equally close edges the first one tested is kept.
            if (best > d) {
                edge = e;
                point = KRMeshGeomAlgo::getPointOnEdge(e, t, cache.edges, positions);
                best = d;
            }
        }
    }
}

void KRMeshFeatureCurvesCache::getNearestPointOnFeatureCurves_TriMesh(KRVec3f& point, int& edge, const KRVec3f& p,
                                                                      int face, float maxDistance) const {
    edge = -1;
    // The product is computed in 64 bits because three times a large face index can exceed an int.
    // Face 5 reads corners 15 to 17 and so needs at least 18 corners.
    if (face < 0 || 3LL * face + 3 > mesh->getNumCorners()) {
        return;
    }
    nearestPointAroundCorners(point, edge, p, 3 * face, 3 * face + 3, maxDistance);
}

void KRMeshFeatureCurvesCache::getNearestPointOnFeatureCurves_NGonMesh(KRVec3f& point, int& edge, const KRVec3f& p,
                                                                       int face, float maxDistance) const {
    edge = -1;
    // Polygon faces vary in length, so the corner range comes from the mesh's face starts and
    // ends, and the index is checked against the face count rather than the corner count.
    if (face < 0 || face >= mesh->getNumFaces()) {
        return;
    }
    nearestPointAroundCorners(point, edge, p, mesh->getFaceStart(face), mesh->getFaceEnd(face), maxDistance);
}
