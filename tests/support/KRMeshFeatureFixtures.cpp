/*
 * Computes meshes with creases of known position and angle from a few parameters. The builders lay
 * vertices out in regular rings or lattices, so tests can work out vertex and face numbers by
 * arithmetic. The cylinder and the terraced cap share addBand for the quads between two rings, and
 * addFace keeps the face starts in step with the corners. cylinderRingEdges and boxSideOf turn the
 * numbering of their builders back into edges and sides.
 */
#include "KRMeshFeatureFixtures.h"

#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace KRMeshFeatureFixtures {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The starts must already hold the leading 0, because only the end of the new face is appended:
// {0} becomes {0, 4} after a quad.
void addFace(KRArray<int>& starts, KRArray<int>& corners, std::initializer_list<int> vertices) {
    corners.insert(corners.end(), vertices.begin(), vertices.end());
    starts.push_back(static_cast<int>(corners.size()));
}

// The quads between two rings of segments vertices, the outer ring starting
// at vertex outer and the inner one at vertex inner, facing the side the
// ring order turns counter-clockwise to.
void addBand(KRArray<int>& starts, KRArray<int>& corners, int inner, int outer, int segments) {
    for (int i = 0; i < segments; ++i) {
        // Wraps the last quad back to the start of the ring. With 4 segments, outer 0 and inner 4,
        // quad 3 is {3, 0, 4, 7}.
        const int j = (i + 1) % segments;
        addFace(starts, corners, {outer + i, outer + j, inner + j, inner + i});
    }
}

}  // namespace

std::unique_ptr<KRMesh> makeCappedCylinder(int segments, int rows, float radius, float height) {
    KRArray<KRVec3f> positions;
    for (int r = 0; r <= rows; ++r) {
        for (int i = 0; i < segments; ++i) {
            const double phi = 2.0 * kPi * i / segments;
            positions.push_back(KRVec3f(static_cast<float>(radius * std::cos(phi)),
                                        static_cast<float>(radius * std::sin(phi)), height * r / rows));
        }
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int r = 0; r < rows; ++r) {
        // The lower ring is passed as the outer one: going round counter-clockwise and then up
        // makes the sides face away from the axis.
        addBand(starts, corners, (r + 1) * segments, r * segments, segments);
    }
    // The top cap follows its ring counter-clockwise and faces +z; its face index is rows *
    // segments.
    for (int i = 0; i < segments; ++i) {
        corners.push_back(rows * segments + i);
    }
    starts.push_back(static_cast<int>(corners.size()));
    // Walks ring 0 backwards so that the bottom cap faces -z and runs each edge opposite to the
    // side quad above it.
    for (int i = segments - 1; i >= 0; --i) {
        corners.push_back(i);
    }
    starts.push_back(static_cast<int>(corners.size()));
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners);
    return mesh;
}

// The segments value must be the one the cylinder was built with, since vertex numbers are
// computed from it; ring goes from 0 to rows.
KRArray<int> cylinderRingEdges(const KRMesh& cylinder, int segments, int ring) {
    KRArray<int> edges;
    for (int i = 0; i < segments; ++i) {
        edges.push_back(
            KRMeshTopologyFixtures::edgeOf(cylinder, ring * segments + i, ring * segments + (i + 1) % segments));
    }
    return edges;
}

std::unique_ptr<KRMesh> makeTerracedCap(int segments, const KRArray<float>& slopesInDegrees) {
    KRArray<KRVec3f> positions;
    double radius = 1.0;
    double z = 0.0;
    // One ring more than there are slopes: ring 0 bounds the cap and each slope adds the next
    // ring.
    for (long long k = 0; k <= slopesInDegrees.size(); ++k) {
        for (int i = 0; i < segments; ++i) {
            const double phi = 2.0 * kPi * i / segments;
            positions.push_back(KRVec3f(static_cast<float>(radius * std::cos(phi)),
                                        static_cast<float>(radius * std::sin(phi)), static_cast<float>(z)));
        }
        if (k < slopesInDegrees.size()) {
            // Each band is one unit wide measured along its slope. For slopes 30 and 90, ring 1
            // has radius 1.866 and z = -0.5, and ring 2 keeps that radius and drops to z = -1.5.
            const double slope = slopesInDegrees[k] * kPi / 180.0;
            radius += std::cos(slope);
            z -= std::sin(slope);
        }
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int i = 0; i < segments; ++i) {
        corners.push_back(i);
    }
    starts.push_back(segments);
    for (long long k = 0; k < slopesInDegrees.size(); ++k) {
        // Ring k is the inner one here, which makes the bands face up and outward like the cap.
        // Quad i of band k is face 1 + k * segments + i.
        addBand(starts, corners, static_cast<int>(k) * segments, static_cast<int>(k + 1) * segments, segments);
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners);
    return mesh;
}

