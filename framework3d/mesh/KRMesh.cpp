/*
 * Ties the faces, positions and colours of a polygon mesh to the parts built around them: UV sets,
 * maps, selections, curves and caches. Whole-mesh operations run through the base classes first
 * and then through the parts, which are created with the mesh and deleted with it. Caches are
 * built by their getters when asked and dropped by clearCaches. A face replacement is bracketed by
 * onBeforeTopoModif, which saves a copy for undo, and onAfterTopoModif, which records it and
 * brings the parts along. currentUVs merely points into uvSets, so code that changes the list or
 * the current index must set it again.
 */
#include "framework3d/mesh/KRMesh.h"

#include "framework/app/KRFourCharCode.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshCentersCache.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshLimits.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTreeCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopoModif.h"

#include <utility>

KR_TYPED_DEFINE(KRMesh, KRMeshTopology, KREmbedding3D, KR3DShape);

// Names the mesh whose content the shared undo copy holds, so that the after notice of another
// mesh does not record it.
KRMesh* KRMesh::s_meshCopyForUndo_InitialMeshPtr = nullptr;

namespace {

template <typename Cache>
Cache* adopt(Cache* cache, KRMesh* owner) {
    cache->mesh = owner;
    return cache;
}

// The getters are const but may have to build, hence the cast. Without build the cache is returned
// as it stands, possibly invalid, and the caller must check.
template <typename Cache>
Cache* buildIfAsked(Cache* cache, const KRMesh* owner, bool build) {
    if (build && !cache->isValid()) {
        cache->mesh = const_cast<KRMesh*>(owner);
        cache->build();
    }
    return cache;
}

}  // namespace

KRMesh& KRMesh::getMeshCopyForUndo() {
    // Built on first use, never during static initialisation.
    static KRMesh copyForUndo;
    return copyForUndo;
}

// ---- Construction ----

KRMesh::KRMesh() { createOwnedParts(); }

// The listed bases start empty and copy brings their content over. It writes into the maps,
// selections, curves and caches, so those must exist first.
KRMesh::KRMesh(const KRMesh& other)
    : KRTyped(other), KRTopology(), KRMeshTopology(), KREmbedding3D(), KRColoredMesh(), KR3DShape() {
    createOwnedParts();
    try {
        copy(other, false);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the parts have to
        // be deleted here.
        destroyOwnedParts();
        throw;
    }
}

KRMesh::~KRMesh() { destroyOwnedParts(); }

void KRMesh::createOwnedParts() {
    try {
        symmetryCache = adopt(new KRMeshSymmetryCache(), this);
        featureCurvesCache = adopt(new KRMeshFeatureCurvesCache(), this);
        treeCache = adopt(new KRMeshTreeCache(), this);
        bboxCache = adopt(new KRMeshBBoxCache(), this);
        centersCache = adopt(new KRMeshCentersCache(), this);
        trianglesCache = adopt(new KRMeshTrianglesCache(), this);
        normalsCache = adopt(new KRMeshNormalsCache(), this);
        renderCache = adopt(new KRMeshRenderCache(), this);
        maps = new KRMeshMaps(this);
        selections = new KRMeshSelections(this);
        curves = new KRMeshCurves(this);
        // Set 0 exists from the start: getUVs grows the empty list to one slot and fills it, after
        // which index and pointer agree.
        currentUVSetIndex = -1;
        currentUVs = nullptr;
        currentUVs = getUVs(0, true);
        currentUVSetIndex = 0;
        needMeshColorUpdate = true;
    } catch (...) {
        // Parts not reached yet are still null from their member initialisers, so deleting a
        // half-built group works.
        destroyOwnedParts();
        throw;
    }
}

