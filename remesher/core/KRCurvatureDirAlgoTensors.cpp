// The run of the local field and its geometric heart: a normal-cycle
// curvature tensor per vertex over a ball of each evaluation radius, and per
// triangle the principal curvatures and direction of that tensor with a
// reliability test.
#include "remesher/core/KRCurvatureDirAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRParallelServer.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Edges of a curve of kind 2 bend sharply enough to stop the tensor
// neighbourhoods from this dihedral angle on.
constexpr double kStopEdgeAngle = 0.3490659;
constexpr int kJacobiMaxSweeps = 70;
constexpr double kJacobiTolerance = 1e-20;
// Below this many vertices a slice costs less than starting its thread.
constexpr int kMinVerticesPerTensorThread = 2000;
// The triangles' eigen decompositions on the team: at least this many
// triangles a thread (a few milliseconds of work), in blocks of a multiple
// of 8 triangles.
constexpr int kMinTrianglesPerEigenThread = 4000;
constexpr int kTrianglesPerBlock = 512;
// The tensor pass looks at the abort request, and the calling thread moves
// the progress bar, every this many vertices: a ball of a large radius on a
// dense mesh holds thousands of edges, so a whole pass can take seconds.
constexpr int kVerticesPerAbortCheck = 64;
// The steps of one radius in the local field's progress level, and those of
// its tensor pass.
constexpr float kStepsPerRadius = 7.0f;
constexpr float kTensorStepsPerRadius = 6.0f;

// The threads the engine lets this thread use, within the remesher's
// worker-thread bound.
int tensorThreadCount(const KRAutoRetopoAlgo* algo) {
    const int ideal = KRParallelServer::availableThreadCount();
    const int bound = algo != nullptr ? algo->maxThreadCount : 0;
    return bound > 0 ? std::min(ideal, bound) : ideal;
}

// The six values of t, in the order of the edge tensors.
void addScaledTensor(KRSymMatrix3d& sum, const KRSymMatrix3d& t, double f) {
    const double values[6] = {t.xx, t.xy, t.xz, t.yy, t.yz, t.zz};
    KRCurvatureDirAlgo::addTensor(sum, values, f);
}

// The signed dihedral angle of an edge between two faces: positive where the
// surface is convex.
double signedDihedralAngle(const KRVec3f& na, const KRVec3f& nb, const KRVec3f& apexA, const KRVec3f& apexB) {
    const double s = static_cast<double>(apexB.x - apexA.x) * na.x + static_cast<double>(apexB.y - apexA.y) * na.y +
                     static_cast<double>(apexB.z - apexA.z) * na.z;
    const double lengths = std::sqrt(static_cast<double>(na.dot(na))) * std::sqrt(static_cast<double>(nb.dot(nb)));
    if (lengths == 0.0) {
        return 0.0;
    }
    const double c =
        (static_cast<double>(na.x) * nb.x + static_cast<double>(na.y) * nb.y + static_cast<double>(na.z) * nb.z) /
        lengths;
    const double angle = c <= -1.0 ? M_PI : (c >= 1.0 ? 0.0 : std::acos(c));
    return s < 0.0 ? angle : -angle;
}

// Moves to a new visit: marks of the previous visits no longer count.
void nextStamp(unsigned int& stamp, KRArray<KRBallVertexMark>& marks) {
    if (stamp == 0xFFFFFFFFu) {
        std::fill(marks.begin(), marks.end(), KRBallVertexMark());
        stamp = 1;
        return;
    }
    ++stamp;
}

// The edges of one vertex's ball of radius R, added up into a tensor in the
// order of a depth-first walk from the vertex: an edge leaving the ball
// counts for the part of it inside. Each edge counts once, from the first of
// its ends the walk leaves; the other end, when the walk leaves it later,
// finds the vertex it leads to already left and skips it.
struct KRTensorBallWalk {
    const KRVec3f* p;
    const int* offsets;
    const int* edges;
    const int* neighbours;
    const float* lengths;
    const float* angles;
    const double* tensors;
    const KRBoolArray& stopVertices;
    float R;

