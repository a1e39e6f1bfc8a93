#pragma once

#include "KRMeshMapBaseURI.h"

// A change of the current map: each application makes the held id current
// and keeps the id it replaced.
//
// Record: the map identity (the id is the one to make current).
class KRSetCurMapURI : public virtual KRMeshMapBaseURI {
    KR_TYPED_DECLARE();

public:
    KRSetCurMapURI() = default;
    KRSetCurMapURI(const KRSetCurMapURI& other) = default;
    ~KRSetCurMapURI() override;

    void onUndoRedo(KRUndoRedoEvent& event) override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
};
