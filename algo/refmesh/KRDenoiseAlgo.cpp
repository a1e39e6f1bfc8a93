#include "algo/refmesh/KRDenoiseAlgo.h"

#include "algo/editing/KRLaplacianSmoothing.h"
#include "algo/refmesh/KRDenoiseWeightFilters.h"
#include "framework/math/KRNumericServer.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"
#include "framework3d/mesh/KRTopoAdapterDispatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = kPi / 2.0;
// Degree thresholds in radians.
constexpr double kDeg1 = 0.017453292519943295;
constexpr double kDeg2 = 0.03490658503988659;
constexpr double kDeg4 = 0.06981317007977318;
constexpr double kDeg5 = 0.08726646259971647;
constexpr float kDeg10 = 0.17453292f;
constexpr double kDeg20 = 0.3490658503988659;
constexpr double kDeg40 = 0.6981317007977318;
constexpr double kDeg60 = 1.0471975511965976;
constexpr double kDeg178 = 3.1066860685499065;

// The rating of an angle: 0 up to 1 degree, rising through 0.2 at 2
// degrees, 1 at 30, 2 at 90 and 3 at 120, then on with slope 2 / pi.
const float kRatingAngles[] = {0.017453292f, 0.034906585f, 0.5235988f, 1.5707964f, 2.0943952f};
const float kRatingValues[] = {0.0f, 0.2f, 1.0f, 2.0f, 3.0f};
constexpr float kRatingSlopeAbove = 0.63661975f;

float rating(float angle) {
    const KRStaticArray<const float> xs(kRatingAngles, 5);
    const KRStaticArray<const float> ys(kRatingValues, 5);
    return KRNumericServer::linearMapping(angle, xs, ys, 0.0f, kRatingSlopeAbove);
}

int passCountOfMode(int mode) {
    switch (mode) {
        case KRDenoiseAlgo::kModeBeforeCurves:
            return 2;
        case KRDenoiseAlgo::kModeWithCurves:
            return 4;
        case KRDenoiseAlgo::kModeWeighted:
            return 1;
        default:
            return -1;
    }
}

void clampWeights(KRArray<float>& weights, float limit) {
    for (float& w : weights) {
        w = std::min(w, limit);
    }
}

// A triangle whose normal turned by more than 60 degrees.
bool hasTurned(const KRArray<KRVec3f>& current, const KRArray<KRVec3f>& old, const KRBoolArray& degenerated, int t) {
    return !krBitOrFalse(degenerated, t) && current[t].dot(old[t]) < 0.5f;
}

void smoothAndMove(KRMesh& mesh, const KRArray<float>& weights, int iterations) {
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(&mesh);
    smoothing.setLaplacianFormula(0);
    smoothing.setSmoothTargetType(0);
    smoothing.iterationCount = iterations;
    smoothing.antiReversal = false;
    KRArray<KRVec3f> positions;
    smoothing.smoothGeometry_Mesh_Uniform(positions, weights, nullptr, false);
    mesh.swapVertices(positions);
}

}  // namespace

// The data of one run, kept from pass to pass.
struct KRDenoiseAlgo::PassState {
    int vertexCount = 0;
    bool userWeights = false;
    KRBoolArray excluded;
    KRBoolArray flat;
    KRArray<float> relaxMask;
    KRArray<float> stepBack;
    KRArray<float> weights;
    KRArray<float> scratch;
    KRArray<float> minDefect;
    // Of the current pass.
    const KRArray<float>* edgeAngles = nullptr;
    const KRArray<float>* defects = nullptr;
    const KRMeshTopoCache* cache = nullptr;
    bool weightSet = false;
    bool extraPass = false;
    bool shortLastPass = false;
};

// What the edges around one vertex say.
struct KRDenoiseAlgo::VertexRating {
    double defect = 0.0;
    double absDefect = 0.0;
    double posSum = 0.0;
    double negSum = 0.0;
    double sumA = 0.0;
    int folded = 0;
    int edges20 = 0;
    int edges40 = 0;
    int edges60 = 0;
    int sharpCount = 0;
    // Whether every sharp edge lies within 10 degrees of a right angle.
    bool sharpEdgesSquare = true;

    void noteSharpEdge(double angle) {
        ++sharpCount;
        sharpEdgesSquare = sharpEdgesSquare && std::fabs(angle - kHalfPi) < kDeg10;
    }
};

bool KRDenoiseAlgo::stopIsAsked() const { return stopAsked && stopAsked(); }

