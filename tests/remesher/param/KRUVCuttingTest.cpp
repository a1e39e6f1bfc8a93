/*
 * Tests the tree that joins seed vertices along cheapest edge paths, and the UV cutting that opens
 * a part into disks. A typical cutting test builds a PartRun, gives it a cross field, solved or
 * set by hand, runs computeUVCutting, then inspects the UV pieces and the cut edges. The grad-U
 * jumps link field and cut: modulo four they vanish on uncut edges and sum to zero around regular
 * vertices. Tests of single steps size the part's arrays themselves, because the earlier steps do
 * not run there.
 */
#include "KRUVCutTestSupport.h"

#include "algo/editing/KRMeshUVTopoAlgo.h"
#include "framework/app/KRProgressBar.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "remesher/param/KRAutoRetopoAlgo_SpanningTree.h"
#include "remesher/param/KRUVCutServer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KRCrossFieldTestSupport;
using namespace KRUVCutTestSupport;

namespace {

// The sum of the grad-U jumps met turning once around an interior vertex,
// each taken from the first face of its edge to the second.
int jumpsAroundVertex(const ARA_SubMeshData& part, int v) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    int sum = 0;
    for (const int e : topo.v2e.getBloc(v)) {
        const KRStaticArray<const int> uses = topo.e2c.getBloc(e);
        // The corner of the first face at v starts the edge when the fan
        // turns through the edge from the first face to the second.
        const int c0 = uses[0];
        // Corner c0 starts the edge in its first face. If that corner is not at v, the edge runs
        // towards v there, so turning the same way around v crosses it from the second face to the
        // first and the jump changes sign.
        const bool leavesV = part.inputRefMesh->getCornerIndices()[c0] == v;
        sum += leavesV ? part.edgeJumpsForGradU[e] : -part.edgeJumpsForGradU[e];
    }
    // The remainder of a negative sum is negative in C++, so 4 is added before the second
    // remainder: a sum of -1 gives 3, and -4 gives 0.
    return ((sum % 4) + 4) % 4;
}

bool isInteriorVertex(const KRMeshTopoCache& topo, int v) {
    for (const int e : topo.v2e.getBloc(v)) {
        // One use means a border edge and more than two a non-manifold one; in both cases the
        // faces do not close a simple fan around v, and the sum of jumps would have no meaning.
        if (topo.e2c.getBlocSize(e) != 2) {
            return false;
        }
    }
    return true;
}

void expectJumpsComposeToIdentity(const ARA_SubMeshData& part) {
    const KRMeshTopoCache& topo = *part.inputRefMesh->getTopoCache(true);
    for (int v = 0; v < part.inputRefMesh->getNumVertices(); ++v) {
        if (!isInteriorVertex(topo, v)) {
            continue;
        }
        const bool singular = part.singularVertices.find(v) >= 0;
        // Checks both directions at once: a singular vertex must have a nonzero sum and a regular
        // one a sum of zero.
        EXPECT_EQ(jumpsAroundVertex(part, v) == 0, !singular) << v;
    }
}

// Every edge the cut does not hold carries a multiple of four.
void expectUncutJumpsAreWhole(const ARA_SubMeshData& part) {
    for (int e = 0; e < part.edgeJumpsForGradU.size(); ++e) {
        if (!part.cutEdges.getBit(e)) {
            EXPECT_EQ(((part.edgeJumpsForGradU[e] % 4) + 4) % 4, 0) << e;
        }
    }
}

// A tree over an n x n unit grid whose edges all weigh 1.
struct GridTree {
    // The tree receives the addresses of mesh and weights, so both are filled before the setters
    // run and are declared ahead of the tree, which is then destroyed first. The grid has n + 1
    // vertices per row, numbered row by row: vertex (x, y) is y * (n + 1) + x.
    explicit GridTree(int n) : mesh(KRAutoRetopoTestSupport::triangleGrid(n, n, 1.0f, KRVec3f(0, 0, 0))) {
        weights.resize(mesh->getTopoCache(true)->numEdges, 1.0f);
        tree.setMesh(mesh.get());
        tree.setEdgeWeights(&weights);
    }
    const KRMeshTopoCache& topo() const { return *mesh->getTopoCache(true); }

