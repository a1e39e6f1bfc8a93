// Regions from polygroups, material ids and smoothing groups, and back.

#include "framework3d/maps/KRMeshMapServer.h"

#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSubSelAlgoBase.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoAlgoBase.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

namespace {

// The loaded face maps, each null when the mesh has none.
struct KRLoadedFaceMaps {
    const KRArray<int>* polygroups = nullptr;
    const KRArray<int>* materialIds = nullptr;
    const KRArray<unsigned int>* smoothingGroups = nullptr;
};

KRLoadedFaceMaps loadedFaceMaps(const KRMeshMaps& maps) {
    KRLoadedFaceMaps loaded;
    loaded.polygroups = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    loaded.materialIds = maps.getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    loaded.smoothingGroups = maps.getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
    return loaded;
}

// values[i], or the default value when i lies outside values (a stored map
// need not cover every face or region).
template <typename T>
T valueOrZero(const KRArray<T>& values, long long i) {
    return i >= 0 && i < values.size() ? values[i] : T();
}

// A bit beyond the array reads as clear.
bool bitOrFalse(const KRBoolArray& bits, long long i) { return i >= 0 && i < bits.size() && bits.getBit(i); }

// The polygroup and material borders, and with smoothing groups the creases
// too; bordersOnly keeps the first two alone.
void buildSeparatingEdges(KRBoolArray& separating, KRBoolArray& bordersOnly, const KRMesh& mesh,
                          const KRLoadedFaceMaps& loaded) {
    KRSubSelAlgoBase::buildPolygroupBoundaryEdgeFlags(separating, mesh, mesh, false);
    KRSubSelAlgoBase::buildMaterialBoundaryEdgeFlags(separating, mesh, mesh, false);
    if (loaded.smoothingGroups == nullptr) {
        return;
    }
    bordersOnly = separating;
    KRMeshMapServer::buildEdgeCreaseFromSmoothingGroups(separating, *loaded.smoothingGroups, mesh);
}

template <typename T>
void recordRegionValues(KRArray<T>& out, const KRArray<T>* values, const KRArrayByBlocs<int>& regions) {
    if (values == nullptr) {
        return;
    }
    const long long count = regions.getNumBlocs();
    out.resize(count);
    for (long long r = 0; r < count; ++r) {
        out[r] = valueOrZero(*values, regions.getBloc(r)[0]);
    }
}

// The creases that are no polygroup or material border and whose two faces
// fell into one region: the regions cannot express them, hard edges must.
// Answers how many such edges were not hard yet; hardEdges is created (all
// clear, one flag per edge) on the first one when empty.
int addCreasesInsideRegions(KRBoolArray& hardEdges, const KRBoolArray& separating, const KRBoolArray& bordersOnly,
                            const KRArray<int>& regionOfFace, const KRMesh& mesh) {
    const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    int added = 0;
    for (long long e = separating.findFirst(true, 0); e >= 0 && e < cache.numEdges; separating.goToNextSet(e)) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        if (bitOrFalse(bordersOnly, e) || uses.size() != 2 ||
            regionOfFace[faceOf[uses[0]]] != regionOfFace[faceOf[uses[1]]]) {
            continue;
        }
        if (hardEdges.size() < cache.numEdges) {
            hardEdges.resize(cache.numEdges, false);
        }
        if (!hardEdges.getBit(e)) {
            hardEdges.setBit(e);
            ++added;
        }
    }
    return added;
}

// The hard edges to add to: the mesh's per-edge flags (made from the per-edge
// use form when only that exists), one flag per edge, or nothing.
KRBoolArray currentHardEdges(KRMesh& mesh) {
    KRBoolArray flags;
    const KRBoolArray* stored = mesh.getMeshMaps().getHardEdges_AsEdge(true);
    if (stored == nullptr) {
        return flags;
    }
    flags = *stored;
    flags.resize(mesh.getTopoCache(true)->numEdges, false);
    return flags;
}

// Sets (never clears) the flag of every edge of two uses or more where the
// masks of the first use's face and of another use's face differ, as differ
// tells; a border edge is never flagged.
template <typename Differ>
void flagEdgesBetweenMasks(KRBoolArray& flags, const KRArray<unsigned int>& groups, const KRMeshTopology& topology,
                           Differ differ) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    KRArray<int> scratch;
    const KRArray<int>& faceOf = cache.getOrFillCornerToFace(scratch);
    flags.resize(cache.numEdges, false);
    for (int e = 0; e < cache.numEdges; ++e) {
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        const unsigned int first = uses.size() < 2 ? 0 : valueOrZero(groups, faceOf[uses[0]]);
        for (long long k = 1; k < uses.size(); ++k) {
            if (differ(first, valueOrZero(groups, faceOf[uses[k]]))) {
                flags.setBit(e);
                break;
            }
        }
    }
}

// The region lookup of one record array over every face: the value of the
// face's region, 0 for a region outside the record.
template <typename T>
KRArray<T> valuesOfRegions(const KRArray<T>& record, const KRArray<int>& regionOfFace, int faceCount) {
    KRArray<T> values(faceCount);
    for (int f = 0; f < faceCount; ++f) {
        const int region = f < regionOfFace.size() ? regionOfFace[f] : -1;
        values[f] = valueOrZero(record, region);
    }
    return values;
}

