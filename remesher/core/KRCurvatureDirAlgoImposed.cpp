// Directions that do not come from curvature: along the part's user and
// feature curves, its borders and the symmetry spine, and the distance map
// from the user curves that tightens the reliability test near them.
#include "remesher/core/KRCurvatureDirAlgo.h"

#include "framework/app/KRUABIndexList.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cfloat>

namespace {

// A propagated distance never shrinks by less than this factor per edge, so
// that the map grows outwards from its seeds.
constexpr float kDistanceGrowth = 1.005f;

// Seeds, tangents and distances all read a curve through this one form, so an item number stored
// by one step fits the arrays read by another.
const KRCurvOnMesh& formOnPart(const KRAutoRetopoCurv& c) { return c.inputMeshCache.approxCurveOnOutputMesh; }

bool isFieldCurve(const KRCountedPtr<KRAutoRetopoCurv>& c) {
    return c != nullptr && c->curve.enabled && c->curve.type >= 0 && c->curve.type <= 2;
}

}  // namespace

// Each point takes the direction to the next, and the last repeats the one before it. The result
// has one entry per point even for a curve too short to have a tangent, which gets zero vectors.
void buildCurvTan(KRArray<KRVec3f>& tangents, const KRCurvOnMesh& curve) {
    const long long n = curve.points.size();
    tangents.clear();
    tangents.resize(n, KRVec3f(0.0f, 0.0f, 0.0f));
    if (n < 2) {
        return;
    }
    for (long long i = 0; i + 1 < n; ++i) {
        tangents[i] = (curve.points[i + 1] - curve.points[i]).normalized();
    }
    tangents[n - 1] = tangents[n - 2];
}

// Swapping with empty arrays releases the memory. userCurveTriDist is kept, since the reliability
// test reads it.
void KRCurvatureDirAlgo::clearUserVFDistMaps() {
    KRArray<float>().swap(userCurveVtxDist);
    KRArray<int>().swap(userCurveVtxSeed);
    KRArray<int>().swap(userCurveSeedCurve);
    KRArray<int>().swap(userCurveSeedItem);
}

// Puts the vertices a curve touches into the queue at distance 0, each with a seed entry naming
// the curve and the place on it.
void KRCurvatureDirAlgo::addCurveSeeds(int curveIndex, KRArray<int>& queue) {
    const KRCurvOnMesh& form = formOnPart(*curves[curveIndex]);
    const int nV = mesh->getNumVertices();
    const int nF = mesh->getNumCorners() / 3;
    const KRArray<int>& corners = mesh->getCornerIndices();
    const auto addSeed = [&](int v, int item) {
        // A vertex at distance 0 is already a seed, so the first curve to reach it keeps it and it
        // is queued once.
        if (v < 0 || v >= nV || userCurveVtxDist[v] == 0.0f) {
            return;
        }
        userCurveVtxDist[v] = 0.0f;
        userCurveVtxSeed[v] = static_cast<int>(userCurveSeedCurve.size());
        userCurveSeedCurve.push_back(curveIndex);
        userCurveSeedItem.push_back(item);
        queue.push_back(v);
    };
    // Kind 0 passes through faces, so all three corners of the face under each point become seeds
    // and the item is a point number. The other kinds run along mesh vertices, and there it is the
    // number of the vertex entry.
    if (curves[curveIndex]->curve.type == 0) {
        for (int i = 0; i < form.pointFaces.size(); ++i) {
            const int f = form.pointFaces[i];
            if (f < 0 || f >= nF) {
                continue;
            }
            for (int j = 0; j < 3; ++j) {
                addSeed(corners[3 * f + j], i);
            }
        }
        return;
    }
    for (int i = 0; i < form.items.size(); ++i) {
        if (form.items[i].type == kKRTopoItemVertex) {
            addSeed(form.items[i].index, i);
        }
    }
}