    std::unique_ptr<KRMesh> mesh;
    KRArray<float> weights;
    KRAutoRetopoAlgo_SpanningTree tree;
};

}  // namespace

TEST(KRSpanningTree, JoinsTheSeedsAlongShortestPaths) {
    GridTree grid(6);
    const KRMeshTopoCache& topo = grid.topo();
    KRAutoRetopoAlgo_SpanningTree& tree = grid.tree;
    // Vertex (1, 1) listed twice is one source.
    tree.setInputVertices(KRArray<int>{8, 8, 12, 40});
    tree.computeSpanningTree_MSpT();
    // The four listed seeds hold three distinct vertices, (1, 1), (5, 1) and (5, 5), hence three
    // nodes, and a tree over three nodes needs two joining paths.
    EXPECT_EQ(tree.nodeVertex.size(), 3);
    EXPECT_EQ(tree.metaEdgeCost.size(), 2);
    // A tree of paths: as many vertices as edges plus one, all seeds on it.
    std::set<int> vertices;
    // Edges are counted by their flag, so a stretch shared by two paths counts once. A closed loop
    // would lower the vertex count against the edge count, and a separate piece would raise it.
    int edges = 0;
    for (int e = 0; e < topo.numEdges; ++e) {
        if (tree.treeEdgeFlags.getBit(e)) {
            ++edges;
            vertices.insert(topo.edges[2 * e]);
            vertices.insert(topo.edges[2 * e + 1]);
        }
    }
    EXPECT_EQ(static_cast<int>(vertices.size()), edges + 1);
    for (const int seed : {8, 12, 40}) {
        EXPECT_EQ(vertices.count(seed), 1u) << seed;
    }
    // Each meta edge path runs from the smaller source's seed.
    for (int m = 0; m < tree.metaEdgePaths.size(); ++m) {
        // metaEdgeNodes holds two nodes per meta edge, the one at 2 * m being where the path
        // starts. Its first edge may be stored in either direction, so both ends are compared with
        // the seed.
        const int first = tree.metaEdgePaths[m][0];
        const int seed = tree.nodeVertex[tree.metaEdgeNodes[2 * m]];
        EXPECT_TRUE(topo.edges[2 * first] == seed || topo.edges[2 * first + 1] == seed);
    }
}

TEST(KRSpanningTree, GroupsJoinTheirSeedsAndBlockedBordersStayUnreached) {
    GridTree grid(4);
    KRAutoRetopoAlgo_SpanningTree& tree = grid.tree;
    KRArray<int> group{6, 18};
    tree.inputVertices = KRArray<int>{6, 18};
    tree.vertexGroups.push_back(KRStaticArray<int>(group.begin(), group.end()));
    tree.blockBorderVertices = true;
    tree.computeSpanningTree_MSpT();
    // The group only joins existing seeds: one component, no meta edge.
    EXPECT_TRUE(tree.metaEdgeCost.empty());
    EXPECT_EQ(tree.treeEdgeFlags.getNumberOfBitSet(), 0);
    // The two regions do meet, so the missing meta edge comes from the group and not from a lack
    // of joining edges.
    EXPECT_FALSE(tree.adjCost.empty());
    // Vertex 0 is a corner of the grid and stays at -1, the mark of an unreached vertex. Vertex 12
    // is (2, 2), midway between the seeds (1, 1) and (3, 3), and belongs to source 0.
    EXPECT_EQ(tree.vertexSource[0], -1);
    EXPECT_EQ(tree.vertexSource[12], 0);

    // Pairs are stored with the smaller index first, so the array becomes 2, 5, 3, 7. The lookup
    // accepts either order and returns the position of the pair, not of the number: 7, 3 is pair
    // 1, while 2 and 3 are both present but form no pair.
    KRArray<int> pairs;
    ARA_pushEdge(pairs, 5, 2);
    ARA_pushEdge(pairs, 3, 7);
    EXPECT_EQ(pairs[0], 2);
    EXPECT_EQ(ARA_findEdge(pairs, 7, 3), 1);
    EXPECT_EQ(ARA_findEdge(pairs, 2, 3), -1);
}

