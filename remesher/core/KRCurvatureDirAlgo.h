#pragma once

#include "framework/app/KRAppThreadHandler.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRCriticalSection.h"
#include "framework/math/KRMatrix3d.h"
#include "framework/math/KRSymMatrix3d.h"
#include "framework/math/KRVec3f.h"
#include "remesher/core/KRAppThreadData_CalcVF.h"
#include "remesher/core/KRAutoRetopoCurv.h"
#include "remesher/core/KRCurvDataByRadius.h"
#include "remesher/core/KRPartOutcome.h"

class KRAutoRetopoAlgo;
class KRMesh;
class KRProgressBar;
struct ARA_SubMeshData;

// The local field of one part: per triangle a reference direction, two
// curvatures, flags and a confidence weight (bestData), which the cross field,
// the size field and the UV gradient equations read.
//
// A run (buildCurvaturesForRetopo) derives the evaluation radii from the
// part's size, writes the directions imposed by curves, borders and the
// symmetry spine, computes for every radius a normal-cycle curvature tensor
// per vertex over a ball of that radius and the principal curvatures and
// direction of every triangle, then chooses per triangle the radius that
// describes it best. The per-radius and per-triangle work is cut into chunks
// handed out under one mutex (doTask); the remesher runs one worker, the
// calling thread.
//
// The remesher keeps one more instance as the option template that every
// part copies.
class KRCurvatureDirAlgo : public virtual KRAppThreadHandler {
public:
    // Phases of the chunk hand-out (taskId of the algorithm).
    static constexpr int kPhaseNone = 0;
    static constexpr int kPhaseVtxTensors = 1;
    static constexpr int kPhaseTriCurvatures = 2;
    static constexpr int kPhaseBestRadius = 3;
    static constexpr int kPhaseSmoothing = 4;
    static constexpr int kPhaseFinished = 7;

    // Weight of a triangle whose direction is imposed.
    static constexpr float kImposedWeight = 50000.0f;
    // Weight of a triangle without a trustworthy direction.
    static constexpr float kUntrustedWeight = 1e-6f;

    KRCurvatureDirAlgo();
    KRCurvatureDirAlgo(KRAutoRetopoAlgo* owner, ARA_SubMeshData* part, KRProgressBar* bar);
    ~KRCurvatureDirAlgo() override;

    // The handler entry: runs one unit of the work record attached to the
    // thread as its task data (nothing without one).
    void doTask(KRAppThread* thread) override;
    // One unit of work: takes the next chunk under the mutex, then runs it.
    void doTask(KRAppThreadData_CalcVF& rec);

    // ---- Options and lifecycle ----
    // Nothing when mesh is the current one; else stores it and, with reset,
    // clears the outputs.
    void setMesh(const KRMesh* newMesh, bool reset);
    // Copies symmetryUse and the two user levels; with all non-zero every
    // other option too. Inputs and results are never copied.
    void copyOptions(const KRCurvatureDirAlgo& src, int all);
    void setTensorEvalRadius(float r) { tensorEvalRadius = r; }
    void setMinTensorEvalRadius(float r) { minTensorEvalRadius = r; }
    void setMaxTensorEvalRadius(float r) { maxTensorEvalRadius = r; }
    void setNumRadiusSample(int n) { numRadiusSample = n; }
    void setMinRelativeAniso(float a) { minRelativeAniso = a; }
    void setCurvatureThresholdFromBBoxRatioEnabled(bool on) { curvatureThresholdFromBBoxRatioEnabled = on; }
    void setCurvatureThreshold(float c) { curvatureThreshold = c; }
    void setCurvatureEvalRadiusThresholdEnabled(bool on) { curvatureEvalRadiusThresholdEnabled = on; }
    // curvatureThreshold = 1 / ((bounding-box diagonal / 2.4) x ratio).
    void setCurvatureThresholdFromBBoxRatio(float ratio);
    // Stores the angle and derives evalRadiusThresholdFactor = 1 / (2 tan(a / 2)).
    void setCurvatureEvalRadiusThreshold_Angle(float a);
    static float getDefaultEvalRadius(const KRMesh& mesh);
    // Derives the smallest and largest evaluation radius and their count
    // from the user levels and the part's base target edge length (or, as
    // an alternative, from radiusQuadCount). Nothing without a mesh.
    void updateMinMaxRadiiFromUserLevelInputs();
    // evalRadii, the radius of each record and radiusCurvThresholds.
    void defineEvalRadii();
    // Every option back to its default, no mesh, outputs cleared.
    void clear();
    // Every option back to its default and no mesh; the outputs stay.
    void clearInputs();
    // Frees every working and result array and resets the chunk hand-out.
    void clearOutputs();
    // Frees what only the run itself reads (the per-radius records, the
    // edge tensors, the radius choice), keeping bestData, the symmetry
    // flags and the user-curve maps that the later phases read.
    void releaseWorkingData();
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;

