/*
 * Tests turning a polygon mesh into a triangle mesh with KRMeshTriMeshBridge::meshToTriMesh, then
 * two helpers of the same class on hand-made arrays. A test fills a ConvertOptions with switches
 * and pointers to its own arrays, converts, and reads topology, maps, UVs or symmetry from the
 * result. Much of the checking rests on two index arrays, the face behind each triangle and the
 * input corner behind each output corner. A face of n corners gives n - 2 consecutive triangles in
 * face order, and the expected numbers follow from that. Triangle meshes and refused inputs take
 * separate paths, on which those arrays stay untouched.
 */
#include "KRMeshCacheTestSupport.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshSymmetryFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshTriMeshBridge.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

using ConvertOptions = KRMeshTriMeshBridge::ConvertOptions;
using KRMeshCacheTestSupport::makeMesh;

namespace {

// A quad (0, 1, 2, 3) and a pentagon (1, 4, 5, 6, 2) sharing the edge 1-2.
std::unique_ptr<KRMesh> makeQuadAndPentagon() {
    return makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2.5f, 0.5f, 0}, {2, 1, 0}}, {0, 4, 9},
                    {0, 1, 2, 3, 1, 4, 5, 6, 2}, kKRNGonMeshType);
}

// A polygon of n corners is cut into n - 2 triangles, so this predicts the size of the output: 2 +
// 3 = 5 for the quad and the pentagon.
int sumOfCornersMinusTwo(const KRMesh& mesh) {
    int triangles = 0;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        triangles += mesh.getFaceSize(f) - 2;
    }
    return triangles;
}

// The face of every corner of mesh.
KRArray<int> faceOfCorners(const KRMesh& mesh) {
    KRArray<int> faces;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        for (int c = mesh.getFaceStart(f); c < mesh.getFaceEnd(f); ++c) {
            faces.push_back(f);
        }
    }
    return faces;
}

// The unordered vertex pair of the edge leaving output corner c.
std::pair<int, int> edgeAt(const KRMesh& triangles, int c) {
    const KRArray<int>& v = triangles.getCornerIndices();
    const int a = v[c];
    // The next corner wraps inside its own triangle: for c = 5 the triangle starts at 3, and 3 +
    // (2 + 1) % 3 leads back to corner 3.
    const int b = v[c - c % 3 + (c % 3 + 1) % 3];
    // The two triangles beside an edge run along it in opposite directions; ordering the pair
    // makes both uses compare equal.
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// Returns null both when the mesh has no such map for the target and when the map holds another
// value type, because the dynamic_cast then fails. The map belongs to the mesh, so the pointer
// must not outlive it.
template <typename T>
const KRMeshMap<T>* typedMap(const KRMesh& mesh, const char* id, int target) {
    return dynamic_cast<const KRMeshMap<T>*>(mesh.getMeshMaps().findMap(KRStringC(id), target));
}

}  // namespace

TEST(KRMeshTriMeshBridgeTest, EveryFaceGivesItsCornerCountMinusTwoTrianglesOverItsOwnCorners) {
    using Maker = std::unique_ptr<KRMesh> (*)();
    for (Maker make : {&makeQuadAndPentagon, &KRMeshTestFixtures::makeMixedNGons, &KRMeshTestFixtures::makeCube,
                       &KRMeshTestFixtures::makeGridWithBorder}) {
        auto in = make();
        const int expected = sumOfCornersMinusTwo(*in);
        KRMesh out;
        // The -7 already in both arrays tells their treatment apart: triangleToFace is appended to
        // and keeps it, while the array for source corners is replaced and loses it.
        KRArray<int> triangleToFace = {-7};
        KRArray<int> sourceCorners = {-7};
        ConvertOptions options;
        options.triangleToFace = &triangleToFace;
        options.cornerToSourceCorner = &sourceCorners;
        ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
        EXPECT_EQ(kKRTriMeshType, out.getMeshType());
        EXPECT_EQ(expected, out.getNumFaces());
        EXPECT_EQ(in->getNumVertices(), out.getNumVertices());
        EXPECT_TRUE(validateConnectivity(out));
        EXPECT_TRUE(validateConnectivity(*in));

        ASSERT_EQ(expected + 1, triangleToFace.size()) << "appended after what the array held";
        EXPECT_EQ(-7, triangleToFace[0]);
        ASSERT_EQ(3 * expected, sourceCorners.size()) << "replaced";
        const KRArray<int> faceOf = faceOfCorners(*in);
        for (int c = 0; c < 3 * expected; ++c) {
            const int source = sourceCorners[c];
            ASSERT_GE(source, 0);
            ASSERT_LT(source, in->getNumCorners());
            // Triangle c / 3 sits one place later in triangleToFace because of the leading -7. The
            // vertex comparison after it works because the conversion neither adds nor renumbers
            // vertices.
            EXPECT_EQ(triangleToFace[1 + c / 3], faceOf[source]) << "corner " << c;
            EXPECT_EQ(in->getCornerIndices()[source], out.getCornerIndices()[c]) << "corner " << c;
        }
    }
}

