#include "algo/topology/KRMeshImportRepair.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/io/KRIOServer.h"

void KRMeshImportRepair::makeManifold(KRMesh& mesh) {
    KRMeshTopoAlgo::MakeManifoldOptions options{0,       true, false, false, 1e-5f, true, false,
                                                nullptr, -1,   -1,    -1,    false, {}};
    KRMeshTopoAlgo::makeManifold(mesh, options);
}

void KRMeshImportRepair::install(bool on) { KRIOServer::installMakeManifold(on ? &makeManifold : nullptr); }
