/*
 * Checks the conversions that turn a selection of vertices, edges, edge uses or faces into a
 * selection of another kind, on small meshes whose results can be worked out by hand. A table
 * pairs conversions with expected indices, and one test runs each row twice, first into an output
 * that already holds a bit, then into an empty one of the wrong size, to pin both the result and
 * the treatment of old contents. Separate tests cover closed and non-manifold meshes, hidden
 * faces, overloads that list new vertices, and topologies without faces.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "algo/topology/KRSubSelAlgo.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRTopology.h"

#include <gtest/gtest.h>

#include <functional>

using KRMeshTopologyFixtures::edgeOf;

namespace {

// A set given as a list (list form current, flags stale).
KRFlaggedIndexArray<int> listSet(KRArray<int>& list) {
    // The set is given the address of the caller's array, so that array must live as long as the
    // set is used; the non-const reference parameter keeps a temporary from being passed.
    KRFlaggedIndexArray<int> set;
    set.borrowIndexArray(&list);
    return set;
}

KRBoolArray flagsOf(long long size, std::initializer_list<int> indices) {
    KRBoolArray flags(static_cast<int>(size), false);
    for (int i : indices) {
        flags.setBit(i);
    }
    return flags;
}

KRArray<int> setIndices(const KRBoolArray& flags) {
    KRArray<int> out;
    flags.getIndicesSet(out);
    return out;
}

KRArray<int> sorted(KRArray<int> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// The edges of the listed vertex pairs, ascending.
KRArray<int> edgesOf(const KRMeshTopology& topology, std::initializer_list<std::pair<int, int>> pairs) {
    // Edge numbers depend on the topology, so expected edges are named by their two vertices and
    // looked up. Sorting is needed because the order of the pairs says nothing about the order of
    // the numbers.
    KRArray<int> edges;
    for (const auto& pair : pairs) {
        edges.push_back(edgeOf(topology, pair.first, pair.second));
    }
    return sorted(edges);
}

// What becomes of bits already set in the output: with kSized the array is only brought to the
// right size and old bits stay beside the new ones, with kReset they are gone afterwards.
enum class Output { kSized, kReset };

struct ConversionCase {
    const char* name;
    Output output;
    // The item count of the output.
    std::function<long long(const KRMesh&)> size;
    // Runs the conversion into out.
    std::function<bool(KRBoolArray&, const KRMesh&)> run;
    // Has to return ascending indices, since the second run of the table test compares them
    // unsorted with the bits read back.
    std::function<KRArray<int>(const KRMesh&)> expected;
};

long long vertexCount(const KRMesh& mesh) { return mesh.getNumVertices(); }
long long edgeCount(const KRMesh& mesh) { return mesh.getTopoCache(true)->numEdges; }
long long faceCount(const KRMesh& mesh) { return mesh.getNumFaces(); }
long long cornerCount(const KRMesh& mesh) { return mesh.getNumCorners(); }

// The grid of quads 0 (0,1,4,3), 1 (1,2,5,4), 2 (3,4,7,6) and 3 (4,5,8,7);
// its border runs around the outer vertices, 4 is the only inner vertex.
const ConversionCase kConversionCases[] = {
    {"vertex list to faces", Output::kSized, faceCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // Vertex 0 lies only in face 0 and vertex 5 in faces 1 and 3; touching one selected
         // vertex is enough for a face.
         KRArray<int> vertices = {0, 5};
         return KRSubSelAlgo::convertVertexSelToFaceSel(out, listSet(vertices), mesh);
     },
     [](const KRMesh&) {
         return KRArray<int>({0, 1, 3});
     }},
    {"vertex list to edges", Output::kReset, edgeCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         KRArray<int> vertices = {0};
         const KRMeshTopoCache& cache = *mesh.getTopoCache(true);
         return KRSubSelAlgo::convertVertexSelToEdgeSel(out, listSet(vertices), cache.v2e, cache.numEdges);
     },
     [](const KRMesh& mesh) {
         return edgesOf(mesh, {{0, 1}, {0, 3}});
     }},
    {"vertex flags to inner edges", Output::kReset, edgeCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // Both ends must be selected: 0-1 and 1-4 qualify, 1-2 does not, and 0-4 is a diagonal of
         // face 0 rather than an edge.
         KRArray<int> vertices = {0, 1, 4};
         return KRSubSelAlgo::convertVertexSelToEdgeInsideSel(out, listSet(vertices), mesh.getTopoCache(true)->edges);
     },
     [](const KRMesh& mesh) {
         return edgesOf(mesh, {{0, 1}, {1, 4}});
     }},
    {"vertex flags to inner faces", Output::kReset, faceCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // A face needs all its corners in the list. Face 1 lacks vertex 2, and face 3 lacks 7 and
         // 8, so only face 0 is complete.
         KRArray<int> vertices = {0, 1, 3, 4, 5};
         return KRSubSelAlgo::convertVertexSelToFaceInsideSel(out, listSet(vertices), mesh);
     },
     [](const KRMesh&) { return KRArray<int>({0}); }},
    {"edge flags to chain ends", Output::kReset, vertexCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // The chain runs 0-1-4-7. Vertices 1 and 4 touch two selected edges each, while 0 and 7
         // touch one and are the ends.
         KRArray<int> edges = {edgeOf(mesh, 0, 1), edgeOf(mesh, 1, 4), edgeOf(mesh, 4, 7)};
         return KRSubSelAlgo::convertEdgeSelToBorderVertexSel(out, listSet(edges), mesh);
     },
     [](const KRMesh&) {
         return KRArray<int>({0, 7});
     }},
    {"edge-use flags to vertices", Output::kSized, vertexCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // An edge use is numbered by the corner it starts at and runs to the next corner of its
         // face. Use 0 goes from 0 to 1 in face 0; face 1 owns corners 4 to 7, so use 6 goes from
         // 5 to 4.
         KRArray<int> uses = {0, 6};
         return KRSubSelAlgo::convertEdgeUseSelToVertexSel(out, listSet(uses), mesh);
     },
     [](const KRMesh&) {
         return KRArray<int>({0, 1, 4, 5});
     }},
    {"edge list to faces", Output::kReset, faceCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         KRArray<int> edges = {edgeOf(mesh, 1, 4)};
         return KRSubSelAlgo::convertEdgeSelToFaceSel(out, listSet(edges), mesh);
     },
     [](const KRMesh&) {
         return KRArray<int>({0, 1});
     }},
    {"edge list to vertices", Output::kSized, vertexCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         KRArray<int> edges = {edgeOf(mesh, 1, 4), edgeOf(mesh, 7, 8)};
         return KRSubSelAlgo::convertEdgeSelToVertexSel(out, listSet(edges), mesh);
     },
     [](const KRMesh&) {
         return KRArray<int>({1, 4, 7, 8});
     }},
    {"edge flags to edge uses", Output::kSized, cornerCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // Edge 1-4 is used once by each face beside it: corner 1 starts it in face 0, and corner
         // 7, the last of face 1, runs from 4 back to 1.
         return KRSubSelAlgo::convertEdgeMapToEdgeUseMap(out, mesh, flagsOf(edgeCount(mesh), {edgeOf(mesh, 1, 4)}));
     },
     [](const KRMesh&) {
         return KRArray<int>({1, 7});
     }},
    {"face list to edges", Output::kReset, edgeCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         KRArray<int> faces = {0};
         return KRSubSelAlgo::convertFaceSelToEdgeSel(out, listSet(faces), mesh);
     },
     [](const KRMesh& mesh) {
         return edgesOf(mesh, {{0, 1}, {1, 4}, {4, 3}, {3, 0}});
     }},
    {"face flags to inner edges", Output::kReset, edgeCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         KRArray<int> faces = {0, 1};
         return KRSubSelAlgo::convertFaceSelToEdgeInsideSel(out, listSet(faces), mesh, false);
     },
     [](const KRMesh& mesh) {
         return edgesOf(mesh, {{1, 4}});
     }},
    {"face flags to inner and mesh border edges", Output::kReset, edgeCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // With the final argument true, mesh border edges of a selected face count as inside as
         // well. Face 0 has two, 0-1 and 0-3, while 1-4 and 4-3 lead to unselected faces and stay
         // out.
         KRArray<int> faces = {0};
         return KRSubSelAlgo::convertFaceSelToEdgeInsideSel(out, listSet(faces), mesh, true);
     },
     [](const KRMesh& mesh) {
         return edgesOf(mesh, {{0, 1}, {0, 3}});
     }},
    {"face flags to their border", Output::kReset, edgeCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         return KRSubSelAlgo::convertFaceSelToBorderEdgesSel(out, flagsOf(4, {0}), mesh);
     },
     [](const KRMesh& mesh) {
         return edgesOf(mesh, {{0, 1}, {1, 4}, {4, 3}, {3, 0}});
     }},
    {"face flags to edges between selected and not", Output::kReset, edgeCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         // Unlike the row before, an edge needs an unselected face on its other side, so 0-1 and
         // 0-3 on the mesh border are left out.
         KRArray<int> faces = {0};
         return KRSubSelAlgo::findBoundaryEdges(out, listSet(faces), mesh);
     },
     [](const KRMesh& mesh) {
         return edgesOf(mesh, {{1, 4}, {4, 3}});
     }},
    {"face flags to vertices", Output::kSized, vertexCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         return KRSubSelAlgo::convertFaceSelToVertexSel(out, flagsOf(4, {3}), mesh);
     },
     [](const KRMesh&) {
         return KRArray<int>({4, 5, 7, 8});
     }},
    {"face set to vertices", Output::kSized, vertexCount,
     [](KRBoolArray& out, const KRMesh& mesh) {
         KRArray<int> faces = {0};
         return KRSubSelAlgo::convertFaceSelToVertexSel(out, listSet(faces), mesh);
     },
     [](const KRMesh&) {
         return KRArray<int>({0, 1, 3, 4});
     }},
};

}  // namespace

TEST(KRSubSelAlgoConversionsTest, ConversionTable) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    for (const ConversionCase& conversion : kConversionCases) {
        SCOPED_TRACE(conversion.name);
        const long long size = conversion.size(*grid);
        const KRArray<int> expected = conversion.expected(*grid);

        // A bit the conversion does not set tells a sized output (it stays)
        // from a reset one.
        long long marker = 0;
        // Finds the lowest index outside the expected result, which is 2 for {0, 1, 3}. An index
        // inside the result would be set either way and could not tell the two kinds of output
        // apart.
        while (KRStaticArray<const int>(expected).find(static_cast<int>(marker)) >= 0) {
            ++marker;
        }
        ASSERT_LT(marker, size);
        KRBoolArray out = flagsOf(size, {static_cast<int>(marker)});
        ASSERT_TRUE(conversion.run(out, *grid));
        EXPECT_EQ(size, out.size());
        KRArray<int> withMarker = expected;
        if (conversion.output == Output::kSized) {
            // For the first row the surviving marker turns {0, 1, 3} into {0, 1, 2, 3} once
            // sorted; a reset output has to match without it.
            withMarker.push_back(static_cast<int>(marker));
        }
        EXPECT_EQ(sorted(withMarker), setIndices(out));

        // From an empty output of another size, only the result.
        KRBoolArray fresh = flagsOf(size + 5, {});
        ASSERT_TRUE(conversion.run(fresh, *grid));
        EXPECT_EQ(size, fresh.size());
        EXPECT_EQ(expected, setIndices(fresh));
    }
}

// Each edge of the selected face has an unselected face across it, so both border conversions give
// the same four edges. No edge is inside, whatever the last argument, because a closed mesh has no
// border.
TEST(KRSubSelAlgoConversionsTest, OneFaceOfAClosedCube) {
    auto cube = KRMeshTestFixtures::makeCube();
    KRArray<int> faces = {1};
    KRBoolArray border;
    ASSERT_TRUE(KRSubSelAlgo::convertFaceSelToBorderEdgesSel(border, flagsOf(6, {1}), *cube));
    EXPECT_EQ(4, border.getNumberOfBitSet());
    KRBoolArray boundary;
    ASSERT_TRUE(KRSubSelAlgo::findBoundaryEdges(boundary, listSet(faces), *cube));
    EXPECT_EQ(border, boundary);
    for (bool withBorder : {false, true}) {
        KRBoolArray inside;
        ASSERT_TRUE(KRSubSelAlgo::convertFaceSelToEdgeInsideSel(inside, listSet(faces), *cube, withBorder));
        EXPECT_EQ(0, inside.getNumberOfBitSet());
    }
}

TEST(KRSubSelAlgoConversionsTest, NonManifoldEdgeIsABorderOnlyBetweenSelectedAndNot) {
    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    const int shared = edgeOf(*fan, 0, 1);
    KRBoolArray border;
    KRSubSelAlgo::convertFaceSelToBorderEdgesSel(border, flagsOf(3, {0, 1, 2}), *fan);
    // No face around the edge is unselected, so it separates nothing even though three faces meet
    // there.
    EXPECT_FALSE(border.getBit(shared));
    KRSubSelAlgo::convertFaceSelToBorderEdgesSel(border, flagsOf(3, {1}), *fan);
    EXPECT_TRUE(border.getBit(shared));
    // Two selected faces are enough to make the edge an inner one, although the third face on it
    // is not selected.
    KRArray<int> twoFaces = {0, 2};
    KRBoolArray inside;
    KRSubSelAlgo::convertFaceSelToEdgeInsideSel(inside, listSet(twoFaces), *fan, false);
    EXPECT_EQ(KRArray<int>({shared}), setIndices(inside));
}

TEST(KRSubSelAlgoConversionsTest, ClosedEdgeLoopHasNoChainEnd) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRArray<int> loop = {edgeOf(*grid, 0, 1), edgeOf(*grid, 1, 4), edgeOf(*grid, 4, 3), edgeOf(*grid, 3, 0)};
    KRBoolArray ends;
    KRSubSelAlgo::convertEdgeSelToBorderVertexSel(ends, listSet(loop), *grid);
    EXPECT_EQ(0, ends.getNumberOfBitSet());
}

TEST(KRSubSelAlgoConversionsTest, HiddenFacesAreReachedFromVerticesButNotFromEdges) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRBoolArray visible(4, true);
    visible.clearBit(1);
    grid->getMeshMapsForModif().swapVisibility(visible);
    ASSERT_NE(nullptr, grid->getVisibilityMap());

    KRArray<int> vertices = {1};
    KRBoolArray faces;
    KRSubSelAlgo::convertVertexSelToFaceSel(faces, listSet(vertices), *grid);
    EXPECT_EQ(KRArray<int>({0, 1}), setIndices(faces));
    // The output still holds bits 0 and 1 from the vertex conversion. This one resets it and skips
    // the hidden face, which leaves face 0 alone.
    KRArray<int> edges = {edgeOf(*grid, 1, 4)};
    KRSubSelAlgo::convertEdgeSelToFaceSel(faces, listSet(edges), *grid);
    EXPECT_EQ(KRArray<int>({0}), setIndices(faces));
}

TEST(KRSubSelAlgoConversionsTest, EdgeEndsGrowAnUnsizedOutputAndListNewVerticesOnce) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    const KRArray<int>& edgeVertices = grid->getTopoCache(true)->edges;
    // The ends are 4 and 5, then 5 and 8, then 7 and 8. A vertex already flagged is not listed
    // again, so the last edge adds only 7.
    const KRArray<int> edges = {edgeOf(*grid, 4, 5), edgeOf(*grid, 5, 8), edgeOf(*grid, 7, 8)};
    KRBoolArray flags;
    KRArray<int> newVertices = {42};
    // A vertex count of -1 leaves the flag array to be sized from the edge ends, and the vertices
    // found go behind the 42 already in the list.
    KRSubSelAlgo::convertEdgeSelToVertexSel(flags, &newVertices, edges, edgeVertices, -1);
    EXPECT_EQ(9, flags.size()) << "the largest end vertex + 1";
    EXPECT_EQ(KRArray<int>({42, 4, 5, 8, 7}), newVertices);

    // Stamps: each call starts from no flag without clearing the vertices.
    KRIncrFlagArray<unsigned int> stamps;
    newVertices.clear();
    KRSubSelAlgo::convertEdgeSelToVertexSel(stamps, &newVertices, edges, edgeVertices, 9);
    EXPECT_EQ(KRArray<int>({4, 5, 8, 7}), newVertices);
    newVertices.clear();
    // Vertices 4 and 5 were flagged by the call before and are still listed again, while 8 no
    // longer counts as flagged, because a new call makes the older stamps void.
    const KRArray<int> other = {edgeOf(*grid, 4, 5)};
    KRSubSelAlgo::convertEdgeSelToVertexSel(stamps, &newVertices, other, edgeVertices, 9);
    EXPECT_EQ(KRArray<int>({4, 5}), newVertices);
    EXPECT_FALSE(stamps.isFlagged(8));
}

TEST(KRSubSelAlgoConversionsTest, FaceVerticesInOrderOfFirstMeeting) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    KRBoolArray flags;
    KRArray<int> newVertices;
    // Face 1 comes first and gives 1, 2, 5, 4 in corner order; face 0 then adds only 0 and 3,
    // since 1 and 4 are flagged by now.
    const KRArray<int> faces = {1, 0};
    KRSubSelAlgo::convertFaceSelToVertexSel(flags, newVertices, faces, *grid);
    EXPECT_EQ(KRArray<int>({1, 2, 5, 4, 0, 3}), newVertices);
    KRSubSelAlgo::convertFaceSelToVertexSel(flags, newVertices, faces, *grid);
    EXPECT_EQ(6, newVertices.size()) << "nothing new the second time";
}

TEST(KRSubSelAlgoConversionsTest, UnusedVerticesAreAppended) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    EXPECT_EQ(1, KRSubSelAlgo::getUnusedVerticesCount(*mesh));
    // The 7 shows that earlier entries stay in front; 4 is the vertex that no face of this mesh
    // uses.
    KRArray<int> unused = {7};
    KRSubSelAlgo::getUnusedVertices(unused, *mesh);
    EXPECT_EQ(KRArray<int>({7, 4}), unused);

    auto cube = KRMeshTestFixtures::makeCube();
    EXPECT_EQ(0, KRSubSelAlgo::getUnusedVerticesCount(*cube));
    unused.clear();
    KRSubSelAlgo::getUnusedVertices(unused, *cube);
    EXPECT_TRUE(unused.empty());
    EXPECT_GE(unused.capacity(), 10);
}

TEST(KRSubSelAlgoConversionsTest, TopologiesThatAreNoFaceStorage) {
    // Has no face storage. The conversions that start from edges or faces return false here and
    // the two from vertices return true, but up to the check below all of them must leave bit 2 of
    // the output alone.
    const KRTopology bare;
    KRArray<int> items = {0};
    KRBoolArray out = flagsOf(3, {2});
    EXPECT_FALSE(KRSubSelAlgo::convertEdgeSelToFaceSel(out, listSet(items), bare));
    EXPECT_FALSE(KRSubSelAlgo::convertFaceSelToEdgeSel(out, listSet(items), bare));
    EXPECT_FALSE(KRSubSelAlgo::convertFaceSelToEdgeInsideSel(out, listSet(items), bare, true));
    EXPECT_FALSE(KRSubSelAlgo::convertFaceSelToBorderEdgesSel(out, out, bare));
    EXPECT_TRUE(KRSubSelAlgo::convertVertexSelToFaceInsideSel(out, listSet(items), bare));
    EXPECT_EQ(KRArray<int>({2}), setIndices(out)) << "untouched";
    // Has to come after the untouched check, because this call resizes the output to zero faces
    // and so drops its bit.
    EXPECT_TRUE(KRSubSelAlgo::convertVertexSelToFaceSel(out, listSet(items), bare));
    EXPECT_EQ(0, out.size()) << "only sized, to no face";
    EXPECT_EQ(0, KRSubSelAlgo::getUnusedVerticesCount(bare));

    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    EXPECT_FALSE(KRSubSelAlgo::convertEdgeSelToVertexInsideSel(out, listSet(items), *grid));
    KRArray<int> edges = {5};
    EXPECT_TRUE(KRSubSelAlgo::findBoundaryEdges(edges, listSet(items), *grid));
    EXPECT_EQ(KRArray<int>({5}), edges);
}

TEST(KRSubSelAlgoConversionsTest, WorkingTopologyIsTheMeshOrItsCurrentUVSet) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    // Addresses are compared after a cast to the common base, since a base part need not sit at
    // the start of its object.
    EXPECT_EQ(static_cast<KRMeshTopology*>(grid.get()), &_getWorkingTopology(*grid, false));
    KRMeshTopology& uvTopology = _getWorkingTopology(*grid, true);
    EXPECT_EQ(static_cast<KRMeshTopology*>(grid->getCurrentUVs()), &uvTopology);
    EXPECT_EQ(grid->getMeshType(), uvTopology.getMeshType());
    const KRMesh& constGrid = *grid;
    EXPECT_EQ(&uvTopology, &_getWorkingTopology(constGrid, true));
    EXPECT_EQ(nullptr, _getWorkingTopologyPtr(static_cast<KRMesh*>(nullptr), true));
    EXPECT_EQ(&uvTopology, _getWorkingTopologyPtr(grid.get(), true));
}
