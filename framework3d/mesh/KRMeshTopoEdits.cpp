/*
 * Changes the faces and vertices of a mesh while keeping its caches, maps, selections, curves and
 * UV sets in step. applyTopoModif runs a described edit: it changes the vertices, lets
 * replaceFacesForEdit swap in the faces and complete the edit's renumberings, then passes that
 * same edit to the dependents. The removing and adding methods work another way: they build
 * complete new arrays and hand them to swapTriangles, swapQuads or swapFaces, or append vertices
 * between a before and an after notice. Added faces must index this mesh's own vertex array,
 * whereas whole meshes must bring their own.
 */
#include "framework3d/mesh/KRMesh.h"

#include "framework/app/KRFourCharCode.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/mesh/KRMeshSymmetrizeTopoModif.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTopoEditHelpers.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <memory>

namespace {

bool usesVertexArrayOf(const KRMesh& added, const KRMesh& mesh) {
    return &added.getVerticesArray() == &mesh.getVerticesArray();
}

bool isTypedMesh(const KRMeshTopology& topology) {
    return topology.getMeshType() == kKRQuadMeshType || topology.getMeshType() == kKRTriMeshType;
}

// An edit that adds the faces of an empty mesh over this mesh's vertices and
// changes nothing else has nothing to do.
bool isEmptyAddition(const KRMeshTopoModifData& edit, const KRMesh& mesh) {
    const KRMesh* added = edit.addFacesMesh;
    return added != nullptr && !edit.someFaceFlaggedForRemoval() && added->getNumFaces() == 0 &&
           (added->getNumVertices() == 0 || usesVertexArrayOf(*added, mesh)) && edit.verticesToSwap == nullptr &&
           !edit.appendsVertices();
}

// The ordered vertex chains of the hard edges, or nothing when the mesh has
// no per-edge hard edges.
bool collectHardEdgePaths(KRArrayByBlocs<int>& paths, const KRMesh& mesh) {
    const KRBoolArray* hardEdges = mesh.getMeshMaps().getHardEdges_AsEdge(true);
    if (hardEdges == nullptr) {
        return false;
    }
    KRArray<int> flagged;
    hardEdges->getIndicesSet(flagged);
    KRArrayByBlocs<int> chainEdges;
    KRMeshTopoAlgoBase::GroupConnectedEdgesDatas options;
    // paths receives old vertex indices, so it must be filled before the edit; chainEdges is not
    // used after the call.
    KRMeshTopoAlgoBase::groupConnectedEdges_ManifoldBlocs(chainEdges, paths, flagged, mesh, options);
    return true;
}

}  // namespace

// One differing type is enough to make this mesh n-gon. Adding quads to a triangle mesh, for
// instance, converts this mesh and has the n-gon data of added built, as its face starts are read
// afterwards.
void KRMesh::unifyMeshTypeWith(const KRMesh& added) {
    if (added.getMeshType() == getMeshType()) {
        return;
    }
    convertToNGonMeshType();
    if (isTypedMesh(added)) {
        added.buildNGonDatasForQuadOrTriMeshType(true, true);
    }
}

