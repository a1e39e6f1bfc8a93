// The relaxation driver (iterations, walks on the reference surface, writes
// into the mesh) and the Laplacian variant from prescribed lengths.

#include "algo/editing/KRGridRelaxAlgo.h"

#include "algo/editing/KRGridRelaxTurnGuard.h"
#include "algo/editing/KRMoveOnRefMeshAlgo.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRSetVerticesData.h"

namespace {

// The strength of the i-th listed vertex: 1 without weights.
float strengthOf(const KRArray<float>* weights, long long i) {
    return weights != nullptr && i < weights->size() ? (*weights)[i] : 1.0f;
}

// Four edges in one closed fan of four faces of four corners each.
bool isRegularQuadVertex(const KRMesh& mesh, int v, KRArray<int>& corners, KRArray<int>& edges) {
    if (mesh.getMeshType() == kKRTriMeshType ||
        !KRMeshTopoAlgo::getCornersAndEdgesTurningAroundVertex(corners, edges, mesh, v, true, -1) ||
        corners.size() != 4 || edges.size() != 5) {
        return false;
    }
    if (mesh.getMeshType() == kKRQuadMeshType) {
        return true;
    }
    const KRArray<int>& cornerToFace = mesh.getTopoCache(true)->c2f;
    for (const int c : corners) {
        if (mesh.getFaceSize(cornerToFace[c]) != 4) {
            return false;
        }
    }
    return true;
}

}  // namespace

KRGridRelaxAlgo::KRGridRelaxAlgo()
    : mesh(nullptr),
      refMesh(nullptr),
      refFeatureEdgeFlags(nullptr),
      vertexRefItems(nullptr),
      edgeDirections(nullptr),
      prescribedEdgeLengths(nullptr),
      maxPrescribedEdgeLengths(nullptr),
      directionBlend(nullptr),
      featureEdgeFlags(nullptr),
      vertices(nullptr),
      vertexWeights(nullptr),
      allVertices(false),
      iterationCount(3) {}

void KRGridRelaxAlgo::buildPrescribedEdgesDirAndLenFromMesh(float) {}

bool KRGridRelaxAlgo::hasRelaxInputs() const {
    return edgeDirections != nullptr && prescribedEdgeLengths != nullptr && maxPrescribedEdgeLengths != nullptr &&
           directionBlend != nullptr;
}

void KRGridRelaxAlgo::useOwnListsWhenMissing() {
    if (vertices == nullptr) {
        ownVertices.resize(mesh->getNumVertices());
        for (long long v = 0; v < ownVertices.size(); ++v) {
            ownVertices[v] = static_cast<int>(v);
        }
        vertices = &ownVertices;
        allVertices = true;
    }
    if (vertexWeights == nullptr) {
        ownWeights.clear();
        ownWeights.resize(vertices->size(), 1.0f);
        vertexWeights = &ownWeights;
    }
}

void KRGridRelaxAlgo::writeIntoMesh(KRArray<KRVec3f>& out) {
    if (allVertices && out.size() == mesh->getNumVertices()) {
        mesh->swapVertices(out);
        return;
    }
    KRArray<int> moved(*vertices);
    KRSetVerticesData move;
    move.newPositions = &out;
    move.vertexIndices = &moved;
    mesh->setVertices(move);
}

void KRGridRelaxAlgo::doGridRelax_PrescribedLenAndDir() {
    // Without every input an iteration writes nothing: the mesh must not
    // receive the unwritten positions.
    if (mesh == nullptr || !hasRelaxInputs()) {
        return;
    }
    useOwnListsWhenMissing();
    if (vertices->empty()) {
        return;
    }
    const bool walk = refMesh != nullptr && vertexRefItems != nullptr;
    KRMoveOnRefMeshAlgo mover;
    if (walk) {
        mover.featureEdgeFlags = refFeatureEdgeFlags;
        mover.startMovePoints(refMesh);
    }
    const KRGridRelaxTurnGuard guard(*mesh, refMesh, vertexRefItems);
    KRArray<KRVec3f> out;
    KRArray<KRTopoItem> itemsBefore;
    for (int iteration = 0; iteration < iterationCount && !(stopAsked && stopAsked()); ++iteration) {
        out.clear();
        out.resize(vertices->size());
        doGridRelax_PrescribedLenAndDir_oneIter(out);
        itemsBefore.clear();
        for (long long i = 0; walk && i < vertices->size(); ++i) {
            const int v = (*vertices)[i];
            itemsBefore.push_back(v < vertexRefItems->size() ? (*vertexRefItems)[v] : KRTopoItem());
        }
        for (long long i = 0; walk && i < vertices->size(); ++i) {
            const int v = (*vertices)[i];
            const KRVec3f& start = mesh->getPositions()[v];
            const KRVec3f displacement = out[i] - start;
            out[i] = start;
            if (v < vertexRefItems->size()) {
                mover.movePoint((*vertexRefItems)[v], out[i], displacement);
            }
        }
        guard.takeBackTurningMoves(*vertices, out, itemsBefore, vertexRefItems);
        writeIntoMesh(out);
    }
    mover.endMovePoints();
}

void KRGridRelaxAlgo::doGridRelax_PrescribedLen_Laplacian(KRArray<KRVec3f>& out) {
    if (mesh == nullptr || prescribedEdgeLengths == nullptr) {
        return;
    }
    const KRMeshTopoCache& cache = *mesh->getTopoCache(true);
    const KRStaticArray<KRVec3f>& p = mesh->getPositions();
    KRArray<int> all;
    if (vertices == nullptr) {
        all.resize(mesh->getNumVertices());
        for (long long v = 0; v < all.size(); ++v) {
            all[v] = static_cast<int>(v);
        }
    }
    const KRArray<int>& listed = vertices != nullptr ? *vertices : all;
    out.clear();
    out.resize(mesh->getNumVertices());
    KRArray<int> corners;
    KRArray<int> edges;
    const auto far = [&cache](int e, int v) {
        return cache.edges[2 * e] == v ? cache.edges[2 * e + 1] : cache.edges[2 * e];
    };
    for (long long i = 0; i < listed.size() && i < out.size(); ++i) {
        const int v = listed[i];
        const float s = strengthOf(vertexWeights, i);
        const KRStaticArray<const int> around = cache.v2e.getBloc(v);
        if (around.size() == 4 && isRegularQuadVertex(*mesh, v, corners, edges)) {
            KRVec3f target;
            for (int pair = 0; pair < 2; ++pair) {
                const int e = edges[pair];
                const int f = edges[pair + 2];
                const float le = (*prescribedEdgeLengths)[e];
                const float total = le + (*prescribedEdgeLengths)[f];
                const float t = total != 0.0f ? le / total : 0.5f;
                target += (p[far(e, v)] * (1.0f - t) + p[far(f, v)] * t) * 0.5f;
            }
            out[i] = target * s + p[v] * (1.0f - s);
            continue;
        }
        if (around.empty()) {
            out[i] = p[v];
            continue;
        }
        KRVec3f sum;
        for (const int e : around) {
            sum += p[far(e, v)];
        }
        out[i] = sum * (s / static_cast<float>(around.size())) + p[v] * (1.0f - s);
    }
}
