/*
 * Checks both directions of the exchange between a host's plain mesh record and the engine's mesh:
 * filling a KRMesh from a TSLib_Mesh, and describing a KRMesh in such a record again. A HostMesh
 * owns the arrays and its record points into them, so a test either changes the host before taking
 * the record or corrects the record's pointers and counts afterwards. Valid records are judged by
 * the mesh they yield, invalid ones by a false return. On the way out the positions and corners
 * are borrowed from the mesh, which has to outlive the record.
 */
#include "EngineTestEnv.h"
#include "engine/TSLibMeshConversion.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRCurvOnMesh.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

KRArray<TSLib_Curve> noCurves;

bool fill(KRMesh& mesh, const TSLib_Mesh& record, KRStringC& message) {
    return fillKRMeshFromTSLibInputs(mesh, record, &noCurves, message);
}

TEST(TSLibMeshConversionTest, FaceLayoutFollowsThePolygonTable) {
    struct Case {
        const char* name;
        std::vector<int> starts;
        int numPolygonStarts;
        _KRMeshType type;
        int faces;
    };
    // Twelve corners over four vertices.
    const std::vector<int> corners = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    // With a null table, numPolygonStarts is the face size instead of an entry count. Of the sizes
    // tried only 4 selects quads, so 12 corners give 12 / 4 = 3 faces; 3, 0 and 7 fall to
    // triangles, 12 / 3 = 4. With a table, {0, 5, 12} holds each face's first corner and the
    // closing total: one face of 5 corners and one of 7.
    const Case cases[] = {
        {"null table, 4: quads", {}, 4, kKRQuadMeshType, 3},
        {"null table, 3: triangles", {}, 3, kKRTriMeshType, 4},
        {"null table, 0: triangles", {}, 0, kKRTriMeshType, 4},
        {"null table, 7: triangles", {}, 7, kKRTriMeshType, 4},
        {"n + 1 entries: n polygons", {0, 5, 12}, 3, kKRNGonMeshType, 2},
    };
    for (const Case& c : cases) {
        HostMesh host;
        host.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        host.corners = corners;
        host.polygonStarts = c.starts;
        host.faceSize = c.numPolygonStarts;
        KRMesh mesh;
        KRStringC message;
        ASSERT_TRUE(fill(mesh, host.record(), message)) << c.name << ": " << message;
        EXPECT_EQ(mesh.getMeshType(), c.type) << c.name;
        EXPECT_EQ(mesh.getNumFaces(), c.faces) << c.name;
    }
}

// The pointer is set but its count is 0, so the record is read as if it had no table: triangles,
// and 6 corners make 2 faces.
TEST(TSLibMeshConversionTest, ANonNullTableWithNoEntryReadsByItsCount) {
    HostMesh host = HostMesh::twoQuads();
    const int table[] = {0};
    TSLib_Mesh record = host.record();
    record.polygonStarts = table;
    record.numPolygonStarts = 0;
    host.corners = {0, 1, 4, 0, 4, 3};
    // Assigning to the vector changed its size and may have moved its storage, so the pointer and
    // count taken by record() have to be set again.
    record.cornerVertexIndices = host.corners.data();
    record.numCorners = 6;
    record.polygroups = nullptr;
    KRMesh mesh;
    KRStringC message;
    ASSERT_TRUE(fill(mesh, record, message)) << message;
    EXPECT_EQ(mesh.getMeshType(), kKRTriMeshType);
    EXPECT_EQ(mesh.getNumFaces(), 2);
}