void KRDenoiseAlgo::denoiseMesh() {
    if (mesh == nullptr) {
        return;
    }
    krValidTopoCache(*mesh);
    const int vertexCount = mesh->getNumVertices();
    int passTotal = passCountOfMode(mode);
    if (vertexCount == 0 || passTotal < 0) {
        return;
    }
    if (passCount != -1) {
        passTotal = passCount;
    }
    PassState state;
    state.vertexCount = vertexCount;
    state.userWeights = mode == kModeWeighted && vertexWeights.size() == vertexCount;
    if (protectedVertices != nullptr && protectedVertices->size() == vertexCount) {
        state.excluded = *protectedVertices;
    } else {
        state.excluded.assign(vertexCount, false);
    }
    if (protectedCurves != nullptr) {
        state.excluded.set(protectedCurves->items.size(), protectedCurves->items.data(), false);
    }
    state.flat.assign(vertexCount, false);
    state.relaxMask.resize(vertexCount, 0.0f);
    state.stepBack.resize(vertexCount, 0.0f);
    for (int pass = 0; pass < passTotal; ++pass) {
        if (stopIsAsked() || !runPass(state, pass, passTotal)) {
            return;
        }
    }
}

// False when no vertex received a weight or a stop is asked: the run ends.
bool KRDenoiseAlgo::runPass(PassState& state, int pass, int& passTotal) {
    const KRMeshCentersCache* centers = mesh->getCentersCache(true);
    state.cache = &krValidTopoCache(*mesh);
    state.edgeAngles = &centers->getEdgeAngles();
    centers->getCornerAngles();
    state.defects = &centers->getVertexAngleDefects();
    applyMin(state.minDefect, *state.defects, state.cache->edges, state.cache->v2e);
    state.weights.clear();
    state.weights.resize(state.vertexCount, 0.0f);
    state.weightSet = false;
    state.extraPass = false;
    state.shortLastPass = pass == passTotal - 1 && passTotal <= 3;
    for (int i = 0; i < state.vertexCount; ++i) {
        rateVertex(state, i);
    }
    if (!state.weightSet || stopIsAsked()) {
        return false;
    }
    filterWeights(state);
    zeroFixedWeights(state);
    moveVertices(state, pass);
    if (state.extraPass) {
        ++passTotal;
    }
    return true;
}

void KRDenoiseAlgo::rateVertex(PassState& state, int i) const {
    if (state.excluded.getBit(i)) {
        state.weights[i] = 0.0f;
        return;
    }
    float userWeight = 1.0f;
    if (state.userWeights) {
        userWeight = vertexWeights[i];
        if (userWeight == 0.0f) {
            // Excluded rather than merely unweighted: the weight filters and
            // the reversed-normal repairs would otherwise move it after all.
            state.weights[i] = 0.0f;
            state.excluded.setBit(i);
            return;
        }
    }
    const KRArray<float>& defects = *state.defects;
    const KRArray<float>& angles = *state.edgeAngles;
    const KRArray<int>& edges = state.cache->edges;
    VertexRating r;
    r.defect = defects[i];
    r.absDefect = std::fabs(r.defect);
    for (const int e : state.cache->v2e.getBloc(i)) {
        const int j = edges[2 * e] == i ? edges[2 * e + 1] : edges[2 * e];
        if (defects[j] > 0.0f) {
            r.posSum += defects[j];
        } else {
            r.negSum -= state.minDefect[j];
        }
        const double a = angles[e];
        r.sumA += a;
        if (a > kDeg178) {
            ++r.folded;
        }
        if (a > kDeg60) {
            ++r.edges60;
            r.noteSharpEdge(a);
        } else if (a > kDeg40) {
            ++r.edges40;
            r.noteSharpEdge(a);
        } else if (a > kDeg20) {
            ++r.edges20;
        }
    }
    if (r.absDefect < kDeg20) {
        state.flat.setBit(i);
    }
    const bool strongDefect = r.absDefect >= kDeg20;
    const bool mediumDefect = !strongDefect && r.absDefect >= kDeg10;
    state.relaxMask[i] = strongDefect ? 1.0f : (mediumDefect ? 0.5f : 0.0f);
    state.stepBack[i] = strongDefect || mediumDefect ? 0.0f : 0.5f;
    if (r.folded > 0) {
        state.weights[i] = 1.0f;
        state.weightSet = true;
        if (mode == kModeWithCurves && state.shortLastPass) {
            state.extraPass = true;
        }
        return;
    }
    if (r.absDefect < kDeg2 || r.negSum < kDeg5 || r.posSum < kDeg5) {
        rateQuietVertex(state, r, i);
        return;
    }
    rateMixedVertex(state, r, i, userWeight);
}

