// The map container's operations on its standard maps: hard edges in their
// two forms, visibility, the face maps, the edge maps and boolean maps by id.

#include "framework3d/maps/KRMeshMaps.h"

#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapsUndoHooks.h"
#include "framework3d/maps/KRSubSelAlgoBase.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/scene/KRMaterial.h"

#include <cmath>

namespace {

constexpr int kEdge = KRMeshMapBase::kTargetEdge;
constexpr int kEdgeUse = KRMeshMapBase::kTargetEdgeUse;

// Any target other than kEdge is answered with kEdge, so the argument has to be one of the two
// hard edge forms. swapHardEdges tests its target for this before it asks.
int otherHardEdgesForm(int target) { return target == kEdge ? kEdgeUse : kEdge; }

// Normals loaded as given data are kept whatever the hard edges say.
constexpr int kGivenNormalsMode = 1;

}  // namespace

// ---- Hard edges ----

bool KRMeshMaps::convertHardEdges(KRBoolArray& out, int target, const KRBoolArray& otherForm) const {
    // Both conversions go through the topology of the owner mesh. Without an owner the call
    // answers false and out keeps what it held.
    const KRMesh* mesh = getOwnerMesh();
    if (mesh == nullptr) {
        return false;
    }
    if (target == kEdge) {
        KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(out, *mesh, otherForm);
    } else {
        KRSubSelAlgoBase::convertEdgeMapToEdgeUseMap(out, *mesh, otherForm);
    }
    return true;
}

// Gives the stored map of the wanted form or, when convert is set, builds it from the other form
// and installs it. Afterwards both forms are stored side by side. Null means that neither form
// exists, that there is no owner mesh to convert with, or that the install was refused.
KRMeshBoolMap* KRMeshMaps::getHardEdgesForm(int target, bool convert) const {
    KRMeshBoolMap* stored = findBoolMap(s_hardEdgesMapId, target);
    if (stored != nullptr || !convert) {
        return stored;
    }
    const KRMeshBoolMap* other = findBoolMap(s_hardEdgesMapId, otherHardEdgesForm(target));
    KRBoolArray flags;
    if (other == nullptr || !convertHardEdges(flags, target, other->values)) {
        return nullptr;
    }
    // Reading with conversion adds the missing form: the container changes
    // even through a const read.
    return const_cast<KRMeshMaps*>(this)->easySwapBoolMap(s_hardEdgesMapId, flags, target, nullptr);
}

KRMeshBoolMap* KRMeshMaps::getHardEdges_AsEdgeMap(bool convert) const { return getHardEdgesForm(kEdge, convert); }

KRMeshBoolMap* KRMeshMaps::getHardEdges_AsEdgeUseMap(bool convert) const { return getHardEdgesForm(kEdgeUse, convert); }

// The returned flags belong to the stored map, so the pointer must not be kept across a change or
// removal of that map.
const KRBoolArray* KRMeshMaps::getHardEdges_AsEdge(bool convert) const {
    const KRMeshBoolMap* map = getHardEdges_AsEdgeMap(convert);
    return map != nullptr ? &map->values : nullptr;
}

const KRBoolArray* KRMeshMaps::getHardEdges_AsEdgeUse(bool convert) const {
    const KRMeshBoolMap* map = getHardEdges_AsEdgeUseMap(convert);
    return map != nullptr ? &map->values : nullptr;
}

// Reads a form without changing the container. A stored map is answered directly and out stays
// untouched; out is filled only when a conversion was needed. Callers must therefore read through
// the returned pointer and not through out.
const KRBoolArray* KRMeshMaps::getHardEdgesFormInto(int target, KRBoolArray& out) const {
    const KRMeshBoolMap* stored = findBoolMap(s_hardEdgesMapId, target);
    if (stored != nullptr) {
        return &stored->values;
    }
    const KRMeshBoolMap* other = findBoolMap(s_hardEdgesMapId, otherHardEdgesForm(target));
    if (other == nullptr || !convertHardEdges(out, target, other->values)) {
        return nullptr;
    }
    return &out;
}

const KRBoolArray* KRMeshMaps::getHardEdges_AsEdge(KRBoolArray& out) const { return getHardEdgesFormInto(kEdge, out); }

const KRBoolArray* KRMeshMaps::getHardEdges_AsEdgeUse(KRBoolArray& out) const {
    return getHardEdgesFormInto(kEdgeUse, out);
}

