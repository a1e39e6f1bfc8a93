/*
 * Builds the mirror image of the main channel's selection on demand, through the target mesh's
 * symmetry tables, and can merge it with the selection itself. getSymSelCache builds the mirror on
 * first use and then returns the same object until it is invalidated, so changes to the selection
 * must call invalidateSymSelCache. concatWithSymCache goes through that getter and writes the
 * union to another selection.
 */
#include "framework3d/maps/KRSelection.h"

#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"

const KRSelection* KRSelection::getSymSelCache() const {
    if (!m_symSelCacheValid) {
        // The flag is set before the build, so a nested call returns the pointer as it stands
        // instead of building again.
        m_symSelCacheValid = true;
        buildSymSelCache();
    }
    return m_symSelCache;
}

void KRSelection::buildSymSelCache() const {
    if (m_symSelCache == nullptr) {
        m_symSelCache = new KRSelection();
    }
    m_symSelCache->clear();
    // Each early return below thus leaves an empty mirror without a target.
    m_symSelCache->setTarget(nullptr);
    const KRMesh* mesh = getTargetMesh();
    if (mesh == nullptr) {
        return;
    }
    const KRMeshSymmetryCache& symmetry = *mesh->getSymmetryCache(true);
    if (!symmetry.hasSymmetry()) {
        return;
    }
    const KRArray<int>* mirrors = nullptr;
    if (m_mainChannelType == 4) {
        mirrors = &symmetry.getSymFacesInd();
    } else if (!m_mainChannelOnUVs && m_mainChannelType == 1) {
        mirrors = &symmetry.getSymVertices();
    } else if (!m_mainChannelOnUVs && m_mainChannelType == 2) {
        mirrors = &symmetry.getSymEdgesInd();
    }
    if (mirrors == nullptr) {
        return;
    }
    KRArray<int> mirrored;
    for (int item : getMainChannelSelectedItemsIndices()) {
        // With mirrors {1, 0, 2}, selected items 0 and 5 give only 1, as 5 lies beyond the table.
        const int mirror = item >= 0 && item < mirrors->size() ? (*mirrors)[item] : -1;
        if (mirror >= 0) {
            mirrored.push_back(mirror);
        }
    }
    if (mirrored.empty()) {
        return;
    }
    m_symSelCache->setTarget(mesh);
    m_symSelCache->selectItems(m_mainChannelType, mirrored, kReplace, m_mainChannelOnUVs);
}

void KRSelection::invalidateSymSelCache() { deleteSymSelCache(); }

void KRSelection::concatWithSymCache(KRSelection& out) const {
    const KRSelection* mirror = getSymSelCache();
    if (mirror == nullptr || mirror->isEmpty(true)) {
        out.copy(*this);
        return;
    }
    for (int slot = 0; slot < kNumChannels; ++slot) {
        KRFlaggedIndexArray<int> united;
        KRBoolArray& bits = united.getBoolArray();
        bits = channel(slot).getBoolArray();
        bits.set(mirror->channel(slot).getBoolArray());
        // The union was written to the bits, so the index list must be rebuilt from them.
        united.m_listCurrent = false;
        out.m_channels[slot] = std::move(united);
    }
    out.setMainChannel(m_mainChannelType, m_mainChannelOnUVs);
    out.m_autoSetMainChannel = m_autoSetMainChannel;
    out.m_id = m_id;
    out.m_target = m_target;
    out.invalidateSymSelCache();
}
