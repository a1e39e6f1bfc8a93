#pragma once

#include "KRArray.h"

class KRAppThread;

// The work record of one worker of the curvature-direction computation: the
// chunk it runs (task, vertex or triangle range, radius) and its own stack
// and visit stamps for the tensor neighbourhoods, so that workers never share
// scratch data.
//
// Tasks: 0 idle, 1 vertex tensors, 2 triangle curvatures, 3 best-radius
// choice, 4 radius-index smoothing. Ranges exclude their end.
struct KRAppThreadData_CalcVF {
    int threadIndex = -1;
    int taskId = 0;
    int vtxBegin = -1;
    int vtxEnd = -1;
    int triBegin = -1;
    int triEnd = -1;
    int radiusIndex = -1;
    // Null for the calling thread.
    KRAppThread* appThread = nullptr;
    KRArray<int> neighbourStack;
    unsigned int vtxStamp = 1;
    KRArray<unsigned int> vtxMarks;
    unsigned int edgeStamp = 1;
    KRArray<unsigned int> edgeMarks;
};