// The edge form decides alone when it is stored, and the edge use form is looked at only in its
// absence. A map without a set flag answers false here, although hasHardEdgesMap answers true for
// it.
bool KRMeshMaps::hasSomeHardEdges() const {
    const KRMeshBoolMap* map = findBoolMap(s_hardEdgesMapId, kEdge);
    if (map == nullptr) {
        map = findBoolMap(s_hardEdgesMapId, kEdgeUse);
    }
    return map != nullptr && map->values.findFirst(true, 0) >= 0;
}

bool KRMeshMaps::hasHardEdgesMap() const {
    return findBoolMap(s_hardEdgesMapId, kEdge) != nullptr || findBoolMap(s_hardEdgesMapId, kEdgeUse) != nullptr;
}

// False also comes back when the other form was not stored, that is, when there was nothing to
// drop. It does not tell that the kept form is missing.
bool KRMeshMaps::keepOnlyHardEdgesForm(int target) const {
    const int dropped = otherHardEdgesForm(target);
    const KRMeshBoolMap* droppedMap = findBoolMap(s_hardEdgesMapId, dropped);
    if (droppedMap == nullptr) {
        return false;
    }
    // Compared while droppedMap is still in the container. Once deleteMap has run, the selection
    // can no longer be matched with it, and the kept form could not take over as current map.
    const bool wasCurrent = droppedMap == getCurrentMap();
    KRMeshBoolMap* kept = getHardEdgesForm(target, true);
    // Without the kept form (no owner mesh, flags refused) dropping the other
    // one would lose the hard edges.
    if (kept == nullptr) {
        return false;
    }
    KRMeshMaps& self = *const_cast<KRMeshMaps*>(this);
    self.deleteMap(s_hardEdgesMapId, dropped);
    if (wasCurrent) {
        self.setCurrentMap(kept);
    }
    return true;
}

bool KRMeshMaps::convertHardEdgesAsEdgeOnly() const { return keepOnlyHardEdgesForm(kEdge); }

bool KRMeshMaps::convertHardEdgesAsEdgeUseOnly() const { return keepOnlyHardEdgesForm(kEdgeUse); }

// Builds the edge use form from the edge form when that one is stored, even if edge use flags
// exist too. In that case alsoPerEdge plays no part, since the edge form is already there.
bool KRMeshMaps::consolidateHardEdgesAsEdgeUseMap(bool alsoPerEdge) {
    const KRMesh* mesh = getOwnerMesh();
    if (mesh == nullptr) {
        return false;
    }
    const KRMeshBoolMap* perEdge = findBoolMap(s_hardEdgesMapId, kEdge);
    if (perEdge != nullptr) {
        KRBoolArray uses;
        KRSubSelAlgoBase::convertEdgeMapToEdgeUseMap(uses, *mesh, perEdge->values);
        easySwapBoolMap(s_hardEdgesMapId, uses, kEdgeUse, nullptr);
        return true;
    }
    const KRMeshBoolMap* perEdgeUse = findBoolMap(s_hardEdgesMapId, kEdgeUse);
    if (perEdgeUse == nullptr) {
        return false;
    }
    // Through the edges and back, so that both sides of every hard edge are set.
    KRBoolArray edges;
    KRSubSelAlgoBase::convertEdgeUseMapToEdgeMap(edges, *mesh, perEdgeUse->values);
    KRBoolArray uses;
    KRSubSelAlgoBase::convertEdgeMapToEdgeUseMap(uses, *mesh, edges);
    easySwapBoolMap(s_hardEdgesMapId, uses, kEdgeUse, nullptr);
    if (alsoPerEdge) {
        // The install takes the flags by exchange, so edges may be handed over only after the edge
        // use flags have been derived from it.
        easySwapBoolMap(s_hardEdgesMapId, edges, kEdge, nullptr);
    }
    return true;
}

// Installs one form and removes the other, so that the two cannot disagree. flags is taken by
// exchange, and the caller should not count on its content afterwards. A refused install returns
// before the other form is touched.
bool KRMeshMaps::swapHardEdges(KRBoolArray& flags, int target) {
    if (target != kEdge && target != kEdgeUse) {
        return false;
    }
    KRMesh* mesh = getOwnerMesh();
    if (mesh != nullptr) {
        KRMeshNormalsCache* normals = mesh->getNormalsCache(false);
        if (normals->getNormalsMode() != kGivenNormalsMode) {
            // Rebuilt on next use, split at the new hard edges.
            normals->invalidateSmoothNormals();
        }
    }
    KRMeshMapsUndoHooks* hooks = undoHooksForInstall(false);
    if (easySwapBoolMap(s_hardEdgesMapId, flags, target, nullptr) == nullptr) {
        return false;
    }
    const int other = otherHardEdgesForm(target);
    if (findMapIndex(s_hardEdgesMapId, other) < 0) {
        return true;
    }
    // The removal has to come after the install, because it joins the undo step that the install
    // opened. Without hooks extractMap hands the map over to this function, which must then delete
    // it.
    if (hooks != nullptr) {
        hooks->removeMapInSameStep(*this, s_hardEdgesMapId, other);
    } else {
        delete extractMap(s_hardEdgesMapId, other);
    }
    return true;
}

