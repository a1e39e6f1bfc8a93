#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRVec3f.h"

class KRMesh;
class KRMeshTopology;

// A curve lying on a mesh as an unbroken chain of points: every two
// consecutive points lie on the closure of one common face (or on one common
// mesh edge), so the curve can be followed face by face and the mesh can be
// cut along it. Plain value type, stored in KRArray.
//
// Point encoding (edges are those of the topology cache, edge e joining the
// vertices edges[2e] and edges[2e+1]):
// - at a mesh vertex v: an edge incident to v with parameter exactly 0 when v
//   is the edge's first vertex, exactly 1 when it is the second;
// - inside an edge: that edge, parameter strictly between 0 and 1;
// - inside a face: edge -1, parameter 0.
// A closed curve carries no flag: its last point repeats its first one.
//
// Counts: one edge index and parameter per point, one face index per segment
// (-1 for a segment that runs along a mesh edge); positions and sourceIndices
// are each empty or one entry per point.
class KRContiguousCurvOnMesh {
public:
    KRContiguousCurvOnMesh() = default;

    // Empties the five arrays, keeping their capacity.
    void clear();
    void swap(KRContiguousCurvOnMesh& other);
    // Room for n points (n at least 1) and n - 1 segments; sourceIndices is
    // not touched.
    void reserve(int n);

    // A curve whose two ends lie inside the face that both its first and its
    // last segment cross is re-seated to start and end at the point where it
    // leaves that face first, one point shorter. False for fewer than two
    // points; true otherwise, changed or not.
    bool handleContiguousCurvClosure();
    // The counts, and with a topology that every segment is contiguous on it
    // (an edge or face index the topology does not hold fails). Never changes
    // the curve; may build the topology cache. The flags have no effect.
    bool checkIntegrity(const KRMeshTopology* topology, bool unused1, bool unused2) const;
    // Length of the polyline through positions from point from to point to
    // (the range is clipped to the points held); 0 when from >= to.
    float getPartLength(int from, int to) const;
    void logCurve(const KRMesh& mesh, const KRStringC& title) const;

    int getNumPoints() const { return static_cast<int>(edgeIndices.size()); }

    KRArray<KRVec3f> positions;
    KRArray<int> edgeIndices;
    KRArray<float> edgeParams;
    KRArray<int> faceIndices;
    // Per point, the index of the source point it stands for (-1 for points
    // added between source points); empty when the source had none.
    KRArray<int> sourceIndices;

private:
    void removeLastPoint();
};

// Whether vertex is one of the two vertices of edge.
bool vertexInIsEdge(int vertex, int edge, const KRArray<int>& edgeVertices);
// The vertex an (edge, parameter) pair stands for: the edge's first vertex for
// a parameter of exactly 0, its second for exactly 1, else -1 (also for edge
// -1).
int getVtx(int edge, double t, const KRArray<int>& edgeVertices);
int getVtx(int edge, float t, const KRArray<int>& edgeVertices);
// Encodes vertex as a curve point: edge = the first edge of its
// vertex-to-edges block, t = 0 when the vertex is that edge's first vertex,
// else 1. False, with edge -1 and t 0, for a vertex without edges.
bool defineVtxAsEdgAndT(int* edge, double* t, int vertex, const KRArrayByBlocs<int>& vertexToEdges,
                        const KRArray<int>& edgeVertices);
