#pragma once

#include "framework/core/KRCounted.h"
#include "framework/core/KRTyped.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/scene/KRCutMeshCurvesCache.h"

class KRMesh;
struct ARA_SubMeshData;

// One curve constraint of the remesher: a guide curve of the user or a
// feature curve extracted by the reference-mesh builder, with the cached
// forms of the curve on the working reference mesh and on a part mesh.
//
// Kinds (curve.type): 0 a guide curve whose tangent the field follows near
// it; 1 a curve whose mesh edges the field follows; 2 as 1, its sharp edges
// also stopping the curvature neighbourhoods; 3 ignored by the field.
//
// Shared through KRCountedPtr; curves are never copied: the copy constructor
// makes a default curve (index -1, empty curve and caches).
class KRAutoRetopoCurv : public virtual KRTyped, public virtual KRCounted {
    KR_TYPED_DECLARE();

public:
    // Index of the curves extracted by the reference-mesh builder.
    static constexpr int kExtractedCurveIndex = -2;

    KRAutoRetopoCurv() = default;
    KRAutoRetopoCurv(const KRAutoRetopoCurv& other);
    KRAutoRetopoCurv& operator=(const KRAutoRetopoCurv&) = delete;
    ~KRAutoRetopoCurv() override;

    // Validates c on mesh into inputMeshCache (nothing once it is valid; a
    // copy when c already lies on mesh, else its projection). True when the
    // form is valid afterwards.
    bool validateCurvOnInputMesh(const KRMesh& mesh, const KRCurvOnMesh& c) const;
    // Makes the curve's form on the part mesh valid: for kind 0 the curve
    // validated on the working mesh is projected on the part mesh; the other
    // kinds keep what the cut along interpolating curves left in the form.
    void validateCurveForCalcVF(ARA_SubMeshData& part) const;
    // The items of the curve's form on the part mesh, made valid first: for
    // an interpolating curve the chain of part vertices that the cut of the
    // part along it left. The curve's own items and its form on the working
    // mesh name other meshes' vertices and faces.
    const KRArray<KRTopoItem>& partItems(ARA_SubMeshData& part) const;

    // The user curve it comes from (0, 1, ...), -2 for an extracted curve, -1
    // for a piece of an extracted curve.
    int curveIndex = -1;
    KRCurvOnMesh curve;
    mutable KRCutMeshCurvesCache inputMeshCache;
    // Filled by nothing in this system: the consumers that read it find it
    // empty.
    mutable KRCutMeshCurvesCache secondCurveCache;
};