TEST(KRMeshTriMeshBridgeTest, AQuadAndAPentagonMapToTheirFaces) {
    auto in = makeQuadAndPentagon();
    KRMesh out;
    KRArray<int> triangleToFace;
    ConvertOptions options;
    options.triangleToFace = &triangleToFace;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
    EXPECT_EQ((KRArray<int>{0, 0, 1, 1, 1}), triangleToFace);
}

TEST(KRMeshTriMeshBridgeTest, ATriangleMeshIsCopiedWithItsCachesAndTheOptionArraysStayUntouched) {
    auto in = KRMeshTestFixtures::makeTriangulatedCube();
    // Asking for the normals beforehand gives the input a cache that the copy can take along; the
    // output's cache must then be valid right after the conversion.
    in->getNormalsCache(true);
    KRMesh out;
    KRArray<int> triangleToFace = {5};
    KRArray<int> sourceCorners = {6};
    ConvertOptions options;
    options.triangleToFace = &triangleToFace;
    options.cornerToSourceCorner = &sourceCorners;
    // consumeInput would empty a polygon mesh, but a mesh that is already made of triangles keeps
    // its 8 vertices.
    options.consumeInput = true;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
    EXPECT_EQ(in->getCornerIndices(), out.getCornerIndices());
    EXPECT_EQ(in->getVerticesArray(), out.getVerticesArray());
    EXPECT_TRUE(out.getNormalsCache(false)->isValid());
    EXPECT_EQ((KRArray<int>{5}), triangleToFace);
    EXPECT_EQ((KRArray<int>{6}), sourceCorners);
    EXPECT_EQ(8, in->getNumVertices()) << "no option applies to a triangle mesh";
}

// A face needs at least three corners, and its vertex indices must lie in 0 to 3 here. One bad
// face refuses the whole mesh, as in the first case, whose second face is a proper quad.
TEST(KRMeshTriMeshBridgeTest, InputsThatAreNotPolygonMeshesAreRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        KRArray<int> starts;
        KRArray<int> corners;
    };
    const Case cases[] = {
        {"a face of two corners", {0, 2, 6}, {0, 1, 0, 1, 2, 3}},
        {"an empty face", {0, 4, 4}, {0, 1, 2, 3}},
        {"a vertex index past the vertices", {0, 4}, {0, 1, 2, 9}},
        {"a negative vertex index", {0, 4}, {0, 1, 2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = makeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, c.starts, c.corners, kKRNGonMeshType);
        // The output begins as a quad so that its old content can be seen to survive a refusal,
        // even with sharing, consuming and retrying all switched on.
        auto out = KRMeshTestFixtures::makeQuad();
        KRArray<int> triangleToFace = {1};
        KRArray<int> sourceCorners = {2};
        ConvertOptions options;
        options.triangleToFace = &triangleToFace;
        options.cornerToSourceCorner = &sourceCorners;
        options.shareVertices = true;
        options.consumeInput = true;
        options.retryOnOutOfMemory = true;
        EXPECT_FALSE(KRMeshTriMeshBridge::meshToTriMesh(*out, *in, options));
        EXPECT_EQ((KRArray<int>{0, 1, 2, 3}), out->getCornerIndices());
        EXPECT_EQ(4, out->getNumVertices());
        EXPECT_EQ(c.corners, in->getCornerIndices());
        EXPECT_EQ(4, in->getNumVertices());
        EXPECT_EQ((KRArray<int>{1}), triangleToFace);
        EXPECT_EQ((KRArray<int>{2}), sourceCorners);
    }
    auto mesh = makeQuadAndPentagon();
    ConvertOptions options;
    EXPECT_FALSE(KRMeshTriMeshBridge::meshToTriMesh(*mesh, *mesh, options)) << "converting a mesh into itself";
    EXPECT_EQ(2, mesh->getNumFaces());
}

