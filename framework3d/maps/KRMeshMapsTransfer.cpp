// The map container's copies, exchanges, transfers between containers and the
// following of topology changes.

#include "framework3d/maps/KRMeshMaps.h"

#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRTopoModif.h"
#include "framework3d/scene/KRMaterial.h"

#include <utility>

namespace {

// The clone belongs to the caller until it is put into a container.
KRMeshMapBase* cloneMap(const KRMeshMapBase& map) { return dynamic_cast<KRMeshMapBase*>(map.copyClone()); }

// The weights of the appended vertices when they fit the sources entry for
// entry, null otherwise.
const KRArray<float>* matchedWeights(const KRArrayByBlocs<int>& sources, const KRArray<float>* weights) {
    return weights != nullptr && weights->size() == sources.items.size() ? weights : nullptr;
}

}  // namespace

// The initializers take over the other container's raw map pointers, and the body must replace
// them all before anyone uses this object. Materials are shared through their counted pointers,
// whereas maps are cloned.
KRMeshMaps::KRMeshMaps(const KRMeshMaps& other)
    : KRTyped(other),
      m_owner(other.m_owner),
      m_currentMapIds(other.m_currentMapIds),
      m_currentMaps(other.m_currentMaps),
      m_displayModeFlags(other.m_displayModeFlags),
      m_extraMapIds(other.m_extraMapIds),
      m_colorsNeedUpdate(other.m_colorsNeedUpdate),
      m_meshMaterials(other.m_meshMaterials) {
    // Clones at the same list positions, so that the selection and the
    // coloured map point at this container's own maps.
    m_maps.reserve(other.m_maps.size());
    // Null entries are kept as null so that positions agree. With A, null, B in the other list and
    // B selected, the selection becomes entry 2 here, the clone of B.
    for (const KRMeshMapBase* map : other.m_maps) {
        m_maps.push_back(map != nullptr ? cloneMap(*map) : nullptr);
    }
    // Translates a map of the other container into the clone at the same position. Null, or a map
    // that is not in the other list, becomes null, so no pointer into the other container
    // survives.
    const auto own = [&](const KRMeshMapBase* map) -> KRMeshMapBase* {
        const long long index = other.m_maps.find(const_cast<KRMeshMapBase*>(map));
        return map != nullptr && index >= 0 ? m_maps[index] : nullptr;
    };
    for (KRMeshMapBase*& selected : m_currentMaps) {
        selected = own(selected);
    }
    m_coloredMap = own(other.m_coloredMap);
}

// Unlike the copy constructor, this keeps its own owner and skips null entries, so positions may
// differ from the source. The selection is therefore carried over by ids, which must be assigned
// before the pointers are refreshed from them.
void KRMeshMaps::copy(const KRMeshMaps& other) {
    // Removing the maps first would destroy the source if a container were copied onto itself.
    if (&other == this) {
        return;
    }
    removeAllMaps_internal(-1);
    for (const KRMeshMapBase* map : other.m_maps) {
        if (map != nullptr) {
            addMap_internal(cloneMap(*map));
        }
    }
    m_currentMapIds = other.m_currentMapIds;
    __updateCurMapPtrs();
    m_displayModeFlags = other.m_displayModeFlags;
    m_colorsNeedUpdate = true;
    // The coloured map belonged to the removed ones, and the other container's pointer would be
    // foreign here.
    m_coloredMap = nullptr;
    m_meshMaterials = other.m_meshMaterials;
}

// The owners are not exchanged: each container stays with its mesh. Maps, selection pointers and
// coloured map have to move together, so that the pointers keep naming maps in the same container.
void KRMeshMaps::swap(KRMeshMaps& other) {
    m_maps.swap(other.m_maps);
    m_currentMapIds.swap(other.m_currentMapIds);
    m_currentMaps.swap(other.m_currentMaps);
    std::swap(m_displayModeFlags, other.m_displayModeFlags);
    std::swap(m_coloredMap, other.m_coloredMap);
    m_meshMaterials.swap(other.m_meshMaterials);
    m_colorsNeedUpdate = true;
}

void KRMeshMaps::clear() { removeAllMaps_internal(-1); }

void KRMeshMaps::releaseMemory() { removeAllMaps_internal(-1); }

// ---- Single maps and groups ----

