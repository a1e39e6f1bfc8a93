#pragma once

#include <cmath>
#include <unordered_map>
#include <vector>

// A closed bumpy sphere of about a given number of triangles, as flat
// arrays a host hands to the engine: a cube whose six faces are n x n grids
// of split squares, projected onto the sphere (with the equal-angle warp, so
// that the triangles keep about one size) and displaced by smooth bumps.
// Every vertex is shared by the faces around it and every triangle faces
// outwards. No randomness: the same size gives the same mesh.
namespace KRBenchBumpySphere {

struct Mesh {
    std::vector<float> positions;  // three per vertex
    std::vector<int> corners;      // three per triangle
};

// The grid side of about `triangles` triangles (12 n^2 of them).
inline int sideFor(long long triangles) {
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 12.0)));
    return side < 2 ? 2 : side;
}

// Radius of the surface in the unit direction (x, y, z): a few bumps of
// about a tenth of the radius, over every scale a 5,000-quad mesh can show.
inline double bumpyRadius(double x, double y, double z) {
    return 1.0 + 0.06 * std::sin(5.0 * x) * std::sin(4.0 * y + 0.5) * std::sin(3.0 * z + 1.0) +
           0.03 * std::sin(9.0 * x + 7.0 * y + 1.7) * std::cos(8.0 * z - 0.3);
}

class Builder {
public:
    explicit Builder(int side) : m_side(side) {}

    Mesh build() {
        for (int axis = 0; axis < 3; ++axis) {
            addFace(axis, false);
            addFace(axis, true);
        }
        return std::move(m_mesh);
    }

private:
    // The vertex at the cube lattice point (i, j, k), made on first use.
    int vertexAt(int i, int j, int k) {
        const long long stride = m_side + 1;
        const long long key = (static_cast<long long>(i) * stride + j) * stride + k;
        const auto found = m_vertices.find(key);
        if (found != m_vertices.end()) {
            return found->second;
        }
        const int index = static_cast<int>(m_mesh.positions.size() / 3);
        m_vertices.emplace(key, index);
        double p[3] = {warp(i), warp(j), warp(k)};
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (double& c : p) {
            c /= length;
        }
        const double radius = bumpyRadius(p[0], p[1], p[2]);
        for (const double c : p) {
            m_mesh.positions.push_back(static_cast<float>(c * radius));
        }
        return index;
    }

    // Lattice coordinate to cube coordinate: tan spreads the grid lines so
    // that they cut the sphere at equal angles.
    double warp(int i) const { return std::tan((2.0 * i / m_side - 1.0) * M_PI / 4.0); }

    // The grid on the cube face whose normal is +axis (`far`) or -axis.
    void addFace(int axis, bool far) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const auto at = [&](int a, int b) {
            int ijk[3];
            ijk[axis] = far ? m_side : 0;
            ijk[u] = a;
            ijk[v] = b;
            return vertexAt(ijk[0], ijk[1], ijk[2]);
        };
        for (int a = 0; a < m_side; ++a) {
            for (int b = 0; b < m_side; ++b) {
                const int quad[4] = {at(a, b), at(a + 1, b), at(a + 1, b + 1), at(a, b + 1)};
                // e_u x e_v = e_axis: counter-clockwise on the far face,
                // reversed on the near one.
                const int order[2][6] = {{0, 3, 2, 0, 2, 1}, {0, 1, 2, 0, 2, 3}};
                for (const int c : order[far ? 1 : 0]) {
                    m_mesh.corners.push_back(quad[c]);
                }
            }
        }
    }

    int m_side;
    Mesh m_mesh;
    std::unordered_map<long long, int> m_vertices;
};

inline Mesh build(long long triangles) { return Builder(sideFor(triangles)).build(); }

}  // namespace KRBenchBumpySphere
