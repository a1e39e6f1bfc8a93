#pragma once

class KRAutoRetopoAlgo;
class KRMesh;
struct ARA_SubMeshData;
struct KRPartResultReport;

// The last way of a part whose result stays damaged in its topology: a quad
// mesh that is whole by construction, made from the part's own surface. The
// part mesh is taken down by the working mesh's decimation (border vertices
// sliding along their border, hard edges kept as edges) to about a third of the part's quad
// target in triangles, and each triangle becomes three quads (its corner,
// the two edge midpoints beside it and its centroid). The quads have the
// part's pieces, border loops and genus, face the way its triangles do and
// lie on them; every hard edge is two quad edges. The vertices are
// irregular by construction (valence 6 at the triangles' corners, 3 at the
// centroids): the way is for parts no other way left whole. In a mirrored
// run a part that reaches across the mirror plane is taken down as its own
// mirror image (one half taken down and mirrored back): its quads meet the
// plane along their edges, and the output's mirror keeps them as they are.
class KRMeshingTriangleSplit {
public:
    KRMeshingTriangleSplit() = delete;

    // As the user log names the way: "Part 3: solved again with ...".
    static constexpr const char* kWayName = "a split of its own triangles";
    // A result missing at least this share of the part's surface lost a
    // piece of it, as much as a lost piece does.
    static constexpr double kLargeMissedShare = 0.1;
    // The quads each triangle of the taken-down part mesh gives.
    static constexpr int kQuadsPerTriangle = 3;

    // The result is damaged beyond faces turned over (a result whose only
    // problem is a few turned faces keeps its grid).
    static bool isNeededFor(const KRPartResultReport& report);
    // False where the split cannot keep what the run promises: a symmetric
    // run without a mirror of its output (the result must be its own
    // mirror image across planes the run does not name), frozen borders
    // and a partial remesh (the edge midpoints would add border vertices
    // where the border's spacing is fixed or meets the kept surface).
    static bool keepsTheRunOf(const KRAutoRetopoAlgo& algo, const ARA_SubMeshData& part);
    // quads: every triangle of the triangle mesh tri split into three quads,
    // tri's vertices first, then one per edge, then one per triangle; each
    // hard edge of tri (its per-edge form) flagged on both halves.
    static void splitIntoQuads(KRMesh& quads, const KRMesh& tri);
    // The part's result made by the split and checked (KRMeshingResultCheck)
    // into its result report. Where a coarse surface cuts across the part's
    // thin or sharp features, its quads turn against the part or it loses a
    // small hole: the split is made again over twice the vertices until its
    // topology is the part's and it has fewer problems than problemsToBeat
    // (those of the result it would replace), at most four times the first
    // density (or the part mesh itself, three quads for each of its
    // triangles, when it is coarser): the quads stay within a few times the
    // part's target. The split with the fewest problems is kept. Each pass
    // costs a decimation and a check of the part: a few times the part's
    // size in all. True when the split kept has the part's topology and
    // beats problemsToBeat; false, with the result to be dropped, as soon as
    // the run must stop.
    static bool build(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, long long problemsToBeat);

private:
    // The split over the part mesh taken down to about vertexTarget vertices.
    static void buildAt(KRAutoRetopoAlgo& algo, ARA_SubMeshData& part, int vertexTarget);
};
