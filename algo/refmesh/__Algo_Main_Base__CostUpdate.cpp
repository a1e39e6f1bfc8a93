/*
 * Recomputes collapse costs around a vertex t that an edge collapse has just changed, and leaves
 * the results as commit records in the thread's record. updateCostsAroundAfterEdgeCollapse has
 * buildLocalSubMesh number the vertices near t, gathers one quadric per local vertex, then lets
 * evaluateRingEdges price the edges. The quadrics are copied from vertexQuadrics when
 * m_quadricCache is set and summed from the marked triangles otherwise. func81 serves the vertices
 * beside moved corners, with quadrics summed straight from the mesh. Neither collapseData nor the
 * cost queue is written here.
 */
#include "algo/refmesh/__Algo_Main_Base__.h"

#include <cfloat>

namespace {

// Marks a vertex without a local position, so real positions must stay below 65535. localIndex has
// to hold this value for vertices not yet numbered, because buildLocalSubMesh tests for it.
constexpr unsigned short kNoLocalIndex = 0xFFFF;

}  // namespace

_ByVertexCommitData __Algo_Main_Base__::makeCommitRecord(int vertex, int target, float cost,
                                                         const KRVec3f& position) const {
    _ByVertexCommitData commit;
    commit.vertex = vertex;
    commit.target = target;
    commit.cost = cost;
    commit.bucket = costMgr.costToBucket(cost);
    commit.position = position;
    return commit;
}

void __Algo_Main_Base__::markTriangle(KR_PM_ByThreadData& record, int triangle) {
    // The bit keeps a triangle from entering markedTriangles twice, which would add its plane
    // twice to the local quadrics.
    if (!record.triangleMarks.getBit(triangle)) {
        record.triangleMarks.setBit(triangle);
        record.markedTriangles.push_back(triangle);
    }
}

void __Algo_Main_Base__::markTrianglesOf(KR_PM_ByThreadData& record, int vertex) {
    for (int c = vertexFirstCorner[vertex]; c >= 0; c = cornerNextCorner[c]) {
        // Corners are numbered three to a triangle, so corner 14 belongs to triangle 4.
        markTriangle(record, c / 3);
    }
}

// Lays out localVertices as t at 0, the n ring vertices at 1 to n, then the ring's further
// neighbours. The cost code tells these groups apart by position alone, so the order must hold.
// Lists that are already filled are reused, while the ring adjacency is rebuilt on each call.
void __Algo_Main_Base__::buildLocalSubMesh(KR_PM_ByThreadData& record, int t) {
    if (record.keptCorners.empty()) {
        getAdjCorners(record.keptCorners, t);
    }
    if (record.ringVertices.empty()) {
        getAdjVertices(record.ringVertices, t);
    }
    if (record.localVertices.empty()) {
        record.localVertices.push_back(t);
        record.localIndex[t] = 0;
        for (int r : record.ringVertices) {
            record.localIndex[r] = static_cast<unsigned short>(record.localVertices.size());
            record.localVertices.push_back(r);
        }
    }
    if (!m_quadricCache) {
        for (int c : record.keptCorners) {
            markTriangle(record, c / 3);
        }
    }
    record.m_ringAdjacency.clear();
    record.m_ringAdjacencyStart.clear();
    // The neighbours of the k-th ring vertex, counted from 1, lie in m_ringAdjacency from start[k
    // - 1] up to but not including start[k]. Neighbour counts of 5, 6 and 4 give the starts 0, 5,
    // 11 and 15, the last being pushed after the loop.
    for (int r : record.ringVertices) {
        record.m_ringAdjacencyStart.push_back(static_cast<int>(record.m_ringAdjacency.size()));
        getAdjVertices(record.m_neighbours, r);
        record.m_ringAdjacency.push_back(record.m_neighbours);
        for (int x : record.m_neighbours) {
            if (record.localIndex[x] != kNoLocalIndex) {
                continue;
            }
            record.localIndex[x] = static_cast<unsigned short>(record.localVertices.size());
            record.localVertices.push_back(x);
            if (!m_quadricCache) {
                markTrianglesOf(record, x);
            }
        }
    }
    record.m_ringAdjacencyStart.push_back(static_cast<int>(record.m_ringAdjacency.size()));
}

void __Algo_Main_Base__::updateCostsAroundAfterEdgeCollapse(KR_PM_ByThreadData& record, int t) {
    buildLocalSubMesh(record, t);
    const long long n = record.ringVertices.size();
    const long long firstRecord = record.commitData.size();
    // t and the ring get one record each in local order, so position m is found at firstRecord +
    // m. Starting at FLT_MAX lets the first lower edge cost win.
    for (long long i = 0; i <= n; ++i) {
        _ByVertexCommitData commit;
        commit.vertex = record.localVertices[i];
        commit.cost = FLT_MAX;
        record.commitData.push_back(commit);
    }
    record.m_localQuadrics.clear();
    if (m_quadricCache) {
        for (int x : record.localVertices) {
            record.m_localQuadrics.push_back(vertexQuadrics[x]);
        }
        evaluateRingEdges(record, firstRecord);
        return;
    }
    record.m_localQuadrics.resize(record.localVertices.size());
    KRQuadric3d plane;
    for (int triangle : record.markedTriangles) {
        func10(plane, triangle);
        for (int k = 0; k < 3; ++k) {
            // Corners outside the sub-mesh have no slot in m_localQuadrics and are passed over.
            const unsigned short local = record.localIndex[cornerVertices[3 * triangle + k]];
            if (local != kNoLocalIndex) {
                record.m_localQuadrics[local] += plane;
            }
        }
    }
    evaluateRingEdges(record, firstRecord);
}

