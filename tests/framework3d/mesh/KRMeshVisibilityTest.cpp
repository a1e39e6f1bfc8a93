/*
 * Checks how a face visibility map on a mesh decides which faces, edges and vertices are kept by
 * selection filters, and which faces count for the visible box. The tests install a map through
 * setVisibleFaces, one bit per face, and then query the mesh. An edge or a vertex stays visible as
 * long as one of its faces is visible. Two further tests compare mesh areas with values worked out
 * by hand and check how an edge is recognised as coming from triangulation.
 */
#include "KRMeshItemSetsTestSupport.h"
#include "KRMeshTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshBBoxCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTriangulationEdges.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KRMeshItemSetsTestSupport;

namespace {

// Faces start hidden and only the listed ones are switched on, so an empty list hides the whole
// mesh. The indices must be below the face count.
void setVisibleFaces(KRMesh& mesh, std::initializer_list<int> visible) {
    KRBoolArray bits(mesh.getNumFaces(), false);
    for (int f : visible) {
        bits.setBit(f);
    }
    mesh.getMeshMapsForModif().swapVisibility(bits);
}

// The 2 x 2 grid (vertex 3 * row + column) with face 0, the one at vertex 0,
// hidden.
std::unique_ptr<KRMesh> gridWithFirstFaceHidden() {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    setVisibleFaces(*grid, {1, 2, 3});
    return grid;
}

}  // namespace

TEST(KRMeshVisibilityTest, EveryFaceVisibleCountsAsNoHiddenFace) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    setVisibleFaces(*grid, {0, 1, 2, 3});
    EXPECT_NE(nullptr, grid->getVisibilityMap());
    // The map is stored, but getVisibilityMap2 answers null when it hides nothing, and the filters
    // then leave bits and lists as they were.
    EXPECT_EQ(nullptr, grid->getVisibilityMap2());
    EXPECT_EQ(nullptr, grid->getVisibilityEdgeFlags());
    KRBoolArray faces(4, false);
    faces.setBit(2);
    grid->filterSelWithVisibilityMap(kKRTopoItemFace, faces, false);
    EXPECT_EQ(KRArray<int>({2}), setIndices(faces));
    KRArray<int> list = {3, 0};
    grid->filterSelWithVisibilityMap(kKRTopoItemFace, list, false);
    EXPECT_EQ(KRArray<int>({3, 0}), list);
}

TEST(KRMeshVisibilityTest, VertexOfNoFaceIsVisibleOnlyWithoutAMap) {
    auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
    EXPECT_TRUE(mesh->vertexIsVisible(4));
    // No face is hidden, but a map now exists, and with a map a vertex needs a visible face.
    // Vertex 4 has no face at all, so it changes from visible to hidden.
    setVisibleFaces(*mesh, {0, 1});
    EXPECT_FALSE(mesh->vertexIsVisible(4));
    EXPECT_TRUE(mesh->vertexIsVisible(0));
}

TEST(KRMeshVisibilityTest, VertexVisibilityByMeshType) {
    // Vertex 0 lies only on the first face, vertex 1 on the first two.
    struct Case {
        const char* what;
        // The owning pointer makes a Case movable but not copyable, which is why the loop below
        // takes it by reference.
        std::unique_ptr<KRMesh> mesh;
    };
    Case cases[] = {{"quads", KRMeshTestFixtures::makeGridWithBorder()},
                    {"triangles", KRMeshTestFixtures::makeTriangulatedCube()},
                    {"n-gons", KRMeshTestFixtures::makeMixedNGons()}};
    for (Case& c : cases) {
        KRBoolArray onlySecond(c.mesh->getNumFaces(), false);
        onlySecond.setBit(1);
        const KRMeshTopoCache& cache = *c.mesh->getTopoCache(true);
        for (int v = 0; v < c.mesh->getNumVertices(); ++v) {
            bool expected = false;
            for (int corner : cache.v2c.getBloc(v)) {
                // The expected answer is found without the function under test. The corners of a
                // face form one half-open range, 4 to 7 for the second quad of the grid, so a
                // vertex lies on face 1 when one of its corners falls in that range.
                expected = expected || (corner >= c.mesh->getFaceStart(1) && corner < c.mesh->getFaceEnd(1));
            }
            EXPECT_EQ(expected, c.mesh->vertexIsVisible(v, onlySecond)) << c.what << " vertex " << v;
        }
        // An array without bits has no entry for any face, and a missing entry has to read as
        // hidden.
        KRBoolArray none;
        EXPECT_FALSE(c.mesh->vertexIsVisible(0, none)) << c.what << ": faces past the bits are hidden";
    }
}

