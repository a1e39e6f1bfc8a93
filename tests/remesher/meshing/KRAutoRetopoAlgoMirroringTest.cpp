/*
 * Checks the step that completes a half-space result by reflecting it across the active symmetry
 * planes. The fixture writes the mesh, its vertex colours and the symmetry settings straight into
 * the algorithm, so no remeshing has to run first. A test then adjusts the settings, calls
 * doFinalOuputMeshMirroring and reads the same outputMesh, which that call changes in place.
 */
#include "KRMeshConnectivityValidator.h"
#include "algo/refmesh/KRRefMeshBuilder.h"
#include "framework/math/KRColor3ub.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/core/KRAutoRetopoAlgo.h"

#include <gtest/gtest.h>

namespace {

// The output of a half-space run: a 2 x 2 quad grid of unit squares on
// x in [-2, 0], y in [0, 2], coloured by its x.
class KRAutoRetopoAlgoMirroringTest : public ::testing::Test {
protected:
    void SetUp() override {
        KRArray<KRVec3f> positions;
        KRArray<KRColor3ub> colors;
        for (int j = 0; j <= 2; ++j) {
            for (int i = 0; i <= 2; ++i) {
                positions.push_back(KRVec3f(float(i - 2), float(j), 0.0f));
                // Red is 10, 60 or 110 for the columns x = -2, -1 and 0. No vertex is black, so a
                // black one after mirroring means that its colour was not filled in.
                colors.push_back(KRColor3ub(static_cast<unsigned char>(50 * i + 10), 20, 30));
            }
        }
        KRArray<int> quads;
        for (int j = 0; j < 2; ++j) {
            for (int i = 0; i < 2; ++i) {
                // Rows hold three vertices, so v is the cell's lower left corner. Cell i = 1, j =
                // 1 gives v = 4 and the corners 4, 5, 8, 7, counter-clockwise seen from +z.
                const int v = 3 * j + i;
                for (const int corner : {v, v + 1, v + 4, v + 3}) {
                    quads.push_back(corner);
                }
            }
        }
        KRMesh& mesh = algo.outputMesh;
        mesh.swapVertices(positions);
        mesh.swapQuads(quads);
        mesh.getMeshMapsForModif().easySwapMap<KRColor3ub>(KRMeshMaps::s_polypaintMapId, colors,
                                                           KRMeshMapBase::kTargetVertex, nullptr);
        algo.symmetryOn = true;
        algo.symAxis[0] = true;
        algo.symAxis[1] = false;
        algo.symAxis[2] = false;
        algo.extractionOptions.keepVertexColors = true;
        algo.getRefMeshBuilder()->mirrorPlanes[0] = 0.0f;
    }

    // The vertex at p, -1.
    int vertexAt(const KRVec3f& p) const {
        const KRMesh& mesh = algo.outputMesh;
        for (int v = 0; v < mesh.getNumVertices(); ++v) {
            if (mesh.getPositions()[v].distance(p) < 1e-5f) {
                return v;
            }
        }
        return -1;
    }

    KRAutoRetopoAlgo algo;
};

}  // namespace

TEST_F(KRAutoRetopoAlgoMirroringTest, TheHalfIsMirroredAndWeldedWithItsColours) {
    EXPECT_EQ(0, algo.doFinalOuputMeshMirroring());
    const KRMesh& mesh = algo.outputMesh;
    ASSERT_EQ(8, mesh.getNumFaces());
    // Two halves of 9 vertices share the 3 on the plane x = 0, so 9 + 9 - 3 = 15. Without the weld
    // there would be 18.
    ASSERT_EQ(15, mesh.getNumVertices());
    EXPECT_TRUE(validateConnectivity(mesh));
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    topo.updateBorderAndNMFEdges();
    EXPECT_TRUE(topo.nmfEdges.empty());
    const KRArray<KRColor3ub>* colors = mesh.getMeshMaps().getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    ASSERT_NE(nullptr, colors);
    ASSERT_EQ(15, colors->size());
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        const KRVec3f& p = mesh.getPositions()[v];
        // A vertex on the plane x = 0 finds itself here, so the colour comparison only tells
        // something for the others.
        const int mirror = vertexAt(KRVec3f(-p.x, p.y, p.z));
        ASSERT_GE(mirror, 0) << "no mirror of vertex " << v;
        EXPECT_EQ((*colors)[v], (*colors)[mirror]) << v;
        EXPECT_NE(KRColor3ub(0, 0, 0), (*colors)[v]) << v;
    }
}

TEST_F(KRAutoRetopoAlgoMirroringTest, WithSymmetryOffTheOutputIsUnchanged) {
    algo.symmetryOn = false;
    EXPECT_EQ(0, algo.doFinalOuputMeshMirroring());
    EXPECT_EQ(4, algo.outputMesh.getNumFaces());
    EXPECT_EQ(9, algo.outputMesh.getNumVertices());
}

TEST_F(KRAutoRetopoAlgoMirroringTest, OnlyTheActiveAxesAreMirroredAtTheBuildersPlanes) {
    algo.symAxis[0] = false;
    algo.symAxis[1] = true;
    // The plane y = 2 is the upper edge of the grid: (-2, 0, 0) is reflected to y = 2 x 2 - 0 = 4.
    // The x plane stays set at 0 but its axis is off, so nothing may appear at x = 2.
    algo.getRefMeshBuilder()->mirrorPlanes[1] = 2.0f;
    EXPECT_EQ(0, algo.doFinalOuputMeshMirroring());
    const KRMesh& mesh = algo.outputMesh;
    ASSERT_EQ(8, mesh.getNumFaces());
    EXPECT_GE(vertexAt(KRVec3f(-2, 4, 0)), 0);
    EXPECT_EQ(-1, vertexAt(KRVec3f(2, 0, 0)));
}
