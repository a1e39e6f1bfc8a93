#pragma once

#include "framework3d/maps/KRMeshMapBaseURI.h"

// A change of the current map: each application makes the first map of the
// held id and target current (none when no map matches) and keeps the id and
// target of the map it replaced (empty and 0 when none was current).
//
// Record: the map identity (the id and target of the map to make current).
class KRSetCurMapURI : public virtual KRMeshMapBaseURI {
    KR_TYPED_DECLARE();

public:
    KRSetCurMapURI() = default;
    KRSetCurMapURI(const KRSetCurMapURI& other) = default;
    ~KRSetCurMapURI() override;

    void onUndoRedo(KRUndoRedoEvent& event) override;
    // "CurMap:" and the map id.
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
};