// Serves the destructor as well as both failure paths of construction. The pointers are nulled
// after deletion, so running it again would delete nothing twice.
void KRMesh::destroyOwnedParts() {
    for (KRMeshUVs* uvs : uvSets) {
        delete uvs;
    }
    uvSets.clear();
    currentUVs = nullptr;
    delete maps;
    delete selections;
    delete curves;
    delete symmetryCache;
    delete featureCurvesCache;
    delete treeCache;
    delete bboxCache;
    delete centersCache;
    delete normalsCache;
    delete trianglesCache;
    delete renderCache;
    maps = nullptr;
    selections = nullptr;
    curves = nullptr;
    symmetryCache = nullptr;
    featureCurvesCache = nullptr;
    treeCache = nullptr;
    bboxCache = nullptr;
    centersCache = nullptr;
    normalsCache = nullptr;
    trianglesCache = nullptr;
    renderCache = nullptr;
    // Swapping with an empty temporary also gives back the list's storage, which clear may keep.
    KRArray<KRMeshUVs*>().swap(uvSets);
}

// ---- Whole-mesh operations ----

void KRMesh::copy(const KRMesh& other, bool withCaches) {
    // Copying a mesh onto itself leaves even its caches alone and sends no signal.
    if (&other == this) {
        return;
    }
    KRMeshTopology::copy(other, withCaches);
    KREmbedding3D::copy(other);
    KRColoredMesh::copy(other);
    copyUVsInternal(other, withCaches);
    if (withCaches) {
        normalsCache->copy(*other.normalsCache);
        centersCache->copy(*other.centersCache);
        trianglesCache->copy(*other.trianglesCache);
        symmetryCache->copy(*other.symmetryCache);
        treeCache->copy(*other.treeCache);
        bboxCache->copy(*other.bboxCache);
        featureCurvesCache->copy(*other.featureCurvesCache);
        // The render cache is not copied in either mode; it is rebuilt on request.
        renderCache->clear();
    } else {
        // This mesh's own caches describe what it held before: left valid,
        // a tree query would walk faces the copy no longer has.
        normalsCache->clear();
        centersCache->clear();
        trianglesCache->clear();
        treeCache->clear();
        renderCache->clear();
        // The symmetry settings are input, not data that could be derived again from the faces and
        // positions, so they are taken even without caches.
        symmetryCache->copyInputs(*other.symmetryCache, true);
        bboxCache->clear();
        featureCurvesCache->clear();
    }
    maps->copy(*other.maps);
    selections->copy(*other.selections);
    curves->copy(*other.curves);
    // Sent last, so that a listener reading the mesh finds all its parts already copied.
    signalSceneChange(krFourCharCode("MCpy"));
}

// The cache, map, selection and curve objects stay with their mesh and exchange their contents;
// the UV sets change hands as objects.
void KRMesh::swap(KRMesh& other) {
    if (&other == this) {
        return;
    }
    KRMeshTopology::swap(other);
    KREmbedding3D::swap(other);
    KRColoredMesh::swap(other);
    uvSets.swap(other.uvSets);
    // The set objects now sit in the other mesh's list, so each one must be pointed at its new
    // owner.
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            uvs->setMeshPtr(this);
        }
    }
    for (KRMeshUVs* uvs : other.uvSets) {
        if (uvs != nullptr) {
            uvs->setMeshPtr(&other);
        }
    }
    std::swap(currentUVSetIndex, other.currentUVSetIndex);
    // The indices were exchanged with the lists, so each current pointer is looked up again in the
    // list its mesh now holds.
    refreshCurrentUVs();
    other.refreshCurrentUVs();
    centersCache->swap(*other.centersCache);
    normalsCache->swap(*other.normalsCache);
    trianglesCache->swap(*other.trianglesCache);
    symmetryCache->swap(*other.symmetryCache);
    treeCache->swap(*other.treeCache);
    bboxCache->swap(*other.bboxCache);
    featureCurvesCache->swap(*other.featureCurvesCache);
    renderCache->clear();
    maps->swap(*other.maps);
    selections->swap(*other.selections);
    curves->swap(*other.curves);
    signalSceneChange(krFourCharCode("MSwp"));
}