TEST(KRSpanningTree, MetaAdjacenciesInvertTheTree) {
    GridTree grid(5);
    const KRMeshTopoCache& topo = grid.topo();
    KRAutoRetopoAlgo_SpanningTree& tree = grid.tree;
    tree.inputVertices = KRArray<int>{7, 10, 28};
    tree.computeSpanningTree_MSpT();
    // Inverts the paths found by computeSpanningTree_MSpT, so it has to come after it.
    tree.buildMetaAdjacencies(true);
    ASSERT_EQ(tree.nodeToMetaEdges.getNumBlocs(), tree.nodeVertex.size());
    for (int n = 0; n < tree.nodeVertex.size(); ++n) {
        EXPECT_EQ(tree.vertexToNode[tree.nodeVertex[n]], n);
        // No node may be left without a meta edge, since the tree joins all three seeds.
        EXPECT_GE(tree.nodeToMetaEdges.getBlocSize(n), 1);
    }
    for (int e = 0; e < topo.numEdges; ++e) {
        EXPECT_EQ(tree.edgeToMetaEdges.getBlocSize(e) > 0, tree.treeEdgeFlags.getBit(e)) << e;
    }
    tree.updatePossibleMetaEdges_ConnectingEdgePath_DEBUG();
    // Three seeds can meet in up to three adjacent pairs, of which the tree takes two. A negative
    // adjMetaEdge marks a pair it did not take, which has no meta edge path to compare with.
    for (int p = 0; p < tree.adjMetaEdge.size(); ++p) {
        if (tree.adjMetaEdge[p] >= 0) {
            EXPECT_TRUE(tree.adjPaths[p] == tree.metaEdgePaths[tree.adjMetaEdge[p]]);
        }
    }
}

TEST(KRUVCutting, ClosedSurfacesAreCutIntoDisks) {
    struct Case {
        const char* name;
        std::unique_ptr<KRMesh> mesh;
        float baseTEL;
        // The expected number of singular vertices, or -1 to leave it unchecked. The cube has 8,
        // one per corner: each corner lacks a quarter turn, and 8 quarters make the two full turns
        // of a closed surface of genus 0.
        int singularities;
        // The field of the rounding rounds: on the sphere of rings and
        // segments the global solve puts a whole turn at each pole, whose
        // jumps compose to the identity, and this check counts quarter
        // turns only.
        bool rounding;
    };
    auto sphere = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*sphere, 10, 20, 1.0f);
    Case cases[] = {{"sphere", std::move(sphere), 0.3f, -1, true},
                    {"cube", cube(4), 0.25f, 8, false},
                    {"torus", torus(32, 12, 2.0f, 0.7f), 0.4f, 0, false},
                    {"two-hole board", holedBoard({"#####", "#.#.#", "#####"}), 1.0f, -1, false}};
    // A non-const reference, because each mesh is moved out of its case into the PartRun.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartRun run(std::move(c.mesh), c.baseTEL);
        run.algo.crossFieldOptions.smoothVFGlobalSolve = !c.rounding;
        solveField(run);
        if (c.singularities >= 0) {
            EXPECT_EQ(run.part->singularVertices.size(), c.singularities);
        }
        ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
        expectDisks(run.mesh());
        expectUncutJumpsAreWhole(*run.part);
        expectJumpsComposeToIdentity(*run.part);
    }
}

