#pragma once

#include "framework/core/KRArray.h"

// When a move of vertices (or UV coordinates) extends the move item that
// ends the open undo step instead of recording one of its own. The earlier
// item keeps the values from before the first merged move, so merging is only
// right when it restores exactly the items the new move changed.
class KRMoveUndoMergeRule {
public:
    // mergeRequested (the caller's merge request, cleared here when it cannot
    // be honoured): a listed move merges when the item lists the same indices
    // in the same order; equal lengths are not enough, since undo would leave
    // the other indices moved. Without the request only a whole-array move
    // merges, into a whole-array item holding as many values as it saved.
    static bool mergesIntoLastItem(bool& mergeRequested, const KRArray<int>& itemIndices, long long itemNumValues,
                                   const KRArray<int>& moveIndices, long long savedNumValues);
};