TEST(TSLibMeshConversionTest, MapsNormalsAndCurvesBecomePartsOfTheMesh) {
    HostMesh host = HostMesh::twoQuads();
    host.materialIds = {10, 11};
    // Six vertices, two faces: the colours must make a vertex map, not a face map.
    host.colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    host.normals = {0, 0, 1, 0, 0, -1};
    host.normalIndices = {0, 0, 0, 0, 1, 1, 1, 1};
    const float points[] = {0, 0, 0, 1, 1, 0};
    // An entry gives points, point count, type and strength in percent, so 50 arrives as 0.5. The
    // second entry has a count but no array and is dropped; the third has an array but a count of
    // 0 and stays as an empty curve, so two remain.
    KRArray<TSLib_Curve> curves{{points, 2, 3, 50.0f}, {nullptr, 2, 1, 10.0f}, {points, 0, 2, 100.0f}};

    KRMesh mesh;
    KRStringC message;
    ASSERT_TRUE(fillKRMeshFromTSLibInputs(mesh, host.record(), &curves, message)) << message;

    const KRMeshMaps& maps = mesh.getMeshMaps();
    EXPECT_EQ(*maps.getMapArray<int>(KRMeshMaps::s_polygroupMapId), (KRArray<int>{3, 4}));
    EXPECT_EQ(*maps.getMapArray<int>(KRMeshMaps::s_materialIdsMapId), (KRArray<int>{10, 11}));
    const KRMeshMapBase* colors = maps.findMap(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->target, KRMeshMapBase::kTargetVertex);
    const KRArray<KRColor3ub>& rgb = *maps.getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    // Three colour values per vertex: vertex 5 begins at index 5 * 3 = 15, which holds 16, and its
    // blue at index 17 holds 18.
    EXPECT_EQ(rgb[5].r, 16);
    EXPECT_EQ(rgb[5].b, 18);

    const KRMeshNormalsCache& normals = *mesh.getNormalsCache(false);
    EXPECT_EQ(normals.getNormalsMode(), KRMeshNormalsCache::kGivenNormals);
    EXPECT_EQ(normals.normalIndices, (KRArray<int>{0, 0, 0, 0, 1, 1, 1, 1}));

    const KRMeshCurves& list = mesh.getMeshCurves();
    ASSERT_EQ(list.getNumCurves(), 2);  // the null curve leaves no gap
    EXPECT_EQ(list.getCurve(0)->points.size(), 2);
    EXPECT_EQ(list.getCurve(0)->type, 3);
    EXPECT_FLOAT_EQ(list.getCurve(0)->strength, 0.5f);
    EXPECT_TRUE(list.getCurve(1)->points.empty());
    EXPECT_FLOAT_EQ(list.getCurve(1)->strength, 1.0f);
}

// Lacking either half, the normals are ignored and the conversion still succeeds; the mesh just
// does not end in the given-normals mode. A negative count, or a positive one without a normal
// array, is a failure instead, as HostileRecordsAreRefused expects.
TEST(TSLibMeshConversionTest, NormalsNeedBothACountAndIndices) {
    for (bool dropIndices : {false, true}) {
        HostMesh host = HostMesh::twoQuads();
        host.normals = {0, 0, 1};
        host.normalIndices = {0, 0, 0, 0, 0, 0, 0, 0};
        TSLib_Mesh record = host.record();
        if (dropIndices) {
            record.cornerNormalIndices = nullptr;
        } else {
            record.numNormals = 0;
        }
        KRMesh mesh;
        KRStringC message;
        ASSERT_TRUE(fill(mesh, record, message)) << message;
        EXPECT_NE(mesh.getNormalsCache(false)->getNormalsMode(), KRMeshNormalsCache::kGivenNormals);
    }
}

