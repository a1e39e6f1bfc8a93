// Which of the four cross directions of every triangle is the gradient of U,
// chosen consistently across every uncut edge, and the rotation of that
// gradient across every edge.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/app/KRUABIndexList.h"
#include "framework/core/KRArrayServer.h"
#include "framework/math/KRMatrix3f.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/param/KRUVCutServer.h"

namespace {

// Settles the direction of U triangle by triangle and derives from it what later steps need along
// edges. calcUVs_chooseVFForGrad spreads a number of quarter turns over the uncut edges and turns
// it into U and V directions in each triangle's own frame. The edge jumps read those numbers and
// the edge-use flags read those directions, so both depend on that method having run. All results
// are stored in the part.
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kShortNormal = 1e-7f;

// The remainder of a negative number is negative in C++, hence the added 4: -5 gives -1, then 3.
int reducedQuarterTurns(int k) { return ((k % 4) + 4) % 4; }

// Column-major: row r, column c at m[3c + r].
KRVec3f apply(const KRMatrix3f& r, const KRVec3f& v) {
    return KRVec3f(r.m[0] * v.x + r.m[3] * v.y + r.m[6] * v.z, r.m[1] * v.x + r.m[4] * v.y + r.m[7] * v.z,
                   r.m[2] * v.x + r.m[5] * v.y + r.m[8] * v.z);
}

KRVec3f inSpace(const KRVec2f& d, const KRVec3f& ref, const KRVec3f& ortho) { return ref * d.x + ortho * d.y; }

}  // namespace