void KRMesh::applyTopoModif(KRMeshTopoModifData& edit) {
    if (isEmptyAddition(edit, *this)) {
        return;
    }
    // Refused before anything changes: the face build cannot append faces
    // that index another vertex array, and a half-done edit would leave the
    // mesh without faces.
    if (edit.addFacesMesh != nullptr && !usesVertexArrayOf(*edit.addFacesMesh, *this)) {
        return;
    }
    edit.editedMesh = this;
    // The mirrored edit takes the place of this one and goes through the whole function by itself;
    // buffers lives until that call is over. If symmetrizeTopoModif returns false, the plain edit
    // goes on.
    if (edit.symmetrize && symmetryCache->isSymmetryEnabled()) {
        KRMeshTopoModifData mirrored;
        KRMeshTopoModifData_Buffers buffers;
        if (symmetrizeTopoModif(mirrored, buffers, edit, *this)) {
            applyTopoModif(mirrored);
            return;
        }
    }
    const int oldVertexCount = getNumVertices();
    const int oldCornerCount = getNumCorners();
    // Removing faces leaves the vertex array alone, so old vertex indices stay valid and the edit
    // can say so.
    if (edit.isRemoveFacesOnlyCase() && edit.verticesToSwap == nullptr && !edit.appendsVertices()) {
        edit.verticesRemap.mode = KRToNewToOld::kModeUnchanged;
    }
    // The copy is made ahead of the type change and the vertex edit, so that undo gets the mesh as
    // it was.
    std::unique_ptr<KRMesh> undoCopy;
    if (KRMeshSceneHooks::shapeMustRecordUndo(*this)) {
        undoCopy = std::make_unique<KRMesh>();
        undoCopy->copy(*this, false);
    }
    if (edit.addFacesMesh != nullptr) {
        unifyMeshTypeWith(*edit.addFacesMesh);
    }

    bool convertedHardEdges = false;
    KRArrayByBlocs<int> hardEdgePaths;
    bool hasHardEdgePaths = false;
    if (edit.newFaceStarts != nullptr || edit.newCornerIndices != nullptr) {
        // With new face arrays, hard edges are carried over in one of two ways: unchanged edge
        // uses let them travel in edge-use form, while a missing renumbering leaves only their
        // vertex chains to look up afterwards.
        if (edit.edgeUsesRemap.isUnchanged()) {
            convertedHardEdges = maps->convertHardEdgesAsEdgeUseOnly();
        } else if (!edit.edgeUsesRemap.isPresent()) {
            hasHardEdgePaths = collectHardEdgePaths(hardEdgePaths, *this);
        }
    }

    if (isExternalConst) {
        useInternalVertices(true);
    }
    if (edit.verticesToSwap != nullptr) {
        vertices->swap(*edit.verticesToSwap);
    } else if (edit.newVertices != nullptr) {
        vertices->insert(vertices->end(), edit.newVertices->begin(), edit.newVertices->end());
    } else if (!edit.newVerticesView.empty()) {
        // The view may point into vertices itself, which insert can move, so its values are copied
        // out first.
        KRArray<KRVec3f> appended(edit.newVerticesView.begin(), edit.newVerticesView.end());
        vertices->insert(vertices->end(), appended.begin(), appended.end());
    }
    refreshPositionsView();

    // These two live here because edit.oldFaceStarts and edit.oldCornerIndices may point to them
    // while the caches and maps are being told.
    KRArray<int> oldStarts;
    KRArray<int> oldCorners;
    replaceFacesForEdit(edit, oldStarts, oldCorners, convertedHardEdges);
    tellCachesOfEdit(edit);

    KRMeshSceneHooks* hooks = KRMeshSceneHooks::get();
    if (undoCopy != nullptr && hooks != nullptr) {
        undoCopy->clearCaches(true);
        hooks->pushFullMeshUndo(*this, *undoCopy, true);
    }
    // Has to follow replaceFacesForEdit, which completes the face and edge-use renumberings that
    // these receivers get through edit.
    maps->applyMeshTopoModif(edit);
    selections->applyMeshTopoModif(edit);
    curves->applyMeshTopoModif(edit);
    if (convertedHardEdges) {
        maps->convertHardEdgesAsEdgeOnly();
    }
    if (edit.extraMaps != nullptr) {
        edit.extraMaps->setOwner(this);
        edit.extraMaps->applyMeshTopoModif(edit);
        edit.extraMaps->setOwner(nullptr);
    }
    // When new corners are given, currentUVs is kept only if the faces are unchanged and the
    // corner count is the same; going from 12 to 16 corners clears it.
    if (edit.newCornerIndices != nullptr && currentUVs != nullptr &&
        !(edit.facesRemap.isUnchanged() && getNumCorners() == oldCornerCount)) {
        currentUVs->setMeshType_internal(getMeshType());
        currentUVs->clear();
    }
    if (hasHardEdgePaths && (edit.facesRemap.toOld != nullptr || edit.facesRemap.isUnchanged())) {
        KRBoolArray flags;
        getNewEdgesFromOldEdgPath(flags, hardEdgePaths, oldVertexCount, edit.verticesRemap, *this);
        maps->swapHardEdges(flags, 5);
    }
    signalSceneChange(krFourCharCode("MshT"));
    // oldStarts and oldCorners end with this function, so the edit must not keep pointers to them.
    edit.oldFaceStarts = nullptr;
    edit.oldCornerIndices = nullptr;
}

