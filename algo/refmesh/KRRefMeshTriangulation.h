#pragma once

#include "framework3d/mesh/KRMeshTriMeshBridge.h"

class KRMesh;

// The triangle conversions of the reference mesh builder: the option rows it
// passes, and the conversion of a mesh into triangles in place.
class KRRefMeshTriangulation {
public:
    KRRefMeshTriangulation() = delete;

    // The first triangulation of the input; polygroups kept with withPolygroups.
    static KRMeshTriMeshBridge::ConvertOptions inputRow(bool withPolygroups);
    // The final triangulation of a polygon mesh left by the mirror's pre-cut;
    // the symmetry settings follow with mirrored.
    static KRMeshTriMeshBridge::ConvertOptions finalRow(bool mirrored);
    // The triangulation after the topology clean-up.
    static KRMeshTriMeshBridge::ConvertOptions cleanUpRow(bool withPolygroups);

    // out becomes the triangles of in, over in's vertex array, which out then
    // owns (in keeps only a reference to it): the positions move rather than
    // being copied. False, nothing changed, for an input the conversion
    // refuses.
    static bool triangulateTakingVertices(KRMesh& out, KRMesh& in, KRMeshTriMeshBridge::ConvertOptions& options);
    // mesh becomes its own triangulation (already a triangle mesh: nothing
    // changes).
    static void triangulateInPlace(KRMesh& mesh, KRMeshTriMeshBridge::ConvertOptions options);
};
