/*
 * Drives single edge collapses of the decimation engine and checks both what an accepted one
 * changes and that a refused one changes nothing. prepare builds an engine from a small mesh and
 * readies it for one thread. collapse then runs the normal and length check, the collapse itself
 * and the UV step in that order, while forceCollapse goes on whatever the check answers. Code 0
 * means done and any other code a refusal. Tests read the results from the engine's arrays and
 * from the one thread's record, so the record must be emptied before each attempt.
 */
#include "KRDecimationTestSupport.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshGeneratedSurfaces.h"
#include "algo/refmesh/__Algo_Main_Base__.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using KRDecimationTestSupport::collapseRecord;
using KRDecimationTestSupport::makeTriangles;
using KRDecimationTestSupport::prepareOnOneThread;

// Owns the engine on the heap, so it can be returned by value while references to the engine stay
// valid.
struct Prepared {
    std::unique_ptr<__Algo_Main_Base__> engine = std::make_unique<__Algo_Main_Base__>();
    __Algo_Main_Base__& operator*() { return *engine; }
    __Algo_Main_Base__* operator->() { return engine.get(); }
};

Prepared prepare(const KRMesh& mesh, bool groups = false, bool creases = false, bool uvs = false) {
    Prepared prepared;
    // A non-fatal expectation, because the fatal ASSERT forms cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(prepared->buildFromMesh(mesh, false, groups, creases, uvs));
    prepared->keepUVs = uvs;
    prepareOnOneThread(*prepared);
    return prepared;
}

// Tries the collapse of v onto t at p as the loop does; the result code.
int collapse(__Algo_Main_Base__& engine, int v, int t, const KRVec3f& p) {
    // The record is kept between attempts; without this clearing, corners and counts from an
    // earlier collapse would be mixed into this one.
    KR_PM_ByThreadData& record = collapseRecord(engine);
    record.opDesc.clear();
    record.keptCorners.clear();
    record.vertexCountDelta = 0;
    // The order matters: the check also gathers into the record the corners that func75 then
    // moves. If it refuses, func75 is not reached and the check's own code is returned.
    const int check = engine.checkNormalsAndEdgesLength(record, v, t, p);
    if (check != 0) {
        return check;
    }
    const int result = engine.func75(record, v, t, p, record.opDesc);
    // UVs are merged only after the collapse went through, so a refusal has no UV change to take
    // back.
    if (result == 0 && engine.uvsActive) {
        engine.func77(v, t, record.opDesc);
    }
    record.resetLSMVerticesAndTriangles();
    return result;
}

// The collapse itself, whatever the normals say (the check still gathers
// the corners the collapse moves).
int forceCollapse(__Algo_Main_Base__& engine, int v, int t) {
    // Calls the check for the corners it gathers and ignores its answer, so the code returned is
    // func75's own. This tells the two apart where both would answer 3.
    KR_PM_ByThreadData& record = collapseRecord(engine);
    record.opDesc.clear();
    const KRVec3f p = engine.vertexPositions[t];
    engine.checkNormalsAndEdgesLength(record, v, t, p);
    return engine.func75(record, v, t, p, record.opDesc);
}

// Every corner of an active triangle is in its vertex's list exactly once
// and no list holds another corner.
::testing::AssertionResult listsMatchCorners(const __Algo_Main_Base__& engine) {
    // Each vertex heads a linked list of corners: vertexFirstCorner gives the first,
    // cornerNextCorner the following ones, and a negative value ends it. Corner c belongs to
    // triangle c / 3.
    KRArray<int> seen(engine.cornerVertices.size(), 0);
    for (int v = 0; v < engine.vertexCount(); ++v) {
        for (int c = engine.vertexFirstCorner[v]; c >= 0; c = engine.cornerNextCorner[c]) {
            // Counting the visit in the same condition catches a corner listed twice and also ends
            // a list that loops back on itself, since the first corner met again fails.
            if (engine.cornerVertices[c] != v || !(engine.triangleFlags[c / 3] & KRProgMesh::TRI_ACTIVE) ||
                seen[c]++ != 0) {
                return ::testing::AssertionFailure() << "corner " << c << " in the list of " << v;
            }
        }
    }
    // The walk above finds only wrong entries. This second pass finds active corners that were
    // left out of the lists.
    for (long long c = 0; c < seen.size(); ++c) {
        if ((engine.triangleFlags[c / 3] & KRProgMesh::TRI_ACTIVE) && seen[c] != 1) {
            return ::testing::AssertionFailure() << "corner " << c << " in no list";
        }
    }
    return ::testing::AssertionSuccess();
}