    // ---- The run ----
    // kDone; kFailed without a mesh or with a largest evaluation radius of
    // 0 (nothing computed); kAborted when the progress bar asked to.
    KRPartOutcome buildCurvaturesForRetopo(bool symmetry, bool followBorders);
    void buildSkipTriForSymmetryFlags();
    void updateEdgesInfo();
    void buildVtxTensorField_MT(KRAppThreadData_CalcVF& rec);
    void buildVtxTensorField_Dist3D_MT(KRAppThreadData_CalcVF& rec);
    void extractTriangleCurvaturesAndAnisotropyMeasuresFromTensorField_MT(KRAppThreadData_CalcVF& rec);
    void MTMgr_StartRadius(int r);
    void MTMgr_EndRadius(int r);

    // ---- Work distribution ----
    long buildAllRadiusDataAndChooseBest_MT();
    void ThreadMgr_Start();
    void ThreadMgr_defineThreadTask(KRAppThreadData_CalcVF& rec);
    void ThreadMgr_setTaskId(KRAppThreadData_CalcVF& rec, int id);
    void ThreadMgr_Finish();
    void ThreadMgr_ClearPart();

    // ---- Imposed directions ----
    void buildUserVFVtxDistMap();
    int insertUserCurvesVF();
    int insertBordersVF();
    // 0 when the mesh has no vertex mirror map (nothing written), else 1.
    int insertSymSpineVF();
    void clearUserVFDistMaps();

    // ---- Best radius per triangle ----
    void initBestRadiusDatas();
    int chooseBestRadius_MT_Start();
    int chooseBestRadius_MT_SMOOTHING_MIX(KRAppThreadData_CalcVF& rec);
    int chooseBestRadius_MT_INTERPOLATE(KRAppThreadData_CalcVF& rec);
    void chooseBestRadius_MT_End();
    void chooseBestRadius_MT_StartOneSmoothIter();
    void chooseBestRadius_MT_SmoothChoosenRadiusIndex(KRAppThreadData_CalcVF& rec);
    void chooseBestRadius_MT_EndOneSmoothIter();

    // ---- Helpers offered beside the run ----
    // sum += weight x tensor, tensor being six doubles xx, xy, xz, yy, yz,
    // zz; the full-matrix forms add it to both triangles of the matrix.
    static void addTensor(KRSymMatrix3d& sum, const double* tensor);
    // Inline: the ball walk of the tensor pass adds thousands of edges per
    // vertex through it.
    static void addTensor(KRSymMatrix3d& sum, const double* tensor, double weight) {
        sum.xx += weight * tensor[0];
        sum.xy += weight * tensor[1];
        sum.xz += weight * tensor[2];
        sum.yy += weight * tensor[3];
        sum.yz += weight * tensor[4];
        sum.zz += weight * tensor[5];
    }
    static void addTensor(KRMatrix3d& sum, const double* tensor);
    static void addTensor(KRMatrix3d& sum, const double* tensor, double weight);
    // The curvatures of a triangle whose direction is imposed, from those of
    // a radius (minor k1, major k2, direction dir): when the imposed
    // direction is nearer the other principal direction the two are
    // exchanged, and both are blended towards their mean as the directions
    // part (c = 0.5 gives the mean, c = 1 keeps them).
    static void updateAnisotropicCurvatures(const KRVec3f& imposed, const KRVec3f& dir, float k1, float k2,
                                            float& minor, float& major);
    // Squared distance from p to the segment [a, b].
    static float distance2(const KRVec3f& a, const KRVec3f& b, const KRVec3f& p);
    // dir made orthogonal to n and normalised; a vector orthogonal to n
    // when dir nearly lies along n.
    static void reorientCurvDir(KRVec3f& dir, const KRVec3f& n);
    static void buildGaussianAndMeanCurvaturesFromTensor(KRCurvDataByRadius& record);
    void buildAngleDefect();

