#pragma once

#include "algo/refmesh/KRRefMeshExtractedCurve.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRIncrFlagArray.h"
#include "framework/core/KRStringC.h"
#include "framework3d/mesh/KRMesh.h"

class KRAutoRetopoAlgo;
class KRChrono;
class KRProgressBar;
class KRSetMeshMapOptions;
struct ARA_SubMeshData;

// Turns the caller's input mesh into the working reference mesh the remesher
// works on and keeps what the remesher reads afterwards (the feature curves,
// the quad target of the split into parts, the mirror plane positions).
//
// One builder belongs to one remesher, which creates it on first use, sets
// retopoAlgo and progressBar, and reuses it from run to run: the settings
// stay as last written (the driver rewrites its own before every run; the
// others keep the defaults below). Everything runs on the caller's thread;
// only the decimation it calls starts worker threads, and joins them before
// returning.
class KRRefMeshBuilder {
public:
    KRRefMeshBuilder() = default;
    KRRefMeshBuilder(const KRRefMeshBuilder&) = delete;
    KRRefMeshBuilder& operator=(const KRRefMeshBuilder&) = delete;

    // Debug export of the conversion steps: off, whatever the step.
    bool MustExportConvertStep(int step) const;
    void ExportConvertStep(const KRStringC& name, const KRMesh& mesh, int step, KRChrono* total, KRChrono* local,
                           int count) const;
    // Reading the settings from the application's parameters is disabled:
    // it logs so and changes nothing.
    void setInputsFromAppParams(bool unused);

    // Merges the polygon groups on the two sides of every short border chain
    // that meets two straight, continuing borders nearly at right angles
    // (the seams CAD models cut narrow faces with), renumbering the groups
    // by connected component. Only the polygon-group map changes; a mesh
    // without one is left alone.
    static void doSmartMergeCADFacesGroups(KRMesh& mesh);

    // ---- Per-part operations of the remesher (defined with the remesher's
    // part record, which links to this library) ----
    // Cuts the part mesh along its enabled interpolating curves (kinds 1 and
    // 2) and leaves in each such curve's output-mesh form the chain of part
    // vertices it now runs along, marked valid. Always 1.
    int cutRefMeshWithInterpolatingCurves(ARA_SubMeshData& part);
    // Splits the part-mesh edges that join two constraint vertices (of
    // interpolating curves, borders or, with symAxis "X", "Y" or "Z", the
    // symmetry plane) without being a constraint edge, and the triangles
    // whose three edges are constraint edges, then relaxes the new vertices
    // only. False when no conflict was found and the mesh is unchanged.
    bool densifyAroundInterpConstraintIncompatibilities(ARA_SubMeshData& part);

    // The category of every map the builder installs with options.
    static const KRSetMeshMapOptions& s_refMeshBuilderCategory();

    // ---- The pipeline (KRRefMeshBuilderPipeline.cpp) ----
    // What the build answers; the remesher turns it into its run's outcome.
    enum class BuildOutcome { kDone, kAborted };
    // Turns inputMesh into the working reference mesh workMesh: triangles,
    // decimation to the vertex budget, clean-up, border and flat-triangle
    // repairs, densification, symmetry, denoising and the feature curves.
    // With swapInput the input is consumed (it receives workMesh's previous
    // content), otherwise copied. BuildOutcome::kAborted when the progress bar asked
    // to stop. Memory exhaustion propagates as std::bad_alloc, with the
    // progress levels closed.
    BuildOutcome buildRefMeshForAlgo(KRMesh& workMesh, KRMesh& inputMesh, bool swapInput);

    // ---- Base target edge length and decimation (KRRefMeshBuilderDecimation.cpp) ----
    // Fills a tel that is exactly 0: from the frozen border spacing with
    // freezeBorders (or for a partial remeshing), else targetEdgeLength when
    // positive, else sqrt(area / quadCount), meshArea caching the area.
    // depth 0 alone lets a frozen-border mesh of more than 1000000 vertices
    // fall back to the area rule with a reduced quad count.
    static void updateBaseTEL(float& tel, bool freezeBorders, bool partial, bool partialAsWhole, int quadCount,
                              float targetEdgeLength, const KRMesh* mesh, float& meshArea, int depth);
    // The quad count used for lengths of large meshes: at least 3000, and
    // counts from 8000 on compressed towards 12000.
    static int reducedQuadCountForLargeMeshes(int quadCount);
    // The working mesh's vertex budget for quads quads: perQuad vertices a
    // quad, rounded, within [floor, ceiling]; the ceiling when quads is
    // not a positive finite count.
    static int workingVertexBudgetFor(double quads, float perQuad, int floor, int ceiling);
    // The budget of a build on the triangles tri whose base length is tel:
    // the quads that length asks of tri's area (the quad count asked, in
    // the plain mode), or the ceiling when the size field follows another
    // density (vertex colours).
    int workingVertexBudgetOf(const KRMesh& tri, float tel) const;
    // Decimates the triangle mesh src into dst (possibly the same mesh) to
    // 2, 1.5 (mode 2) or 1 (other modes) times workingVertexBudget vertices,
    // open borders locked, creases and group borders sliding.
    void DECIMATE_RefMesh(KRMesh& dst, KRMesh& src, int mode);
    // The vertex target of the first decimation (mode 2): 1.5 times the
    // working budget.
    int firstDecimationTarget() const;

