#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

// A change of a mesh's whole content: the item keeps the content from
// before the change; undo and redo both exchange it with the object's mesh.
// Recorded after the change (never applied at push).
class KRFullMeshURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRFullMeshURI() = default;
    KRFullMeshURI(const KRFullMeshURI& other);
    ~KRFullMeshURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    // Nothing when the object or its mesh is gone; the item keeps its mesh.
    void onUndoRedo(KRUndoRedoEvent& event) override;
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    // The mesh record alone.
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRMesh mesh;
    int objectUId = -1;
};
