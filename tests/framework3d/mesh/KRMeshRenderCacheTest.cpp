/*
 * Checks a mesh's render cache without any drawing back end: building marks it valid but fills no
 * arrays, and changes to geometry, faces, UVs, colours or visibility make it invalid again. The
 * invalidation test runs a table of changes, each on a fresh cube with a newly built cache, so no
 * case can profit from an earlier one. The remaining tests cover what the cache expects to draw
 * from the mesh's present data, and how clearing and releasing treat state that the test fills in
 * by hand.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshRenderCache.h"
#include "framework3d/mesh/KRMeshTopoModifData.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/mesh/KRSetUVCoordsData.h"
#include "framework3d/mesh/KRSetVerticesData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(KRMeshRenderCacheTest, BuiltCacheHoldsNoArrays) {
    auto cube = KRMeshTestFixtures::makeCube();
    // With false the cache comes back as it stands, here not yet built, and its memory count is
    // just the size of the object.
    const KRMeshRenderCache& cache = *cube->getRenderCache(false);
    EXPECT_FALSE(cache.isValid());
    EXPECT_EQ(static_cast<long long>(sizeof(KRMeshRenderCache)), cache.getMemoryUsed());
    // Building happens in place, so the reference taken above now shows the built state.
    EXPECT_EQ(&cache, cube->getRenderCache(true));
    EXPECT_TRUE(cache.isValid());
    EXPECT_TRUE(cache.renderVertices.empty());
    EXPECT_TRUE(cache.renderIndices.empty());
    EXPECT_TRUE(cache.get2EdgeVerticesToDisplay().empty());
    EXPECT_EQ(KRMeshRenderCacheIDs::kNoDisplayList, cache.renderIDs.displayList);
    EXPECT_EQ(0u, cache.renderIDs.verticesVBO);
}

TEST(KRMeshRenderCacheTest, EveryChangeThatCouldAlterADrawingInvalidatesIt) {
    struct Case {
        const char* name;
        std::function<void(KRMesh&)> change;
    };
    const Case cases[] = {
        {"vertex move",
         [](KRMesh& mesh) {
             // The record only points at these arrays, so they must live until setVertices
             // returns.
             KRArray<int> vertices = {0};
             KRArray<KRVec3f> positions = {KRVec3f(0, 0, 2)};
             KRSetVerticesData move;
             move.vertexIndices = &vertices;
             move.newPositions = &positions;
             mesh.setVertices(move);
         }},
        {"UV move",
         [](KRMesh& mesh) {
             KRArray<int> indices = {0};
             KRArray<KRVec2f> coords = {KRVec2f(5, 5)};
             KRSetUVCoordsData data;
             data.uvIndices = &indices;
             data.newCoords = &coords;
             mesh.getCurrentUVs()->setUVCoords(data);
         }},
        {"UV faces", [](KRMesh& mesh) { KRMeshUVsTestFixtures::installVertexUVs(mesh, 0); }},
        {"colour values",
         [](KRMesh& mesh) {
             KRArray<KRColor4ub> colors(mesh.getNumVertices(), KRColor4ub(1, 2, 3, 4));
             KRArray<int> indices;
             mesh.swapAllColors(colors, indices, false);
         }},
        {"visibility",
         [](KRMesh& mesh) {
             KRBoolArray visible(mesh.getNumFaces(), true);
             mesh.getMeshMapsForModif().swapVisibility(visible);
         }},
        {"topological edit",
         [](KRMesh& mesh) {
             // The corners put back equal those already in place: it is the edit itself that
             // invalidates the cache, not a difference in content.
             KRArray<int> corners = mesh.getCornerIndices();
             KRMeshTopoModifData edit;
             edit.swapFaceIndices(corners, true);
             mesh.applyTopoModif(edit);
         }},
    };
    for (const Case& c : cases) {
        auto cube = KRMeshUVsTestFixtures::makeCubeWithFaceIslands();
        // Colours are set before the cache is built. The colour case then replaces existing
        // values, and this call cannot be what invalidates the cache.
        KRArray<KRColor4ub> colors(cube->getNumVertices(), KRColor4ub(0, 0, 0, 255));
        KRArray<int> noIndices;
        cube->swapAllColors(colors, noIndices, false);
        // Asserted, because with a cache that was invalid from the start the expectation after the
        // change would pass without proving anything.
        ASSERT_TRUE(cube->getRenderCache(true)->isValid()) << c.name;
        c.change(*cube);
        // Must ask with false; true would rebuild the cache and hide the invalidation.
        EXPECT_FALSE(cube->getRenderCache(false)->isValid()) << c.name;
    }
}

TEST(KRMeshRenderCacheTest, WhatTheMeshCouldShow) {
    auto cube = KRMeshTestFixtures::makeCube();
    // The cache is not built in this test, so its answers below come from what the mesh holds at
    // the moment of the call.
    const KRMeshRenderCache& cache = *cube->getRenderCache(false);
    EXPECT_FALSE(cache.willHaveRenderUVs());
    KRMeshUVsTestFixtures::installVertexUVs(*cube, 0);
    EXPECT_TRUE(cache.willHaveRenderUVs());

    // One colour per vertex without an index list does not count as render colours; the same call
    // with one index per corner does.
    KRArray<KRColor4ub> perVertex(cube->getNumVertices());
    KRArray<int> noIndices;
    cube->swapAllColors(perVertex, noIndices, false);
    EXPECT_FALSE(cache.willHaveRenderColors());
    KRArray<KRColor4ub> perCorner(cube->getNumCorners());
    KRArray<int> cornerIndices;
    for (int c = 0; c < cube->getNumCorners(); ++c) {
        cornerIndices.push_back(c);
    }
    cube->swapAllColors(perCorner, cornerIndices, false);
    EXPECT_TRUE(cache.willHaveRenderColors());

    // A cache that belongs to no mesh has to answer without looking one up.
    KRMeshRenderCache alone;
    EXPECT_FALSE(alone.willHaveRenderUVs());
    EXPECT_FALSE(alone.willHaveRenderColors());
    alone.build();
    alone.onAfterColorsValueModif(nullptr);
    EXPECT_TRUE(alone.isValid()) << "a cache of no mesh follows no colours";
}

TEST(KRMeshRenderCacheTest, ClearingResetsTheBackEndState) {
    KRMeshRenderCache cache;
    cache.build();
    // Extra bits on top of what build() set, to show that clearing resets the whole word and not
    // just the valid state.
    cache.flags |= 0x6;
    cache.renderVertices.resize(8);
    cache.twoEdgeVerticesToDisplay.resize(3);
    cache.numRenderTriangles = 12;
    cache.verticesVBONeedsUpdate = true;
    const long long reserved = cache.getDynMemoryUsed();
    cache.clearCache();
    EXPECT_EQ(0, cache.flags);
    EXPECT_TRUE(cache.renderVertices.empty());
    EXPECT_EQ(reserved, cache.getDynMemoryUsed()) << "clearing keeps the storage";
    // Unlike renderVertices, which is emptied but keeps its storage for the next fill, this array
    // gives its storage back at once.
    EXPECT_EQ(0, cache.twoEdgeVerticesToDisplay.capacity());
    EXPECT_EQ(0, cache.numRenderTriangles);
    EXPECT_FALSE(cache.verticesVBONeedsUpdate);
    // The neutral value is 1 here, not 0 as for the other counters.
    EXPECT_EQ(1, cache.verticesPerRenderVertex);
    cache.releaseMemory();
    EXPECT_EQ(0, cache.getDynMemoryUsed());
}
