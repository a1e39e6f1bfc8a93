// The native mesh file reader (what the command-line job and saved cases
// read). A mesh it accepts must pass the input check, and what the writer
// makes of it, with everything a saved case writes, must read back with the
// same faces.
#include "KRFuzzEnv.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/mesh/KRMesh.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KRFuzzEnv::start3D();
    const std::string path = KRFuzzEnv::writeFile("in.zmh", std::string(reinterpret_cast<const char*>(data), size));
    KRMesh mesh;
    KRZemMeshIO reader;
    KRZemMeshImportOptions options;
    if (!reader.importMesh(KRStringW(path.c_str()), mesh, options)) {
        KRFuzzEnv::require(!reader.getErrorMessage().empty(), "a refused native file gives no message");
        return 0;
    }
    KRFuzzEnv::requireSoundMesh(mesh, "native file: the mesh read fails the input check");

    KRZemMeshExportOptions all = KRZemMeshExportOptions::allMeshData();
    all.writeCurveNormals = true;
    const KRStringW written((KRFuzzEnv::folder() + "/out.zmh").c_str());
    KRZemMeshIO writer;
    if (!writer.exportMesh(written, mesh, all)) {
        // Only a block too large for the format's byte count may refuse.
        KRFuzzEnv::require(writer.getErrorMessage().find("more than the file can count") != std::string::npos,
                           "native file: the writer refuses a mesh it read", writer.getErrorMessage());
        return 0;
    }
    KRMesh back;
    KRZemMeshIO again;
    KRFuzzEnv::require(again.importMesh(written, back, options), "native file: what the writer wrote is refused",
                       again.getErrorMessage());
    const auto shape = [](const KRMesh& m) {
        return KRStringC::SPrintf("type %d, %d vertices, %d faces, %d corners", static_cast<int>(m.getMeshType()),
                                  m.getNumVertices(), m.getNumFaces(), m.getNumCorners());
    };
    // A mesh without faces has no type to keep: it reads back as triangles.
    const bool sameType = back.getMeshType() == mesh.getMeshType() || mesh.getNumFaces() == 0;
    KRFuzzEnv::require(sameType && back.getCornerIndices() == mesh.getCornerIndices() &&
                           (mesh.getNumFaces() == 0 || back.getFaceStarts() == mesh.getFaceStarts()) &&
                           back.getNumVertices() == mesh.getNumVertices(),
                       "native file: the faces read back differ", shape(mesh) + " / " + shape(back));
    return 0;
}
