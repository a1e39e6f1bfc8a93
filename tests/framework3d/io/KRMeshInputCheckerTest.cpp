/*
 * Checks the validation that tells whether mesh data may be installed or used, and the message it
 * gives for the first thing wrong. Plain arrays of starts, corners and points are judged first,
 * small ones by a table of cases and large ones under one and under eight threads. The last test
 * builds a complete mesh, damages a single part of it and expects a message that names that part.
 */
#include "KRMeshTestFixtures.h"
#include "KRThreadBound.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMeshCurves.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(KRMeshInputCheckerTest, FaceArraysAreCheckedBeforeTheyAreInstalled) {
    struct Case {
        const char* name;
        int type;
        // Used by type 0 alone, the n-gons, where the last start must equal the number of corners.
        // Quads (type 1) and triangles (type 2) have no starts, and their corner count must be a
        // multiple of four or three.
        KRArray<int> starts;
        KRArray<int> corners;
        bool ok;
    };
    // The wrapping case ends at 3, the right corner count, so a look at both ends accepts it. The
    // int difference -2 - 2147483647 would wrap to 2147483647 and pass as a large face, so the
    // order of the starts has to be judged without such a subtraction.
    const Case cases[] = {
        {"two n-gons", 0, {0, 3, 7}, {0, 1, 2, 0, 1, 2, 3}, true},
        {"no face", 0, {0}, {}, true},
        {"starts not from 0", 0, {1, 4}, {0, 1, 2, 3}, false},
        {"face of two corners", 0, {0, 2, 5}, {0, 1, 0, 1, 2}, false},
        {"decreasing starts", 0, {0, 4, 3}, {0, 1, 2, 3}, false},
        {"starts wrapping past INT_MAX", 0, {0, std::numeric_limits<int>::max(), -2, 3}, {0, 1, 2}, false},
        {"starts short of the corners", 0, {0, 3}, {0, 1, 2, 3}, false},
        {"starts beyond the corners", 0, {0, 5}, {0, 1, 2, 3}, false},
        {"no starts", 0, {}, {0, 1, 2}, false},
        {"vertex index too large", 0, {0, 3}, {0, 1, 4}, false},
        {"negative vertex index", 0, {0, 3}, {0, -1, 2}, false},
        {"whole quads", 1, {}, {0, 1, 2, 3}, true},
        {"partial quad", 1, {}, {0, 1, 2, 3, 0, 1}, false},
        {"partial triangle", 2, {}, {0, 1, 2, 3}, false},
        {"unknown type", 5, {0}, {}, false},
    };
    for (const Case& c : cases) {
        KRStringC message;
        // The 4 is the number of vertices, so indices 0 to 3 are valid and the case with a 4 is
        // wrong by just one.
        EXPECT_EQ(KRMeshInputChecker::checkFaces(c.type, c.starts, c.corners, 4, message), c.ok) << c.name;
        // The message is bound to the result in both directions: empty on success, filled on
        // refusal.
        EXPECT_EQ(message.empty(), c.ok) << c.name << ": " << message;
    }
}

// Arrays of many chunks are judged side by side; the element a message
// names is the first bad one whatever chunk it lies in and however many
// threads judged them.
TEST(KRMeshInputCheckerTest, TheFirstBadElementOfALargeArrayIsNamedOnAnyThreadCount) {
    // A multiple of three, giving 500000 triangles. Each array below gets two bad elements far
    // apart, or one, so that a late one can be found by another thread before the early one.
    const long long n = 1500000;
    KRArray<int> corners(n, 1);
    corners[n - 7] = 9;
    corners[700001] = -1;
    KRArray<int> starts;
    for (long long f = 0; f <= n / 3; ++f) {
        starts.push_back(static_cast<int>(3 * f));
    }
    // Polygon 399999 starts at 1199997 and now ends at 1199999, which leaves it two corners. Its
    // successor grows to four, so it is the only bad polygon.
    starts[400000] = starts[399999] + 2;
    KRArray<KRVec3f> points(n, KRVec3f(1.0f, 2.0f, 3.0f));
    points[n - 1].z = kNaN;
    points[1048577].x = -kNaN;
    for (const int threads : {1, 8}) {
        // The bound is tied to this round of the loop, so each thread count is tried on the same
        // data.
        const KRThreadBound bound(threads);
        KRStringC message;
        EXPECT_FALSE(KRMeshInputChecker::checkIndices(corners, 4, false, "corner", message));
        EXPECT_EQ(message, KRStringC("corner 700001 is -1, outside [0, 4)")) << threads;
        // The flag permits -1, so corner 700001 becomes valid and the search must go on to the 9
        // near the end.
        EXPECT_FALSE(KRMeshInputChecker::checkIndices(corners, 4, true, "corner", message));
        EXPECT_EQ(message, KRStringC::SPrintf("corner %lld is 9, outside [0, 4)", n - 7)) << threads;
        // With ten vertices the 9 is valid but the -1 is not. The starts are reported all the
        // same, because they are judged before the corners, even though corner 700001 lies in an
        // earlier polygon.
        EXPECT_FALSE(KRMeshInputChecker::checkFaces(0, starts, corners, 10, message));
        EXPECT_EQ(message, KRStringC("polygon 399999 has fewer than 3 corners")) << threads;
        EXPECT_FALSE(KRMeshInputChecker::checkPositions(points, "vertex", message));
        EXPECT_EQ(message, KRStringC("vertex 1048577 is not a finite point")) << threads;
        // Both points are made finite to see the large array accepted, then damaged again below
        // for the next thread count.
        points[1048577].x = 0.0f;
        points[n - 1].z = 0.0f;
        EXPECT_TRUE(KRMeshInputChecker::checkPositions(points, "vertex", message)) << message;
        points[1048577].x = -kNaN;
        points[n - 1].z = kNaN;
    }
}

