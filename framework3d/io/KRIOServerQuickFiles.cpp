/*
 * Saves or loads a single mesh by way of a temporary scene, since both the native scene file and
 * the registered formats read and write scenes. The file name picks the route, and the two scene
 * extensions are tested first, so they never reach the format manager. The scene is local to each
 * call: on saving it receives a copy of the mesh, on loading the mesh found is copied out before
 * the scene goes away.
 */
#include "framework3d/io/KRIOServer.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringServer.h"
#include "framework3d/io/KRIOFormatMgr.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"
#include "framework3d/scene/KRScene.h"

namespace {

bool isSceneFileName(const KRStringW& path) {
    return KRDiskServer::fileNameHasExtension(path, KRStringC("VRN")) ||
           KRDiskServer::fileNameHasExtension(path, KRStringC("varno"));
}

KRIOFormat* registeredFormat(const KRStringW& path, int mode) {
    // A missing format manager is treated like an unknown extension: null, which makes both save
    // and load return false.
    const KRIOFormatMgr* mgr = KRIOFormatMgr::getMgr();
    return mgr != nullptr ? mgr->getFormatFromFilename(path, mode) : nullptr;
}

}  // namespace

bool KRIOServer::quickSaveMesh(const KRStringW& path, const KRMesh& mesh) {
    KRScene scene;
    KRMesh copy;
    copy.copy(mesh, true);
    KR3DShapeSO* object = scene.addMesh(copy);
    if (object == nullptr) {
        return false;
    }
    object->setUserName(KRDiskServer::getFileNameName(path));
    if (isSceneFileName(path)) {
        KRNativeFormatIO_Fmk3D writer;
        writer.setScene(&scene);
        return writer.saveFile(path);
    }
    KRIOFormat* format = registeredFormat(path, KRIOFormatMgr::kExportMode);
    if (format == nullptr) {
        return false;
    }
    KRIOFormat::FileExportOptions options;
    format->getDefaultExportOptions(options);
    return format->fileExport(path, scene, options) == KRIOFormat::kSuccess;
}

bool KRIOServer::quickSaveMesh(const KRStringC& path, const KRMesh& mesh) {
    return quickSaveMesh(KRStringServer::fromNonUnicode(path), mesh);
}

bool KRIOServer::quickLoadMesh(const KRStringW& path, KRMesh& mesh) {
    KRScene scene;
    // Stays false when no format matches, so that case and a failed read leave through the same
    // return.
    bool read = false;
    if (isSceneFileName(path)) {
        KRNativeFormatIO_Fmk3D reader;
        reader.setScene(&scene);
        read = reader.loadFile(path);
    } else if (KRIOFormat* format = registeredFormat(path, KRIOFormatMgr::kImportMode)) {
        KRIOFormat::FileImportOptions options;
        format->getDefaultImportOptions(options);
        read = format->fileImport(path, scene, options) == KRIOFormat::kSuccess;
    }
    if (!read) {
        return false;
    }
    KRSceneObjectArray objects;
    scene.getAllObjects(objects, false);
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        // Objects that yield no mesh are passed over. The caller's mesh is first written here,
        // which is why each failure leaves it as it was.
        if (const KRMesh* found = scene.getMeshFromSO(object, 1, -1)) {
            mesh.copy(*found, true);
            return true;
        }
    }
    return false;
}
