/*
 * Checks how loaded polygroups, material ids and smoothing groups are folded into one set of face
 * regions and taken apart again, and how vertex colours change between RGB and RGBA. Folding
 * numbers the regions, writes those numbers as the polygroups and records the old values of each
 * region in a bindings object. The way back looks up each face's region number in that record, so
 * the same bindings must be passed to both calls, though the mesh may be another one in between.
 * Creases between smoothing groups either separate regions or, where the faces stay connected
 * another way, survive as hard edges.
 */
#include "KRMeshConnectivityValidator.h"
#include "KRMeshTestFixtures.h"
#include "KRMeshTopologyFixtures.h"
#include "framework/core/KRBoolArray.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KRMeshTopologyFixtures::edgeOf;
using Bindings = KRMeshMapServer::KRPolygroupsBindings;

// n x n quads over the lattice v = (n + 1) row + column; face f = n row +
// column (type 1).
std::unique_ptr<KRMesh> makeGrid(int n) {
    // For n = 4 the grid has 25 vertices and 16 faces. Face 0 has the corners 0, 1, 6, 5, and face
    // 5 starts at vertex 6.
    KRArray<KRVec3f> positions;
    for (int row = 0; row <= n; ++row) {
        for (int column = 0; column <= n; ++column) {
            positions.push_back(KRVec3f(static_cast<float>(column), static_cast<float>(row), 0));
        }
    }
    // One entry per face plus the leading zero: face f owns the corners from starts[f] up to, but
    // not including, starts[f + 1].
    KRArray<int> starts = {0};
    KRArray<int> corners;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            const int v = (n + 1) * row + column;
            for (int corner : {v, v + 1, v + n + 2, v + n + 1}) {
                corners.push_back(corner);
            }
            starts.push_back(static_cast<int>(corners.size()));
        }
    }
    auto mesh = std::make_unique<KRMesh>();
    KRMeshTestFixtures::setMesh(*mesh, positions, starts, corners, kKRQuadMeshType);
    return mesh;
}

// The values of face f of an n x n grid.
template <typename T, typename Rule>
KRArray<T> perFace(int n, Rule rule) {
    // Walks row by row like makeGrid, so the index of a value is the number of its face.
    KRArray<T> values;
    for (int row = 0; row < n; ++row) {
        for (int column = 0; column < n; ++column) {
            values.push_back(rule(row, column));
        }
    }
    return values;
}

KRMeshMaps& mapsOf(KRMesh& mesh) { return mesh.getMeshMapsForModif(); }

// Taking the array by value hands the swap call a local copy, so the caller's array is still there
// for comparison. A failed ASSERT here leaves only this helper, and the test itself runs on.
void installPolygroups(KRMesh& mesh, KRArray<int> values) {
    ASSERT_NE(nullptr, mapsOf(mesh).swapPolygroups(values, false));
}
void installMaterialIds(KRMesh& mesh, KRArray<int> values) {
    ASSERT_NE(nullptr, mapsOf(mesh).swapMaterialIds(values, false));
}
void installSmoothingGroups(KRMesh& mesh, KRArray<unsigned int> values) {
    ASSERT_NE(nullptr, mapsOf(mesh).swapSmoothingGroups(values, false));
}

// Gives null when the mesh has no such map, and tests use this to show that none was made. The
// pointer leads into the map, so it should be fetched again after a call that may replace it.
const KRArray<int>* polygroupsOf(const KRMesh& mesh) {
    return mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
}
const KRArray<int>* materialIdsOf(const KRMesh& mesh) {
    return mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
}
const KRArray<unsigned int>* smoothingGroupsOf(const KRMesh& mesh) {
    return mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
}

KRArray<int> setEdges(const KRBoolArray* flags) {
    KRArray<int> out;
    // A missing flag array counts as no edge set, so tests can compare lists without a null check.
    if (flags != nullptr) {
        flags->getIndicesSet(out);
    }
    return out;
}

}  // namespace

