// The singular vertices of a part's cross field: the interior vertices around
// which the period jumps do not sum to whole turns, and those around which
// the field turns once.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoCurv.h"
#include "remesher/core/KRCrossFieldServer.h"
#include "remesher/core/KRSingularityCancelling.h"

#include <cmath>

namespace {

constexpr int kListReserve = 200;
constexpr float kTurningTolerance = 0.05f;
constexpr float kQuarterTurn = 1.5707964f;

// The interior angle of the triangle at corner P (next corner Pn, previous
// corner Pp) about the face normal n.
double cornerAngle(const KRVec3f& P, const KRVec3f& Pn, const KRVec3f& Pp, const KRVec3f& n) {
    const KRVec3f a = Pp - P;
    const KRVec3f b = Pn - P;
    const double lengths = static_cast<double>(a.length()) * b.length();
    const double k = lengths == 0.0 ? 0.0 : static_cast<double>(a.dot(b)) / lengths;
    if (k <= -1.0) {
        return M_PI;
    }
    const double alpha = k >= 1.0 ? 0.0 : std::acos(k);
    if (alpha == 0.0) {
        return 0.0;
    }
    return b.cross(a).dot(n) > 0.0f ? alpha : 2.0 * M_PI - alpha;
}

}  // namespace

bool KRAutoRetopoAlgo::measureVertexTurning(const ARA_SubMeshData& part, int v, VertexTurning& out) const {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache* topo = mesh.getTopoCache(true);
    const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
    const KRArray<int>& corners = mesh.getCornerIndices();
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    out = VertexTurning();
    int quarterTurns = 0;
    for (long long i = topo->v2c.offsets[v]; i < topo->v2c.offsets[v + 1]; ++i) {
        const int c = topo->v2c.items[i];
        const int t = c / 3;
        const int next = 3 * t + (c % 3 + 1) % 3;
        const int prev = 3 * t + (c % 3 + 2) % 3;
        if (!(normals[t] == KRVec3f(0.0f, 0.0f, 0.0f))) {
            out.cornerAngles += cornerAngle(p[corners[c]], p[corners[next]], p[corners[prev]], normals[t]);
        }
        const int e = topo->fae[prev];
        int A = -1;
        int B = -1;
        if (e < 0 || !KRCrossFieldServer::edgeFaces(topo->e2c, e, A, B)) {
            return false;
        }
        const int jump = part.edgePeriodJumps[e];
        int q = ((jump % 4) + 4) % 4;
        q = q == 3 ? -1 : q;
        const int s = t == A ? 1 : -1;
        quarterTurns += s * q;
        const float term = part.adjRefDirAngles[e] - part.triFieldAngles[A] + part.triFieldAngles[B] -
                           static_cast<float>(jump) * kQuarterTurn;
        out.turning += s * term;
    }
    out.index = ((quarterTurns % 4) + 4) % 4;
    return true;
}

int KRAutoRetopoAlgo::buildVertexSingularities(ARA_SubMeshData& part) {
    part.singularVertices.clear();
    part.singularVertexIndex.clear();
    part.singularVertexFlags.clear();
    part.singularVertices.reserve(kListReserve);
    part.singularVertexIndex.reserve(kListReserve);
    part.singularVertexFlags.reserve(kListReserve);
    part.singularIndexSum = 0;
    if (crossFieldOptions.skipSingularities != 0) {
        return 0;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshSymmetryCache* sym = mesh.getSymmetryCache(symmetryOn);
    const bool symmetry = symmetryOn && sym->hasSymmetry();
    const KRArray<int>& chartOfVertex = mesh.getChartsCache(true)->getChartIdByVertex();
    const int nV = mesh.getNumVertices();
    for (int v = 0; v < nV; ++v) {
        VertexTurning turning;
        if (!measureVertexTurning(part, v, turning)) {
            continue;
        }
        const float defect = static_cast<float>(turning.turning) - static_cast<float>(turning.cornerAngles);
        bool turnsOnce =
            crossFieldOptions.singularTurningTest && -kTurningTolerance < defect && defect < kTurningTolerance;
        if (turnsOnce && symmetry && v < chartOfVertex.size() && chartOfVertex[v] != -1 && part.symInfoValid) {
            // The mirrored half gets its singular vertices from the other
            // half; only the plane's own vertices stay.
            const bool up = v < sym->getVertexUpFlags().size() && sym->getVertexUpFlags().getBit(v);
            const bool onPlane = v < sym->getSymVertices().size() && sym->getSymVertices()[v] == v;
            turnsOnce = up || onPlane;
        }
        if (!turnsOnce && turning.index == 0) {
            continue;
        }
        part.singularVertices.push_back(v);
        part.singularVertexIndex.push_back(turning.index);
        part.singularVertexFlags.push_back(turnsOnce ? 1 : 0);
        part.singularIndexSum += turning.index;
    }
    return 0;
}

// Singularities of opposite index closer than about a grid cell cannot both
// land on the integer grid: the parametrization folds between them. Such
// pairs cancel in the field before the UVs are solved.
bool KRAutoRetopoAlgo::hasUserCurve(const ARA_SubMeshData& part) const {
    for (const KRCountedPtr<KRAutoRetopoCurv>& curve : part.curves) {
        if (curve != nullptr && curve->curveIndex >= 0) {
            return true;
        }
    }
    return false;
}

int KRAutoRetopoAlgo::doSingularityMovingAndMerging(ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    // A user's curve must come back as an edge chain; cancelling next to it
    // bends the field off it, so parts with user curves keep their
    // singularities.
    if (crossFieldOptions.vfMode != 0 || crossFieldOptions.skipSingularities != 0 || part.singularVertices.size() < 2 ||
        hasUserCurve(part) || (symmetryOn && mesh.getSymmetryCache(true)->hasSymmetry())) {
        return 0;
    }
    KRSingularityCancelling::Settings settings;
    settings.cellSize = part.targetQuadCount > 0 ? std::sqrt(mesh.getMeshArea() / part.targetQuadCount) : part.baseTEL;
    settings.edgeWeight = crossFieldOptions.smoothVFEdgeWeight;
    if (KRSingularityCancelling::cancelClosePairs(part, settings) > 0) {
        buildVertexSingularities(part);
    }
    return 0;
}
