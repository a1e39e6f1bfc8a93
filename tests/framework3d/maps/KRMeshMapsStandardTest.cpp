/*
 * Checks the maps that have a fixed role on a mesh, using a small grid. Hard edges can be stored
 * in two forms, one flag for each edge (target 5) or one for each use of an edge by a face corner
 * (target 7), and the first group follows the conversions between them and the rules for keeping
 * one or both. Its fixture builds the topology cache first, because the tests find their flags
 * through the edge-to-corner table. The second group covers face maps, visibility, boolean maps
 * found by id, triangulation flags and the queries about what is displayed.
 */
#include "KRMeshMapsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

namespace {

// The 2 x 2 grid: 9 vertices, 4 quads, 16 corners, 12 edges of which 8 lie on
// the border (one use each) and 4 inside (two uses each).
class KRMeshMapsHardEdgesTest : public ::testing::Test {
protected:
    // Asks for the topology cache to be built, which use() relies on later when it asks for it
    // without building. The loop keeps the first inner and the first border edge it meets, and the
    // asserts stop a test from running with an index of -1.
    void SetUp() override {
        m_mesh = KRMeshTestFixtures::makeGridWithBorder();
        const KRMeshTopoCache* cache = m_mesh->getTopoCache(true);
        ASSERT_EQ(cache->numEdges, 12);
        for (int e = 0; e < cache->numEdges; ++e) {
            if (cache->e2c.getBlocSize(e) == 2 && m_inner < 0) {
                m_inner = e;
            } else if (cache->e2c.getBlocSize(e) == 1 && m_border < 0) {
                m_border = e;
            }
        }
        ASSERT_GE(m_inner, 0);
        ASSERT_GE(m_border, 0);
    }

    KRMesh& mesh() { return *m_mesh; }
    KRMeshMaps& maps() { return m_mesh->getMeshMapsForModif(); }
    int innerEdge() const { return m_inner; }
    int borderEdge() const { return m_border; }
    // Returns the corner that is the given use of an edge, which is also its index in the 16 use
    // flags. Side 1 exists for inner edges but not for border edges, whose block has a single
    // entry.
    int use(int edge, int side) const { return m_mesh->getTopoCache(false)->e2c.getBloc(edge)[side]; }

