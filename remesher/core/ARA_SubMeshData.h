#pragma once

#include "remesher/core/ARA_CrossFieldState.h"
#include "remesher/core/ARA_CutGraphState.h"
#include "remesher/core/ARA_ExtractionState.h"
#include "remesher/core/ARA_FreezeBorderState.h"
#include "remesher/core/ARA_ParamState.h"
#include "remesher/core/ARA_PartInput.h"
#include "remesher/core/ARA_ResultState.h"
#include "remesher/core/ARA_SizeFieldState.h"
#include "remesher/core/ARA_SolveState.h"
#include "remesher/core/ARA_SplitState.h"

class KRAutoRetopoAlgo;

// Everything the remesher knows about one connected part of its working
// reference mesh. The record is the only channel between the phases of the
// part pipeline; it is made of one group per phase, in pipeline order, each
// declared in its own header with the phase that writes it, the phases that
// read it and what each field means:
//
//   ARA_PartInput          the part mesh, its step copies, curves, local-field algorithm
//   ARA_SplitState         the quad budget
//   ARA_FreezeBorderState  the freeze-border cache
//   ARA_SolveState         the constrained solve in progress (cross field, UVs)
//   ARA_CrossFieldState    the smooth cross field and its singularities
//   ARA_CutGraphState      the cut graph and the gradient choice
//   ARA_SizeFieldState     the target edge lengths
//   ARA_ParamState         the UV system, its seams and its rounding
//   ARA_ExtractionState    the quad extraction's working data
//   ARA_ResultState        the part's quad result
//
// A phase's code reaches every group through the record (part.field); a
// helper that needs one group only may take that group.
//
// The record owns inputRefMesh, the step copies, curvatureDirAlgo, resultMesh
// and every array; it shares its curves. fbVtxFlags, smoothVFCSData,
// roundingContext, meshingMeshArrays and the meshing block point into data
// owned elsewhere and are never freed here. Records are not copied: the copy
// constructor makes an empty record bound to the same owner.
//
// Per-triangle and per-edge arrays are indexed by the triangles and edges of
// the part mesh, a triangle mesh (face f has the corners 3f, 3f+1, 3f+2).
struct ARA_SubMeshData : ARA_PartInput,
                         ARA_SplitState,
                         ARA_FreezeBorderState,
                         ARA_SolveState,
                         ARA_CrossFieldState,
                         ARA_CutGraphState,
                         ARA_SizeFieldState,
                         ARA_ParamState,
                         ARA_ExtractionState,
                         ARA_ResultState {
    explicit ARA_SubMeshData(KRAutoRetopoAlgo* owner);
    ARA_SubMeshData(const ARA_SubMeshData& other);
    ARA_SubMeshData& operator=(const ARA_SubMeshData&) = delete;
    ~ARA_SubMeshData();

    KRMesh* getInputRefMesh() const { return inputRefMesh; }
    // Slot s of the step copies for 0 <= s <= 4, else null.
    KRMesh* getRefMeshForAlgoStep(int s) const;
    // Replaces the copy in slot s (0 <= s <= 4) by a fresh copy of the part
    // mesh; nothing for another slot or without a part mesh.
    void storeRefMeshCopyAtStep(int s);
};
