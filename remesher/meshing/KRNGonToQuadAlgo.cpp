#include "remesher/meshing/KRNGonToQuadAlgo.h"

#include "algo/editing/KRDissolveAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include <algorithm>

namespace {

constexpr int kMaxPairingPasses = 11;
constexpr int kMaxLeftOverPairingRuns = 4;
constexpr int kMaxTwoEdgeDissolvePasses = 3;

// The edges of the vertices with exactly two edges and two faces, in vertex
// order (an edge may be listed twice); with finsOnly, only of those between
// a triangle and a face of more than four corners.
KRArray<int> twoEdgeVertexEdges(const KRMesh& mesh, bool finsOnly) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    KRArray<int> edges;
    for (int v = 0; v < mesh.getNumVertices() && v < topo.v2e.getNumBlocs(); ++v) {
        if (topo.v2e.getBlocSize(v) != 2 || topo.v2c.getBlocSize(v) != 2) {
            continue;
        }
        if (finsOnly) {
            const KRStaticArray<const int> corners = topo.v2c.getBloc(v);
            const int a = mesh.getFaceSize(KRNGonToQuadAlgo::cornerFace(mesh, corners[0]));
            const int b = mesh.getFaceSize(KRNGonToQuadAlgo::cornerFace(mesh, corners[1]));
            if (std::min(a, b) != 3 || std::max(a, b) <= 4) {
                continue;
            }
        }
        for (const int e : topo.v2e.getBloc(v)) {
            edges.push_back(e);
        }
    }
    return edges;
}

}  // namespace

int KRNGonToQuadAlgo::countNonQuadFaces(const KRMesh& mesh) {
    int count = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        count += mesh.getFaceSize(f) == 4 ? 0 : 1;
    }
    return count;
}

void KRNGonToQuadAlgo::dissolveInnerTwoEdgeVertices(KRMesh& mesh, bool finsOnly) {
    for (int pass = 0; pass < kMaxTwoEdgeDissolvePasses; ++pass) {
        const KRArray<int> edges = twoEdgeVertexEdges(mesh, finsOnly);
        if (edges.empty()) {
            return;
        }
        KRDissolveAlgo dissolve;
        dissolve.setMesh(&mesh);
        dissolve.setDissolveRemaining2EdgeVertices(true);
        dissolve.dissolveEdges(edges);
    }
}

KRNGonToQuadAlgo::KRNGonToQuadAlgo() {
    newFaces.clear();
    newVertexSources.clear();
}

KRNGonToQuadAlgo::~KRNGonToQuadAlgo() = default;

void KRNGonToQuadAlgo::NGonAloneNewFacesExtraData::beforeRemoveFace(int face, const KRArrayByBlocs<int>& faces) {
    const int start = faces.offsets[face];
    const int end = faces.offsets[face + 1];
    if (end <= cornerAngles.size()) {
        cornerAngles.erase(cornerAngles.begin() + start, cornerAngles.begin() + end);
    }
    if (end <= cornerFlags.size()) {
        cornerFlags.erase(cornerFlags.begin() + start, cornerFlags.begin() + end);
    }
    if (end <= cornerBytes.size()) {
        cornerBytes.erase(cornerBytes.begin() + start, cornerBytes.begin() + end);
    }
}

void KRNGonToQuadAlgo::setMesh(KRMesh* target) {
    mesh = target;
    if (mesh != nullptr) {
        newVertexBase = mesh->getNumVertices();
    }
}

void KRNGonToQuadAlgo::resetFaceModifData() {
    newFaces.clear();
    newFaceSources.clear();
    newVertexPositions.clear();
    newVertexSources.clear();
    newVertexWeights.clear();
    if (removedFaceCount != 0) {
        facesToRemove.assign(mesh->getNumFaces(), false);
        removedFaceCount = 0;
    }
    newVertexBase = mesh->getNumVertices();
}

void KRNGonToQuadAlgo::applyFaceModifData() {
    KRArray<int> starts;
    KRArray<int> corners;
    KRArray<int> sources;
    starts.swap(newFaces.offsets);
    corners.swap(newFaces.items);
    sources.swap(newFaceSources);
    newFaces.clear();
    if (starts.empty()) {
        starts.push_back(0);
    }
    KRMesh added;
    added.setExternalVertices(*mesh);
    added.swapFaces(starts, corners);

    KRMeshTopoModifData edit;
    edit.addNewVertices(newVertexPositions, &newVertexSources, newVertexWeights.empty() ? nullptr : &newVertexWeights);
    edit.removeFaces(facesToRemove);
    edit.addNewFaces(added);
    edit.facesRemap.setToOld(&sources, false);
    mesh->applyTopoModif(edit);
    newVertexBase = mesh->getNumVertices();
}

