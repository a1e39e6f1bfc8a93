/*
 * Installs, finds, selects and deletes the per-element maps of a mesh and tells the scene and the
 * mesh's caches what changed. An install first asks undoHooksForInstall whether it must go through
 * an undo item; a direct one passes checkedTarget, then getOrCreateOfKind finds or appends the
 * map, its values are swapped in and the signals follow. The selection holds plain pointers into
 * the owned list, so deleting a single map takes it out of the selection before destroying it.
 * m_displayModeFlags and the current map decide whether a change sets m_colorsNeedUpdate.
 */
#include "framework3d/maps/KRMeshMaps.h"

#include "framework/core/KRStringServer.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapsUndoHooks.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshFeatureCurvesCache.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRMaterial.h"

#include <limits>
#include <memory>

KR_TYPED_DEFINE(KRMeshMaps, KRTyped);

// Created when the library is loaded, in this order.
const KRStringC KRMeshMaps::s_polygroupMapId("polygroups");
const KRStringC KRMeshMaps::s_maskMapId("vtxmask");
const KRStringC KRMeshMaps::s_polypaintMapId("vtxcolors");
const KRStringC KRMeshMaps::s_zmaterialIndexMapId("zmat");
const KRStringC KRMeshMaps::s_hardEdgesMapId("hardedges");
const KRStringC KRMeshMaps::s_subdEdgeCreasingMapId("edgcreasing");
const KRStringC KRMeshMaps::s_triangulationEdgesMapId("triedg");
const KRStringC KRMeshMaps::s_smoothingGroupsMapId("smoothgroups");
const KRStringC KRMeshMaps::s_materialIdsMapId("matIds");
const KRStringC KRMeshMaps::s_visibilityMapId("vis");
const KRStringC KRMeshMaps::s_allMapsId;

namespace {

// An edge count of a topology's cache that has already been counted (a
// never-built cache is not built for the question).
bool matchesKnownEdgeCount(const KRMeshTopology& topology, int count) {
    if (topology.getTopoCache(false)->numEdges == 0) {
        return false;
    }
    return topology.getTopoCache(true)->numEdges == count;
}

}  // namespace

KRMeshMaps::KRMeshMaps() : KRMeshMaps(nullptr) {}

// The selection must have its slot 0 from the start, since getCurrentMap and setCurrentMap index
// it without a test.
KRMeshMaps::KRMeshMaps(KR3DShape* owner) : m_owner(owner) { resetSelection(); }

// The internal form destroys the maps without signals or cache hooks, so m_owner is not followed
// during destruction.
KRMeshMaps::~KRMeshMaps() { removeAllMaps_internal(-1); }

KRMesh* KRMeshMaps::getOwnerMesh() const { return dynamic_cast<KRMesh*>(m_owner); }

long long KRMeshMaps::getMemoryUsed() const { return static_cast<long long>(sizeof(KRMeshMaps)) + getDynMemoryUsed(); }

long long KRMeshMaps::getDynMemoryUsed() const {
    long long bytes = m_maps.capacity() * static_cast<long long>(sizeof(KRMeshMapBase*));
    for (const KRMeshMapBase* map : m_maps) {
        if (map != nullptr) {
            bytes += map->getDynMemoryUsed();
        }
    }
    return bytes;
}

// ---- Lookups ----

int KRMeshMaps::findMapIndex(const KRStringC& id) const {
    for (int i = 0; i < getNumMaps(); ++i) {
        if (m_maps[i] != nullptr && m_maps[i]->id == id) {
            return i;
        }
    }
    return -1;
}

// The target narrows the search where one id serves several: with a map x on target 2 followed by
// a map x on target 5, this finds the second for target 5, while the search by id alone stops at
// the first.
int KRMeshMaps::findMapIndex(const KRStringC& id, int target) const {
    for (int i = 0; i < getNumMaps(); ++i) {
        if (m_maps[i] != nullptr && m_maps[i]->target == target && m_maps[i]->id == id) {
            return i;
        }
    }
    return -1;
}

KRMeshMapBase* KRMeshMaps::findMap(const KRStringC& id) const {
    const int index = findMapIndex(id);
    return index >= 0 ? m_maps[index] : nullptr;
}

