#include "KRMeshTestFixtures.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoItem.h"
#include "remesher/core/ARA_SubMeshData.h"
#include "remesher/core/KRAutoRetopoAlgo.h"
#include "remesher/meshing/KRMeshingAddedVertexPlacement.h"
#include "remesher/meshing/KRMeshingOrientation.h"

#include <gtest/gtest.h>

namespace {

constexpr int kCentre = 4;
constexpr int kFloorTriangle = 0;
constexpr int kWallTriangle = 2;

// A wall (x = 0, facing +x) standing on a floor (z = 0, facing +z), each
// of two triangles, and a result of 2 x 2 quads on the wall, its rows at
// heights 0.5, 0.9 and 1.3. Its centre vertex stands on no part item, at
// the given point in front of the wall.
class WallResult {
public:
    explicit WallResult(const KRVec3f& centre) : part(&algo) {
        algo.clearInputs();
        part.inputRefMesh = new KRMesh();
        KRMeshTestFixtures::setMesh(*part.inputRefMesh,
                                    {KRVec3f(0, 0, 0), KRVec3f(2, 0, 0), KRVec3f(2, 2, 0), KRVec3f(0, 2, 0),
                                     KRVec3f(0, 0, 2), KRVec3f(0, 2, 2)},
                                    {0, 3, 6, 9, 12}, {0, 1, 2, 0, 2, 3, 0, 3, 5, 0, 5, 4});
        KRArray<KRVec3f> positions;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                positions.push_back(KRVec3f(0.0f, 0.5f + 0.5f * i, 0.5f + 0.4f * j));
            }
        }
        positions[kCentre] = centre;
        KRArray<int> starts = {0};
        KRArray<int> corners;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                for (const int v : {3 * j + i, 3 * j + i + 1, 3 * (j + 1) + i + 1, 3 * (j + 1) + i}) {
                    corners.push_back(v);
                }
                starts.push_back(static_cast<int>(corners.size()));
            }
        }
        KRMeshTestFixtures::setMesh(part.resultMesh, positions, starts, corners);
        part.outVtxRefItems.resize(positions.size(), KRTopoItem{kKRTopoItemFace, kWallTriangle});
        part.outVtxRefTriangle.resize(positions.size(), kWallTriangle);
        part.outVtxRefItems[kCentre] = KRTopoItem();
        part.outVtxRefTriangle[kCentre] = -1;
    }

    int turnedFaces() const {
        int turned = 0;
        for (int f = 0; f < part.resultMesh.getNumFaces(); ++f) {
            turned += KRMeshingOrientation::isTurned(part, part.resultMesh, f) ? 1 : 0;
        }
        return turned;
    }

    KRAutoRetopoAlgo algo;
    ARA_SubMeshData part;
};

}  // namespace

// A vertex nearer the wall moves onto it and stands on its triangle there.
// One nearer the floor would move below the wall's lowest row, turning the
// two faces under it against the wall: it keeps its place and stands on no
// part item, as before.
TEST(KRMeshingAddedVertexPlacement, AVertexMovesOntoThePartUnlessTheMoveTurnsAFace) {
    const struct {
        KRVec3f at;
        bool moves;
        KRVec3f to;
    } cases[] = {{KRVec3f(0.3f, 1.0f, 0.95f), true, KRVec3f(0.0f, 1.0f, 0.95f)},
                 {KRVec3f(0.6f, 1.0f, 0.5f), false, KRVec3f(0.6f, 1.0f, 0.5f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "moves " << c.moves);
        WallResult wall(c.at);
        EXPECT_EQ(c.moves ? 1 : 0, KRMeshingAddedVertexPlacement::placeOnPart(wall.part));
        const KRVec3f& p = wall.part.resultMesh.getPositions()[kCentre];
        EXPECT_NEAR(c.to.x, p.x, 1e-5f);
        EXPECT_NEAR(c.to.y, p.y, 1e-5f);
        EXPECT_NEAR(c.to.z, p.z, 1e-5f);
        const KRTopoItem expected = c.moves ? KRTopoItem{kKRTopoItemFace, kWallTriangle} : KRTopoItem();
        EXPECT_EQ(expected, wall.part.outVtxRefItems[kCentre]);
        EXPECT_EQ(0, wall.turnedFaces());
    }
    // The straight move onto the floor the guard refused.
    WallResult wall(KRVec3f(0.6f, 1.0f, 0.0f));
    wall.part.outVtxRefTriangle[kCentre] = kFloorTriangle;
    EXPECT_GT(wall.turnedFaces(), 0);
}