// The store's state that a refused collapse must give back.
struct Snapshot {
    // Full copies, so later changes in the engine do not reach them. The corner lists are not
    // included, which is why tests call listsMatchCorners beside the comparison.
    KRArray<int> corners;
    KRArray<KRVec3f> positions;
    KRArray<unsigned char> vertexFlags;
    KRArray<unsigned char> triangleFlags;
    explicit Snapshot(const __Algo_Main_Base__& e)
        : corners(e.cornerVertices),
          positions(e.vertexPositions),
          vertexFlags(e.vertexFlags),
          triangleFlags(e.triangleFlags) {}
    bool operator==(const Snapshot& o) const {
        return corners == o.corners && positions == o.positions && vertexFlags == o.vertexFlags &&
               triangleFlags == o.triangleFlags;
    }
};

::testing::AssertionResult convertsToAValidMesh(__Algo_Main_Base__& engine) {
    // Goes through the engine's own conversion, so stale triangles or vertices left by a collapse
    // would show up as bad connectivity.
    KRMesh out;
    KRProgMesh::ConvertToMeshDatas datas;
    engine.convertToMesh(out, datas);
    return validateConnectivity(out);
}

// The crease bits of the uses of edge a-b among the active triangles.
int creaseUsesOf(const __Algo_Main_Base__& engine, int a, int b) {
    int count = 0;
    for (int t = 0; t < engine.triangleCount(); ++t) {
        if (!(engine.triangleFlags[t] & KRProgMesh::TRI_ACTIVE)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int from = engine.cornerVertices[3 * t + k];
            const int to = engine.cornerVertices[3 * t + (k + 1) % 3];
            // Bit k of a triangle's flags marks the edge from its corner k to corner (k + 1) % 3.
            // Neighbouring triangles run along a shared edge in opposite directions, so both are
            // accepted, and an inner edge creased on both sides counts 2.
            if (((from == a && to == b) || (from == b && to == a)) && ((engine.triangleFlags[t] >> k) & 1u)) {
                ++count;
            }
        }
    }
    return count;
}

// Returns a copy, so the target position passed to collapse stays the same even if the engine
// writes to its positions meanwhile.
KRVec3f positionOf(__Algo_Main_Base__& engine, int v) { return engine.vertexPositions[v]; }

}  // namespace

TEST(KRDecimationCollapseTest, ACollapseAlongABorderPassesAndKeepsTheCornerListsConsistent) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 2, 1.0f);
    Prepared engine = prepare(*grid);
    // Vertex 1 is the middle of the bottom border and 0 its corner, so the edge between them lies
    // on the border.
    ASSERT_EQ(0, collapse(*engine, 1, 0, positionOf(*engine, 0)));
    EXPECT_FALSE(engine->vertexFlags[1] & KRProgMesh::VTX_ACTIVE);
    EXPECT_EQ(-1, engine->vertexFirstCorner[1]);
    // The record names the removed vertex and counts one vertex fewer; a refusal leaves -1 and 0
    // there, as the next test checks.
    EXPECT_EQ(1, engine->threadData[0].opDesc.vertex);
    EXPECT_EQ(-1, engine->threadData[0].vertexCountDelta);
    const KR_PM_ByThreadData& record = engine->threadData[0];
    // A closed fan has as many ring vertices as triangles; one cut open by the border has one
    // more.
    EXPECT_EQ(record.keptCorners.size() + 1, record.ringVertices.size()) << "an open fan around the kept vertex";
    EXPECT_TRUE(listsMatchCorners(*engine));
    EXPECT_TRUE(convertsToAValidMesh(*engine));
}