    // ---- Inputs and options ----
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

    // ---- Results and working data ----
    KRArray<float> evalRadii;
    KRArray<KRCurvDataByRadius> radiusDatas;
    KRCurvDataByRadius bestData;
    KRArray<KRArray<float>> radiusWindowScores;
    KRArray<float> radiusCurvThresholds;
    float sinDirNormalMax = 0.0f;
    float sinNormalCostLow = 0.0f;
    float sinNormalCostMid = 0.0f;
    float sinNormalCostHigh = 0.0f;
    KRBoolArray symSkipTriFlags;
    KRBoolArray symSkipVtxFlags;
    int symSkipTriCount = 0;
    KRArray<float> edgeAngles;
    KRArray<KRVec3f> edgeDirs;
    // Six doubles per edge: xx, xy, xz, yy, yz, zz.
    KRArray<double> edgeTensors;
    KRBoolArray stopVtxFlags;
    KRArray<float> userCurveVtxDist;
    KRArray<int> userCurveVtxSeed;
    KRArray<int> userCurveSeedCurve;
    KRArray<int> userCurveSeedItem;
    KRArray<float> userCurveTriDist;
    KRArray<int> bestRadiusIndex;
    KRArray<int> numReliableRadii;
    KRArray<int> numStableRadii;
    KRArray<float> vtxAngleDefects;

    // ---- Chunk hand-out state ----
    KRArray<KRAppThreadData_CalcVF*> threadDatas;
    KRCriticalSection taskMutex;
    bool taskMutexLive = false;
    int taskCounters[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int taskId = kPhaseNone;
    bool phaseDrained = false;
    int taskRadius = -1;
    int nextVtx = -1;
    int nextTri = -1;
    bool bestRadiusStarted = false;
    bool finished = false;
    int vtxChunk = 256;
    int triChunk = 512;
    int vtxEnd = -1;
    int triEnd = -1;
    int smoothPass = -1;
    KRArray<int> smoothedRadiusIndex;

private:
    void deriveRadiiFromUserLevels(float area);
    void deriveRadiiFromQuadCount(float area);
    int partCount() const;
    bool mustAbort() const;
    // Chunk hand-out helpers (under the mutex).
    bool handOutChunk(KRAppThreadData_CalcVF& rec, int phase, int& next, int chunk, int end);
    void goIdle(KRAppThreadData_CalcVF& rec);
    void switchPhase(int phase);
    void onVtxTensorsDrained(KRAppThreadData_CalcVF& rec);
    void onTriCurvaturesDrained(KRAppThreadData_CalcVF& rec);
    void onBestRadiusDrained(KRAppThreadData_CalcVF& rec);
    void onSmoothingDrained(KRAppThreadData_CalcVF& rec);
    void handOutTriCurvatureChunk(KRAppThreadData_CalcVF& rec);
    // Per-triangle parts of the best-radius choice. `aniso` is the range's
    // scratch for the per-radius anisotropies, kept across its triangles.
    void chooseImposedTriangle(int t, KRArray<double>& aniso);
    void chooseFreeTriangle(int t, KRArray<double>& aniso);
    void chooseGeneralPath(int t, KRArray<double>& aniso);
    void chooseWithoutStableRadius(int t, KRArray<double>& aniso);
    void chooseBestRadiusInRange(const KRAppThreadData_CalcVF& rec);
    bool isStable(int k, int t) const;
    int windowBegin(int k) const;
    int windowEnd(int k) const;
    float radiusAnisotropy(int k, int t) const;
    void averageCurvatures(int t);
    // Seeds of the user-curve distance map.
    void addCurveSeeds(int curveIndex, KRArray<int>& queue);
    void propagateUserCurveDistances(KRArray<int>& queue);
    void insertKind0CurveDirections();
    void insertEdgeCurveDirections(const KRAutoRetopoCurv& curve);
    void setImposedDirection(int face, const KRVec3f& dir, unsigned char flags);
    void buildStopVertices();
};

// tangents gets one entry per point of curve: the unit vector to the next
// point, the last one repeating the last segment's. With fewer than two
// points the entries stay zero.
void buildCurvTan(KRArray<KRVec3f>& tangents, const KRCurvOnMesh& curve);

// Detaches a worker thread from the record and sends it to quit mode;
// nothing for the calling thread's record.
void makeThreadQuit(KRAppThreadData_CalcVF& rec);