void __Algo_Main_Base__::evaluateRingEdges(KR_PM_ByThreadData& record, long long firstRecord) {
    const long long n = record.ringVertices.size();
    for (long long k = 1; k <= n; ++k) {
        const int r = record.localVertices[k];
        const int begin = record.m_ringAdjacencyStart[k - 1];
        const int end = record.m_ringAdjacencyStart[k];
        for (int i = begin; i < end; ++i) {
            const int x = record.m_ringAdjacency[i];
            if (x == r || (uvsActive && isUVSeamExcluded(r, x))) {
                continue;
            }
            const unsigned short m = record.localIndex[x];
            // Position 0 is t and does not count as ring: the loop starts at 1, so an edge to t is
            // met only from r and must not be skipped. Between ring vertices 7 and 12 the edge is
            // priced at 7 and skipped at 12.
            const bool xInRing = m >= 1 && m <= n;
            // An edge between two ring vertices is evaluated once, from its
            // lower-index end.
            if (xInRing && r > x) {
                continue;
            }
            const KRQuadric3d q = record.m_localQuadrics[m] + record.m_localQuadrics[k];
            float cost = FLT_MAX;
            KRVec3f p;
            func12(cost, p, r, x, q);
            _ByVertexCommitData& ofR = record.commitData[firstRecord + k];
            if (cost < ofR.cost) {
                ofR = makeCommitRecord(r, x, cost, p);
            }
            // The same cost also competes for the other end if that is t or a ring vertex.
            // Positions above n have no record in this batch.
            if (m <= n) {
                _ByVertexCommitData& ofX = record.commitData[firstRecord + m];
                if (cost < ofX.cost) {
                    ofX = makeCommitRecord(x, r, cost, p);
                }
            }
        }
    }
}

// Collects the other two corners of each moved corner's triangle, without duplicates, and appends
// one record per active vertex among them. A vertex with no possible collapse still gets a record,
// with target -1 and cost FLT_MAX.
void __Algo_Main_Base__::func81(KR_PM_ByThreadData& record, const KRECVSOpDesc& desc) {
    KRArray<int>& around = record.m_otherNeighbours;
    around.clear();
    for (int c : desc.movedCorners) {
        for (const int w : {cornerVertices[nextCorner(c)], cornerVertices[prevCorner(c)]}) {
            if (around.find(w) < 0) {
                around.push_back(w);
            }
        }
    }
    for (int x : around) {
        if (!(vertexFlags[x] & VTX_ACTIVE)) {
            continue;
        }
        float cost = FLT_MAX;
        int target = -1;
        KRVec3f p;
        func82(x, cost, target, p);
        record.commitData.push_back(makeCommitRecord(x, target, cost, p));
    }
}

// Sums the quadrics from the triangles around each vertex instead of reading vertexQuadrics, so
// the result follows the present positions in either storage mode. When no neighbour beats
// FLT_MAX, target is -1 and position is left as it was.
void __Algo_Main_Base__::func82(int v, float& cost, int& target, KRVec3f& position) const {
    KRQuadric3d own;
    calcVertexQuadric(own, v);
    float best = FLT_MAX;
    target = -1;
    KRArray<int> neighbours;
    getAdjVertices(neighbours, v);
    for (int x : neighbours) {
        if (x == v || (uvsActive && isUVSeamExcluded(v, x))) {
            continue;
        }
        KRQuadric3d q = own;
        calcVertexQuadric(q, x);
        float c = FLT_MAX;
        KRVec3f p;
        func12(c, p, v, x, q);
        if (c < best) {
            best = c;
            target = x;
            position = p;
        }
    }
    cost = best;
}

void __Algo_Main_Base__::func31(KRVec3f& position, float& cost, int v, int t) const {
    KRQuadric3d q;
    if (m_quadricCache) {
        q = vertexQuadrics[v];
        q += vertexQuadrics[t];
    } else {
        calcVertexQuadric(q, v);
        // calcVertexQuadric adds to q, so after this second call q holds the sum for both ends, as
        // in the cached branch.
        calcVertexQuadric(q, t);
    }
    func12(cost, position, v, t, q);
}

// Recomputes the stored quadrics of the triangles in keptCorners from the present positions, so
// that list must be filled beforehand. vertexQuadrics is not touched.
void __Algo_Main_Base__::refreshTriangleQuadricsAround(const KR_PM_ByThreadData& record) {
    if (!m_quadricCache) {
        return;
    }
    for (int c : record.keptCorners) {
        func10(triangleQuadrics[c / 3], c / 3);
    }
}