TEST(KRUVCutting, TorusWithoutSingularitiesIsCutByTheGenusLoopsAlone) {
    PartRun run(torus(24, 10, 2.0f, 0.7f), 0.4f);
    setFlatField(run);
    ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
    expectDisks(run.mesh());
    EXPECT_FALSE(run.part->genusCutEdges.empty());
    // With neither singular vertices nor borders there is nothing for the tree to join, so the
    // genus loops must account for the whole cut.
    EXPECT_EQ(run.part->genusCutEdgeFlags.getNumberOfBitSet(), run.part->cutEdgeList.size());
}

TEST(KRUVCutting, OpenBordersAreJoinedByTheTree) {
    PartRun run(cylinder(16, 6, 1.0f, 2.0f), 0.3f);
    setFlatField(run);
    ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
    // The tube has Euler characteristic 0 and two border loops. A path of k edges from one border
    // to the other doubles k + 1 vertices and k edges, which gives characteristic 1 and a single
    // loop.
    expectDisks(run.mesh());
    EXPECT_TRUE(run.part->genusCutEdges.empty());
    EXPECT_FALSE(run.part->cutEdgeList.empty());
}

TEST(KRUVCutting, SingularVerticesOfBothSignsAreOpenedOntoTheBorder) {
    auto mesh = KRAutoRetopoTestSupport::triangleGrid(8, 8, 1.0f, KRVec3f(0, 0, 0));
    PartRun run(std::move(mesh), 1.0f);
    // (2, 2) and (6, 5): one singular vertex of each sign, the second with a
    // star of cut edges.
    setFlatField(run, KRArray<int>{20, 51});
    // Overrides the index 1 and flag 0 that setFlatField gives to each singular vertex, so this
    // must follow that call.
    run.part->singularVertexIndex = KRArray<int>{1, 3};
    run.part->singularVertexFlags = KRArray<unsigned char>{0, 1};
    ASSERT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
    expectDisks(run.mesh());
    const KRMeshTopoCache& topo = *run.mesh().getTopoCache(true);
    for (const int v : {20, 51}) {
        int cut = 0;
        for (const int e : topo.v2e.getBloc(v)) {
            cut += run.part->cutEdges.getBit(e) ? 1 : 0;
        }
        // One cut edge ending at a vertex is enough to put it on the UV border. The second vertex
        // has flag 1 and must have at least two.
        EXPECT_GE(cut, v == 51 ? 2 : 1) << v;
    }
}

TEST(KRUVCutting, RootTrianglesKeepTheirEdgesInTheDualTreeComplement) {
    // Two separate triangles: each is a root of its own search, its own
    // parent. No edge of theirs is a dual-tree edge, so none may be removed
    // but the border edges.
    auto mesh = KRAutoRetopoTestSupport::triangleMesh(
        KRArray<KRVec3f>{KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0, 1, 0), KRVec3f(1, 1, 0)},
        KRArray<int>{0, 1, 2, 2, 1, 3});
    const KRMeshTopoCache& topo = *mesh->getTopoCache(true);
    KRBoolArray flags;
    // The array gives the parent of each face, and a face that is its own parent is a root. Of the
    // five edges the four border ones are cleared, which leaves only the shared one set.
    KRAutoRetopoAlgo::buildDualSpanningTreeEdgeFlags(flags, topo, KRArray<int>{0, 1});
    const int shared = topo.findEdgeFrom2Faces(0, 1);
    ASSERT_GE(shared, 0);
    EXPECT_TRUE(flags.getBit(shared));
    EXPECT_EQ(flags.getNumberOfBitSet(), 1);
    // A face whose parent is the other face removes the shared edge.
    KRAutoRetopoAlgo::buildDualSpanningTreeEdgeFlags(flags, topo, KRArray<int>{0, 0});
    // Face 1 now hangs from face 0 across the shared edge. The count of zero also shows that the
    // flags are rebuilt on each call, since the previous call had left that bit set.
    EXPECT_EQ(flags.getNumberOfBitSet(), 0);
}

