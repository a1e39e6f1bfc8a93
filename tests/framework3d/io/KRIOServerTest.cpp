/*
 * Drives the clean-up of imported meshes from its single steps up to the whole import pass. The
 * first tests call the cleaning function directly on small n-gon meshes and compare faces, maps,
 * hard edges and normals afterwards; one test covers the welding of per-corner values into indexed
 * arrays. The last group runs the import pass, where the format's permissions, the command's
 * arguments and the parameters together decide which steps run. The manifold repair is a
 * process-wide hook there, so the fixture installs it before a test and clears it after.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshDefectFixtures.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Both counters start at -5, a number no clean-up can report, so a test can tell a written 0 from
// a counter left alone.
KRIOServer::CleanMeshData cleanData(bool badFaces, bool unusedPoints, bool faceMaps, bool edgeMaps) {
    return KRIOServer::CleanMeshData{badFaces, unusedPoints, faceMaps, edgeMaps, -5, -5};
}

// The meshes of this file share these six points, whichever of them their faces use. Tests that
// count removed faces switch the unused-point step off, or else expect the leftover points to go.
const KRArray<KRVec3f> kPoints = {KRVec3f(0, 0, 0), KRVec3f(1, 0, 0),    KRVec3f(1, 1, 0),
                                  KRVec3f(0, 1, 0), KRVec3f(0.5f, 2, 0), KRVec3f(2, 2, 0)};

// The starts hold one entry more than there are faces: {0, 3, 7} is a triangle followed by a quad,
// and {0} is a mesh without faces.
std::unique_ptr<KRMesh> makeNGons(const KRArray<int>& starts, const KRArray<int>& corners) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, kPoints, starts, corners, kKRNGonMeshType);
    return mesh;
}

}  // namespace

// Shows the order of the rules: corners with an invalid vertex go first, then neighbouring equal
// corners shrink to one, the last and first corner counting as neighbours. What has fewer than
// three corners left is removed. A triangle or quad that still repeats a vertex goes too, while a
// larger polygon may keep the repeat.
TEST(KRIOServerTest, BadFacesAndDroppedCorners) {
    struct Case {
        const char* name;
        KRArray<int> starts;
        KRArray<int> corners;
        // Counts faces that vanish, not faces that merely lose corners: the quad (0, 1, 2, 0)
        // becomes the triangle (1, 2, 0) and counts 0.
        int removed;
        KRArray<int> expectedStarts;
        KRArray<int> expectedCorners;
    };
    // In (0, 1, 2, 0) the first corner is dropped and the last one kept, hence the result (1, 2,
    // 0) and not (0, 1, 2). Data stored per corner has to follow the same choice.
    const Case cases[] = {
        {"triangle (a, b, a)", {0, 3}, {0, 1, 0}, 1, {0}, {}},
        {"quad (a, b, c, a)", {0, 4}, {0, 1, 2, 0}, 0, {0, 3}, {1, 2, 0}},
        {"quad (a, b, a, c)", {0, 4}, {0, 1, 0, 2}, 1, {0}, {}},
        {"quad (a, b, c, b)", {0, 4}, {0, 1, 2, 1}, 1, {0}, {}},
        {"pentagon (a, b, b, c, d)", {0, 5}, {0, 1, 1, 2, 3}, 0, {0, 4}, {0, 1, 2, 3}},
        {"pentagon (a, b, c, b, d)", {0, 5}, {0, 1, 2, 1, 3}, 0, {0, 5}, {0, 1, 2, 1, 3}},
        {"corner -1", {0, 4}, {0, -1, 1, 2}, 0, {0, 3}, {0, 1, 2}},
        {"two valid corners left", {0, 4}, {0, -1, 1, -1}, 1, {0}, {}},
        {"n-gon of two corners", {0, 2, 5}, {0, 1, 0, 1, 2}, 1, {0, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        auto mesh = makeNGons(c.starts, c.corners);
        // The map flags are on although these meshes carry no maps, so the steps for maps must
        // cope with finding nothing.
        auto data = cleanData(true, false, true, true);
        KRIOServer::cleanMeshIrregularities(*mesh, data);
        EXPECT_EQ(c.removed, data.removedFaceCount) << c.name;
        EXPECT_EQ(-5, data.removedVertexCount) << c.name << ": not written";
        EXPECT_EQ(c.expectedStarts, mesh->getFaceStarts()) << c.name;
        EXPECT_EQ(c.expectedCorners, mesh->getCornerIndices()) << c.name;
    }
}

TEST(KRIOServerTest, CleanMeshIsNotTouched) {
    auto cube = KRMeshTestFixtures::makeCube();
    // The cache is built before the clean-up because an edit of the mesh would invalidate it. Its
    // validity afterwards proves that a sound mesh was not rewritten with equal data.
    const KRMeshTopoCache* cache = cube->getTopoCache(true);
    auto data = cleanData(true, true, true, true);
    KRIOServer::cleanMeshIrregularities(*cube, data);
    EXPECT_EQ(0, data.removedFaceCount);
    EXPECT_EQ(0, data.removedVertexCount);
    EXPECT_TRUE(cache->isValid()) << "no edit";
    EXPECT_EQ(kKRQuadMeshType, cube->getMeshType());

    auto withUnused = KRMeshTestFixtures::makeWithUnusedVertex();
    auto unusedOnly = cleanData(false, true, false, false);
    KRIOServer::cleanMeshIrregularities(*withUnused, unusedOnly);
    // The face counter is written as 0 even though the face step was off, whereas the vertex
    // counter in the test above keeps its -5 when the point step is off.
    EXPECT_EQ(0, unusedOnly.removedFaceCount);
    EXPECT_EQ(1, unusedOnly.removedVertexCount);
}

TEST(KRIOServerTest, FaceMapsAndHardEdgesFollowTheSurvivingFaces) {
    // The bad triangle (0, 1, 0) between two good faces.
    auto mesh = makeNGons({0, 3, 6, 10}, {0, 1, 2, 0, 1, 0, 0, 2, 4, 3});
    KRArray<int> groups = {7, 8, 9};
    mesh->getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, KRMeshMapBase::kTargetFace,
                                                 nullptr);
    // One bit per edge, so the topology has to be built first to know the number of edges.
    KRBoolArray hard(mesh->getTopoCache(true)->numEdges, false);
    // The edge is looked up by its two vertices, here and after the clean-up, because removing a
    // face can renumber the edges. Edge 2-4 belongs to the last face alone, the one whose own
    // index moves from 2 to 1.
    hard.setBit(KRMeshTopologyFixtures::edgeOf(*mesh, 2, 4));
    ASSERT_TRUE(mesh->getMeshMapsForModif().swapHardEdges(hard, KRMeshMapBase::kTargetEdge));

    auto data = cleanData(true, false, true, true);
    KRIOServer::cleanMeshIrregularities(*mesh, data);
    EXPECT_EQ(1, data.removedFaceCount);
    // The groups were 7, 8 and 9; the 8 leaves with the middle face, and the 9 must move down with
    // its face.
    EXPECT_EQ(KRArray<int>({7, 9}), *mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
    const KRBoolArray* hardAfter = mesh->getMeshMaps().getHardEdges_AsEdge(true);
    ASSERT_NE(nullptr, hardAfter);
    EXPECT_EQ(1, hardAfter->getNumberOfBitSet());
    EXPECT_TRUE(hardAfter->getBit(KRMeshTopologyFixtures::edgeOf(*mesh, 2, 4)));
    EXPECT_TRUE(validateConnectivity(*mesh));
}

TEST(KRIOServerTest, GivenNormalsFollowTheSurvivingCorners) {
    // The quad (0, 1, 2, 0) loses its first corner.
    auto mesh = makeNGons({0, 4, 7}, {0, 1, 2, 0, 0, 2, 3});
    // Each of the seven corners has a normal of its own whose x is the corner's old number, so an
    // index tells which corner it came from.
    KRArray<int> indices = {0, 1, 2, 3, 4, 5, 6};
    KRArray<KRVec3f> normals;
    for (int i = 0; i < 7; ++i) {
        normals.push_back(KRVec3f(static_cast<float>(i), 0, 1));
    }
    KRMeshNormalsCache* cache = mesh->getNormalsCache(false);
    ASSERT_TRUE(cache->swapIndexedNormalsAsData(indices, normals));
    cache->setCacheDataFlags(true);
    auto data = cleanData(true, false, false, false);
    KRIOServer::cleanMeshIrregularities(*mesh, data);
    EXPECT_EQ(KRArray<int>({1, 2, 0, 0, 2, 3}), mesh->getCornerIndices());
    // Corner 0 is gone and the other indices keep their values instead of being counted anew from
    // 0. The normals they point to therefore have to stay at their old places.
    EXPECT_EQ(KRArray<int>({1, 2, 3, 4, 5, 6}), cache->normalIndices);
}

TEST(KRIOServerTest, QuadMeshLeftWithATriangleBecomesAnNGonMesh) {
    // The second quad (1, 4, 5, 1) becomes the triangle (4, 5, 1).
    auto mesh = makeNGons({0, 4, 8}, {0, 1, 2, 3, 1, 4, 5, 1});
    // The mesh is built as n-gons and converted afterwards, which works since both faces have four
    // corners at this point.
    mesh->convertToQuadMeshType(false);
    ASSERT_EQ(kKRQuadMeshType, mesh->getMeshType());
    // The face map sends the clean-up down the path that carries maps along; the second half of
    // the test has none and takes the other path.
    KRArray<int> groups = {7, 8};
    mesh->getMeshMapsForModif().easySwapMap<int>(KRMeshMaps::s_polygroupMapId, groups, KRMeshMapBase::kTargetFace,
                                                 nullptr);
    auto data = cleanData(true, false, true, false);
    KRIOServer::cleanMeshIrregularities(*mesh, data);
    // A quad mesh has no way to hold a face of three corners, so the type must change. The starts
    // then become 0, 4 and 7: one quad and one triangle.
    EXPECT_EQ(kKRNGonMeshType, mesh->getMeshType());
    EXPECT_EQ(KRArray<int>({0, 4, 7}), mesh->getFaceStarts());
    EXPECT_EQ(KRArray<int>({7, 8}), *mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
    EXPECT_TRUE(validateConnectivity(*mesh));

    // Without maps or normals the faces are replaced directly, as n-gons.
    auto plain = makeNGons({0, 4, 8}, {0, 1, 2, 3, 1, 4, 5, 1});
    plain->convertToQuadMeshType(false);
    auto direct = cleanData(true, false, true, true);
    KRIOServer::cleanMeshIrregularities(*plain, direct);
    EXPECT_EQ(kKRNGonMeshType, plain->getMeshType());
    EXPECT_TRUE(validateConnectivity(*plain));
}

TEST(KRIOServerTest, CornerValueWeld) {
    // Vertex 0 has the corners 0, 3 and 6 (normals p, q, p); vertex 1 the
    // corners 1 and 4, whose normals equal p.
    auto mesh = makeNGons({0, 3, 6, 9}, {0, 1, 2, 0, 1, 3, 0, 3, 4});
    const KRVec3f p(0, 0, 1);
    const KRVec3f q(0, 1, 0);
    const KRVec3f n2(1, 0, 0);
    // Traced for vertex 0: corner 0 stores p as value 0, corner 3 stores q as value 1, and corner
    // 6 finds p again and takes 0. Vertex 1 also has p but searches only its own values, so p is
    // stored a second time as value 2.
    KRArray<KRVec3f> cornerNormals = {p, p, n2, q, p, n2, p, n2, n2};
    // Both outputs start with old content, which the weld must replace and not append to.
    KRArray<int> indices = {5};
    KRArray<KRVec3f> normals = {q};
    KRIOServer::weldByCornerNormals(indices, normals, *mesh, cornerNormals);
    EXPECT_EQ(0, indices[0]);
    EXPECT_EQ(1, indices[3]);
    EXPECT_EQ(0, indices[6]);
    EXPECT_EQ(2, indices[1]) << "the next vertex starts after the first one's values";
    EXPECT_EQ(2, indices[4]);
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(cornerNormals[c], normals[indices[c]]) << "corner " << c;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Corners 0 and 3 belong to vertex 0 and differ only in the sign of zero; corners 1 and 4
    // belong to vertex 1 and hold the same NaN. Comparing bytes would get both pairs the other way
    // round, so the weld has to compare as floats.
    KRArray<KRVec2f> cornerUVs = {KRVec2f(0.0f, 1), KRVec2f(nan, 0), KRVec2f(0, 0), KRVec2f(-0.0f, 1), KRVec2f(nan, 0),
                                  KRVec2f(0, 0),    KRVec2f(2, 2),   KRVec2f(0, 0), KRVec2f(0, 0)};
    KRArray<int> uvIndices;
    KRArray<KRVec2f> uvs;
    KRIOServer::weldByCornerUVs(uvIndices, uvs, *mesh, cornerUVs);
    EXPECT_EQ(uvIndices[0], uvIndices[3]) << "0 equals -0";
    EXPECT_NE(uvIndices[1], uvIndices[4]) << "a NaN equals nothing";

    // One value for nine corners cannot be indexed. The outputs, still full from the call before,
    // must come back empty so that no caller goes on with stale indices.
    KRArray<KRVec2f> tooFew = {KRVec2f(0, 0)};
    KRIOServer::weldByCornerUVs(uvIndices, uvs, *mesh, tooFew);
    EXPECT_TRUE(uvIndices.empty());
    EXPECT_TRUE(uvs.empty());
}

namespace {

// The manifold repair lies above the mesh formats: a counting stand-in shows
// when the clean-up calls it.
int g_manifoldRepairs = 0;
// The mesh is left as it is, so the face and vertex counts the tests expect come from the other
// steps alone.
void countManifoldRepair(KRMesh&) { ++g_manifoldRepairs; }

}  // namespace

class KRIOServerImportTest : public ::testing::Test {
protected:
    // The counter is a global that outlives a test, so it has to be set back before each one.
    void SetUp() override {
        g_manifoldRepairs = 0;
        KRIOServer::installMakeManifold(&countManifoldRepair);
    }
    void TearDown() override {
        KRIOServer::installMakeManifold(nullptr);
        // One test creates the parameter manager and turns a parameter off in it; without the
        // release that setting would reach later tests.
        KRParamMgr::releaseSingleton();
    }

    // A bad triangle (0, 1, 0), an unused vertex 5 and a bow-tie at vertex 0.
    static std::unique_ptr<KRMesh> makeImported() { return makeNGons({0, 3, 6, 9}, {0, 1, 2, 0, 1, 0, 0, 3, 4}); }
};

TEST_F(KRIOServerImportTest, DefaultsCleanWithoutManifoldRepair) {
    auto mesh = makeImported();
    // The three flags are what the format permits: removing bad faces, removing unused points and
    // repairing to a manifold. With no event the defaults decide, and they leave the repair off
    // even where it is permitted.
    KRIOServer::doMeshPostProcessOnImport(*mesh, nullptr, true, true, true);
    EXPECT_EQ(2, mesh->getNumFaces());
    // Of six vertices only number 5 is unused, since the bad triangle shares its vertices with a
    // good face.
    EXPECT_EQ(5, mesh->getNumVertices());
    EXPECT_FALSE(KRMeshDefectFixtures::isManifold(*mesh)) << "the bow-tie stays";

    auto forbidden = makeImported();
    // Without permission for the first two steps the mesh keeps its three faces and six vertices,
    // although the defaults would clean both.
    KRIOServer::doMeshPostProcessOnImport(*forbidden, nullptr, false, false, true);
    EXPECT_EQ(3, forbidden->getNumFaces());
    EXPECT_EQ(6, forbidden->getNumVertices());
    EXPECT_EQ(0, g_manifoldRepairs);
}

TEST_F(KRIOServerImportTest, CommandArgumentsAndParametersChooseTheSteps) {
    KRExecuteCommandEvent event;
    // The event turns one step on that is off by default and one off that is on by default, so
    // neither result can come from the defaults.
    event.setArgAsBool(KRIOServer::s_makeManifoldArg, true, true);
    event.setArgAsBool(KRIOServer::s_removeUnusedPointsArg, false, true);
    auto mesh = makeImported();
    KRIOServer::doMeshPostProcessOnImport(*mesh, &event, true, true, true);
    EXPECT_EQ(2, mesh->getNumFaces());
    EXPECT_EQ(6, mesh->getNumVertices()) << "the unused vertex stays";
    EXPECT_EQ(1, g_manifoldRepairs);

    KRIOServer::installMakeManifold(nullptr);
    auto unrepaired = makeImported();
    KRIOServer::doMeshPostProcessOnImport(*unrepaired, &event, true, true, true);
    EXPECT_EQ(2, unrepaired->getNumFaces()) << "without the repair the rest of the clean-up still runs";
    // The count is still the 1 from the import before: with the hook cleared the requested repair
    // is skipped and not treated as an error.
    EXPECT_EQ(1, g_manifoldRepairs);

    KRParamPool& pool = KRParamMgr::initSingleton()->getMainPool();
    pool.createBoolParam(nullptr, "", KRIOServer::s_cleanBadFacesParamId, false)->setValue(false, nullptr);
    auto byParam = makeImported();
    // No event is passed, so the parameter gets its say. The unused vertex is still removed, which
    // shows that the two steps are switched separately.
    KRIOServer::doMeshPostProcessOnImport(*byParam, nullptr, true, true, false);
    EXPECT_EQ(3, byParam->getNumFaces()) << "the parameter turns the bad-face removal off";
    EXPECT_EQ(5, byParam->getNumVertices());
}

namespace {

// A format that lets an import clean nothing but unused points.
class KRUnusedPointsOnlyFormat : public KRIOFormat {
public:
    // The three results are the permissions that the tests above pass by hand as flags, in the
    // same order.
    void getFormatPolicy_CleanMeshAtImport(bool& badFaces, bool& unusedPoints, bool& manifold) override {
        badFaces = false;
        unusedPoints = true;
        manifold = false;
    }
};

}  // namespace

TEST_F(KRIOServerImportTest, FormatFormTakesTheFormatsPolicyAndTheOptionsCommandEvent) {
    KRIOFormat::FileImportOptions options;
    KRUnusedPointsOnlyFormat restricted;
    auto mesh = makeImported();
    KRIOServer::doMeshPostProcessOnImport(*mesh, KRStringW("in.obj"), &restricted, options);
    // The bad face stays for want of permission while vertex 5 goes, although the default options
    // ask for both.
    EXPECT_EQ(3, mesh->getNumFaces());
    EXPECT_EQ(5, mesh->getNumVertices());

    // The base class is used as it is: its own policy must permit the repair that the command then
    // asks for.
    KRIOFormat permissive;
    KRExecuteCommandEvent event;
    event.setArgAsBool(KRIOServer::s_makeManifoldArg, true, true);
    options.commandEvent = &event;
    auto repaired = makeImported();
    KRIOServer::doMeshPostProcessOnImport(*repaired, KRStringW("in.obj"), &permissive, options);
    EXPECT_EQ(1, g_manifoldRepairs);

    // Without a format there is no policy to ask and the mesh is not cleaned, even though the
    // options still carry the event.
    auto untouched = makeImported();
    KRIOServer::doMeshPostProcessOnImport(*untouched, KRStringW("in.obj"), nullptr, options);
    EXPECT_EQ(3, untouched->getNumFaces());
}