void KRDenoiseAlgo::rateQuietVertex(PassState& state, const VertexRating& r, int i) const {
    float weight = 0.0f;
    bool exclude = false;
    if (r.sumA < kDeg2) {
        weight = mode == kModeWithCurves ? 0.5f : 0.0f;
        exclude = mode != kModeWithCurves;
    } else if (r.edges20 > 1 || (r.defect > 0.0 && r.posSum < kDeg1 && r.negSum > kDeg5) ||
               (r.defect < 0.0 && r.posSum > kDeg5 && r.negSum < kDeg1) || r.edges20 + r.edges40 + r.edges60 > 4) {
        weight = 0.3f;
    } else if (r.edges60 == 2 && r.absDefect < kDeg4) {
        exclude = true;
    } else {
        exclude = mode != kModeWithCurves;
    }
    state.weights[i] = weight;
    if (weight > 0.0f) {
        state.weightSet = true;
    }
    if (exclude) {
        state.excluded.setBit(i);
    }
}

void KRDenoiseAlgo::rateMixedVertex(PassState& state, const VertexRating& r, int i, float userWeight) const {
    const float defect = static_cast<float>(r.defect);
    float value = 0.0f;
    if (r.defect > 0.0) {
        const double q = r.negSum / r.absDefect;
        if (r.negSum > 0.8 * (r.posSum + r.defect) || q >= 1.0) {
            value = rating(defect);
        } else {
            value = rating(static_cast<float>(q * r.defect));
        }
        if (value < 0.005f) {
            state.weights[i] = 0.0f;
            return;
        }
    } else {
        // The rating of a negative input is 0 unless the neighbours are
        // mostly raised.
        if (!(r.posSum > 0.8 * (r.negSum - r.defect))) {
            state.weights[i] = 0.0f;
            return;
        }
        value = 1.0f;
    }
    const bool cubeCorner =
        std::fabs(r.defect - kHalfPi) < kDeg10 && r.sharpCount == 3 && r.edges40 == 0 && r.sharpEdgesSquare;
    if (cubeCorner) {
        state.weights[i] = 0.0f;
        state.excluded.setBit(i);
        return;
    }
    if (r.defect > kHalfPi || mode == kModeWeighted || r.absDefect >= kDeg20) {
        state.weights[i] = userWeight * value;
        state.weightSet = true;
        return;
    }
    if (mode == kModeWithCurves) {
        state.weights[i] = 0.6f * userWeight * value;
        state.weightSet = true;
        return;
    }
    state.weights[i] = 0.0f;
    state.excluded.setBit(i);
}

// Only the vertices that are not excluded change; excluded neighbours still
// count with their weight 0.
void KRDenoiseAlgo::filterWeights(PassState& state) const {
    const KRArray<int>& edges = state.cache->edges;
    const KRArrayByBlocs<int>& v2e = state.cache->v2e;
    if (mode == kModeBeforeCurves) {
        applySmooth(state.scratch, state.weights, 0.4f, edges, v2e, state.excluded, false);
        applySmooth(state.weights, state.scratch, 0.4f, edges, v2e, state.excluded, false);
        clampWeights(state.weights, 0.6f);
        return;
    }
    applyMaxAndSmooth(state.scratch, state.weights, 0.35f, 0.4f, edges, v2e, state.excluded, false);
    applySmooth(state.weights, state.scratch, 0.6f, edges, v2e, state.excluded, false);
    clampWeights(state.weights, 0.95f);
}

void KRDenoiseAlgo::zeroFixedWeights(PassState& state) const {
    if (zeroBorderWeights) {
        for (const int v : KR3DShapeServer::getBorderVertices(mesh)) {
            state.weights[v] = 0.0f;
        }
    }
    if (mode != kModeBeforeCurves) {
        return;
    }
    state.cache->updateBorderAndNMFEdges();
    for (const int e : state.cache->nmfEdges) {
        state.weights[state.cache->edges[2 * e]] = 0.0f;
        state.weights[state.cache->edges[2 * e + 1]] = 0.0f;
    }
}