KRMeshMapBase* KRMeshMaps::copyMap(const KRMeshMapBase& map, const KRArray<int>* toOld) {
    KRMeshMapBase* made = map.createCopy(toOld, nullptr, -1);
    addMap_internal(made);
    fireMapsModif(kMapsChangedCode);
    return made;
}

// The copy belongs to this container, and the returned pointer only lends it. Null means that the
// other container has no map of that id.
KRMeshMapBase* KRMeshMaps::copyMap(const KRMeshMaps& other, const KRStringC& id, const KRArray<int>* toOld) {
    const KRMeshMapBase* map = other.findMap(id);
    return map != nullptr ? copyMap(*map, toOld) : nullptr;
}

// A count of -1 asks the mesh, and any other value is returned as given. Vertices without a mesh
// stay at -1, which makes the callers give up, while faces without a mesh give 0. With facesToo
// false, a face target also stays at -1.
int KRMeshMaps::ownerCountFor(int target, int count, bool facesToo) const {
    if (count != -1) {
        return count;
    }
    const KRMesh* mesh = getOwnerMesh();
    if (target == KRMeshMapBase::kTargetVertex) {
        return mesh != nullptr ? mesh->getNumPositions() : -1;
    }
    if (facesToo && target == KRMeshMapBase::kTargetFace) {
        return mesh != nullptr ? mesh->getNumFaces() : 0;
    }
    return count;
}

// Makes an empty clone of each map of the target and lets build fill it before it is added, so
// only filled maps enter the container. The other container must not be this one, since adding
// lengthens the list being walked.
template <typename Build>
void KRMeshMaps::addRebuiltMaps(const KRMeshMaps& other, int target, Build build) {
    for (const KRMeshMapBase* source : other.m_maps) {
        if (source == nullptr || source->target != target) {
            continue;
        }
        KRMeshMapBase* made = dynamic_cast<KRMeshMapBase*>(source->emptyClone());
        if (made == nullptr) {
            continue;
        }
        build(*made, *source);
        addMap_internal(made);
    }
}

void KRMeshMaps::addMapsFromOtherWithOtherToThis(const KRMeshMaps& other, int target,
                                                 KRStaticArray<const int> otherToThis, int count) {
    const int n = ownerCountFor(target, count, false);
    // A map cannot be sized to an unknown count.
    if (n < 0) {
        return;
    }
    addRebuiltMaps(other, target, [&](KRMeshMapBase& made, const KRMeshMapBase& source) {
        made.buildFromOtherMapAndOtherToThis(source, otherToThis, n);
    });
}

// No count is passed along: the length of thisToOther is the only size the build is given.
void KRMeshMaps::addMapsFromOtherWithThisToOther(const KRMeshMaps& other, int target,
                                                 KRStaticArray<const int> thisToOther) {
    addRebuiltMaps(other, target, [&](KRMeshMapBase& made, const KRMeshMapBase& source) {
        made.buildFromOtherMapAndThisToOther(source, thisToOther);
    });
}

void KRMeshMaps::addMapsFromOtherWithBoolArray(const KRMeshMaps& other, int target, const KRBoolArray& filter,
                                               bool keep, int count) {
    const int n = ownerCountFor(target, count, true);
    if (n < 0) {
        return;
    }
    addRebuiltMaps(other, target, [&](KRMeshMapBase& made, const KRMeshMapBase& source) {
        made.buildFromOtherMapAndBoolArray(source, filter, keep, n);
    });
}

// Takes the map out without deleting it, so the caller becomes its owner. Its selected slots are
// erased first, since nothing would clear them once the map is outside the list.
KRMeshMapBase* KRMeshMaps::extractMap(int index) {
    if (index < 0 || index >= getNumMaps() || m_maps[index] == nullptr) {
        return nullptr;
    }
    KRMeshMapBase* map = m_maps[index];
    eraseSelectedSlots(map, nullptr);
    m_maps.erase(m_maps.begin() + index);
    return map;
}

KRMeshMapBase* KRMeshMaps::extractMap(const KRStringC& id) {
    const int index = findMapIndex(id);
    if (index < 0) {
        return nullptr;
    }
    // Only selection slots are erased here, not maps, so index still names the same entry in the
    // call below.
    eraseSelectedSlots(m_maps[index], &id);
    return extractMap(index);
}

KRMeshMapBase* KRMeshMaps::extractMap(const KRStringC& id, int target) {
    const int index = findMapIndex(id, target);
    if (index < 0) {
        return nullptr;
    }
    eraseSelectedSlots(m_maps[index], &id);
    return extractMap(index);
}

