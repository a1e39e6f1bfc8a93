#pragma once

#include "KRArray.h"

class KRAppThread;

// A vertex's visit stamp in the tensor neighbourhood being built, with its
// distance to the centre beside it: a vertex inside the ball is reached by
// several edges, and one load answers both whether it was seen and how far
// it lies.
struct KRBallVertexMark {
    unsigned int stamp = 0;
    float distance = 0.0f;
};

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
    KRArray<KRBallVertexMark> vtxMarks;
    unsigned int edgeStamp = 1;
    KRArray<unsigned int> edgeMarks;
};
