#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRLine_d;
class KRMesh;
class KRMeshTopoCache;

// Moves points that lie on a reference mesh by a displacement without
// leaving its surface: the point walks across faces along the displacement's
// tangential part, bending its direction at each crossed edge, for the
// length of that part, and stops at a border or a non-manifold edge. Points
// on feature edges slide along the feature curve and stop at its ends and
// junctions. A point's place is a vertex, edge or face of the reference mesh
// (a KRTopoItem) plus its position; both follow the walk. Faces are walked by
// the reference mesh's own layout (triangles, quads or n-gons).
//
// An algorithm object: startMovePoints on a reference mesh, any number of
// movePoint calls, endMovePoints (or destruction). The reference mesh must
// not change in between: the tables gathered at the start point into it.
class KRMoveOnRefMeshAlgo {
public:
    // The reference mesh's tables, gathered once.
    struct MoveWorkData {
        const KRMeshTopoCache* cache;
        const KRArray<KRVec3f>* positions;
        const KRArray<int>* corners;
        const KRArray<int>* cornerToEdge;
        const KRArrayByBlocs<int>* vertexToCorners;
        const KRArrayByBlocs<int>* vertexToEdges;
        const KRArrayByBlocs<int>* edgeToCorners;
        const KRArray<KRVec3f>* faceNormals;
        // Null when feature edges are not followed.
        const KRBoolArray* featureFlags;
    };

    KRMoveOnRefMeshAlgo();
    ~KRMoveOnRefMeshAlgo();
    KRMoveOnRefMeshAlgo(const KRMoveOnRefMeshAlgo&) = delete;
    KRMoveOnRefMeshAlgo& operator=(const KRMoveOnRefMeshAlgo&) = delete;

    // Builds the reference mesh's normals and topology caches (and with
    // followFeatureEdges its feature flags when none are given) and keeps
    // pointers to them.
    void startMovePoints(const KRMesh* reference);
    void endMovePoints();
    // Walks the point at position on item by displacement. False, with
    // position and item unchanged, for an item that is no vertex, edge or
    // face, a displacement along the start normal, a reference mesh of
    // another type, or a start face whose edges the walk does not cross;
    // true otherwise (a stop at a border included).
    bool movePoint(KRTopoItem& item, KRVec3f& position, const KRVec3f& displacement);

    const KRMesh* refMesh;
    // True: the walk ends when the length walked reaches the tangential
    // length; false: when the straight distance from the start reaches the
    // displacement's length.
    bool measureAlongPath;
    bool followFeatureEdges;
    // Per edge of the reference mesh; null: the feature-curves cache's.
    const KRBoolArray* featureEdgeFlags;
    MoveWorkData* workData;
};

// Closest points of a line and a segment: tLine along the line's unit
// direction, tSegment as the fraction from a to b. 3, nothing written, when
// they are parallel; 1 otherwise.
int myCalcLineSegmentNearestPoints(double& tLine, double& tSegment, const KRLine_d& line, const KRVec3f& a,
                                   const KRVec3f& b);
// The point of the line ahead of point's foot at distance from point; false
// when the line passes farther than distance.
bool getPointOnLineAtDistanceFromPt(KRVec3f& out, const KRVec3f& point, const KRLine_d& line, float distance);