    // ---- Clean-up and repairs ----
    // Duplicated faces (pass 0), null edges, non-manifold items, small holes
    // and two-edge vertices; the mesh leaves as triangles. tel: the base
    // length of a partial remeshing's hole limits (0: none).
    void CLEAN_RefMesh_TOPOLOGY(KRMesh& mesh, float tel, int pass);
    // Delaunay flips off the feature edges, then relaxation of the
    // T-junctions of flat triangles with the feature vertices locked.
    void FIX_FLAT_TRIANGLES(KRMesh& mesh);
    // Flip passes and up to four iterations of edge splits at the base
    // length; the feature edges are never flipped and keep their shape.
    void densifyRefMesh(KRMesh& mesh, int iterations, float area);
    // The crease curves back into the hard-edge map, then both repairs.
    void fix_Bad_PG_EC_NewJune17(KRMesh& mesh, float edgeLength);
    // Slivers whose polygroup disagrees with their surroundings take a
    // neighbour's polygroup; the hard edges they leave inside one polygroup
    // are cleared.
    void fix_Bad_PG_EC_NewJune17_onFlatTri(KRMesh& mesh, float edgeLength);
    // Small, ragged face groups merge into a large neighbouring polygroup.
    void fix_Bad_PG_EC_ByGroupAnalysis(KRMesh& mesh);

    // ---- Feature curves (KRRefMeshBuilderCurves.cpp) ----
    static constexpr int kCurveRemap = 1;
    static constexpr int kCurveRemapAfterSplits = 2;
    static constexpr int kCurveFlagOnly = 4;
    static const KRStringC s_extCrvOrigVtxIndMapId;
    // The creases of the hard-edge map become crease curves (feature state
    // 0 to 1).
    void convertECMapToCurves(KRMesh& mesh);
    // Remaps the curves to the mesh's vertices through "ExtCrv_origVtxInd"
    // (kCurveRemap, kCurveRemapAfterSplits) or only flags their edges
    // (kCurveFlagOnly); edgeFlags may be null.
    void updateExtractedCurves(KRMesh& mesh, int mode, KRBoolArray* edgeFlags);
    // The crease curves go back into the hard-edge map (feature state 1 to
    // 0); with removeConverted they leave extractedCurves.
    void convertECCurvesToECMap(KRMesh& mesh, bool removeConverted);
    // Per-edge feature flags: polygroup borders, creases and mesh borders as
    // asked (mesh borders only with the polygroup borders). Released (empty)
    // for a mesh that is not a triangle mesh or when nothing is asked.
    void extract_PGBorders_EC_MeshBorders_AsEdgeFlags(KRMesh& mesh, KRBoolArray& edgeFlags, bool withPolygroupBorders,
                                                      bool withCreases, int curveUpdateMode, bool withMeshBorders);
    // The held curves become the crease curves then the polygroup-border
    // curves of the mesh; their vertices and every feature edge are flagged.
    void extract_PGBorders_EdgeCrease_AsCurves(KRMesh& mesh, KRBoolArray& vertexFlags, KRBoolArray& edgeFlags);
    // ORs in the end vertices of the polygroup borders and of the mesh's
    // hard edges.
    void extract_PGBorders_EC_Borders_AsVtxFlags(KRMesh& mesh, KRBoolArray& vertexFlags);

    // ---- Bindings (set by the remesher at creation) ----
    KRAutoRetopoAlgo* retopoAlgo = nullptr;
    // Null at the start of a build: the shared progress bar is taken and kept.
    KRProgressBar* progressBar = nullptr;

