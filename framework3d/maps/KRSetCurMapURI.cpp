/*
 * Makes a stored map current and keeps the identity of the one it replaces, so the same call
 * serves both undo and redo. With B held and A current, one application makes B current and holds
 * A, and the next reverses it.
 */
#include "framework3d/maps/KRSetCurMapURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"

KR_TYPED_DEFINE(KRSetCurMapURI, KRMeshMapBaseURI);

KRSetCurMapURI::~KRSetCurMapURI() = default;

void KRSetCurMapURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMeshMaps* maps = findMaps(event);
    if (maps == nullptr) {
        return;
    }
    const KRMeshMapBase* current = maps->getCurrentMap();
    // The identity must be taken before setCurrentMap changes which map is current.
    KRStringC replacedId = current != nullptr ? current->id : KRStringC();
    const short replacedTarget = current != nullptr ? static_cast<short>(current->target) : 0;
    const KRMeshMapBase* stored = nullptr;
    for (int i = 0; i < maps->getNumMaps() && stored == nullptr; ++i) {
        const KRMeshMapBase* map = maps->getMap(i);
        if (map->id == mapId && map->target == target) {
            stored = map;
        }
    }
    // The search is finished before the held identity is overwritten below; no match passes null.
    maps->setCurrentMap(stored);
    mapId.swap(replacedId);
    target = replacedTarget;
    endApplication(event);
}

bool KRSetCurMapURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const { return describe("CurMap:", desc); }

std::int64_t KRSetCurMapURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return static_cast<std::int64_t>(sizeof(KRSetCurMapURI));
}

bool KRSetCurMapURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    return writeIdentity(io.getBinaryFile());
}

bool KRSetCurMapURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    // The record is read into the item passed in, not into this object.
    auto* self = dynamic_cast<KRSetCurMapURI*>(item);
    return self != nullptr && self->readIdentity(io.getBinaryFile());
}