TEST(KRUVCutting, TheGradientChoiceFollowsThePeriodJumpsAcrossUncutEdges) {
    auto mesh = KRAutoRetopoTestSupport::triangleGrid(3, 3, 1.0f, KRVec3f(0, 0, 0));
    PartRun run(std::move(mesh), 1.0f);
    setFlatField(run);
    ARA_SubMeshData& part = *run.part;
    const KRMeshTopoCache& topo = *run.mesh().getTopoCache(true);
    // Jumps of a field without singularity: differences of a per-triangle
    // number of quarter turns.
    for (int e = 0; e < topo.numEdges; ++e) {
        if (topo.e2c.getBlocSize(e) == 2) {
            // The quarter turns of a triangle are its index modulo 3, and a corner divided by 3 is
            // its triangle. Between triangles 4 and 5 the jump is 2 - 1 = 1. Around a vertex these
            // differences cancel out, so no singularity arises.
            part.edgePeriodJumps[e] = (topo.e2c.getBloc(e)[1] / 3) % 3 - (topo.e2c.getBloc(e)[0] / 3) % 3;
        }
    }
    // With nothing cut, the choice must absorb the jump of every interior edge.
    part.cutEdges.resize(topo.numEdges, false);
    ASSERT_EQ(run.algo.calcUVs_chooseVFForGrad(part), KRPartOutcome::kDone);
    // Reads the choice made just before, so the order of the two calls matters.
    run.algo.calcUVs_calcEdgeJumpsForGradU(part);
    expectUncutJumpsAreWhole(part);
    for (int t = 0; t < part.triGradUChoice.size(); ++t) {
        EXPECT_GE(part.triGradUChoice[t], 0);
        EXPECT_LE(part.triGradUChoice[t], 3);
        // An orthonormal frame: grad U is (cos, sin) of the chosen angle.
        const double a = part.triGradUChoice[t] * M_PI / 2 + part.triFieldAngles[t];
        // The comparison with plain cos and sin relies on reference directions along +x on this
        // flat grid. With a zero field angle, choice 1 gives grad U = (0, 1) and grad V an x of
        // -1.
        EXPECT_NEAR(part.triGradUDir[t].x, std::cos(a), 1e-5);
        EXPECT_NEAR(part.triGradUDir[t].y, std::sin(a), 1e-5);
        EXPECT_NEAR(part.triGradVDir[t].x, -std::sin(a), 1e-5);
    }
    part.edgePeriodJumps.clear();
    // Without period jumps a choice cannot be carried from one triangle to the next, which is
    // reported as a missing input.
    EXPECT_EQ(run.algo.calcUVs_chooseVFForGrad(part), KRPartOutcome::kMissingInput);
}

TEST(KRUVCutting, ConstrainedEdgeUsesFollowTheCloserGradient) {
    auto mesh = KRAutoRetopoTestSupport::triangleGrid(2, 2, 1.0f, KRVec3f(0, 0, 0));
    PartRun run(std::move(mesh), 1.0f);
    setFlatField(run);
    run.algo.followBorders = true;
    ARA_SubMeshData& part = *run.part;
    part.cutEdges.resize(run.mesh().getTopoCache(true)->numEdges, false);
    // Field angles that turn every frame onto x: grad U along x.
    for (int t = 0; t < part.triFieldAngles.size(); ++t) {
        // The dot products of the x axis with the two frame directions are their x components, so
        // this equals fieldAngleAlong for d = (1, 0, 0).
        part.triFieldAngles[t] = std::atan2(part.triRefDirsOrtho[t].x, part.triRefDirs[t].x);
    }
    run.algo.calcUVs_chooseVFForGrad(part);
    run.algo.calcUVs_updateEdgeUseFollowsVFForGradU(part, 0);
    const KRMesh& m = run.mesh();
    const KRMeshTopoCache& topo = *m.getTopoCache(true);
    // The border of a 2 x 2 grid has two edges on each of its four sides.
    EXPECT_EQ(part.constrainedEdges.size(), 8);
    for (const int e : part.constrainedEdges) {
        EXPECT_EQ(part.constrainedEdgeFlags[e], 2);
        const int c = topo.e2c.getBloc(e)[0];
        // Steps to the next corner within the same triangle: for c = 5 it is 3 * 1 + 6 % 3 = 3.
        const KRVec3f d = m.getPositions()[m.getCornerIndices()[3 * (c / 3) + (c + 1) % 3]] -
                          m.getPositions()[m.getCornerIndices()[c]];
        // The bit is indexed by corner, that is by one use of an edge, and not by edge. Border
        // edges along x follow grad U, those along y do not.
        EXPECT_EQ(part.edgeUseFollowsGradU.getBit(c), std::fabs(d.x) > std::fabs(d.y)) << e;
    }
}

