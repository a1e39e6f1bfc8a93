/*
 * Writes meshes to OBJ files and reads them back with assimp, so that a mistake shared by this
 * library's own writer and reader cannot hide. A triangle mesh, a quad mesh and one of mixed
 * polygons each go through the same steps: UVs are installed, the file is written and read, and
 * then counts, positions and UVs are compared at each corner.
 */
#include "KRMeshTestFixtures.h"
#include "KRMeshUVsTestFixtures.h"
#include "LoftanTestEnv.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/mesh/KRMesh.h"

#include <assimp/mesh.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <assimp/Importer.hpp>

// An independent reader of the files the writer makes: assimp must find the
// same vertices, faces and UVs, face by face.
class KRObjAssimpTest : public LoftanTempEnvTest {};

TEST_F(KRObjAssimpTest, AssimpReadsWhatTheWriterWrites) {
    std::unique_ptr<KRMesh> meshes[] = {KRMeshTestFixtures::makeTriangulatedCube(), KRMeshTestFixtures::makeCube(),
                                        KRMeshTestFixtures::makeMixedNGons()};
    for (std::unique_ptr<KRMesh>& mesh : meshes) {
        // One UV per vertex, so that joining identical vertices gives the
        // mesh's own vertices back.
        KRMeshUVsTestFixtures::installVertexUVs(*mesh, 0);
        KRObjExportOptions options;
        // Assimp joins vertices only when their normals agree as well. Without normals in the
        // file, position and UV alone decide.
        options.writeNormals = false;
        const std::string path = tempPath("a.obj");
        ASSERT_EQ(KRObjIO().exportMesh(KRStringW(path.c_str()), *mesh, &options), 1);

        Assimp::Importer importer;
        // Without this step assimp gives each face corner a vertex of its own, and the vertex
        // count would not match the mesh.
        const aiScene* scene = importer.ReadFile(path, aiProcess_JoinIdenticalVertices);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        const aiMesh& read = *scene->mMeshes[0];
        EXPECT_EQ(read.mNumVertices, static_cast<unsigned>(mesh->getNumVertices()));
        ASSERT_EQ(read.mNumFaces, static_cast<unsigned>(mesh->getNumFaces()));
        ASSERT_TRUE(read.HasTextureCoords(0));
        for (int f = 0; f < mesh->getNumFaces(); ++f) {
            ASSERT_EQ(read.mFaces[f].mNumIndices, static_cast<unsigned>(mesh->getFaceSize(f)));
            for (int c = 0; c < mesh->getFaceSize(f); ++c) {
                const int vertex = mesh->getCornerIndices()[mesh->getFaceStart(f) + c];
                // Assimp may number its vertices differently, so the comparison goes through the
                // corners: the same corner of the same face must lead to the same position.
                const unsigned readVertex = read.mFaces[f].mIndices[c];
                const KRVec3f& position = mesh->getPositions()[vertex];
                EXPECT_EQ(read.mVertices[readVertex].x, position.x);
                EXPECT_EQ(read.mVertices[readVertex].y, position.y);
                EXPECT_EQ(read.mVertices[readVertex].z, position.z);
                // The installed UVs take their u from the vertex's x, which gives the expected
                // value without a second lookup.
                EXPECT_EQ(read.mTextureCoords[0][readVertex].x, position.x);
            }
        }
    }
}