// ---- Visibility ----

KRMeshBoolMap* KRMeshMaps::getVisibilityMap() const {
    return findBoolMap(s_visibilityMapId, KRMeshMapBase::kTargetFace);
}

// Null says that no visibility map is stored, which callers must tell apart from a map whose flags
// are all equal.
const KRBoolArray* KRMeshMaps::getVisibility() const {
    const KRMeshBoolMap* map = getVisibilityMap();
    return map != nullptr ? &map->values : nullptr;
}

KRMeshBoolMap* KRMeshMaps::swapVisibility(KRBoolArray& flags) {
    return easySwapBoolMap(s_visibilityMapId, flags, KRMeshMapBase::kTargetFace, nullptr);
}

// ---- Face maps ----

template <typename T>
KRMeshMap<T>* KRMeshMaps::swapFaceMap(const KRStringC& id, KRArray<T>& values, bool makeCurrent) {
    // Shared by the face maps below. The null test keeps a refused install from reaching
    // setCurrentMap, where a null would take away the current selection.
    KRMeshMap<T>* map = easySwapMap<T>(id, values, KRMeshMapBase::kTargetFace, nullptr);
    if (map != nullptr && makeCurrent) {
        setCurrentMap(map);
    }
    return map;
}

KRMeshMap<int>* KRMeshMaps::swapPolygroups(KRArray<int>& values, bool makeCurrent) {
    return swapFaceMap(s_polygroupMapId, values, makeCurrent);
}

KRMeshMap<int>* KRMeshMaps::setPolygroups(const KRArray<unsigned short>& values, bool makeCurrent) {
    // The values are widened into a local array, so the caller's array stays as it is although the
    // install exchanges its argument. The source is unsigned: 65535 arrives as 65535 and not as
    // -1.
    KRArray<int> widened(values.begin(), values.end());
    return swapPolygroups(widened, makeCurrent);
}

KRMeshMap<int>* KRMeshMaps::swapMaterialIds(KRArray<int>& values, bool makeCurrent) {
    return swapFaceMap(s_materialIdsMapId, values, makeCurrent);
}

KRMeshMap<unsigned int>* KRMeshMaps::swapSmoothingGroups(KRArray<unsigned int>& values, bool makeCurrent) {
    return swapFaceMap(s_smoothingGroupsMapId, values, makeCurrent);
}

// Compares only the bounds of the map instead of counting groups. Faces with 3, 3, 3 give 3 and 3,
// hence false; 3, 5, 3 gives 3 and 5, hence true. A NaN bound counts as different.
bool KRMeshMaps::hasAtLeast2Polygroups() const {
    const KRMeshMapBase* map = findMap(s_polygroupMapId);
    if (map == nullptr) {
        return false;
    }
    const float low = map->getRealMinValue();
    const float high = map->getRealMaxValue();
    return low != high || std::isnan(low) || std::isnan(high);
}

// ---- Edge maps ----

KRMeshMap<float>* KRMeshMaps::swapSubDEdgeCreasing(KRArray<float>& values) {
    return easySwapMap<float>(s_subdEdgeCreasingMapId, values, kEdge, nullptr);
}

KRMeshBoolMap* KRMeshMaps::getTriangulationEdgeUseFlagsMap() const {
    return findBoolMap(s_triangulationEdgesMapId, kEdgeUse);
}

KRMeshBoolMap* KRMeshMaps::getTriangulationEdgeUseFlagsMap_CreateIfNone() const {
    return getTriangulationEdgeUseFlagsMap();
}

const KRBoolArray* KRMeshMaps::getTriangulationEdgeUseFlags() const {
    const KRMeshBoolMap* map = getTriangulationEdgeUseFlagsMap();
    return map != nullptr ? &map->values : nullptr;
}

// A stored map without any set flag counts as none, so getTriangulationEdgeUseFlags can return
// flags while this answers false.
bool KRMeshMaps::hasTriangulationEdgeUseFlagsMap() const {
    const KRMeshBoolMap* map = getTriangulationEdgeUseFlagsMap();
    return map != nullptr && map->values.findFirst(true, 0) >= 0;
}

// ---- Materials ----

void KRMeshMaps::setMeshMaterials(const KRArray<KRCountedPtr<KRMaterial>>& materials) { m_meshMaterials = materials; }