void KRMesh::swapFullMesh(KRMesh& other) {
    if (&other == this) {
        return;
    }
    // With A in this mesh and B in other, the first swap puts A in previous and leaves this mesh
    // empty; the second brings B here and leaves other empty. When no undo is recorded, A goes
    // away with previous.
    KRMesh previous;
    previous.swap(*this);
    swap(other);
    KRMeshSceneHooks* hooks = KRMeshSceneHooks::get();
    if (hooks != nullptr && KRMeshSceneHooks::shapeMustRecordUndo(*this)) {
        // Caches can be built again from the content, so the undo step is handed the mesh without
        // them.
        previous.clearCaches(true);
        hooks->pushFullMeshUndo(*this, previous, true);
    }
}

void KRMesh::clear() {
    KRMeshTopology::clear();
    KREmbedding3D::clear();
    // A slot can be null, since deleting a set through deleteUVSetInternal keeps the list's
    // length; the loops over the sets therefore test each pointer.
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            uvs->clear();
        }
    }
    normalsCache->clear();
    centersCache->clear();
    trianglesCache->clear();
    symmetryCache->clear();
    treeCache->clear();
    renderCache->clear();
    bboxCache->clear();
    featureCurvesCache->clear();
    maps->clear();
    selections->clear();
    curves->clear();
}

bool KRMesh::clearInternalOnly() {
    bool emptied = KRMeshTopology::clearInternalOnly();
    // The call stands to the left of the ||, so it runs even when something was emptied before;
    // the other way round, short-circuiting would skip it.
    emptied = KREmbedding3D::clearInternalOnly() || emptied;
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            emptied = uvs->clearInternalOnly() || emptied;
        }
    }
    // When nothing was emptied the caches still describe the mesh and are kept.
    if (emptied) {
        clearCaches(true);
    }
    return emptied;
}

// The part objects themselves stay, so the mesh can be filled again afterwards, as happens with
// the shared undo copy.
void KRMesh::releaseMemory() {
    KRMeshTopology::releaseMemory();
    KREmbedding3D::releaseMemory();
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            uvs->releaseMemory();
        }
    }
    centersCache->releaseMemory();
    normalsCache->releaseMemory();
    trianglesCache->releaseMemory();
    symmetryCache->releaseMemory();
    treeCache->releaseMemory();
    bboxCache->releaseMemory();
    renderCache->releaseMemory();
    featureCurvesCache->releaseMemory();
    maps->releaseMemory();
    selections->releaseMemory();
    curves->releaseMemory();
}

// Leaves out the KRMesh object itself, which getMemoryUsed adds.
long long KRMesh::getDynMemoryUsed() const {
    long long bytes = KRMeshTopology::getDynMemoryUsed() + KREmbedding3D::getDynMemoryUsed();
    for (const KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            bytes += uvs->getDynMemoryUsed();
        }
    }
    bytes += normalsCache->getMemoryUsed() + centersCache->getMemoryUsed() + trianglesCache->getMemoryUsed();
    bytes += symmetryCache->getMemoryUsed() + treeCache->getMemoryUsed() + bboxCache->getMemoryUsed();
    bytes += renderCache->getMemoryUsed() + featureCurvesCache->getMemoryUsed();
    bytes += maps->getMemoryUsed() + selections->getMemoryUsed() + curves->getMemoryUsed();
    return bytes;
}

long long KRMesh::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMesh)) + getDynMemoryUsed(); }

// The caches are fetched without build, so logging shows their state and does not change it.
void KRMesh::logStatus() const {
    getTopoCache(false)->logCacheStatus();
    getChartsCache(false)->logCacheStatus();
    normalsCache->logCacheStatus();
    centersCache->logCacheStatus();
    trianglesCache->logCacheStatus();
    symmetryCache->logCacheStatus();
    treeCache->logCacheStatus();
    bboxCache->logCacheStatus();
    renderCache->logCacheStatus();
    featureCurvesCache->logCacheStatus();
}

