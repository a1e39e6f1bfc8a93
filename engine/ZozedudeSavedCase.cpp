/*
 * Turns a run held in memory into a mesh file and a settings file that can replay it. The paths
 * are settled first, then the mesh is written, and the settings come last, so a mesh that fails to
 * convert or export stops the save before the settings are touched.
 */
#include "engine/ZozedudeSavedCase.h"

#include "engine/TSLibMeshConversion.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/mesh/KRMesh.h"

namespace {

bool writeCaseMesh(const Zozedude_RemeshingData& handle, const KRStringW& path) {
    KRMesh mesh;
    KRStringC message;
    if (!fillKRMeshFromTSLibInputs(mesh, handle.inputMesh, &handle.curves, message)) {
        KRLogServer::userLog("ERROR: the input mesh cannot be saved: %s", message.c_str());
        return false;
    }
    // Everything the record gave, the guide curves included.
    KRZemMeshExportOptions options = KRZemMeshExportOptions::allMeshData();
    KRZemMeshIO writer;
    if (!writer.exportMesh(path, mesh, options)) {
        KRLogServer::userLog("%s", writer.getErrorMessage().c_str());
        return false;
    }
    return true;
}

}  // namespace

// A bare name such as "case.zemmesh" does not count as relative to the folder and is used as it
// stands.
bool ZozedudeSavedCase::isFolderRelative(const KRStringW& path) {
    return path == L"." || path == L".." || path.startsWith(KRStringW(L"./")) || path.startsWith(KRStringW(L"../"));
}

bool ZozedudeSavedCase::save(const Zozedude_RemeshingData& handle, const KRStringW& settingsPath,
                             const KRStringW& inputMeshPath) {
    KRStringW meshPath = inputMeshPath;
    KRStringW outputPath;
    KRStringW progressPath;
    // Output and progress paths are derived only together with the mesh path; when the caller
    // names the mesh, both stay empty.
    if (meshPath.empty()) {
        const KRStringW name = KRDiskServer::getFileNameName(settingsPath);
        meshPath = KRStringW(L"./") + name + KRStringW(L"_inputMesh.zemmesh");
        outputPath = KRStringW(L"./") + name + KRStringW(L"_retopo.zemmesh");
        progressPath = KRStringW(L"./") + name + KRStringW(L"_progress.txt");
    }
    KRStringW meshFile = meshPath;
    // Derived names begin with "./" and so take this branch too.
    if (isFolderRelative(meshPath)) {
        KRStringW folder;
        if (!KRDiskServer::extractPathFromFilename(folder, settingsPath, false)) {
            KRLogServer::userLog("bad settings path");
            return false;
        }
        meshFile = KRDiskServer::absolutePath(meshPath, folder, false);
    }

    Zozedude_RemeshingData saved;
    saved.copyTSLibInputSettings(handle.inputSettings);
    saved.SHCode = handle.SHCode;
    saved.hasSHCode = handle.hasSHCode;
    if (!writeCaseMesh(handle, meshFile)) {
        return false;
    }
    // The settings receive meshPath, not the resolved meshFile, so a relative name stays relative.
    // The answer is negated because true from the export counts as failure here.
    return !saved.exportSettingsFile(settingsPath, meshPath, outputPath, progressPath, true);
}
