#pragma once

#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

// A copy of an input mesh's faces (positions and corners alone), kept while
// the remesher works, so that what a result inherits from its input (the
// material of a face, its shading) is read at the input face nearest a
// point of the result.
class ZozedudeInputFaces {
public:
    void keep(const KRMesh& input);
    void clear() { m_mesh.clear(); }
    bool isEmpty() const { return m_mesh.getNumFaces() == 0; }
    const KRMesh& getMesh() const { return m_mesh; }

    // The input face nearest point within reach (negative: the tree's
    // default radius, a fortieth of the input's diagonal); -1 when none is.
    int faceNearest(const KRVec3f& point, float reach) const;

    // The mean of the face's corners.
    static KRVec3f faceCentre(const KRMesh& mesh, int face);

private:
    KRMesh m_mesh;
};