// Replaces the face arrays directly (the notices of the face storage are not
// sent: the edit tells every receiver itself).
void KRMesh::replaceFacesForEdit(KRMeshTopoModifData& edit, KRArray<int>& oldStarts, KRArray<int>& oldCorners,
                                 bool& convertedHardEdges) {
    KRArray<int>& starts = *m_faceStarts;
    KRArray<int>& corners = *m_cornerIndices;
    const bool ngons = getMeshType() == kKRNGonMeshType;
    if (edit.addFacesMesh != nullptr || edit.someFaceFlaggedForRemoval()) {
        // The conversion is called before looking at the flag, so it runs even if the flag is
        // already true. It also comes before the map test below, so that test sees its result.
        convertedHardEdges = maps->convertHardEdgesAsEdgeUseOnly() || convertedHardEdges;
        const bool withEdgeUses = maps->hasMapsByTarget(7) || maps->hasMapsByTarget(5);
        KRArray<KRArray<int>> newUVCorners;
        KRArray<int> toOldFaces;
        KRArray<int> toOldEdgeUses;
        // Despite their names, oldStarts and oldCorners receive the new arrays here; the swaps
        // below exchange them with the mesh's. The result can go unread because applyTopoModif has
        // already refused added faces with another vertex array.
        __buildArraysForRmvAndAddNewFaces(oldStarts, oldCorners, newUVCorners, *this, edit.addFacesMesh,
                                          edit.facesToRemove, edit.facesRemap.toOld, toOldFaces, toOldEdgeUses,
                                          withEdgeUses);
        // A toOld that came with the edit was read by the build as the origin of the added faces
        // alone; the full list now replaces it. An empty list leaves the edit's renumbering as it
        // came.
        if (!toOldFaces.empty()) {
            edit.facesRemap.createOwnedToOld().swap(toOldFaces);
        }
        if (!toOldEdgeUses.empty()) {
            edit.edgeUsesRemap.createOwnedToOld().swap(toOldEdgeUses);
        }
        if (ngons) {
            starts.swap(oldStarts);
            edit.oldFaceStarts = &oldStarts;
        }
        corners.swap(oldCorners);
        edit.oldCornerIndices = &oldCorners;
        for (long long i = 0; i < newUVCorners.size(); ++i) {
            KRMeshUVs* uvs = uvSets[i];
            if (uvs == nullptr) {
                continue;
            }
            KRArray<int>* uvCorners = uvs->getCornerIndicesForModif_internal();
            // An empty slot means there is no full set of UV corners for the new faces, so the set
            // is cleared instead of keeping indices for the previous ones.
            if (newUVCorners[i].empty() || uvCorners == nullptr) {
                uvs->clear();
            } else {
                uvCorners->swap(newUVCorners[i]);
                uvs->setMeshType_internal(getMeshType());
            }
        }
        return;
    }
    if (edit.newFaceStarts != nullptr && edit.newCornerIndices != nullptr) {
        starts.swap(*edit.newFaceStarts);
        corners.swap(*edit.newCornerIndices);
        if (edit.newMeshType != kKRKeepMeshType) {
            m_meshType = edit.newMeshType;
        }
        // After the swaps the edit's own arrays hold the previous faces, so the old pointers can
        // name them without a copy.
        edit.oldFaceStarts = edit.newFaceStarts;
        edit.oldCornerIndices = edit.newCornerIndices;
        return;
    }
    if (edit.newCornerIndices != nullptr) {
        corners.swap(*edit.newCornerIndices);
        edit.oldCornerIndices = edit.newCornerIndices;
        if (edit.newMeshType != kKRKeepMeshType) {
            m_meshType = edit.newMeshType;
        }
        // Tested after the type change. A triangle or quad mesh may still carry face starts, which
        // need not fit the new corners, so they shrink to the single 0.
        if (isTypedMesh(*this) && starts.size() > 1) {
            starts.clear();
            starts.push_back(0);
        }
        return;
    }
    if (edit.newFaceStarts != nullptr) {
        return;
    }
    // An edit with no face data leaves an n-gon mesh of zero faces, whose starts still need the
    // leading 0.
    starts.clear();
    starts.push_back(0);
    corners.clear();
    m_meshType = kKRNGonMeshType;
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            uvs->clear();
        }
    }
}