TEST(KRMeshTriMeshBridgeTest, TheTriangulationEdgeMapMarksBothUsesOfEveryAddedDiagonal) {
    auto in = KRMeshTestFixtures::makeMixedNGons();
    KRMesh out;
    ConvertOptions options;
    options.buildTriangulationEdges = true;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
    // The map holds one bit per corner, standing for the edge that leaves it within its triangle.
    // A diagonal borders two triangles and so sets two bits: the triangle needs no cut, the quad
    // one and the pentagon two, which makes 0, 2 and 4.
    const KRMeshBoolMap* map = out.getMeshMaps().findBoolMap(KRStringC("triedg"), KRMeshMapBase::kTargetEdgeUse);
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(out.getNumCorners(), map->values.size());
    // Triangle 0 comes from the triangle, 1-2 from the quad, 3-5 from the pentagon.
    KRArray<long long> flagged(3, 0);
    const int firstTriangle[4] = {0, 1, 3, 6};
    for (int f = 0; f < 3; ++f) {
        for (int c = 3 * firstTriangle[f]; c < 3 * firstTriangle[f + 1]; ++c) {
            flagged[f] += map->values.getBit(c) ? 1 : 0;
        }
    }
    EXPECT_EQ((KRArray<long long>{0, 2, 4}), flagged);

    KRMesh plain;
    ConvertOptions none;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(plain, *in, none));
    EXPECT_EQ(nullptr, plain.getMeshMaps().findMap(KRStringC("triedg")));
}

TEST(KRMeshTriMeshBridgeTest, HardEdgesStayOnTheTriangleEdgesAlongThemAndDiagonalsAreNeverHard) {
    for (const int form : {KRMeshMapBase::kTargetEdge, KRMeshMapBase::kTargetEdgeUse}) {
        SCOPED_TRACE(form == KRMeshMapBase::kTargetEdge ? "per edge" : "per edge use");
        auto in = KRMeshTestFixtures::makeCube();
        // Every edge of the bottom quad (0, 3, 2, 1) is hard.
        KRBoolArray flags;
        if (form == KRMeshMapBase::kTargetEdgeUse) {
            flags.assign(in->getNumCorners(), false);
            // set takes a first index and a count: bits 0 to 3 are the four corners of face 0, the
            // bottom quad.
            flags.set(0, 4);
        } else {
            // Per-edge flags follow the edge numbering of the topology cache, so the cache has to
            // exist before the flags can be sized or an edge looked up.
            in->getTopoCache(true);
            flags.assign(in->getTopoCache(false)->numEdges, false);
            for (const auto& ends :
                 {std::make_pair(0, 3), std::make_pair(3, 2), std::make_pair(2, 1), std::make_pair(1, 0)}) {
                int edge = -1;
                const KRArray<int>& edges = in->getTopoCache(false)->edges;
                for (int e = 0; e < in->getTopoCache(false)->numEdges; ++e) {
                    const int a = std::min(ends.first, ends.second);
                    const int b = std::max(ends.first, ends.second);
                    if (edges[2 * e] == a && edges[2 * e + 1] == b) {
                        edge = e;
                    }
                }
                ASSERT_GE(edge, 0);
                flags.setBit(edge);
            }
        }
        ASSERT_TRUE(in->getMeshMapsForModif().swapHardEdges(flags, form));
        KRMesh out;
        ConvertOptions options;
        ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
        const KRBoolArray* hard = out.getMeshMaps().getHardEdges_AsEdgeUse(false);
        ASSERT_NE(nullptr, hard);
        ASSERT_EQ(out.getNumCorners(), hard->size());
        // Per edge, the side faces' uses of the bottom edges are hard too.
        const bool everyUse = form == KRMeshMapBase::kTargetEdge;
        const std::set<std::pair<int, int>> bottom = {{0, 3}, {2, 3}, {1, 2}, {0, 1}};
        for (int c = 0; c < out.getNumCorners(); ++c) {
            // The bottom quad is face 0, so its two triangles own corners 0 to 5. With flags per
            // use only those corners can be hard; with flags per edge the side faces' corners
            // along the same vertex pairs count as well.
            const bool alongBottom = (everyUse || c < 6) && bottom.count(edgeAt(out, c)) == 1;
            EXPECT_EQ(alongBottom, hard->getBit(c)) << "corner " << c;
        }
        // Four bottom edges give 4 uses from the bottom face alone, or 8 when the neighbouring
        // side faces count too. A hard diagonal would raise the total.
        EXPECT_EQ(everyUse ? 8 : 4, hard->getNumberOfBitSet()) << "the bottom diagonal is not hard";
    }
}

