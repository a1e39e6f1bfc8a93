#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;

// Keeps a relaxation from turning faces over. The surface normal under each
// face (the unit normals of the reference elements its vertices lie on,
// summed) is read once, when the guard is made; after each iteration a
// vertex whose own move leaves more faces around it pointing against their
// surface normal than its old place did goes back there, with its place on
// the reference. A face without a known surface normal turns neither way.
// Smoothing along a crease slid a vertex past its neighbours on the crease
// and turned the face between them over, flat on the surface.
class KRGridRelaxTurnGuard {
public:
    // vertexRefItems: per vertex of mesh, where it lies on refMesh (null:
    // the guard keeps every move).
    KRGridRelaxTurnGuard(const KRMesh& mesh, const KRMesh* refMesh, const KRArray<KRTopoItem>* vertexRefItems);

    // moved[i]: the new position of vertices[i]; a move taken back gets its
    // old position and, in vertexRefItems, its old item (itemsBefore[i]).
    // The number of moves taken back.
    int takeBackTurningMoves(const KRArray<int>& vertices, KRArray<KRVec3f>& moved,
                             const KRArray<KRTopoItem>& itemsBefore, KRArray<KRTopoItem>* vertexRefItems) const;

private:
    int turnedFacesAround(int v, const KRArray<KRVec3f>& positions) const;

    const KRMesh& m_mesh;
    KRArray<KRVec3f> m_surfaceNormals;
};
