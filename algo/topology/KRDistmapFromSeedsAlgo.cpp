// The distance map builds: per vertex over the edges (in one go or resumed
// towards a target vertex) and per face across edges with two uses.

#include "algo/topology/KRDistmapFromSeedsAlgo.h"

#include "framework/app/KRUABIndexList.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRMeshUVsCache.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <limits>

namespace {

// The seed index of -1 is what marks an item as unreached. Its distance of 0 means nothing and
// must not be compared before that index is checked.
constexpr KRDistMapItem kUnreached = {-1, -1, 0.0f};

// A weight the relaxation can use: a missing or negative weight counts as 0,
// so that no cycle keeps shortening distances.
float usableWeight(const KRArray<float>& weights, int edge) {
    const float w = edge >= 0 && edge < weights.size() ? weights[edge] : 0.0f;
    // The comparison is also false for NaN, so a NaN weight becomes 0 as well.
    return w > 0.0f ? w : 0.0f;
}

// Edge e keeps its two ends at entries 2e and 2e + 1. If edge 3 joins 8 and 5, v = 8 gives 5 and v
// = 5 gives 8. v must be one of the ends.
int otherEnd(const KRMeshTopoCache& cache, int e, int v) {
    const int a = cache.edges[2 * e];
    return a == v ? cache.edges[2 * e + 1] : a;
}

}  // namespace

KRDistmapFromSeedsAlgo::KRDistmapFromSeedsAlgo()
    : mesh(nullptr),
      edgeWeights(nullptr),
      seeds(nullptr),
      distMapType(0),
      maxDistance(0.0f),
      targetVertex(-1),
      targetMargin(0.0f),
      updateStarted(false),
      workList(nullptr),
      reachedBound(-1.0f) {}

KRDistmapFromSeedsAlgo::~KRDistmapFromSeedsAlgo() { delete workList; }

void KRDistmapFromSeedsAlgo::clearInputs() {
    mesh = nullptr;
    edgeWeights = nullptr;
    seeds = nullptr;
    distMapType = 0;
}

// updateStarted stays set, yet the emptied map no longer matches the vertex count of a mesh with
// vertices, so the next updateDistanceMap starts again from the seeds.
void KRDistmapFromSeedsAlgo::clearOutputs() {
    distMap.clear();
    spareList.clear();
    KRArray<KRArray<int>>().swap(seedLinkEdges);
    KRArray<KRArray<int>>().swap(spareLinkLists);
    KRArray<KRArray<int>>().swap(seedLinkPaths);
    seedLinkEdge.clear();
}

void KRDistmapFromSeedsAlgo::clearUDM() {
    delete workList;
    workList = nullptr;
    // Swapping with a temporary hands the old storage to it, and the temporary frees it at the end
    // of the statement.
    KRArray<float>().swap(ownEdgeWeights);
    KRArray<KRDistMapItem>().swap(distMap);
    reachedBound = -1.0f;
    updateStarted = false;
}

const KRArray<float>& KRDistmapFromSeedsAlgo::topologyEdgeLengths(const KRMeshTopology* topology) {
    // Static, so the reference returned for a null or other topology stays valid after the call.
    static const KRArray<float> empty;
    if (const KRMesh* owner = dynamic_cast<const KRMesh*>(topology)) {
        return owner->getCentersCache(true)->getEdgeLengths();
    }
    if (const KRMeshUVs* uvs = dynamic_cast<const KRMeshUVs*>(topology)) {
        return uvs->getMeshUVsCache(true)->getEdgeLengths();
    }
    return empty;
}

void KRDistmapFromSeedsAlgo::buildEdgeWeightsByDistance(KRArray<float>& out, _KRDistMapType) const {
    if (distMapType != 0) {
        return;
    }
    const KRArray<float>& lengths = topologyEdgeLengths(mesh);
    // out may be the cached array itself, which then needs no copy.
    if (&out != &lengths) {
        out = lengths;
    }
}

