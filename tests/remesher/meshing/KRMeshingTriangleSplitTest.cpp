#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "KRMeshSphereFixture.h"
#include "algo/editing/KRMirrorAndWeldAlgo.h"
#include "algo/topology/KRMiscMeshAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/core/KRPartResultReport.h"
#include "remesher/meshing/KRMeshingTriangleSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The faces of mesh cut into triangles, a fan from each face's first corner.
std::unique_ptr<KRMesh> triangulated(const KRMesh& mesh) {
    KRArray<int> corners;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        const KRStaticArray<const int> v = mesh.getFaceVertices(f);
        for (long long k = 1; k + 1 < v.size(); ++k) {
            for (const int c : {v[0], v[k], v[k + 1]}) {
                corners.push_back(c);
            }
        }
    }
    auto out = std::make_unique<KRMesh>();
    KRArray<KRVec3f> positions(mesh.getPositions().begin(), mesh.getPositions().end());
    out->swapVertices(positions);
    out->swapTriangles(corners);
    return out;
}

std::unique_ptr<KRMesh> sphere(int rings, int segments) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, rings, segments, 1.0f);
    return mesh;
}

// A closed board of genus one.
std::unique_ptr<KRMesh> ring() {
    const char* const rows[] = {"###", "#.#", "###"};
    return triangulated(*KRMeshGeneratedSurfaces::makeVoxelSlab(rows, 3));
}

struct Topology {
    int pieces = 0;
    int loops = 0;
    KRArray<int> genus;
    bool operator==(const Topology& o) const { return pieces == o.pieces && loops == o.loops && genus == o.genus; }
};

Topology topologyOf(const KRMesh& mesh) {
    Topology t;
    for (const KRMiscMeshAlgo::PieceTopology& piece : KRMiscMeshAlgo::calcPiecesTopology(mesh)) {
        ++t.pieces;
        t.loops += piece.borderLoops;
        t.genus.push_back(piece.genus());
    }
    std::sort(t.genus.begin(), t.genus.end());
    return t;
}

KRVec3f areaVector(const KRMesh& mesh, int f) {
    KRVec3f sum(0, 0, 0);
    const KRStaticArray<const int> v = mesh.getFaceVertices(f);
    for (long long k = 0; k < v.size(); ++k) {
        sum += mesh.getPositions()[v[k]].cross(mesh.getPositions()[v[(k + 1) % v.size()]]);
    }
    return sum;
}

// The edges of mesh whose two ends satisfy onLine, flagged as its hard edges.
int flagHardEdges(KRMesh& mesh, bool (*onLine)(const KRVec3f&)) {
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    KRBoolArray hard(topo.numEdges, false);
    for (int e = 0; e < topo.numEdges; ++e) {
        if (onLine(mesh.getPositions()[topo.edges[2 * e]]) && onLine(mesh.getPositions()[topo.edges[2 * e + 1]])) {
            hard.setBit(e);
        }
    }
    const int count = static_cast<int>(hard.getNumberOfBitSet());
    mesh.getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge);
    return count;
}

// The ends of the hard edges of mesh (each end once per edge).
KRArray<KRVec3f> hardEdgeEnds(const KRMesh& mesh) {
    KRArray<KRVec3f> ends;
    KRBoolArray converted;
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(converted);
    if (hard == nullptr) {
        return ends;
    }
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    for (int e = 0; e < topo.numEdges && e < hard->size(); ++e) {
        if (hard->getBit(e)) {
            ends.push_back(mesh.getPositions()[topo.edges[2 * e]]);
            ends.push_back(mesh.getPositions()[topo.edges[2 * e + 1]]);
        }
    }
    return ends;
}

// A sphere made its own mirror image across x = 0, as the reference mesh
// builder mirrors a symmetric run's surface: its lower half mirrored and
// welded.
std::unique_ptr<KRMesh> mirroredSphere(int rings, int segments) {
    std::unique_ptr<KRMesh> mesh = sphere(rings, segments);
    KRMirrorAndWeldAlgo mirror;
    mirror.setMesh(mesh.get());
    mirror.preCut = true;
    mirror.planeAtBBoxCentre = false;
    mirror.useGivenPlaneOffset = true;
    mirror.doMirror();
    return mesh;
}

