#pragma once

#include "engine/ZozedudeInputFaces.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KRMaterial.h"

// The materials of a result whose run did not follow them (UseMaterialIds
// off) while its output keeps the input's material slots, as an FBX output
// written into its FBX input does: each result face takes the material of
// the input face nearest its centre. Without it every face would show the
// first slot.
class ZozedudeMaterialTransfer {
public:
    // Keeps what the transfer needs of the input (its positions, faces,
    // material ids and table); false, nothing kept, when the input has no
    // material ids.
    bool keep(const KRMesh& input);
    bool isKept() const { return !m_ids.empty(); }
    // Gives the result the material ids of the nearest input faces and the
    // input's material table; nothing when nothing is kept.
    void applyTo(KRMesh& result) const;
    void clear();

private:
    // The id of the input face nearest each result face's centre.
    void nearestIds(const KRMesh& result, KRArray<int>& ids) const;

    // Empty when every input face has the one material.
    ZozedudeInputFaces m_source;
    KRArray<int> m_ids;
    KRArray<KRCountedPtr<KRMaterial>> m_materials;
};