TEST(KRMeshTriMeshBridgeTest, VertexMapsAndIntColourAndBooleanFaceMapsAreCarried) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "moving vertex maps" : "cloning vertex maps");
        auto in = makeQuadAndPentagon();
        KRMeshMaps& maps = in->getMeshMapsForModif();
        KRArray<float> weights = {0, 1, 2, 3, 4, 5, 6};
        KRArray<int> ids = {10, 11, 12, 13, 14, 15, 16};
        KRArray<int> groups = {7, 9};
        KRArray<KRColor3ub> colours = {KRColor3ub(1, 2, 3), KRColor3ub(4, 5, 6)};
        KRArray<float> areas = {0.5f, 1.5f};
        KRBoolArray selected(2, false);
        selected.setBit(1);
        maps.easySwapMap(KRStringC("weights"), weights, KRMeshMapBase::kTargetVertex, nullptr);
        maps.easySwapMap(KRStringC("ids"), ids, KRMeshMapBase::kTargetVertex, nullptr);
        maps.easySwapMap(KRStringC("groups"), groups, KRMeshMapBase::kTargetFace, nullptr);
        maps.easySwapMap(KRStringC("colours"), colours, KRMeshMapBase::kTargetFace, nullptr);
        maps.easySwapMap(KRStringC("areas"), areas, KRMeshMapBase::kTargetFace, nullptr);
        maps.easySwapBoolMap(KRStringC("selected"), selected, KRMeshMapBase::kTargetFace, nullptr);
        // Remembered before the conversion so that the output's map can be compared by address:
        // moving hands over this very object, cloning makes a new one.
        const KRMeshMapBase* weightsMap = maps.findMap(KRStringC("weights"));

        KRMesh out;
        ConvertOptions options;
        options.carryMapsB = true;
        options.moveVertexMaps = move;
        ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));

        const KRMeshMap<float>* outWeights = typedMap<float>(out, "weights", KRMeshMapBase::kTargetVertex);
        ASSERT_NE(nullptr, outWeights);
        EXPECT_EQ((KRArray<float>{0, 1, 2, 3, 4, 5, 6}), outWeights->values);
        ASSERT_NE(nullptr, typedMap<int>(out, "ids", KRMeshMapBase::kTargetVertex));
        EXPECT_EQ(move, outWeights == weightsMap) << "a moved map is the input's own object";
        // Moving takes weights and ids out of the input. Face maps need one value per triangle and
        // are built anew, so all four stay with the input in both modes.
        EXPECT_EQ(move ? 0 : 2, in->getMeshMaps().getNumMapsByTarget(KRMeshMapBase::kTargetVertex));
        EXPECT_EQ(4, in->getMeshMaps().getNumMapsByTarget(KRMeshMapBase::kTargetFace)) << "face maps stay";

        ASSERT_NE(nullptr, typedMap<int>(out, "groups", KRMeshMapBase::kTargetFace));
        EXPECT_EQ((KRArray<int>{7, 7, 9, 9, 9}), typedMap<int>(out, "groups", 1)->values);
        ASSERT_NE(nullptr, typedMap<KRColor3ub>(out, "colours", KRMeshMapBase::kTargetFace));
        const KRArray<KRColor3ub>& outColours = typedMap<KRColor3ub>(out, "colours", 1)->values;
        ASSERT_EQ(5, outColours.size());
        EXPECT_TRUE(outColours[1] == KRColor3ub(1, 2, 3));
        EXPECT_TRUE(outColours[2] == KRColor3ub(4, 5, 6));
        const KRMeshBoolMap* outSelected = out.getMeshMaps().findBoolMap(KRStringC("selected"), 1);
        ASSERT_NE(nullptr, outSelected);
        KRBoolArray expectedSelected(5, false);
        expectedSelected.set(2, 3);
        EXPECT_EQ(expectedSelected, outSelected->values);
        EXPECT_EQ(nullptr, out.getMeshMaps().findMap(KRStringC("areas"))) << "float face maps are not carried";
    }
}