bool KRMesh::checkIntegrity(bool checkCaches, bool, bool detail, int extraVertices) const {
    // The counts are tested before the checks that look at the elements. The second parameter has
    // no name and no effect.
    if (!KRMeshLimits::fits(getNumVertices()) || !KRMeshLimits::fits(getNumCorners()) ||
        !KRMeshLimits::fits(getFaceStarts().size())) {
        return false;
    }
    if (!checkTopoIntegrity(checkCaches, detail, extraVertices)) {
        return false;
    }
    if (!checkEmbedding3DIntegrity(detail)) {
        return false;
    }
    // Reached when faces and positions have passed, so without checkCaches the answer is true.
    return !checkCaches || symmetryCache->checkCacheIntegrity(detail);
}

void KRMesh::convertToNGonMeshType() {
    KRMeshTopology::convertToNGonMeshType();
    // The triangles were derived from the previous form of the face storage.
    trianglesCache->clearCache();
}

void KRMesh::onRemovedFromScene(int) { clearCaches(true); }

// The four-character code tells listeners what happened: MCpy after copy, MSwp after swap, MshT
// after a topology change, MshC after a colour change.
void KRMesh::signalSceneChange(unsigned int code) {
    KRMeshSceneHooks::signalShapeContentChanged(*this, code, this, getMeshChannel());
}

// ---- Topology notices ----

void KRMesh::onBeforeTopoModif(KRTopoModif&) {
    // Without undo recording the cost of copying the whole mesh is avoided.
    if (!KRMeshSceneHooks::shapeMustRecordUndo(*this)) {
        return;
    }
    // This has to happen before the edit, as the replaced faces cannot be recovered later. The
    // pointer is set last, so a copy that throws does not mark this mesh as saved.
    getMeshCopyForUndo().copy(*this, true);
    s_meshCopyForUndo_InitialMeshPtr = this;
}

void KRMesh::onAfterTopoModif(KRTopoModif& notice) {
    KRMeshSceneHooks* hooks = KRMeshSceneHooks::get();
    // The pointer test makes sure the shared copy was taken from this very mesh by its before
    // notice.
    if (hooks != nullptr && s_meshCopyForUndo_InitialMeshPtr == this && KRMeshSceneHooks::shapeMustRecordUndo(*this)) {
        KRMesh& previous = getMeshCopyForUndo();
        previous.clearCaches(true);
        hooks->pushFullMeshUndo(*this, previous, false);
        // The copy lives in a static, so its storage would otherwise stay in use long after the
        // edit. Resetting the pointer keeps a later after notice from recording the emptied copy.
        previous.releaseMemory();
        s_meshCopyForUndo_InitialMeshPtr = nullptr;
    }
    // Maps, selections and curves hold data that cannot be derived again, so they follow the edit
    // through the notice; the caches are simply dropped.
    maps->applyMeshTopoModif(notice);
    selections->applyMeshTopoModif(notice);
    curves->applyMeshTopoModif(notice);
    clearCaches(true);
    // When the mesh's faces were replaced, the current UV set takes the new face type and loses
    // its content, which belonged to the previous faces. The other sets are not touched here.
    if (notice.kind == KRTopoModif::kMeshFacesKind && currentUVs != nullptr) {
        currentUVs->setMeshType_internal(getMeshType());
        currentUVs->clear();
    }
    signalSceneChange(krFourCharCode("MshT"));
}

// ---- Caches ----

KRMeshCentersCache* KRMesh::getCentersCache(bool build) const { return buildIfAsked(centersCache, this, build); }

KRMeshTrianglesCache* KRMesh::getTrianglesCache(bool build) const { return buildIfAsked(trianglesCache, this, build); }

KRMeshSymmetryCache* KRMesh::getSymmetryCache(bool build) const { return buildIfAsked(symmetryCache, this, build); }

KRMeshFeatureCurvesCache* KRMesh::getFeatureCurvesCache(bool build) const {
    return buildIfAsked(featureCurvesCache, this, build);
}

KRMeshTreeCache* KRMesh::getTreeCache(bool build) const { return buildIfAsked(treeCache, this, build); }

KRMeshBBoxCache* KRMesh::getBBoxCache(bool build) const { return buildIfAsked(bboxCache, this, build); }