// A copy of the int map source installed by install, not made current; false
// without that map.
bool installCopyOfIntMap(KRMeshMaps& maps, const KRStringC& source,
                         KRMeshMap<int>* (KRMeshMaps::*install)(KRArray<int>&, bool)) {
    const KRArray<int>* values = maps.getMapArray<int>(source);
    if (values == nullptr) {
        return false;
    }
    KRArray<int> copy(*values);
    (maps.*install)(copy, false);
    return true;
}

}  // namespace

bool KRMeshMapServer::buildEdgeCreaseFromSmoothingGroups(KRBoolArray& flags, const KRArray<unsigned int>& groups,
                                                         const KRMeshTopology& topology) {
    flagEdgesBetweenMasks(flags, groups, topology, [](unsigned int first, unsigned int other) {
        return first != 0 && other != 0 && (first & other) == 0;
    });
    return true;
}

bool KRMeshMapServer::buildShadingBreaksFromSmoothingGroups(KRBoolArray& flags, const KRArray<unsigned int>& groups,
                                                            const KRMeshTopology& topology) {
    flagEdgesBetweenMasks(flags, groups, topology,
                          [](unsigned int first, unsigned int other) { return (first & other) == 0; });
    return true;
}

bool KRMeshMapServer::makeMaterialIdsFromPolygroups(KRMeshMaps& maps) {
    return installCopyOfIntMap(maps, KRMeshMaps::s_polygroupMapId, &KRMeshMaps::swapMaterialIds);
}

bool KRMeshMapServer::makePolygroupsFromMaterialIds(KRMeshMaps& maps) {
    return installCopyOfIntMap(maps, KRMeshMaps::s_materialIdsMapId, &KRMeshMaps::swapPolygroups);
}

bool KRMeshMapServer::buildPolygroupsFromLoadedMaps(KRMesh& mesh, KRPolygroupsBindings& bindings) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    const KRLoadedFaceMaps loaded = loadedFaceMaps(maps);
    if (loaded.materialIds == nullptr && loaded.smoothingGroups == nullptr) {
        return false;
    }
    if (loaded.polygroups == nullptr && loaded.smoothingGroups == nullptr) {
        makePolygroupsFromMaterialIds(maps);
        bindings.polygroupsFromMaterialIds = true;
        return true;
    }
    KRBoolArray separating;
    KRBoolArray bordersOnly;
    buildSeparatingEdges(separating, bordersOnly, mesh, loaded);

    KRArrayByBlocs<int> regions;
    KRArray<int> regionOfFace;
    KRMeshTopoAlgoBase::groupConnectedFaces(regions, regionOfFace, mesh, &separating);
    recordRegionValues(bindings.groupPolygroups, loaded.polygroups, regions);
    recordRegionValues(bindings.groupMaterialIds, loaded.materialIds, regions);
    recordRegionValues(bindings.groupSmoothingGroups, loaded.smoothingGroups, regions);

    KRBoolArray hardEdges;
    int addedHardEdges = 0;
    if (loaded.smoothingGroups != nullptr) {
        hardEdges = currentHardEdges(mesh);
        addedHardEdges = addCreasesInsideRegions(hardEdges, separating, bordersOnly, regionOfFace, mesh);
    }
    maps.swapPolygroups(regionOfFace, false);
    if (addedHardEdges > 0) {
        maps.swapHardEdges(hardEdges, KRMeshMapBase::kTargetEdge);
    }
    return true;
}

bool KRMeshMapServer::buildLoadedMapsFromPolygroups(KRMesh& mesh, const KRPolygroupsBindings& bindings) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    const KRArray<int>* regions = maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    if (regions == nullptr) {
        return false;
    }
    // Every lookup reads the regions as they were at the start: the new
    // values are all built before the polygroups are replaced.
    const int faceCount = mesh.getNumFaces();
    KRArray<int> materialIds;
    const bool withMaterialIds = !bindings.groupMaterialIds.empty() || bindings.polygroupsFromMaterialIds;
    if (!bindings.groupMaterialIds.empty()) {
        materialIds = valuesOfRegions(bindings.groupMaterialIds, *regions, faceCount);
    } else if (bindings.polygroupsFromMaterialIds) {
        materialIds = *regions;
        materialIds.resize(faceCount);
    }
    KRArray<int> polygroups;
    if (!bindings.groupPolygroups.empty()) {
        polygroups = valuesOfRegions(bindings.groupPolygroups, *regions, faceCount);
    }
    KRArray<unsigned int> smoothingGroups;
    if (!bindings.groupSmoothingGroups.empty()) {
        smoothingGroups = valuesOfRegions(bindings.groupSmoothingGroups, *regions, faceCount);
    }
    if (withMaterialIds) {
        maps.swapMaterialIds(materialIds, false);
    }
    if (!bindings.groupPolygroups.empty()) {
        maps.swapPolygroups(polygroups, false);
    }
    if (!bindings.groupSmoothingGroups.empty()) {
        maps.swapSmoothingGroups(smoothingGroups, false);
    }
    return true;
}
