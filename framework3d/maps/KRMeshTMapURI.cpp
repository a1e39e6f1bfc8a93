/*
 * Applies undo and redo to a typed map's values, and sizes and stores the item that holds them.
 * Undo and redo give applyExchange two callbacks around the held array, one that swaps it with the
 * map's and one for deleting the map. Writing and reading share one order, identity first and then
 * the array.
 */
#include "framework3d/maps/KRMeshTMapURI.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"

KR_TYPED_DEFINE_INSTANCE(KRMeshTMapURI<unsigned char>, KRMeshMapBaseURI);
KR_TYPED_DEFINE_INSTANCE(KRMeshTMapURI<unsigned short>, KRMeshMapBaseURI);
KR_TYPED_DEFINE_INSTANCE(KRMeshTMapURI<int>, KRMeshMapBaseURI);
KR_TYPED_DEFINE_INSTANCE(KRMeshTMapURI<unsigned int>, KRMeshMapBaseURI);
KR_TYPED_DEFINE_INSTANCE(KRMeshTMapURI<float>, KRMeshMapBaseURI);
KR_TYPED_DEFINE_INSTANCE(KRMeshTMapURI<KRColor3ub>, KRMeshMapBaseURI);
KR_TYPED_DEFINE_INSTANCE(KRMeshTMapURI<KRColor4ub>, KRMeshMapBaseURI);

template <typename T>
KRMeshTMapURI<T>::~KRMeshTMapURI() = default;

template <typename T>
void KRMeshTMapURI<T>::onUndoRedo(KRUndoRedoEvent& event) {
    applyExchange(
        event, values,
        [this](KRMeshMaps& maps, KRArray<T>& held) -> KRMeshMapBase* {
            return maps.easySwapMap_internal<T>(mapId, held, target, nullptr);
        },
        [this](KRMeshMaps& maps, KRArray<T>& held, KRStringC* heldCategory) {
            maps.deleteMapExtractData_internal<T>(mapId, held, target, heldCategory);
        });
}

template <typename T>
std::int64_t KRMeshTMapURI<T>::onGetMemoryUsed(KRUndoRedoItem*) const {
    // Counts reserved elements, not just used ones: a float array with capacity 100 adds 400
    // bytes.
    return static_cast<std::int64_t>(sizeof(*this)) + values.capacity() * static_cast<std::int64_t>(sizeof(T));
}

template <typename T>
bool KRMeshTMapURI<T>::onSerialize(KRUndoRedoItem*, KRNativeFormatIO& io) const {
    const bool ok = writeIdentity(io.getBinaryFile());
    // The array is written even after a failed identity, since writeArray stands left of &&.
    return io.getBinaryFile().writeArray(values) && ok;
}

template <typename T>
bool KRMeshTMapURI<T>::onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const {
    auto* self = dynamic_cast<KRMeshTMapURI<T>*>(item);
    // Fills the item passed in, not this object. A failed cast or identity stops before the array
    // is read.
    return self != nullptr && self->readIdentity(io.getBinaryFile()) && io.getBinaryFile().readArray(self->values);
}

// These must cover the types registered above, because the member bodies are visible only here.
template class KRMeshTMapURI<unsigned char>;
template class KRMeshTMapURI<unsigned short>;
template class KRMeshTMapURI<int>;
template class KRMeshTMapURI<unsigned int>;
template class KRMeshTMapURI<float>;
template class KRMeshTMapURI<KRColor3ub>;
template class KRMeshTMapURI<KRColor4ub>;
