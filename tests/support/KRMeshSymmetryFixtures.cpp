/*
 * Builds small meshes whose mirror symmetry is known in advance, and moves a finished mesh by a
 * matrix. Each builder collects positions and a flat corner list, then hands both to
 * KRMeshTestFixtures::setMesh with the face starts. The regular and the bent patch share one grid
 * routine and differ only in the noise and bend they pass, so they have the same vertex numbering
 * and connectivity.
 */
#include "KRMeshSymmetryFixtures.h"

#include "KRMeshTestFixtures.h"

#include <cmath>

namespace KRMeshSymmetryFixtures {

namespace {

// Gives faces + 1 entries, the last being the total corner count: 2 faces of 4 corners give 0, 4,
// 8.
KRArray<int> regularStarts(int faces, int cornersPerFace) {
    KRArray<int> starts;
    for (int f = 0; f <= faces; ++f) {
        starts.push_back(f * cornersPerFace);
    }
    return starts;
}

// A repeatable value in [-1, 1] per vertex and coordinate.
float wobble(int v, int k) { return std::sin(12.9898f * static_cast<float>(v) + 78.233f * static_cast<float>(k)); }

// The column count is odd, so column halfColumns falls exactly on x = 0. The x * x term is even
// and keeps the mirror, while the x * x * x term is odd and breaks it: at x = -2 and 2 the heights
// differ by 16 * bend. Noise shifts x and y as well, so it also moves the middle column off the
// plane.
std::unique_ptr<KRMesh> makeGrid(int halfColumns, int rows, float noise, float bend) {
    const int columns = 2 * halfColumns + 1;
    KRArray<KRVec3f> positions;
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float x = static_cast<float>(c - halfColumns);
            const float y = static_cast<float>(r);
            KRVec3f p(x, y, 0.3f * x * x + 0.2f * y + bend * x * x * x);
            const int v = static_cast<int>(positions.size());
            for (int k = 0; k < 3; ++k) {
                p[k] += noise * wobble(v, k);
            }
            positions.push_back(p);
        }
    }
    KRArray<int> quads;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            // With halfColumns = 2 a row has 5 vertices and the first quad is 0, 1, 6, 5,
            // counter-clockwise seen from +z.
            const int v = r * columns + c;
            quads.push_back(v);
            quads.push_back(v + 1);
            quads.push_back(v + columns + 1);
            quads.push_back(v + columns);
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    const int faces = static_cast<int>(quads.size() / 4);
    KRMeshTestFixtures::setMesh(*mesh, positions, regularStarts(faces, 4), quads, kKRQuadMeshType);
    return mesh;
}

}  // namespace

// Must match the push order in makeGrid. The mirror of column c is 2 * halfColumns - c: with
// halfColumns = 2, vertex 6 (column 1, row 1) mirrors to 8.
int gridVertex(int halfColumns, int column, int row) { return row * (2 * halfColumns + 1) + column; }

std::unique_ptr<KRMesh> makeSymmetricGrid(int halfColumns, int rows, float noise) {
    return makeGrid(halfColumns, rows, noise, 0.0f);
}

std::unique_ptr<KRMesh> makeBentStrip(float bend) { return makeGrid(2, 3, 0.0f, bend); }

std::unique_ptr<KRMesh> makeSubdividedBox() {
    // The 26 lattice points of {0, 1, 2}^3 other than the centre.
    KRArray<KRVec3f> positions;
    int index[3][3][3];
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            for (int z = 0; z < 3; ++z) {
                // The centre keeps -1 and no quad reads it, because each quad corner has one
                // coordinate at 0 or 2. Indices after the centre are one lower than 9x + 3y + z,
                // so (1, 1, 2) is 13.
                index[x][y][z] = -1;
                if (x == 1 && y == 1 && z == 1) {
                    continue;
                }
                index[x][y][z] = static_cast<int>(positions.size());
                positions.push_back(KRVec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
            }
        }
    }
    KRArray<int> quads;
    // Side k at coordinate value s (0 or 2); (u, w) run over the two other
    // axes, in an order that makes every quad face outwards.
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s <= 2; s += 2) {
            const int u = (k + 1) % 3;
            const int w = (k + 2) % 3;
            for (int a = 0; a < 2; ++a) {
                for (int b = 0; b < 2; ++b) {
                    int corner[4][3];
                    const int du[4] = {0, 1, 1, 0};
                    const int dw[4] = {0, 0, 1, 1};
                    for (int q = 0; q < 4; ++q) {
                        corner[q][k] = s;
                        corner[q][u] = a + du[q];
                        corner[q][w] = b + dw[q];
                    }
                    // Since (k, u, w) is a cyclic order of the axes, corners 0, 1, 2, 3 face +k,
                    // which is outwards at s = 2 only; at s = 0 the order is reversed. The first
                    // quad, k = 0 and s = 0, becomes 0, 1, 4, 3 and faces -x.
                    const int order[2][4] = {{0, 3, 2, 1}, {0, 1, 2, 3}};
                    for (int q : order[s == 2 ? 1 : 0]) {
                        quads.push_back(index[corner[q][0]][corner[q][1]][corner[q][2]]);
                    }
                }
            }
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, regularStarts(24, 4), quads, kKRQuadMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeCutTriangles() {
    // 0 (0, 0), 1 (0, 1), 2 (1, 2), 3 (-1, 2), 4 (0, 3), with a slight
    // symmetric relief so that the patch is not flat.
    auto mesh = std::make_unique<KRMesh>();
    // Swapping vertices 2 and 3 exchanges faces 0 and 2 and maps faces 1 and 3 onto themselves, so
    // the connectivity mirrors along with the positions.
    KRMeshTestFixtures::setMesh(
        *mesh, {KRVec3f(0, 0, 0), KRVec3f(0, 1, 0.2f), KRVec3f(1, 2, 0.1f), KRVec3f(-1, 2, 0.1f), KRVec3f(0, 3, 0.3f)},
        regularStarts(4, 3), {0, 2, 1, 1, 2, 3, 1, 3, 0, 2, 4, 3}, kKRTriMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeAsymmetricPatch() {
    auto mesh = std::make_unique<KRMesh>();
    // The faces form a closed fan around vertex 2 with the border 0, 1, 3, 5, 4. The asymmetry
    // comes from the irregular positions, so keep those uneven when editing.
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1.7f, 0.2f, 0.3f), KRVec3f(0.4f, 1.1f, -0.2f),
                                 KRVec3f(2.3f, 1.9f, 0.8f), KRVec3f(-0.6f, 2.4f, 0.1f), KRVec3f(1.2f, 3.1f, -0.5f)},
                                regularStarts(5, 3), {0, 1, 2, 1, 3, 2, 2, 3, 5, 2, 5, 4, 0, 2, 4}, kKRTriMeshType);
    return mesh;
}

// Reads the matrix by columns with the translation in m[12] to m[14]. The bottom row is ignored,
// so the transform has to be affine. Corner order is left alone, so a mirroring matrix turns the
// faces inside out.
void transformMesh(KRMesh& mesh, const KRMatrix4f& transform) {
    KRArray<KRVec3f>& positions = mesh.getVerticesArrayForModif_internal();
    for (KRVec3f& p : positions) {
        const float* m = transform.m;
        p = KRVec3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    }
    mesh.refreshPositionsView();
    // Anything cached from the old positions would no longer fit the moved mesh.
    mesh.clearCaches(true);
}

}  // namespace KRMeshSymmetryFixtures
