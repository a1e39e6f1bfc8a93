#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/io/fbx/KRFbxObject.h"

// A curve geometry of an FBX scene: a NURBS curve ("NurbsCurve": order,
// control points x, y, z, w, knot vector) or a line ("Line": points x, y, z).
// A NURBS curve is tessellated into a line: each span between distinct
// knots of its valid range sampled at a fixed number of steps, rational
// points divided by their weight.
class KRFbxCurve : public KRFbxObject {
public:
    KRFbxCurve(KRFbxScene& scene, KRFbxElement* element);

    bool isNurbs() const { return getSubClass() == "NurbsCurve"; }
    // The points of the line (x, y, z each), the curve tessellated with
    // stepsPerSpan samples per span; false (out empty) for a curve whose
    // order, knots or points do not fit together or hold no finite point.
    bool tessellate(int stepsPerSpan, KRArray<double>& out) const;
    // The line's own points (x, y, z each); false when not whole triples.
    bool getLinePoints(KRArray<double>& out) const;
};
