#include "ZozedudeFbxFileRun.h"

#include "KR3DShapeSO.h"
#include "KRIOFormat_Fbx.h"
#include "KRLogServer.h"
#include "KRMesh.h"
#include "KRScene.h"
#include "KRStringServer.h"
#include "ZozedudeFileRun.h"
#include "ZozedudeShading.h"
#include "Zozedude_RemeshingData.h"
#include "Zozedude_StaticData.h"

namespace {

// FBX states its unit in centimetres.
constexpr double kCentimetresPerMetre = 100.0;

void setImportOptions(const Zozedude_RemeshingData& handle, KRIOFormat::FileImportOptions& options) {
    ZozedudeFbxFileRun::format().getDefaultImportOptions(options);
    options.importUVs = false;
    options.importTex = false;
    options.importNormals = handle.UseIndexedNormals;
    options.edgeCreaseMode = 0;
    options.importVtxColors = handle.UseVertexColorMap || handle.KeepVertexColors;
    options.vtxColorsOpaque = handle.UseVertexColorMap && !handle.KeepVertexColors;
}

// An FBX output keeps the input's scene only when the input is FBX too;
// its node transforms then stay in the file, so the mesh is read in its
// node's own coordinates, as it is for a native output (which has no place
// for a transform).
//
// The kept scene's other meshes are not emptied: the export replaces only
// the remeshed node's geometry, and the others must come back whole.
void setImportSwitches(const Zozedude_RemeshingData& handle) {
    KRIOFormat_Fbx& format = ZozedudeFbxFileRun::format();
    const bool keepScene = s_staticDatas.fbxInputFlag;
    format.localSpace = keepScene || handle.outputFileFormat == ZozedudeFileRun::kNativeFormat;
    format.keepFbxScene = keepScene;
    format.resetKeptMeshes = false;
}

// The first mesh object of the scene, depth first: the one whose node the
// export of a kept scene replaces.
KR3DShapeSO* findFirstMeshObject(const KRScene& scene) {
    KRSceneObjectArray objects;
    scene.getAllObjects(objects, false);
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        auto* shape = dynamic_cast<KR3DShapeSO*>(object.get());
        if (shape != nullptr && scene.getMeshFromSO(shape, 1, -1) != nullptr) {
            return shape;
        }
    }
    return nullptr;
}

bool takeFirstMesh(const KRScene& scene, KRMesh& mesh) {
    KR3DShapeSO* object = findFirstMeshObject(scene);
    if (object == nullptr) {
        KRLogServer::userLog("Warning : the FBX file holds no mesh");
        return false;
    }
    KRMesh& found = *scene.getMeshFromSO(object, 1, -1);
    if (found.getNumFaces() == 0) {
        KRLogServer::userLog("Warning : the FBX mesh \"%s\" has no face", object->getUserName().toUtf8().c_str());
        return false;
    }
    s_staticDatas.inputMeshName = object->getUserName();
    mesh.swap(found);
    if (s_staticDatas.fbxInputFlag) {
        s_staticDatas.inputPlacement = object->getPlacementMatrix();
    }
    return true;
}

void setExportOptions(KRIOFormat::FileExportOptions& options) {
    options.exportUVs = false;
    options.exportTex = false;
    options.exportMatIds = true;
    options.exportSmoothing = true;
    options.exportVtxColors = false;
    options.exportVisibility = false;
    options.exportPolygonGroups = true;
    options.exportNormals = false;
    options.exportBinary = true;
    options.createMissingFolder = true;
    options.objectsToExport.clear();
}

// Writing into the kept scene replaces its first mesh node's geometry by
// the selected object's mesh and renames the node; otherwise the export
// builds a new scene, so nothing of an earlier FBX file is written again.
void setExportSwitches() {
    KRIOFormat_Fbx& format = ZozedudeFbxFileRun::format();
    if (s_staticDatas.fbxInputFlag) {
        format.reuseKeptScene = true;
        format.replaceMeshGeometry = true;
        format.renameMeshNode = true;
    } else {
        format.reuseKeptScene = false;
        format.releaseFbxScene(false);
    }
    format.useImportedVersion = true;
}

}  // namespace

KRIOFormat_Fbx& ZozedudeFbxFileRun::format() {
    static KRIOFormat_Fbx s_FBX_IO;
    return s_FBX_IO;
}

bool ZozedudeFbxFileRun::readInput(const Zozedude_RemeshingData& handle, KRMesh& mesh) {
    KRIOFormat::FileImportOptions options;
    setImportOptions(handle, options);
    setImportSwitches(handle);
    KRIOFormat_Fbx& fbx = format();
    fbx.clear();
    KRScene scene;
    if (fbx.fileImport(handle.fileInPath, scene, options) != KRIOFormat::kSuccess) {
        return false;
    }
    s_staticDatas.inputUnitInMetres = fbx.fileUnitScaleFactor / kCentimetresPerMetre;
    KRLogServer::userLog("FBX unit: %g cm (UnitScaleFactor)", fbx.fileUnitScaleFactor);
    return takeFirstMesh(scene, mesh);
}

bool ZozedudeFbxFileRun::writeOutput(const Zozedude_RemeshingData& handle, KRMesh& result) {
    const bool normals = ZozedudeShading::installNormals(result);
    KRScene scene;
    KR3DShapeSO* object = scene.addMesh(result);
    if (object == nullptr) {
        return false;
    }
    if (s_staticDatas.fbxInputFlag) {
        scene.getSelectionMgr().selectObject_Internal(object);
    } else {
        object->setPlacementMatrix(s_staticDatas.inputPlacement);
    }
    if (!s_staticDatas.inputMeshName.empty()) {
        object->setUserName(ZozedudeFileRun::outputObjectName(handle));
    }
    KRIOFormat::FileExportOptions options;
    setExportOptions(options);
    options.exportNormals = normals;
    setExportSwitches();
    format().exportUnitScaleFactor = s_staticDatas.inputUnitInMetres * kCentimetresPerMetre;
    if (format().fileExport(handle.fileOutPath, scene, options) != KRIOFormat::kSuccess) {
        KRLogServer::userLog("ERROR: cannot write the FBX output file (%s)",
                             KRStringServer::toAscii(handle.fileOutPath).c_str());
        return false;
    }
    return true;
}

void ZozedudeFbxFileRun::release() { format().releaseFbxScene(false); }
