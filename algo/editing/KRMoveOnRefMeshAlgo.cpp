// Setup of the walks on a reference mesh and the line-segment geometry they
// use.

#include "algo/editing/KRMoveOnRefMeshAlgo.h"

#include "framework/math/KRBasicGeom.h"
#include "framework/math/KRLine.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cmath>

namespace {

// Below this the line and the segment count as parallel.
constexpr double kParallelDeterminant = 1e-50;

}  // namespace

KRMoveOnRefMeshAlgo::KRMoveOnRefMeshAlgo()
    : refMesh(nullptr),
      measureAlongPath(true),
      followFeatureEdges(true),
      featureEdgeFlags(nullptr),
      workData(nullptr) {}

KRMoveOnRefMeshAlgo::~KRMoveOnRefMeshAlgo() { delete workData; }

// Drops any earlier tables first, so it can be called again for another mesh without leaking them.
// After a null reference there are no tables, and movePoint returns false until the next start.
void KRMoveOnRefMeshAlgo::startMovePoints(const KRMesh* reference) {
    endMovePoints();
    refMesh = reference;
    if (reference == nullptr) {
        return;
    }
    const KRArray<KRVec3f>& normals = reference->getNormalsCache(true)->getFaceNormals();
    const KRMeshTopoCache& cache = *reference->getTopoCache(true);
    const KRBoolArray* features = nullptr;
    if (followFeatureEdges) {
        features =
            featureEdgeFlags != nullptr ? featureEdgeFlags : &reference->getFeatureCurvesCache(true)->featureEdges;
    }
    // Only the struct is owned here, freed by endMovePoints; the tables it points to are never
    // freed by this class.
    workData = new MoveWorkData{&cache,
                                &reference->getVerticesArray(),
                                &reference->getCornerIndices(),
                                &cache.fae,
                                &cache.v2c,
                                &cache.v2e,
                                &cache.e2c,
                                &normals,
                                features};
}

void KRMoveOnRefMeshAlgo::endMovePoints() {
    refMesh = nullptr;
    delete workData;
    workData = nullptr;
}

// Sets both derivatives of the squared distance to zero and solves for the two parameters.
// tSegment is not clamped, so callers must test it against 0 to 1. For the line from the origin
// along X and the segment (2,-1,0) to (2,3,0), lengthSquared is 16, along 0, e 2 and f -4, giving
// tLine 2 and tSegment 0.25.
int myCalcLineSegmentNearestPoints(double& tLine, double& tSegment, const KRLine_d& line, const KRVec3f& a,
                                   const KRVec3f& b) {
    const KRVec3d d(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y, static_cast<double>(b.z) - a.z);
    const KRVec3d fromOrigin = KRVec3d(a.x, a.y, a.z) - line.m_point;
    const double lengthSquared = d.dot(d);
    const double along = line.m_dir.dot(d);
    // As the line direction has unit length, this is the squared segment length times the squared
    // sine of the angle between the two; a segment of no length also gives 0.
    const double determinant = lengthSquared - along * along;
    if (determinant < kParallelDeterminant) {
        return 3;
    }
    const double e = fromOrigin.dot(line.m_dir);
    const double f = fromOrigin.dot(d);
    tLine = (lengthSquared * e - f * along) / determinant;
    tSegment = (e * along - f) / determinant;
    return 1;
}

bool getPointOnLineAtDistanceFromPt(KRVec3f& out, const KRVec3f& point, const KRLine_d& line, float distance) {
    double t = 0.0;
    const double h = KRBasicGeom::distPointLine(KRVec3d(point.x, point.y, point.z), line, t);
    // Pythagoras: with distance 5 and the line passing at 3, the point lies 4 past the foot. At
    // exactly 0 it is the foot itself.
    const double ahead = static_cast<double>(distance) * distance - h * h;
    if (ahead < 0.0) {
        return false;
    }
    const KRVec3d p = line.pointAt(t + std::sqrt(ahead));
    out = KRVec3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    return true;
}
