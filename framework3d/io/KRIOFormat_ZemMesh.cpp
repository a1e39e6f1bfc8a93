/*
 * Moves one mesh between a native file and a scene. An import fills a local mesh and adds it to
 * the scene when it has vertices; an export picks an object, obtains its base mesh and passes it
 * to the writer with options chosen by the running application's id.
 */
#include "framework3d/io/KRIOFormat_ZemMesh.h"

#include "framework/app/KRApplication.h"
#include "framework/core/KRTypedMacros.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRScene.h"

KR_TYPED_DEFINE(KRIOFormat_ZemMesh, KRIOFormat);

namespace {

constexpr bool kZemMeshFormatFlags[KRIOFormat::kNumFormatFlags] = {false, true, true, true, true, false,
                                                                   true,  true, true, true, false};

bool isFullExportApp() {
    // Without an application object the answer is false, and the export falls back to the default
    // options.
    return KRApplication::s_app != nullptr &&
           KRApplication::s_app->getAppInternalId() == KRIOFormat_ZemMesh::kFullExportAppId;
}

}  // namespace

KRIOFormat_ZemMesh::KRIOFormat_ZemMesh() {
    identifier = KRStringC("zemmesh");
    displayName = KRStringW("ZemMesh");
    extensions.push_back(KRStringW("zmh"));
    extensions.push_back(KRStringW("zemmesh"));
    for (int i = 0; i < kNumFormatFlags; ++i) {
        formatFlags[i] = kZemMeshFormatFlags[i];
    }
}

KRIOFormat_ZemMesh::~KRIOFormat_ZemMesh() = default;

int KRIOFormat_ZemMesh::fileImport(const KRStringW& path, KRScene& scene, FileImportOptions&) {
    KRMesh mesh;
    KRZemMeshImportOptions options;
    if (!KRZemMeshIO().importMesh(path, mesh, options)) {
        return kFailure;
    }
    // A mesh with no vertices skips addMesh through the short circuit and still reaches kSuccess.
    if (mesh.getNumVertices() > 0 && scene.addMesh(mesh) == nullptr) {
        return kFailure;
    }
    return kSuccess;
}

int KRIOFormat_ZemMesh::fileExport(const KRStringW& path, KRScene& scene, FileExportOptions&) {
    KRSceneObject* object = scene.getSelectionMgr().getFirstSelectedObject();
    if (object == nullptr) {
        object = scene.getObject(0);
    }
    // An object that is not a shape, or a null one, casts to null and ends as kFailure below.
    const auto* shapeObject = dynamic_cast<const KR3DShapeSOBase*>(object);
    const KRMesh* mesh = shapeObject != nullptr ? shapeObject->getBaseMesh(-1) : nullptr;
    if (mesh == nullptr) {
        return kFailure;
    }
    KRZemMeshExportOptions options =
        isFullExportApp() ? KRZemMeshExportOptions::allMeshData() : KRZemMeshExportOptions();
    return KRZemMeshIO().exportMesh(path, *mesh, options) ? kSuccess : kFailure;
}