void KRNGonToQuadAlgo::newVertex_addFromVerticesItem(int vertex, float weight) {
    if (vertex < newVertexBase) {
        newVertexSources.items.push_back(vertex);
        newVertexWeights.push_back(weight);
        return;
    }
    const int pending = vertex - newVertexBase;
    const int first = newVertexSources.offsets[pending];
    const int end = newVertexSources.offsets[pending + 1];
    for (int i = first; i < end; ++i) {
        // Read by index: the arrays grow while the sources are copied.
        const int source = newVertexSources.items[i];
        const float sourceWeight = newVertexWeights[i];
        newVertexSources.items.push_back(source);
        newVertexWeights.push_back(sourceWeight * weight);
    }
}

void KRNGonToQuadAlgo::newVertex_addFromVerticesBloc(int a, int b, int c, float wa, float wb, float wc) {
    newVertex_addFromVerticesItem(a, wa);
    newVertex_addFromVerticesItem(b, wb);
    newVertex_addFromVerticesItem(c, wc);
    closeNewVertexSources();
}

int KRNGonToQuadAlgo::newVertex_start(const KRVec3f& position) {
    newVertexPositions.push_back(position);
    return newVertexBase + static_cast<int>(newVertexPositions.size()) - 1;
}

void KRNGonToQuadAlgo::closeNewVertexSources() {
    newVertexSources.offsets.push_back(static_cast<int>(newVertexSources.items.size()));
}

KRVec3f KRNGonToQuadAlgo::getVertexPos(int vertex) const {
    if (vertex < newVertexBase) {
        return mesh->getPositions()[vertex];
    }
    return newVertexPositions[vertex - newVertexBase];
}

void KRNGonToQuadAlgo::queueNewFace(KRStaticArray<const int> face, int replacedFace) {
    newFaces.addBloc(face);
    newFaceSources.push_back(replacedFace);
    if (replacedFace >= facesToRemove.size()) {
        facesToRemove.resize(mesh->getNumFaces(), false);
    }
    if (!facesToRemove.getBit(replacedFace)) {
        facesToRemove.setBit(replacedFace);
        ++removedFaceCount;
    }
}

void KRNGonToQuadAlgo::queueBlocs(const KRArrayByBlocs<int>& faces, int replacedFace) {
    for (long long b = 0; b < faces.getNumBlocs(); ++b) {
        queueNewFace(faces.getBloc(b), replacedFace);
    }
}

int KRNGonToQuadAlgo::makeQuads() {
    if (mesh == nullptr) {
        return 1;
    }
    mesh->getTopoCache(true);
    mesh->getChartsCache(true);
    const int faceCount = mesh->getNumFaces();
    newFaces.clear();
    newFaceSources.clear();
    newFaces.offsets.reserve(faceCount + 1);
    newFaces.items.reserve(mesh->getNumCorners());
    newVertexBase = mesh->getNumVertices();
    newVertexPositions.clear();
    newVertexPositions.reserve(100);
    newVertexSources.clear();
    newVertexSources.offsets.reserve(51);
    newVertexSources.items.reserve(200);
    newVertexWeights.clear();
    facesToRemove.assign(faceCount, false);
    removedFaceCount = 0;
    initialVertexCount = mesh->getNumVertices();
    const bool ngonMesh = mesh->getMeshType() == kKRNGonMeshType;

    if (!pairOddNGons) {
        for (int f = 0; f < faceCount; ++f) {
            if (ngonMesh && mesh->getFaceSize(f) > 4) {
                doNGon_Alone(f);
            }
        }
        if (getNumPendingFaces() > 0) {
            applyFaceModifData();
        }
    } else {
        KRBoolArray candidates(faceCount, true);
        for (int f = 0; f < faceCount; ++f) {
            const int size = mesh->getFaceSize(f);
            if (ngonMesh && size > 4 && size % 2 == 0) {
                doNGon_Alone(f);
            }
        }
        if (getNumPendingFaces() > 0) {
            applyFaceModifData();
            candidates.assign(mesh->getNumFaces(), true);
        }
        resetFaceModifData();
        for (int pass = 1; pass <= kMaxPairingPasses; ++pass) {
            makePairWiseStuff(candidates);
            const bool ngonPass = mesh->getMeshType() == kKRNGonMeshType;
            for (int f = 0; f < mesh->getNumFaces(); ++f) {
                const bool replaced = f < facesToRemove.size() && facesToRemove.getBit(f);
                if (f < candidates.size() && candidates.getBit(f) && !replaced && ngonPass &&
                    mesh->getFaceSize(f) > 4) {
                    doNGon_Alone(f);
                }
            }
            const int added = getNumPendingFaces();
            if (added == 0) {
                break;
            }
            applyFaceModifData();
            if (pass == kMaxPairingPasses) {
                break;
            }
            const int newFaceCount = mesh->getNumFaces();
            candidates.assign(newFaceCount, false);
            candidates.set(newFaceCount - added, added);
            resetFaceModifData();
        }
    }
    dissolveVertexWith2AdjQuadsAnd2AdjEdges();
    if (relaxNewVertices) {
        relaxAddedVertices();
    }
    return 1;
}

