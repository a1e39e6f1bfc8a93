/*
 * Tests the search for butterfly vertices, whose faces form several fans not joined through an
 * edge of just two faces, and the split that gives each further fan a vertex of its own. The split
 * changes the mesh in place, appends the new vertices after the old ones and lists in the same
 * order the vertex each came from. The tests use that list to check positions and the order of
 * splitting, and also cover the filter, a borrowed position array and the maps.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"

#include <gtest/gtest.h>

namespace {

KRMeshTopoAlgo::SplitButterflyOptions optionsWith(const KRBoolArray* filter) {
    // The last field starts empty; the split fills it with one source for each new vertex.
    return KRMeshTopoAlgo::SplitButterflyOptions{true, filter, {}};
}

// Every vertex created from the vertex count on stands where its source does.
void expectNewVerticesAtTheirSources(const KRMesh& mesh, int oldCount, const KRArray<int>& sources) {
    // A mismatch ends this helper but not the calling test, and keeps the loop below from reading
    // past the positions.
    ASSERT_EQ(oldCount + sources.size(), mesh.getNumVertices());
    for (long long i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(mesh.getPositions()[sources[i]], mesh.getPositions()[oldCount + i]) << "new vertex " << i;
    }
}

// Three quads on the edge 0-1: quads 0 and 1 also share the edge 0-3, quads
// 0 and 2 the edge 1-2. Both ends of 0-1 are butterfly vertices with three
// corners; once 0 is split, the faces around 1 form one fan.
std::unique_ptr<KRMesh> makeBookWhoseSecondEndHeals() {
    auto mesh = std::make_unique<KRMesh>();
    // At vertex 0 quads 0 and 1 hold together through 0-3, while quad 2 is a fan of its own and
    // becomes (2, 1, 6, 5). The edge 0-1 then has two quads, and at vertex 1 quad 1 joins quad 0
    // through it.
    KRMeshTestFixtures::setMesh(
        *mesh,
        {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(1, 1, 0), KRVec3f(0, 1, 0), KRVec3f(0, -1, 0), KRVec3f(0, 0, 1)},
        {0, 4, 8, 12}, {0, 1, 2, 3, 1, 0, 3, 4, 2, 1, 0, 5}, kKRQuadMeshType);
    return mesh;
}

}  // namespace

TEST(KRMeshTopoAlgoButterfliesTest, ButterflyQueries) {
    auto cones = KRMeshTopologyFixtures::makeConesSharingApex(2);
    EXPECT_TRUE(KRMeshTopoAlgo::isButterflyVertex(*cones, 0, false));
    // A rim vertex lies in two faces of one cone that share an edge, so it has a single fan.
    EXPECT_FALSE(KRMeshTopoAlgo::isButterflyVertex(*cones, 1, false));
    EXPECT_TRUE(KRMeshTopoAlgo::hasButterflyVertices(*cones, false));
    KRArray<int> found = {99};
    KRMeshTopoAlgo::getButterflyVertices(found, *cones, false);
    EXPECT_EQ(KRArray<int>({99, 0}), found) << "appended after what the list held";

    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_FALSE(KRMeshTopoAlgo::hasButterflyVertices(*cube, false));
    auto withUnused = KRMeshTestFixtures::makeWithUnusedVertex();
    // Vertex 4 has no face and so no fan to split off.
    EXPECT_FALSE(KRMeshTopoAlgo::isButterflyVertex(*withUnused, 4, false));
}

TEST(KRMeshTopoAlgoButterfliesTest, SplitGivesEveryExtraFanAVertexAtTheSamePlace) {
    for (int cones : {2, 3}) {
        auto mesh = KRMeshTopologyFixtures::makeConesSharingApex(cones);
        const int before = mesh->getNumVertices();
        KRMeshTopoAlgo::SplitButterflyOptions options = optionsWith(nullptr);
        // One cone keeps the apex, so 2 cones give 1 new vertex and 3 cones give 2.
        EXPECT_EQ(cones - 1, KRMeshTopoAlgo::splitButterflyVertices(*mesh, options));
        EXPECT_EQ(KRArray<int>(cones - 1, 0), options.sourceVertices);
        expectNewVerticesAtTheirSources(*mesh, before, options.sourceVertices);
        EXPECT_TRUE(validateConnectivity(*mesh));
        EXPECT_EQ(0, mesh->getCornerIndices()[0]) << "the cone of the apex's first corner keeps the apex";
        // Corner 9 is the first of the fourth triangle, where the second cone starts; it takes the
        // first new vertex, whose number is the old count.
        EXPECT_EQ(before, mesh->getCornerIndices()[9]);
        EXPECT_FALSE(KRMeshTopoAlgo::hasButterflyVertices(*mesh, false));
    }
}

TEST(KRMeshTopoAlgoButterfliesTest, HeavierEndOfANonManifoldEdgeIsSplitFirst) {
    // Three triangles on the edge 0-1 and a fourth on the edge 1-2: vertex 1
    // has more corners, so it is split in the first pass, 0 in the second.
    auto mesh = std::make_unique<KRMesh>();
    // At vertex 1 triangles 0 and 3 form one fan, 1 and 2 a fan each, so it gets two new vertices.
    // The three triangles on 0-1 then meet only at vertex 0, which gets two more: four in all.
    KRMeshTestFixtures::setMesh(*mesh,
                                {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 1, 0), KRVec3f(0.5f, -1, 0),
                                 KRVec3f(0.5f, 0, 1), KRVec3f(1, 1, 0)},
                                {0, 3, 6, 9, 12}, {0, 1, 2, 1, 0, 3, 0, 1, 4, 2, 1, 5}, kKRTriMeshType);
    KRMeshTopoAlgo::SplitButterflyOptions options = optionsWith(nullptr);
    EXPECT_EQ(4, KRMeshTopoAlgo::splitButterflyVertices(*mesh, options));
    EXPECT_EQ(KRArray<int>({1, 1, 0, 0}), options.sourceVertices);
    expectNewVerticesAtTheirSources(*mesh, 6, options.sourceVertices);
    EXPECT_TRUE(validateConnectivity(*mesh));
    EXPECT_FALSE(KRMeshTopoAlgo::hasButterflyVertices(*mesh, false));
}

TEST(KRMeshTopoAlgoButterfliesTest, HeldBackEndIsSplitOnlyWhileStillAButterfly) {
    auto twoPasses = makeBookWhoseSecondEndHeals();
    KRMeshTopoAlgo::SplitButterflyOptions options = optionsWith(nullptr);
    // This old entry must vanish: the split replaces the list, whereas getButterflyVertices
    // appends to its own.
    options.sourceVertices = {7};
    EXPECT_EQ(1, KRMeshTopoAlgo::splitButterflyVertices(*twoPasses, options));
    // Both ends have three corners; vertex 0 goes first, and vertex 1 is then found whole and left
    // alone.
    EXPECT_EQ(KRArray<int>({0}), options.sourceVertices);
    EXPECT_TRUE(validateConnectivity(*twoPasses));
    EXPECT_FALSE(KRMeshTopoAlgo::hasButterflyVertices(*twoPasses, false));

    // The one-pass form plans both ends on the unsplit faces.
    auto onePass = makeBookWhoseSecondEndHeals();
    KRArray<int> sources;
    KRMeshTopoAlgo::SplitButterflyOptions simple = optionsWith(nullptr);
    // Vertex 1 is split too, since quad 1 counts as a separate fan there while 0-1 still has three
    // quads.
    EXPECT_EQ(2, KRMeshTopoAlgo::splitButterflyVertices_simple(sources, *onePass, simple));
    EXPECT_EQ(KRArray<int>({0, 1}), sources);
    EXPECT_TRUE(simple.sourceVertices.empty());
    EXPECT_TRUE(validateConnectivity(*onePass));
}

TEST(KRMeshTopoAlgoButterfliesTest, FilterLimitsTheSplitAndNothingToSplitChangesNothing) {
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    KRBoolArray onlyZero(5, false);
    onlyZero.setBit(0);
    KRMeshTopoAlgo::SplitButterflyOptions options = optionsWith(&onlyZero);
    // Parting the three triangles at vertex 0 takes two new vertices, but they still meet at
    // vertex 1.
    EXPECT_EQ(2, KRMeshTopoAlgo::splitButterflyVertices(*fan, options));
    EXPECT_EQ(KRArray<int>({0, 0}), options.sourceVertices);
    EXPECT_TRUE(KRMeshTopoAlgo::isButterflyVertex(*fan, 1, false)) << "not a candidate";
    EXPECT_TRUE(validateConnectivity(*fan));

    auto cube = KRMeshTestFixtures::makeCube();
    const KRArray<int> corners = cube->getCornerIndices();
    KRArray<int> sources;
    KRMeshTopoAlgo::SplitButterflyOptions all = optionsWith(nullptr);
    EXPECT_EQ(0, KRMeshTopoAlgo::splitButterflyVertices_simple(sources, *cube, all));
    EXPECT_EQ(0, KRMeshTopoAlgo::splitButterflyVertices(*cube, all));
    EXPECT_TRUE(sources.empty());
    EXPECT_EQ(corners, cube->getCornerIndices());
    EXPECT_EQ(8, cube->getNumVertices());
}

TEST(KRMeshTopoAlgoButterfliesTest, SplitNeverWritesAnOutsidePositionArray) {
    auto mesh = KRMeshTopologyFixtures::makeConesSharingApex(2);
    const KRArray<KRVec3f> outside = mesh->getVerticesArray();
    mesh->setExternalVerticesConstPtr(&outside);
    KRMeshTopoAlgo::SplitButterflyOptions options = optionsWith(nullptr);
    EXPECT_EQ(1, KRMeshTopoAlgo::splitButterflyVertices(*mesh, options));
    EXPECT_EQ(7, outside.size());
    // To add an eighth vertex the mesh has to leave the borrowed array for one of its own, and the
    // borrowed one keeps its 7.
    EXPECT_FALSE(mesh->isExternalVertices());
    expectNewVerticesAtTheirSources(*mesh, 7, options.sourceVertices);
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRMeshTopoAlgoButterfliesTest, MapsFollowTheSplit) {
    auto mesh = KRMeshTopologyFixtures::makeConesSharingApex(2);
    KRMeshMaps& maps = mesh->getMeshMapsForModif();
    KRArray<int> vertexValues = {10, 11, 12, 13, 14, 15, 16};
    maps.easySwapMap_internal(KRStringC("values"), vertexValues, KRMeshMapBase::kTargetVertex, nullptr);
    KRArray<int> faceValues = {0, 1, 2, 3, 4, 5};
    maps.easySwapMap_internal(KRStringC("faces"), faceValues, KRMeshMapBase::kTargetFace, nullptr);
    // There are 18 corners for 6 triangles. Corner 9 is one of those whose vertex the split
    // replaces, so the flag must stay with the corner and not with the vertex.
    KRBoolArray hardUses(18, false);
    hardUses.setBit(9);
    maps.swapHardEdges(hardUses, KRMeshMapBase::kTargetEdgeUse);

    KRMeshTopoAlgo::SplitButterflyOptions options = optionsWith(nullptr);
    ASSERT_EQ(1, KRMeshTopoAlgo::splitButterflyVertices(*mesh, options));
    const KRArray<int>* values = maps.getMapArray<int>(KRStringC("values"));
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(KRArray<int>({10, 11, 12, 13, 14, 15, 16, 10}), *values) << "the new vertex takes its source's value";
    ASSERT_NE(nullptr, maps.getMapArray<int>(KRStringC("faces")));
    const KRBoolArray* uses = maps.getHardEdges_AsEdgeUse(false);
    ASSERT_NE(nullptr, uses);
    EXPECT_EQ(18, uses->size());
    EXPECT_TRUE(uses->getBit(9)) << "the corners keep their numbers";
}