// Spreads distances from the seeds over the mesh edges. A vertex is queued again whenever a
// shorter distance reaches it, and hands on the seed it got that distance from.
void KRCurvatureDirAlgo::propagateUserCurveDistances(KRArray<int>& seeds) {
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    // The neighbour list runs parallel to v2e and is built here when its size does not match.
    if (topo->v2v.size() != topo->v2e.getNumItems()) {
        KRMeshTopoCache::build_v2v(topo->v2v, topo->v2e, topo->edges);
    }
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    KRUABIndexList queue(mesh->getNumVertices());
    queue.pushFIFO(seeds);
    for (int w = queue.pop(); w != -1; w = queue.pop()) {
        const int s = userCurveVtxSeed[w];
        const KRAutoRetopoCurv& c = *curves[userCurveSeedCurve[s]];
        const KRCurvOnMesh& form = formOnPart(c);
        const int item = userCurveSeedItem[s];
        const KRVec3f reference = item < form.points.size() ? form.points[item] : p[form.items[item].index];
        const float reach = 2.0f * c.curve.influenceRadius;
        for (long long i = topo->v2e.offsets[w]; i < topo->v2e.offsets[w + 1]; ++i) {
            const int u = topo->v2v[i];
            // The distance is the straight line to the seed's place on the curve, but at least
            // 1.005 times that of the vertex before it. After a vertex at 10, a straight line of
            // 9.8 becomes 10.05.
            const float d = std::max(kDistanceGrowth * userCurveVtxDist[w], (p[u] - reference).length());
            // Distances may only shrink, which is what lets the queue run empty. Growth stops at
            // twice the influence radius.
            if (d < userCurveVtxDist[u] && d < reach) {
                queue.pushFIFO(u);
                userCurveVtxDist[u] = d;
                userCurveVtxSeed[u] = s;
            }
        }
    }
}

// Gives each triangle the mean of its corners' distances, each divided by the influence radius of
// its nearest curve. Corners at 2, 4 and 6 with radius 10 give 0.4. Kind 0 directions are imposed
// up to 0.5, and the reliability test is stricter from 0.5 to 1.5.
void KRCurvatureDirAlgo::buildUserVFVtxDistMap() {
    const int nV = mesh->getNumVertices();
    const int nF = mesh->getNumCorners() / 3;
    userCurveVtxDist.clear();
    userCurveVtxDist.resize(nV, FLT_MAX);
    userCurveVtxSeed.clear();
    userCurveVtxSeed.resize(nV, -1);
    userCurveSeedCurve.clear();
    userCurveSeedItem.clear();
    mesh->getTopoCache(true);
    KRArray<int> seeds;
    for (int i = 0; i < curves.size(); ++i) {
        if (!isFieldCurve(curves[i])) {
            continue;
        }
        if (subMesh != nullptr) {
            curves[i]->validateCurveForCalcVF(*subMesh);
        }
        addCurveSeeds(i, seeds);
    }
    propagateUserCurveDistances(seeds);
    const KRArray<int>& corners = mesh->getCornerIndices();
    userCurveTriDist.clear();
    userCurveTriDist.resize(nF, FLT_MAX);
    for (int t = 0; t < nF; ++t) {
        float sum = 0.0f;
        for (int j = 0; j < 3 && sum != FLT_MAX; ++j) {
            const int v = corners[3 * t + j];
            const int s = userCurveVtxSeed[v];
            const float radius = s < 0 ? 0.0f : curves[userCurveSeedCurve[s]]->curve.influenceRadius;
            // FLT_MAX marks the whole triangle as out of reach as soon as one corner has no seed
            // or a curve without a radius, and it ends the loop.
            sum = radius > 0.0f ? sum + userCurveVtxDist[v] / radius : FLT_MAX;
        }
        userCurveTriDist[t] = sum == FLT_MAX ? FLT_MAX : sum / 3.0f;
    }
}

// Replaces both direction and flags, so the last caller wins. The run inserts user curves, then
// borders, then the symmetry spine, which makes the spine strongest.
void KRCurvatureDirAlgo::setImposedDirection(int face, const KRVec3f& dir, unsigned char flags) {
    bestData.triDirs[face] = dir;
    bestData.triFlags[face] = flags;
}

