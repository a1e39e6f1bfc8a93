#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"
#include "remesher/param/KRSparseMatrixDyn.h"

struct SmoothVFCSData;

// The smooth cross field and its singularities. Written by the cross-field
// phase (computeSmoothVF: validity and symmetry flags, the triangle frames,
// the solve, the singularities; cleared by clearComputeSmoothVFOutputs).
// The singularities are rewritten by the UV solve (symmetrizeSingularVertices,
// the feature vertices) and restored by the resolve and the solve
// snapshots. Read by the cut graph, the UV solve and the quad extraction
// (tracing seeds, relaxation).
//
// Per-triangle and per-edge arrays follow the part mesh.
struct ARA_CrossFieldState {
    // Set by doDenoisingAfterCalcVF; nothing reads it.
    bool denoisedAfterCalcVF = false;

    // Symmetry by charts: built by the cross-field phase, updated by the cut
    // graph. The chart that holds the mirror faces of chart 0 and the face
    // count (-1 when not valid); the side: 1 all faces of chart 0 on side 1,
    // 0 all on side 0, 2 half on each side, -1 otherwise.
    bool symInfoValid = false;
    int symMirrorChart = -1;
    int symInfoFaceCount = -1;
    int symInfoSide = -1;

    // Validity flags of the interpolating field mode, and the triangles
    // whose local-field weight is at least 500 with their count.
    KRBoolArray vfValidTrisInterp;
    KRBoolArray vfValidTris;
    int vfValidTrisCount = 0;
    // The mixed field mode's flag per triangle and its four counts.
    KRArray<unsigned char> vfTriFlagsMix;
    int vfMixCounts[4] = {0, 0, 0, 0};
    // The independent blocs of triangles, and the bloc of each triangle.
    KRArrayByBlocs<int> smoothVFBlocs;
    KRArray<int> smoothVFBlocOfTri;
    // Symmetry flags of the other field modes; the faces of the mirrored half.
    KRBoolArray smoothVFSymFlagsInterp;
    KRBoolArray smoothVFSymFlags;
    // The edges that may carry a period jump, as a list and as flags.
    KRArray<int> potentialPJEdges;
    KRBoolArray potentialPJEdgeFlags;
    // The angle of the local-field direction in each triangle frame.
    KRArray<double> triTargetAngles;
    // The triangle frames: unit reference direction and unit normal x
    // reference direction.
    KRArray<KRVec3f> triRefDirs;
    KRArray<KRVec3f> triRefDirsOrtho;
    // 0..2, 255 when no edge matched the mirror.
    KRArray<unsigned char> triRefEdge;
    KRArray<float> triRefEdgeLength;
    // Per edge: the unfolded angle between the reference directions of its
    // two faces.
    KRArray<float> adjRefDirAngles;
    // The cross-field system.
    KRSparseMatrixDyn<double> smoothVFMatrix;
    KRArray<double> smoothVFRhs;
    KRArray<double> smoothVFSolution;
    KRArray<int> smoothVFVarIndex;
    // The cross-field angle per triangle; the period jump per edge in
    // quarter turns.
    KRArray<float> triFieldAngles;
    KRArray<int> edgePeriodJumps;
    // The rounding data while the cross-field solve runs, else null; not
    // owned.
    SmoothVFCSData* smoothVFCSData = nullptr;
    // The singular vertices, the index of each in quarter turns modulo 4,
    // and their flags.
    KRArray<int> singularVertices;
    KRArray<int> singularVertexIndex;
    KRArray<unsigned char> singularVertexFlags;
    // Vertices given integer UVs: the seeds of the quad tracing when the
    // part has no singular vertex. Chosen with the singularities by the UV
    // solve (and its interpolating curves); emptied by both the cross-field
    // and the UV clears.
    KRArray<int> uvIntegerVertices;
    int singularIndexSum = 0;
    // Timings and counters, zeroed by clearComputeSmoothVF_ChronosAndStats.
    double smoothVFChronos[4] = {0.0, 0.0, 0.0, 0.0};
    int smoothVFStats[4] = {0, 0, 0, 0};
};