    // Edge flags with the listed edges set.
    static KRBoolArray edgeFlags(std::initializer_list<int> edges) {
        KRBoolArray flags(12, false);
        for (int e : edges) {
            flags.setBit(e);
        }
        return flags;
    }
    KRBoolArray useFlags(std::initializer_list<int> corners) const {
        KRBoolArray flags(16, false);
        for (int c : corners) {
            flags.setBit(c);
        }
        return flags;
    }
    // The flags go through a local array because the install swaps contents with its argument.
    // Installing one form leaves a stored map of the other form in place, so a test can set up
    // both.
    KRMeshBoolMap* installUses(std::initializer_list<int> corners) {
        KRBoolArray flags = useFlags(corners);
        return maps().easySwapBoolMap("hardedges", flags, 7, nullptr);
    }
    KRMeshBoolMap* installEdges(std::initializer_list<int> edges) {
        KRBoolArray flags = edgeFlags(edges);
        return maps().easySwapBoolMap("hardedges", flags, 5, nullptr);
    }

private:
    std::unique_ptr<KRMesh> m_mesh;
    int m_inner = -1;
    int m_border = -1;
};

TEST_F(KRMeshMapsHardEdgesTest, ReadingTheOtherFormConvertsOnlyWhenAsked) {
    installUses({use(innerEdge(), 0), use(borderEdge(), 0)});
    EXPECT_EQ(maps().getHardEdges_AsEdge(false), nullptr);
    KRBoolArray out;
    // This overload writes the converted flags into the caller's array and returns its address, so
    // the answer lives as long as that array and the container is left unchanged.
    const KRBoolArray* converted = maps().getHardEdges_AsEdge(out);
    ASSERT_EQ(converted, &out);
    EXPECT_EQ(digitsOf(out), digitsOf(edgeFlags({innerEdge(), borderEdge()})));
    EXPECT_EQ(maps().getNumMaps(), 1) << "the converting read into out adds nothing";

    // Passing true stores the converted form as a new map. The form it came from is kept, so both
    // are present from here on.
    const KRBoolArray* edges = maps().getHardEdges_AsEdge(true);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(digitsOf(*edges), digitsOf(edgeFlags({innerEdge(), borderEdge()})))
        << "an edge is hard when either of its uses is";
    EXPECT_NE(maps().getHardEdges_AsEdgeMap(false), nullptr);
    EXPECT_NE(maps().getHardEdges_AsEdgeUseMap(false), nullptr);
    EXPECT_EQ(maps().getHardEdges_AsEdge(out), edges) << "a stored form is answered as it is";
}

TEST_F(KRMeshMapsHardEdgesTest, EdgeFlagsConvertToBothUses) {
    installEdges({innerEdge(), borderEdge()});
    const KRBoolArray* uses = maps().getHardEdges_AsEdgeUse(true);
    ASSERT_NE(uses, nullptr);
    // Two hard edges become three flags, since the inner edge has two uses and the border edge has
    // one.
    EXPECT_EQ(digitsOf(*uses), digitsOf(useFlags({use(innerEdge(), 0), use(innerEdge(), 1), use(borderEdge(), 0)})));
    EXPECT_TRUE(maps().hasHardEdgesMap());
    EXPECT_TRUE(maps().hasSomeHardEdges());
}

TEST_F(KRMeshMapsHardEdgesTest, ConsolidationSetsBothSidesOfEveryHardEdge) {
    installUses({use(innerEdge(), 1)});
    // One flagged side is enough for the edge to count as hard, so the other side is set as well.
    // With false no per-edge map is left behind; with true, further down, the per-edge form is
    // stored too. The call fails when there are no hard edges or no mesh to work from.
    ASSERT_TRUE(maps().consolidateHardEdgesAsEdgeUseMap(false));
    EXPECT_EQ(digitsOf(*maps().getHardEdges_AsEdgeUse(false)),
              digitsOf(useFlags({use(innerEdge(), 0), use(innerEdge(), 1)})));
    EXPECT_EQ(maps().getHardEdges_AsEdgeMap(false), nullptr);
    ASSERT_TRUE(maps().consolidateHardEdgesAsEdgeUseMap(true));
    ASSERT_NE(maps().getHardEdges_AsEdgeMap(false), nullptr);
    EXPECT_EQ(digitsOf(*maps().getHardEdges_AsEdge(false)), digitsOf(edgeFlags({innerEdge()})));

    maps().clear();
    EXPECT_FALSE(maps().consolidateHardEdgesAsEdgeUseMap(true));
    KRMeshMaps ownerless;
    EXPECT_FALSE(ownerless.consolidateHardEdgesAsEdgeUseMap(true));
}

TEST_F(KRMeshMapsHardEdgesTest, KeepingOneFormMovesTheCurrentMap) {
    EXPECT_FALSE(maps().convertHardEdgesAsEdgeOnly());
    KRMeshBoolMap* uses = installUses({use(innerEdge(), 0)});
    maps().setCurrentMap(uses);
    // Converting removes the per-use map that was current, so the pointer in uses must not be
    // followed after this line. The selection moves to the map that replaces it, and the checks
    // look it up again.
    ASSERT_TRUE(maps().convertHardEdgesAsEdgeOnly());
    EXPECT_EQ(maps().getHardEdges_AsEdgeUseMap(false), nullptr);
    ASSERT_NE(maps().getHardEdges_AsEdgeMap(false), nullptr);
    EXPECT_EQ(maps().getCurrentMap(), maps().getHardEdges_AsEdgeMap(false));

    // The round trip is not exact: one flagged use became one hard edge, and that edge comes back
    // as two flagged uses.
    ASSERT_TRUE(maps().convertHardEdgesAsEdgeUseOnly());
    EXPECT_EQ(maps().getHardEdges_AsEdgeMap(false), nullptr);
    EXPECT_EQ(digitsOf(*maps().getHardEdges_AsEdgeUse(false)),
              digitsOf(useFlags({use(innerEdge(), 0), use(innerEdge(), 1)})));
}

TEST_F(KRMeshMapsHardEdgesTest, KeepingOneFormWithoutAMeshLosesNothing) {
    KRMeshMaps ownerless;
    auto* uses = new KRMeshBoolMap();
    uses->id = "hardedges";
    uses->target = 7;
    uses->values = useFlags({0});
    ownerless.addMap_internal(uses);
    // The conversion needs the mesh's edge table, which a container without an owner does not
    // have. It has to fail before the source map is removed, or the hard edges would be lost.
    EXPECT_FALSE(ownerless.convertHardEdgesAsEdgeOnly());
    EXPECT_EQ(ownerless.findBoolMap("hardedges", 7), uses) << "the only form of the hard edges stays";
    KRBoolArray out;
    EXPECT_EQ(ownerless.getHardEdges_AsEdge(out), nullptr);
}

TEST_F(KRMeshMapsHardEdgesTest, SwapHardEdgesKeepsASingleForm) {
    installEdges({innerEdge()});
    installUses({use(innerEdge(), 0)});
    KRBoolArray flags = useFlags({use(borderEdge(), 0)});
    // Both forms are stored at this point. The swap exchanges the per-use flags with the caller's
    // array and drops the per-edge map, which would otherwise describe different edges.
    ASSERT_TRUE(maps().swapHardEdges(flags, 7));
    EXPECT_EQ(maps().getHardEdges_AsEdgeMap(false), nullptr);
    EXPECT_EQ(digitsOf(*maps().getHardEdges_AsEdgeUse(false)), digitsOf(useFlags({use(borderEdge(), 0)})));
    EXPECT_EQ(digitsOf(flags), digitsOf(useFlags({use(innerEdge(), 0)}))) << "the previous flags come back";
    KRBoolArray other = edgeFlags({});
    // Target 6 is neither of the two hard edge forms, so the call is refused and the caller's 12
    // flags stay where they are.
    EXPECT_FALSE(maps().swapHardEdges(other, 6));
    EXPECT_EQ(other.size(), 12);
}

TEST_F(KRMeshMapsHardEdgesTest, RefusedHardEdgesLeaveTheOtherForm) {
    installUses({use(innerEdge(), 0)});
    KRBoolArray wrong(5, true);
    // Five flags cannot describe 12 edges. The size has to be tested before the per-use map is
    // removed, so that a refused swap changes nothing.
    EXPECT_FALSE(maps().swapHardEdges(wrong, 5));
    EXPECT_EQ(wrong.size(), 5);
    EXPECT_NE(maps().getHardEdges_AsEdgeUseMap(false), nullptr);
    EXPECT_EQ(maps().getHardEdges_AsEdgeMap(false), nullptr);
}

TEST_F(KRMeshMapsHardEdgesTest, SwapHardEdgesIsOneUndoStep) {
    installUses({use(innerEdge(), 0)});
    // The scope is opened after the first install, so that install is not among the recorded
    // steps. The swap then gives one step with two actions, and a single undo covers both the new
    // form and the removal of the old one.
    KRFakeSceneScope scene(mesh(), true);
    KRBoolArray flags = edgeFlags({borderEdge()});
    ASSERT_TRUE(maps().swapHardEdges(flags, 5));
    ASSERT_EQ(scene.undoHooks.steps.size(), 1u);
    EXPECT_EQ(scene.undoHooks.steps[0].actions,
              std::vector<std::string>({"install hardedges 5", "remove hardedges 7"}));
    EXPECT_EQ(maps().getHardEdges_AsEdgeUseMap(false), nullptr);
    EXPECT_NE(maps().getHardEdges_AsEdgeMap(false), nullptr);
}

TEST_F(KRMeshMapsHardEdgesTest, OnlyThePerEdgeFormTellsWhetherSomeEdgeIsHard) {
    installEdges({});
    installUses({use(innerEdge(), 0)});
    // The two forms disagree on purpose: the per-edge flags are all clear while one use is set.
    // The per-edge form wins as long as it exists, and the per-use form is consulted once it is
    // deleted.
    EXPECT_FALSE(maps().hasSomeHardEdges());
    maps().deleteMap("hardedges", 5);
    EXPECT_TRUE(maps().hasSomeHardEdges());
}

TEST_F(KRMeshMapsHardEdgesTest, EdgeMapsAndIndices) {
    KRArray<float> creases(12, 0.5f);
    KRMeshMap<float>* map = maps().swapSubDEdgeCreasing(creases);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->target, 5);
    EXPECT_EQ(maps().getCurrentMap(), nullptr);
    // The index -1 stands for no edge and is skipped, so a list with gaps can be passed as it is.
    const KRArray<int> edges = {innerEdge(), -1};
    KRMeshBoolMap* selected = maps().easySetBoolMapFromIndices("sel", KRStaticArray<const int>(edges), 5, nullptr);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(digitsOf(selected->values), digitsOf(edgeFlags({innerEdge()})));
}

