#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework/core/KRArray.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

// The list of selected objects put in place. Each application selects the
// held UIds and keeps the ones it replaced.
class KRObjectsSelectionURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRObjectsSelectionURI() = default;
    KRObjectsSelectionURI(const KRObjectsSelectionURI& other) = default;
    ~KRObjectsSelectionURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    void onUndoRedo(KRUndoRedoEvent& event) override;
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    // An int32 0, then the UIds.
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRArray<unsigned int> selectedUIds;
};
