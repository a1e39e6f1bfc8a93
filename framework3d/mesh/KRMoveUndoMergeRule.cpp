/*
 * Decides whether a move joins the last undo item, first by the caller's request and then by the
 * whole-array rule.
 */
#include "framework3d/mesh/KRMoveUndoMergeRule.h"

bool KRMoveUndoMergeRule::mergesIntoLastItem(bool& mergeRequested, const KRArray<int>& itemIndices,
                                             long long itemNumValues, const KRArray<int>& moveIndices,
                                             long long savedNumValues) {
    if (mergeRequested) {
        if (itemIndices == moveIndices) {
            return true;
        }
        mergeRequested = false;
    }
    // After a refused request this is false, as two empty lists would have matched above.
    return moveIndices.empty() && itemIndices.empty() && itemNumValues == savedNumValues;
}