// Weights given by the caller win. Otherwise a per-face map reads the cached lengths directly, and
// a per-vertex map fills local and returns a reference to it, so local must live as long as the
// result is used.
const KRArray<float>& KRDistmapFromSeedsAlgo::weightsInUse(KRArray<float>& local) const {
    if (edgeWeights != nullptr) {
        return *edgeWeights;
    }
    if (distMapType != 0) {
        return topologyEdgeLengths(mesh);
    }
    buildEdgeWeightsByDistance(local, distMapType);
    return local;
}

void KRDistmapFromSeedsAlgo::buildDistanceMap() {
    if (mesh == nullptr) {
        return;
    }
    KRArray<float> local;
    const KRArray<float>& weights = weightsInUse(local);
    if (distMapType == 0) {
        buildVertexMap(weights);
    } else {
        buildFaceMap(weights);
    }
}

void KRDistmapFromSeedsAlgo::resetVertexItems(int count) {
    // Clearing first makes every entry a new one, so the resize fills them all with kUnreached and
    // nothing of an earlier map survives.
    distMap.clear();
    distMap.resize(count, kUnreached);
    maxDistance = 0.0f;
}

void KRDistmapFromSeedsAlgo::queueSeeds(KRUABIndexList& list) {
    if (seeds == nullptr) {
        return;
    }
    for (long long i = 0; i < seeds->size(); ++i) {
        const int s = (*seeds)[i];
        if (s >= 0 && s < distMap.size()) {
            // The item stores the position in the seed list, not the vertex or face. With seeds 4,
            // 9, 4 the later duplicate wins and item 4 gets index 2. Seeds outside the map are
            // skipped, but still count in the positions.
            distMap[s] = {static_cast<int>(i), -1, 0.0f};
            list.pushFIFO(s);
        }
    }
}

void KRDistmapFromSeedsAlgo::offer(KRUABIndexList& list, int item, const KRDistMapItem& reached) {
    KRDistMapItem& to = distMap[item];
    // The index test comes first because an unreached item has distance 0 and would refuse every
    // offer. The strict comparison lets the first of two equal routes stand, and keeps cycles of
    // zero weight from queuing their items forever.
    if (to.seedIndex < 0 || reached.distance < to.distance) {
        to = reached;
        list.pushFIFO(item);
        maxDistance = std::max(maxDistance, reached.distance);
    }
}

void KRDistmapFromSeedsAlgo::relaxVertices(KRUABIndexList& list, const KRArray<float>& weights, float& stopDistance,
                                           int target, float margin) {
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    for (int v = list.pop(); v >= 0; v = list.pop()) {
        const KRDistMapItem from = distMap[v];
        // The skipped vertex keeps its distance in the map but its edges stay unrelaxed.
        // queueFrontier finds it again by that distance when the build is resumed.
        if (from.distance > stopDistance) {
            continue;
        }
        if (v == target) {
            // A target at distance 10 with margin 2 sets the stop to 12. If a shorter route is
            // found later, the target is queued and popped again, and the stop drops further.
            stopDistance = from.distance + margin;
        }
        if (v >= cache.v2e.getNumBlocs()) {
            continue;
        }
        for (const int h : cache.v2e.getBloc(v)) {
            offer(list, otherEnd(cache, h, v), {from.seedIndex, h, from.distance + usableWeight(weights, h)});
        }
    }
}

void KRDistmapFromSeedsAlgo::buildVertexMap(const KRArray<float>& weights) {
    mesh->getTopoCache(true);
    const int count = mesh->getNumVertices();
    KRUABIndexList list(count);
    resetVertexItems(count);
    queueSeeds(list);
    // With the largest float as stop and -1 as target, no vertex ends the build early and the list
    // runs until it is empty.
    float noStop = std::numeric_limits<float>::max();
    relaxVertices(list, weights, noStop, -1, 0.0f);
}