TEST(KRMeshTriMeshBridgeTest, WithoutTheMapSwitchesNoMapIsCarried) {
    auto in = makeQuadAndPentagon();
    KRArray<int> groups = {7, 9};
    in->getMeshMapsForModif().easySwapMap(KRStringC("groups"), groups, KRMeshMapBase::kTargetFace, nullptr);
    KRMesh out;
    ConvertOptions options;
    // moveVertexMaps is set without either carrying switch, and on its own it brings nothing
    // across: the face map stays with the input.
    options.moveVertexMaps = true;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
    EXPECT_EQ(0, out.getMeshMaps().getNumMaps());
    EXPECT_EQ(1, in->getMeshMaps().getNumMaps());
}

TEST(KRMeshTriMeshBridgeTest, SharedAndConsumedVertexArrays) {
    {
        SCOPED_TRACE("shared");
        auto in = makeQuadAndPentagon();
        KRMesh out;
        ConvertOptions options;
        // The output refers to the input's own position array instead of holding a copy, so the
        // input must outlive it. Here in is declared first and is therefore destroyed last.
        options.shareVertices = true;
        ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
        EXPECT_TRUE(out.isExternalVertices());
        EXPECT_EQ(&in->getVerticesArray(), &out.getVerticesArray());
        EXPECT_EQ(2, in->getNumFaces());
        EXPECT_TRUE(validateConnectivity(out));
    }
    {
        SCOPED_TRACE("consumed");
        auto in = makeQuadAndPentagon();
        const KRArray<KRVec3f> positions = in->getVerticesArray();
        const KRArray<KRVec3f>* array = &in->getVerticesArray();
        KRMesh out;
        ConvertOptions options;
        options.shareVertices = true;
        // Sharing plus consuming hands the array itself over: the output owns it at the same
        // address, and the input is left as a valid mesh with no vertices or faces.
        options.consumeInput = true;
        ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
        EXPECT_FALSE(out.isExternalVertices());
        EXPECT_EQ(array, &out.getVerticesArray()) << "the positions were not copied";
        EXPECT_EQ(positions, out.getVerticesArray());
        EXPECT_EQ(0, in->getNumVertices());
        EXPECT_EQ(0, in->getNumFaces());
        EXPECT_FALSE(in->isExternalVertices());
        EXPECT_TRUE(validateConnectivity(out));
        EXPECT_TRUE(validateConnectivity(*in));
    }
}

