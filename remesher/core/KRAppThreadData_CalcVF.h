#pragma once

#include "framework/core/KRArray.h"

class KRAppThread;

// A vertex's stamps in the tensor neighbourhood being built (found inside
// the ball; left by the walk, its edges all counted), with its distance to
// the centre beside them: a vertex is reached by several edges, and one load
// answers whether it was seen, whether its edges count yet and how far it
// lies.
struct KRBallVertexMark {
    unsigned int stamp = 0;
    unsigned int leftStamp = 0;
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
};