// Called once the new arrays are in place and before the edit's pointers to the previous ones are
// reset, so a cache can read both. UV sets get no edit and simply drop their caches.
void KRMesh::tellCachesOfEdit(KRMeshTopoModifData& edit) {
    getTopoCache(false)->onApplyMeshTopoModif(edit);
    getChartsCache(false)->onApplyMeshTopoModif(edit);
    symmetryCache->onApplyMeshTopoModif(edit);
    centersCache->onApplyMeshTopoModif(edit);
    normalsCache->onApplyMeshTopoModif(edit);
    trianglesCache->onApplyMeshTopoModif(edit);
    treeCache->onApplyMeshTopoModif(edit);
    bboxCache->onApplyMeshTopoModif(edit);
    renderCache->onApplyMeshTopoModif(edit);
    featureCurvesCache->onApplyMeshTopoModif(edit);
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            uvs->clearCaches();
        }
    }
}

// Triangles and positions go into a single edit, so the caches and maps are told once, when
// corners and vertices already match.
void KRMesh::commitTriangles_swap(KRArray<int>& triangles, KRArray<KRVec3f>& positions) {
    KRMeshTopoModifData edit;
    edit.swapTriangles(triangles);
    edit.swapVertices(positions);
    applyTopoModif(edit);
}

// ---- Removing faces ----

void KRMesh::removeFaces(const KRBoolArray& faces, bool exactReserve, bool keepFaceMaps) {
    if (currentUVs != nullptr) {
        currentUVs->setMeshType_internal(getMeshType());
        currentUVs->clear();
    }
    const int faceCount = getNumFaces();
    auto removed = [&faces](int f) { return f < faces.size() && faces.getBit(f); };
    KRArray<int> toOldFaces;
    KRMeshTopology::KRFacesModifDesc desc;
    // The renumbering is built only if there are maps of target 1 to use it: removing face 1 of 4
    // gives {0, 2, 3}.
    if (keepFaceMaps && maps->hasMapsByTarget(1)) {
        for (int f = 0; f < faceCount; ++f) {
            if (!removed(f)) {
                toOldFaces.push_back(f);
            }
        }
        desc.toOldFaces = &toOldFaces;
    }
    const KRArray<int>& corners = getCornerIndices();
    KRArray<int> newCorners;
    KRArray<int> newStarts;
    const bool ngons = getMeshType() == kKRNGonMeshType;
    // Either way the resulting faces are the same. The extra pass sizes the arrays for the kept
    // faces, while the other branch reserves the old sizes as an upper bound.
    if (exactReserve) {
        long long keptCorners = 0;
        int keptFaces = 0;
        for (int f = 0; f < faceCount; ++f) {
            if (!removed(f)) {
                keptCorners += getFaceSize(f);
                ++keptFaces;
            }
        }
        newCorners.reserve(keptCorners);
        newStarts.reserve(ngons ? keptFaces + 1 : 0);
    } else {
        newCorners.reserve(corners.size());
        newStarts.reserve(ngons ? getFaceStarts().size() : 0);
    }
    if (ngons) {
        newStarts.push_back(0);
    }
    for (int f = 0; f < faceCount; ++f) {
        if (removed(f)) {
            continue;
        }
        newCorners.insert(newCorners.end(), corners.begin() + getFaceStart(f), corners.begin() + getFaceEnd(f));
        if (ngons) {
            newStarts.push_back(static_cast<int>(newCorners.size()));
        }
    }
    const KRMeshTopology::KRFacesModifDesc* description = desc.toOldFaces != nullptr ? &desc : nullptr;
    if (getMeshType() == kKRTriMeshType) {
        swapTriangles(newCorners, description);
    } else if (getMeshType() == kKRQuadMeshType) {
        swapQuads(newCorners, description);
    } else {
        swapFaces(newStarts, newCorners, description);
    }
}

