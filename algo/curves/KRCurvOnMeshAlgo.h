#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;
class KRMeshTopology;
class KRMeshUVs;

// Curves traced on one mesh: the projection of polylines onto it as sparse
// curves, the conversion of sparse curves into contiguous ones (snapping, face
// walk and shortest edge paths), plane sections, curves extracted from tube
// parts and polyline files.
//
// Short-lived: callers create it on the stack, set the public settings, run
// one operation and drop it. It owns nothing; results go into the caller's
// arrays (appended). Operations build the mesh's caches on demand, so they
// must not run concurrently with other users of the mesh.
//
// Host curves are outside input: points that are not finite and items that
// name nothing of the traced mesh are dropped (with a user-log line) before
// anything uses them; every walk and search is bounded, so a curve that
// cannot be traced is split or dropped, never looped on.
class KRCurvOnMeshAlgo {
public:
    // Options of the projection; no constructor, callers fill all four.
    struct ProjectOptions {
        // The projected position of each point (else its input position).
        bool keepProjectedPos;
        // Snap each projected point to the nearest vertex of its face within
        // reach; honoured on triangle meshes only (cleared on others).
        bool snapToFaceVertex;
        float sqrSnapDist;
        // Set by every caller, read by nothing.
        bool reservedSwitch;
    };

    KRCurvOnMeshAlgo() = default;

    void setMesh(const KRMesh* m) { mesh = m; }
    // snapDist = factor times the diameter of the mesh's box (factor alone
    // when tracing in UVs), at least minimum. Nothing without a mesh.
    void setSnapDist3DFromBBox(float factor, float minimum);

    // ---- Projection of polylines ----
    // Appends the projection of one polyline: per kept point its position,
    // the face it fell on, its item (that face, or the snapped vertex) and,
    // when indices holds one entry per point, its index. Points farther than a
    // fortieth of the mesh's box diagonal, and points that are not finite, are
    // dropped. A polyline whose last point repeats its first is closed: its
    // projection ends with a copy of its first projected point.
    static void projectCurveOnMesh(KRCurvOnMesh& out, const KRStaticArray<const KRVec3f>& points,
                                   const KRStaticArray<const int>& indices, const KRMesh& mesh,
                                   ProjectOptions& options);
    // out takes in's count (existing entries kept and appended to); each
    // curve is projected with its points and point tags.
    static void projectCurvesOnMesh(KRArray<KRCurvOnMesh>& out, const KRArray<KRCurvOnMesh>& in, const KRMesh& mesh,
                                    ProjectOptions& options);
    // One polyline per bloc, no indices.
    static void projectCurvesOnMesh(KRArray<KRCurvOnMesh>& out, const KRArrayByBlocs<KRVec3f>& polylines,
                                    const KRMesh& mesh, ProjectOptions& options);

    // ---- Conversion into contiguous curves ----
    // Appends the contiguous curves of a sparse curve on the mesh: between
    // consecutive points every edge crossing is inserted; where two points
    // cannot be joined the curve is split.
    void convertToContiguousCurves(KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve);
    // The traced topology and positions for triangle and quad meshes.
    template <typename Adapter>
    void __convertToContiguousCurves(Adapter adapter, KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve);
    template <typename Adapter, typename Position>
    void __convertToContiguousCurves(Adapter adapter, KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve,
                                     const KRMeshTopology* topology, KRStaticArray<const Position> positions);
    // Pulls the points of a path onto the segment [a, b] of the 3D mesh: with
    // moveAll false every point must lie within the threshold (the mean
    // length of the edges around the vertex items among itemA and itemB, 0
    // when neither is one), else false at the first that does not; with
    // moveAll true only the points within it move. A point whose nearest
    // point on the segment is one of its ends stays where it is. Only
    // positions change.
    bool projectOnCurveSegment(KRArray<KRVec3f>& path, const KRVec3f& a, const KRVec3f& b, const KRTopoItem& itemA,
                               const KRTopoItem& itemB, bool moveAll) const;

    // ---- Shortest edge paths ----
    // The edge path from (fromItem, from) to (toItem, to) on the mesh (or its
    // current UV set with useUVs); false on a quad mesh and when no path
    // exists within the search bound.
    bool findPathBetweenPoints_Dijkstra(KRArray<int>& edges, KRArray<float>& params, KRArray<KRVec3f>& positions,
                                        KRArray<int>& faces, const KRTopoItem& fromItem, const KRVec3f& from,
                                        const KRTopoItem& toItem, const KRVec3f& to) const;