// Every area enclosed by cuts starts from its own root with choice 0. The period jump is
// subtracted when leaving the triangle of the edge's first use and added when coming from the
// other side: with choice 1 and a jump of 3, the neighbour gets 1 - 3 = -2, reduced to 2, and
// going back gives 2 + 3 = 5, reduced to 1.
KRPartOutcome KRAutoRetopoAlgo::calcUVs_chooseVFForGrad(ARA_SubMeshData& part) {
    if (part.edgePeriodJumps.empty()) {
        return KRPartOutcome::kMissingInput;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
    const int T = mesh.getNumCorners() / 3;
    if (part.triFieldAngles.size() != T || part.triRefDirs.size() != T || part.triRefDirsOrtho.size() != T) {
        return KRPartOutcome::kMissingInput;
    }
    part.triGradUChoice.clear();
    part.triGradUChoice.resize(T, 0);
    KRBoolArray visited(T, false);
    KRUABIndexList queue(T);
    // Everything before r is already visited, so the scan for the next root can resume at r.
    for (int r = visited.findFirst(false, 0); r >= 0 && r < T; r = visited.findFirst(false, r)) {
        visited.setBit(r);
        queue.pushFIFO(r);
        for (int t = queue.pop(); t >= 0; t = queue.pop()) {
            for (int k = 0; k < 3; ++k) {
                const int e = topo.fae[3 * t + k];
                if (e < 0 || KRArrayServer::isTagged(part.cutEdges, e) || e >= part.edgePeriodJumps.size()) {
                    continue;
                }
                const int n = KRUVCutServer::otherFace(topo.e2c, e, t);
                if (n < 0 || n == t || visited.getBit(n)) {
                    continue;
                }
                const int pj = part.edgePeriodJumps[e];
                const bool firstUse = topo.e2c.getBloc(e)[0] / 3 == t;
                part.triGradUChoice[n] = reducedQuarterTurns(part.triGradUChoice[t] + (firstUse ? -pj : pj));
                visited.setBit(n);
                queue.pushFIFO(n);
            }
        }
    }
    if (progressBar->mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (KRUVCutServer::isSymmetricPart(*this, part)) {
        const KRArray<int>& mirror = mesh.getSymmetryCache(true)->getSymFacesInd();
        for (int t = 0; t < T && t < part.symmetrySkipTris.size(); ++t) {
            const int m = t < mirror.size() ? mirror[t] : -1;
            if (part.symmetrySkipTris.getBit(t) && m >= 0 && m < T) {
                // A reflection reverses the sense of a turn, hence the minus sign. The result is
                // not reduced: a mirror choice of 3 gives -1, so readers cannot count on 0 to 3,
                // though the angle below works for either.
                part.triGradUChoice[t] = 2 - part.triGradUChoice[m];
            }
        }
        if (progressBar->mustAbort()) {
            return KRPartOutcome::kAborted;
        }
    }
    part.triGradUDir.clear();
    part.triGradUDir.resize(T, KRVec2f(0.0f, 0.0f));
    part.triGradVDir.clear();
    part.triGradVDir.resize(T, KRVec2f(0.0f, 0.0f));
    for (int t = 0; t < T; ++t) {
        const float angle = static_cast<float>(part.triGradUChoice[t]) * kQuarterTurn + part.triFieldAngles[t];
        KRMatrix3f rotation;
        KRVec3f axis = normals[t];
        if (axis.length() >= kShortNormal) {
            axis.normalize();
            rotation.setRotationAroundAxis(axis, angle);
        }
        const KRVec3f d = apply(rotation, part.triRefDirs[t]);
        const float x = d.dot(part.triRefDirs[t]);
        const float y = d.dot(part.triRefDirsOrtho[t]);
        part.triGradUDir[t] = KRVec2f(x, y);
        // V is U turned by a quarter in the triangle's frame: U = (0, 1) gives V = (-1, 0).
        part.triGradVDir[t] = KRVec2f(-y, x);
    }
    return KRPartOutcome::kDone;
}

// Measures how far the two choices disagree once the period jump is counted. An edge the search
// walked over gives a multiple of 4, not always 0: choices 1 and 2 with a jump of 3 give 2 + 3 - 1
// = 4. Edges without exactly two uses keep 0.
int KRAutoRetopoAlgo::calcUVs_calcEdgeJumpsForGradU(ARA_SubMeshData& part) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    part.edgeJumpsForGradU.clear();
    part.edgeJumpsForGradU.resize(topo.numEdges, 0);
    const int T = static_cast<int>(part.triGradUChoice.size());
    for (int e = 0; e < topo.numEdges && e < part.edgePeriodJumps.size(); ++e) {
        if (topo.e2c.getBlocSize(e) != 2) {
            continue;
        }
        const int t0 = topo.e2c.getBloc(e)[0] / 3;
        const int t1 = topo.e2c.getBloc(e)[1] / 3;
        if (t0 < T && t1 < T) {
            part.edgeJumpsForGradU[e] = part.triGradUChoice[t1] + part.edgePeriodJumps[e] - part.triGradUChoice[t0];
        }
    }
    return 0;
}

bool KRAutoRetopoAlgo::_oneEdgeUseFollowsVFForGradU(ARA_SubMeshData& part, const KRStaticArray<KRVec3f>& positions,
                                                    const KRArray<int>& cornerToVertex, int corner) {
    const int t = corner / 3;
    if (t >= part.triGradUDir.size()) {
        return false;
    }
    const int next = 3 * t + (corner + 1) % 3;
    const KRVec3f d = positions[cornerToVertex[next]] - positions[cornerToVertex[corner]];
    const KRVec3f u = inSpace(part.triGradUDir[t], part.triRefDirs[t], part.triRefDirsOrtho[t]);
    const KRVec3f v = inSpace(part.triGradVDir[t], part.triRefDirs[t], part.triRefDirsOrtho[t]);
    // Only the size of each product counts, so an edge running against U still follows it: -0.9
    // along U beats 0.4 along V. A tie goes to V. The edge's length scales both sides alike and
    // needs no normalizing.
    return std::fabs(u.dot(d)) > std::fabs(v.dot(d));
}

// Flags that are already filled are kept, so they must be emptied before a change of gradients can
// show. They are held per corner because the two triangles of an edge may follow different
// gradients, as across a cut. Corners of unconstrained edges stay false, which does not mean that
// they follow V.
void KRAutoRetopoAlgo::calcUVs_updateEdgeUseFollowsVFForGradU(ARA_SubMeshData& part, char) {
    if (!part.edgeUseFollowsGradU.empty()) {
        return;
    }
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    part.edgeUseFollowsGradU.resize(mesh.getNumCorners(), false);
    calcUVs_updateCollectedConstrainedEdges(part);
    for (const int e : part.constrainedEdges) {
        for (const int c : topo.e2c.getBloc(e)) {
            if (_oneEdgeUseFollowsVFForGradU(part, mesh.getPositions(), mesh.getCornerIndices(), c)) {
                part.edgeUseFollowsGradU.setBit(c);
            }
        }
    }
}
