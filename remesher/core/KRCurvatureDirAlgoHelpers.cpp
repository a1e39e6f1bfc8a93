// Measures the local field offers beside its run.
#include "remesher/core/KRCurvatureDirAlgo.h"

#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <cmath>
#include <utility>

namespace {

// Small geometric calculations used around the curvature field: summing six-value symmetric
// tensors, fitting measured curvatures to an imposed direction, measuring to a segment, turning a
// direction into a plane and deriving curvature measures per triangle and per vertex. Apart from
// the last two, which read the record or mesh caches and fill arrays, they work only on their
// arguments and keep no state.
constexpr float kSegmentEpsilon = 1e-5f;
constexpr float kMinReorientedLength = 0.01f;

}  // namespace

void KRCurvatureDirAlgo::addTensor(KRSymMatrix3d& sum, const double* tensor) { addTensor(sum, tensor, 1.0); }

void KRCurvatureDirAlgo::addTensor(KRMatrix3d& sum, const double* tensor) { addTensor(sum, tensor, 1.0); }

void KRCurvatureDirAlgo::addTensor(KRMatrix3d& sum, const double* tensor, double weight) {
    // Entry (r, c) of the symmetric tensor, in its six-value order.
    static const int kEntry[9] = {0, 1, 2, 1, 3, 4, 2, 4, 5};
    // The table is symmetric, so the sum is the same whether m is stored by rows or by columns.
    for (int i = 0; i < 9; ++i) {
        sum.m[i] += weight * tensor[kEntry[i]];
    }
}

// Expects unit vectors. Curvatures 1 and 5 stay as they are at cosine 1, become 2 and 4 at 0.75,
// meet at the mean 3 at 0.5, and trade places at 0.
void KRCurvatureDirAlgo::updateAnisotropicCurvatures(const KRVec3f& imposed, const KRVec3f& dir, float k1, float k2,
                                                     float& minor, float& major) {
    double c = std::fabs(static_cast<double>(imposed.dot(dir)));
    double a = k1;
    double b = k2;
    const double mean = 0.5 * (a + b);
    // Past the halfway point the imposed direction lies closer to the other principal axis, so the
    // two values swap roles.
    if (c < 0.5) {
        c = 1.0 - c;
        std::swap(a, b);
    }
    minor = static_cast<float>(a + 2.0 * (1.0 - c) * (mean - a));
    major = static_cast<float>(b + 2.0 * (1.0 - c) * (mean - b));
}

// Returns the squared distance to the segment. With a at the origin, b = (2, 0, 0) and p = (1, 3,
// 0), L = 4 and v = 2, so the nearest point is (1, 0, 0) and the result 9.
float KRCurvatureDirAlgo::distance2(const KRVec3f& a, const KRVec3f& b, const KRVec3f& p) {
    const KRVec3f ab = b - a;
    const float L = ab.dot(ab);
    const float v = ab.dot(p - a);
    // A segment of almost no length also ends here, before the division by L.
    if (std::fabs(L) < kSegmentEpsilon || v < kSegmentEpsilon) {
        return (p - a).squaredLength();
    }
    if (v - L > -kSegmentEpsilon) {
        return (p - b).squaredLength();
    }
    return (p - (a + ab * (v / L))).squaredLength();
}

void KRCurvatureDirAlgo::reorientCurvDir(KRVec3f& dir, const KRVec3f& n) {
    dir.makeOrthogonalTo(n);
    // A direction almost parallel to the normal leaves too little in the plane to normalize
    // reliably, so any perpendicular serves.
    if (dir.length() < kMinReorientedLength) {
        n.findOrthogonalVector(dir);
    }
    dir.normalize();
}

void KRCurvatureDirAlgo::buildGaussianAndMeanCurvaturesFromTensor(KRCurvDataByRadius& record) {
    const long long n = record.majorCurvatures.size();
    record.meanCurvatures.resize(n);
    record.gaussCurvatures.resize(n);
    for (long long t = 0; t < n; ++t) {
        // Signs are dropped, so a saddle with -2 and 3 gives mean 2.5 and Gaussian 6, not 0.5 and
        // -6.
        const float k1 = std::fabs(record.minorCurvatures[t]);
        const float k2 = std::fabs(record.majorCurvatures[t]);
        record.meanCurvatures[t] = 0.5f * (k1 + k2);
        record.gaussCurvatures[t] = k1 * k2;
    }
}

void KRCurvatureDirAlgo::buildAngleDefect() {
    if (mesh == nullptr) {
        return;
    }
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    const KRArray<float>& cornerAngles = mesh->getCentersCache(true)->getCornerAngles();
    const int nV = mesh->getNumVertices();
    vtxAngleDefects.resize(nV);
    for (int v = 0; v < nV; ++v) {
        const long long cornerCount = topo->v2c.getBlocSize(v);
        // Around a closed vertex there are as many corners as edges. A border vertex has more
        // edges than corners, and its open fan would show up as false curvature, so it gets 0.
        if (cornerCount != 0 && cornerCount != topo->v2e.getBlocSize(v)) {
            vtxAngleDefects[v] = 0.0f;
            continue;
        }
        double sum = 0.0;
        for (long long i = topo->v2c.offsets[v]; i < topo->v2c.offsets[v + 1]; ++i) {
            sum += cornerAngles[topo->v2c.items[i]];
        }
        // A flat vertex gives 0 and a cube corner, with three right angles, gives pi / 2.
        vtxAngleDefects[v] = static_cast<float>(2.0 * M_PI - sum);
    }
}