// Every record a host could get wrong is refused with a reason, before the
// engine reads beyond what the record declares.
TEST(TSLibMeshConversionTest, HostileRecordsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(HostMesh&, TSLib_Mesh&)> spoil;
    };
    static const float nanPoints[] = {0, 0, 0, nan, 0, 0};
    static KRArray<TSLib_Curve> badCurves;
    // An entry spoils one thing in a record that is otherwise valid, so the refusal can be put
    // down to it. Writing to an element of corners or vertices reaches the record at once, since
    // it points at that storage; arrays a case fills anew need their pointer and count set in the
    // record.
    const Case cases[] = {
        {"negative vertex count", [](HostMesh&, TSLib_Mesh& r) { r.numVertices = -1; }},
        {"negative corner count", [](HostMesh&, TSLib_Mesh& r) { r.numCorners = -8; }},
        {"negative table count",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.polygonStarts = {0, 4, 8};
             r.polygonStarts = m.polygonStarts.data();
             r.numPolygonStarts = -3;
         }},
        {"negative normal count",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.normals = {0, 0, 1};
             m.normalIndices.assign(8, 0);
             r.normals = m.normals.data();
             r.cornerNormalIndices = m.normalIndices.data();
             r.numNormals = -1;
         }},
        {"no vertex array", [](HostMesh&, TSLib_Mesh& r) { r.vertices = nullptr; }},
        {"no corner array", [](HostMesh&, TSLib_Mesh& r) { r.cornerVertexIndices = nullptr; }},
        {"no normal array",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.normalIndices.assign(8, 0);
             r.cornerNormalIndices = m.normalIndices.data();
             r.numNormals = 1;
         }},
        {"corner beyond the vertices", [](HostMesh& m, TSLib_Mesh&) { m.corners[3] = 6; }},
        {"negative corner", [](HostMesh& m, TSLib_Mesh&) { m.corners[0] = -1; }},
        {"partial quad", [](HostMesh&, TSLib_Mesh& r) { r.numCorners = 7; }},
        {"starts not from 0",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.polygonStarts = {1, 4, 8};
             r.polygonStarts = m.polygonStarts.data();
             r.numPolygonStarts = 3;
         }},
        {"starts decreasing",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.polygonStarts = {0, 8, 4};
             r.polygonStarts = m.polygonStarts.data();
             r.numPolygonStarts = 3;
         }},
        {"starts not ending at the corner count",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.polygonStarts = {0, 4, 7};
             r.polygonStarts = m.polygonStarts.data();
             r.numPolygonStarts = 3;
         }},
        {"two-corner polygon",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.polygonStarts = {0, 2, 8};
             r.polygonStarts = m.polygonStarts.data();
             r.numPolygonStarts = 3;
         }},
        {"normal index out of range",
         [](HostMesh& m, TSLib_Mesh& r) {
             m.normals = {0, 0, 1};
             // One normal allows only index 0, so 1 is the smallest index out of range, and it
             // sits on the last corner, where a check that stops one short would miss it.
             m.normalIndices = {0, 0, 0, 0, 0, 0, 0, 1};
             r.normals = m.normals.data();
             r.cornerNormalIndices = m.normalIndices.data();
             r.numNormals = 1;
         }},
        {"NaN position", [=](HostMesh& m, TSLib_Mesh&) { m.vertices[4] = nan; }},
        {"infinite position", [=](HostMesh& m, TSLib_Mesh&) { m.vertices[0] = -inf; }},
        {"NaN normal",
         [=](HostMesh& m, TSLib_Mesh& r) {
             m.normals = {0, nan, 1};
             m.normalIndices.assign(8, 0);
             r.normals = m.normals.data();
             r.cornerNormalIndices = m.normalIndices.data();
             r.numNormals = 1;
         }},
    };
    for (const Case& c : cases) {
        HostMesh host = HostMesh::twoQuads();
        TSLib_Mesh record = host.record();
        c.spoil(host, record);
        KRMesh mesh;
        KRStringC message;
        EXPECT_FALSE(fill(mesh, record, message)) << c.name;
        EXPECT_FALSE(message.empty()) << c.name;
    }

    badCurves = {{nanPoints, 2, 1, 50.0f}};
    // With 2 points the NaN in the second one is refused; with -1 the count itself is. The mesh
    // record is valid in both rounds, so the failure comes from the curve.
    for (int numPoints : {2, -1}) {
        badCurves[0].numPoints = numPoints;
        HostMesh host = HostMesh::twoQuads();
        KRMesh mesh;
        KRStringC message;
        EXPECT_FALSE(fillKRMeshFromTSLibInputs(mesh, host.record(), &badCurves, message)) << numPoints;
    }
}