    // Adds the ball of v into tensor; answers the vertices inside the ball
    // besides v.
    int accumulate(KRAppThreadData_CalcVF& marks, int v, KRSymMatrix3d& tensor) const {
        nextStamp(marks.vtxStamp, marks.vtxMarks);
        const unsigned int stamp = marks.vtxStamp;
        const KRVec3f& center = p[v];
        KRBallVertexMark* const vertexMarks = marks.vtxMarks.begin();
        vertexMarks[v].stamp = stamp;
        vertexMarks[v].distance = (center - center).length();
        KRArray<int>& stack = marks.neighbourStack;
        stack.clear();
        stack.push_back(v);
        int inside = 0;
        while (!stack.empty()) {
            const int a = stack.back();
            stack.pop_back();
            vertexMarks[a].leftStamp = stamp;
            const float da = vertexMarks[a].distance;
            for (long long i = offsets[a]; i < offsets[a + 1]; ++i) {
                const int b = neighbours[i];
                KRBallVertexMark& mark = vertexMarks[b];
                const int e = edges[i];
                if (mark.leftStamp == stamp || lengths[e] == 0.0f) {
                    continue;
                }
                float f = 1.0f;
                if (mark.stamp != stamp) {
                    // Only vertices inside the ball are marked, so an
                    // unmarked one is either outside or first seen here.
                    const float db = (p[b] - center).length();
                    if (db * db >= R * R) {
                        f = (R - da) / (db - da);
                    } else {
                        mark.stamp = stamp;
                        mark.distance = db;
                        ++inside;
                        if (!stopVertices.getBit(b)) {
                            stack.push_back(b);
                        }
                    }
                }
                if (angles[e] != 0.0f) {
                    KRCurvatureDirAlgo::addTensor(tensor, &tensors[6LL * e], f);
                }
            }
        }
        return inside;
    }
};

}  // namespace

