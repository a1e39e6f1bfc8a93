#include "engine/ZozedudeFbxFileRun.h"

#include "engine/ZozedudeFileRun.h"
#include "engine/ZozedudeInputExtras.h"
#include "engine/ZozedudeMaterialTransfer.h"
#include "engine/ZozedudeShading.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRScene.h"

#include <vector>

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

// The mesh objects of the scene, depth first: the first is the one the run
// remeshes, and whose node the export of a kept scene replaces.
std::vector<KR3DShapeSO*> meshObjects(const KRScene& scene) {
    KRSceneObjectArray objects;
    scene.getAllObjects(objects, false);
    std::vector<KR3DShapeSO*> meshes;
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        auto* shape = dynamic_cast<KR3DShapeSO*>(object.get());
        if (shape != nullptr && scene.getMeshFromSO(shape, 1, -1) != nullptr) {
            meshes.push_back(shape);
        }
    }
    return meshes;
}

KRStringC quotedName(const KR3DShapeSO& object) {
    return object.getUserName().empty() ? KRStringC("(unnamed)") : "\"" + object.getUserName().toUtf8() + "\"";
}

// Which mesh of a scene of several is remeshed, and what becomes of the
// others, so that a user who meant another one, or who imports the output
// into the open scene, knows what comes.
void logChoice(const std::vector<KR3DShapeSO*>& meshes, int faces) {
    const KR3DShapeSO& chosen = *meshes.front();
    if (meshes.size() == 1) {
        KRLogServer::userLog("FBX input: remeshing its mesh %s (%d faces)", quotedName(chosen).c_str(), faces);
        return;
    }
    KRStringC others;
    constexpr size_t kNamesShown = 8;
    for (size_t i = 1; i < meshes.size() && i <= kNamesShown; ++i) {
        others += (i == 1 ? "" : ", ") + quotedName(*meshes[i]);
    }
    if (meshes.size() - 1 > kNamesShown) {
        others += KRStringC::SPrintf(" and %zu more", meshes.size() - 1 - kNamesShown);
    }
    KRLogServer::userLog("FBX input: %zu meshes; remeshing the first, depth first: %s (%d faces)", meshes.size(),
                         quotedName(chosen).c_str(), faces);
    KRLogServer::userLog(s_staticDatas.fbxInputFlag
                             ? "FBX input: the other meshes (%s) come back unchanged in the FBX output, with the "
                               "rest of the file's scene"
                             : "FBX input: the other meshes (%s) are left out of the output",
                         others.c_str());
}

bool takeFirstMesh(const KRScene& scene, const KRStringW& path, KRMesh& mesh) {
    const std::vector<KR3DShapeSO*> meshes = meshObjects(scene);
    if (meshes.empty()) {
        KRLogServer::userLog("Warning : the FBX file holds no mesh");
        return false;
    }
    KR3DShapeSO* object = meshes.front();
    KRMesh& found = *scene.getMeshFromSO(object, 1, -1);
    if (found.getNumFaces() == 0) {
        KRLogServer::userLog("Warning : the FBX mesh \"%s\" has no face", object->getUserName().toUtf8().c_str());
        return false;
    }
    logChoice(meshes, found.getNumFaces());
    const KRIOFormat_Fbx& fbx = ZozedudeFbxFileRun::format();
    ZozedudeInputExtras::ofRun().readFbx(fbx.getLastContents(), fbx.getLayersOf(object));
    // An unnamed node gives the file's name, as an OBJ file without an
    // object name does.
    s_staticDatas.inputMeshName =
        object->getUserName().empty() ? KRDiskServer::getFileNameName(path) : object->getUserName();
    mesh.swap(found);
    if (s_staticDatas.fbxInputFlag) {
        s_staticDatas.inputPlacement = object->getPlacementMatrix();
    }
    return true;
}

void setExportOptions(const Zozedude_RemeshingData& handle, KRIOFormat::FileExportOptions& options) {
    options.exportUVs = false;
    options.exportTex = false;
    options.exportMatIds = true;
    options.exportSmoothing = true;
    options.exportVtxColors = handle.KeepVertexColors;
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

// What went with the input's geometry: the skin weights, shape keys and
// their animation name the input's vertices, which the result has not.
void logDropped(const KRArray<KRStringC>& dropped) {
    for (const KRStringC& line : dropped) {
        KRLogServer::userLog("FBX output: dropped %s", line.c_str());
    }
    if (!dropped.empty()) {
        KRLogServer::userLog(
            "FBX output: those were bound to the vertices of the input mesh \"%s\", which the "
            "remeshed mesh does not have",
            s_staticDatas.inputMeshName.toUtf8().c_str());
    }
}

// The input's materials, kept from the load to the export of a run whose
// output keeps the input's material slots but that does not follow them.
ZozedudeMaterialTransfer& materialTransfer() {
    static ZozedudeMaterialTransfer s_transfer;
    return s_transfer;
}

void keepMaterials(const Zozedude_RemeshingData& handle, const KRMesh& input) {
    materialTransfer().clear();
    if (s_staticDatas.fbxInputFlag && !handle.UseMaterialIds) {
        materialTransfer().keep(input);
    }
}

// Without UseMaterialIds the result carries no material: its faces take
// those of the input faces nearest to them, in the node's own slots.
void giveKeptMaterials(KRMesh& result) {
    if (!materialTransfer().isKept() ||
        result.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId) != nullptr) {
        return;
    }
    materialTransfer().applyTo(result);
    KRLogServer::userLog(
        "FBX output: each face takes the material of the input face nearest to it (without "
        "UseMaterialIds the remesher does not follow the material borders)");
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
    if (!takeFirstMesh(scene, handle.fileInPath, mesh)) {
        return false;
    }
    keepMaterials(handle, mesh);
    return true;
}

bool ZozedudeFbxFileRun::writeOutput(const Zozedude_RemeshingData& handle, KRMesh& result, KRStringC& failure) {
    giveKeptMaterials(result);
    materialTransfer().clear();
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
    setExportOptions(handle, options);
    options.exportNormals = normals;
    setExportSwitches();
    format().exportUnitScaleFactor = s_staticDatas.inputUnitInMetres * kCentimetresPerMetre;
    if (format().fileExport(handle.fileOutPath, scene, options) != KRIOFormat::kSuccess) {
        failure = format().getLastMessage();
        return false;
    }
    logDropped(format().getDroppedWithGeometry());
    return true;
}

void ZozedudeFbxFileRun::release() {
    format().releaseFbxScene(false);
    materialTransfer().clear();
}