TEST(KRUVCutting, TheMirroredHalfTakesTheMirrorImageOfTheCut) {
    auto cut = cutSymmetricCube();
    PartRun& run = *cut;
    ARA_SubMeshData& part = *run.part;
    ASSERT_TRUE(part.symInfoValid);
    ASSERT_GT(part.symmetrySkipTriCount, 0);
    EXPECT_EQ(2 * part.symmetrySkipTriCount, run.mesh().getNumCorners() / 3);
    const KRMeshSymmetryCache& sym = *run.mesh().getSymmetryCache(true);
    const KRMeshTopoCache& topo = *run.mesh().getTopoCache(true);
    const auto bothSkipped = [&](int e) {
        // Reading uses[1] needs no size check here, as the cube is closed and each edge has two
        // faces.
        const KRStaticArray<const int> uses = topo.e2c.getBloc(e);
        return part.symmetrySkipTris.getBit(uses[0] / 3) && part.symmetrySkipTris.getBit(uses[1] / 3);
    };
    int mirroredCuts = 0;
    for (int e = 0; e < topo.numEdges; ++e) {
        // Edges with a face in each half are left out; only cuts wholly inside the skipped half
        // are compared with their mirror edge.
        if (part.cutEdges.getBit(e) && bothSkipped(e)) {
            ++mirroredCuts;
            EXPECT_TRUE(part.cutEdges.getBit(sym.getSymEdgesInd()[e])) << e;
        }
    }
    // Without this the loop above could pass having compared nothing.
    EXPECT_GT(mirroredCuts, 0);
    for (int t = 0; t < part.triGradUChoice.size(); ++t) {
        if (part.symmetrySkipTris.getBit(t)) {
            // The mirror reverses the sense of turning, so the choice is subtracted from a half
            // turn: 0 pairs with 2, and 1 with 1. The equality is exact and not modulo 4, so a
            // choice of 3 would pair with -1.
            EXPECT_EQ(part.triGradUChoice[t], 2 - part.triGradUChoice[sym.getSymFacesInd()[t]]) << t;
        }
    }
    expectDisks(run.mesh());
}

TEST(KRUVCutting, ANarrowSectorBetweenSameDirectionBorderEdgesGetsOneExtraCut) {
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        PartRun run(sixtyDegreeWedge(), 0.5f);
        // The border edges at the apex lie at 0 and 60 degrees, each 30 degrees from the field and
        // 60 from its perpendicular, so both count as running along +U.
        setWedgeField(run);
        ARA_SubMeshData& part = *run.part;
        run.algo.followBorders = follow;
        ASSERT_EQ(run.algo.computeUVCutting(part), KRPartOutcome::kDone);
        if (!follow) {
            EXPECT_TRUE(part.extraCutEdges.empty());
            EXPECT_TRUE(part.partialPoleVertices.empty());
            continue;
        }
        const KRMeshTopoCache& topo = *run.mesh().getTopoCache(true);
        // Vertices 1 to 4 form the inner ring at 0, 20, 40 and 60 degrees, so the apex has two
        // inner edges, to 2 and to 3, each 10 degrees off the field. The one to vertex 2 is
        // expected.
        const int inner = KRMeshTopoCache::findEdgeFrom2Vertices(0, 2, topo.edges, topo.v2e);
        ASSERT_EQ(part.extraCutEdges.size(), 1);
        EXPECT_EQ(part.extraCutEdges[0], inner);
        EXPECT_EQ(part.partialPoleVertices.size(), 1);
        EXPECT_EQ(part.partialPoleVertices[0], 0);
        // The second pass cuts it and seeds the tree at the apex.
        EXPECT_TRUE(part.cutEdges.getBit(inner));
        expectDisks(run.mesh());
    }
}