KRMeshNormalsCache* KRMesh::getNormalsCache(bool build) const { return buildIfAsked(normalsCache, this, build); }

KRMeshRenderCache* KRMesh::getRenderCache(bool build) const {
    if (!build) {
        return renderCache;
    }
    // Colours are settled before the validity test, so that a render cache built now does not hold
    // outdated ones.
    updateMeshColors();
    return buildIfAsked(renderCache, this, true);
}

void KRMesh::clearCaches(bool withSymmetry) {
    KRMeshTopology::clearCaches();
    for (KRMeshUVs* uvs : uvSets) {
        if (uvs != nullptr) {
            uvs->clearCaches();
        }
    }
    centersCache->clearCache();
    normalsCache->clearCache();
    trianglesCache->clearCache();
    // Symmetry is the one cache the caller may keep; the others are dropped in both cases.
    if (withSymmetry) {
        symmetryCache->clearCache();
    }
    treeCache->clearCache();
    renderCache->clearCache();
    bboxCache->clearCache();
    featureCurvesCache->clearCache();
}

// ---- UV sets ----

KRMeshUVs* KRMesh::createUVSetAt(int index) const {
    // The slot at index must exist and be null: the pointer in it is overwritten without being
    // deleted. The list is mutable, so const getters can fill slots.
    KRMeshUVs* made = new KRMeshUVs();
    made->setMeshPtr(const_cast<KRMesh*>(this));
    uvSets[index] = made;
    return made;
}

KRMeshUVs* KRMesh::getUVs(int index, bool create) const {
    if (index < 0) {
        return nullptr;
    }
    if (index < uvSets.size()) {
        return uvSets[index] != nullptr ? uvSets[index] : createUVSetAt(index);
    }
    if (!create) {
        return nullptr;
    }
    // Slots skipped over stay null until asked for: with one set, index 3 gives a list of four
    // with slots 1 and 2 null. Widening before adding 1 keeps the largest int from overflowing.
    // currentUVs stays valid because the list moves pointers, not sets.
    uvSets.resize(static_cast<long long>(index) + 1, nullptr);
    return createUVSetAt(index);
}

// Unlike getUVs this creates nothing, so currentUVs becomes null for an empty slot or an index
// outside the list.
void KRMesh::refreshCurrentUVs() {
    currentUVs = (currentUVSetIndex >= 0 && currentUVSetIndex < uvSets.size()) ? uvSets[currentUVSetIndex] : nullptr;
}

bool KRMesh::setCurrentUVSetIndex(int index) {
    if (index < 0 || index >= uvSets.size()) {
        return false;
    }
    // The index lies inside the list, so a null slot is filled here even with create false and
    // target is not null.
    KRMeshUVs* target = getUVs(index, false);
    if (index == currentUVSetIndex) {
        return true;
    }
    currentUVSetIndex = index;
    currentUVs = target;
    updateMeshColors();
    // The render cache ends up cleared, so the next request builds it for the newly chosen set.
    buildIfAsked(renderCache, this, true)->clearCache();
    return true;
}

// The index must be inside the list. The slot stays as null, so the other sets keep their numbers.
// Deleting the current set makes set 0 current; both callers exclude index 0, so the fallback is
// not the set being deleted.
void KRMesh::deleteUVSetEntry(int index) {
    delete uvSets[index];
    uvSets[index] = nullptr;
    if (index == currentUVSetIndex) {
        currentUVSetIndex = 0;
        currentUVs = getUVs(0, true);
    }
}

void KRMesh::deleteUVSetInternal(int index) {
    if (index <= 0 || index >= uvSets.size() || uvSets[index] == nullptr) {
        return;
    }
    deleteUVSetEntry(index);
}

