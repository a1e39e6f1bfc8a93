#pragma once

#include "framework/core/KRStringC.h"
#include "framework/math/KRVec3f.h"

class KRMesh;

// Makes a mesh mirror-symmetric across an axis-aligned plane (X, Y or Z equal
// to an offset): keeps one half (the source half), moves the vertices next
// to the plane onto it, cuts the other half away and, unless asked to cut
// only, appends the mirrored copy of the source half welded to it along the
// plane (on-plane vertices are shared). Vertex maps, face maps and hard edges
// follow the edit; after a full mirror the mirror pairs of vertices and faces
// are declared to the mesh's symmetry cache.
//
// An algorithm object, one per axis: construct, setMesh, set the fields (or
// call the setters and side choosers), doMirror, discard.
class KRMirrorAndWeldAlgo {
public:
    // What the source-side choice needs of a camera: where it looks and
    // which way is up.
    struct ViewAxes {
        KRVec3f viewDirection;
        KRVec3f upVector;
    };

    KRMirrorAndWeldAlgo();

    void setMesh(KRMesh* target) { mesh = target; }
    void setPlaneSnapThreshold(float threshold) { planeSnapThreshold = threshold; }
    // ratio times the mesh's bounding-box diameter; nothing without a mesh.
    void setPlaneSnapThresholdFromBBoxRatio(float ratio);
    // Mode 2 keeps the positive side, modes other than 0 and 1 the negative
    // one; modes 0 and 1 with a view pick the axis and side from the view's
    // right vector (0: the half it points into, 1: the other).
    void setMirrorSourceSide(int mode, const ViewAxes* view);
    // The more populated side of the plane is the source (ties: positive).
    void autoChoosePositiveOrNegativeAxisSide();
    // Pre-cut (when asked), then snapping, cut, mirror and weld. False
    // without a mesh or for a mesh type without faces to walk.
    bool doMirror();
    // Splits the edges that cross the plane at the plane.
    void doPreCutWithPlane();
    // The snapping, cut, mirror and weld for one topology adapter.
    template <typename Adapter>
    bool doMirror_Project(Adapter adapter);
    // Not provided: true.
    bool doMirror_Clip();

    KRMesh* mesh;
    bool preCut;
    // Plane normal: 0 X, 1 Y, 2 Z.
    int mirrorAxis;
    int sourceSideMode;
    bool cutOnly;
    bool planeAtBBoxCentre;
    bool useGivenPlaneOffset;
    float planeOffset;
    bool defineSymmetry;
    bool transferVertexMaps;
    bool transferFaceMaps;
    bool transferHardEdges;
    bool keepPositiveSide;
    // Share of a crossing edge's extent that decides which end moves onto
    // the plane.
    float projectEdgeRatio;
    // Distance along the axis within which a vertex is on the plane;
    // negative: not set yet (doMirror sets it from the bounding box).
    float planeSnapThreshold;
    // Output: the plane position the pre-cut used.
    float usedPlaneOffset;

private:
    // The plane position along the axis; a box centre closer to 0 than
    // zeroThreshold is 0.
    float planePosition(float zeroThreshold);
    float meshDiameter() const;
};

// "X", "Y" or "Z" for 0, 1 and 2; empty otherwise.
KRStringC _mirrorAxisStr(int axis);
