/*
 * Moves one map back and forth between a mesh's container and the undo item. Do and redo extract
 * it, undo adds it back, and m_heldMap is non-null only while the item owns the map. Only the
 * identity goes through the file functions.
 */
#include "framework3d/maps/KRMeshMapDeleteURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRSetCurMapURI.h"

KR_TYPED_DEFINE(KRMeshMapDeleteURI, KRMeshMapBaseURI);

// The virtual bases are built by the most derived class, so each must be named here; one left out
// would be default-constructed and, for KRMeshMapBaseURI, the copy would lose its ids.
KRMeshMapDeleteURI::KRMeshMapDeleteURI(const KRMeshMapDeleteURI& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      KRUndoRedoItem(other),
      KRUndoRedoItem3D(other),
      KRUndoRedoHandler(other),
      KRMeshMapBaseURI(other) {
    if (other.m_heldMap != nullptr) {
        m_heldMap = dynamic_cast<KRMeshMapBase*>(other.m_heldMap->copyClone());
    }
}

KRMeshMapDeleteURI::~KRMeshMapDeleteURI() { delete m_heldMap; }

void KRMeshMapDeleteURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMeshMaps* maps = findMaps(event);
    if (maps == nullptr) {
        return;
    }
    if (event.isUndo()) {
        if (m_heldMap != nullptr) {
            maps->addMap_internal(m_heldMap);
            // The container has the map now; a pointer kept here would let the destructor delete
            // it there.
            m_heldMap = nullptr;
            maps->fireMapsModif(KRMeshMaps::kMapsChangedCode);
        }
    } else {
        // A map still held (a do after a do) is the item's own: free it
        // rather than lose it.
        delete m_heldMap;
        m_heldMap = maps->extractMap(mapId, target);
        if (m_heldMap != nullptr) {
            maps->fireMapsModif(KRMeshMaps::kMapsChangedCode);
        }
    }
    // Also reached when no map moved: the event is consumed, but no map change is fired.
    endApplication(event);
}

bool KRMeshMapDeleteURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const { return describe("DelMap:", desc); }

std::int64_t KRMeshMapDeleteURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return static_cast<std::int64_t>(sizeof(KRSetCurMapURI));
}

bool KRMeshMapDeleteURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    return writeIdentity(io.getBinaryFile());
}

bool KRMeshMapDeleteURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRMeshMapDeleteURI*>(item);
    return self != nullptr && self->readIdentity(io.getBinaryFile());
}