KRMeshMapBase* KRMeshMaps::findMap(const KRStringC& id, int target) const {
    const int index = findMapIndex(id, target);
    return index >= 0 ? m_maps[index] : nullptr;
}

KRMeshBoolMap* KRMeshMaps::findBoolMap(const KRStringC& id, int target) const {
    return dynamic_cast<KRMeshBoolMap*>(findMap(id, target));
}

void KRMeshMaps::getMapsByTarget(KRArray<const KRMeshMapBase*>& out, int target) const {
    for (const KRMeshMapBase* map : m_maps) {
        if (map != nullptr && map->target == target) {
            out.push_back(map);
        }
    }
}

void KRMeshMaps::getMapsByTarget(KRArray<KRMeshMapBase*>& out, int target) {
    for (KRMeshMapBase* map : m_maps) {
        if (map != nullptr && map->target == target) {
            out.push_back(map);
        }
    }
}

bool KRMeshMaps::hasMapsByTarget(int target) const { return getNumMapsByTarget(target) > 0; }

int KRMeshMaps::getNumMapsByTarget(int target) const {
    int count = 0;
    for (const KRMeshMapBase* map : m_maps) {
        if (map != nullptr && map->target == target) {
            ++count;
        }
    }
    return count;
}

template <typename T>
const KRArray<T>* KRMeshMaps::getMapArray(const KRStringC& id) const {
    // Only the first map of the id is looked at. When it holds KRColor3ub values, a request for
    // KRColor4ub gives null, with no conversion and no search further down the list. The pointer
    // leads into the map and ends with it.
    const KRMeshMap<T>* map = dynamic_cast<const KRMeshMap<T>*>(findMap(id));
    return map != nullptr ? &map->values : nullptr;
}

// ---- Sizes ----

int KRMeshMaps::getTargetTypeFromMesh(int count) const {
    // The tests run in a fixed order, so equal counts go to the earlier target: a tetrahedron has
    // 4 vertices and 4 faces, and 4 values are taken as vertex values. A caller that means faces
    // must pass the target.
    const KRMesh* mesh = getOwnerMesh();
    if (mesh == nullptr) {
        return KRMeshMapBase::kTargetNone;
    }
    if (count == mesh->getNumVertices()) {
        return KRMeshMapBase::kTargetVertex;
    }
    if (count == mesh->getNumFaces()) {
        return KRMeshMapBase::kTargetFace;
    }
    if (count == mesh->getNumCorners()) {
        return KRMeshMapBase::kTargetCorner;
    }
    // Depends on whether the edges have been counted: 12 values on a cube (8 vertices, 6 faces, 24
    // corners) are edge values once the cache has its count, and before that fall through to the
    // UV tests.
    if (matchesKnownEdgeCount(*mesh, count)) {
        return KRMeshMapBase::kTargetEdge;
    }
    const KRMeshUVs* uvs = mesh->getCurrentUVs();
    if (uvs != nullptr && uvs->getNumUVCoords() > 0) {
        if (matchesKnownEdgeCount(*uvs, count)) {
            return KRMeshMapBase::kTargetUVEdge;
        }
        if (count == uvs->getNumUVCoords()) {
            return KRMeshMapBase::kTargetUVCoord;
        }
    }
    return KRMeshMapBase::kTargetNone;
}

bool KRMeshMaps::checkDataSize(int target, int count, const KRStringC&) const {
    const KRMesh* mesh = getOwnerMesh();
    if (mesh == nullptr) {
        return false;
    }
    switch (target) {
        case KRMeshMapBase::kTargetVertex:
            return count == mesh->getNumVertices();
        case KRMeshMapBase::kTargetFace:
            return count == mesh->getNumFaces();
        case KRMeshMapBase::kTargetCorner:
        // Edge uses are checked against the corner count, so a deduced target is never edge use;
        // it has to be asked for.
        case KRMeshMapBase::kTargetEdgeUse:
            return count == mesh->getNumCorners();
        case KRMeshMapBase::kTargetEdge:
            return count == mesh->getTopoCache(true)->numEdges;
        default:
            return true;
    }
}

