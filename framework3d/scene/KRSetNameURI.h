#pragma once

#include "framework/app/KRUndoRedoHandler.h"
#include "framework/core/KRStringW.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

// A name put in place: the user name of the object of objectUId, or the
// scene's file name when objectUId is -1. Each application exchanges the
// held name with the current one.
class KRSetNameURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    static constexpr unsigned int kSceneUId = 0xFFFFFFFFu;

    KRSetNameURI() = default;
    KRSetNameURI(const KRSetNameURI& other) = default;
    ~KRSetNameURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    void onUndoRedo(KRUndoRedoEvent& event) override;
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;
    std::int64_t onGetMemoryUsed(KRUndoRedoItem* item) const override;
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override;

    KRStringW name;
    unsigned int objectUId = kSceneUId;
};