void KRMeshMaps::transferMapsFromOther(KRMeshMaps& other, int target, bool move) {
    // Adding clones to the list that bounds the loop would never come to an end.
    if (&other == this) {
        return;
    }
    for (int i = 0; i < other.getNumMaps();) {
        const KRMeshMapBase* map = other.m_maps[i];
        if (map == nullptr || (target != -1 && map->target != target)) {
            ++i;
            continue;
        }
        if (move) {
            // The index stays, because the extraction moves the next map into this slot. Taking A
            // and C out of A, B, C: A goes at 0, B is passed at 0, then C goes at 1.
            addMap_internal(other.extractMap(i));
        } else {
            addMap_internal(cloneMap(*map));
            ++i;
        }
    }
}

bool KRMeshMaps::transferMapFromOther(KRMeshMaps& other, const KRStringC& id, int target, bool move) {
    // The address is compared and not the text: only the constant itself asks for all maps. That
    // path answers false even when maps were transferred, so false is no sign of failure there.
    if (&id == &s_allMapsId) {
        transferMapsFromOther(other, target, move);
        return false;
    }
    if (&other == this) {
        return false;
    }
    for (int i = 0; i < other.getNumMaps(); ++i) {
        const KRMeshMapBase* map = other.m_maps[i];
        if (map == nullptr || (target != -1 && map->target != target) || map->id != id) {
            continue;
        }
        addMap_internal(move ? other.extractMap(i) : cloneMap(*map));
        // Stops at the first match. With target -1, further maps of the same id but another target
        // stay behind.
        return true;
    }
    return false;
}

// ---- Topology changes ----

void KRMeshMaps::removeForTopoNotice(int index) {
    // Has to precede the deletion, as it needs the map while it still exists.
    markColorsIfCurrent(m_maps[index]);
    deleteMap_internal(index);
    fireMapsModif(kMapsChangedCode);
}

// Follows a single change notice. Each map is extended, renumbered, left alone or removed,
// according to the kind of change and the map's target.
void KRMeshMaps::applyMeshTopoModif(KRTopoModif& notice) {
    const KRMesh* mesh = getOwnerMesh();
    const int numVertices = mesh != nullptr ? mesh->getNumVertices() : 0;
    // Walked from the end, because a removal shifts only entries that have already been visited.
    for (int i = getNumMaps() - 1; i >= 0; --i) {
        KRMeshMapBase* map = m_maps[i];
        if (map == nullptr) {
            continue;
        }
        if (notice.kind == KRTopoModif::kVerticesKind) {
            if (map->target != KRMeshMapBase::kTargetVertex) {
                continue;
            }
            if (notice.verticesAppended == 1 && notice.sources != nullptr) {
                // A map whose size does not agree with the appended vertices is
                // left for the edit description to resize.
                if (numVertices - map->getSize() == notice.sources->getNumBlocs()) {
                    map->pushInterpolatedValues(*notice.sources, matchedWeights(*notice.sources, notice.weights));
                    markColorsIfCurrent(map);
                }
            } else if (notice.verticesAppended == 0 && notice.verticesRemap.isPresent()) {
                map->applyToNewToOld(notice.verticesRemap);
                markColorsIfCurrent(map);
            } else {
                // Reached when vertices were appended without sources, or when none were appended
                // and no renumbering came along. The values can then no longer be assigned to
                // vertices.
                removeForTopoNotice(i);
            }
            continue;
        }
        bool kept = false;
        switch (map->target) {
            case KRMeshMapBase::kTargetVertex:
                kept = true;
                break;
            case KRMeshMapBase::kTargetFace:
                // A change of corner indices leaves the faces in place. A change of faces needs a
                // renumbering, and applyToNewToOld stands last because it alters the map and may
                // run only once the other conditions hold.
                kept = notice.kind == KRTopoModif::kCornerIndicesKind ||
                       (notice.kind == KRTopoModif::kMeshFacesKind && notice.verticesAppended == 0 &&
                        notice.facesRemap.isPresent() && map->applyToNewToOld(notice.facesRemap));
                if (kept && notice.kind == KRTopoModif::kMeshFacesKind) {
                    markColorsIfCurrent(map);
                }
                break;
            case KRMeshMapBase::kTargetEdgeUse:
                kept = notice.verticesAppended == 0 && notice.edgeUsesRemap.isPresent() &&
                       map->applyToNewToOld(notice.edgeUsesRemap);
                if (kept) {
                    markColorsIfCurrent(map);
                }
                break;
            // Edge maps end up here and are removed by every notice that is not of the vertices
            // kind, whereas edge use maps survive if they can be renumbered.
            default:
                break;
        }
        if (!kept) {
            removeForTopoNotice(i);
        }
    }
}

