#include "framework3d/mesh/KRMeshUVs.h"

#include "framework/app/KRFourCharCode.h"
#include "framework/core/KRParallelIndexCheck.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"
#include "framework3d/mesh/KRMeshUVsTopoModifData.h"
#include "framework3d/mesh/KRMoveUndoMergeRule.h"
#include "framework3d/mesh/KRSetUVCoordsData.h"
#include "framework3d/mesh/KRUVCoordsDirectAccess.h"

#include <memory>

namespace {

// A listed change needs one value per index and every index a coordinate of
// the set; a whole array one value per coordinate, since a move changes no
// count (the UV corners and the UV-to-vertex map are sized by it).
bool uvMoveIsApplicable(const KRArray<int>& indices, long long numNewCoords, int numCoords) {
    if (indices.empty()) {
        return numNewCoords == numCoords;
    }
    if (numNewCoords < indices.size()) {
        return false;
    }
    for (int u : indices) {
        if (u < 0 || u >= numCoords) {
            return false;
        }
    }
    return true;
}

// Entry j of values goes to coordinate indices[j]. Every replaced value is
// read before any is written, so a coordinate listed twice saves its value
// from before the change at both entries, and writing the saved values back,
// whatever the order, restores it.
void writeListedCoords(KRArray<KRVec2f>& coords, const KRArray<int>& indices, const KRArray<KRVec2f>& values,
                       KRArray<KRVec2f>* saved) {
    const long long count = indices.size();
    if (saved != nullptr) {
        saved->resize(count);
        for (long long j = 0; j < count; ++j) {
            (*saved)[j] = coords[indices[j]];
        }
    }
    for (long long j = 0; j < count; ++j) {
        coords[indices[j]] = values[j];
    }
}

}  // namespace

bool KRMeshUVs::mustRecordUndo() const {
    return m_mesh3D != nullptr && KRMeshSceneHooks::shapeMustRecordUndo(*m_mesh3D);
}

// A borrowed coordinate array is never written: the set moves to a copy of
// its own first.
void KRMeshUVs::ownCoordsBeforeWriting() {
    if (!isExternal) {
        return;
    }
    uvCoords = new KRArray<KRVec2f>(*uvCoords);
    isExternal = false;
    isExternalConst = false;
}

// ---- Coordinate moves ----

void KRMeshUVs::setUVCoords(KRSetUVCoordsData& data) {
    KRArray<KRVec2f>* given = data.newCoords;
    if (given == nullptr || given->empty() || given == &getUVCoords()) {
        return;
    }
    KRArray<int> wholeArray;
    KRArray<int>& indices = data.uvIndices != nullptr ? *data.uvIndices : wholeArray;
    if (!uvMoveIsApplicable(indices, given->size(), getNumUVCoords())) {
        return;
    }
    const bool recordsUndo = !data.fromUndoRedo && mustRecordUndo();
    ownCoordsBeforeWriting();
    onBeforeUVsValueModif(&data);
    KRArray<KRVec2f>& coords = getUVCoordsForModif_internal();
    KRArray<KRVec2f> saved;
    if (indices.empty()) {
        data.someUVsOnly = false;
        saved.swap(coords);
        coords.swap(*given);
        data.newCoords = &coords;
    } else {
        data.someUVsOnly = true;
        const bool keepsPrevious = recordsUndo || data.fromUndoRedo;
        writeListedCoords(coords, indices, *given, keepsPrevious ? &saved : nullptr);
    }
    onAfterUVsValueModif(&data);
    if (recordsUndo) {
        recordUVMoveUndo(data, indices, saved);
        return;
    }
    if (data.fromUndoRedo) {
        given->swap(saved);
    }
}

void KRMeshUVs::recordUVMoveUndo(KRSetUVCoordsData& data, KRArray<int>& indices, KRArray<KRVec2f>& saved) {
    KRMeshSceneHooks* hooks = KRMeshSceneHooks::get();
    const KRMeshSceneHooks::LastUVMoveItem last = hooks->getLastUVMoveItem(*this);
    if (last.isUVMove && last.sameUVSet && last.uvIndices != nullptr &&
        KRMoveUndoMergeRule::mergesIntoLastItem(data.mergeUndo, *last.uvIndices, last.numCoords, indices,
                                                saved.size())) {
        return;
    }
    data.mergeUndo = false;
    KRArray<int> copied;
    if (!data.swapIndicesIntoUndo) {
        copied = indices;
    }
    hooks->pushUVMoveUndo(*this, data.swapIndicesIntoUndo ? indices : copied, saved);
}

