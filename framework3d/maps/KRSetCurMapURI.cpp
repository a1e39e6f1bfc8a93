#include "KRSetCurMapURI.h"

#include "KRMeshMaps.h"
#include "KRNativeFormatIO.h"

KR_TYPED_DEFINE(KRSetCurMapURI, KRMeshMapBaseURI);

KRSetCurMapURI::~KRSetCurMapURI() = default;

void KRSetCurMapURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMeshMaps* maps = findMaps(event);
    if (maps == nullptr) {
        return;
    }
    KRStringC replaced = maps->getCurrentMapId();
    maps->setCurrentMapId(mapId);
    mapId.swap(replaced);
    endApplication(event);
}

std::int64_t KRSetCurMapURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return static_cast<std::int64_t>(sizeof(*this));
}

bool KRSetCurMapURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    return writeIdentity(io.getBinaryFile());
}

bool KRSetCurMapURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRSetCurMapURI*>(item);
    return self != nullptr && self->readIdentity(io.getBinaryFile());
}
