/*
 * Generates flat grids and voxel slabs of a chosen size and checks surfaces for closedness and
 * orientation. makeVoxelSlab emits a quad for each cell side with no filled neighbour, through
 * appendSide and the shared vertex numbering of VoxelLattice. The two public grid builders differ
 * only in the flag they pass to makeGrid. Both checks read the edge uses from the topology cache,
 * and they are separate: a surface can pass one and fail the other.
 */
#include "KRMeshGeneratedSurfaces.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <algorithm>
#include <cstring>

namespace KRMeshGeneratedSurfaces {

namespace {

// Columns and rows count cells, so there is one more vertex each way. With 2 columns and 1 row,
// vertex(1, 1, 1) is (1 * 2 + 1) * 3 + 1 = 10.
struct VoxelLattice {
    int columns;
    int rows;
    int vertex(int x, int y, int z) const { return (z * (rows + 1) + y) * (columns + 1) + x; }
};

// The range of y is tested before rows[y] is read. Positions outside the drawing or past the end
// of a short row count as empty, which gives the slab its outer walls.
bool filled(const char* const* rows, int rowCount, int x, int y) {
    return y >= 0 && y < rowCount && x >= 0 && x < static_cast<int>(std::strlen(rows[y])) && rows[y][x] == '#';
}

// The quad of the cell side whose outward normal is +axis (sign 1) or -axis
// (sign -1): corners base, base + u, base + u + v, base + v with (u, v, axis)
// right-handed, reversed for the negative side.
void appendSide(KRArray<int>& corners, const VoxelLattice& lattice, const int cell[3], int axis, int sign) {
    int base[3] = {cell[0], cell[1], cell[2]};
    // The cell's lowest corner already lies on its negative side; the positive side is one step
    // further along the axis.
    base[axis] += sign > 0 ? 1 : 0;
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    int quad[4][3];
    for (int k = 0; k < 4; ++k) {
        for (int d = 0; d < 3; ++d) {
            quad[k][d] = base[d];
        }
    }
    quad[1][u] += 1;
    quad[2][u] += 1;
    quad[2][v] += 1;
    quad[3][v] += 1;
    for (int k = 0; k < 4; ++k) {
        // For the negative side the corners are taken as 0, 3, 2, 1, the same start with the
        // opposite turn.
        const int* p = quad[sign > 0 ? k : (4 - k) % 4];
        corners.push_back(lattice.vertex(p[0], p[1], p[2]));
    }
}

std::unique_ptr<KRMesh> makeGrid(int columns, int rows, float step, bool triangles) {
    KRArray<KRVec3f> positions;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            positions.push_back(KRVec3f(step * static_cast<float>(c), step * static_cast<float>(r), 0.0f));
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    KRArray<int> corners;
    // Six corners per cell suit triangles and are more than enough for quads. The cast makes the
    // product 64 bits wide before it can overflow an int.
    corners.reserve(static_cast<long long>(columns) * rows * 6);
    const int stride = columns + 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Corners a, b, e, d go round the cell counter-clockwise. With 3 columns, the cell at
            // row 1, column 2 has a = 6, b = 7, d = 10, e = 11.
            const int a = r * stride + c;
            const int b = a + 1;
            const int d = a + stride;
            const int e = d + 1;
            // The triangles (a, b, e) and (a, e, d) run the diagonal in opposite ways, so both
            // face +z.
            if (triangles) {
                corners.push_back(a);
                corners.push_back(b);
                corners.push_back(e);
                corners.push_back(a);
                corners.push_back(e);
                corners.push_back(d);
            } else {
                corners.push_back(a);
                corners.push_back(b);
                corners.push_back(e);
                corners.push_back(d);
            }
        }
    }
    if (triangles) {
        mesh->swapTriangles(corners);
    } else {
        mesh->swapQuads(corners);
    }
    return mesh;
}

}  // namespace