int KRMeshMaps::checkedTarget(int target, long long count, const KRStringC& id) const {
    // Tested before the narrowing below: 4294967304 values would typically narrow to 8 and pass
    // for a mesh of 8 vertices.
    if (count > std::numeric_limits<int>::max()) {
        return KRMeshMapBase::kTargetNone;
    }
    const int n = static_cast<int>(count);
    // A deduced target goes through checkDataSize just as a given one does. The refusal is 0,
    // which the installers turn into a null result before touching the values.
    const int resolved = target == KRMeshMapBase::kTargetNone ? getTargetTypeFromMesh(n) : target;
    if (resolved == KRMeshMapBase::kTargetNone || !checkDataSize(resolved, n, id)) {
        return KRMeshMapBase::kTargetNone;
    }
    return resolved;
}

bool KRMeshMaps::checkAllMapsSize() const { return true; }

bool KRMeshMaps::checkMapSize(const KRMeshMapBase*) const { return true; }

bool KRMeshMaps::checkMapSize(const KRMeshMapBase*, const KR3DShape*) const { return true; }

void KRMeshMaps::removeAllBadSizedMaps() {}

// ---- Creating maps and installing values ----

template <typename X>
X* KRMeshMaps::getOrCreateOfKind(const KRStringC& id, int target, bool* created) {
    const int index = findMapIndex(id, target);
    X* existing = index >= 0 ? dynamic_cast<X*>(m_maps[index]) : nullptr;
    if (created != nullptr) {
        *created = existing == nullptr;
    }
    if (existing != nullptr) {
        return existing;
    }
    if (index >= 0) {
        // The map of another kind that holds this id and target gives way (not
        // another target's map that happens to come first under the id).
        deleteMap(index);
    }
    // Owned here until the list holds it, so that running out of memory on
    // the way loses nothing.
    std::unique_ptr<X> made(new X());
    // A new map goes to the end of the list without a signal of its own; installValues sends one
    // when created comes back true.
    made->id = id;
    made->target = target;
    m_maps.push_back(made.get());
    return made.release();
}

template <typename T>
KRMeshMap<T>* KRMeshMaps::getOrCreateMap_internal(const KRStringC& id, int target, bool* created) {
    return getOrCreateOfKind<KRMeshMap<T>>(id, target, created);
}

KRMeshBoolMap* KRMeshMaps::getOrCreateBoolMap_internal(const KRStringC& id, int target, bool* created) {
    return getOrCreateOfKind<KRMeshBoolMap>(id, target, created);
}

void KRMeshMaps::applyOptions(KRMeshMapBase& map, const KRSetMeshMapOptions* options) const {
    if (options != nullptr && !options->category.empty()) {
        map.category = options->category;
    }
}

// Colours go stale only if the map takes part in the display: it is the current map, or its id is
// a standard one whose display bit is set. With flags 0x8, new vertex colours count even when
// another map is current.
void KRMeshMaps::onTypedValuesInstalled(const KRMeshMapBase& map) {
    const bool vertexColorsShown = (m_displayModeFlags & kShowVertexColorsFlag) != 0 && map.id == s_polypaintMapId;
    const bool maskShown = (m_displayModeFlags & kShowMaskFlag) != 0 && map.id == s_maskMapId;
    if (&map == getCurrentMap() || vertexColorsShown || maskShown) {
        m_colorsNeedUpdate = true;
    }
    if (map.id == s_polygroupMapId) {
        if ((m_displayModeFlags & kShowPolygroupsFlag) != 0) {
            m_colorsNeedUpdate = true;
        }
        // Outside the display test: the feature curve cache is cleared for new polygroups whether
        // or not they are shown.
        _polygroupsMapChanged();
    }
}

template <typename X, typename V>
X* KRMeshMaps::installValues(const KRStringC& id, V& values, int target, const KRSetMeshMapOptions* options) {
    bool created = false;
    X* map = getOrCreateOfKind<X>(id, target, &created);
    if (!created) {
        map->clearCacheDatas();
    }
    // After the exchange the caller's array holds the map's previous values, or nothing for a new
    // map.
    map->values.swap(values);
    applyOptions(*map, options);
    // Both signals wait until values and category are in place, so a listener that reads the map
    // gets the new state.
    fireMapContentModif(map);
    if (created) {
        fireMapsModif(kMapsChangedCode);
    }
    return map;
}