TEST(KRMeshMapServerTest, LoadedMapsFoldIntoRegionsAndComeBackUnchanged) {
    const int n = 4;
    auto grid = makeGrid(n);
    const KRArray<int> polygroups = perFace<int>(n, [](int, int column) { return column < 2 ? 10 : 20; });
    const KRArray<int> materialIds = perFace<int>(n, [](int row, int) { return row < 2 ? 3 : 7; });
    // Face 0 (mask 2) and face 15 (mask 4) are ringed by creases.
    KRArray<unsigned int> smoothing = perFace<unsigned int>(n, [](int, int) { return 1u; });
    smoothing[0] = 2;
    smoothing[15] = 4;
    installPolygroups(*grid, polygroups);
    installMaterialIds(*grid, materialIds);
    installSmoothingGroups(*grid, smoothing);
    // Edge flags need the number of edges, which comes from the topology cache, so the cache is
    // built before the array is sized.
    KRBoolArray hard(grid->getTopoCache(true)->numEdges, false);
    // Edge 6-7 lies between faces 1 and 5, which fall into the same region. It therefore bounds no
    // region and must come through the folding as a hard edge.
    const int loadedHardEdge = edgeOf(*grid, 6, 7);
    hard.setBit(loadedHardEdge);
    ASSERT_TRUE(mapsOf(*grid).swapHardEdges(hard, 5));

    Bindings bindings;
    ASSERT_TRUE(KRMeshMapServer::buildPolygroupsFromLoadedMaps(*grid, bindings));
    EXPECT_TRUE(validateConnectivity(*grid));
    // Regions are numbered in the order in which their first face appears. Face 0 stands alone as
    // region 0 because of its mask, and face 15 likewise as region 5.
    const KRArray<int> regions = {0, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 5};
    EXPECT_EQ(regions, *polygroupsOf(*grid));
    // Entry r of these arrays belongs to region r. Region 3, first met at face 8, has polygroup
    // 10, material 7 and mask 1.
    EXPECT_EQ((KRArray<int>{10, 10, 20, 10, 20, 20}), bindings.groupPolygroups);
    EXPECT_EQ((KRArray<int>{3, 3, 3, 7, 7, 7}), bindings.groupMaterialIds);
    EXPECT_EQ((KRArray<unsigned int>{2, 1, 1, 1, 1, 4}), bindings.groupSmoothingGroups);
    EXPECT_FALSE(bindings.polygroupsFromMaterialIds);
    EXPECT_EQ(KRArray<int>{loadedHardEdge}, setEdges(grid->getMeshMaps().getHardEdges_AsEdge(false)))
        << "every crease bounds a region: no hard edge added";

    ASSERT_TRUE(KRMeshMapServer::buildLoadedMapsFromPolygroups(*grid, bindings));
    EXPECT_EQ(polygroups, *polygroupsOf(*grid));
    EXPECT_EQ(materialIds, *materialIdsOf(*grid));
    EXPECT_EQ(smoothing, *smoothingGroupsOf(*grid));
}

TEST(KRMeshMapServerTest, AnOpenCreaseInsideARegionBecomesAHardEdge) {
    const int n = 4;
    auto grid = makeGrid(n);
    // Faces 5 and 6 (row 1) share the edge 7-12 and no smoothing bit; every
    // other face shares a bit with both, so the faces stay connected around
    // the crease. The loaded hard edges exist per edge use only.
    KRArray<unsigned int> smoothing = perFace<unsigned int>(n, [](int, int) { return 3u; });
    smoothing[5] = 1;
    smoothing[6] = 2;
    installSmoothingGroups(*grid, smoothing);
    KRBoolArray uses(grid->getNumCorners(), false);
    // Corner 0 is the first corner of face 0, so this marks the use of edge 0-1 by that face. The
    // result must show the whole edge as hard.
    uses.setBit(0);
    ASSERT_TRUE(mapsOf(*grid).swapHardEdges(uses, 7));

    Bindings bindings;
    ASSERT_TRUE(KRMeshMapServer::buildPolygroupsFromLoadedMaps(*grid, bindings));
    // Since the faces connect around the crease, all 16 form region 0.
    EXPECT_EQ(KRArray<int>(n * n, 0), *polygroupsOf(*grid));
    // Only smoothing groups were loaded. A map that was absent leaves its record empty, which
    // tells the way back not to create it.
    EXPECT_TRUE(bindings.groupPolygroups.empty());
    EXPECT_TRUE(bindings.groupMaterialIds.empty());
    EXPECT_EQ(KRArray<unsigned int>{3}, bindings.groupSmoothingGroups);
    const int crease = edgeOf(*grid, 7, 12);
    const int loaded = edgeOf(*grid, 0, 1);
    KRArray<int> expected = {loaded, crease};
    // The set edges are listed by rising index, while the edge numbering depends on the topology,
    // so the expected pair is put in that order.
    if (crease < loaded) {
        expected = {crease, loaded};
    }
    EXPECT_EQ(expected, setEdges(grid->getMeshMaps().getHardEdges_AsEdge(false)));
    EXPECT_EQ(nullptr, grid->getMeshMaps().getHardEdges_AsEdgeUseMap(false)) << "one form left";

    ASSERT_TRUE(KRMeshMapServer::buildLoadedMapsFromPolygroups(*grid, bindings));
    EXPECT_EQ(KRArray<unsigned int>(n * n, 3u), *smoothingGroupsOf(*grid))
        << "the region takes its first face's mask; the hard edge keeps the crease";
}