std::unique_ptr<KRMesh> makeVoxelSlab(const char* const* rows, int rowCount) {
    int columns = 0;
    for (int y = 0; y < rowCount; ++y) {
        // The longest row sets the width, so rows may differ in length.
        columns = std::max(columns, static_cast<int>(std::strlen(rows[y])));
    }
    const VoxelLattice lattice{columns, rowCount};
    KRArray<KRVec3f> positions;
    // The loops must nest as z, y, x to agree with VoxelLattice::vertex. Each lattice point
    // becomes a vertex, even one that no face uses.
    for (int z = 0; z <= 1; ++z) {
        for (int y = 0; y <= rowCount; ++y) {
            for (int x = 0; x <= columns; ++x) {
                positions.push_back(KRVec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
            }
        }
    }
    KRArray<int> corners;
    for (int y = 0; y < rowCount; ++y) {
        for (int x = 0; x < columns; ++x) {
            if (!filled(rows, rowCount, x, y)) {
                continue;
            }
            const int cell[3] = {x, y, 0};
            for (int axis = 0; axis < 3; ++axis) {
                for (int sign = -1; sign <= 1; sign += 2) {
                    // The slab is one cell thick, so top and bottom are always open. Walls between
                    // filled cells are left out: "##" gives 2 * 6 - 2 = 10 quads. Two cells
                    // touching only at a corner put four walls on one vertical edge.
                    const bool open =
                        axis == 2 || !filled(rows, rowCount, x + (axis == 0 ? sign : 0), y + (axis == 1 ? sign : 0));
                    if (open) {
                        appendSide(corners, lattice, cell, axis, sign);
                    }
                }
            }
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapQuads(corners);
    return mesh;
}

std::unique_ptr<KRMesh> makeTriangleGrid(int columns, int rows, float step) {
    return makeGrid(columns, rows, step, true);
}

std::unique_ptr<KRMesh> makeQuadGrid(int columns, int rows, float step) { return makeGrid(columns, rows, step, false); }

std::unique_ptr<KRMesh> makeTwoTriangles() {
    auto mesh = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)};
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    // The shared edge is run 1-2 by the first face and 2-1 by the second, so the pair is
    // consistently oriented.
    KRArray<int> corners = {0, 1, 2, 2, 1, 3};
    mesh->swapTriangles(corners);
    return mesh;
}

KRArray<KRArray<int>> faceVertexLists(const KRMesh& mesh) {
    KRArray<KRArray<int>> faces;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> vertices = mesh.getFaceVertices(f);
        // Copies the vertices, so the lists can be kept and compared after the mesh changes.
        faces.push_back(KRArray<int>(vertices.begin(), vertices.end()));
    }
    return faces;
}

::testing::AssertionResult isClosedManifold(const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    for (int e = 0; e < cache.numEdges; ++e) {
        // One use means a border and three or more a non-manifold edge; both fail.
        if (cache.e2c.getBlocSize(e) != 2) {
            return ::testing::AssertionFailure()
                   << "edge " << e << " (" << cache.edges[2 * e] << ", " << cache.edges[2 * e + 1] << ") has "
                   << cache.e2c.getBlocSize(e) << " uses";
        }
    }
    for (int v = 0; v < topology.getNumVertices(); ++v) {
        // Two closed parts joined at a single vertex pass the edge test, so the vertices are
        // checked as well.
        if (KRMeshTopoAlgo::isButterflyVertex(topology, v, false)) {
            return ::testing::AssertionFailure() << "vertex " << v << " has several fans";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isConsistentlyOriented(const KRMeshTopology& topology) {
    const KRMeshTopoCache& cache = *topology.getTopoCache(true);
    const KRArray<int>& vertices = topology.getCornerIndices();
    for (int e = 0; e < cache.numEdges; ++e) {
        // Borders and edges with more than two uses are passed over, so success says nothing about
        // them.
        if (cache.e2c.getBlocSize(e) != 2) {
            continue;
        }
        const KRStaticArray<const int> uses = cache.e2c.getBloc(e);
        // Each use is a corner index. Faces that run the edge in opposite ways have different
        // vertices there; the same vertex twice means the same direction.
        if (vertices[uses[0]] == vertices[uses[1]]) {
            return ::testing::AssertionFailure() << "edge " << e << " is run the same way by both faces";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace KRMeshGeneratedSurfaces
