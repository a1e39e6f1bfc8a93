/*
 * Answers whether conversion steps are exported and supplies the builder's shared map options; the
 * step export does nothing and the settings reader only logs.
 */
#include "algo/refmesh/KRRefMeshBuilder.h"

#include "framework/core/KRLogServer.h"
#include "framework3d/maps/KRSetMeshMapOptions.h"

bool KRRefMeshBuilder::MustExportConvertStep(int step) const {
    // Step 2 is refused until buildStarted is set, even with exportConvertSteps on.
    if (step == 2 && !buildStarted) {
        return false;
    }
    return exportConvertSteps;
}

void KRRefMeshBuilder::ExportConvertStep(const KRStringC&, const KRMesh&, int, KRChrono*, KRChrono*, int) const {}

void KRRefMeshBuilder::setInputsFromAppParams(bool) { KRLogServer::userLog(" using disabled code 3"); }

const KRSetMeshMapOptions& KRRefMeshBuilder::s_refMeshBuilderCategory() {
    // Built on first use, never during static initialisation.
    static const KRSetMeshMapOptions options = KRSetMeshMapOptions::withCategory("RefMeshBuilder");
    return options;
}