TEST(TSLibMeshConversionTest, OutputRecordPointsIntoTheMesh) {
    struct Case {
        std::vector<int> starts;
        int faceSize;
        bool hasTable;
        int numPolygonStarts;
    };
    // {0, 3, 8} makes a triangle and a pentagon, which need a table of 2 + 1 = 3 entries. Pure
    // quads or triangles come out as a null table with the face size, 4 or 3, as the count: the
    // same convention the input side reads.
    const Case cases[] = {{{}, 4, false, 4}, {{}, 3, false, 3}, {{0, 3, 8}, 0, true, 3}};
    for (const Case& c : cases) {
        HostMesh host = HostMesh::twoQuads();
        host.polygonStarts = c.starts;
        host.faceSize = c.faceSize;
        if (c.faceSize == 3) {
            // Eight corners do not divide by 3, so the triangle case needs its own six.
            host.corners = {0, 1, 4, 0, 4, 3};
        }
        host.polygroups.clear();
        KRMesh mesh;
        KRStringC message;
        ASSERT_TRUE(fill(mesh, host.record(), message)) << message;
        TSLib_Mesh out{};
        EXPECT_EQ(setTSLibMeshFromKRMesh(out, mesh, SetTSLibMeshFromKRMesh_OptionsAndBuffers()), 1);
        EXPECT_EQ(out.polygonStarts != nullptr, c.hasTable);
        EXPECT_EQ(out.numPolygonStarts, c.numPolygonStarts);
        // Equal addresses, not just equal values: the record points at the mesh's positions, read
        // as a flat run of floats. It therefore holds only while the mesh lives and its arrays are
        // not resized.
        EXPECT_EQ(out.vertices, reinterpret_cast<const float*>(mesh.getPositions().data()));
        EXPECT_EQ(out.cornerVertexIndices, mesh.getCornerIndices().data());
        EXPECT_EQ(out.numCorners, mesh.getNumCorners());
        EXPECT_EQ(out.normals, nullptr);
        EXPECT_EQ(out.numNormals, 0);
    }
}

TEST(TSLibMeshConversionTest, OutputFaceMapsOnlyWithTheirSwitchAndOneValuePerFace) {
    HostMesh host = HostMesh::twoQuads();
    host.materialIds = {1, 2};
    KRMesh mesh;
    KRStringC message;
    ASSERT_TRUE(fill(mesh, host.record(), message)) << message;

    TSLib_Mesh out{};
    SetTSLibMeshFromKRMesh_OptionsAndBuffers options;
    // The mesh holds both face maps, so the null pointers come from switches that are off by
    // default, not from missing data.
    setTSLibMeshFromKRMesh(out, mesh, options);
    EXPECT_EQ(out.polygroups, nullptr);
    EXPECT_EQ(out.materialIds, nullptr);

    options.polygroups = true;
    options.materialIds = true;
    options.normals = true;
    setTSLibMeshFromKRMesh(out, mesh, options);
    ASSERT_NE(out.polygroups, nullptr);
    EXPECT_EQ(out.polygroups[1], 4);
    ASSERT_NE(out.materialIds, nullptr);
    EXPECT_EQ(out.materialIds[0], 1);
    EXPECT_GT(out.numNormals, 0);
    EXPECT_NE(out.cornerNormalIndices, nullptr);
    EXPECT_EQ(out.vertexColors, nullptr);

    // A polygroup map that no longer has one value per face is not handed out.
    KRArray<int> wrong{1, 2, 3};
    // Puts three values behind the face target of a two-face mesh; swapping the value array leaves
    // the map's id and target as they were.
    mesh.getMeshMapsForModif()
        .getOrCreateMap_internal<int>(KRMeshMaps::s_polygroupMapId, KRMeshMapBase::kTargetFace, nullptr)
        ->values.swap(wrong);
    // The record still holds the polygroups pointer of the call before, so null also shows that
    // the call clears a pointer it does not hand out.
    setTSLibMeshFromKRMesh(out, mesh, options);
    EXPECT_EQ(out.polygroups, nullptr);
}

}  // namespace
