/*
 * Checks that a relaxation move which would turn a face over against its flat reference is undone
 * while harmless moves survive. A quad grid lies on a triangle grid with the same vertex
 * numbering, and each vertex carries an item naming its place on that reference. The first test
 * hands invented moves straight to the guard; the second runs the whole relaxation with and
 * without the reference and counts the faces that point down. The guard is built while the mesh
 * still holds the positions from before the move.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/editing/KRGridRelaxAlgo.h"
#include "algo/editing/KRGridRelaxTurnGuard.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshGeomAlgo.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;

constexpr int kColumns = 6;

// Row-major numbering with kColumns + 1 = 7 vertices a row: (3, 3) is 3 * 7 + 3 = 24 and (1, 1) is
// 8.
int gridVertex(int c, int r) { return r * (kColumns + 1) + c; }

// The faces pointing down, against the flat reference under them.
int turnedFaces(const KRMesh& mesh) {
    int turned = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        KRVec3f area;
        KRMeshGeomAlgo::calcFaceNormal_NotNormalized(area, mesh.getPositions(), mesh.getFaceVertices(f));
        // The sign of z tells the side, so the normal needs no unit length. A face of zero area
        // counts as not turned.
        turned += area.z < 0.0f ? 1 : 0;
    }
    return turned;
}

// A flat quad grid lying on a flat triangle grid of the same vertices, each
// vertex on its namesake.
struct FlatCase {
    FlatCase()
        : mesh(KRMeshGeneratedSurfaces::makeQuadGrid(kColumns, kColumns, 1.0f)),
          reference(KRMeshGeneratedSurfaces::makeTriangleGrid(kColumns, kColumns, 1.0f)) {
        // Works because both grids number their vertices alike: vertex v of the mesh rests on
        // vertex v of the reference.
        for (int v = 0; v < mesh->getNumVertices(); ++v) {
            items.push_back({kKRTopoItemVertex, v});
        }
    }

    void place(int v, const KRVec3f& at) {
        KRArray<KRVec3f> p(mesh->getPositions().begin(), mesh->getPositions().end());
        p[v] = at;
        mesh->swapVertices(p);
    }

    std::unique_ptr<KRMesh> mesh;
    std::unique_ptr<KRMesh> reference;
    KRArray<KRTopoItem> items;
};

}  // namespace

TEST(KRGridRelaxTurnGuardTest, AMoveThatTurnsAFaceOverGoesBackAndOthersStay) {
    const int v = gridVertex(3, 3);
    // Past the neighbour at (4, 3), the faces between them lie upside down.
    const KRVec3f pastNeighbour(5.5f, 3.0f, 0.0f);
    struct Case {
        const char* name;
        KRVec3f start;
        KRVec3f moved;
        bool withReference;
        int takenBack;
    };
    // The third case starts with faces already turned, and moving back sets them right, so the
    // move is kept. Without a reference there is nothing to compare with, and the move of the
    // second case passes.
    const Case cases[] = {
        {"a small move", KRVec3f(3, 3, 0), KRVec3f(3.3f, 3.2f, 0.0f), true, 0},
        {"past a neighbour", KRVec3f(3, 3, 0), pastNeighbour, true, 1},
        {"back from past a neighbour", pastNeighbour, KRVec3f(3, 3, 0), true, 0},
        {"no reference", KRVec3f(3, 3, 0), pastNeighbour, false, 0},
    };
    for (const Case& c : cases) {
        FlatCase flat;
        flat.place(v, c.start);
        const KRGridRelaxTurnGuard guard(*flat.mesh, c.withReference ? flat.reference.get() : nullptr, &flat.items);
        const KRArray<int> listed = {v, gridVertex(1, 1)};
        KRArray<KRVec3f> moved = {c.moved, KRVec3f(1.2f, 1.1f, 0.0f)};
        // Saved before the next line overwrites the item, because a vertex that is taken back gets
        // its old item from here along with its old position.
        const KRArray<KRTopoItem> itemsBefore = {flat.items[v], flat.items[gridVertex(1, 1)]};
        // Plays the new reference item that a move brings: it has to survive a kept move and give
        // way to the saved one otherwise.
        flat.items[v] = {kKRTopoItemFace, 0};
        EXPECT_EQ(c.takenBack, guard.takeBackTurningMoves(listed, moved, itemsBefore, &flat.items)) << c.name;
        EXPECT_EQ(c.takenBack == 1 ? c.start : c.moved, moved[0]) << c.name;
        const KRTopoItem expected = c.takenBack == 1 ? itemsBefore[0] : KRTopoItem{kKRTopoItemFace, 0};
        EXPECT_EQ(expected, flat.items[v]) << c.name;
        EXPECT_EQ(KRVec3f(1.2f, 1.1f, 0.0f), moved[1]) << c.name;
    }
}

TEST(KRGridRelaxTurnGuardTest, ARelaxOnTheReferenceTurnsNoFaceOver) {
    // Every edge of the vertex at (3, 3) prescribes it at (5.5, 3), past its
    // neighbour at (4, 3): each iteration takes it a third of the way there.
    const int v = gridVertex(3, 3);
    // With the vertex at (x, 3), the quad between it and (4, 4) has signed area (5 - x) / 2: still
    // +0.25 at 4.5, but -0.25 at 5.5. A target below 5 would not turn that area negative.
    const KRVec3f target(5.5f, 3.0f, 0.0f);
    for (const bool onReference : {false, true}) {
        FlatCase run;
        KRMesh& mesh = *run.mesh;
        const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
        KRArray<KRVec3f> directions;
        KRArray<float> lengths;
        for (int e = 0; e < cache.numEdges; ++e) {
            const KRVec3f& a = mesh.getPositions()[cache.edges[2 * e]];
            const KRVec3f& b = mesh.getPositions()[cache.edges[2 * e + 1]];
            // Directions run from the first to the second end of the edge as the cache stores it,
            // so the target replaces whichever end is v. For an edge stored from (3, 3) to (4, 3),
            // along is (-1.5, 0, 0) with length 1.5 instead of (1, 0, 0).
            KRVec3f along = b - a;
            if (cache.edges[2 * e] == v) {
                along = b - target;
            } else if (cache.edges[2 * e + 1] == v) {
                along = target - a;
            }
            directions.push_back(along.normalized());
            lengths.push_back(along.length());
        }
        KRArray<float> blends(mesh.getNumVertices(), 1.0f);
        const KRArray<int> listed = {v};
        KRGridRelaxAlgo relax;
        relax.mesh = &mesh;
        relax.edgeDirections = &directions;
        relax.setMinMaxPrescribedEdgeLength(&lengths, &lengths);
        relax.directionBlend = &blends;
        relax.vertices = &listed;
        // Unguarded, the first step goes from 3 to about 3.83, and the gap of 2.5 shrinks by a
        // third each time, to less than 0.001 after 20 steps.
        relax.iterationCount = 20;
        if (onReference) {
            relax.refMesh = run.reference.get();
            relax.vertexRefItems = &run.items;
        }
        relax.doGridRelax_PrescribedLenAndDir();
        if (onReference) {
            EXPECT_EQ(0, turnedFaces(mesh));
            EXPECT_GT(mesh.getPositions()[v].x, 3.5f) << "the moves that turn nothing are kept";
        } else {
            EXPECT_GT(turnedFaces(mesh), 0) << "without the reference the prescription turns faces over";
        }
        EXPECT_TRUE(validateConnectivity(mesh));
    }
}