TEST(KRMeshVisibilityTest, FiltersDropTheHiddenItems) {
    auto grid = gridWithFirstFaceHidden();
    ASSERT_NE(nullptr, grid->getVisibilityMap2());

    KRBoolArray faces(4, true);
    grid->filterSelWithVisibilityMap(kKRTopoItemFace, faces, false);
    EXPECT_EQ(KRArray<int>({1, 2, 3}), setIndices(faces));

    KRBoolArray vertices(9, true);
    grid->filterSelWithVisibilityMap(kKRTopoItemVertex, vertices, false);
    EXPECT_EQ(KRArray<int>({1, 2, 3, 4, 5, 6, 7, 8}), setIndices(vertices)) << "vertex 0 lies on face 0 only";

    // Of the four edges of face 0, those from vertex 0 to 1 and to 3 are on the border and vanish
    // with it. The other two, 1-4 and 3-4, also belong to visible faces, so 10 of the 12 edges
    // remain.
    const int onlyHidden1 = edgeOf(*grid, 0, 1);
    const int onlyHidden2 = edgeOf(*grid, 0, 3);
    const int shared = edgeOf(*grid, 1, 4);
    KRBoolArray edges(12, true);
    grid->filterSelWithVisibilityMap(kKRTopoItemEdge, edges, false);
    EXPECT_EQ(10, edges.getNumberOfBitSet());
    EXPECT_FALSE(edges.getBit(onlyHidden1));
    EXPECT_FALSE(edges.getBit(onlyHidden2));
    EXPECT_TRUE(edges.getBit(shared));

    // The grid has faces 0 to 3, so -1 and 7 are no faces and 0 is the hidden one.
    KRArray<int> faceList = {3, 0, -1, 7, 1};
    grid->filterSelWithVisibilityMap(kKRTopoItemFace, faceList, false);
    EXPECT_EQ(KRArray<int>({3, 1}), faceList) << "order kept, hidden and invalid indices dropped";
    KRArray<int> edgeList = {onlyHidden1, shared, onlyHidden2};
    grid->filterSelWithVisibilityMap(kKRTopoItemEdge, edgeList, false);
    EXPECT_EQ(KRArray<int>({shared}), edgeList);
    // Vertex 0 is hidden and was dropped from the bits above, but the list form filters only faces
    // and edges.
    KRArray<int> vertexList = {0, 4};
    grid->filterSelWithVisibilityMap(kKRTopoItemVertex, vertexList, false);
    EXPECT_EQ(KRArray<int>({0, 4}), vertexList) << "vertex lists are left as they are";
}

TEST(KRMeshVisibilityTest, EdgeFilterOfTheUVFaces) {
    // UV faces cut apart: every face has its own four UVs, so the UV faces
    // have 16 edges, 12 of them on visible faces.
    auto grid = gridWithFirstFaceHidden();
    KRMeshUVs* uvs = grid->getCurrentUVs();
    // Corner c uses UV c, so no two faces share a UV or an edge.
    KRArray<int> uvCorners;
    for (int c = 0; c < 16; ++c) {
        uvCorners.push_back(c);
    }
    uvs->swapQuads(uvCorners);
    // The corners now refer to UVs 0 to 15, so there must be as many coordinates.
    uvs->getUVCoordsForModif_internal().resize(16);
    KRBoolArray edges(16, true);
    // The last argument selects the edges of the UV faces. Hiding face 0 removes all four of its
    // edges here, 16 - 4 = 12, whereas on the mesh itself it removes only two.
    grid->filterSelWithVisibilityMap(kKRTopoItemEdge, edges, true);
    EXPECT_EQ(12, edges.getNumberOfBitSet());
}

