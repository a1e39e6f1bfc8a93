#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

// A topological change of one UV set of a mesh (its UV faces with its
// coordinates): the item keeps the whole set from before the change; undo
// and redo both exchange it with the mesh's set. Recorded after the change
// (never applied at push).
class KRMeshUVsURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRMeshUVsURI() = default;
    KRMeshUVsURI(const KRMeshUVsURI& other);
    ~KRMeshUVsURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    // Nothing when the object, its mesh or the UV set is gone; skipped, and
    // written to the user log, when the held set's UV faces do not fit the
    // mesh's corners.
    void onUndoRedo(KRUndoRedoEvent& event) override;
    // "UV Topo Modif".
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    // The corner UV indices, then the coordinates (not the UId, channel or
    // set index). Reading installs them only when both were read whole and
    // fit each other.
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRMeshUVs uvs;
    int objectUId = -1;
    int meshChannel = -1;
    int uvSetIndex = -1;
};