TEST(KRMeshInputCheckerTest, EveryPartOfAMeshIsChecked) {
    struct Case {
        const char* name;
        std::function<void(KRMesh&)> damage;
        // Null marks the case that must pass. The others give only a fragment of the message,
        // enough to show which part was blamed.
        const char* inMessage;
    };
    // Each change goes around the calls that would keep the mesh consistent, since the point is
    // data that those calls would not have let in. The first case damages nothing and proves that
    // the mesh itself is accepted, so a refusal comes from the damage.
    const Case cases[] = {
        {"sound", [](KRMesh&) {}, nullptr},
        {"NaN position", [](KRMesh& m) { m.getVerticesArrayForModif_internal()[2].y = kNaN; }, "vertex 2"},
        {"infinite position",
         [](KRMesh& m) { m.getVerticesArrayForModif_internal()[0].z = std::numeric_limits<float>::infinity(); },
         "vertex 0"},
        {"face map too short",
         [](KRMesh& m) {
             // The map is reached through a const view and the const is cast away, because
             // shortening it is not an edit a mesh offers. The quad has one face, so its map is
             // left with no value at all.
             KRArray<int>& values =
                 const_cast<KRArray<int>&>(*m.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId));
             values.pop_back();
         },
         "polygroups"},
        {"UV index out of range",
         [](KRMesh& m) {
             // Four UVs are stored, so 99 points past them while the number of corners stays
             // right.
             KRArray<int>* corners = m.getUVsForModif(0, true)->getCornerIndicesForModif_internal();
             (*corners)[1] = 99;
         },
         "UV set 0"},
        {"UV set of another corner count",
         [](KRMesh& m) { m.getUVsForModif(0, true)->getCornerIndicesForModif_internal()->pop_back(); }, "corners"},
        {"NaN UV", [](KRMesh& m) { m.getUVsForModif(0, true)->getUVCoordsForModif_internal()[0].x = kNaN; },
         "coordinate 0"},
        {"normal index out of range", [](KRMesh& m) { m.getNormalsCache(false)->normalIndices[3] = 7; },
         "normal index"},
        {"NaN normal", [](KRMesh& m) { m.getNormalsCache(false)->normals[0].x = kNaN; }, "normal 0"},
        {"curve item naming a vertex the mesh lacks",
         [](KRMesh& m) {
             // The quad has vertices 0 to 3; 4 is the first number that does not exist.
             m.getMeshCurvesForModif().getCurve(0)->items[1] = KRTopoItem{kKRTopoItemVertex, 4};
         },
         "VERTEX 4"},
        {"curve per-point array of another length",
         [](KRMesh& m) { m.getMeshCurvesForModif().getCurve(0)->pointTags = {1}; }, "1 entries for 2 points"},
        {"curve face outside the mesh",
         [](KRMesh& m) {
             // Two entries fit the two points of the curve, so the length is right and only face 1
             // is wrong: the mesh has face 0 alone.
             m.getMeshCurvesForModif().getCurve(0)->pointFaces = {0, 1};
         },
         "face under point"},
        {"selected edge the mesh lacks",
         [](KRMesh& m) {
             auto* selection = new KRSelection();
             selection->setId("e");
             m.getMeshSelectionsForModif().addSelection(selection);
             // A quad has edges 0 to 3. The curve below uses edge 3 and is accepted, so 4 lies
             // just outside.
             selection->selectItems(kKRTopoItemEdge, KRArray<int>{4}, KRSelection::kReplace, false);
         },
         "selection \"e\""},
    };
    for (const Case& c : cases) {
        // A new mesh for each case, so that no damage is carried over. It gets groups, UVs,
        // normals and a curve because the lambdas reach into these parts without asking whether
        // they exist.
        std::unique_ptr<KRMesh> mesh = KRMeshTestFixtures::makeQuad();
        KRArray<int> groups = {7};
        mesh->getMeshMapsForModif().swapPolygroups(groups, false);
        KRArray<int> uvCorners = {0, 1, 2, 3};
        KRArray<KRVec2f> uvs = {KRVec2f(0, 0), KRVec2f(1, 0), KRVec2f(1, 1), KRVec2f(0, 1)};
        ASSERT_TRUE(mesh->getUVsForModif(0, true)->commitUVs_swap(uvCorners, uvs));
        // The four corners share the single normal 0, so any other index is out of range.
        KRArray<int> normalCorners = {0, 0, 0, 0};
        KRArray<KRVec3f> normals = {KRVec3f(0, 0, 1)};
        ASSERT_TRUE(mesh->getNormalsCache(false)->swapIndexedNormalsAsData(normalCorners, normals));
        KRCountedPtr<KRCurvOnMesh> curve(new KRCurvOnMesh());
        curve->points = {KRVec3f(0, 0, 0), KRVec3f(1, 1, 0)};
        curve->items = {KRTopoItem{kKRTopoItemVertex, 0}, KRTopoItem{kKRTopoItemEdge, 3}};
        mesh->getMeshCurvesForModif().addCurve(curve);
        // The damage comes after the UVs and normals are installed, as those calls are required to
        // succeed.
        c.damage(*mesh);
        KRStringC message;
        const bool ok = KRMeshInputChecker::checkMesh(*mesh, message);
        EXPECT_EQ(ok, c.inMessage == nullptr) << c.name;
        if (c.inMessage != nullptr) {
            EXPECT_NE(message.find(c.inMessage), std::string::npos) << c.name << ": " << message;
        }
    }
}

}  // namespace