KRPartOutcome KRCurvatureDirAlgo::buildCurvaturesForRetopo(bool symmetry, bool followBorders) {
    if (retopoAlgo != nullptr) {
        vfMode = retopoAlgo->crossFieldOptions.vfMode;
    }
    taskMutexLive = taskMutex.init();
    clearOutputs();
    updateMinMaxRadiiFromUserLevelInputs();
    if (mesh == nullptr || maxTensorEvalRadius == 0.0f) {
        return KRPartOutcome::kFailed;
    }
    buildSkipTriForSymmetryFlags();
    if (mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    if (edgeDirs.size() != topo->numEdges) {
        updateEdgesInfo();
        if (mustAbort()) {
            return KRPartOutcome::kAborted;
        }
    }
    initBestRadiusDatas();
    buildUserVFVtxDistMap();
    insertUserCurvesVF();
    if (mustAbort()) {
        return KRPartOutcome::kAborted;
    }
    if (followBorders) {
        insertBordersVF();
        if (mustAbort()) {
            return KRPartOutcome::kAborted;
        }
    }
    if (symmetry) {
        insertSymSpineVF();
        if (mustAbort()) {
            return KRPartOutcome::kAborted;
        }
    }
    buildAllRadiusDataAndChooseBest_MT();
    return mustAbort() ? KRPartOutcome::kAborted : KRPartOutcome::kDone;
}

void KRCurvatureDirAlgo::buildSkipTriForSymmetryFlags() {
    const int nF = mesh->getNumCorners() / 3;
    symSkipTriFlags.assign(nF, false);
    symSkipTriCount = 0;
    const int nV = mesh->getNumVertices();
    symSkipVtxFlags.assign(nV, false);
    if (symmetryUse != 1 && symmetryUse != 2) {
        return;
    }
    const KRMeshSymmetryCache* sym = mesh->getSymmetryCache(true);
    if (!sym->hasSymmetry() || (requireFullTopoSymmetry && !sym->isFullTopoSym())) {
        return;
    }
    for (int f = 0; f < nF; ++f) {
        if (sym->getFaceRegion(f) == 0) {
            symSkipTriFlags.setBit(f);
            ++symSkipTriCount;
        }
    }
    const KRArray<int>& mirror = sym->getSymVertices();
    const KRBoolArray& up = sym->getVertexUpFlags();
    for (int v = 0; v < nV && v < mirror.size(); ++v) {
        const bool isUp = v < up.size() && up.getBit(v);
        if (!isUp && mirror[v] != -1 && mirror[v] != v) {
            symSkipVtxFlags.setBit(v);
        }
    }
}

void KRCurvatureDirAlgo::updateEdgesInfo() {
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    const KRArray<float>& lengths = mesh->getCentersCache(true)->getEdgeLengths();
    const KRArray<KRVec3f>& normals = mesh->getNormalsCache(true)->getFaceNormals();
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    const KRArray<int>& corners = mesh->getCornerIndices();
    const int nE = topo->numEdges;
    edgeDirs.resize(nE);
    edgeAngles.resize(nE);
    edgeTensors.resize(6LL * nE);
    for (int e = 0; e < nE; ++e) {
        const KRVec3f& a = p[topo->edges[2 * e]];
        const KRVec3f& b = p[topo->edges[2 * e + 1]];
        const float l = lengths[e];
        edgeDirs[e] = l == 0.0f ? KRVec3f(0.0f, 0.0f, 0.0f) : (b - a) / l;
        double angle = 0.0;
        if (topo->e2c.getBlocSize(e) == 2) {
            const int c0 = topo->e2c.items[topo->e2c.offsets[e]];
            const int c1 = topo->e2c.items[topo->e2c.offsets[e] + 1];
            const int apexA = corners[3 * (c0 / 3) + (c0 % 3 + 2) % 3];
            const int apexB = corners[3 * (c1 / 3) + (c1 % 3 + 2) % 3];
            angle = signedDihedralAngle(normals[c0 / 3], normals[c1 / 3], p[apexA], p[apexB]);
        }
        edgeAngles[e] = static_cast<float>(angle);
        const float w = edgeAngles[e] * l;
        const double dx = edgeDirs[e].x;
        const double dy = edgeDirs[e].y;
        const double dz = edgeDirs[e].z;
        double* t = &edgeTensors[6LL * e];
        t[0] = w * dx * dx;
        t[1] = w * dx * dy;
        t[2] = w * dx * dz;
        t[3] = w * dy * dy;
        t[4] = w * dy * dz;
        t[5] = w * dz * dz;
    }
    buildStopVertices();
}

void KRCurvatureDirAlgo::buildStopVertices() {
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    const int nV = mesh->getNumVertices();
    stopVtxFlags.assign(nV, false);
    for (const KRCountedPtr<KRAutoRetopoCurv>& c : curves) {
        if (c == nullptr || !c->curve.enabled || c->curve.type != 2) {
            continue;
        }
        const KRArray<KRTopoItem>& items =
            subMesh != nullptr ? c->partItems(*subMesh) : c->inputMeshCache.approxCurveOnOutputMesh.items;
        for (long long i = 0; i + 1 < items.size(); ++i) {
            const int a = items[i].index;
            const int b = items[i + 1].index;
            if (items[i].type != kKRTopoItemVertex || items[i + 1].type != kKRTopoItemVertex || a < 0 || b < 0 ||
                a >= nV || b >= nV) {
                continue;
            }
            const int e = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, topo->edges, topo->v2e);
            if (e >= 0 && std::fabs(static_cast<double>(edgeAngles[e])) >= kStopEdgeAngle) {
                stopVtxFlags.setBit(a);
                stopVtxFlags.setBit(b);
            }
        }
    }
}

