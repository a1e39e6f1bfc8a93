#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRVec3f.h"

class KRMesh;

// The one validation every mesh reader runs at the input boundary (the
// native mesh file, the scene file, OBJ, and later the host records and
// FBX), so that no algorithm ever meets a mesh it could index out of bounds
// or that holds a NaN:
// - faces: n-gon starts running from 0, increasing by at least 3, up to the
//   corner count; quad and triangle corners in whole faces; every vertex
//   index in [0, vertex count); counts within KRMeshLimits;
// - positions (and curve points) finite; the curves' per-point arrays empty
//   or one entry per point, their mesh items and faces naming elements of
//   the mesh (or -1);
// - maps: one value per element of their target;
// - UV sets: no corners or one per mesh corner, each naming one of the
//   set's coordinates or negative (no UV), coordinates finite;
// - normals given with the mesh: one index per corner naming one of the
//   normals, normals finite;
// - selections: every selected vertex, edge and face of the mesh (and UV
//   coordinate, UV edge and face of the current UV set) exists.
// Each check answers false with a message saying what is wrong; the
// reader refuses the file with it and hands nothing it read to its caller.
class KRMeshInputChecker {
public:
    KRMeshInputChecker() = delete;

    // The whole mesh: every check below.
    static bool checkMesh(const KRMesh& mesh, KRStringC& message);

    // Face arrays before they are installed: meshType 0 (n-gons with
    // starts), 1 (quads) or 2 (triangles; starts not read for 1 and 2).
    static bool checkFaces(int meshType, const KRArray<int>& starts, const KRArray<int>& corners, long long numVertices,
                           KRStringC& message);
    static bool checkPositions(KRStaticArray<const KRVec3f> positions, const char* what, KRStringC& message);
    static bool checkMaps(const KRMesh& mesh, KRStringC& message);
    static bool checkUVSets(const KRMesh& mesh, KRStringC& message);
    static bool checkNormals(const KRMesh& mesh, KRStringC& message);
    static bool checkCurves(const KRMesh& mesh, KRStringC& message);
    static bool checkSelections(const KRMesh& mesh, KRStringC& message);
    // Every index in [0, count); with allowNegative, negative ones too.
    static bool checkIndices(const KRArray<int>& indices, long long count, bool allowNegative, const char* what,
                             KRStringC& message);
};
