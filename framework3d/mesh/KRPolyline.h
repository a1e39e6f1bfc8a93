#pragma once

#include "KR3DShape.h"
#include "KRArray.h"
#include "KRVec3f.h"

// A free-standing chain of 3D points, open or closed, that a scene object
// can hold like a mesh. Closed: the last point joins back to the first,
// which is not repeated. No operation here copies or exchanges the shape's
// scene-object link.
class KRPolyline : public virtual KR3DShape {
    KR_TYPED_DECLARE();

public:
    KRPolyline() = default;
    KRPolyline(const KRPolyline& other) : KRTyped(other), KR3DShape(), points(other.points), closed(other.closed) {}
    KRPolyline& operator=(const KRPolyline&) = delete;
    ~KRPolyline() override;

    void clear();
    void swap(KRPolyline& other);
    void copy(const KRPolyline& other);
    // A closed polyline becomes an open one through the same points (the
    // first point appended); false, unchanged, when it is open already.
    bool makeWithoutClosureFlag();

    KRArray<KRVec3f> points;
    bool closed = false;
};