void KRMesh::removeFaces(const KRFlaggedIndexArray<int>& faces, bool exactReserve, bool keepFaceMaps) {
    removeFaces(faces.getBoolArray(), exactReserve, keepFaceMaps);
}

void KRMesh::removeFaces(const KRArray<int>& faces, bool exactReserve, bool keepFaceMaps) {
    KRBoolArray flags;
    flags.assign(getNumFaces(), false);
    for (int f : faces) {
        // Indices outside the mesh are ignored, and a repeated one sets the same bit again.
        if (f >= 0 && f < flags.size()) {
            flags.setBit(f);
        }
    }
    removeFaces(flags, exactReserve, keepFaceMaps);
}

// ---- Appending vertices ----

void KRMesh::addNewVertices(const KRStaticArray<const KRVec3f>& positions, const NewVerticesInfo& info) {
    // The other overloads all end here. The first notice goes out while the mesh still has its old
    // vertices, the second once the positions view has been refreshed for the grown array.
    KRTopoModif notice;
    notice.verticesAppended = 1;
    notice.kind = KRTopoModif::kVerticesKind;
    notice.sources = info.sources;
    notice.weights = info.weights;
    onBeforeTopoModif(notice);
    if (isExternalConst) {
        useInternalVertices(true);
    }
    vertices->insert(vertices->end(), positions.begin(), positions.end());
    refreshPositionsView();
    onAfterTopoModif(notice);
}

void KRMesh::addNewVertices(KRArray<KRVec3f>& positions, KRArrayByBlocs<int>* sources, KRArray<float>* weights) {
    NewVerticesInfo info;
    info.sources = sources;
    info.weights = weights;
    addNewVertices(KRStaticArray<const KRVec3f>(positions), info);
}

void KRMesh::addNewVertices(KRArray<KRVec3f>& positions) { addNewVertices(positions, nullptr, nullptr); }

void KRMesh::addNewVertices(const KRStaticArray<const KRVec3f>& positions) {
    // The view may point into this mesh's own array, which the append moves.
    KRArray<KRVec3f> copy(positions.begin(), positions.end());
    addNewVertices(copy);
}

// sources is a flat list with the same number of entries for each new vertex: 6 entries for 2
// positions make k = 3 and offsets {0, 3, 6}. If it does not divide evenly, the vertices are added
// without sources. Otherwise its contents are swapped away from the caller.
void KRMesh::addNewVertices(KRArray<KRVec3f>& positions, KRArray<int>& sources) {
    const long long n = positions.size();
    const long long s = sources.size();
    if (n == 0 || s % n != 0) {
        addNewVertices(positions);
        return;
    }
    const long long k = s / n;
    KRArrayByBlocs<int> blocs(n);
    for (long long i = 0; i <= n; ++i) {
        blocs.offsets[i] = static_cast<int>(i * k);
    }
    blocs.items.swap(sources);
    addNewVertices(positions, &blocs, nullptr);
}

