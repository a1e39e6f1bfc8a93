/*
 * Computes the first collapse cost of each vertex and fills the cost queue before the collapses
 * start. doPreLoopInitializations sets the thresholds, corner lists and vertex flags that the cost
 * code reads, then runs the storage variant named by preLoopStorage and falls back to lighter ones
 * when memory runs out. Each variant resets collapseData, runs its phases in order and queues the
 * vertices that found a target. Within a phase, func10 turns a triangle into a plane quadric,
 * vertex quadrics are sums of those, and func12 prices an edge from the sum of its two ends.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRVec3d.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace {

constexpr float kMinNormalCosSq = 0.0075961240f;
// Below this determinant the midpoint is preferred when it is nearly as good.
constexpr double kNearSingularDet = 1e-10;
constexpr double kNegligibleCost = 1e-15;

KRVec3d toDouble(const KRVec3f& p) { return KRVec3d(p); }

double evaluate(const KRQuadric3d& q, const KRVec3f& p) { return q.evaluate(p.x, p.y, p.z); }

}  // namespace

void __Algo_Main_Base__::func10(KRQuadric3d& q, int t) const {
    const KRVec3d p0 = toDouble(vertexPositions[cornerVertices[3 * t]]);
    const KRVec3d p1 = toDouble(vertexPositions[cornerVertices[3 * t + 1]]);
    const KRVec3d p2 = toDouble(vertexPositions[cornerVertices[3 * t + 2]]);
    KRVec3d n = (p1 - p0).cross(p2 - p0);
    const double length = n.normalize();
    // The cross product's length is twice the triangle's area, so larger triangles weigh more.
    // With an areaWeight of 20, a triangle of area 0.05 has length 0.1 and weight 2. The product
    // is rounded to float before use.
    const double weight = static_cast<float>(static_cast<double>(areaWeight) * length);
    q.setPlane(n.x, n.y, n.z, n.dot(p0), weight);
}

// Adds to q without clearing it. Callers rely on this to put a second vertex on top of the first,
// so a fresh sum has to start from a zero quadric.
void __Algo_Main_Base__::calcVertexQuadric(KRQuadric3d& q, int v) const {
    KRQuadric3d plane;
    for (int c = vertexFirstCorner[v]; c >= 0; c = cornerNextCorner[c]) {
        func10(plane, c / 3);
        q += plane;
    }
}

void __Algo_Main_Base__::applyEdgeLengthPenalty(float& cost, int a, int b) const {
    const float lengthSq = (vertexPositions[a] - vertexPositions[b]).squaredLength();
    // Only edges that are both cheap and long are charged. With a minLengthSq and lengthSqOffset
    // of 4 and a penaltyFactor of 0.1, a squared length of 9 adds 0.5.
    if (cost < edgeLengthPenalty.maxCost && lengthSq > edgeLengthPenalty.minLengthSq) {
        cost += (lengthSq - edgeLengthPenalty.lengthSqOffset) * edgeLengthPenalty.penaltyFactor;
    }
}

// Tries the points of subdivAlphas and keeps the cheapest. best is both input and output: the
// incoming cost and pos stand unless a sample beats them, so a caller without a candidate passes
// FLT_MAX. precalcEdgeSubDivAlphas must have filled the table.
void __Algo_Main_Base__::sampleAlongEdge(float& best, KRVec3f& pos, int a, int b, const KRQuadric3d& q,
                                         double detValue) const {
    double bestCost = best;
    const KRVec3f& pa = vertexPositions[a];
    const KRVec3f& pb = vertexPositions[b];
    for (int i = 0; i < subdivAlphaCount; ++i) {
        const float t = subdivAlphas[i];
        const KRVec3f p((1.0f - t) * pa.x + t * pb.x, (1.0f - t) * pa.y + t * pb.y, (1.0f - t) * pa.z + t * pb.z);
        const double e = evaluate(q, p);
        // Index 2 is the midpoint by the order in which precalcEdgeSubDivAlphas fills the table.
        // With a best of 1.0 on a nearly singular quadric, a midpoint cost of 1.0005 still wins,
        // as 0.999 * 1.0005 is below 1.0, while 1.002 loses.
        if (i == 2) {
            // The midpoint wins a near tie on a nearly singular quadric.
            if ((detValue < kNearSingularDet && bestCost >= 0.999 * e) || e < bestCost) {
                bestCost = e;
                pos = p;
            }
            // Once the ends and the midpoint have been tried, a cost this small makes the finer
            // samples pointless.
            if (bestCost < kNegligibleCost) {
                break;
            }
            continue;
        }
        if (e < bestCost) {
            bestCost = e;
            pos = p;
        }
    }
    // Rounding can push a quadric's value slightly below zero, so it is clamped.
    best = bestCost < 0.0 ? 0.0f : static_cast<float>(bestCost);
}

// Chooses the merged vertex's position and its cost from the flags of both ends. Constrained
// vertices hold the position on themselves or on the edge; only an unconstrained pair may move to
// the quadric's free minimum. q must already be the sum for both ends.
void __Algo_Main_Base__::func12(float& cost, KRVec3f& pos, int a, int b, const KRQuadric3d& q) const {
    const unsigned char fa = vertexFlags[a];
    const unsigned char fb = vertexFlags[b];
    // An edge touching a feature corner can't collapse: FLT_MAX never passes the callers' strict
    // comparison. pos is not written here.
    if ((fa | fb) & VTX_FEATURE_CORNER) {
        cost = FLT_MAX;
        return;
    }
    const bool seamA = uvsActive && (fa & VTX_UV_SEAM);
    const bool seamB = uvsActive && (fb & VTX_UV_SEAM);
    if ((fa | fb) & VTX_FEATURE_LINE) {
        // The point stays on the feature line; if both ends are on it, a's position is taken.
        pos = (fa & VTX_FEATURE_LINE) ? vertexPositions[a] : vertexPositions[b];
        if (seamA && !seamB) {
            pos = vertexPositions[a];
        }
        cost = static_cast<float>(evaluate(q, pos));
    } else if (seamA != seamB) {
        // Only one end lies on a UV seam, so the result stays at that end.
        pos = seamA ? vertexPositions[a] : vertexPositions[b];
        cost = static_cast<float>(evaluate(q, pos));
    } else if (seamA) {
        cost = FLT_MAX;
        // Both ends are on a seam, so the point is confined to the edge. Passing 0.0 as the
        // determinant turns on the preference for the midpoint in a near tie.
        sampleAlongEdge(cost, pos, a, b, q, 0.0);
    } else {
        // A zero determinant means no unique minimum, as on a flat region, so the edge is sampled
        // instead. Otherwise the minimum is solved directly: with xx = 2, yy = 4, zz = 1, bx = -2
        // and the other terms 0, det is 8, i00 is 4 and x comes out as 8 / 8 = 1.
        const double det = q.xx * (q.yy * q.zz - q.yz * q.yz) - q.xy * (q.xy * q.zz - q.yz * q.xz) +
                           q.xz * (q.xy * q.yz - q.yy * q.xz);
        if (det == 0.0) {
            cost = FLT_MAX;
            sampleAlongEdge(cost, pos, a, b, q, 0.0);
        } else {
            // -A^-1 b through the adjugate of the symmetric matrix A.
            const double i00 = q.yy * q.zz - q.yz * q.yz;
            const double i01 = q.xz * q.yz - q.xy * q.zz;
            const double i02 = q.xy * q.yz - q.xz * q.yy;
            const double i11 = q.xx * q.zz - q.xz * q.xz;
            const double i12 = q.xy * q.xz - q.xx * q.yz;
            const double i22 = q.xx * q.yy - q.xy * q.xy;
            pos = KRVec3f(static_cast<float>(-(i00 * q.bx + i01 * q.by + i02 * q.bz) / det),
                          static_cast<float>(-(i01 * q.bx + i11 * q.by + i12 * q.bz) / det),
                          static_cast<float>(-(i02 * q.bx + i12 * q.by + i22 * q.bz) / det));
            const float optimal = static_cast<float>(evaluate(q, pos));
            cost = optimal < 0.0f ? 0.0f : optimal;
            // Near singularity the solved point can land far from the edge, so the edge samples
            // compete with it; it stays if none is cheaper.
            if (std::fabs(det) < singularDetThreshold) {
                sampleAlongEdge(cost, pos, a, b, q, std::fabs(det));
            }
        }
    }
    // Comes last so that it applies to whichever position was chosen above.
    applyEdgeLengthPenalty(cost, a, b);
}

// True when both ends lie on a UV seam and at least one is a seam corner. The flags are read
// without checking uvsActive, which the callers test first.
bool __Algo_Main_Base__::isUVSeamExcluded(int a, int b) const {
    const unsigned char fa = vertexFlags[a];
    const unsigned char fb = vertexFlags[b];
    return (fa & VTX_UV_SEAM) && (fb & VTX_UV_SEAM) && ((fa | fb) & VTX_UV_SEAM_CORNER);
}

void __Algo_Main_Base__::ThFunc_initTrianglesQuadrics(int begin, int end) {
    for (int t = begin; t < end; ++t) {
        func10(triangleQuadrics[t], t);
    }
}

// Reads triangleQuadrics, so the triangle phase must be complete before this one starts.
void __Algo_Main_Base__::ThFunc_initVerticesQuadrics(int begin, int end) {
    for (int v = begin; v < end; ++v) {
        KRQuadric3d sum;
        for (int c = vertexFirstCorner[v]; c >= 0; c = cornerNextCorner[c]) {
            sum += triangleQuadrics[c / 3];
        }
        vertexQuadrics[v] = sum;
    }
}

void __Algo_Main_Base__::ThFunc_initVertexQuadrics_NoTriKp(int begin, int end) {
    for (int v = begin; v < end; ++v) {
        // Adds onto the stored entry, which is why the array is cleared and resized just before
        // this phase.
        calcVertexQuadric(vertexQuadrics[v], v);
    }
}

void __Algo_Main_Base__::ThFunc_initCollapseCosts(KR_PM_ByThreadData& record, bool direct) {
    for (int v = record.vertexSlice[0]; v < record.vertexSlice[1]; ++v) {
        bestCollapseOfVertex(record, v, direct);
        // After an abort the remaining vertices keep the target -1 and cost FLT_MAX set by
        // prepareCollapseData, so fillCostQueue passes over them.
        if (progressBar->isAbortAsked()) {
            return;
        }
    }
}

// Finds the cheapest neighbour to collapse v with. In direct mode the quadrics are summed on the
// spot, otherwise vertexQuadrics must be complete. Results go only to v's own entries, and the
// neighbour list is scratch space in the thread's record, so threads working on separate slices
// need separate records.
void __Algo_Main_Base__::bestCollapseOfVertex(KR_PM_ByThreadData& record, int v, bool direct) {
    _ByVertexCollapseData& best = collapseData[v];
    best.target = -1;
    best.cost = FLT_MAX;
    KRQuadric3d own;
    if (direct) {
        calcVertexQuadric(own, v);
    } else {
        own = vertexQuadrics[v];
    }
    getAdjVertices(record.m_neighbours, v);
    for (int w : record.m_neighbours) {
        // A triangle naming a vertex twice makes it its own neighbour; a
        // vertex is never collapsed onto itself.
        if (w == v || (uvsActive && isUVSeamExcluded(v, w))) {
            continue;
        }
        KRQuadric3d q = own;
        if (direct) {
            calcVertexQuadric(q, w);
        } else {
            q += vertexQuadrics[w];
        }
        float cost = FLT_MAX;
        KRVec3f pos;
        func12(cost, pos, v, w, q);
        // The strict comparison keeps the first of equal costs and rejects FLT_MAX, so a vertex
        // whose edges are all barred keeps target -1.
        if (cost < best.cost) {
            best.target = w;
            best.cost = cost;
            if (storeTargetPositions) {
                targetPositions[v] = pos;
            }
        }
    }
}

// Puts the two ends and the midpoint first, as sampleAlongEdge expects, then the inner fractions.
// Four subdivisions give 0, 1, 0.5, 0.25, 0.75, with i = 2 left out because 0.5 is already there.
void __Algo_Main_Base__::precalcEdgeSubDivAlphas() {
    const int n = edgeSubdivisions;
    subdivAlphas.clear();
    subdivAlphas.push_back(0.0f);
    subdivAlphas.push_back(1.0f);
    subdivAlphas.push_back(0.5f);
    for (int i = 1; i < n; ++i) {
        if (i != n / 2) {
            subdivAlphas.push_back(static_cast<float>(i) / static_cast<float>(n));
        }
    }
    subdivAlphaCount = static_cast<int>(subdivAlphas.size());
}

void __Algo_Main_Base__::prepareCollapseData() {
    // The request is copied once here, so the array size and the writes in bestCollapseOfVertex
    // follow the same setting.
    storeTargetPositions = storeTargetPositionsRequest;
    if (storeTargetPositions) {
        targetPositions.clear();
        targetPositions.resize(vertexCount(), KRVec3f());
    }
    _ByVertexCollapseData none;
    none.target = -1;
    none.cost = FLT_MAX;
    collapseData.clear();
    collapseData.resize(vertexCount(), none);
}

void __Algo_Main_Base__::fillCostQueue() {
    // The manager is set up afresh before any insertion, so a retry after a failed variant starts
    // over.
    costMgr.initCostMgr(this);
    for (int v = 0; v < vertexCount(); ++v) {
        const float cost = collapseData[v].cost;
        // FLT_MAX means that no collapse was found; such a vertex stays out of the queue.
        if (cost != FLT_MAX) {
            costMgr.insertVertex(v, costMgr.costToBucket(cost));
        }
    }
}

void __Algo_Main_Base__::freeUnkeptQuadrics() {
    // With the cache on, both arrays are still needed during the collapses, whatever the keep
    // flags say.
    if (m_quadricCache) {
        return;
    }
    if (!keepVertexQuadrics) {
        vertexQuadrics = KRArray<KRQuadric3d>();
    }
    if (!keepTriangleQuadrics) {
        triangleQuadrics = KRArray<KRQuadric3d>();
    }
}

int __Algo_Main_Base__::preLoop_calcAllCosts_storingVtxQTriQ() {
    try {
        prepareCollapseData();
        vertexQuadrics.clear();
        vertexQuadrics.resize(vertexCount());
        triangleQuadrics.clear();
        triangleQuadrics.resize(triangleCount());
        // The order is fixed: vertex quadrics are sums of triangle quadrics, and the costs read
        // the vertex quadrics.
        runPhase(TASK_TRIANGLE_QUADRICS);
        runPhase(TASK_VERTEX_QUADRICS);
        runPhase(TASK_COLLAPSE_COSTS);
        fillCostQueue();
        // Both kinds of quadrics are kept up to date through the collapses
        // instead of being summed again around every kept vertex.
        m_quadricCache = true;
    } catch (const std::bad_alloc&) {
        // Both arrays are dropped before returning 1, so that the lighter variant can use their
        // memory.
        m_quadricCache = false;
        vertexQuadrics = KRArray<KRQuadric3d>();
        triangleQuadrics = KRArray<KRQuadric3d>();
        KRLogServer::userLog("Error processing D V+T");
        return 1;
    }
    freeUnkeptQuadrics();
    return 0;
}

int __Algo_Main_Base__::preLoop_calcAllCosts_storingVtxQ_only() {
    try {
        prepareCollapseData();
        vertexQuadrics.clear();
        vertexQuadrics.resize(vertexCount());
        // Sums each vertex's triangles directly, computing a triangle's plane again for each of
        // its corners in exchange for not storing it.
        runPhase(TASK_VERTEX_QUADRICS_DIRECT);
        runPhase(TASK_COLLAPSE_COSTS);
        fillCostQueue();
    } catch (const std::bad_alloc&) {
        vertexQuadrics = KRArray<KRQuadric3d>();
        KRLogServer::userLog("Error processing D Vonly");
        return 1;
    }
    freeUnkeptQuadrics();
    return 0;
}

int __Algo_Main_Base__::preLoop_calcAllCosts_noQuadricStorage() {
    try {
        prepareCollapseData();
        // Stores no quadrics at all; both ends of each edge are summed anew, which costs the most
        // time and the least memory.
        runPhase(TASK_COLLAPSE_COSTS_DIRECT);
        fillCostQueue();
    } catch (const std::bad_alloc&) {
        KRLogServer::userLog("Error processing D Vonly");
        return 1;
    }
    freeUnkeptQuadrics();
    return 0;
}

int __Algo_Main_Base__::doPreLoopInitializations(bool withPrePass) {
    KRAutoStopChrono chrono(chronos.init);
    m_quadricCache = false;
    // A limit of 0, a negative one or FLT_MAX turns the guard off, and maxEdgeLengthSq is then not
    // updated.
    edgeLengthGuard = maxEdgeLength > 0.0f && maxEdgeLength != FLT_MAX;
    if (edgeLengthGuard) {
        maxEdgeLengthSq = maxEdgeLength * maxEdgeLength;
    }
    normalDotEpsilon = 1e-15f;
    minNormalCosSq = kMinNormalCosSq;
    singularDetThreshold = 1e-5f;
    colorsActive = keepVertexColors && !vertexColors.empty() && vertexColors.size() == vertexCount();
    uvsActive = false;
    const double diagonal = getBBox().getDiameter();
    // Equals the triangle count over the squared diagonal, which cancels the mesh's scale in
    // func10: doubling all coordinates makes areas four times larger and this factor four times
    // smaller. A diagonal of 10 and 2000 triangles give 20.
    areaWeight = static_cast<float>(1.0 / (diagonal * diagonal / triangleCount()));
    if (keepUVs && cornerUVs.size() == cornerVertices.size() && hasValidCornerUVs()) {
        uvsActive = true;
        buildVtx2CornerCache_OnUVs();
    }
    // The corner lists are needed by everything below that walks a vertex's triangles, so they are
    // rebuilt when their size does not match the corners.
    if (cornerNextCorner.size() != cornerVertices.size()) {
        buildVtx2CornerCache();
    }
    buildVtxFlags();
    if (uvsActive) {
        calcUVsOnBordersFlags();
    }
    if (withPrePass && prePassWanted()) {
        // The pre-pass has a step of its own, before the costs' step.
        runMatchingPrePass();
        progressBar->startNextStep();
    }
    // Starting at 1 means "not done yet". Level 3 falls back to vertex quadrics and then to no
    // storage, level 2 skips the first attempt, and level 1 goes straight to the last.
    int result = 1;
    if (preLoopStorage == 3) {
        result = preLoop_calcAllCosts_storingVtxQTriQ();
    }
    if (result != 0 && preLoopStorage >= 2) {
        result = preLoop_calcAllCosts_storingVtxQ_only();
    }
    if (result != 0 && preLoop_calcAllCosts_noQuadricStorage() != 0) {
        // No lighter way is left.
        throw std::bad_alloc();
    }
    if (recordOperations) {
        operations.clear();
        operations.reserve(vertexCount());
    }
    return 0;
}
