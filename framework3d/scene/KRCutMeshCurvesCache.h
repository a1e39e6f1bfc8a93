#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRContiguousCurvOnMesh.h"
#include "framework3d/mesh/KRCurvOnMesh.h"

class KRMesh;

// The three forms of one guide curve that the remesher needs: lying on the
// input mesh (points with the mesh item each lies on), as contiguous curves
// on the input mesh, and approximated on an output mesh. Each form is built
// on the first call of its validate operation and dropped by its invalidate
// operation; a validity flag, not emptiness, says whether a form is built.
// A built form stays valid whatever happens to the meshes: the owner
// invalidates it when a mesh changes.
//
// Projecting points onto a mesh and turning a curve into contiguous curves
// belong to the curves-on-mesh algorithm, which installs them here
// (installCurveAlgorithms). Until it does, a form that needs one of them is
// not built and stays not valid, so that a later call builds it; the copy of
// a curve that already lies on the mesh and the skipped projection need
// neither.
class KRCutMeshCurvesCache {
public:
    // What a projection onto a mesh is asked for.
    struct ProjectOptions {
        bool keepProjectedPositions = true;
        bool snapToFaceVertex = false;
        float sqrSnapDist = 0.0f;
        bool fourthSwitch = true;
    };
    // What a conversion into contiguous curves is asked for: the snap
    // distance is snapFactor times the mesh's box diameter, at least
    // snapMinimum.
    struct ConvertOptions {
        float snapFactor = 1e-6f;
        float snapMinimum = 1e-8f;
        bool facePointSwitch = false;
    };
    typedef void (*ProjectFunction)(KRCurvOnMesh& out, const KRCurvOnMesh& curve, const KRMesh& mesh,
                                    const ProjectOptions& options);
    typedef void (*ConvertFunction)(KRArray<KRContiguousCurvOnMesh>& out, const KRCurvOnMesh& curve, const KRMesh& mesh,
                                    const ConvertOptions& options);
    // Null functions remove them.
    static void installCurveAlgorithms(ProjectFunction project, ConvertFunction convert);

    KRCutMeshCurvesCache() = default;
    KRCutMeshCurvesCache(const KRCutMeshCurvesCache&) = delete;
    KRCutMeshCurvesCache& operator=(const KRCutMeshCurvesCache&) = delete;

    // All three forms emptied and not valid.
    void clear();
    void swap(KRCutMeshCurvesCache& other);

    // Builds the curve on the input mesh from the user curve when not valid:
    // a copy when the curve already lies on the mesh (item counts current,
    // at least one vertex item, only vertex and face items), else its
    // projection, snapping to face vertices within 1/3000 of the mesh's box
    // diameter. True when the form is valid afterwards.
    bool validateCurveOnInputMesh(const KRMesh& inputMesh, const KRCurvOnMesh& curve) const;
    void invalidateCurvOnInputMesh();
    // Converts whatever the curve on the input mesh holds, when not valid.
    bool validateContiguousCurvesOnInputMesh(const KRMesh& inputMesh);
    void invalidateContiguousCurvesOnInputMesh();
    // Projects the curve onto the output mesh without snapping, when not
    // valid; with skipProjection the form counts as built and keeps what it
    // held.
    bool validateApproxCurveOnOutputMesh(const KRMesh& outputMesh, const KRCurvOnMesh& curve, int skipProjection);
    void invalidateCurveOnOutputMesh();

    // curve := the points of contiguous with a normal each: on an edge the
    // edge's normal, inside a face the normal of the face of the segment that
    // starts there (zero without one), the last point the previous point's
    // (zero for a single point).
    static void setCurvFromContiguousCurvOnWorkingRefMesh(KRCurvOnMesh& curve, const KRContiguousCurvOnMesh& contiguous,
                                                          const KRMesh& mesh);
    // Projects curve onto mesh and converts it into curves, in one call,
    // touching no cache. False, curves untouched, without the algorithms.
    static bool buildContiguousCurvFromInputCurve(const KRMesh& mesh, KRArray<KRContiguousCurvOnMesh>& curves,
                                                  const KRCurvOnMesh& curve, bool facePointSwitch);

    // The options the cache asks for on a mesh.
    static ProjectOptions inputProjectOptions(const KRMesh& mesh);
    static ConvertOptions convertOptions(bool facePointSwitch);
    // max(factor x diameter, minimum): the conversion's snap distance.
    static float snapDistance(const KRMesh& mesh, const ConvertOptions& options);

    mutable KRCurvOnMesh curveOnInputMesh;
    mutable bool curveOnInputMeshValid = false;
    KRArray<KRContiguousCurvOnMesh> contiguousCurves;
    bool contiguousCurvesValid = false;
    KRCurvOnMesh approxCurveOnOutputMesh;
    bool approxCurveValid = false;
};