// Relies on the distance map being built already. Triangles close to a kind 0 curve take the
// tangent at the place their nearest corner was seeded from.
void KRCurvatureDirAlgo::insertKind0CurveDirections() {
    KRArray<KRArray<KRVec3f>> tangents(curves.size());
    for (int i = 0; i < curves.size(); ++i) {
        if (isFieldCurve(curves[i]) && curves[i]->curve.type == 0) {
            buildCurvTan(tangents[i], formOnPart(*curves[i]));
        }
    }
    const KRArray<int>& corners = mesh->getCornerIndices();
    const KRArray<KRVec3f>& normals = mesh->getNormalsCache(true)->getFaceNormals();
    const int nF = mesh->getNumCorners() / 3;
    for (int t = 0; t < nF; ++t) {
        // Written as a negation so that a NaN distance is skipped as well.
        if (!(userCurveTriDist[t] <= 0.5f)) {
            continue;
        }
        int nearest = -1;
        bool allKind0 = true;
        for (int j = 0; j < 3; ++j) {
            const int v = corners[3 * t + j];
            const int s = userCurveVtxSeed[v];
            allKind0 = allKind0 && s >= 0 && curves[userCurveSeedCurve[s]]->curve.type == 0;
            if (nearest == -1 || userCurveVtxDist[v] < userCurveVtxDist[nearest]) {
                nearest = v;
            }
        }
        // If any corner belongs to another kind of curve, the triangle is left to the edge
        // directions or to the curvature.
        if (!allKind0) {
            continue;
        }
        const int s = userCurveVtxSeed[nearest];
        const KRArray<KRVec3f>& curveTangents = tangents[userCurveSeedCurve[s]];
        const int item = userCurveSeedItem[s];
        KRVec3f dir = item < curveTangents.size() ? curveTangents[item] : KRVec3f(0.0f, 0.0f, 0.0f);
        // The tangent follows the curve, not this face, so its part along the normal is removed.
        dir.makeOrthogonalTo(normals[t]);
        setImposedDirection(t, dir, KRCurvDataByRadius::kUserCurveFlags);
    }
}

// Each pair of successive curve vertices joined by a mesh edge imposes the edge's direction on the
// faces beside it. Pairs not joined by an edge, and edges with more than two faces, impose
// nothing.
void KRCurvatureDirAlgo::insertEdgeCurveDirections(const KRAutoRetopoCurv& c) {
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    const KRArray<KRTopoItem>& items = formOnPart(c).items;
    const int nV = mesh->getNumVertices();
    for (long long i = 0; i + 1 < items.size(); ++i) {
        const KRTopoItem& a = items[i];
        const KRTopoItem& b = items[i + 1];
        if (a.type != kKRTopoItemVertex || b.type != kKRTopoItemVertex || a.index < 0 || b.index < 0 || a.index >= nV ||
            b.index >= nV) {
            continue;
        }
        const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a.index, b.index, topo->edges, topo->v2e);
        if (e < 0 || topo->e2c.getBlocSize(e) > 2) {
            continue;
        }
        const KRVec3f dir = (p[b.index] - p[a.index]).normalized();
        for (long long k = topo->e2c.offsets[e]; k < topo->e2c.offsets[e + 1]; ++k) {
            setImposedDirection(topo->e2c.items[k] / 3, dir, KRCurvDataByRadius::kUserCurveFlags);
        }
    }
}

int KRCurvatureDirAlgo::insertUserCurvesVF() {
    for (const KRCountedPtr<KRAutoRetopoCurv>& c : curves) {
        if (isFieldCurve(c) && subMesh != nullptr) {
            c->validateCurveForCalcVF(*subMesh);
        }
    }
    // Kind 0 goes first so that curves running along mesh edges overwrite it where both claim a
    // triangle.
    insertKind0CurveDirections();
    for (const KRCountedPtr<KRAutoRetopoCurv>& c : curves) {
        if (isFieldCurve(c) && c->curve.type != 0) {
            insertEdgeCurveDirections(*c);
        }
    }
    return 1;
}

// Needs edgeDirs, which updateEdgesInfo fills earlier in the run.
int KRCurvatureDirAlgo::insertBordersVF() {
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    // The border list has to be refreshed before the loop reads it.
    topo->updateBorderAndNMFEdges();
    for (const int e : topo->borderEdges) {
        for (long long k = topo->e2c.offsets[e]; k < topo->e2c.offsets[e + 1]; ++k) {
            setImposedDirection(topo->e2c.items[k] / 3, edgeDirs[e], KRCurvDataByRadius::kBorderFlags);
        }
    }
    return 1;
}

// A spine edge is one whose two ends are both their own mirror. Without a mirror map nothing is
// inserted and the result is 0.
int KRCurvatureDirAlgo::insertSymSpineVF() {
    const KRArray<int>& mirror = mesh->getSymmetryCache(true)->getSymVertices();
    if (mirror.empty()) {
        return 0;
    }
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    for (int e = 0; e < topo->numEdges; ++e) {
        const int a = topo->edges[2 * e];
        const int b = topo->edges[2 * e + 1];
        if (a >= mirror.size() || b >= mirror.size() || mirror[a] != a || mirror[b] != b) {
            continue;
        }
        for (long long k = topo->e2c.offsets[e]; k < topo->e2c.offsets[e + 1]; ++k) {
            setImposedDirection(topo->e2c.items[k] / 3, edgeDirs[e], KRCurvDataByRadius::kSymSpineFlags);
        }
    }
    return 1;
}
