#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"

class KRMesh;
class KRMeshTopoCache;

// Shading helpers of a run: what the remesher follows of the input's
// shading, and how the result carries the shading it is given.
//
// Shading says how a surface is lit, not where it bends. A flat-shaded mesh
// marks every edge (smoothing group 0 on every face, every edge hard when
// the file stores smoothing per edge, a normal per face): followed as
// borders, those marks cut the mesh into its faces. Smoothing group 0
// therefore separates nothing (KRMeshMapServer), and the hard flags between
// flat-shaded faces stand only where the surface really bends.
//
// The result's shading lives in two maps: its smoothing groups (0 on a flat
// face, one bit per smooth region) and its hard edges (the sharp edges
// between smooth faces). The writers give both back, with normals split
// along them.
class ZozedudeShading {
public:
    ZozedudeShading() = delete;

    // Newell's sum of the face: twice its area vector.
    static KRVec3f faceAreaVector(const KRMesh& mesh, int face);
    // The corner after c in its face.
    static int nextCorner(const KRMesh& mesh, int face, int c);
    // The edge lies between exactly two face sides: shading may run across
    // it.
    static bool joinsTwoFaces(const KRMeshTopoCache& cache, int edge);
    // The two corner pairs across such an edge, one corner of each face at
    // each of its ends: its first face's corner starting the edge and its
    // next corner, each with the other face's corner at the same vertex.
    struct CornersAcross {
        int first[2];
        int second[2];
    };
    static CornersAcross cornersAcross(const KRMesh& mesh, const KRMeshTopoCache& cache, const KRArray<int>& faceOf,
                                       int edge);
    // flags is not null and has the bit i set.
    static bool isSet(const KRBoolArray* flags, long long i);

    // Clears the hard flag of every edge whose faces are all flat-shaded
    // (each of their inner edges hard) and that bends by at most maxAngle
    // radians between its first two faces. Answers the number of flags
    // cleared.
    static int dropFlatShadingHardEdges(KRMesh& mesh, float maxAngle);

    // Installs the smoothing groups of the given shading: 0 on every face
    // that is not smooth, and on the smooth faces one bit per region of
    // smooth faces joined across edges that are not hard, regions that meet
    // at a hard edge taking different bits where 32 bits allow it.
    static void setSmoothingGroups(KRMesh& mesh, const KRBoolArray& smoothFaces);

    // Installs, as the mesh's given normals, one normal per run of corners
    // around each vertex whose faces join across edges that are neither hard
    // nor between smoothing groups that share no bit: a flat face (group 0)
    // gets its own normal at each corner, a smooth region the average of its
    // faces' normals, split along its sharp edges. False, nothing installed,
    // when the mesh has no smoothing groups.
    static bool installNormals(KRMesh& mesh);
};