// Whether every vertex of mesh has one at its mirror image across x = 0 and
// no face reaches across that plane: the output's mirror keeps it as it is.
bool isItsOwnMirrorImageAcrossX(const KRMesh& mesh, float tolerance) {
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    for (const KRVec3f& v : p) {
        const KRVec3f image(-v.x, v.y, v.z);
        if (std::none_of(p.begin(), p.end(), [&](const KRVec3f& w) { return (w - image).length() <= tolerance; })) {
            return false;
        }
    }
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        bool below = false;
        bool above = false;
        for (const int v : mesh.getFaceVertices(f)) {
            below = below || p[v].x < -tolerance;
            above = above || p[v].x > tolerance;
        }
        if (below && above) {
            return false;
        }
    }
    return true;
}

bool onRowOne(const KRVec3f& p) { return p.y == 1.0f; }
bool onEquator(const KRVec3f& p) { return std::fabs(p.z) < 1e-6f; }

}  // namespace

TEST(KRMeshingTriangleSplit, EveryTriangleBecomesThreeQuadsWithThePartsTopologyAndOrientation) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
    };
    Case cases[] = {
        {"an open grid", KRMeshGeneratedSurfaces::makeTriangleGrid(3, 2, 1.0f)},
        {"a sphere", sphere(6, 8)},
        {"a ring of genus one", ring()},
    };
    for (const Case& c : cases) {
        const KRMesh& tri = *c.mesh;
        KRMesh quads;
        KRMeshingTriangleSplit::splitIntoQuads(quads, tri);
        ASSERT_EQ(quads.getNumFaces(), KRMeshingTriangleSplit::kQuadsPerTriangle * tri.getNumFaces()) << c.name;
        EXPECT_TRUE(validateConnectivity(quads)) << c.name;
        EXPECT_TRUE(KRMeshGeneratedSurfaces::isConsistentlyOriented(quads)) << c.name;
        EXPECT_TRUE(topologyOf(quads) == topologyOf(tri)) << c.name;
        for (int f = 0; f < quads.getNumFaces(); ++f) {
            ASSERT_EQ(quads.getFaceSize(f), 4) << c.name;
            const int t = f / KRMeshingTriangleSplit::kQuadsPerTriangle;
            EXPECT_GT(areaVector(quads, f).dot(areaVector(tri, t)), 0.0f) << c.name << " quad " << f;
        }
    }
}

TEST(KRMeshingTriangleSplit, AHardEdgeIsTwoQuadEdges) {
    auto tri = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 2, 1.0f);
    ASSERT_EQ(flagHardEdges(*tri, onRowOne), 4);
    KRMesh quads;
    KRMeshingTriangleSplit::splitIntoQuads(quads, *tri);
    const KRArray<KRVec3f> ends = hardEdgeEnds(quads);
    EXPECT_EQ(ends.size(), 2 * 8);
    for (const KRVec3f& p : ends) {
        EXPECT_TRUE(onRowOne(p)) << p.x << " " << p.y;
    }
}

// The groups carry the materials and polygroups the run follows.
TEST(KRMeshingTriangleSplit, EachQuadKeepsThePolygroupOfItsTriangle) {
    auto tri = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 1, 1.0f);
    KRArray<int> groups = {3, 3, 8, 8};
    tri->getMeshMapsForModif().swapPolygroups(groups, false);
    KRMesh quads;
    KRMeshingTriangleSplit::splitIntoQuads(quads, *tri);
    const KRArray<int>* quadGroups = quads.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    ASSERT_NE(quadGroups, nullptr);
    EXPECT_EQ(*quadGroups, (KRArray<int>{3, 3, 3, 3, 3, 3, 8, 8, 8, 8, 8, 8}));
}