// Faces meet across edges with exactly two uses; a face's distance grows by
// the weight of the edge crossed.
void KRDistmapFromSeedsAlgo::buildFaceMap(const KRArray<float>& weights) {
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    const int count = mesh->getNumFaces();
    KRUABIndexList list(count);
    resetVertexItems(count);
    queueSeeds(list);
    krDispatchOnTopoAdapter(*mesh, cache, [&](const auto& adapter) {
        for (int f = list.pop(); f >= 0; f = list.pop()) {
            const KRDistMapItem from = distMap[f];
            for (int c = adapter.faceStart(f); c < adapter.faceEnd(f); ++c) {
                const int e = cache.fae[c];
                // A negative result means there is no face to cross to, so the walk does not pass
                // that edge.
                const int other = e >= 0 ? krOtherUseOfEdge(cache, e, c) : -1;
                if (other < 0) {
                    continue;
                }
                // The record keeps the edge crossed, not the face it came from.
                offer(list, adapter.face(other), {from.seedIndex, e, from.distance + usableWeight(weights, e)});
            }
        }
    });
}

bool KRDistmapFromSeedsAlgo::findDistanceBetween2Seeds(float& distance, int a, int b) {
    const KRArray<int>* callerSeeds = seeds;
    const KRArray<int> single = {a};
    // seeds points at a local list during the build and must be put back before returning. The map
    // left behind is the one from a alone, replacing any earlier map.
    seeds = &single;
    buildDistanceMap();
    seeds = callerSeeds;
    // An unreached b also gives 0, so only the return value tells it from a true distance of 0, as
    // when a equals b.
    distance = b >= 0 && b < distMap.size() ? distMap[b].distance : 0.0f;
    return isReached(b);
}

void KRDistmapFromSeedsAlgo::workListFor(int count) {
    if (workList == nullptr) {
        workList = new KRUABIndexList(count);
    } else if (workList->getRangeSize() != count) {
        workList->init(count);
    }
}

// The vertices whose edges the last resumed build may have left unrelaxed:
// those popped beyond the stop distance, and reached vertices next to
// unreached ones.
void KRDistmapFromSeedsAlgo::queueFrontier(KRUABIndexList& list) {
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    // Both the map and the edge table are indexed by v, so the loop ends at the shorter one.
    const long long covered = std::min<long long>(distMap.size(), cache.v2e.getNumBlocs());
    for (int v = 0; v < covered; ++v) {
        if (distMap[v].seedIndex < 0) {
            continue;
        }
        bool frontier = distMap[v].distance > reachedBound;
        for (const int e : cache.v2e.getBloc(v)) {
            frontier = frontier || distMap[otherEnd(cache, e, v)].seedIndex < 0;
        }
        if (frontier) {
            list.pushFIFO(v);
        }
    }
}

void KRDistmapFromSeedsAlgo::updateDistanceMap() {
    if (mesh == nullptr || distMapType != 0) {
        return;
    }
    mesh->getTopoCache(true);
    const int count = mesh->getNumVertices();
    // The default weights are copied once, before the first build, and kept for the resumed calls,
    // so that old and new distances are measured alike.
    if (edgeWeights == nullptr && !updateStarted) {
        buildEdgeWeightsByDistance(ownEdgeWeights, distMapType);
    }
    const KRArray<float>& weights = edgeWeights != nullptr ? *edgeWeights : ownEdgeWeights;
    workListFor(count);
    if (!updateStarted || distMap.size() != count) {
        updateStarted = true;
        resetVertexItems(count);
        queueSeeds(*workList);
    } else {
        // The target is settled already. After a stop at 12, a new target at distance 11 returns
        // here, while one at 13 makes the build resume.
        if (isReached(targetVertex) && reachedBound >= distMap[targetVertex].distance) {
            return;
        }
        // The previous call popped the work list until it was empty, so the places to go on from
        // must be gathered from the map.
        queueFrontier(*workList);
    }
    float stopDistance = std::numeric_limits<float>::max();
    relaxVertices(*workList, weights, stopDistance, targetVertex, targetMargin);
    // Holds the target's distance plus the margin, or the largest float when the target was not
    // met and the list simply ran out.
    reachedBound = stopDistance;
}