TEST(KRMeshMapServerTest, SmoothingCreasesSeparateRegionsOrBecomeHardEdges) {
    struct Case {
        const char* name;
        // A function instead of a finished mesh gives each case a fresh one, because folding
        // changes the maps of the mesh.
        std::unique_ptr<KRMesh> (*make)();
        KRArray<unsigned int> masks;
        int regions;
        bool hardEdges;
    };
    // Faces of the 2 x 2 grid meet at four inner edges. In the second case faces 0 and 1 share no
    // bit, but 0, 2, 3 and 1 form a chain with shared bits, so one region remains and the crease
    // becomes a hard edge. In the fan, faces 0 and 2 have the same mask and still end up apart.
    const Case cases[] = {
        {"a crease closing around face 0", KRMeshTestFixtures::makeGridWithBorder, {2, 1, 1, 1}, 2, false},
        {"one crease line open at the border", KRMeshTestFixtures::makeGridWithBorder, {1, 2, 1, 3}, 1, true},
        {"masks 0 (not smoothed) separate nothing", KRMeshTestFixtures::makeGridWithBorder, {0, 0, 0, 0}, 1, false},
        {"flat faces beside smooth ones separate nothing",
         KRMeshTestFixtures::makeGridWithBorder,
         {0, 1, 0, 1},
         1,
         false},
        {"masks sharing a bit connect", KRMeshTestFixtures::makeGridWithBorder, {1, 3, 2, 6}, 1, true},
        {"n-gons split at both creases", KRMeshTestFixtures::makeMixedNGons, {1, 2, 1}, 3, false},
        {"a non-manifold crease separates but never is hard",
         KRMeshTestFixtures::makeNonManifoldFan,
         {1, 2, 1},
         3,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KRMesh> mesh = c.make();
        installSmoothingGroups(*mesh, c.masks);
        Bindings bindings;
        ASSERT_TRUE(KRMeshMapServer::buildPolygroupsFromLoadedMaps(*mesh, bindings));
        // One mask is recorded per region, so the length of this array is the number of regions.
        EXPECT_EQ(c.regions, bindings.groupSmoothingGroups.size());
        EXPECT_EQ(c.hardEdges, mesh->getMeshMaps().hasSomeHardEdges());
    }
}

TEST(KRMeshMapServerTest, MaterialIdsAloneBecomeThePolygroupsAndComeBackFromTheResult) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    installMaterialIds(*grid, {4, 4, 9, 9});
    Bindings bindings;
    ASSERT_TRUE(KRMeshMapServer::buildPolygroupsFromLoadedMaps(*grid, bindings));
    // With nothing to combine, the ids themselves serve as polygroups and no region numbers are
    // given out. This switch tells the way back to copy instead of looking up.
    EXPECT_TRUE(bindings.polygroupsFromMaterialIds);
    EXPECT_EQ((KRArray<int>{4, 4, 9, 9}), *polygroupsOf(*grid));
    EXPECT_FALSE(grid->getMeshMaps().hasHardEdgesMap());

    // The result has six faces where the source had four. That works because the ids are read from
    // the result's own polygroups, not from a face of the source.
    auto result = KRMeshTestFixtures::makeCube();
    installPolygroups(*result, {9, 4, 4, 9, 9, 4});
    ASSERT_TRUE(KRMeshMapServer::buildLoadedMapsFromPolygroups(*result, bindings));
    EXPECT_EQ((KRArray<int>{9, 4, 4, 9, 9, 4}), *materialIdsOf(*result));
    EXPECT_EQ((KRArray<int>{9, 4, 4, 9, 9, 4}), *polygroupsOf(*result));
    EXPECT_EQ(nullptr, smoothingGroupsOf(*result));
}