void KRMesh::addNewVertex(const KRVec3f& position, KRArray<int>* sources) {
    KRArray<KRVec3f> positions = {position};
    if (sources == nullptr) {
        addNewVertices(positions);
        return;
    }
    KRArrayByBlocs<int> blocs;
    blocs.addBloc(KRStaticArray<const int>(*sources));
    addNewVertices(positions, &blocs, nullptr);
}

// ---- Appending faces and meshes ----

void KRMesh::appendFacesByType(KRArray<int>& corners, KRArray<int>* starts,
                               const KRMeshTopology::KRFacesModifDesc* desc) {
    // corners and starts describe the whole mesh after the addition, since the swap calls replace
    // the arrays. starts is read only for n-gons and may be null for the other types.
    if (getMeshType() == kKRTriMeshType) {
        swapTriangles(corners, desc);
    } else if (getMeshType() == kKRQuadMeshType) {
        swapQuads(corners, desc);
    } else {
        swapFaces(*starts, corners, desc);
    }
}

bool KRMesh::addNewFaces(const KRMesh& faces, const KRMeshTopology::KRFacesModifDesc* desc) {
    // Tested first: a refusal must leave the mesh exactly as it was.
    if (!usesVertexArrayOf(faces, *this)) {
        return false;
    }
    unifyMeshTypeWith(faces);
    if (currentUVs != nullptr) {
        currentUVs->setMeshType_internal(getMeshType());
        currentUVs->clear();
    }
    const bool ngons = getMeshType() == kKRNGonMeshType;
    if (getNumFaces() == 0) {
        KRArray<int> corners(faces.getCornerIndices());
        KRArray<int> starts(faces.getFaceStarts());
        appendFacesByType(corners, ngons ? &starts : nullptr, nullptr);
        return true;
    }
    KRArray<int> corners(getCornerIndices());
    corners.insert(corners.end(), faces.getCornerIndices().begin(), faces.getCornerIndices().end());
    KRArray<int> starts;
    if (ngons) {
        starts = getFaceStarts();
        // Added corner indices go in unshifted because the vertices are shared; only the starts
        // move. With 8 old corners, added starts {0, 3, 6} become 11 and 14.
        const int base = getNumCorners();
        const KRArray<int>& added = faces.getFaceStarts();
        for (long long i = 1; i < added.size(); ++i) {
            starts.push_back(added[i] + base);
        }
    }
    KRArray<int> toOldFaces;
    KRMeshTopology::KRFacesModifDesc description;
    // A description counts only if it has one entry per added face. With 3 old faces and entries
    // {1, 1} the full list is {0, 1, 2, 1, 1}.
    const bool withToOld =
        desc != nullptr && desc->toOldFaces != nullptr && desc->toOldFaces->size() == faces.getNumFaces();
    if (withToOld) {
        for (int f = 0; f < getNumFaces(); ++f) {
            toOldFaces.push_back(f);
        }
        toOldFaces.insert(toOldFaces.end(), desc->toOldFaces->begin(), desc->toOldFaces->end());
        description.toOldFaces = &toOldFaces;
    }
    appendFacesByType(corners, ngons ? &starts : nullptr, withToOld ? &description : nullptr);
    return true;
}

bool KRMesh::addMesh(const KRMesh& other, const KRMeshTopology::KRFacesModifDesc*) {
    return addMeshes(KRArray<const KRMesh*>{&other});
}

