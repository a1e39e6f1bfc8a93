#include "ZozedudeMaterialTransfer.h"

#include "KRMeshMaps.h"
#include "KRMeshTreeCache.h"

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
    // Positions and faces alone: the tree of the faces is all the transfer
    // asks of the input.
    KRArray<KRVec3f> positions(input.getVerticesArray());
    KRArray<int> starts(input.getNumFaces() + 1);
    starts[0] = 0;
    for (int f = 0; f < input.getNumFaces(); ++f) {
        starts[f + 1] = input.getFaceEnd(f);
    }
    KRArray<int> corners(input.getCornerIndices());
    m_source.swapVertices(positions);
    m_source.swapFaces(starts, corners);
    return true;
}

void ZozedudeMaterialTransfer::applyTo(KRMesh& result) const {
    if (!isKept() || result.getNumFaces() == 0) {
        return;
    }
    KRArray<int> ids(result.getNumFaces(), m_ids[0]);
    if (m_source.getNumFaces() > 0) {
        nearestIds(result, ids);
    }
    KRMeshMaps& maps = result.getMeshMapsForModif();
    maps.swapMaterialIds(ids, false);
    maps.setMeshMaterials(m_materials);
}

void ZozedudeMaterialTransfer::nearestIds(const KRMesh& result, KRArray<int>& ids) const {
    const KRMeshTreeCache& tree = *m_source.getTreeCache(true);
    // Within the input's whole size a face is always found.
    const float reach = m_source.getBBox().getDiameter() + result.getBBox().getDiameter();
    for (int f = 0; f < result.getNumFaces(); ++f) {
        KRVec3f centre(0.0f, 0.0f, 0.0f);
        for (int c = result.getFaceStart(f); c < result.getFaceEnd(f); ++c) {
            KRVec3f p;
            result.getVertexPos(p, result.getCornerIndices()[c]);
            centre += p;
        }
        centre /= static_cast<float>(result.getFaceSize(f));
        int face = -1;
        int triangle = -1;
        KRVec3f nearest;
        float distance = 0.0f;
        tree.projectPointOnMesh(face, triangle, nearest, distance, centre, reach);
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
