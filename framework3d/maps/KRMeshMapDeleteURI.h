#pragma once

#include "framework3d/maps/KRMeshMapBaseURI.h"

// The deletion of a map: do and redo take the map of the id and target out
// of its container and hold it; undo puts it back.
//
// The held map has one owner, the item: a copy holds a copy of it, and it is
// freed with the item.
//
// Record: the map identity alone, so an item read from a file holds no map
// (its undo adds nothing).
class KRMeshMapDeleteURI : public virtual KRMeshMapBaseURI {
    KR_TYPED_DECLARE();

public:
    KRMeshMapDeleteURI() = default;
    KRMeshMapDeleteURI(const KRMeshMapDeleteURI& other);
    KRMeshMapDeleteURI& operator=(const KRMeshMapDeleteURI&) = delete;
    ~KRMeshMapDeleteURI() override;

    void onUndoRedo(KRUndoRedoEvent& event) override;
    // "DelMap:" and the map id.
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    // The identity alone: the held map is not counted.
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    const KRMeshMapBase* getHeldMap() const { return m_heldMap; }

private:
    KRMeshMapBase* m_heldMap = nullptr;
};