template <typename X, typename V>
X* KRMeshMaps::installThroughUndo(KRMeshMapsUndoHooks& hooks, const KRStringC& id, V& values, int target,
                                  const KRSetMeshMapOptions* options) {
    // Checked before the item takes the values, so that a refusal leaves them
    // with the caller.
    const int resolved = checkedTarget(target, values.size(), id);
    if (resolved == KRMeshMapBase::kTargetNone) {
        return nullptr;
    }
    X payload;
    payload.id = id;
    payload.target = resolved;
    if (options != nullptr) {
        payload.category = options->category;
    }
    // From here the caller's array is empty; the payload is a local that carries the values into
    // the hooks.
    payload.values.swap(values);
    hooks.pushInstallValues(*this, payload);
    // The payload ends with this call, so the map is looked up in the list, by resolved since
    // target may still be 0.
    return dynamic_cast<X*>(findMap(id, resolved));
}

KRMeshMapsUndoHooks* KRMeshMaps::undoHooksForInstall(bool typedMap) const {
    const KRMesh* mesh = getOwnerMesh();
    KRMeshMapsUndoHooks* hooks = KRMeshMapsUndoHooks::get();
    if (mesh == nullptr || hooks == nullptr || mesh->getSceneObject() == nullptr) {
        return nullptr;
    }
    const bool recorded = typedMap ? hooks->shapeSceneRecordsUndo(*mesh) : hooks->shapeHasScene(*mesh);
    return recorded ? hooks : nullptr;
}

template <typename T>
KRMeshMap<T>* KRMeshMaps::easySwapMap_internal(const KRStringC& id, KRArray<T>& values, int target,
                                               const KRSetMeshMapOptions* options) {
    if (getOwnerMesh() == nullptr) {
        return nullptr;
    }
    const int resolved = checkedTarget(target, values.size(), id);
    if (resolved == KRMeshMapBase::kTargetNone) {
        return nullptr;
    }
    KRMeshMap<T>* map = installValues<KRMeshMap<T>>(id, values, resolved, options);
    onTypedValuesInstalled(*map);
    return map;
}

template <typename T>
KRMeshMap<T>* KRMeshMaps::easySwapMap(const KRStringC& id, KRArray<T>& values, int target,
                                      const KRSetMeshMapOptions* options) {
    KRMeshMapsUndoHooks* hooks = undoHooksForInstall(true);
    if (hooks == nullptr) {
        return easySwapMap_internal(id, values, target, options);
    }
    return installThroughUndo<KRMeshMap<T>>(*hooks, id, values, target, options);
}

KRMeshBoolMap* KRMeshMaps::easySwapBoolMap_internal(const KRStringC& id, KRBoolArray& flags, int target,
                                                    const KRSetMeshMapOptions* options) {
    int resolved = target;
    if (getOwnerMesh() != nullptr) {
        resolved = checkedTarget(target, flags.size(), id);
        if (resolved == KRMeshMapBase::kTargetNone) {
            return nullptr;
        }
    }
    KRMeshBoolMap* map = installValues<KRMeshBoolMap>(id, flags, resolved, options);
    markColorsIfCurrent(map);
    if (id == s_visibilityMapId) {
        _visibilityMapChanged();
    }
    return map;
}

KRMeshBoolMap* KRMeshMaps::easySwapBoolMap(const KRStringC& id, KRBoolArray& flags, int target,
                                           const KRSetMeshMapOptions* options) {
    KRMeshMapsUndoHooks* hooks = undoHooksForInstall(false);
    if (hooks == nullptr) {
        return easySwapBoolMap_internal(id, flags, target, options);
    }
    return installThroughUndo<KRMeshBoolMap>(*hooks, id, flags, target, options);
}

KRMeshBoolMap* KRMeshMaps::easySetBoolMap(const KRStringC& id, const KRBoolArray& flags, int target,
                                          const KRSetMeshMapOptions* options) {
    KRBoolArray copy(flags);
    return easySwapBoolMap(id, copy, target, options);
}

