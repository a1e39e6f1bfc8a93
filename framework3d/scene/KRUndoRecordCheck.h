#pragma once

#include "framework/core/KRArray.h"

// Checks of what an undo item is about to hand back to a mesh against the
// mesh as it is now. Items rely on the undo order to meet the mesh in the
// state they were recorded in; when something else changed it meanwhile
// (or the record came from a file), writing would corrupt the mesh, so the
// item is skipped and the skip is written to the user log.
class KRUndoRecordCheck {
public:
    KRUndoRecordCheck() = delete;

    // A listed change: one value per index and every index in
    // [0, numElements). A whole-array change (no index): exactly numElements
    // values, since the element count is not the item's to change.
    static bool valuesFit(const KRArray<int>& indices, long long numValues, long long numElements);
    // Writes "<item>: undo record skipped (<reason>)" to the user log.
    static void reportSkipped(const char* itemName, const char* reason);
};
