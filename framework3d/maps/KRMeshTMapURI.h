#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework3d/maps/KRMeshMapBaseURI.h"

// The replacement of a typed map's values: the item holds the side of the
// change that is not in the map (values and category). Made by the map
// container with the new values; each application exchanges them with the
// map's, and the undo of an item that created its map deletes the map.
// Registered per value type ("KRMeshTMapURI<int>", ...).
//
// Record: UId (uint32), mesh channel and target (int16), map id, then the
// values as a value array; the category is not stored.
template <typename T>
class KRMeshTMapURI : public virtual KRMeshMapBaseURI {
    KR_TYPED_DECLARE();

public:
    KRMeshTMapURI() = default;
    KRMeshTMapURI(const KRMeshTMapURI& other) = default;
    ~KRMeshTMapURI() override;

    void onUndoRedo(KRUndoRedoEvent& event) override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    // What the file operations report.
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRArray<T> values;
};

KR_TYPED_DECLARE_INSTANCE(KRMeshTMapURI<unsigned char>);
KR_TYPED_DECLARE_INSTANCE(KRMeshTMapURI<unsigned short>);
KR_TYPED_DECLARE_INSTANCE(KRMeshTMapURI<int>);
KR_TYPED_DECLARE_INSTANCE(KRMeshTMapURI<unsigned int>);
KR_TYPED_DECLARE_INSTANCE(KRMeshTMapURI<float>);
KR_TYPED_DECLARE_INSTANCE(KRMeshTMapURI<KRColor3ub>);
KR_TYPED_DECLARE_INSTANCE(KRMeshTMapURI<KRColor4ub>);