// Each raw pointer is put into a counted one, so the container shares in the ownership of the
// materials.
void KRMeshMaps::setMeshMaterials(const KRArray<KRMaterial*>& materials) {
    m_meshMaterials.resize(materials.size());
    for (long long i = 0; i < materials.size(); ++i) {
        m_meshMaterials[i] = materials[i];
    }
}

// ---- Boolean maps by id ----

KRMeshBoolMap* KRMeshMaps::easySetBoolMapFromIndices(const KRStringC& id, KRStaticArray<const int> indices, int target,
                                                     const KRSetMeshMapOptions* options) {
    const KRMesh* mesh = getOwnerMesh();
    if (mesh == nullptr) {
        return nullptr;
    }
    int count = 0;
    switch (target) {
        case KRMeshMapBase::kTargetVertex:
            count = mesh->getNumVertices();
            break;
        case KRMeshMapBase::kTargetEdge:
            // The number of edges comes from the topology cache, while vertices and faces are
            // counted by the mesh itself.
            count = mesh->getTopoCache(true)->numEdges;
            break;
        case KRMeshMapBase::kTargetFace:
            count = mesh->getNumFaces();
            break;
        default:
            // Edge uses have no count here, so kTargetEdgeUse ends in null just as an unknown
            // target does.
            return nullptr;
    }
    KRBoolArray flags;
    flags.assign(count, false);
    // An index past the count lengthens the flags, which the install refuses.
    flags.set(indices.size(), indices.data(), false);
    return easySwapBoolMap(id, flags, target, options);
}

// A missing id and a map of another type both come back as null, because dynamic_cast passes a
// null pointer through.
const KRBoolArray* KRMeshMaps::getBoolMapArray(const KRStringC& id) const {
    const KRMeshBoolMap* map = dynamic_cast<const KRMeshBoolMap*>(findMap(id));
    return map != nullptr ? &map->values : nullptr;
}

// Sets a bit where the value is strictly above the threshold: with threshold 0 the ints 0, 2, -1
// give false, true, false. When the map is missing or has another value type, out is left alone,
// so callers can try one type after the other.
template <typename T>
bool KRMeshMaps::_getBoolMapAsBoolArray(KRBoolArray& out, const KRStringC& id, const KRMeshMaps& maps, T threshold) {
    const KRMeshMap<T>* map = dynamic_cast<const KRMeshMap<T>*>(maps.findMap(id));
    if (map == nullptr) {
        return false;
    }
    const long long n = map->values.size();
    if (out.size() == n) {
        out.clearAll();
    } else {
        // Emptied before the resize, because resize gives false only to new entries. Three set
        // bits grown to five would otherwise keep the first three set.
        out.clearArray();
        out.resize(n, false);
    }
    for (long long i = 0; i < n; ++i) {
        if (map->values[i] > threshold) {
            out.setBit(i);
        }
    }
    return true;
}

// The template's body is in this source file, so other sources can link only to the types
// instantiated here. A further value type needs its own line.
template bool KRMeshMaps::_getBoolMapAsBoolArray<int>(KRBoolArray&, const KRStringC&, const KRMeshMaps&, int);
template bool KRMeshMaps::_getBoolMapAsBoolArray<unsigned char>(KRBoolArray&, const KRStringC&, const KRMeshMaps&,
                                                                unsigned char);

// Tries an int map, then a byte map, then a true boolean map. The first match fills out with a
// copy that is independent of the stored map, and without a match out is unchanged.
bool KRMeshMaps::getBoolMapAsBoolArray(KRBoolArray& out, const KRStringC& id) const {
    if (_getBoolMapAsBoolArray<int>(out, id, *this, 0) || _getBoolMapAsBoolArray<unsigned char>(out, id, *this, 0)) {
        return true;
    }
    const KRBoolArray* flags = getBoolMapArray(id);
    if (flags == nullptr) {
        return false;
    }
    out = *flags;
    return true;
}

// ---- Display queries ----

bool KRMeshMaps::polygroupsDisplayed() const {
    if (getCurrentMap() != nullptr) {
        return getCurrentMapId() == s_polygroupMapId;
    }
    return (m_displayModeFlags & kShowPolygroupsFlag) != 0;
}

// Follows the same precedence as polygroupsDisplayed, here with the hard edges map, whichever form
// of it is current.
bool KRMeshMaps::edgeCreaseDisplayed() const {
    if (getCurrentMap() != nullptr) {
        return getCurrentMapId() == s_hardEdgesMapId;
    }
    return (m_displayModeFlags & kShowHardEdgesFlag) != 0;
}
