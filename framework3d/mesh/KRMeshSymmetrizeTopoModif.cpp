/*
 * Turns an edit made on one side of a symmetric mesh into one edit that covers both sides. New
 * vertices are mirrored first, because the faces added later refer to them; removed faces are then
 * flagged along with their mirrors, and the added faces of one side are copied and followed by
 * their reversed mirrors. The results collect in the buffers, and the mirrored record is filled
 * from them once no step can refuse any more. A vertex index below the mesh's vertex count means
 * an existing vertex, a higher one a new vertex.
 */
#include "framework3d/mesh/KRMeshSymmetrizeTopoModif.h"

#include "framework/math/KRMatrixCode.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"

#include <utility>

namespace {

KRVec3f transformed(const KRMatrix4f& matrix, const KRVec3f& p) {
    KRVec3f out;
    KRMatrixCode::multAffineMatrixVec3f(&out.x, matrix.m, &p.x);
    return out;
}

// What the mirroring needs of the mesh and its symmetry for one run.
struct KRMirrorContext {
    const KRMeshSymmetryCache& cache;
    const KRStaticArray<KRVec3f>& positions;
    int vertexCount;
    float tolerance;

    bool nearlySame(const KRVec3f& a, const KRVec3f& b) const { return (a - b).length() < tolerance; }
    // Gives -1 for an index outside the symmetry map, so callers treat an unknown vertex like one
    // without a mirror.
    int mirrorOf(int v) const {
        const KRArray<int>& map = cache.getSymVertices();
        return v >= 0 && v < map.size() ? map[v] : -1;
    }
};

// Compares coordinates exactly, without tolerance. The added faces name vertices by index and are
// later attached to the edited mesh's own vertices, so both arrays must agree index by index.
bool hasSameVertices(const KRMesh& a, const KRMesh& b) {
    if (a.getNumVertices() != b.getNumVertices()) {
        return false;
    }
    for (int v = 0; v < a.getNumVertices(); ++v) {
        if (!(a.getPositions()[v] == b.getPositions()[v])) {
            return false;
        }
    }
    return true;
}

KRStaticArray<const KRVec3f> newVerticesOf(const KRMeshTopoModifData& edit) {
    if (edit.newVertices != nullptr) {
        return KRStaticArray<const KRVec3f>(*edit.newVertices);
    }
    return edit.newVerticesView;
}

void appendVertex(KRMeshTopoModifData_Buffers& buffers, const KRVec3f& p, KRStaticArray<const int> sources,
                  const float* weights) {
    buffers.positions.push_back(p);
    // A bloc is added even when it has no sources, which keeps bloc i paired with position i.
    buffers.sources.addBloc(sources);
    if (weights != nullptr) {
        buffers.weights.insert(buffers.weights.end(), weights, weights + sources.size());
    }
}

// The mirror of new vertex i (index within positions), appended when it is
// not the vertex itself.
int mirrorNewVertex(KRMeshTopoModifData_Buffers& buffers, const KRMirrorContext& context, int i,
                    const KRArrayByBlocs<int>& blocs, const KRArray<float>* weights) {
    // Taken by value, since appending the mirror to the same array may move its storage.
    const KRVec3f p = buffers.positions[i];
    const KRStaticArray<const int> bloc = blocs.getBloc(i);
    const float* blocWeights = weights != nullptr ? weights->data() + blocs.offsets[i] : nullptr;
    const int appended = static_cast<int>(buffers.positions.size());
    // Without sources there is nothing to interpolate, so the point itself is reflected. A point
    // that lands within tolerance of itself lies on the plane and serves as its own mirror.
    if (bloc.empty()) {
        const KRVec3f m = transformed(context.cache.getSymMat(), p);
        if (context.nearlySame(m, p)) {
            return i;
        }
        appendVertex(buffers, m, KRStaticArray<const int>(), nullptr);
        return appended;
    }
    KRArray<int> mirrored;
    KRVec3f sum(0, 0, 0);
    float weightSum = 0;
    bool allOwnMirrors = true;
    for (long long k = 0; k < bloc.size(); ++k) {
        const int s = bloc[k];
        const int m = s >= 0 && s < context.vertexCount ? context.mirrorOf(s) : -1;
        if (m < 0) {
            // A source without mirror: the reflection (or, near the plane, the
            // projection) stands in, with no bloc to interpolate from.
            KRVec3f r = transformed(context.cache.getSymMat(), p);
            if (context.nearlySame(r, p)) {
                r = transformed(context.cache.getProjMat(), p);
            }
            appendVertex(buffers, r, KRStaticArray<const int>(), nullptr);
            return appended;
        }
        allOwnMirrors = allOwnMirrors && m == s;
        const float w = blocWeights != nullptr ? blocWeights[k] : 1.0f;
        sum = sum + context.positions[m] * w;
        weightSum += w;
        mirrored.push_back(m);
    }
    // Repeats the vertex's interpolation on the mirrored sources. With weights 0.25 and 0.75 on
    // sources whose mirrors lie at x = -4 and x = -8, the result is x = -7. Without weights each
    // source counts 1, giving the plain average. A zero weight sum leaves the sum undivided.
    const KRVec3f m = weightSum != 0 ? sum * (1.0f / weightSum) : sum;
    // A vertex made on an edge whose two ends are their own mirrors needs no copy, whatever its
    // position; otherwise the distance decides.
    if ((allOwnMirrors && bloc.size() == 2) || context.nearlySame(m, p)) {
        return i;
    }
    appendVertex(buffers, m, KRStaticArray<const int>(mirrored), blocWeights);
    return appended;
}

bool mirrorNewVertices(KRArray<int>& mirrorOfNew, KRMeshTopoModifData_Buffers& buffers, const KRMeshTopoModifData& edit,
                       const KRMirrorContext& context) {
    const KRStaticArray<const KRVec3f> added = newVerticesOf(edit);
    if (added.empty()) {
        return true;
    }
    // Needs one source bloc per new vertex and a mirror entry per existing vertex; otherwise the
    // whole edit is refused.
    if (edit.interpSources == nullptr || edit.interpSources->getNumBlocs() != added.size() ||
        context.cache.getSymVertices().size() != context.vertexCount) {
        return false;
    }
    buffers.positions = KRArray<KRVec3f>(added.begin(), added.end());
    const bool withWeights =
        edit.interpWeights != nullptr && edit.interpWeights->size() == edit.interpSources->getNumItems();
    buffers.sources = *edit.interpSources;
    if (withWeights) {
        buffers.weights = *edit.interpWeights;
    }
    const KRArray<float>* weights = withWeights ? edit.interpWeights : nullptr;
    // The bound is the original count, because positions grows inside the loop. If the first of
    // two new vertices lies on the plane and the second does not, mirrorOfNew becomes {0, 2} and
    // positions ends with three entries.
    for (int i = 0; i < static_cast<int>(added.size()); ++i) {
        mirrorOfNew.push_back(mirrorNewVertex(buffers, context, i, *edit.interpSources, weights));
    }
    // Blocs stay one per vertex; weights only when every bloc has them.
    if (withWeights && buffers.weights.size() != buffers.sources.getNumItems()) {
        buffers.weights.clear();
    }
    return true;
}

// Gives the region of the old face when there is one. Otherwise the corners vote, 1 against 0, and
// other regions do not count. Three votes to one for region 1 give 1, a tie of two to two gives 0,
// and no votes at all give -1.
int sideOfAddedFace(const KRMesh& faces, int f, int toOld, const KRMirrorContext& context,
                    const KRMeshTopoModifData_Buffers& buffers) {
    if (toOld >= 0) {
        return context.cache.getFaceRegion(toOld);
    }
    int up = 0;
    int down = 0;
    for (int v : faces.getFaceVertices(f)) {
        int region;
        if (v < context.vertexCount) {
            region = context.cache.getVertexRegion(v);
        } else {
            const int n = v - context.vertexCount;
            region = n < buffers.positions.size()
                         ? KRMeshSymmetryCache::computePointRegion_Vec(
                               buffers.positions[n], context.cache.getSymmetryPlaneAxis(),
                               context.cache.getSymmetryPlaneCenter(), context.cache.getTolerance())
                         : 2;
        }
        up += region == 1 ? 1 : 0;
        down += region == 0 ? 1 : 0;
    }
    if (up > 0 && down < up) {
        return 1;
    }
    return down > 0 ? 0 : -1;
}

// Which added faces are kept: those on the side most added faces lie on,
// and those across the plane; the others give way to their mirrors.
void chooseKeptFaces(KRBoolArray& kept, const KRMesh& faces, const KRArray<int>* toOld, const KRMirrorContext& context,
                     const KRMeshTopoModifData_Buffers& buffers) {
    const int count = faces.getNumFaces();
    // Every face starts as kept, and stays so when there is no to-old list with one entry per
    // face.
    kept.assign(count, true);
    if (toOld == nullptr || toOld->size() != count) {
        return;
    }
    KRArray<int> sides(count);
    int ups = 0;
    int downs = 0;
    for (int f = 0; f < count; ++f) {
        sides[f] = sideOfAddedFace(faces, f, (*toOld)[f], context, buffers);
        ups += sides[f] == 1 ? 1 : 0;
        downs += sides[f] == 0 ? 1 : 0;
    }
    // With five faces on side 0 and three on side 1, side 0 is kept and the three are dropped; a
    // tie also goes to side 0. When no face lies on either side the value is -1, so faces without
    // a side survive.
    const int keptSide = ups > downs ? 1 : (downs > 0 ? 0 : -1);
    for (int f = 0; f < count; ++f) {
        if (sides[f] != keptSide && sides[f] != 2) {
            kept.clearBit(f);
        }
    }
}

bool mirrorRemovedFaces(KRMeshTopoModifData_Buffers& buffers, KRMeshTopoModifData& edit, const KRMesh& mesh,
                        const KRMeshSymmetryCache& cache) {
    // The flags stay empty here, which the caller reads as nothing to remove.
    if (!edit.someFaceFlaggedForRemoval()) {
        return true;
    }
    const KRArray<int>& mirrorFaces = cache.getSymFacesInd();
    if (mirrorFaces.size() != mesh.getNumFaces()) {
        return false;
    }
    buffers.removeFlags.assign(mesh.getNumFaces(), false);
    for (int f : edit.facesToRemove.getIndexArray()) {
        if (f < 0 || f >= mesh.getNumFaces()) {
            continue;
        }
        buffers.removeFlags.setBit(f);
        // A face without a mirror is removed alone. Flagging a face twice is harmless, so an edit
        // that already lists both sides gives the same flags.
        if (mirrorFaces[f] >= 0) {
            buffers.removeFlags.setBit(mirrorFaces[f]);
        }
    }
    return true;
}

void mirrorAddedFaces(KRMeshTopoModifData_Buffers& buffers, const KRMeshTopoModifData& edit,
                      const KRArray<int>& mirrorOfNew, const KRMirrorContext& context) {
    const KRMesh* faces = edit.addFacesMesh;
    if (faces == nullptr || faces->getNumFaces() == 0) {
        return;
    }
    faces->buildNGonDatasForQuadOrTriMeshType(true, false);
    const KRArray<int>* toOld = edit.facesRemap.toOld;
    const bool withToOld = toOld != nullptr && toOld->size() == faces->getNumFaces();
    KRBoolArray kept;
    chooseKeptFaces(kept, *faces, toOld, context, buffers);
    const KRArray<int>& mirrorFaces = context.cache.getSymFacesInd();
    // Starts holds one entry more than there are faces: the leading 0, then the end of each face
    // as it is written.
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int f = 0; f < faces->getNumFaces(); ++f) {
        if (!kept.getBit(f)) {
            continue;
        }
        const KRStaticArray<const int> vertices = faces->getFaceVertices(f);
        corners.insert(corners.end(), vertices.begin(), vertices.end());
        starts.push_back(static_cast<int>(corners.size()));
        const int old = withToOld ? (*toOld)[f] : -1;
        buffers.toOldFaces.push_back(old);
        KRArray<int> mirrored;
        for (int v : vertices) {
            // New vertices go through their offset. With 100 existing vertices and mirrorOfNew {0,
            // 2}, corner 101 has offset 1 and maps to 100 + 2 = 102.
            const int m = v < context.vertexCount ? context.mirrorOf(v)
                                                  : (v - context.vertexCount < mirrorOfNew.size()
                                                         ? context.vertexCount + mirrorOfNew[v - context.vertexCount]
                                                         : -1);
            if (m < 0) {
                break;
            }
            mirrored.push_back(m);
        }
        // One corner without a mirror is enough to give up the mirror face; the face itself has
        // already been stored and stays.
        if (mirrored.size() != vertices.size()) {
            continue;
        }
        // Reversed, so the mirror face has the mirrored orientation.
        for (long long k = mirrored.size() - 1; k >= 0; --k) {
            corners.push_back(mirrored[k]);
        }
        starts.push_back(static_cast<int>(corners.size()));
        // Written in step with starts, so entry i describes face i. The mirror face descends from
        // the mirror of the old face, or from none (-1).
        buffers.toOldFaces.push_back(old >= 0 && old < mirrorFaces.size() ? mirrorFaces[old] : -1);
    }
    buffers.addedMesh.swapFaces(starts, corners);
    // The faces were gathered as general polygons, so they are brought back to the mesh type of
    // the edit's faces.
    if (faces->getMeshType() == kKRTriMeshType) {
        buffers.addedMesh.convertToTriMeshType(false);
    } else if (faces->getMeshType() == kKRQuadMeshType) {
        buffers.addedMesh.convertToQuadMeshType(false);
    }
}

}  // namespace

