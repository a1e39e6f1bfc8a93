#pragma once

#include "KRArray.h"
#include "KRMesh.h"
#include "KRRefMeshExtractedCurve.h"
#include "KRStringC.h"

class KRAutoRetopoAlgo;
class KRChrono;
class KRProgressBar;
class KRSetMeshMapOptions;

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

    // The category of every map the builder installs with options.
    static const KRSetMeshMapOptions& s_refMeshBuilderCategory();

    // ---- Bindings (set by the remesher at creation) ----
    KRAutoRetopoAlgo* retopoAlgo = nullptr;
    // Null at the start of a build: the shared progress bar is taken and kept.
    KRProgressBar* progressBar = nullptr;

    // ---- Settings ----
    // Compared with "P".
    KRStringC symAxis;
    // Mirror planes through the centre of the mesh's box instead of the origin.
    bool symLocal = true;
    int decimationTargetVertexCount = 50000;
    int targetQuadCount = 0;
    // 0 or less: unset.
    float targetEdgeLength = -1.0f;
    // Cancels the special cases of partial remeshing.
    bool partialAsWhole = false;
    bool freezeBorders = false;
    // Truncated to an int: the mode of the frozen-border vertex flags.
    float freezeBordersMode = 0.0f;
    // 0 or less: 1.6 times decimationTargetVertexCount.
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
    // Where the creases are held: -1 nowhere, 0 in the hard-edge map, 1 in
    // extractedCurves.
    int featureState = -1;
    int topologyFixCount = -1;
    int densifySplitCount = -1;
    // Plane position used for the X, Y and Z planes.
    float mirrorPlanes[3] = {0.0f, 0.0f, 0.0f};
    int remeshTargetQuadCount = 0;
    KRArray<KRRefMeshExtractedCurve> extractedCurves;
    int curvesVertexCount = 0;
    KRMesh decimatedMesh;
    KRMesh meshWithUVs;
};