TEST(KRUVCutting, TheEarlierGenusCutOpensHandlesOnAnyTopology) {
    auto sphere = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*sphere, 6, 12, 1.0f);
    KRBoolArray flags;
    EXPECT_EQ(KRAutoRetopoAlgo::buildGenusReductionCuttingEdges(flags, *sphere, nullptr, nullptr), 0);
    EXPECT_EQ(flags.getNumberOfBitSet(), 0);

    auto ring = torus(16, 8, 2.0f, 0.7f);
    // The result is 0 here too, although edges get flagged, so it is no count of cuts; the seams
    // are read from the flags.
    EXPECT_EQ(KRAutoRetopoAlgo::buildGenusReductionCuttingEdges(flags, *ring, nullptr, nullptr), 0);
    KRArray<int> seams;
    flags.getIndicesSet(seams);
    ASSERT_FALSE(seams.empty());
    KRUVCutServer::partUVs(*ring);
    // Flagged edges alone leave the mesh closed. The seams have to be turned into UVs before
    // expectDisks, which looks at the UV topology.
    KRMeshUVTopoAlgo::generateUVsFromSeams(*ring, seams, &flags, 1);
    expectDisks(*ring);
}

TEST(KRUVCutting, AnAbortRequestEndsThePhase) {
    PartRun run(torus(12, 6, 2.0f, 0.7f), 0.5f);
    setFlatField(run);
    run.algo.progressBar->askAbort();
    EXPECT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kAborted);
    // Clears the request so that the same part can go through the phase again, this time to its
    // end.
    run.algo.progressBar->reset(false);
    EXPECT_EQ(run.algo.computeUVCutting(*run.part), KRPartOutcome::kDone);
}

TEST(KRSpanningTree, TheCheapestJoiningEdgeWinsAndTheLowestIndexAmongEqualCosts) {
    GridTree grid(4);
    const KRMeshTopoCache& topo = grid.topo();
    KRAutoRetopoAlgo_SpanningTree& tree = grid.tree;
    tree.inputVertices = KRArray<int>{0, 24};
    tree.computeSpanningTree_MSpT();
    ASSERT_EQ(tree.adjCost.size(), 1);
    float best = std::numeric_limits<float>::max();
    int bestEdge = -1;
    for (int e = 0; e < topo.numEdges; ++e) {
        const int p = topo.edges[2 * e];
        const int q = topo.edges[2 * e + 1];
        // An edge joins the two regions when its ends were reached from different sources; the
        // test for -1 leaves out unreached vertices.
        if (tree.vertexSource[p] >= 0 && tree.vertexSource[q] >= 0 && tree.vertexSource[p] != tree.vertexSource[q]) {
            const float cost = tree.vertexDist[p] + tree.vertexDist[q] + 1.0f;
            // The strict comparison keeps the first edge found among equal costs, and edges are
            // visited by rising index.
            if (cost < best) {
                best = cost;
                bestEdge = e;
            }
        }
    }
    EXPECT_EQ(tree.adjBestEdge[0], bestEdge);
    EXPECT_FLOAT_EQ(tree.adjCost[0], best);
    // All weights are 1, so the cost is also the number of edges on the path: ends at distances 1
    // and 2 give 1 + 2 + 1 = 4 edges.
    EXPECT_EQ(tree.metaEdgePaths[0].size(), static_cast<long long>(best));
}