void KRMeshMaps::addMap_internal(KRMeshMapBase* map) {
    if (map == nullptr) {
        return;
    }
    // Neither duplicates nor sizes are checked and no signal goes out. An earlier map of the same
    // id and target keeps winning the lookups.
    m_maps.push_back(map);
    if (m_colorsNeedUpdate) {
        return;
    }
    const bool polygroupsShown = (m_displayModeFlags & kShowPolygroupsFlag) != 0 && map->id == s_polygroupMapId;
    const bool hardEdgesShown = (m_displayModeFlags & kShowHardEdgesFlag) != 0 && map->id == s_hardEdgesMapId;
    if (polygroupsShown || hardEdgesShown) {
        m_colorsNeedUpdate = true;
    }
}

// ---- Deleting maps ----

void KRMeshMaps::eraseSelectedSlots(const KRMeshMapBase* map, const KRStringC* id) {
    // Goes backwards so that an erasure does not move slots still to be visited. Deleting A from
    // the slots A, B, A erases slots 2 and 0 and leaves B, which thereby becomes the current map.
    for (long long i = m_currentMaps.size() - 1; i >= 0; --i) {
        const bool named = id != nullptr && m_currentMapIds[i] == *id;
        if (m_currentMaps[i] == map || named) {
            m_currentMaps.erase(m_currentMaps.begin() + i);
            m_currentMapIds.erase(m_currentMapIds.begin() + i);
            m_colorsNeedUpdate = true;
        }
    }
    if (m_currentMaps.empty()) {
        m_currentMaps.push_back(nullptr);
        m_currentMapIds.push_back(KRStringC());
    }
}

void KRMeshMaps::resetSelection() {
    m_currentMapIds.clear();
    m_currentMaps.clear();
    m_currentMapIds.push_back(KRStringC());
    m_currentMaps.push_back(nullptr);
}

void KRMeshMaps::deleteMap_internal(int index) {
    if (index < 0 || index >= getNumMaps()) {
        return;
    }
    KRMeshMapBase* map = m_maps[index];
    if (map == nullptr) {
        m_maps.erase(m_maps.begin() + index);
        return;
    }
    // The order matters from here: the selection lets go of the map first, then the list, so that
    // the cache hooks below look at a container without it.
    eraseSelectedSlots(map, nullptr);
    m_maps.erase(m_maps.begin() + index);
    if (map->id == s_polygroupMapId) {
        if ((m_displayModeFlags & kShowPolygroupsFlag) != 0) {
            m_colorsNeedUpdate = true;
        }
        _polygroupsMapChanged();
    } else if (map->id == s_visibilityMapId) {
        // The map is out of the list already: the caches see no visibility.
        _visibilityMapChanged();
    } else {
        const bool vertexColorsShown = (m_displayModeFlags & kShowVertexColorsFlag) != 0 && map->id == s_polypaintMapId;
        const bool maskShown = (m_displayModeFlags & kShowMaskFlag) != 0 && map->id == s_maskMapId;
        if (vertexColorsShown || maskShown) {
            m_colorsNeedUpdate = true;
        }
    }
    // Comes last, since the branches above still read the map's id.
    delete map;
}

void KRMeshMaps::deleteMap(int index) {
    deleteMap_internal(index);
    fireMapsModif(kMapsChangedCode);
}

// Removes just the first match; maps of the same id on other targets stay. Without a match no
// signal is sent.
void KRMeshMaps::deleteMap(const KRStringC& id) {
    const int index = findMapIndex(id);
    if (index >= 0) {
        deleteMap(index);
    }
}

void KRMeshMaps::deleteMap(const KRStringC& id, int target) {
    const int index = findMapIndex(id, target);
    if (index >= 0) {
        deleteMap(index);
    }
}

void KRMeshMaps::deleteMapsByTarget(int target) {
    // Backwards, because each deletion moves the later maps down one index. Every map removed
    // sends its own signal, where removeAllMaps sends a single one.
    for (int i = getNumMaps() - 1; i >= 0; --i) {
        if (m_maps[i] != nullptr && m_maps[i]->target == target) {
            deleteMap(i);
        }
    }
}

void KRMeshMaps::removeAllMaps(int) {
    if (m_maps.empty()) {
        return;
    }
    for (int i = getNumMaps() - 1; i >= 0; --i) {
        deleteMap_internal(i);
    }
    // Slots that pointed at the deleted maps are gone by now, but a slot can hold an id without a
    // map (see setCurrentMapId); this empties those too.
    resetSelection();
    m_coloredMap = nullptr;
    fireMapsModif(kMapsChangedCode);
}