TEST(KRMeshMapServerTest, WithoutMaterialIdsOrSmoothingGroupsNothingChanges) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    Bindings bindings;
    EXPECT_FALSE(KRMeshMapServer::buildPolygroupsFromLoadedMaps(*grid, bindings));
    EXPECT_EQ(nullptr, polygroupsOf(*grid));
    // Polygroups alone need no folding either: the call reports false and leaves both the mesh and
    // the bindings as they were.
    installPolygroups(*grid, {5, 6, 5, 6});
    EXPECT_FALSE(KRMeshMapServer::buildPolygroupsFromLoadedMaps(*grid, bindings));
    EXPECT_EQ((KRArray<int>{5, 6, 5, 6}), *polygroupsOf(*grid));
    EXPECT_TRUE(bindings.groupPolygroups.empty());
}

TEST(KRMeshMapServerTest, RegionsOutsideTheRecordGiveZero) {
    auto result = KRMeshTestFixtures::makeGridWithBorder();
    Bindings bindings;
    bindings.groupPolygroups = {10, 11};
    bindings.groupMaterialIds = {20, 21};
    bindings.groupSmoothingGroups = {1, 2};
    EXPECT_FALSE(KRMeshMapServer::buildLoadedMapsFromPolygroups(*result, bindings)) << "no polygroups";
    EXPECT_EQ(nullptr, materialIdsOf(*result));

    // Two regions are recorded, so only 0 and 1 are valid: region 1 gives 11 and region 0 gives
    // 10, while -1 and 2 lie outside and give 0.
    installPolygroups(*result, {1, 0, -1, 2});
    ASSERT_TRUE(KRMeshMapServer::buildLoadedMapsFromPolygroups(*result, bindings));
    EXPECT_EQ((KRArray<int>{11, 10, 0, 0}), *polygroupsOf(*result));
    EXPECT_EQ((KRArray<int>{21, 20, 0, 0}), *materialIdsOf(*result));
    EXPECT_EQ((KRArray<unsigned int>{2, 1, 0, 0}), *smoothingGroupsOf(*result));

    Bindings empty;
    installPolygroups(*result, {0, 0, 0, 0});
    // An empty record still counts as success. Maps from an earlier call stay in place, as the
    // material ids show, so true does not mean that they were rebuilt.
    ASSERT_TRUE(KRMeshMapServer::buildLoadedMapsFromPolygroups(*result, empty));
    EXPECT_EQ((KRArray<int>{0, 0, 0, 0}), *polygroupsOf(*result)) << "nothing recorded, nothing rebuilt";
    EXPECT_EQ((KRArray<int>{21, 20, 0, 0}), *materialIdsOf(*result));
}

