#pragma once

#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshMapBaseURI.h"

// The replacement of a boolean map's flags, applied as the typed maps'
// item is: exchange on do, redo and undo with flags held; deletion of the
// map on an undo with none.
//
// Record: the map identity, then the flags as a bool array.
class KRMeshBoolMapURI : public virtual KRMeshMapBaseURI {
    KR_TYPED_DECLARE();

public:
    KRMeshBoolMapURI() = default;
    KRMeshBoolMapURI(const KRMeshBoolMapURI& other) = default;
    ~KRMeshBoolMapURI() override;

    void onUndoRedo(KRUndoRedoEvent& event) override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRBoolArray values;
};
