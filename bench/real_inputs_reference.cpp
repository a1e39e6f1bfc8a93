// The mesh the command-line job remeshes, written as an OBJ file in metres:
// the reference bench/real-inputs measures each result against. The input
// is read by the job's own reader (an OBJ file whole, an FBX file's first
// mesh in world space) and scaled to metres as an OBJ output is.
//
// Usage: bench_real_inputs_reference INPUT OUTPUT.obj
#include "engine/ZozedudeFileRun.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/mesh/KRMesh.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT.obj\n", argv[0]);
        return 2;
    }
    Zozedude_RemeshingData handle;
    handle.fileInPath = KRStringW(argv[1]);
    handle.fileOutPath = KRStringW(argv[2]);
    KRMesh mesh;
    if (ZozedudeFileRun::readInput(handle, mesh) != KRRunOutcome::kDone) {
        std::fprintf(stderr, "%s: the job cannot read this file\n", argv[1]);
        return 1;
    }
    ZozedudeFileRun::scalePositions(mesh, s_staticDatas.inputUnitInMetres);
    KRObjExportOptions options;
    options.writeUVs = false;
    return KRObjIO().exportMesh(handle.fileOutPath, mesh, &options) == 1 ? 0 : 1;
}