// ---- Face maps, visibility, boolean maps by id ----

class KRMeshMapsFaceMapsTest : public ::testing::Test {
protected:
    void SetUp() override { m_mesh = KRMeshTestFixtures::makeGridWithBorder(); }
    KRMesh& mesh() { return *m_mesh; }
    KRMeshMaps& maps() { return m_mesh->getMeshMapsForModif(); }

private:
    std::unique_ptr<KRMesh> m_mesh;
};

TEST_F(KRMeshMapsFaceMapsTest, FaceMapsAreMadeCurrentOnRequest) {
    KRFakeSceneScope scene(mesh());
    KRArray<int> groups = {1, 1, 2, 2};
    KRMeshMap<int>* polygroups = maps().swapPolygroups(groups, true);
    ASSERT_NE(polygroups, nullptr);
    EXPECT_EQ(maps().getCurrentMap(), polygroups);
    EXPECT_TRUE(maps().polygroupsDisplayed());
    EXPECT_FALSE(maps().edgeCreaseDisplayed());
    // Earlier signals are cleared so that the count below covers the second swap alone. That swap
    // changes values inside the map that is already current, so no change of current map is
    // announced.
    scene.sceneHooks.signals.clear();
    KRArray<int> again = {3, 3, 3, 3};
    maps().swapPolygroups(again, true);
    EXPECT_EQ(scene.sceneHooks.count(kCMap), 0) << "already current";

    KRArray<int> ids = {0, 1, 0, 1};
    KRMeshMap<int>* matIds = maps().swapMaterialIds(ids, false);
    ASSERT_NE(matIds, nullptr);
    EXPECT_EQ(matIds->target, 1);
    EXPECT_EQ(maps().getCurrentMap(), polygroups);
    KRArray<unsigned int> smoothing = {1, 2, 4, 8};
    KRMeshMap<unsigned int>* groupsMask = maps().swapSmoothingGroups(smoothing, true);
    ASSERT_NE(groupsMask, nullptr);
    EXPECT_EQ(maps().getCurrentMap(), groupsMask);
    // A current map of another kind overrides the mode bits, so polygroups no longer count as
    // displayed.
    EXPECT_FALSE(maps().polygroupsDisplayed());
    KRArray<int> wrong = {1};
    // One value for four faces is refused, and the request to make the map current is then ignored
    // as well.
    EXPECT_EQ(maps().swapPolygroups(wrong, true), nullptr);
    EXPECT_EQ(maps().getCurrentMap(), groupsMask);
}