TEST(KRMeshTriMeshBridgeTest, SymmetricConversionCutsMirrorFacesAlikeAndKeepsTheSymmetry) {
    auto in = KRMeshSymmetryFixtures::makeSymmetricGrid(2, 3);
    const KRMeshSymmetryCache& symmetry = *in->getSymmetryCache(true);
    ASSERT_TRUE(symmetry.hasSymmetry());
    const KRArray<int> mirrorVertices = symmetry.getSymVertices();
    const KRArray<int> mirrorFaces = symmetry.getSymFacesInd();
    KRMesh out;
    KRArray<int> triangleToFace;
    ConvertOptions options;
    options.symmetric = true;
    options.triangleToFace = &triangleToFace;
    // The map of added edges and triangleToFace together reveal where a face was cut: a marked
    // corner starts a diagonal, and c / 3 leads to its face.
    options.buildTriangulationEdges = true;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
    EXPECT_TRUE(validateConnectivity(out));

    // The diagonal of every face, mirrored, is the diagonal of its mirror.
    const KRBoolArray& added = out.getMeshMaps().findBoolMap(KRStringC("triedg"), 7)->values;
    KRArray<std::pair<int, int>> diagonal(in->getNumFaces(), std::make_pair(-1, -1));
    for (int c = 0; c < out.getNumCorners(); ++c) {
        if (added.getBit(c)) {
            diagonal[triangleToFace[c / 3]] = edgeAt(out, c);
        }
    }
    for (int f = 0; f < in->getNumFaces(); ++f) {
        const int g = mirrorFaces[f];
        if (g < 0) {
            continue;
        }
        const int a = mirrorVertices[diagonal[f].first];
        const int b = mirrorVertices[diagonal[f].second];
        // Mirroring may turn the smaller vertex number into the larger one, so the pair is ordered
        // again before it is compared with what edgeAt gave.
        EXPECT_EQ(std::make_pair(std::min(a, b), std::max(a, b)), diagonal[g]) << "face " << f;
    }

    // The symmetry must be in place right after the conversion. Vertex mirrors stay as they were
    // because the vertices did, while face mirrors now need one entry per triangle.
    const KRMeshSymmetryCache& outSymmetry = *out.getSymmetryCache(false);
    EXPECT_TRUE(outSymmetry.isValid());
    EXPECT_TRUE(outSymmetry.hasSymmetry());
    EXPECT_EQ(mirrorVertices, outSymmetry.getSymVertices());
    EXPECT_EQ(out.getNumFaces(), outSymmetry.getSymFacesInd().size());
}

// Asking for symmetry on a mesh that has none is no error: the conversion still yields 2 + 3 = 5
// triangles, and the output's cache is valid while reporting no symmetry.
TEST(KRMeshTriMeshBridgeTest, SymmetricConversionWithoutASymmetryUsesTheFaceRules) {
    auto quads = makeQuadAndPentagon();
    KRMesh out;
    ConvertOptions options;
    options.symmetric = true;
    options.splitQuadsByAngles = true;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *quads, options));
    EXPECT_TRUE(options.splitQuadsByAngles) << "left as the caller set it";
    EXPECT_EQ(5, out.getNumFaces());
    EXPECT_TRUE(out.getSymmetryCache(false)->isValid());
    EXPECT_FALSE(out.getSymmetryCache(false)->hasSymmetry());
}