void KRMeshMaps::removeAllMaps_internal(int target) {
    if (m_maps.empty()) {
        return;
    }
    for (int i = getNumMaps() - 1; i >= 0; --i) {
        KRMeshMapBase* map = m_maps[i];
        // Null slots go whatever the target, as a delete of null does nothing. With maps on
        // targets 1, null, 2, 1 and target 1 asked for, only the map on target 2 is left.
        if (map == nullptr || target == -1 || map->target == target) {
            delete map;
            m_maps.erase(m_maps.begin() + i);
        }
    }
    resetSelection();
    m_coloredMap = nullptr;
}

template <typename X, typename V>
void KRMeshMaps::extractValuesAndDelete(const KRStringC& id, V& out, int target, KRStringC* category) {
    // Target 0 means any target here, not a map stored with target 0.
    const int index = target == KRMeshMapBase::kTargetNone ? findMapIndex(id) : findMapIndex(id, target);
    if (index < 0) {
        return;
    }
    X* map = dynamic_cast<X*>(m_maps[index]);
    if (map != nullptr) {
        // What out held before goes into the map and is destroyed with it below. If the map is of
        // another kind, out stays as it is but the map is deleted all the same.
        map->values.swap(out);
        if (category != nullptr) {
            map->category.swap(*category);
        }
    }
    deleteMap_internal(index);
}

template <typename T>
void KRMeshMaps::deleteMapExtractData_internal(const KRStringC& id, KRArray<T>& out, int target, KRStringC* category) {
    extractValuesAndDelete<KRMeshMap<T>>(id, out, target, category);
}

void KRMeshMaps::deleteBoolMapExtractData_internal(const KRStringC& id, KRBoolArray& out, int target,
                                                   KRStringC* category) {
    extractValuesAndDelete<KRMeshBoolMap>(id, out, target, category);
}

void KRMeshMaps::deleteBoolMapExtractData(const KRStringC& id, KRBoolArray& out, int target) {
    deleteBoolMapExtractData_internal(id, out, target, nullptr);
}

// ---- Map properties ----

bool KRMeshMaps::easySetCategory(const KRStringC& id, const KRStringC& category) {
    // The setters by id act on the first map that carries it, whatever its target, and only store:
    // they send no signal and do not mark the colours stale.
    KRMeshMapBase* map = findMap(id);
    if (map == nullptr) {
        return false;
    }
    map->category = category;
    return true;
}

bool KRMeshMaps::easySetDescription(const KRStringC& id, const KRStringC& text) {
    KRMeshMapBase* map = findMap(id);
    if (map == nullptr) {
        return false;
    }
    map->description = KRStringServer::fromNonUnicode(text);
    return true;
}

bool KRMeshMaps::easySetLogScaleColors(const KRStringC& id, bool on) {
    KRMeshMapBase* map = findMap(id);
    if (map == nullptr) {
        return false;
    }
    if (on) {
        map->flags |= KRMeshMapBase::kLogScaleColorsFlag;
    } else {
        map->flags &= ~KRMeshMapBase::kLogScaleColorsFlag;
    }
    return true;
}

bool KRMeshMaps::easySetMinMaxValueForColors(const KRStringC& id, float min, float max) {
    KRMeshMapBase* map = findMap(id);
    if (map == nullptr) {
        return false;
    }
    map->minValueForColors = min;
    map->maxValueForColors = max;
    return true;
}

bool KRMeshMaps::easySetCategory_LastMap(const KRStringC& category) {
    // The last map is the one appended most recently. Installing into a map that already exists
    // does not move it to the end, so after such an install this may reach a different map.
    if (m_maps.empty() || m_maps.back() == nullptr) {
        return false;
    }
    m_maps.back()->category = category;
    return true;
}

bool KRMeshMaps::easySetDescription_LastMap(const KRStringC& text) {
    if (m_maps.empty() || m_maps.back() == nullptr) {
        return false;
    }
    m_maps.back()->description = KRStringServer::fromNonUnicode(text);
    return true;
}

