#include "KRMeshMapDeleteURI.h"

#include "KRMeshMaps.h"
#include "KRNativeFormatIO.h"

#include <memory>

KR_TYPED_DEFINE(KRMeshMapDeleteURI, KRMeshMapBaseURI);

KRMeshMapDeleteURI::KRMeshMapDeleteURI(const KRMeshMapDeleteURI& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      KRUndoRedoItem(other),
      KRUndoRedoItem3D(other),
      KRUndoRedoHandler(other),
      KRMeshMapBaseURI(other) {
    if (other.m_kept != nullptr) {
        m_kept = dynamic_cast<KRMeshMapBase*>(other.m_kept->copyClone());
    }
}

KRMeshMapDeleteURI::~KRMeshMapDeleteURI() { delete m_kept; }

void KRMeshMapDeleteURI::onUndoRedo(KRUndoRedoEvent& event) {
    KRMeshMaps* maps = findMaps(event);
    if (maps == nullptr) {
        return;
    }
    if (event.isUndo()) {
        if (m_kept != nullptr) {
            maps->addMap_internal(m_kept);
            m_kept = nullptr;
            maps->fireMapsModif(KRMeshMaps::kMapsChangedCode);
        }
    } else if (m_kept == nullptr) {
        m_kept = maps->extractMap(mapId, target);
        if (m_kept != nullptr) {
            maps->fireMapsModif(KRMeshMaps::kMapsChangedCode);
        }
    }
    endApplication(event);
}

std::int64_t KRMeshMapDeleteURI::onGetMemoryUsed(KRUndoRedoItem*) const {
    return static_cast<std::int64_t>(sizeof(*this)) + (m_kept != nullptr ? m_kept->getMemoryUsed() : 0);
}

bool KRMeshMapDeleteURI::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    const bool ok = writeIdentity(io.getBinaryFile());
    if (m_kept == nullptr) {
        return io.writeTypedObject(nullptr) && ok;
    }
    return io.writeSerializableObject(m_kept) && ok;
}

bool KRMeshMapDeleteURI::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRMeshMapDeleteURI*>(item);
    if (self == nullptr || !self->readIdentity(io.getBinaryFile())) {
        return false;
    }
    KRStringC className;
    if (!io.getBinaryFile().readClassType(className)) {
        return false;
    }
    if (className.empty()) {
        return true;
    }
    io.getBinaryFile().rewindReadStringC(className);
    // The class is checked against KRMeshMapBase before anything is made.
    std::unique_ptr<KRMeshMapBase> map(io.getBinaryFile().readClassTypeAndCreateObj<KRMeshMapBase>());
    if (map == nullptr || !map->onDeserialize(io)) {
        return false;
    }
    delete self->m_kept;
    self->m_kept = map.release();
    return true;
}