namespace {

// The corners and face starts of the meshes appended after mesh, each
// mesh's vertex indices past the vertices before it, in arrays sized once.
void appendCornersOf(const KRArray<const KRMesh*>& others, const KRMesh& mesh, bool ngons, KRArray<int>& corners,
                     KRArray<int>& starts) {
    long long cornerCount = mesh.getNumCorners();
    long long faceCount = mesh.getFaceStarts().size();
    for (const KRMesh* other : others) {
        cornerCount += other->getNumCorners();
        faceCount += other->getNumFaces();
    }
    corners.reserve(cornerCount);
    corners.insert(corners.end(), mesh.getCornerIndices().begin(), mesh.getCornerIndices().end());
    if (ngons) {
        starts.reserve(faceCount);
        starts.insert(starts.end(), mesh.getFaceStarts().begin(), mesh.getFaceStarts().end());
    }
    // With 8 vertices here and meshes of 4 and 5 to add, the indices shift by 8 and then by 12.
    // cornerBase is taken before a mesh's corners go in, to match where its faces begin.
    int vertexBase = mesh.getNumVertices();
    for (const KRMesh* other : others) {
        const int cornerBase = static_cast<int>(corners.size());
        for (int v : other->getCornerIndices()) {
            corners.push_back(v + vertexBase);
        }
        if (ngons) {
            const KRArray<int>& added = other->getFaceStarts();
            for (long long i = 1; i < added.size(); ++i) {
                starts.push_back(added[i] + cornerBase);
            }
        }
        vertexBase += other->getNumVertices();
    }
}

// Keeps the order of others, which the vertex offsets in appendCornersOf rely on.
KRArray<KRVec3f> positionsOf(const KRArray<const KRMesh*>& others) {
    long long count = 0;
    for (const KRMesh* other : others) {
        count += other->getNumVertices();
    }
    KRArray<KRVec3f> positions;
    positions.reserve(count);
    for (const KRMesh* other : others) {
        positions.insert(positions.end(), other->getPositions().begin(), other->getPositions().end());
    }
    return positions;
}

}  // namespace

bool KRMesh::addMeshes(const KRArray<const KRMesh*>& others) {
    // Every mesh is tested before the first change, so a refusal leaves this one untouched. A list
    // holding this mesh itself is refused too.
    for (const KRMesh* other : others) {
        if (usesVertexArrayOf(*other, *this)) {
            return false;
        }
    }
    if (others.empty()) {
        return true;
    }
    KRArray<const KRMesh*> rest(others);
    if (getNumFaces() == 0 && getNumVertices() == 0) {
        copy(*others[0], false);
        rest.erase(rest.begin());
    }
    if (rest.empty()) {
        return true;
    }
    for (const KRMesh* other : rest) {
        unifyMeshTypeWith(*other);
    }
    const bool ngons = getMeshType() == kKRNGonMeshType;
    // This mesh may have become n-gons after an earlier typed mesh was
    // looked at: every typed one is read by its face starts then.
    for (const KRMesh* other : rest) {
        if (ngons && isTypedMesh(*other)) {
            other->buildNGonDatasForQuadOrTriMeshType(true, true);
        }
    }
    // The maps are set aside and grown on their own, so the notices sent while vertices and faces
    // are added do not act on them.
    KRMeshMaps taken(this);
    taken.swap(*maps);
    taken.deleteMapsByTarget(6);
    // Follows the same order as the corners and positions below, and unmatched maps grow too: a
    // face map of 10 values becomes 14 and then 20 for meshes of 4 and 6 faces.
    for (const KRMesh* other : rest) {
        mergeMaps(taken, other->getMeshMaps(), *other, true, true, true, true, true);
    }
    KRArray<int> corners;
    KRArray<int> starts;
    // Must precede addNewVertices, because the vertex offsets start from the current vertex count.
    appendCornersOf(rest, *this, ngons, corners, starts);
    KRArray<KRVec3f> positions = positionsOf(rest);
    // The vertices go in before the faces, so the new corners find the vertices they index already
    // there.
    addNewVertices(positions);
    appendFacesByType(corners, ngons ? &starts : nullptr, nullptr);
    maps->swap(taken);
    return true;
}