// ---- Direct access ----

void KRMeshUVs::startDirectUVModif(KRUVCoordsDirectAccess& access) {
    if (access.uvs != nullptr) {
        access.uvs->endDirectUVModif(access);
    }
    ownCoordsBeforeWriting();
    access.uvs = this;
    access.coords = &getUVCoordsForModif_internal();
    access.recordUndo = mustRecordUndo();
    if (access.recordUndo) {
        access.oldCoords = getUVCoords();
        return;
    }
    access.oldCoords.clear();
    onBeforeUVsValueModif(nullptr);
}

// With undo the set briefly takes its old coordinates back, so that the
// change goes through setUVCoords as one whole-array move and is recorded
// like any other.
void KRMeshUVs::endDirectUVModif(KRUVCoordsDirectAccess& access) {
    if (access.uvs != this) {
        return;
    }
    access.coords = nullptr;
    access.uvs = nullptr;
    if (!access.recordUndo) {
        onAfterUVsValueModif(nullptr);
        return;
    }
    access.oldCoords.swap(getUVCoordsForModif_internal());
    KRSetUVCoordsData data;
    data.newCoords = &access.oldCoords;
    data.swapIndicesIntoUndo = false;
    setUVCoords(data);
}

// ---- Replacing faces and coordinates ----

bool KRMeshUVs::isApplicable(const KRMeshUVsTopoModifData& modif) const {
    if (modif.faceIndices == nullptr) {
        return true;
    }
    const KRArray<int>& corners = *modif.faceIndices;
    if (m_mesh3D != nullptr && !corners.empty() && corners.size() != m_mesh3D->getNumCorners()) {
        return false;
    }
    const long long numCoords =
        modif.uvCoords != nullptr ? modif.uvCoords->size() : getNumUVCoords() + modif.newUVs.size();
    // Corners without a coordinate (negative) are allowed.
    return !KRParallelIndexCheck::hasIndexOutOfRange(corners.data(), corners.size(), numCoords, true);
}

bool KRMeshUVs::applyUVTopoModif(KRMeshUVsTopoModifData& modif) {
    if (!isApplicable(modif)) {
        return false;
    }
    takeMeshType();
    std::unique_ptr<KRMeshUVs> previous;
    if (mustRecordUndo()) {
        previous = std::make_unique<KRMeshUVs>();
        previous->copy(*this, false);
    }
    ownCoordsBeforeWriting();
    KRArray<KRVec2f>& coords = getUVCoordsForModif_internal();
    if (modif.uvCoords != nullptr) {
        coords.swap(*modif.uvCoords);
    } else if (!modif.newUVs.empty()) {
        coords.insert(coords.end(), modif.newUVs.begin(), modif.newUVs.end());
    }
    KRArray<int>* corners = getCornerIndicesForModif_internal();
    if (modif.faceIndices != nullptr && corners != nullptr) {
        corners->swap(*modif.faceIndices);
    } else {
        KRMeshTopology::clearInternalOnly();
        KREmbedding2D::clear();
    }
    clearCaches();
    clearRenderCache();
    if (previous != nullptr) {
        previous->clearCaches();
        KRMeshSceneHooks::get()->pushUVSetUndo(*this, *previous);
    }
    if (m_mesh3D != nullptr) {
        KRMeshSceneHooks::signalShapeContentChanged(*m_mesh3D, krFourCharCode("MshT"), this,
                                                    m_mesh3D->getMeshChannel());
    }
    return true;
}

bool KRMeshUVs::commitUVs_swap(KRArray<int>& faceIndices, KRArray<KRVec2f>& coords) {
    KRMeshUVsTopoModifData modif;
    modif.swapUVCoords(coords);
    modif.swapFaceIndices(faceIndices);
    return applyUVTopoModif(modif);
}