void KRDenoiseAlgo::moveVertices(PassState& state, int pass) const {
    KRLaplacianSmoothing smoothing;
    smoothing.setMesh(mesh);
    smoothing.setLaplacianFormula(0);
    smoothing.setSmoothTargetType(0);
    smoothing.iterationCount = mode == kModeBeforeCurves && pass == 0 ? 2 : 3;
    if (mode != kModeWeighted) {
        smoothing.antiReversal = true;
        smoothing.antiReversalVertexFlags = &state.flat;
    }
    KRArray<KRVec3f> positions;
    smoothing.smoothGeometry_Mesh_Uniform(positions, state.weights, nullptr, false);
    const bool triangles = mesh->getMeshType() == kKRTriMeshType;
    KRArray<KRVec3f> oldNormals;
    KRArray<float> oldAreas;
    KRBoolArray degenerated;
    if (triangles) {
        mesh->getTrianglesCache(true)->extractTriangleNormalsAndArea(oldNormals, oldAreas);
        extractDegeneratedNormalsFromDegeneratedTriangles(degenerated, *mesh, oldAreas);
    }
    mesh->swapVertices(positions);
    if (!triangles) {
        return;
    }
    if (fixReversedNormal_RelaxMore(*mesh, state.excluded, state.relaxMask, oldNormals, degenerated)) {
        fixReversedNormal_StepBack(*mesh, state.excluded, state.stepBack, positions, oldNormals, degenerated);
    }
}

void extractDegeneratedNormalsFromDegeneratedTriangles(KRBoolArray& flags, const KRMesh& mesh,
                                                       const KRArray<float>& triangleAreas) {
    flags.assign(mesh.getNumFaces(), false);
    // The area values are those of the positions the flags are about, so the
    // total is taken from them rather than from a cache that may have moved on.
    float total = 0.0f;
    for (const float area : triangleAreas) {
        total += area;
    }
    const float threshold = std::max(0.5f * total * 1e-8f, 1e-12f);
    const long long count = std::min<long long>(flags.size(), triangleAreas.size());
    for (long long t = 0; t < count; ++t) {
        if (!(triangleAreas[t] > threshold)) {
            flags.setBit(t);
        }
    }
}

bool fixReversedNormal_RelaxMore(KRMesh& mesh, const KRBoolArray& excluded, const KRArray<float>& relaxMask,
                                 const KRArray<KRVec3f>& oldNormals, const KRBoolArray& degenerated) {
    const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
    const KRArray<float>& defects = mesh.getCentersCache(true)->getVertexAngleDefects();
    const KRArray<int>& corners = mesh.getCornerIndices();
    KRArray<float> weights(mesh.getNumVertices(), 0.0f);
    int count = 0;
    const long long triangleCount = std::min(normals.size(), oldNormals.size());
    for (int t = 0; t < triangleCount; ++t) {
        if (!hasTurned(normals, oldNormals, degenerated, t)) {
            continue;
        }
        int chosen = -1;
        float best = -1000.0f;
        for (int k = 0; k < 3; ++k) {
            const int v = corners[3 * t + k];
            if (!krBitOrFalse(excluded, v) && relaxMask[v] != 0.0f && defects[v] > best) {
                chosen = v;
                best = defects[v];
            }
        }
        if (chosen >= 0 && weights[chosen] == 0.0f) {
            weights[chosen] = 0.8f;
            ++count;
        }
    }
    if (count == 0) {
        return false;
    }
    smoothAndMove(mesh, weights, 3);
    return true;
}

void fixReversedNormal_StepBack(KRMesh& mesh, const KRBoolArray& excluded, const KRArray<float>& stepBackFactors,
                                const KRArray<KRVec3f>& oldPositions, const KRArray<KRVec3f>& oldNormals,
                                const KRBoolArray& degenerated) {
    const KRArray<int>& corners = mesh.getCornerIndices();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const KRArray<KRVec3f>& normals = mesh.getNormalsCache(true)->getFaceNormals();
        KRBoolArray listed(mesh.getNumVertices(), false);
        KRArray<int> vertices;
        bool turned = false;
        const long long triangleCount = std::min(normals.size(), oldNormals.size());
        for (int t = 0; t < triangleCount; ++t) {
            if (!hasTurned(normals, oldNormals, degenerated, t)) {
                continue;
            }
            turned = true;
            for (int k = 0; k < 3; ++k) {
                const int v = corners[3 * t + k];
                if (!krBitOrFalse(excluded, v) && stepBackFactors[v] != 0.0f && !listed.getBit(v)) {
                    listed.setBit(v);
                    vertices.push_back(v);
                }
            }
        }
        if (!turned) {
            return;
        }
        KRArray<KRVec3f> positions;
        positions.reserve(vertices.size());
        for (const int v : vertices) {
            const float f = attempt == 2 ? 1.0f : stepBackFactors[v];
            positions.push_back(oldPositions[v] * f + mesh.getPositions()[v] * (1.0f - f));
        }
        KRSetVerticesData move;
        move.vertexIndices = &vertices;
        move.newPositions = &positions;
        mesh.setVertices(move);
    }
}
