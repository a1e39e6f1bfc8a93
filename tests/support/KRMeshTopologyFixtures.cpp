/*
 * Builds meshes with awkward topology and offers two helpers that read results back for
 * comparison. Unlike setMesh in the general fixtures, the builders hand quads or triangles to the
 * mesh directly, without face starts or a conversion. The grid variants come from one lattice
 * routine with a list of cells to leave out, so the vertex numbers stay those of the full lattice
 * whatever is removed.
 */
#include "KRMeshTopologyFixtures.h"

#include "framework3d/mesh/KRMeshTopoCache.h"

namespace KRMeshTopologyFixtures {

namespace {

// A mesh of quads or triangles only, straight from its corners.
std::unique_ptr<KRMesh> makeRegularMesh(const KRArray<KRVec3f>& positions, const KRArray<int>& corners,
                                        _KRMeshType type) {
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal() = positions;
    mesh->refreshPositionsView();
    KRArray<int> indices(corners);
    // Any type other than quads is read as triangles, so an n-gon type must not be passed here.
    if (type == kKRQuadMeshType) {
        mesh->swapQuads(indices);
    } else {
        mesh->swapTriangles(indices);
    }
    return mesh;
}

// Here side counts vertices per row, while latticeQuads counts cells. A grid of n cells per row
// therefore pairs latticePositions(n + 1) with latticeQuads(n).
KRArray<KRVec3f> latticePositions(int side) {
    KRArray<KRVec3f> positions;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0));
        }
    }
    return positions;
}

// The quads of a lattice of side + 1 vertices per row, in row order, without
// the listed (row, column) cells.
KRArray<int> latticeQuads(int side, std::initializer_list<std::pair<int, int>> skipped) {
    KRArray<int> quads;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            bool skip = false;
            for (const auto& cell : skipped) {
                skip = skip || (cell.first == row && cell.second == column);
            }
            if (skip) {
                continue;
            }
            // With side = 3, cell (1, 1) has v = 5 and the corners 5, 6, 10, 9.
            const int v = (side + 1) * row + column;
            for (int corner : {v, v + 1, v + side + 2, v + side + 1}) {
                quads.push_back(corner);
            }
        }
    }
    return quads;
}

std::unique_ptr<KRMesh> makeQuads(const KRArray<KRVec3f>& positions, const KRArray<int>& quads) {
    return makeRegularMesh(positions, quads, kKRQuadMeshType);
}

}  // namespace

// The cones have different heights, so their rings stay apart and they touch at the apex only. The
// modulo closes each fan: cone 1 has ring = 4 and the triangles (0, 4, 5), (0, 5, 6), (0, 6, 4).
std::unique_ptr<KRMesh> makeConesSharingApex(int count) {
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0)};
    KRArray<int> triangles;
    for (int k = 0; k < count; ++k) {
        const float height = static_cast<float>(k + 1);
        positions.push_back(KRVec3f(1, 0, height));
        positions.push_back(KRVec3f(0, 1, height));
        positions.push_back(KRVec3f(-1, -1, height));
        const int ring = 3 * k + 1;
        for (int i = 0; i < 3; ++i) {
            triangles.push_back(0);
            triangles.push_back(ring + i);
            triangles.push_back(ring + (i + 1) % 3);
        }
    }
    return makeRegularMesh(positions, triangles, kKRTriMeshType);
}

std::unique_ptr<KRMesh> makeTrianglesSharingOneVertex() {
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(-1, 0, 0),
                                        KRVec3f(-1, -1, 0)};
    return makeRegularMesh(positions, {0, 1, 2, 0, 3, 4}, kKRTriMeshType);
}

std::unique_ptr<KRMesh> makeGridWithHole() { return makeQuads(latticePositions(4), latticeQuads(3, {{1, 1}})); }

// Vertex 10 keeps the quads (1, 2) and (2, 1), which share no edge there, so it has two fans.
// Vertex 15 belonged only to the removed corner cell; its position remains but no face uses it.
std::unique_ptr<KRMesh> makeGridWithPinchedHole() {
    return makeQuads(latticePositions(4), latticeQuads(3, {{1, 1}, {2, 2}}));
}

// Vertices 12 and 18 each join two removed cells diagonally. The corner vertex 24 stays in the
// position array without a face.
std::unique_ptr<KRMesh> makeGridWithNestedPinches() {
    return makeQuads(latticePositions(5), latticeQuads(4, {{1, 1}, {2, 2}, {3, 3}}));
}

// Starts from a 3 x 3 lattice, uses vertex 2 again for lattice corner 6 and vertex 0 for corner 8,
// and renumbers lattice vertex 7 as 6. The border 0, 1, 2, 5, 8, 7, 6, 3 thus becomes 0, 1, 2, 5,
// 0, 6, 2, 3, which alternates between the two merged vertices.
std::unique_ptr<KRMesh> makeInterleavedPinches() {
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(2, 0, 1), KRVec3f(0, 1, 0),
                                        KRVec3f(1, 1, 0), KRVec3f(2, 1, 0), KRVec3f(1, 2, 0)};
    return makeQuads(positions, {0, 1, 4, 3, 1, 2, 5, 4, 3, 4, 6, 2, 4, 5, 0, 6});
}

std::unique_ptr<KRMesh> makeOpenBoxWithFlippedSide() {
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),
                                        KRVec3f(0, 0, 1), KRVec3f(1, 0, 1), KRVec3f(1, 1, 1), KRVec3f(0, 1, 1)};
    // The second quad is the reversed one. It runs 4 to 5 like the top, 5 to 1 like the x = 1 side
    // and 0 to 4 like the x = 0 side, so all three of its shared edges clash.
    return makeQuads(positions, {4, 5, 6, 7, 4, 5, 1, 0, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7});
}

std::unique_ptr<KRMesh> makeCubeWithFin() {
    const KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0),   KRVec3f(1, 0, 0),  KRVec3f(1, 1, 0), KRVec3f(0, 1, 0),
                                        KRVec3f(0, 0, 1),   KRVec3f(1, 0, 1),  KRVec3f(1, 1, 1), KRVec3f(0, 1, 1),
                                        KRVec3f(1, -1, -1), KRVec3f(0, -1, -1)};
    // The last quad is the fin. It runs the edge from 1 to 0, as the bottom does, while the y = 0
    // side runs it from 0 to 1.
    return makeQuads(positions, {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7, 1, 0, 9, 8});
}

// Keeps the order of the blocks, and an empty block becomes an empty inner array.
KRArray<KRArray<int>> blocsOf(const KRArrayByBlocs<int>& blocs) {
    KRArray<KRArray<int>> out;
    for (long long b = 0; b < blocs.getNumBlocs(); ++b) {
        const KRStaticArray<const int> bloc = blocs.getBloc(b);
        out.push_back(KRArray<int>(bloc.begin(), bloc.end()));
    }
    return out;
}

int edgeOf(const KRMeshTopology& topology, int a, int b) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    return KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache.edges, cache.v2e);
}

}  // namespace KRMeshTopologyFixtures