bool KRNGonToQuadAlgo::pairLeftOverOddFaces() {
    if (pairOddNGons || mesh == nullptr) {
        return false;
    }
    int left = countNonQuadFaces(*mesh);
    const bool any = left > 0;
    // Each run pairs the faces whose partners are still free; the next one
    // finds new partners for the rest, as long as it gets anywhere.
    for (int run = 0; run < kMaxLeftOverPairingRuns && left > 0; ++run) {
        KRNGonToQuadAlgo pairing;
        pairing.setMesh(mesh);
        pairing.pairOddNGons = true;
        pairing.relaxNewVertices = relaxNewVertices;
        pairing.relaxIterations = relaxIterations;
        pairing.relaxWeight = relaxWeight;
        pairing.makeQuads();
        const int now = countNonQuadFaces(*mesh);
        if (now >= left) {
            break;
        }
        left = now;
    }
    return any;
}

void KRNGonToQuadAlgo::doNGon_Alone(int face) {
    if (face < facesToRemove.size() && facesToRemove.getBit(face)) {
        return;
    }
    KRArrayByBlocs<int> faces;
    faces.clear();
    faces.addBloc(mesh->getFaceVertices(face));
    NGonAloneInputData input;
    doNGon_Alone(faces, input);
    queueBlocs(faces, face);
}

// Two quads on the same four vertices (a closed pillow, or a quad doubled
// on its back): joining them across the middle vertex's edges leaves no face
// at all, so the pair is kept.
bool KRNGonToQuadAlgo::shareAllCorners(const KRMesh& mesh, int faceA, int faceB) {
    const KRStaticArray<const int> a = mesh.getFaceVertices(faceA);
    const KRStaticArray<const int> b = mesh.getFaceVertices(faceB);
    for (const int v : a) {
        if (std::find(b.begin(), b.end(), v) == b.end()) {
            return false;
        }
    }
    return true;
}

void KRNGonToQuadAlgo::dissolveVertexWith2AdjQuadsAnd2AdjEdges() {
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    const _KRMeshType type = mesh->getMeshType();
    if (type == kKRTriMeshType) {
        return;
    }
    KRArray<int> marked;
    for (int v = 0; v < mesh->getNumVertices(); ++v) {
        if (topo.v2e.getBlocSize(v) != 2 || topo.v2c.getBlocSize(v) != 2) {
            continue;
        }
        const KRStaticArray<const int> edges = topo.v2e.getBloc(v);
        if (topo.e2c.getBlocSize(edges[0]) == 1 || topo.e2c.getBlocSize(edges[1]) == 1) {
            continue;
        }
        const KRStaticArray<const int> corners = topo.v2c.getBloc(v);
        const int faceA = cornerFace(*mesh, corners[0]);
        const int faceB = cornerFace(*mesh, corners[1]);
        const bool quads = type == kKRQuadMeshType || (mesh->getFaceSize(faceA) == 4 && mesh->getFaceSize(faceB) == 4);
        if (quads && !shareAllCorners(*mesh, faceA, faceB)) {
            marked.push_back(edges[0]);
            marked.push_back(edges[1]);
        }
    }
    if (marked.empty()) {
        return;
    }
    KRDissolveAlgo dissolve;
    dissolve.setMesh(mesh);
    dissolve.symmetric = false;
    dissolve.setDissolveRemaining2EdgeVertices(false);
    dissolve.dissolveEdges(marked);
}

void KRNGonToQuadAlgo::relaxAddedVertices() {
    const int count = mesh->getNumVertices();
    if (count == initialVertexCount) {
        return;
    }
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    KRArray<KRVec3f> current(mesh->getPositions().begin(), mesh->getPositions().end());
    KRArray<KRVec3f> next(current);
    for (int it = 0; it < relaxIterations; ++it) {
        for (int v = initialVertexCount; v < count; ++v) {
            const KRStaticArray<const int> edges = topo.v2e.getBloc(v);
            if (edges.empty()) {
                continue;
            }
            KRVec3f sum(0.0f, 0.0f, 0.0f);
            for (const int e : edges) {
                const int other = topo.edges[2 * e] == v ? topo.edges[2 * e + 1] : topo.edges[2 * e];
                sum += current[other];
            }
            const KRVec3f mean = sum * (1.0f / static_cast<float>(edges.size()));
            next[v] = mean * relaxWeight + current[v] * (1.0f - relaxWeight);
        }
        for (int v = initialVertexCount; v < count; ++v) {
            current[v] = next[v];
        }
    }
    mesh->swapVertices(current);
}

int KRNGonToQuadAlgo::cornerFace(const KRMesh& mesh, int corner) {
    switch (mesh.getMeshType()) {
        case kKRQuadMeshType:
            return corner / 4;
        case kKRTriMeshType:
            return corner / 3;
        default:
            return mesh.getTopoCache(false)->c2f[corner];
    }
}