TEST(KRDecimationCollapseTest, RefusedCollapsesLeaveTheStoreAsItWas) {
    // Two squares side by side: collapsing the middle edge 1-4 would join the
    // bottom and top borders into a bow tie at 4.
    auto strip = KRMeshGeneratedSurfaces::makeTriangleGrid(2, 1, 1.0f);
    Prepared bowTie = prepare(*strip);
    const Snapshot before(*bowTie);
    // Vertices 1 and 4 are both on the border, but the edge between them runs through the inside.
    // This case has its own code, 4, apart from the 3 of the other refusals.
    EXPECT_EQ(4, collapse(*bowTie, 1, 4, positionOf(*bowTie, 4)));
    EXPECT_TRUE(Snapshot(*bowTie) == before);
    EXPECT_TRUE(listsMatchCorners(*bowTie));
    EXPECT_EQ(-1, bowTie->threadData[0].opDesc.vertex);
    EXPECT_EQ(0, bowTie->threadData[0].vertexCountDelta);

    // A triangular bipyramid: joining two equator vertices leaves four
    // triangles around three ring vertices.
    auto bipyramid = makeTriangles(
        {KRVec3f(1, 0, 0), KRVec3f(-0.5f, 0.87f, 0), KRVec3f(-0.5f, -0.87f, 0), KRVec3f(0, 0, 1), KRVec3f(0, 0, -1)},
        {3, 0, 1, 3, 1, 2, 3, 2, 0, 4, 1, 0, 4, 2, 1, 4, 0, 2});
    Prepared pinched = prepare(*bipyramid);
    const Snapshot closed(*pinched);
    // Forced, so that the 3 comes from the connectivity test in func75 and not from a triangle the
    // check finds reversed.
    EXPECT_EQ(3, forceCollapse(*pinched, 0, 1));
    EXPECT_TRUE(Snapshot(*pinched) == closed);
    EXPECT_TRUE(listsMatchCorners(*pinched));

    // Two triangles over the edge 0-1: collapsing it would leave 2 and 3
    // without a triangle.
    auto pair = makeTriangles({KRVec3f(0, 0, 0), KRVec3f(1, 0, 0), KRVec3f(0.5f, 1, 0), KRVec3f(0.5f, -1, 0)},
                              {0, 1, 2, 1, 0, 3});
    Prepared isolating = prepare(*pair);
    const Snapshot two(*isolating);
    // Both triangles contain the edge 0-1 and would vanish with it, leaving nothing of the mesh.
    EXPECT_EQ(3, collapse(*isolating, 0, 1, positionOf(*isolating, 1)));
    EXPECT_TRUE(Snapshot(*isolating) == two);
    EXPECT_TRUE(listsMatchCorners(*isolating));
}

TEST(KRDecimationCollapseTest, ReversedTrianglesAndOverlongEdgesBlockTheCollapse) {
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    Prepared engine = prepare(*grid);
    KR_PM_ByThreadData& record = collapseRecord(*engine);
    // Vertices 12 and 13 lie at (2, 2) and (3, 2). A target at x = 10 is far outside the grid, so
    // triangles around them would turn over. Only the check is called here, so the mesh stays
    // whole and the same pair can be tried again.
    EXPECT_EQ(3, engine->checkNormalsAndEdgesLength(record, 12, 13, KRVec3f(10.0f, 2.0f, 0.0f))) << "reversed";
    EXPECT_EQ(0, engine->checkNormalsAndEdgesLength(record, 12, 13, KRVec3f(2.5f, 2.0f, 0.1f)));
    engine->edgeLengthGuard = true;
    // Limits are squared lengths. From (2.5, 2) the farthest neighbour is 1.5 along x and 1 along
    // y away, squared 3.25: over 2.25, so refused, but under the later limit of 4.
    engine->maxEdgeLengthSq = 1.5f * 1.5f;
    EXPECT_EQ(3, engine->checkNormalsAndEdgesLength(record, 12, 13, KRVec3f(2.5f, 2.0f, 0.0f)));
    engine->maxEdgeLengthSq = 4.0f;
    EXPECT_EQ(0, engine->checkNormalsAndEdgesLength(record, 12, 13, KRVec3f(2.5f, 2.0f, 0.0f)));
}