// A part far denser than its quad target is taken down first: the split
// stays near the target, whole, and keeps the part's hard edges on their
// line.
TEST(KRMeshingTriangleSplit, ADensePartIsTakenDownToItsTargetAndComesBackWhole) {
    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part(&algo);
    part.inputRefMesh = sphere(16, 32).release();
    ASSERT_EQ(flagHardEdges(*part.inputRefMesh, onEquator), 32);
    part.targetQuadCount = 240;
    KRMeshingTriangleSplit::build(algo, part, 1);
    const KRMesh& result = part.resultMesh;
    EXPECT_TRUE(part.resultReport.checked);
    EXPECT_FALSE(part.resultReport.isDamaged()) << part.resultReport.describe();
    EXPECT_GT(result.getNumFaces(), part.targetQuadCount / 2);
    EXPECT_LT(result.getNumFaces(), 2 * part.targetQuadCount);
    for (int f = 0; f < result.getNumFaces(); ++f) {
        ASSERT_EQ(result.getFaceSize(f), 4);
    }
    // Off the hard edges, whose vertices keep their line.
    for (const KRVec3f& p : result.getPositions()) {
        EXPECT_TRUE(onEquator(p) || p.length() > 0.99f) << "on the part, not on the taken-down surface's chords";
    }
    const KRArray<KRVec3f> ends = hardEdgeEnds(result);
    EXPECT_GE(ends.size(), 2 * 8) << "the equator stays a closed line of quad edges";
    for (const KRVec3f& p : ends) {
        EXPECT_TRUE(onEquator(p)) << p.z;
    }
}

// In a symmetric run the taken-down surface of a part that is its own
// mirror image is so too: taken down on its own, the sphere's decimation
// chose different collapses on the two sides, and the output's mirror
// would have cut the quads that reach across the plane.
TEST(KRMeshingTriangleSplit, InASymmetricRunTheSplitOfAMirroredPartIsItsOwnMirrorImage) {
    KRAutoRetopoAlgo algo;
    algo.setSymmetryMode("X");
    // The builder mirrored the surface at x = 0, where the output is.
    algo.getRefMeshBuilder();
    ARA_SubMeshData part(&algo);
    part.inputRefMesh = mirroredSphere(16, 32).release();
    part.targetQuadCount = 240;
    ASSERT_TRUE(KRMeshingTriangleSplit::keepsTheRunOf(algo, part));
    KRMeshingTriangleSplit::build(algo, part, 1);
    const KRMesh& result = part.resultMesh;
    EXPECT_FALSE(part.resultReport.isDamaged()) << part.resultReport.describe();
    EXPECT_GT(result.getNumFaces(), part.targetQuadCount / 2);
    EXPECT_LT(result.getNumFaces(), 2 * part.targetQuadCount);
    EXPECT_TRUE(validateConnectivity(result));
    for (int f = 0; f < result.getNumFaces(); ++f) {
        ASSERT_EQ(result.getFaceSize(f), 4);
    }
    EXPECT_TRUE(isItsOwnMirrorImageAcrossX(result, 1e-4f));
}

TEST(KRMeshingTriangleSplit, IsNeededForDamageBeyondTurnedFaces) {
    struct Case {
        const char* name;
        void (*damage)(KRPartResultReport&);
        bool needed;
    };
    const Case cases[] = {
        {"whole", [](KRPartResultReport&) {}, false},
        {"faces turned over", [](KRPartResultReport& r) { r.turnedFaces = 12; }, false},
        {"a little surface missed", [](KRPartResultReport& r) { r.missedShare = 0.02; }, false},
        {"a piece lost", [](KRPartResultReport& r) { r.resultPieces = 0; }, true},
        {"a border loop lost", [](KRPartResultReport& r) { r.resultLoops = 1; }, true},
        {"a handle lost", [](KRPartResultReport& r) { r.resultGenus = {0}; }, true},
        {"a non-manifold edge", [](KRPartResultReport& r) { r.newNonManifoldEdges = 1; }, true},
        {"a degenerate face", [](KRPartResultReport& r) { r.newDegenerateFaces = 1; }, true},
        {"a third of the surface missed", [](KRPartResultReport& r) { r.missedShare = 0.37; }, true},
        {"not checked", [](KRPartResultReport& r) { r = KRPartResultReport(); }, false},
    };
    for (const Case& c : cases) {
        KRPartResultReport report;
        report.checked = true;
        report.inputPieces = report.resultPieces = 1;
        report.inputLoops = report.resultLoops = 2;
        report.inputGenus = report.resultGenus = {1};
        c.damage(report);
        EXPECT_EQ(KRMeshingTriangleSplit::isNeededFor(report), c.needed) << c.name;
    }
}