void KRCurvatureDirAlgo::MTMgr_StartRadius(int r) {
    KRCurvDataByRadius& record = radiusDatas[r];
    const int nV = mesh->getNumVertices();
    const int nF = mesh->getNumFaces();
    record.vtxTensors.clear();
    record.vtxTensors.resize(nV, KRSymMatrix3d());
    record.vtxNeighbourCounts.clear();
    record.vtxNeighbourCounts.resize(nV, 1);
    record.triDirs.clear();
    record.triDirs.resize(nF, KRVec3f(0.0f, 0.0f, 0.0f));
    record.minorCurvatures.clear();
    record.minorCurvatures.resize(nF, 0.0f);
    record.majorCurvatures.clear();
    record.majorCurvatures.resize(nF, 0.0f);
    record.reliableFlags.assign(nF, false);
}

void KRCurvatureDirAlgo::MTMgr_EndRadius(int r) {
    KRArray<KRSymMatrix3d>().swap(radiusDatas[r].vtxTensors);
    KRArray<int>().swap(radiusDatas[r].vtxNeighbourCounts);
}

void KRCurvatureDirAlgo::buildVtxTensorField_MT(KRAppThreadData_CalcVF& rec) {
    if (tensorMethod == 1) {
        buildVtxTensorField_Dist3D_MT(rec);
    }
}

void KRCurvatureDirAlgo::buildVtxTensorField_Dist3D_MT(KRAppThreadData_CalcVF& rec) {
    KRCurvDataByRadius& record = radiusDatas[rec.radiusIndex];
    const float R = record.radius;
    if (!(R > 0.0f) || rec.vtxEnd <= rec.vtxBegin) {
        return;
    }
    const float scale = 1.0f / (static_cast<float>(M_PI) * R * R);
    // The caches are read here, on the calling thread: the team only reads
    // the arrays.
    const KRMeshTopoCache* topo = mesh->getTopoCache(true);
    const KRTensorBallWalk walk{mesh->getPositions().begin(),
                                topo->v2e.offsets.begin(),
                                topo->v2e.items.begin(),
                                topo->v2v.begin(),
                                mesh->getCentersCache(true)->getEdgeLengths().begin(),
                                edgeAngles.begin(),
                                edgeTensors.begin(),
                                stopVtxFlags,
                                R};
    // Every vertex's ball is its own: blocks of vertices go to the team as
    // its threads come free, each thread with marks of its own, and the
    // tensors come out the same on any number of threads.
    const int count = rec.vtxEnd - rec.vtxBegin;
    const int threads = std::max(1, std::min(tensorThreadCount(retopoAlgo), count / kMinVerticesPerTensorThread));
    std::vector<KRAppThreadData_CalcVF> scratch(static_cast<size_t>(threads - 1));
    for (KRAppThreadData_CalcVF& own : scratch) {
        own.vtxMarks.resize(rec.vtxMarks.size(), KRBallVertexMark());
    }
    const long long blocks = (count + kVerticesPerAbortCheck - 1) / kVerticesPerAbortCheck;
    std::atomic<long long> blocksDone{0};
    KRParallelServer::forEach(blocks, threads, [&](long long block, int worker) {
        // Only the calling thread (worker 0) may refresh the bar's listener.
        if (worker == 0 && progressBar != nullptr) {
            const float done = static_cast<float>(blocksDone.load()) / static_cast<float>(blocks);
            progressBar->setProgressInCurrentLevel(kStepsPerRadius * static_cast<float>(rec.radiusIndex) +
                                                   kTensorStepsPerRadius * done);
        }
        if (mustAbort()) {
            return;
        }
        KRAppThreadData_CalcVF& marks = worker == 0 ? rec : scratch[static_cast<size_t>(worker - 1)];
        const int begin = rec.vtxBegin + static_cast<int>(block * kVerticesPerAbortCheck);
        const int end = std::min(rec.vtxEnd, begin + kVerticesPerAbortCheck);
        for (int v = begin; v < end; ++v) {
            if (stopVtxFlags.getBit(v) || symSkipVtxFlags.getBit(v)) {
                continue;
            }
            KRSymMatrix3d tensor;
            record.vtxNeighbourCounts[v] += walk.accumulate(marks, v, tensor);
            KRSymMatrix3d& out = record.vtxTensors[v];
            out = KRSymMatrix3d();
            addScaledTensor(out, tensor, scale);
        }
        blocksDone.fetch_add(1);
    });
}