TEST(KRMeshTriMeshBridgeTest, FaceFlagsSpreadOverTheTrianglesOfEachFace) {
    // Faces of 3, 4 and 5 corners become triangle 0, triangles 1 and 2, and triangles 3 to 5.
    const KRArray<int> starts = {0, 3, 7, 12};
    struct Case {
        const char* name;
        KRBoolArray flags;
        int triangles;
        KRArray<int> expected;
    };
    KRBoolArray middle(3, false);
    middle.setBit(1);
    KRBoolArray shortFlags(1, true);
    KRBoolArray last(3, false);
    last.setBit(2);
    // expected lists the triangles whose bit is set. Missing flags count as false, and a count of
    // 4 cuts the last face's triangles 3 to 5 down to 3.
    const Case cases[] = {
        {"the quad", middle, 6, {1, 2}},
        {"flags shorter than the faces", shortFlags, 6, {0}},
        {"triangles past the count dropped", last, 4, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with every bit set, so a bit that the call fails to clear shows up in the
        // comparison.
        KRBoolArray out(c.triangles, true);
        KRMeshTriMeshBridge::convertFaceBoolMap(starts, out, c.flags, c.triangles);
        EXPECT_EQ(KRBoolArray(c.triangles, c.expected, false), out);
    }
    KRBoolArray resized(2, true);
    KRMeshTriMeshBridge::convertFaceBoolMap(starts, resized, middle, 6);
    EXPECT_EQ(KRBoolArray(6, KRArray<int>{1, 2}, false), resized);
}

TEST(KRMeshTriMeshBridgeTest, MixedAngleDefectOfABloc) {
    KRArrayByBlocs<int> blocs;
    blocs.offsets = {0, 2, 2, 3};
    blocs.items = {0, 0, 0};
    const KRArray<float> a = {1.0f, 2.0f, 0.5f};
    const KRArray<float> b = {0.25f, 0.25f, 0.5f};
    const KRMesh mesh;
    // The result is 12.566371 minus the entries of a and b over the bloc's range: offsets 0 to 2
    // give 1 + 2 + 0.25 + 0.25 = 3.5. The items are all 0, so values picked by item instead of by
    // position would sum to 2.5. An empty bloc subtracts nothing.
    EXPECT_FLOAT_EQ(12.566371f - 3.5f, KRMeshTriMeshBridge::evalMixAngleDefect(mesh, blocs, 0, a, b));
    EXPECT_FLOAT_EQ(12.566371f, KRMeshTriMeshBridge::evalMixAngleDefect(mesh, blocs, 1, a, b));
    EXPECT_FLOAT_EQ(12.566371f - 1.0f, KRMeshTriMeshBridge::evalMixAngleDefect(mesh, blocs, 2, a, b));
}

TEST(KRMeshTriMeshBridgeTest, TheCurrentUVSetGetsOneUVCornerPerOutputCorner) {
    auto in = KRMeshUVsTestFixtures::makeGridCutAlongMiddle();
    KRMeshUVsTestFixtures::installVertexUVs(*in, 1);
    const KRMeshUVs& inputUVs = *in->getCurrentUVs();
    KRMesh out;
    KRArray<int> sourceCorners;
    ConvertOptions options;
    options.cornerToSourceCorner = &sourceCorners;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
    const KRMeshUVs& uvs = *out.getCurrentUVs();
    EXPECT_EQ(kKRTriMeshType, uvs.getMeshType());
    EXPECT_EQ(inputUVs.getUVCoords(), uvs.getUVCoords());
    ASSERT_EQ(out.getNumCorners(), uvs.getNumCorners());
    for (int c = 0; c < out.getNumCorners(); ++c) {
        // UV corners run parallel to mesh corners: an output corner takes the UV index of the
        // input corner it came from. Looking it up by vertex instead could not keep the two sides
        // of the cut apart.
        EXPECT_EQ(inputUVs.getCornerIndices()[sourceCorners[c]], uvs.getCornerIndices()[c]) << "corner " << c;
    }
    EXPECT_TRUE(validateConnectivity(uvs));
    EXPECT_EQ(KRMeshUVsTestFixtures::gridMiddleSeams(out), uvs.getUVSeamsAs3DEdges(true)) << "the cut stays";
    EXPECT_EQ(1, out.getNumUVSets()) << "only the current set travels";
}

TEST(KRMeshTriMeshBridgeTest, AUVSetWithoutCoordinatesGivesNoUVCorners) {
    auto in = makeQuadAndPentagon();
    // The test depends on a current UV set that exists but holds no coordinates. The output must
    // then have no UV corners at all, instead of one per triangle corner with nothing to point at.
    ASSERT_EQ(0, in->getCurrentUVs()->getNumUVCoords());
    KRMesh out;
    ConvertOptions options;
    ASSERT_TRUE(KRMeshTriMeshBridge::meshToTriMesh(out, *in, options));
    EXPECT_EQ(0, out.getCurrentUVs()->getNumCorners());
    EXPECT_EQ(0, out.getCurrentUVs()->getNumUVCoords());
}