    // ---- Settings ----
    // Compared with "P".
    KRStringC symAxis;
    // Mirror planes through the centre of the mesh's box instead of the origin.
    bool symLocal = true;
    // The phases after the build scale with the working mesh, so its vertex
    // budget follows the quads asked: workingVerticesPerQuad vertices a
    // quad, no fewer than minWorkingVertexCount (the curvature, the hard
    // edges and the thin features need their samples whatever the count)
    // and no more than decimationTargetVertexCount.
    int decimationTargetVertexCount = 50000;
    float workingVerticesPerQuad = 1.6f;
    int minWorkingVertexCount = 8000;
    int targetQuadCount = 0;
    // 0 or less: unset.
    float targetEdgeLength = -1.0f;
    // Cancels the special cases of partial remeshing.
    bool partialAsWhole = false;
    bool freezeBorders = false;
    // Truncated to an int: the mode of the frozen-border vertex flags.
    float freezeBordersMode = 0.0f;
    // 0 or less: 1.6 times decimationTargetVertexCount (the largest
    // budget: a coarse input must reach its base length whatever the
    // quads asked).
    int densifyMaxVertexCount = -1;
    // 0: no densification; -1: 4 iterations.
    int densifyIterations = 4;
    bool usePolygroups = true;
    bool useHardEdges = true;
    bool keepDecimatedCopy = false;
    bool autoDetectHardEdges = true;
    // Radians (30 degrees).
    float hardEdgeAngle = 0.5236f;
    bool uvSeamsAsHardEdges = false;
    // Denoising runs when above 0.
    float denoiseStrength = 0.5f;
    // The builder's own bound of the decimation's threads; -1 none.
    int maxThreadCount = -1;
    bool exportConvertSteps = false;

    // ---- Working state and results ----
    bool buildStarted = false;
    bool isPartialRetopo = false;
    bool hardEdgesActive = false;
    // 0 or less: not computed yet.
    float meshArea = -1.0f;
    // The vertex budget of the last build's decimations and densification.
    int workingVertexBudget = 50000;
    // Where the creases are held: -1 nowhere, 0 in the hard-edge map, 1 in
    // extractedCurves.
    int featureState = -1;
    int topologyFixCount = -1;
    int densifySplitCount = -1;
    // Plane position used for the X, Y and Z planes.
    float mirrorPlanes[3] = {0.0f, 0.0f, 0.0f};
    KRArray<KRRefMeshExtractedCurve> extractedCurves;
    int curvesVertexCount = 0;
    KRMesh decimatedMesh;
    KRMesh meshWithUVs;
    // The finer surface the working mesh was decimated or denoised from
    // (positions and triangles only: the triangulated input, or for an input
    // far above the budget what the decimation's pre-pass left of it), which
    // the result's vertices are projected onto, and how far a vertex may move
    // onto it; empty when the build neither decimated nor denoised.
    KRMesh projectionMesh;
    float projectionDistance = 0.0f;

private:
    // Pieces of the pipeline.
    struct BuildLevels;
    // The manifold repair of the clean-up, reporting to progressBar.
    int makeManifold(KRMesh& mesh) const;
    BuildOutcome buildDecimationLevel(KRMesh& workMesh, BuildLevels& levels);
    void prepareTriangles(KRMesh& tri, KRMesh& workMesh, float& tel);
    // A copy of tri's surface as projectionMesh when the build decimates or
    // denoises it.
    void keepProjectionMesh(const KRMesh& tri);
    void seamsAndRepairs(KRMesh& workMesh, float tel);
    void earlyDenoising(KRMesh& workMesh);
    bool symmetryStep(KRMesh& workMesh);
    void finalStep(KRMesh& workMesh, bool mirrored);
    void finalDenoising(KRMesh& workMesh, KRBoolArray& featureEdges);
    // Pieces of the feature curves.
    void chainsToCurves(KRArray<KRRefMeshExtractedCurve>& out, const KRMesh& mesh, const KRBoolArray& edgeFlags,
                        unsigned char curveFlags) const;
    void installCurveVertexMap(KRMesh& mesh);
    void remapCurves(KRMesh& mesh, int mode, KRBoolArray* edgeFlags);
};

// The decimation's thread limit: the builder's own, bounded by the
// remesher's "MaxThreadCount" setting when both are positive; -1 for none.
int __getMaxThreadCount(const KRRefMeshBuilder& builder);
// The vector of the longest edge of triangle t (ties go to the later edge of
// B - A, C - B, A - C).
void getFlatTriDir(KRVec3f& dir, int t, const KRArray<int>& corners, const KRStaticArray<KRVec3f>& positions);
// Flags the mesh edge between every two consecutive vertex items of curve.
void _setECMapFlagsFromECCurves(KRBoolArray& edgeFlags, const KRRefMeshExtractedCurve& curve, const KRMesh& mesh);
// Links a and b by their edge (edge1; edge2 = -1), or by the shortest path of
// two edges through middleVertex (ties: the first found), or by nothing
// (both -1, middleVertex untouched). marks and edgeToNeighbour hold one
// entry per vertex and are the caller's scratch.
void find1or2EdgeLink(int& edge1, int& edge2, int& middleVertex, int a, int b, KRIncrFlagArray<int>& marks,
                      KRArray<int>& edgeToNeighbour, const KRArray<int>& edges,
                      const KRArrayByBlocs<int>& vertexToEdges, const KRStaticArray<KRVec3f>& positions);
