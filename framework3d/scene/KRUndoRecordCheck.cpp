/*
 * Tests whether an undo record's values and indices match the element count they are to be applied
 * to, and logs records that were skipped.
 */
#include "framework3d/scene/KRUndoRecordCheck.h"

#include "framework/core/KRLogServer.h"

bool KRUndoRecordCheck::valuesFit(const KRArray<int>& indices, long long numValues, long long numElements) {
    // No indices means one value for every element, so the counts must be equal.
    if (indices.empty()) {
        return numValues == numElements;
    }
    if (numValues < indices.size()) {
        return false;
    }
    for (int index : indices) {
        if (index < 0 || index >= numElements) {
            return false;
        }
    }
    return true;
}

void KRUndoRecordCheck::reportSkipped(const char* itemName, const char* reason) {
    KRLogServer::userLog("%s: undo record skipped (%s)", itemName, reason);
}
