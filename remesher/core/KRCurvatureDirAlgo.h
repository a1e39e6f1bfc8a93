#pragma once

#include "KRAppThreadHandler.h"
#include "KRArray.h"
#include "KRAutoRetopoCurv.h"
#include "KRCountedPtr.h"

class KRAutoRetopoAlgo;
class KRMesh;
class KRProgressBar;
struct ARA_SubMeshData;

// The local field of one part: per triangle a reference direction, two
// curvatures, flags and a confidence weight. This holds the algorithm's
// options, its inputs for one run (mesh, curves) and the evaluation radii
// derived from the part's size; the computation itself is run by the
// remesher's local-field phase. The remesher keeps one more instance as the
// option template that every part copies.
class KRCurvatureDirAlgo : public virtual KRAppThreadHandler {
public:
    KRCurvatureDirAlgo();
    KRCurvatureDirAlgo(KRAutoRetopoAlgo* owner, ARA_SubMeshData* part, KRProgressBar* bar);

    // The chunks of work are run by the local-field phase itself.
    void doTask(KRAppThread* thread) override;

    // Nothing when mesh is the current one; else stores it and, with reset,
    // clears the outputs.
    void setMesh(const KRMesh* newMesh, bool reset);
    // Copies symmetryUse and the two user levels; with all non-zero every
    // other option too. Inputs and results are never copied.
    void copyOptions(const KRCurvatureDirAlgo& src, int all);
    // Derives the smallest and largest evaluation radius and their count
    // from the user levels and the part's base target edge length (or, as
    // an alternative, from radiusQuadCount). Nothing without a mesh.
    void updateMinMaxRadiiFromUserLevelInputs();
    // Drops the run's curve references.
    void clearOutputs();
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;

    const KRMesh* mesh = nullptr;
    KRAutoRetopoAlgo* retopoAlgo = nullptr;
    ARA_SubMeshData* subMesh = nullptr;
    KRProgressBar* progressBar = nullptr;
    int vfMode = 0;
    int eigenMethod = 1;
    int tensorMethod = 1;
    float tensorEvalRadius = -1.0f;
    float minRelativeAniso = 0.7f;
    bool curvatureThresholdFromBBoxRatioEnabled = false;
    float curvatureThreshold = -1.0f;
    bool curvatureEvalRadiusThresholdEnabled = true;
    float curvatureEvalRadiusThresholdAngle = 0.2617994f;
    float evalRadiusThresholdFactor = 3.797877f;
    float dirNormalMaxAngle = 0.5235988f;
    float normalCostLowAngle = 0.4363323f;
    float normalCostHighAngle = 1.0471976f;
    // 1 or 2: the mirrored half is skipped and copied.
    int symmetryUse = 1;
    bool requireFullTopoSymmetry = true;
    float minRadiusUserLevel = 50.0f;
    float maxRadiusUserLevel = 50.0f;
    int radiusQuadCount = -1;
    float maxMinRadiusRatio = -1.0f;
    float minTensorEvalRadius = -1.0f;
    float maxTensorEvalRadius = -1.0f;
    int numRadiusSample = 5;
    int radiusSpacing = 2;
    int radiusWindowBefore = 1;
    int radiusWindowAfter = 1;
    bool smoothRadiusIndexEnabled = true;
    KRArray<KRCountedPtr<KRAutoRetopoCurv>> curves;

private:
    void deriveRadiiFromUserLevels(float area);
    void deriveRadiiFromQuadCount(float area);
    int partCount() const;
};