void KRMeshMaps::dropForTopoEdit(int index) {
    KRMeshMapBase* map = m_maps[index];
    if (map == getCurrentMap()) {
        setCurrentMap(nullptr);
    }
    // Goes backwards so that erasing does not shift slots still to be tested. Ids and pointers are
    // parallel arrays and must lose the same slot. Slot 0 is never erased here.
    for (long long s = m_currentMaps.size() - 1; s >= 1; --s) {
        if (m_currentMaps[s] == map) {
            m_currentMaps.erase(m_currentMaps.begin() + s);
            m_currentMapIds.erase(m_currentMapIds.begin() + s);
        }
    }
    m_maps.erase(m_maps.begin() + index);
    delete map;
}

// The order of the tests decides: unchanged vertices need nothing, sources extend the map, a
// renumbering reorders it, and an edit with none of these drops it.
void KRMeshMaps::applyVertexEdit(int index, KRMeshTopoModifData& edit, int numVertices) {
    KRMeshMapBase* map = m_maps[index];
    if (edit.verticesRemap.isUnchanged()) {
        return;
    }
    if (edit.interpSources != nullptr) {
        const KRArrayByBlocs<int>& sources = *edit.interpSources;
        if (numVertices - map->getSize() == sources.getNumBlocs()) {
            map->pushInterpolatedValues(sources, matchedWeights(sources, edit.interpWeights));
            markColorsIfCurrent(map);
            return;
        }
        // Ids such as material ids take -1 for "none" on the vertices they
        // cannot be interpolated for.
        KRMeshMap<int>* ints = dynamic_cast<KRMeshMap<int>*>(map);
        if (ints != nullptr) {
            ints->values.resize(numVertices, -1);
            // The values were resized directly, so data cached from the old ones must go.
            ints->clearCacheDatas();
        } else {
            map->fitNewSize(numVertices);
        }
        return;
    }
    if (edit.verticesRemap.isPresent()) {
        map->applyToNewToOld(edit.verticesRemap);
        markColorsIfCurrent(map);
        return;
    }
    dropForTopoEdit(index);
}

void KRMeshMaps::applyMeshTopoModif(KRMeshTopoModifData& edit) {
    const KRMesh* mesh = getOwnerMesh();
    const int numVertices = mesh != nullptr ? mesh->getNumVertices() : 0;
    // A renumbering that fails drops the map rather than keep values in a
    // wrong order.
    const auto followOrDrop = [&](int index, const KRToNewToOld& remap) {
        KRMeshMapBase* map = m_maps[index];
        if (remap.isPresent() && map->applyToNewToOld(remap)) {
            markColorsIfCurrent(map);
        } else {
            dropForTopoEdit(index);
        }
    };
    for (int i = getNumMaps() - 1; i >= 0; --i) {
        const KRMeshMapBase* map = m_maps[i];
        if (map == nullptr) {
            continue;
        }
        switch (map->target) {
            case KRMeshMapBase::kTargetVertex:
                applyVertexEdit(i, edit, numVertices);
                break;
            case KRMeshMapBase::kTargetFace:
                if (!edit.facesRemap.isUnchanged()) {
                    followOrDrop(i, edit.facesRemap);
                }
                break;
            case KRMeshMapBase::kTargetEdgeUse:
                // Either of the two being unchanged is enough to leave the map as it is.
                if (!edit.edgeUsesRemap.isUnchanged() && !edit.cornersRemap.isUnchanged()) {
                    followOrDrop(i, edit.edgeUsesRemap);
                }
                break;
            case KRMeshMapBase::kTargetEdge:
                // Edge values are not renumbered: even when a renumbering of the edges is present,
                // the map is dropped.
                if (!edit.edgesRemap.isUnchanged()) {
                    dropForTopoEdit(i);
                }
                break;
            default:
                dropForTopoEdit(i);
                break;
        }
    }
    // With any display flag set the colours are refreshed, even if no map was touched.
    if (m_displayModeFlags != 0) {
        m_colorsNeedUpdate = true;
    }
}
