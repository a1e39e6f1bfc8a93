/*
 * Connects OBJ reading and writing to a scene. An import parses the path into a local mesh and its
 * side data, post-processes the mesh, adds it as one object, then sets material, name and
 * selection on that object. An export hands the path and the objects to the writer.
 */
#include "framework3d/io/KRIOFormat_Obj.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRTypedMacros.h"
#include "framework3d/io/KRIOServer.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRScene.h"

KR_TYPED_DEFINE(KRIOFormat_Obj, KRIOFormat);

namespace {

constexpr bool kObjFormatFlags[KRIOFormat::kNumFormatFlags] = {true, true, true, true, true, false,
                                                               true, true, true, true, false};

// The material of the first material run when it names one, else the first
// material; null without materials.
KRBasicMaterial* firstMaterial(const KRObjImportDatas& datas) {
    if (datas.materials.empty()) {
        return nullptr;
    }
    // With three materials and a first id of 2 the result is materials[2]; with two materials, or
    // an id of -1, it falls back to materials[0].
    const int first = datas.materialIds.empty() ? -1 : datas.materialIds[0];
    return (first >= 0 && first < datas.materials.size()) ? datas.materials[first].get() : datas.materials[0].get();
}

}  // namespace

KRIOFormat_Obj::KRIOFormat_Obj() {
    identifier = KRStringC("objio");
    displayName = KRStringW("Obj");
    extensions.push_back(KRStringW("obj"));
    for (int i = 0; i < kNumFormatFlags; ++i) {
        formatFlags[i] = kObjFormatFlags[i];
    }
}

KRIOFormat_Obj::~KRIOFormat_Obj() = default;

int KRIOFormat_Obj::fileImport(const KRStringW& path, KRScene& scene, FileImportOptions& options) {
    KRMesh mesh;
    KRObjImportDatas datas;
    if (!KRObjIO().importMesh(path, mesh, KRObjImportOptions(), datas)) {
        return kFailure;
    }
    // Done before addMesh, so the scene is given the processed mesh.
    KRIOServer::doMeshPostProcessOnImport(mesh, path, this, options);
    KR3DShapeSO* object = scene.addMesh(mesh);
    if (!object) {
        return kFailure;
    }
    // Without materials the object keeps the one addMesh left it with.
    if (KRBasicMaterial* material = firstMaterial(datas)) {
        object->material = material;
    }
    // The manager may be absent; the import then still succeeds, without this registration.
    if (KRMaterialMgr* materials = KRMaterialMgr::getMgr()) {
        materials->registerAllTexturesAndMaterialsInScene(&scene);
    }
    object->setUserName(KRObjIO::objectNameOf(path, datas));
    KRArray<KRSceneObject*> selection;
    selection.push_back(object);
    scene.getSelectionMgr().setSelectedObjects(selection);
    return kSuccess;
}

int KRIOFormat_Obj::fileExport(const KRStringW& path, KRScene& scene, FileExportOptions& options) {
    KRObjIO writer;
    const int written = options.objectsToExport.empty() ? writer.exportScene(path, scene, nullptr)
                                                        : writer.exportObjects(path, options.objectsToExport, nullptr);
    // Only a result of 1 counts as success; any other value becomes kFailure.
    return written == 1 ? kSuccess : kFailure;
}
