#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KR3DShape.h"

// A free-standing chain of 3D points that a scene object can hold like a
// mesh (curve nodes of imported files become polylines). A closed polyline
// joins its last point back to its first, which is not repeated.
//
// The shape part (scene object, channel) is never copied or exchanged: every
// polyline, a copy included, starts in no scene.
class KRPolyline : public virtual KR3DShape {
    KR_TYPED_DECLARE();

public:
    KRPolyline() = default;
    KRPolyline(const KRPolyline& other);
    KRPolyline& operator=(const KRPolyline&) = delete;
    ~KRPolyline() override;

    // Empties the points (storage kept) and opens the polyline.
    void clear();
    void swap(KRPolyline& other);
    void copy(const KRPolyline& other);
    // A closed polyline becomes an open one describing the same path: the
    // first point is repeated at the end. False, nothing changed, when it is
    // already open.
    bool makeWithoutClosureFlag();

    KRArray<KRVec3f> points;
    bool closed = false;
};