TEST(KRUVCutting, UserCurveOfATriangleFromItsVertexSeeds) {
    PartRun run(KRAutoRetopoTestSupport::triangleGrid(1, 1, 1.0f, KRVec3f(0, 0, 0)), 1.0f);
    KRCurvatureDirAlgo& local = run.local();
    // Maps a seed index to its curve: seeds 0, 1 and 2 belong to curves 4, 5 and 6.
    local.userCurveSeedCurve = KRArray<int>{4, 5, 6};
    const KRArray<int> corners{0, 1, 2};
    struct Case {
        // A curve is expected when two corners share the same seed: 0, 1, 0 gives curve 4. Three
        // different seeds, a single seeded corner, or corners that agree only on -1 give none.
        KRArray<int> seeds;
        int curve;
    } cases[] = {{{0, 1, 0}, 4},  {{0, 0, 1}, 4},    {{1, 0, 0}, 4},    {{-1, 1, 1}, 5},
                 {{0, 1, 2}, -1}, {{0, -1, -1}, -1}, {{-1, -1, -1}, -1}};
    for (const Case& c : cases) {
        local.userCurveVtxSeed = c.seeds;
        // The 1 x 1 grid has four vertices and a case lists three seeds, so the last vertex is
        // marked as unseeded.
        local.userCurveVtxSeed.push_back(-1);
        EXPECT_EQ(run.algo.getUserCurveIndexFromTri(*run.part, 0, corners), c.curve);
    }
}

// An interpolating curve is constrained along the chain of part vertices the
// cut along it left, not along the items of its form on the working mesh
// (faces there, for points inside faces), whose indices name no part vertex.
TEST(KRUVCutting, InterpolatingCurvesConstrainTheirChainOnThePart) {
    PartRun run(KRAutoRetopoTestSupport::triangleGrid(2, 2, 1.0f, KRVec3f(0, 0, 0)), 1.0f);
    ARA_SubMeshData& part = *run.part;
    KRCountedPtr<KRAutoRetopoCurv> curve(new KRAutoRetopoCurv());
    curve->curve.type = 2;
    KRCutMeshCurvesCache& forms = curve->inputMeshCache;
    // Read as vertices, the indices 0, 1 and 2 would be the bottom row of the grid and would yield
    // real edges, so using the wrong form shows up as wrong edges.
    forms.curveOnInputMesh.items = {KRTopoItem{kKRTopoItemFace, 0}, KRTopoItem{kKRTopoItemFace, 1},
                                    KRTopoItem{kKRTopoItemFace, 2}};
    // Both forms are marked valid, so the right one has to be chosen and is not merely the only
    // one available.
    forms.curveOnInputMeshValid = true;
    // The column x = 1 of the grid: vertices 1, 4 and 7.
    forms.approxCurveOnOutputMesh.items = {KRTopoItem{kKRTopoItemVertex, 1}, KRTopoItem{kKRTopoItemVertex, 4},
                                           KRTopoItem{kKRTopoItemVertex, 7}};
    forms.approxCurveValid = true;
    part.curves.push_back(curve);
    const KRMeshTopoCache& topo = *run.mesh().getTopoCache(true);
    // Called on its own, the step needs the flags sized to one entry per edge beforehand.
    part.constrainedEdgeFlags.resize(topo.numEdges, 0);

    run.algo.collectConstrainedEdges_forInterpCurves(part);
    // Listed in the order of the chain, since the arrays are compared element by element.
    const KRArray<int> expected{KRMeshTopoCache::findEdgeFrom2Vertices(1, 4, topo.edges, topo.v2e),
                                KRMeshTopoCache::findEdgeFrom2Vertices(4, 7, topo.edges, topo.v2e)};
    EXPECT_EQ(part.constrainedEdges, expected);
    for (const int e : expected) {
        EXPECT_EQ(part.constrainedEdgeFlags[e], 2);
    }
}
