#include "KRMesh.h"
#include "KRMeshConnectivityValidator.h"
#include "KRMeshSphereFixture.h"
#include "__Algo_Main__.h"
#include "__Algo_Main_Base__.h"

#include <gtest/gtest.h>

TEST(KRDecimationRunTest, Smoke) {
    for (int threads : {1, 2, 6}) {
        KRMesh mesh;
        KRMeshSphereFixture::fillSphere(mesh, 30, 40, 1.0f);
        __Algo_Main__ decimation;
        ASSERT_TRUE(decimation.buildFromMesh_Swap(mesh, 2, 0, true, true, true, -1, -1));
        decimation.setDecimationTargetVertexCount(200);
        decimation.setNumThread(threads);
        EXPECT_EQ(0, decimation.doOneTimeDecimation());
        __Algo_Main__::ConvertToMeshDatas datas;
        decimation.convertToMesh(mesh, datas);
        EXPECT_TRUE(validateConnectivity(mesh));
        std::printf("threads %d: %d vertices %d faces\n", threads, mesh.getNumVertices(), mesh.getNumFaces());
    }
}