TEST(KRMeshMapServerTest, CreasesFromSmoothingGroups) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    // The four edges around the centre vertex 4 are the only ones with two faces; the other eight
    // of the twelve lie on the border.
    const int inner[] = {edgeOf(*grid, 1, 4), edgeOf(*grid, 3, 4), edgeOf(*grid, 4, 5), edgeOf(*grid, 4, 7)};
    struct Case {
        KRArray<unsigned int> masks;
        int creases;
        // As shading: a face of mask 0 is sharp all round.
        int breaks;
    };
    // Faces: 0 bottom left, 1 bottom right, 2 top left, 3 top right. Mask 0
    // (also a face without a mask) is not smoothed: it creases nothing.
    const Case cases[] = {{{1, 1, 1, 1}, 0, 0}, {{0, 0, 0, 0}, 0, 4}, {{1, 3, 2, 6}, 1, 1},
                          {{1, 2, 4, 8}, 4, 4}, {{1, 2}, 1, 4},       {{0, 1, 2, 0}, 0, 4}};
    for (const Case& c : cases) {
        // Both arrays start empty, and the calls size them to one flag per edge.
        KRBoolArray flags;
        KRBoolArray breaks;
        EXPECT_TRUE(KRMeshMapServer::buildEdgeCreaseFromSmoothingGroups(flags, c.masks, *grid));
        EXPECT_TRUE(KRMeshMapServer::buildShadingBreaksFromSmoothingGroups(breaks, c.masks, *grid));
        EXPECT_EQ(12, flags.size());
        EXPECT_EQ(c.creases, flags.getNumberOfBitSet()) << c.masks.size();
        EXPECT_EQ(c.breaks, breaks.getNumberOfBitSet()) << c.masks.size();
        int innerSet = 0;
        int innerBreaks = 0;
        for (int e : inner) {
            innerSet += flags.getBit(e) ? 1 : 0;
            innerBreaks += breaks.getBit(e) ? 1 : 0;
        }
        EXPECT_EQ(c.creases, innerSet) << "border edges never crease";
        EXPECT_EQ(c.breaks, innerBreaks);
    }
    // An array that already has the right size keeps its bits, so creases from several sources can
    // be gathered in one array. A caller who wants a fresh result must pass a cleared one.
    KRBoolArray kept(12, false);
    kept.setBit(inner[0]);
    KRMeshMapServer::buildEdgeCreaseFromSmoothingGroups(kept, KRArray<unsigned int>{1, 1, 1, 1}, *grid);
    EXPECT_TRUE(kept.getBit(inner[0])) << "flags are only set";

    auto fan = KRMeshTestFixtures::makeNonManifoldFan();
    KRBoolArray fanFlags;
    // Three faces meet at edge 0-1 and one of them shares no bit with the others, which is enough
    // to flag the edge. Folding into regions treats this edge differently and never makes it hard.
    KRMeshMapServer::buildEdgeCreaseFromSmoothingGroups(fanFlags, KRArray<unsigned int>{1, 1, 2}, *fan);
    EXPECT_EQ(KRArray<int>{edgeOf(*fan, 0, 1)}, setEdges(&fanFlags));
}

TEST(KRMeshMapServerTest, CopiesBetweenPolygroupsAndMaterialIds) {
    auto grid = KRMeshTestFixtures::makeGridWithBorder();
    // Without a source map both directions report failure, so a caller can tell a missing map from
    // a copied one.
    EXPECT_FALSE(KRMeshMapServer::makeMaterialIdsFromPolygroups(mapsOf(*grid)));
    EXPECT_FALSE(KRMeshMapServer::makePolygroupsFromMaterialIds(mapsOf(*grid)));
    installPolygroups(*grid, {1, 2, 3, 4});
    ASSERT_TRUE(KRMeshMapServer::makeMaterialIdsFromPolygroups(mapsOf(*grid)));
    EXPECT_EQ((KRArray<int>{1, 2, 3, 4}), *materialIdsOf(*grid));
    EXPECT_EQ((KRArray<int>{1, 2, 3, 4}), *polygroupsOf(*grid));
    EXPECT_EQ(nullptr, grid->getMeshMaps().getCurrentMap()) << "not made current";
}

// ---- Vertex colours ----

namespace {

template <typename T>
void installVertexColors(KRMesh& mesh, KRArray<T> colors) {
    // Both colour types go in under the same map id, so only the element type tells an RGB map
    // from an RGBA one. The 2 is the vertex target.
    ASSERT_NE(nullptr, mapsOf(mesh).easySwapMap<T>(KRMeshMaps::s_polypaintMapId, colors, 2, nullptr));
}

const KRArray<KRColor3ub> kRGB = {KRColor3ub(1, 2, 3), KRColor3ub(4, 5, 6), KRColor3ub(7, 8, 9),
                                  KRColor3ub(10, 11, 12)};
// The same colours as above with an alpha added, so dropping the alpha must give exactly the RGB
// list.
const KRArray<KRColor4ub> kRGBA = {KRColor4ub(1, 2, 3, 40), KRColor4ub(4, 5, 6, 50), KRColor4ub(7, 8, 9, 60),
                                   KRColor4ub(10, 11, 12, 70)};

}  // namespace