// ---- Current and selected maps ----

void KRMeshMaps::setCurrentMap(const KRMeshMapBase* map) {
    // Compared by pointer, while the id is written in any case: setting null when slot 0 has an id
    // but no map clears the id without a signal. Slots beyond 0 stay.
    const bool changed = map != getCurrentMap();
    if (changed) {
        m_colorsNeedUpdate = true;
    }
    m_currentMapIds[0] = map != nullptr ? map->id : KRStringC();
    m_currentMaps[0] = const_cast<KRMeshMapBase*>(map);
    if (changed) {
        fireMapsModif(kCurrentMapChangedCode);
    }
}

void KRMeshMaps::setCurrentMapId(const KRStringC& id) {
    const bool changed = m_currentMapIds[0] != id;
    if (changed) {
        m_colorsNeedUpdate = true;
    }
    m_currentMapIds[0] = id;
    // The id may name no map yet; the pointer is then null and __updateCurMapPtrs can fill it in
    // later. It is refreshed even if the id is unchanged.
    m_currentMaps[0] = findMap(id);
    if (changed) {
        fireMapsModif(kCurrentMapChangedCode);
    }
}

void KRMeshMaps::setSelectedMaps(const KRArray<KRMeshMapBase*>& maps) {
    if (maps.empty()) {
        setCurrentMap(nullptr);
        return;
    }
    // Also covers a caller passing getSelectedMaps() back in: that array is m_currentMaps itself,
    // which the clearing below would empty before it is read.
    if (maps == m_currentMaps) {
        return;
    }
    m_colorsNeedUpdate = true;
    m_currentMapIds.clear();
    m_currentMaps.clear();
    for (KRMeshMapBase* map : maps) {
        // Nulls are left out, so A, null, B gives the two slots A and B; a list of nulls alone
        // ends in the single empty slot.
        if (map != nullptr) {
            m_currentMapIds.push_back(map->id);
            m_currentMaps.push_back(map);
        }
    }
    if (m_currentMaps.empty()) {
        resetSelection();
    }
    fireMapsModif(kCurrentMapChangedCode);
}

// Slots are emptied, not erased, so the others keep their positions; if slot 0 names a map no
// longer in the list, there is no current map afterwards rather than the next one moving up.
void KRMeshMaps::checkCurrentDataId() {
    for (long long i = 0; i < m_currentMapIds.size(); ++i) {
        if (findMapIndex(m_currentMapIds[i]) < 0) {
            m_currentMapIds[i].clear();
            m_currentMaps[i] = nullptr;
        }
    }
}

void KRMeshMaps::__updateCurMapPtrs() {
    // The ids are the lasting half of the selection: the pointers are rebuilt from them, after the
    // pointer array is brought to the same length. An id without a map gives null.
    m_currentMaps.resize(m_currentMapIds.size(), nullptr);
    for (long long i = 0; i < m_currentMapIds.size(); ++i) {
        m_currentMaps[i] = findMap(m_currentMapIds[i]);
    }
}

void KRMeshMaps::markColorsIfCurrent(const KRMeshMapBase* map) {
    if (map == getCurrentMap()) {
        m_colorsNeedUpdate = true;
    }
}

// ---- Display mode ----

void KRMeshMaps::setDisplayModeFlags(int flags) {
    if (flags == m_displayModeFlags) {
        return;
    }
    m_displayModeFlags = flags;
    m_colorsNeedUpdate = true;
    fireMapsModif(kCurrentMapChangedCode);
}

void KRMeshMaps::setDisplayModeFlag(int mask, bool on) {
    // The test takes mask as a single bit. With the default flags 0x3, turning off 0x2 leaves 0x1;
    // turning off 0x4 returns here, as it is clear already.
    if (((m_displayModeFlags & mask) != 0) == on) {
        return;
    }
    m_colorsNeedUpdate = true;
    if (on) {
        m_displayModeFlags |= mask;
    } else {
        m_displayModeFlags &= ~mask;
    }
    fireMapsModif(kCurrentMapChangedCode);
}

// ---- Signals ----