std::unique_ptr<KRMesh> makeFoldedGrid() {
    KRArray<KRVec3f> positions;
    for (int row = 0; row <= 2; ++row) {
        for (int column = 0; column <= 4; ++column) {
            const float x = static_cast<float>(column);
            // Columns 0 to 2 lie flat at z = 0, while columns 3 and 4 stand at x = 2 with z = 1
            // and 2. Column 2 belongs to both halves.
            positions.push_back(column <= 2 ? KRVec3f(x, static_cast<float>(row), 0.0f)
                                            : KRVec3f(2.0f, static_cast<float>(row), x - 2.0f));
        }
    }
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int v = 5 * row + column;
            // A row has five vertices, so v + 5 is the vertex above v. The flat half faces +z and
            // the upright half -x.
            addFace(starts, corners, {v, v + 1, v + 6, v + 5});
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRQuadMeshType);
    return mesh;
}

std::unique_ptr<KRMesh> makeTriangulatedBox(int divisions, float half) {
    const int n = divisions;
    // Lattice points of the cube's surface, numbered as they are first met.
    std::map<std::array<int, 3>, int> index;
    KRArray<KRVec3f> positions;
    // Looks points up by whole lattice coordinates, so sides meeting at an edge or corner share
    // one vertex without comparing floats. With 2 divisions this gives 26 vertices.
    const auto vertex = [&](const std::array<int, 3>& at) {
        const auto found = index.find(at);
        if (found != index.end()) {
            return found->second;
        }
        const float step = 2.0f * half / static_cast<float>(n);
        positions.push_back(KRVec3f(-half + step * static_cast<float>(at[0]), -half + step * static_cast<float>(at[1]),
                                    -half + step * static_cast<float>(at[2])));
        index.emplace(at, static_cast<int>(positions.size()) - 1);
        return static_cast<int>(positions.size()) - 1;
    };
    KRArray<int> corners;
    for (int side = 0; side < 6; ++side) {
        // Sides 0 and 1 belong to x, 2 and 3 to y, 4 and 5 to z, the odd one being the positive
        // side.
        const int k = side / 2;
        const bool positive = side % 2 == 1;
        // (u, w, k) is a right-handed frame, so u x w points along +k.
        const int u = (k + 1) % 3;
        const int w = (k + 2) % 3;
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                int quad[4];
                const int du[4] = {0, 1, 1, 0};
                const int dw[4] = {0, 0, 1, 1};
                for (int q = 0; q < 4; ++q) {
                    std::array<int, 3> at{};
                    at[k] = positive ? n : 0;
                    at[u] = a + du[q];
                    at[w] = b + dw[q];
                    quad[q] = vertex(at);
                }
                // Exchanging corners 1 and 3 reverses the turn, so the quad faces -k; the diagonal
                // 0-2 stays where it was.
                if (!positive) {
                    std::swap(quad[1], quad[3]);
                }
                for (const int q : {0, 1, 2, 0, 2, 3}) {
                    corners.push_back(quad[q]);
                }
            }
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    mesh->getVerticesArrayForModif_internal().swap(positions);
    mesh->refreshPositionsView();
    mesh->swapTriangles(corners);
    return mesh;
}

// The result matches the side order of makeTriangulatedBox: (0.2, -1, 0.3) has its largest
// coordinate on y, negative, so it gives 2. On a tie the lower axis wins because the comparison is
// strict.
int boxSideOf(const KRVec3f& p) {
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (std::fabs(p[k]) > std::fabs(p[axis])) {
            axis = k;
        }
    }
    return 2 * axis + (p[axis] > 0.0f ? 1 : 0);
}

}  // namespace KRMeshFeatureFixtures
