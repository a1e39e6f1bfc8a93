#pragma once

#include "../core/KRCrossFieldTestSupport.h"

#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// Parts with a cross field (solved, or set by hand) for the tests of the UV
// cutting and the size field, and the checks of the UV topology of a cut.
namespace KRUVCutTestSupport {

using KRCrossFieldTestSupport::PartRun;

// The part's frames, a zero field angle everywhere, no period jump and the
// given singular vertices (flag bytes 0): a cross field set by hand.
inline void setFlatField(PartRun& run, const KRArray<int>& singular = KRArray<int>()) {
    ARA_SubMeshData& part = *run.part;
    run.algo.buildRefDirs(part);
    const int T = run.mesh().getNumCorners() / 3;
    part.triFieldAngles.clear();
    part.triFieldAngles.resize(T, 0.0f);
    part.edgePeriodJumps.clear();
    part.edgePeriodJumps.resize(run.mesh().getTopoCache(true)->numEdges, 0);
    part.singularVertices = singular;
    part.singularVertexIndex.clear();
    part.singularVertexIndex.resize(singular.size(), 1);
    part.singularVertexFlags.clear();
    part.singularVertexFlags.resize(singular.size(), 0);
}

// The field angle of triangle t (from its reference direction) that points
// along d.
inline float fieldAngleAlong(const ARA_SubMeshData& part, int t, const KRVec3f& d) {
    return std::atan2(d.dot(part.triRefDirsOrtho[t]), d.dot(part.triRefDirs[t]));
}

// A 60-degree wedge at the origin in two rings of three sectors, and a
// hand-set field at 30 degrees in it: both border edges at the apex leave
// it along +U.
inline std::unique_ptr<KRMesh> sixtyDegreeWedge() {
    KRArray<KRVec3f> positions{KRVec3f(0, 0, 0)};
    for (const float r : {1.0f, 2.0f}) {
        for (int k = 0; k < 4; ++k) {
            const double a = k * M_PI / 9;
            positions.push_back(KRVec3f(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0));
        }
    }
    KRArray<int> corners{0, 1, 2, 0, 2, 3, 0, 3, 4, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4};
    return KRCrossFieldTestSupport::triangleMesh(positions, corners);
}

inline void setWedgeField(PartRun& run) {
    setFlatField(run);
    ARA_SubMeshData& part = *run.part;
    const KRVec3f d(std::cos(static_cast<float>(M_PI / 6)), std::sin(static_cast<float>(M_PI / 6)), 0);
    for (int t = 0; t < part.triFieldAngles.size(); ++t) {
        part.triFieldAngles[t] = fieldAngleAlong(part, t, d);
    }
}

// The local field and the cross field of the part, as the pipeline runs them.
inline void solveField(PartRun& run) {
    ASSERT_EQ(run.runLocalField(false, true), KRPartOutcome::kDone);
    ASSERT_EQ(run.runCrossField(), KRPartOutcome::kDone);
}

// The cube of side 1 in 4 x 4 squares per face, remeshed symmetrically: its
// field solved and its UV cutting done.
inline std::unique_ptr<PartRun> cutSymmetricCube() {
    auto run = std::make_unique<PartRun>(KRCrossFieldTestSupport::cube(4), 0.25f);
    run->algo.symmetryOn = true;
    run->local().symmetryUse = 1;
    solveField(*run);
    EXPECT_EQ(run->algo.computeUVCutting(*run->part), KRPartOutcome::kDone);
    return run;
}

// A board of unit cells one unit thick, as triangles: rows are the y lines
// of the cell grid, '#' a filled cell. A board with k holes inside filled
// cells is a closed surface of genus k.
inline std::unique_ptr<KRMesh> holedBoard(const std::vector<std::string>& rows) {
    const int ny = static_cast<int>(rows.size());
    const int nx = static_cast<int>(rows[0].size());
    const auto filled = [&](int x, int y) { return x >= 0 && y >= 0 && x < nx && y < ny && rows[y][x] == '#'; };
    std::map<std::tuple<int, int, int>, int> index;
    KRArray<KRVec3f> positions;
    KRArray<int> corners;
    const auto vertex = [&](int x, int y, int z) {
        const auto key = std::make_tuple(x, y, z);
        const auto found = index.find(key);
        if (found != index.end()) {
            return found->second;
        }
        positions.push_back(KRVec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        return index[key] = static_cast<int>(positions.size()) - 1;
    };
    // A quad a b c d, counter-clockwise seen from outside.
    const auto quad = [&](int a, int b, int c, int d) {
        for (const int k : {a, b, c, a, c, d}) {
            corners.push_back(k);
        }
    };
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            if (!filled(x, y)) {
                continue;
            }
            quad(vertex(x, y, 1), vertex(x + 1, y, 1), vertex(x + 1, y + 1, 1), vertex(x, y + 1, 1));
            quad(vertex(x, y, 0), vertex(x, y + 1, 0), vertex(x + 1, y + 1, 0), vertex(x + 1, y, 0));
            if (!filled(x, y - 1)) {
                quad(vertex(x, y, 0), vertex(x + 1, y, 0), vertex(x + 1, y, 1), vertex(x, y, 1));
            }
            if (!filled(x, y + 1)) {
                quad(vertex(x + 1, y + 1, 0), vertex(x, y + 1, 0), vertex(x, y + 1, 1), vertex(x + 1, y + 1, 1));
            }
            if (!filled(x - 1, y)) {
                quad(vertex(x, y + 1, 0), vertex(x, y, 0), vertex(x, y, 1), vertex(x, y + 1, 1));
            }
            if (!filled(x + 1, y)) {
                quad(vertex(x + 1, y, 0), vertex(x + 1, y + 1, 0), vertex(x + 1, y + 1, 1), vertex(x + 1, y, 1));
            }
        }
    }
    return KRCrossFieldTestSupport::triangleMesh(positions, corners);
}