TEST(KRMeshMapServerTest, VertexColoursConvertedIntoArrays) {
    auto quad = KRMeshTestFixtures::makeQuad();
    KRArray<KRColor3ub> rgb;
    KRArray<KRColor4ub> rgba = {KRColor4ub(9, 9, 9, 9)};
    EXPECT_FALSE(KRMeshMapServer::convertVertexColorsMapToColor3ub(rgb, *quad));
    // On failure the array passed in is left alone, which the single entry checked below confirms.
    EXPECT_EQ(nullptr, KRMeshMapServer::getVertexColorsAsColor4ub(*quad, rgba));
    EXPECT_EQ(1, rgba.size());

    installVertexColors(*quad, kRGB);
    EXPECT_FALSE(KRMeshMapServer::convertVertexColorsMapToColor3ub(rgb, *quad)) << "already RGB";
    // Six entries for a map of four, each with its own alpha, show both that the surplus is cut
    // and that every alpha stays with its index.
    rgba = {KRColor4ub(0, 0, 0, 100), KRColor4ub(0, 0, 0, 101), KRColor4ub(0, 0, 0, 102),
            KRColor4ub(0, 0, 0, 103), KRColor4ub(0, 0, 0, 104), KRColor4ub(0, 0, 0, 105)};
    ASSERT_TRUE(KRMeshMapServer::convertVertexColorsMapToColor4ub(rgba, *quad));
    EXPECT_EQ((KRArray<KRColor4ub>{KRColor4ub(1, 2, 3, 100), KRColor4ub(4, 5, 6, 101), KRColor4ub(7, 8, 9, 102),
                                   KRColor4ub(10, 11, 12, 103)}),
              rgba)
        << "cut to the map's count, alpha kept";
    KRArray<KRColor4ub> fresh;
    ASSERT_EQ(&fresh, KRMeshMapServer::getVertexColorsAsColor4ub(*quad, fresh));
    // Entries that did not exist before have no alpha to keep and become opaque.
    EXPECT_EQ(255, fresh[3].a);

    auto other = KRMeshTestFixtures::makeQuad();
    installVertexColors(*other, kRGBA);
    // For a map that is already RGBA the result points at the map's own array and not at the
    // buffer passed in. Callers must read through the returned pointer, and only while the map
    // exists.
    const KRArray<KRColor4ub>* own = KRMeshMapServer::getVertexColorsAsColor4ub(*other, fresh);
    EXPECT_EQ(other->getMeshMaps().getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId), own);
    ASSERT_TRUE(KRMeshMapServer::convertVertexColorsMapToColor3ub(rgb, *other));
    EXPECT_EQ(kRGB, rgb);
}

TEST(KRMeshMapServerTest, VertexColoursConvertedInPlace) {
    auto quad = KRMeshTestFixtures::makeQuad();
    // Unlike the array form, the in-place form counts a missing map as success and does not create
    // one.
    EXPECT_TRUE(KRMeshMapServer::convertVertexColorsMapToColor4ub(*quad));
    EXPECT_EQ(0, quad->getMeshMaps().getNumMaps());

    installVertexColors(*quad, kRGB);
    // The category serves as a marker: it is gone after a real conversion, because that puts a new
    // map in place of the old one.
    ASSERT_TRUE(mapsOf(*quad).easySetCategory(KRMeshMaps::s_polypaintMapId, "paint"));
    EXPECT_TRUE(KRMeshMapServer::convertVertexColorsMapToColor3ub(*quad)) << "nothing to do";
    EXPECT_NE(nullptr, quad->getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId));

    EXPECT_TRUE(KRMeshMapServer::convertVertexColorsMapToColor4ub(*quad));
    // The count stays at one, so the RGB map was removed rather than left beside the new one under
    // the same id.
    ASSERT_EQ(1, quad->getMeshMaps().getNumMaps());
    const KRMeshMapBase* map = quad->getMeshMaps().getMap(0);
    EXPECT_EQ(KRMeshMapBase::kTargetVertex, map->target);
    EXPECT_TRUE(map->category.empty()) << "a new map";
    const KRArray<KRColor4ub>* rgba = quad->getMeshMaps().getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(nullptr, rgba);
    EXPECT_EQ((KRArray<KRColor4ub>{KRColor4ub(1, 2, 3, 255), KRColor4ub(4, 5, 6, 255), KRColor4ub(7, 8, 9, 255),
                                   KRColor4ub(10, 11, 12, 255)}),
              *rgba);

    // Going back drops the alpha of 255 and restores the original colours. The array is looked up
    // again afterwards, since the conversion replaces the map that the earlier pointers refer to.
    EXPECT_TRUE(KRMeshMapServer::convertVertexColorsMapToColor3ub(*quad));
    ASSERT_EQ(1, quad->getMeshMaps().getNumMaps());
    EXPECT_EQ(kRGB, *quad->getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId));
}