void KRMeshMaps::fireMapsModif(unsigned int code) {
    // Without a scene object nobody is told; the stale-colours flag and the cache hooks work all
    // the same, as they do not pass through here.
    if (m_owner == nullptr || m_owner->getSceneObject() == nullptr) {
        return;
    }
    KRMeshSceneHooks::signalShapeContentChanged(*m_owner, code, this, 0);
}

void KRMeshMaps::fireMapContentModif(const KRMeshMapBase* map) {
    if (m_owner == nullptr || m_owner->getSceneObject() == nullptr) {
        return;
    }
    // The signal carries the map, where fireMapsModif carries the container, so the code tells a
    // receiver what the pointer is.
    KRMeshSceneHooks::signalShapeContentChanged(*m_owner, kMapContentChangedCode, const_cast<KRMeshMapBase*>(map), 0);
}

// ---- Change hooks ----

void KRMeshMaps::_polygroupsMapChanged() {
    KRMesh* mesh = getOwnerMesh();
    if (mesh != nullptr) {
        mesh->getFeatureCurvesCache(false)->clearCache();
    }
}

void KRMeshMaps::_visibilityMapChanged() {
    KRMesh* mesh = getOwnerMesh();
    if (mesh == nullptr) {
        return;
    }
    mesh->getRenderCache(true)->onVisibilityMapChanged();
    mesh->getBBoxCache(false)->onVisibilityMapChanged();
    mesh->getTopoCache(false)->onVisibilityMapChanged();
    // Each UV set is a topology of its own with its own cache, so each is told; sets for which
    // getUVs answers null are passed over.
    for (int i = 0; i < mesh->getNumUVSets(); ++i) {
        const KRMeshUVs* uvs = mesh->getUVs(i, false);
        if (uvs != nullptr) {
            uvs->getTopoCache(false)->onVisibilityMapChanged();
        }
    }
}

void KRMeshMaps::_polypaintingMapChanged() {}

void KRMeshMaps::_masksMapChanged() {}

// ---- The instances of the templates ----

#define KR_MESH_MAPS_VALUE_TYPE_INSTANCES(T)                                                                           \
    template KRMeshMap<T>* KRMeshMaps::getOrCreateMap_internal<T>(const KRStringC&, int, bool*);                       \
    template KRMeshMap<T>* KRMeshMaps::easySwapMap_internal<T>(const KRStringC&, KRArray<T>&, int,                     \
                                                               const KRSetMeshMapOptions*);                            \
    template KRMeshMap<T>* KRMeshMaps::easySwapMap<T>(const KRStringC&, KRArray<T>&, int, const KRSetMeshMapOptions*); \
    template void KRMeshMaps::deleteMapExtractData_internal<T>(const KRStringC&, KRArray<T>&, int, KRStringC*)

// The template bodies are in this source file, so other files can link only against the value
// types instantiated here. A further type needs its own line.
KR_MESH_MAPS_VALUE_TYPE_INSTANCES(unsigned char);
KR_MESH_MAPS_VALUE_TYPE_INSTANCES(unsigned short);
KR_MESH_MAPS_VALUE_TYPE_INSTANCES(int);
KR_MESH_MAPS_VALUE_TYPE_INSTANCES(unsigned int);
KR_MESH_MAPS_VALUE_TYPE_INSTANCES(float);
KR_MESH_MAPS_VALUE_TYPE_INSTANCES(KRColor3ub);
KR_MESH_MAPS_VALUE_TYPE_INSTANCES(KRColor4ub);

// getMapArray is left out of the macro and needs its own line for each type read from other files;
// the conversions between RGB and RGBA vertex colours use the two colour ones.
template const KRArray<unsigned char>* KRMeshMaps::getMapArray<unsigned char>(const KRStringC&) const;
template const KRArray<unsigned int>* KRMeshMaps::getMapArray<unsigned int>(const KRStringC&) const;
template const KRArray<int>* KRMeshMaps::getMapArray<int>(const KRStringC&) const;
template const KRArray<KRColor3ub>* KRMeshMaps::getMapArray<KRColor3ub>(const KRStringC&) const;
template const KRArray<KRColor4ub>* KRMeshMaps::getMapArray<KRColor4ub>(const KRStringC&) const;
template const KRArray<float>* KRMeshMaps::getMapArray<float>(const KRStringC&) const;