    // ---- Plane sections ----
    // Appends the section of the mesh by the plane through point that holds
    // dir and inPlane, walked from startFace across the edges the plane cuts
    // until it returns to the start face (the curve then ends with a copy of
    // its first point), reaches a border or meets a face it already crossed.
    // Nothing with useUVs, for a start face the mesh does not hold or for
    // input that is not finite.
    void buildCurvFromPointOnMeshAndDirOnPlane(KRContiguousCurvOnMesh& curve, int startFace, const KRVec3f& point,
                                               const KRVec3f& dir, const KRVec3f& inPlane);
    template <typename Adapter>
    void __buildCurvFromPointOnMeshAndDirOnPlane(Adapter adapter, KRContiguousCurvOnMesh& curve, int startFace,
                                                 const KRVec3f& point, const KRVec3f& dir, const KRVec3f& inPlane);

    // ---- Curves of tube-shaped parts ----
    // Each chart that is a closed quad tube (every vertex with four edges) or
    // a capped one (two poles, every other vertex with four edges) gives one
    // bloc: the centres of its cross-section rings in ring order, and one
    // radius. With removeExtractedParts the faces of every accepted chart are
    // removed from the mesh.
    static void extractCurvesFromMesh(KRArrayByBlocs<KRVec3f>& curves, KRArray<float>& radii, KRMesh& mesh,
                                      bool removeExtractedParts);
    // Diagonal of the box of both vertices of every listed edge.
    static float getEdgeLoopBBoxSize(const KRArray<int>& edges, const KRMesh& mesh);
    // Mean of the listed vertices' positions (NaN for an empty list).
    static KRVec3f getSectionCenter(const KRArray<int>& vertices, const KRStaticArray<const KRVec3f>& positions);

    // ---- Polyline files (".pol") ----
    // Appends the points of one file. False, nothing appended, for an empty
    // path, a file that cannot be opened and a file refused as malformed
    // (too many points, or a coordinate that is not a finite float), the
    // last with a user-log line.
    static bool extractCurveFromPolFile(KRArray<KRVec3f>& points, const KRStringC& path);
    // Reads the series prefix001.pol, prefix002.pol, ...: count -1 reads up
    // to the first missing file (at most 999), count >= 1 reads files 1 to
    // count. Appends one bloc per polyline of at least two points.
    static void extractCurvesFromPolFiles(KRArrayByBlocs<KRVec3f>& curves, const KRStringC& prefix, int count);
    // Deletes prefix001.pol, prefix002.pol, ... up to the first name that is
    // not a file. Only these exact names are touched.
    static void deleteAllPolFiles(const KRStringC& prefix);
    // The name of file index of a series.
    static KRStringC polFileName(const KRStringC& prefix, int index);

    // The mesh's current UV set when curves can be traced in it (one UV
    // corner per mesh corner, each naming one of its coordinates), given the
    // mesh's type first; null otherwise.
    static const KRMeshUVs* getTraceableUVs(const KRMesh& mesh);

    // ---- Settings ----
    bool snapToVertices = true;
    float epsilon = 1e-5f;
    float snapDist = 5e-6f;
    bool dijkstraOnly = false;
    bool projectOnSegment = false;
    bool keepFacePoints = false;
    const KRMesh* mesh = nullptr;
    bool useUVs = false;
};

// Tests the last segment of a contiguous curve being built in separate
// arrays: across a face, each end on an edge or at a vertex must touch that
// face; a segment along an edge passes. positions is not read.
bool checkLastItemIntegrity(KRArray<int>& edgeIndices, KRArray<float>& edgeParams, KRArray<KRVec3f>& positions,
                            KRArray<int>& faceIndices, const KRMeshTopology* topology);
// The point of an edge nearest to point, clamped to the edge, and its
// parameter.
void getPosOnEdge(KRVec3f& position, double& t, int edge, const KRVec3f& point, const KRArray<int>& edgeVertices,
                  const KRStaticArray<const KRVec3f>& positions);
void getPosOnEdge(KRVec3f& position, double& t, int edge, const KRVec3f& point, const KRArray<int>& edgeVertices,
                  const KRStaticArray<const KRVec2f>& positions);
// Length of a path between two curve points: from the first point through
// the path to the second, the last leg left out when toItem is a vertex (the
// path then ends at it).
float calcPathLength(const KRArray<KRVec3f>& path, const KRTopoItem& fromItem, const KRVec3f& from,
                     const KRTopoItem& toItem, const KRVec3f& to);
