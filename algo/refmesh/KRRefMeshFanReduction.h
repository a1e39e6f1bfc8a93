#pragma once

class KRMesh;
class KRProgressBar;

// A vertex shared by very many triangles, as CAD exporters write the caps of
// cylinders and cones: one centre and a rim of thousands of needles. Every
// phase after the build gathers a vertex's neighbourhood, and the centre's
// is the whole fan: the curvature tensors, the cross field and the UV
// system spent half a minute on a fan of 10,000 triangles and failed on one
// of 100,000, and the quads round the centre came back turned over. The
// fan's vertices are taken down instead, by welding pairs of neighbouring
// rim vertices (the edges opposite the centre) until the centre keeps at
// most kMaxValence edges: the rim becomes a polygon of as many sides, on the
// surface, and the densification then samples it at the working length.
class KRRefMeshFanReduction {
public:
    KRRefMeshFanReduction() = delete;

    // Far above what any sampled surface has (the poles of a sphere of 128
    // segments keep theirs), far below a fan that hurts.
    static constexpr int kMaxValence = 128;

    // Welds, in passes, rim edges of every vertex of more than kMaxValence
    // edges of the triangle mesh. A weld is made only where the surface
    // stays a surface: both ends of the edge share no neighbour but the
    // edge's opposite vertices, and a border or hard edge is only ever
    // shortened along itself. A mesh of several polygroups, or not of
    // triangles, is left as it is. Returns the number of vertices welded
    // away; the mesh's unused vertices are removed when there are any. A
    // stop asked of stop is heard between passes (a pass of a fan of a
    // million triangles takes a tenth of a second): the mesh keeps the
    // welds made so far and stays a surface.
    static int reduce(KRMesh& mesh, const KRProgressBar* stop = nullptr);
};