TEST(KRDecimationCollapseTest, TwoFeatureLineVerticesJoinOnlyAlongAGroupBorder) {
    // Groups 0 left of x = 2 and 1 right of it, on a 4 x 4 grid.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRArray<int> groups;
    for (int f = 0; f < grid->getNumFaces(); ++f) {
        float x = 0.0f;
        for (int v : grid->getFaceVertices(f)) {
            x += grid->getPositions()[v].x;
        }
        // The mean x of the three corners decides the group. Triangles beside the line have means
        // such as 1.67 or 2.33, so none falls on 2 itself.
        groups.push_back(x / 3.0f < 2.0f ? 0 : 1);
    }
    KRDecimationTestSupport::setPolygroups(*grid, groups);
    Prepared engine = prepare(*grid, true);
    ASSERT_TRUE(engine->vertexFlags[12] & KRProgMesh::VTX_FEATURE_LINE);
    // Vertex 11 lies at (1, 2), away from the border, and is flagged by hand. Both ends of 11-12
    // are then on feature lines while the edge between them is not, which is the case to be
    // refused.
    engine->vertexFlags[11] |= KRProgMesh::VTX_FEATURE_LINE;
    const Snapshot before(*engine);
    EXPECT_EQ(3, forceCollapse(*engine, 11, 12)) << "inside group 0";
    EXPECT_TRUE(Snapshot(*engine) == before);
    // Vertices 7 and 12 both lie on x = 2, so their edge is part of the border. The engine can be
    // used again because the refusal left it unchanged.
    EXPECT_EQ(0, collapse(*engine, 7, 12, positionOf(*engine, 12))) << "along the border";
    EXPECT_TRUE(listsMatchCorners(*engine));
}

TEST(KRDecimationCollapseTest, ACreaseOnARemovedTriangleMovesToTheSurvivingEdge) {
    // The crease 7 - 12 - 17 runs straight through 12; 12 goes onto 13, whose
    // edges 13-7 and 13-17 take the crease in both their triangles.
    auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
    KRDecimationTestSupport::setHardEdges(*grid, {{7, 12}, {12, 17}});
    Prepared engine = prepare(*grid, false, true);
    ASSERT_EQ(9, engine->vertexFlags[12]);
    // No crease on this edge beforehand, so the uses counted after the collapse can only have come
    // from the removed triangles.
    ASSERT_EQ(0, creaseUsesOf(*engine, 13, 7));
    // The kept vertex 13 is placed at the position of 12, so the crease keeps its straight course
    // from 7 to 17.
    ASSERT_EQ(0, collapse(*engine, 12, 13, positionOf(*engine, 12)));
    EXPECT_EQ(2, creaseUsesOf(*engine, 13, 7));
    EXPECT_EQ(2, creaseUsesOf(*engine, 13, 17));
    EXPECT_EQ(9, engine->vertexFlags[13] & 0x0F) << "the kept vertex now lies on the line";
}

TEST(KRDecimationCollapseTest, UVsFollowTheCollapsePositionUnlessTheRemovedVertexIsOnASeam) {
    const struct {
        bool seam;
        // Vertex 12 has UV (2, 2) and 13 has (3, 2). The collapse point halfway gives (2.5, 2);
        // with the seam flag the kept vertex takes the removed one's (2, 2) instead.
        KRVec2f expected;
    } cases[] = {{false, KRVec2f(2.5f, 2.0f)}, {true, KRVec2f(2.0f, 2.0f)}};
    for (const auto& c : cases) {
        auto grid = KRMeshGeneratedSurfaces::makeTriangleGrid(4, 4, 1.0f);
        KRDecimationTestSupport::setPlanarUVs(*grid, 1.0f);
        Prepared engine = prepare(*grid, false, false, true);
        ASSERT_TRUE(engine->uvsActive);
        if (c.seam) {
            // Only the flag is set; the UVs themselves stay in one piece, so both cases differ in
            // nothing else.
            engine->vertexFlags[12] |= KRProgMesh::VTX_UV_SEAM;
        }
        ASSERT_EQ(0, collapse(*engine, 12, 13, KRVec3f(2.5f, 2.0f, 0.0f)));
        EXPECT_EQ(c.expected, engine->uvPositions[13]) << "seam " << c.seam;
        const KRECVSOpDesc& desc = engine->threadData[0].opDesc;
        // The record lists the removed and the kept UV index, and the value 13 had before the
        // merge, which uvPositions no longer holds.
        EXPECT_EQ(KRArray<int>({12, 13}), desc.uvMerges);
        EXPECT_EQ(KRArray<KRVec2f>({KRVec2f(3.0f, 2.0f)}), desc.uvValues);
        for (int corner : desc.movedCorners) {
            EXPECT_EQ(13, engine->cornerUVs[corner]);
        }
        // The seam flag passes from the removed vertex to the kept one, and must not appear when
        // there was none.
        EXPECT_EQ(c.seam, (engine->vertexFlags[13] & KRProgMesh::VTX_UV_SEAM) != 0);
    }
}
