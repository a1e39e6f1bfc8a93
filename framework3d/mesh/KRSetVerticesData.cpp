/*
 * Lets the caches touched by one vertex move share a single record of the moved vertices. Each
 * cache passes its pending pointer, which is either filled with the move's record or has its
 * existing record grown.
 */
#include "framework3d/mesh/KRSetVerticesData.h"

namespace {

// Gives callers an empty list to read when the move has none.
const KRArray<int>& movedVertices(const KRArray<int>* vertexIndices) {
    static const KRArray<int> s_none;
    return vertexIndices != nullptr ? *vertexIndices : s_none;
}

}  // namespace

KRSetVerticesData::~KRSetVerticesData() = default;

void KRSetVerticesData::updateLocalPointModifInvalidFlagsPtr(const KRMesh*,
                                                             KRCountedPtr<KRLocalPointModifInvalidFlags>* pending) {
    if (pending == nullptr) {
        return;
    }
    KRLocalPointModifInvalidFlags* record = pending->get();
    if (record != nullptr) {
        // The move's own record and records already grown hold this move.
        if (record == localInvalidFlags.get() || extendedRecords.find(record) >= 0) {
            return;
        }
        // If two caches share an older record, the first call grows it and notes it, and the
        // second finds it noted and returns.
        record->extend(movedVertices(vertexIndices));
        extendedRecords.push_back(record);
        return;
    }
    if (!localInvalidFlags) {
        KRCountedPtr<KRLocalPointModifInvalidFlags> made(new KRLocalPointModifInvalidFlags());
        made->setInvalidVertices(movedVertices(vertexIndices));
        localInvalidFlags = made;
    }
    *pending = localInvalidFlags;
}
