#include "engine/ZozedudeMaterialTransfer.h"

#include "framework3d/maps/KRMeshMaps.h"

#include <algorithm>

bool ZozedudeMaterialTransfer::keep(const KRMesh& input) {
    clear();
    const KRArray<int>* ids = input.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    if (ids == nullptr || ids->size() != input.getNumFaces() || ids->empty()) {
        return false;
    }
    m_ids = *ids;
    m_materials = input.getMeshMaps().getMeshMaterials();
    // One material for all needs no geometry.
    if (std::all_of(ids->begin(), ids->end(), [ids](int id) { return id == (*ids)[0]; })) {
        return true;
    }
    m_source.keep(input);
    return true;
}

void ZozedudeMaterialTransfer::applyTo(KRMesh& result) const {
    if (!isKept() || result.getNumFaces() == 0) {
        return;
    }
    KRArray<int> ids(result.getNumFaces(), m_ids[0]);
    if (!m_source.isEmpty()) {
        nearestIds(result, ids);
    }
    KRMeshMaps& maps = result.getMeshMapsForModif();
    maps.swapMaterialIds(ids, false);
    maps.setMeshMaterials(m_materials);
}

void ZozedudeMaterialTransfer::nearestIds(const KRMesh& result, KRArray<int>& ids) const {
    // Within the input's whole size a face is always found.
    const float reach = m_source.getMesh().getBBox().getDiameter() + result.getBBox().getDiameter();
    for (int f = 0; f < result.getNumFaces(); ++f) {
        const int face = m_source.faceNearest(ZozedudeInputFaces::faceCentre(result, f), reach);
        if (face >= 0 && face < m_ids.size()) {
            ids[f] = m_ids[face];
        }
    }
}

void ZozedudeMaterialTransfer::clear() {
    m_source.clear();
    m_ids.clear();
    m_materials.clear();
}