// A flat sheet of unit cells in the z = 0 plane: rows are the y lines of the
// cell grid, '#' a filled cell (two triangles, filled cells numbered row by
// row), anything else a hole.
inline std::unique_ptr<KRMesh> holedSheet(const std::vector<std::string>& rows) {
    const int nx = static_cast<int>(rows[0].size());
    KRArray<KRVec3f> positions;
    for (int y = 0; y <= static_cast<int>(rows.size()); ++y) {
        for (int x = 0; x <= nx; ++x) {
            positions.push_back(KRVec3f(static_cast<float>(x), static_cast<float>(y), 0.0f));
        }
    }
    KRArray<int> corners;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        for (int x = 0; x < nx; ++x) {
            if (rows[y][x] != '#') {
                continue;
            }
            const int v = y * (nx + 1) + x;
            for (const int k : {v, v + 1, v + nx + 2, v, v + nx + 2, v + nx + 1}) {
                corners.push_back(k);
            }
        }
    }
    return KRCrossFieldTestSupport::triangleMesh(positions, corners);
}

// One connected piece of a UV topology: its Euler characteristic and its
// number of boundary loops.
struct UVPiece {
    int euler = 0;
    int loops = 0;
};

inline int findRoot(std::vector<int>& parent, int x) {
    while (parent[x] != x) {
        x = parent[x] = parent[parent[x]];
    }
    return x;
}

// The pieces of the mesh's UV topology, by face connectivity.
inline std::vector<UVPiece> uvPieces(const KRMesh& mesh) {
    const KRMeshUVs& uvs = *mesh.getCurrentUVs();
    uvs.takeMeshTypeOfMesh();
    const KRMeshTopoCache& topo = *uvs.getTopoCache(true);
    const int T = uvs.getNumCorners() / 3;
    std::vector<int> face(T);
    std::iota(face.begin(), face.end(), 0);
    for (int e = 0; e < topo.numEdges; ++e) {
        const KRStaticArray<const int> uses = topo.e2c.getBloc(e);
        for (long long k = 1; k < uses.size(); ++k) {
            face[findRoot(face, uses[0] / 3)] = findRoot(face, uses[k] / 3);
        }
    }
    std::vector<int> vertexParent(uvs.getNumVertices());
    std::iota(vertexParent.begin(), vertexParent.end(), 0);
    for (int e = 0; e < topo.numEdges; ++e) {
        if (topo.e2c.getBlocSize(e) == 1) {
            vertexParent[findRoot(vertexParent, topo.edges[2 * e])] = findRoot(vertexParent, topo.edges[2 * e + 1]);
        }
    }
    std::map<int, std::set<int>> vertices;
    std::map<int, std::set<int>> edges;
    std::map<int, std::set<int>> loops;
    std::map<int, int> faces;
    const KRArray<int>& corners = uvs.getCornerIndices();
    for (int c = 0; c < 3 * T; ++c) {
        const int piece = findRoot(face, c / 3);
        vertices[piece].insert(corners[c]);
        edges[piece].insert(topo.fae[c]);
        if (topo.e2c.getBlocSize(topo.fae[c]) == 1) {
            loops[piece].insert(findRoot(vertexParent, corners[c]));
        }
        faces[piece] += c % 3 == 0 ? 1 : 0;
    }
    std::vector<UVPiece> out;
    for (const auto& entry : faces) {
        const int piece = entry.first;
        out.push_back({static_cast<int>(vertices[piece].size()) - static_cast<int>(edges[piece].size()) + entry.second,
                       static_cast<int>(loops[piece].size())});
    }
    return out;
}

// Every piece of the cut part is a topological disk.
inline void expectDisks(const KRMesh& mesh) {
    const std::vector<UVPiece> pieces = uvPieces(mesh);
    ASSERT_FALSE(pieces.empty());
    for (const UVPiece& piece : pieces) {
        EXPECT_EQ(piece.euler, 1);
        EXPECT_EQ(piece.loops, 1);
    }
}

}  // namespace KRUVCutTestSupport