bool symmetrizeTopoModif(KRMeshTopoModifData& mirrored, KRMeshTopoModifData_Buffers& buffers, KRMeshTopoModifData& edit,
                         KRMesh& mesh) {
    mirrored.symmetrize = false;
    if (edit.verticesToSwap != nullptr || edit.newFaceStarts != nullptr || edit.newCornerIndices != nullptr) {
        return false;
    }
    if (edit.addFacesMesh != nullptr && !hasSameVertices(*edit.addFacesMesh, mesh)) {
        return false;
    }
    const KRMeshSymmetryCache& cache = *mesh.getSymmetryCache(true);
    if (!cache.isSymmetryEnabled()) {
        return false;
    }
    // A mesh that has faces but no symmetry is refused, while one without faces may go on, as it
    // has no faces to contradict the symmetry.
    if (!cache.hasSymmetry() && mesh.getNumFaces() > 0) {
        return false;
    }
    // The tolerance follows the mesh's size: a bounding box diameter of 20 gives 0.02.
    const KRMirrorContext context{cache, mesh.getPositions(), mesh.getNumVertices(),
                                  mesh.getBBox().getDiameter() / 1000.0f};
    KRArray<int> mirrorOfNew;
    if (!mirrorNewVertices(mirrorOfNew, buffers, edit, context)) {
        return false;
    }
    // A refusal here may leave vertices in the buffers, but the mirrored record has not received
    // them yet.
    if (!mirrorRemovedFaces(buffers, edit, mesh, cache)) {
        return false;
    }
    mirrorAddedFaces(buffers, edit, mirrorOfNew, context);

    if (!buffers.positions.empty()) {
        mirrored.addNewVertices(buffers.positions, &buffers.sources,
                                buffers.weights.empty() ? nullptr : &buffers.weights);
    }
    if (!buffers.removeFlags.empty()) {
        mirrored.removeFaces(buffers.removeFlags);
    }
    if (buffers.addedMesh.getNumFaces() > 0) {
        buffers.addedMesh.setExternalVertices(mesh);
        mirrored.addNewFaces(buffers.addedMesh);
        // The list is handed over only while it has one entry per face, since a list of another
        // length could not be matched to the faces.
        if (buffers.toOldFaces.size() == buffers.addedMesh.getNumFaces()) {
            mirrored.facesRemap.setToOld(&buffers.toOldFaces, false);
        }
    }
    // Done after the last possible refusal, so that an edit to be applied as it is still has its
    // extra maps.
    std::swap(mirrored.extraMaps, edit.extraMaps);
    return true;
}