TEST(KRMeshVisibilityTest, VisibleFacesBox) {
    struct Case {
        const char* what;
        std::initializer_list<int> visible;
        bool empty;
        KRVec3f lo, hi;
    };
    // The unused-vertex mesh: two triangles in the unit square and a
    // vertex at (5, 5, 5) that no face uses.
    const Case cases[] = {
        {"first face only", {0}, false, KRVec3f(0, 0, 0), KRVec3f(1, 1, 0)},
        {"every face", {0, 1}, false, KRVec3f(0, 0, 0), KRVec3f(1, 1, 0)},
        {"no face", {}, true, KRVec3f(), KRVec3f()},
    };
    for (const Case& c : cases) {
        auto mesh = KRMeshTestFixtures::makeWithUnusedVertex();
        // The box is asked for once before the map is set, so a result kept from this call and not
        // renewed would show up in the checks below.
        const KRBBox3f& before = mesh->getVisibleFacesBBox();
        EXPECT_EQ(KRVec3f(5, 5, 5), before.m_max) << "no map yet: the whole box";
        setVisibleFaces(*mesh, c.visible);
        const KRBBox3f& box = mesh->getVisibleFacesBBox();
        EXPECT_EQ(c.empty, box.isEmpty()) << c.what;
        if (!c.empty) {
            EXPECT_EQ(c.lo, box.m_min) << c.what;
            EXPECT_EQ(c.hi, box.m_max) << c.what;
        }
        // The plain box takes no notice of visibility and still includes the unused vertex.
        EXPECT_EQ(KRVec3f(5, 5, 5), mesh->getBBox().m_max) << c.what;
    }
    auto grid = gridWithFirstFaceHidden();
    EXPECT_EQ(KRVec3f(0, 0, 0), grid->getVisibleFacesBBox().m_min) << "faces 1 and 2 reach both axes";
}

TEST(KRMeshVisibilityTest, MeshAreaOfClosedForms) {
    struct Case {
        const char* what;
        std::unique_ptr<KRMesh> mesh;
        float area;
    };
    Case cases[] = {{"no face", std::make_unique<KRMesh>(), 0.0f},
                    {"unit quad", KRMeshTestFixtures::makeQuad(), 1.0f},
                    {"unit cube", KRMeshTestFixtures::makeCube(), 6.0f},
                    {"triangulated cube", KRMeshTestFixtures::makeTriangulatedCube(), 6.0f},
                    // Triangle 0.5, quad 1, pentagon 1 + 0.5 * 0.5 * 1.
                    {"triangle, quad and pentagon", KRMeshTestFixtures::makeMixedNGons(), 2.75f}};
    for (Case& c : cases) {
        // Compares with a tolerance of a few float steps, since the areas are sums of rounded
        // terms. Splitting the cube's sides into triangles must not change its total.
        EXPECT_FLOAT_EQ(c.area, c.mesh->getMeshArea()) << c.what;
    }
}

TEST(KRMeshVisibilityTest, TriangulationEdges) {
    // Edge uses: edge 0 has corners 0 and 5, edge 1 the single corner 2,
    // edge 2 none.
    KRArrayByBlocs<int> e2c;
    e2c.addBloc(KRArray<int>({0, 5}));
    e2c.addBloc(KRArray<int>({2}));
    e2c.addBloc(KRArray<int>());
    // Flags exist for corners 0 to 3 only, and corners 0 and 2 are set. Corner 5 of edge 0 has no
    // flag and counts as not set.
    KRBoolArray flags(4, false);
    flags.setBit(0);
    flags.setBit(2);
    struct Case {
        int edge;
        bool any, expected;
    };
    // With any set, one flagged use is enough; without it every use must be flagged. Edge 2 has no
    // use, so "one of them" is false and "all of them" is true.
    const Case cases[] = {
        {0, true, true},    // one use flagged
        {0, false, false},  // corner 5 lies past the flags
        {1, false, true},   // a border edge whose single use is flagged
        {1, true, true},   {2, true, false}, {2, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, isTriangulationEdge(c.edge, e2c, flags, c.any)) << "edge " << c.edge << " any " << c.any;
    }
    auto mesh = KRMeshTestFixtures::makeQuad();
    EXPECT_TRUE(getTriangulationHalfEdgeFlags(*mesh).empty());
    // Both calls return the same array although the second mesh is a temporary, so the empty
    // result is shared and belongs to neither mesh. Only the addresses are compared.
    EXPECT_EQ(&getTriangulationHalfEdgeFlags(*mesh), &getTriangulationHalfEdgeFlags(KRMesh()));
}
