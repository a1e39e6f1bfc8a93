#pragma once

#include "KRMeshMapBaseURI.h"

// The deletion of a map: do and redo take the map of the id and target out
// of its container and keep it whole; undo puts it back.
//
// Record: the map identity, then the kept map as a serializable object (its
// class name alone, empty, when the item holds none).
class KRMeshMapDeleteURI : public virtual KRMeshMapBaseURI {
    KR_TYPED_DECLARE();

public:
    KRMeshMapDeleteURI() = default;
    // The kept map is cloned.
    KRMeshMapDeleteURI(const KRMeshMapDeleteURI& other);
    KRMeshMapDeleteURI& operator=(const KRMeshMapDeleteURI&) = delete;
    ~KRMeshMapDeleteURI() override;

    void onUndoRedo(KRUndoRedoEvent& event) override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    const KRMeshMapBase* getKeptMap() const { return m_kept; }

private:
    KRMeshMapBase* m_kept = nullptr;
};
