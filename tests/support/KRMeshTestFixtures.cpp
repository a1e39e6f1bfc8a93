/*
 * Turns literal positions and corner lists into small meshes, from a single quad to a non-manifold
 * fan. All builders go through setMesh, which loads the faces in the general n-gon layout and
 * converts them afterwards, so one path serves the three mesh types. The cube builders share their
 * corner and face tables, which keeps vertex numbers equal between the quad and the triangle cube.
 */
#include "KRMeshTestFixtures.h"

namespace KRMeshTestFixtures {

// faceStarts needs one entry more than there are faces, beginning with 0 and ending with the
// corner count. Positions are stored and their view refreshed before the faces that index them
// arrive.
void setMesh(KRMesh& mesh, const KRArray<KRVec3f>& positions, const KRArray<int>& faceStarts,
             const KRArray<int>& corners, _KRMeshType type) {
    KRArray<KRVec3f>& vertices = mesh.getVerticesArrayForModif_internal();
    vertices = positions;
    mesh.refreshPositionsView();
    // swapFaces works on arrays it may change, so the const inputs are copied first.
    KRArray<int> starts(faceStarts);
    KRArray<int> indices(corners);
    mesh.swapFaces(starts, indices);
    if (type == kKRQuadMeshType) {
        mesh.convertToQuadMeshType(false);
    } else if (type == kKRTriMeshType) {
        mesh.convertToTriMeshType(false);
    }
}

namespace {

KRArray<int> regularStarts(int faces, int cornersPerFace) {
    KRArray<int> starts;
    for (int f = 0; f <= faces; ++f) {
        starts.push_back(f * cornersPerFace);
    }
    return starts;
}

// The bottom square runs counter-clockwise seen from above, and vertex i + 4 lies directly above
// vertex i.
KRArray<KRVec3f> cubeCorners() {
    return {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),
            KRVec3f(0, 0, 1), KRVec3f(1, 0, 1), KRVec3f(1, 1, 1), KRVec3f(0, 1, 1)};
}

// Sides in the order z = 0, z = 1, y = 0, x = 1, y = 1, x = 0. Each edge is run once in each
// direction, which keeps the orientation consistent; reordering the corners of one side would
// break that.
const KRArray<int> kCubeQuads = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};

}  // namespace

std::unique_ptr<KRMesh> makeQuad() {
    auto mesh = std::make_unique<KRMesh>();
    setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0)}, {0, 4}, {0, 1, 2, 3},
            kKRQuadMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeCube() {
    auto mesh = std::make_unique<KRMesh>();
    setMesh(*mesh, cubeCorners(), regularStarts(6, 4), kCubeQuads, kKRQuadMeshType);
    return mesh;
}

// Cuts each side along the diagonal from its first to its third corner and keeps the orientation.
// Side f becomes triangles 2f and 2f + 1: side 0, with corners 0, 3, 2, 1, gives (0, 3, 2) and (0,
// 2, 1).
std::unique_ptr<KRMesh> makeTriangulatedCube() {
    KRArray<int> triangles;
    for (int f = 0; f < 6; ++f) {
        const int* q = kCubeQuads.data() + 4 * f;
        triangles.push_back(q[0]);
        triangles.push_back(q[1]);
        triangles.push_back(q[2]);
        triangles.push_back(q[0]);
        triangles.push_back(q[2]);
        triangles.push_back(q[3]);
    }
    auto mesh = std::make_unique<KRMesh>();
    setMesh(*mesh, cubeCorners(), regularStarts(12, 3), triangles, kKRTriMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeMixedNGons() {
    // In the z = 0 plane: the triangle (1, 2, 0), the quad (1, 3, 4, 2) and
    // the pentagon (3, 5, 6, 7, 4); the triangle and the quad share 1-2, the
    // quad and the pentagon share 3-4.
    auto mesh = std::make_unique<KRMesh>();
    // Face f owns the corners from starts[f] up to starts[f + 1], so the quad takes entries 3 to
    // 6.
    setMesh(*mesh,
            {KRVec3f(0, 1, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(2, 0, 0), KRVec3f(2, 1, 0), KRVec3f(3, 0, 0),
             KRVec3f(3.5f, 0.75f, 0), KRVec3f(3, 1, 0)},
            {0, 3, 7, 12}, {1, 2, 0, 1, 3, 4, 2, 3, 5, 6, 7, 4}, kKRNGonMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeGridWithBorder() {
    // Vertices v = 3 * row + column on a 3 x 3 lattice.
    KRArray<KRVec3f> positions;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0));
        }
    }
    KRArray<int> quads;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const int v = 3 * row + column;
            // The cell at row 1, column 0 has v = 3 and gives 3, 4, 7, 6. Vertex 4 is the one
            // interior vertex.
            quads.push_back(v);
            quads.push_back(v + 1);
            quads.push_back(v + 4);
            quads.push_back(v + 3);
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    setMesh(*mesh, positions, regularStarts(4, 4), quads, kKRQuadMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeNonManifoldFan() {
    auto mesh = std::make_unique<KRMesh>();
    // Faces 0 and 2 run the shared edge from 0 to 1 and face 1 runs it from 1 to 0. With three
    // uses, at least two must always agree in direction.
    setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 1, 0), KRVec3f(0.5f, -1, 0), KRVec3f(0.5f, 0, 1)},
            regularStarts(3, 3), {0, 1, 2, 1, 0, 3, 0, 1, 4}, kKRTriMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeWithUnusedVertex() {
    auto mesh = std::make_unique<KRMesh>();
    // Vertex 4 lies far from the square and appears in no corner list, so the vertex count is 5
    // while the faces use 0 to 3.
    setMesh(*mesh, {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(5, 5, 5)},
            regularStarts(2, 3), {0, 1, 2, 0, 2, 3}, kKRTriMeshType);
    return mesh;
}

}  // namespace KRMeshTestFixtures