void KRMesh::removeUVSet(int index) {
    // The last remaining set cannot be removed.
    if (uvSets.size() == 1 || index < 0 || index >= uvSets.size()) {
        return;
    }
    KRMeshUVs* removed = uvSets[index];
    uvSets.erase(uvSets.begin() + index);
    delete removed;
    // Keeps the same set current when an earlier one goes: with set 2 current, removing set 1
    // makes it set 1. Removing the current set selects the one before it, or, for set 0, the one
    // that moves into its place.
    if (currentUVSetIndex != 0 && currentUVSetIndex >= index) {
        --currentUVSetIndex;
    }
    currentUVs = getUVs(currentUVSetIndex, false);
    getRenderCache(true)->clearCache();
}

void KRMesh::copyUVsInternal(const KRMesh& other, bool withCaches) {
    const int n = other.getNumUVSets();
    for (int i = 0; i < n; ++i) {
        const KRMeshUVs* source = other.uvSets[i];
        if (source != nullptr) {
            // An existing set is reused and overwritten, so pointers to it stay valid.
            getUVs(i, true)->copy(*source, withCaches);
        } else if (i > 0 && i < uvSets.size() && uvSets[i] != nullptr) {
            deleteUVSetEntry(i);
        }
    }
    // The list holds plain pointers, so surplus sets must be deleted before it shrinks: copying
    // two sets over four deletes slots 2 and 3, then cuts the list to two.
    for (long long i = n; i < uvSets.size(); ++i) {
        if (i > 0 && uvSets[i] != nullptr) {
            deleteUVSetEntry(static_cast<int>(i));
        }
    }
    uvSets.resize(n, nullptr);
    // The current index is not taken from other; it stays this mesh's own, going back to 0 if its
    // set was deleted above.
    refreshCurrentUVs();
}

// ---- Display colours and visibility ----

void KRMesh::updateMeshColors() const {
    KRMesh& self = const_cast<KRMesh&>(*this);
    if (needMeshColorUpdate) {
        // Lowered before the colours are cleared, so a colour notice that led back here during the
        // clear would not start it again.
        needMeshColorUpdate = false;
        if (currentUVs != nullptr) {
            currentUVs->setMeshType_internal(getMeshType());
        }
        self.clearColors();
    }
    // Runs on each call, whether or not the flag was set.
    maps->updateMeshColors();
}

void KRMesh::onBeforeColorsValueModif(const KRArray<int>* changed) { renderCache->onBeforeColorsValueModif(changed); }

void KRMesh::onAfterColorsValueModif(const KRArray<int>* changed) {
    // The order matters: colours first, then a valid render cache that is told which of them
    // changed, and the scene last, when both are ready.
    updateMeshColors();
    buildIfAsked(renderCache, this, true)->onAfterColorsValueModif(changed);
    signalSceneChange(krFourCharCode("MshC"));
}

// The colour array itself is about to change, so the render cache is dropped whole instead of
// being updated for some entries.
void KRMesh::onBeforeColorsArrayModif() { renderCache->clearCache(); }

const KRBoolArray* KRMesh::getVisibilityMap() const { return maps->getVisibility(); }

bool KRMesh::hasHiddenFaces() const {
    const KRMeshBoolMap* visibility = maps->getVisibilityMap();
    if (visibility == nullptr || visibility->getSize() == 0) {
        return false;
    }
    // One hidden face is enough to pull the minimum below 1: values 1, 1, 0 give 0, so the answer
    // is true. A missing or empty map hides nothing.
    return !(visibility->getRealMinValue() == 1.0f);
}

const KRBoolArray* KRMesh::getVisibilityMap2() const { return hasHiddenFaces() ? maps->getVisibility() : nullptr; }

const KRBoolArray* KRMesh::getVisibilityEdgeFlags() const {
    if (!hasHiddenFaces()) {
        return nullptr;
    }
    const KRMeshTopoCache* cache = getTopoCache(false);
    // The flag tells whether the edge bits are up to date, so repeated calls do not compute them
    // again. The returned pointer leads into the topology cache, which keeps ownership.
    if ((cache->flags & KRMeshTopoCache::kVisibleEdgesFlag) == 0) {
        cache->updateVisibleEdges();
    }
    return &cache->visibleEdgeFlags;
}
