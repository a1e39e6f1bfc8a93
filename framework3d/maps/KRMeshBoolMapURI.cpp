#include "framework3d/maps/KRMeshBoolMapURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMaps.h"

KR_TYPED_DEFINE(KRMeshBoolMapURI, KRMeshMapBaseURI);

KRMeshBoolMapURI::~KRMeshBoolMapURI() = default;

void KRMeshBoolMapURI::onUndoRedo(KRUndoRedoEvent& event) {
    applyExchange(
        event, values,
        [this](KRMeshMaps& maps, KRBoolArray& held) -> KRMeshMapBase* {
            return maps.easySwapBoolMap_internal(mapId, held, target, nullptr);
        },
        [this](KRMeshMaps& maps, KRBoolArray& held, KRStringC* heldCategory) {
            maps.deleteBoolMapExtractData_internal(mapId, held, target, heldCategory);
        });
}

std::int64_t KRMeshBoolMapURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return static_cast<std::int64_t>(sizeof(*this)) + values.getDynMemoryUsed();
}

bool KRMeshBoolMapURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    const bool ok = writeIdentity(io.getBinaryFile());
    return io.getBinaryFile().writeBoolArray(values) && ok;
}

bool KRMeshBoolMapURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRMeshBoolMapURI*>(item);
    return self != nullptr && self->readIdentity(io.getBinaryFile()) && io.getBinaryFile().readBoolArray(self->values);
}
