// The OBJ reader with its MTL files. The input is a byte of import
// switches, the OBJ text and, after a line "#%%mtl", the text of "in.mtl"
// (which the OBJ names with "mtllib in.mtl"). A mesh it accepts must pass
// the input check, and what the writer makes of it (UVs, normals, groups,
// materials and colours) must read back with the same faces.
#include "KRFuzzBytes.h"
#include "KRFuzzEnv.h"
#include "framework3d/io/KRObjExportOptions.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/io/KRObjImportDatas.h"
#include "framework3d/io/KRObjImportOptions.h"
#include "framework3d/mesh/KRMesh.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    KRFuzzEnv::start3D();
    const unsigned switches = data[0];
    const std::vector<std::string> parts = KRFuzzBytes::split(data + 1, size - 1, "\n#%%mtl\n");
    KRFuzzEnv::writeFile("in.mtl", parts.size() > 1 ? parts[1] : std::string());
    const std::string path = KRFuzzEnv::writeFile("in.obj", parts[0]);

    KRObjImportOptions options;
    options.importMask = (switches & 1u) != 0;
    options.importPolypaint = (switches & 2u) != 0;
    options.importVertexColors = (switches & 4u) != 0;
    options.groupsByExporter = (switches & 8u) != 0;
    options.groupsToPolygroups = (switches & 16u) != 0;
    KRMesh mesh;
    KRObjImportDatas datas;
    if (!KRObjIO().importMesh(KRStringW(path.c_str()), mesh, options, datas)) {
        KRFuzzEnv::require(!datas.message.empty(), "a refused OBJ file gives no message");
        return 0;
    }
    KRFuzzEnv::requireSoundMesh(mesh, "OBJ: the mesh read fails the input check");

    KRObjExportOptions out;
    out.writeNormals = true;
    out.writeVertexColors = (switches & 32u) != 0;
    out.writePolygroups = (switches & 64u) != 0;
    out.writeMaterialIds = (switches & 128u) != 0;
    out.writeMaterials = out.writeMaterialIds;
    const KRStringW written((KRFuzzEnv::folder() + "/out.obj").c_str());
    KRFuzzEnv::require(KRObjIO().exportMesh(written, mesh, &out) == 1, "OBJ: the writer fails on a mesh it read");
    KRMesh back;
    KRObjImportDatas backDatas;
    KRFuzzEnv::require(KRObjIO().importMesh(written, back, options, backDatas), "OBJ: what the writer wrote is refused",
                       backDatas.message);
    KRFuzzEnv::require(back.getNumFaces() == mesh.getNumFaces() && back.getNumCorners() == mesh.getNumCorners(),
                       "OBJ: the faces read back differ");
    return 0;
}
