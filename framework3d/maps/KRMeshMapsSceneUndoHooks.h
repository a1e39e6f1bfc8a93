#pragma once

#include "framework3d/maps/KRMeshMapsUndoHooks.h"

class KRUndoRedoStack;

// The scene layer's answer to the map container: installs go through the
// map undo items on the undo stack of the mesh's scene.
class KRMeshMapsSceneUndoHooks : public KRMeshMapsUndoHooks {
public:
    bool shapeHasScene(const KR3DShape& shape) const override;
    bool shapeSceneRecordsUndo(const KR3DShape& shape) const override;
    void pushInstallValues(KRMeshMaps& maps, KRMeshMapBase& payload) override;
    void removeMapInSameStep(KRMeshMaps& maps, const KRStringC& id, int target) override;

private:
    static KRUndoRedoStack* stackOf(const KRMeshMaps& maps);
};