TEST_F(KRMeshMapsFaceMapsTest, PolygroupsWidenAndCount) {
    const KRArray<unsigned short> groups = {65535, 7, 7, 7};
    KRMeshMap<int>* map = maps().setPolygroups(groups, false);
    ASSERT_NE(map, nullptr);
    // The widening from unsigned short keeps the value at 65535 and does not turn it into -1. The
    // input is const and copied, so the caller keeps its four entries.
    EXPECT_EQ(map->values[0], 65535);
    EXPECT_EQ(groups.size(), 4);
    EXPECT_TRUE(maps().hasAtLeast2Polygroups());
    maps().setPolygroups({7, 7, 7, 7}, false);
    EXPECT_FALSE(maps().hasAtLeast2Polygroups());
    maps().deleteMap("polygroups");
    EXPECT_FALSE(maps().hasAtLeast2Polygroups());
}

TEST_F(KRMeshMapsFaceMapsTest, VisibilityTellsTheMeshWhichFacesAreHidden) {
    EXPECT_EQ(maps().getVisibility(), nullptr);
    // A clear bit hides a face, so here face 1 is hidden. The mesh hands out the same array as the
    // container, and deleting the map makes all faces visible again.
    KRBoolArray flags = bitsOf("1011");
    ASSERT_NE(maps().swapVisibility(flags), nullptr);
    ASSERT_NE(maps().getVisibility(), nullptr);
    EXPECT_EQ(digitsOf(*maps().getVisibility()), "1011");
    EXPECT_TRUE(mesh().hasHiddenFaces());
    EXPECT_EQ(mesh().getVisibilityMap(), maps().getVisibility());
    maps().deleteMap("vis");
    EXPECT_FALSE(mesh().hasHiddenFaces());
    EXPECT_EQ(maps().getVisibilityMap(), nullptr);
}

