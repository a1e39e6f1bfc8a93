#pragma once

#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/KRPartResultReport.h"

// The part's quad result. Written by the quad extraction (the output build,
// the hole fixing, the border completion, the relaxation and the result
// check) and replaced by the resolve of a damaged part; emptied by
// clearComputeMeshFromUVsOutputs. Read by the pipeline (is the result
// damaged?) and taken by the merge.
struct ARA_ResultState {
    // The part's quad mesh, held by value.
    KRMesh resultMesh;
    // What the check of the finished result found.
    KRPartResultReport resultReport;
};
