#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"

class KRMesh;
class KRMeshTopoCache;

// The statistics of chains of sharp edges that the hard-edge curve
// extraction classifies them by: lengths, dihedral angles and their jumps,
// turning angles, the angles of the other edges around the chain, and how
// the chain's ends meet the other sharp edges. All angles in radians.
namespace KRHardEdgeChainStats {

// The thresholds of the classification are given in degrees and compared in
// radians.
constexpr float deg(double degrees) { return static_cast<float>(degrees * 3.14159265358979323846 / 180.0); }

// The statistics of one chain, with the classification's marks.
struct __MetaEdgesInfo {
    float length = 0.0f;
    float minTurnAngle = 0.0f;
    float maxTurnAngle = 0.0f;
    float minAngleJump = 0.0f;
    float maxAngleJump = 0.0f;
    float maxSideAngle = 0.0f;
    float maxSideRatio = 0.0f;
    float meanSideRatio = 0.0f;
    float straightness = 0.0f;
    float minContinuity = 0.0f;
    float maxContinuity = 0.0f;
    float maxAngle = 0.0f;
    float minAngle = 0.0f;
    float meanAngle = 0.0f;
    float weightedAngle = 0.0f;
    int profile = 0;
    int decision = 0;
    bool weak = false;
    bool recordOnReject = false;
};

// What the chain statistics read of the mesh, fetched once: the topology
// cache and the centres cache's edge measures, made current.
struct EdgeMeasures {
    explicit EdgeMeasures(const KRMesh& mesh);

    const KRMeshTopoCache& topo;
    KRStaticArray<const KRVec3f> positions;
    const KRArray<float>& angles;
    const KRArray<float>& lengths;
};

// Over the edges of the vertex flagged in neither array: the largest dihedral
// angle and the sum of the dihedral angles (both 0 when there is none).
void calcAnglesStats_OtherEdgesAroundVtx(float& maxAngle, float& sum, int vertex, const KRArrayByBlocs<int>& v2e,
                                         const KRArray<float>& angles, const KRBoolArray& hard,
                                         const KRBoolArray& excluded);
// Fills the statistics of the chain whose edges are listed in walking order;
// the side angles leave out the edges flagged hard or excluded.
void __calcStatsAlong(__MetaEdgesInfo& info, const KRStaticArray<const int>& chain, const EdgeMeasures& measures,
                      const KRBoolArray& hard, const KRBoolArray& excluded);
// At one end of a chain: the nearest edges flagged hard or excluded turning
// each way around the end vertex from the end edge, and their angles with it
// (others[k] = -1 and angles[k] = 0 where none is found).
void calcMetaEdgeExtremityAngleWithOtherHardEdges(float* angles, int* others, int endEdge, int endVertex,
                                                  const KRMesh& mesh, const KRBoolArray& hard,
                                                  const KRBoolArray& excluded);

}  // namespace KRHardEdgeChainStats