TEST_F(KRMeshMapsFaceMapsTest, BooleanMapsById) {
    const KRArray<int> faces = {0, 2, -1};
    KRMeshBoolMap* map = maps().easySetBoolMapFromIndices("sel", KRStaticArray<const int>(faces), 1, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(digitsOf(map->values), "1010");
    const KRArray<int> beyond = {4};
    // With four faces the valid indices are 0 to 3, so 4 refuses the whole map. For the nine
    // vertices, index 8 is the last valid one and is accepted below.
    EXPECT_EQ(maps().easySetBoolMapFromIndices("big", KRStaticArray<const int>(beyond), 1, nullptr), nullptr);
    EXPECT_EQ(maps().easySetBoolMapFromIndices("c", KRStaticArray<const int>(faces), 3, nullptr), nullptr);
    const KRArray<int> vertices = {8};
    EXPECT_NE(maps().easySetBoolMapFromIndices("v", KRStaticArray<const int>(vertices), 2, nullptr), nullptr);

    KRArray<int> ints = {-1, 0, 3, 1};
    maps().easySwapMap_internal("ints", ints, 1, nullptr);
    KRArray<unsigned char> bytes = {0, 200, 1, 0};
    maps().easySwapMap_internal("bytes", bytes, 1, nullptr);
    KRBoolArray out = bitsOf("11");
    // Values above zero count as set: -1 and 0 give 0, while 3 and 1 give 1. The byte 200 counts
    // as set too, though as a signed byte it would be negative. The output array is resized from
    // two flags to four.
    ASSERT_TRUE(maps().getBoolMapAsBoolArray(out, "ints"));
    EXPECT_EQ(digitsOf(out), "0011");
    ASSERT_TRUE(maps().getBoolMapAsBoolArray(out, "bytes"));
    EXPECT_EQ(digitsOf(out), "0110") << "unsigned comparison";
    ASSERT_TRUE(maps().getBoolMapAsBoolArray(out, "sel"));
    EXPECT_EQ(digitsOf(out), "1010");
    // An unknown id leaves the output as the previous call filled it.
    EXPECT_FALSE(maps().getBoolMapAsBoolArray(out, "none"));
    EXPECT_EQ(digitsOf(out), "1010");
    EXPECT_EQ(maps().getBoolMapArray("ints"), nullptr);
    EXPECT_EQ(maps().getBoolMapArray("sel"), &map->values);
}

TEST_F(KRMeshMapsFaceMapsTest, TriangulationFlags) {
    EXPECT_EQ(maps().getTriangulationEdgeUseFlagsMap_CreateIfNone(), nullptr);
    EXPECT_FALSE(maps().hasTriangulationEdgeUseFlagsMap());
    KRBoolArray clear(16, false);
    maps().easySwapBoolMap("triedg", clear, 7, nullptr);
    ASSERT_NE(maps().getTriangulationEdgeUseFlags(), nullptr);
    // A stored map whose flags are all clear counts as having none, even though its array can be
    // fetched. A single set flag is enough to change the answer.
    EXPECT_FALSE(maps().hasTriangulationEdgeUseFlagsMap());
    KRBoolArray some(16, false);
    some.setBit(3);
    maps().easySwapBoolMap("triedg", some, 7, nullptr);
    EXPECT_TRUE(maps().hasTriangulationEdgeUseFlagsMap());
}

TEST_F(KRMeshMapsFaceMapsTest, DisplayQueriesWithoutCurrentMapFollowTheModeBits) {
    // A new container starts with both mode bits on, so both queries answer true until the flags
    // are cleared.
    EXPECT_TRUE(maps().polygroupsDisplayed());
    EXPECT_TRUE(maps().edgeCreaseDisplayed());
    maps().setDisplayModeFlags(0);
    EXPECT_FALSE(maps().polygroupsDisplayed());
    EXPECT_FALSE(maps().edgeCreaseDisplayed());
}

}  // namespace