void KRCurvatureDirAlgo::extractTriangleCurvaturesAndAnisotropyMeasuresFromTensorField_MT(KRAppThreadData_CalcVF& rec) {
    const int k = rec.radiusIndex;
    KRCurvDataByRadius& record = radiusDatas[k];
    const float C = curvatureThresholdFromBBoxRatioEnabled ? curvatureThreshold : 0.0f;
    const float C3 = 3.0f * C;
    const float E = curvatureEvalRadiusThresholdEnabled ? radiusCurvThresholds[k] : 0.0f;
    const KRArray<int>& corners = mesh->getCornerIndices();
    const KRArray<KRVec3f>& normals = mesh->getNormalsCache(true)->getFaceNormals();
    const auto extract = [&](int t) {
        if (symSkipTriFlags.getBit(t)) {
            return;
        }
        KRSymMatrix3d tensor;
        int count = 0;
        for (int j = 0; j < 3; ++j) {
            const int v = corners[3 * t + j];
            if (!stopVtxFlags.getBit(v)) {
                addScaledTensor(tensor, record.vtxTensors[v], 1.0);
                ++count;
            }
        }
        if (count > 0) {
            KRSymMatrix3d mean;
            addScaledTensor(mean, tensor, 1.0 / count);
            tensor = mean;
        }
        if (eigenMethod == 0) {
            return;
        }
        KREigenPair3d pairs[3];
        tensor.computeEigenPairs_Jacobi(pairs, true, kJacobiMaxSweeps, kJacobiTolerance);
        const KRVec3f dir(static_cast<float>(pairs[2].vector.x), static_cast<float>(pairs[2].vector.y),
                          static_cast<float>(pairs[2].vector.z));
        record.triDirs[t] = dir;
        record.minorCurvatures[t] = static_cast<float>(pairs[1].value);
        record.majorCurvatures[t] = static_cast<float>(pairs[2].value);
        float A = minRelativeAniso;
        float Cl = C;
        if (!userCurveTriDist.empty()) {
            const float q = userCurveTriDist[t];
            if (q >= 0.5f && q < 1.5f) {
                // At the edge of a user curve's reach a direction needs more
                // curvature and full anisotropy.
                Cl = (C - C3) * (q - 0.5f) + C3;
                A = (A - 1.0f) * (q - 0.5f) + 1.0f;
            }
        }
        const float major = std::fabs(record.majorCurvatures[t]);
        if (record.calcRelativeAnisotropy(t) >= A && major >= Cl && major >= E &&
            std::fabs(normals[t].dot(dir)) <= sinDirNormalMax) {
            record.reliableFlags.setBit(t);
        }
    };
    // Each triangle's values are its own: blocks of triangles go to the
    // team, the same values on any number of threads. Blocks start at
    // multiples of their size, so that no two threads set bits of one byte
    // of the reliable flags.
    if (rec.triEnd <= rec.triBegin) {
        return;
    }
    const long long first = rec.triBegin / kTrianglesPerBlock;
    const long long blocks = (rec.triEnd - 1) / kTrianglesPerBlock - first + 1;
    const int threads =
        std::max(1, std::min(tensorThreadCount(retopoAlgo), (rec.triEnd - rec.triBegin) / kMinTrianglesPerEigenThread));
    KRParallelServer::forEach(blocks, threads, [&](long long block, int) {
        const long long start = (first + block) * kTrianglesPerBlock;
        const int begin = static_cast<int>(std::max<long long>(rec.triBegin, start));
        const int end = static_cast<int>(std::min<long long>(rec.triEnd, start + kTrianglesPerBlock));
        for (int t = begin; t < end; ++t) {
            extract(t);
        }
    });
}
