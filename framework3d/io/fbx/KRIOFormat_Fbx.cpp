/*
 * Carries objects between FBX files and a KRScene, with the manager and the latest FBX scene held
 * in internalData. An import reads the file into the kept scene, builds objects under a staging
 * group, checks their meshes and only then moves them over, noting contents and mesh layers for
 * later queries. An export either puts the selected mesh into the kept scene, so that the rest of
 * that scene is written too, or builds a new one from the scene's objects. Both start with
 * ensureManager(), and keepFbxScene must be set at import if a later export is to reuse the
 * imported scene.
 */
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRTypedMacros.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/io/fbx/KRFbxExporter.h"
#include "framework3d/io/fbx/KRFbxGeometryRemoval.h"
#include "framework3d/io/fbx/KRFbxIO.h"
#include "framework3d/io/fbx/KRFbxIO_InternalData.h"
#include "framework3d/io/fbx/KRFbxImporter.h"
#include "framework3d/io/fbx/KRFbxManager.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshTMapURI.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRScene.h"

KR_TYPED_DEFINE(KRIOFormat_Fbx, KRIOFormat);

namespace {

constexpr bool kFbxFormatFlags[KRIOFormat::kNumFormatFlags] = {true, true, true, true, true, false,
                                                               true, true, true, true, false};

// The map templates the import installs, registered with the library.
const bool s_mapTypesRegistered = [] {
    KRMeshTMapURI<int>::getOrCreateClassType();
    KRMeshMap<KRColor4ub>::getOrCreateClassType();
    KRMeshTMapURI<KRColor4ub>::getOrCreateClassType();
    KRMeshMap<int>::getOrCreateClassType();
    KRIOFormat_Fbx::getOrCreateClassType();
    return true;
}();

// The version text of the export, empty for the writer's default.
std::string exportVersionText(KRIOFormat_Fbx& format) {
    if (format.useImportedVersion) {
        // Version 7.4 gives 10 + 4 = 14 and so "FBX201400"; a version outside 7.2 to 7.4 gives the
        // empty text.
        if (format.fileVersionMajor == 7 && format.fileVersionMinor >= 2 && format.fileVersionMinor <= 4) {
            return KRStringC::SPrintf("FBX20%d00", 10 + format.fileVersionMinor);
        }
        return std::string();
    }
    // 2015 and 2017 are replaced by the year before, and the change is stored in the format, so
    // the caller sees the year actually used: 2015 becomes 2014 and gives "FBX201400".
    if (format.exportVersionYear == 2015) {
        format.exportVersionYear = 2014;
    } else if (format.exportVersionYear == 2017) {
        format.exportVersionYear = 2016;
    }
    return format.exportVersionYear == 0 ? std::string() : KRStringC::SPrintf("FBX%d00", format.exportVersionYear);
}

// Every mesh of the nodes under the staging group, checked as every input.
bool checkMeshes(KRSceneObject& object, std::string& message) {
    // Only descendants are checked, not the object passed in. A child without a mesh is still
    // descended into, and the first bad mesh ends the whole walk with its message.
    for (int i = 0; i < object.getNumChildren(); ++i) {
        KRSceneObject* child = object.getChild(i);
        const KR3DShapeSOBase* shape = dynamic_cast<const KR3DShapeSOBase*>(child);
        const KRMesh* mesh = shape ? shape->getBaseMesh(-1) : nullptr;
        KRStringC why;
        if (mesh && !KRMeshInputChecker::checkMesh(*mesh, why)) {
            message = "mesh \"" + child->getUserName().toUtf8() + "\": " + why;
            return false;
        }
        if (!checkMeshes(*child, message)) {
            return false;
        }
    }
    return true;
}

// The node's geometry replaced by the mesh's. The new geometry keeps the
// name of the one it replaces, which goes with what was bound to its
// vertices (dropped says what).
void replaceGeometry(KRFbxScene& kept, KRFbxNode& node, const KRMesh& mesh,
                     const KRIOFormat::FileExportOptions& options, KRArray<KRStringC>& dropped) {
    // The name is copied before the old geometry is removed. It is the old mesh's own name, or the
    // node's when there was no mesh or it had no name.
    std::string geometryName = node.getName();
    std::vector<std::string> removed;
    if (KRFbxMesh* old = node.getMesh()) {
        geometryName = old->getName().empty() ? geometryName : old->getName();
        KRFbxGeometryRemoval::removeFromNode(kept, node, *old, removed);
    }
    for (const std::string& line : removed) {
        dropped.push_back(KRStringC(line));
    }
    KRFbxMesh* fbxMesh = createFbxMesh(kept, geometryName);
    int maxMaterialId = -1;
    Convert_KRMesh_2_FbxMesh(*fbxMesh, mesh, maxMaterialId, options);
    node.setNodeAttribute(*fbxMesh);
    // maxMaterialId stays -1 when the conversion reports no material ids. Ids count from zero, so
    // a highest id of 2 asks for 3 materials.
    if (maxMaterialId >= 0) {
        _AddMaterials_toNode(node.getMaterialCount(), maxMaterialId + 1, kept, node, &mesh);
    } else if (options.exportMatIds && node.getMaterialCount() > 0) {
        writeFirstMaterialForAll(*fbxMesh);
    }
}

}  // namespace

KRIOFormat_Fbx::KRIOFormat_Fbx() : internalData(std::make_unique<KRFbxIO_InternalData>(this)) {
    (void)s_mapTypesRegistered;
    identifier = KRStringC("fbxio");
    displayName = KRStringW("FBX");
    extensions.push_back(KRStringW("fbx"));
    for (int i = 0; i < kNumFormatFlags; ++i) {
        formatFlags[i] = kFbxFormatFlags[i];
    }
}

// The copy gets internal data of its own, tied to its own address, so it does not share the
// manager or the kept scene with the original. The contents and mesh layers noted by the last
// import are not copied either; only settings and file facts are.
KRIOFormat_Fbx::KRIOFormat_Fbx(const KRIOFormat_Fbx& other)
    : KRTyped(other),
      KRIOFormat(other),
      localSpace(other.localSpace),
      keepFbxScene(other.keepFbxScene),
      resetKeptMeshes(other.resetKeptMeshes),
      weldCornerNormals(other.weldCornerNormals),
      reuseKeptScene(other.reuseKeptScene),
      replaceMeshGeometry(other.replaceMeshGeometry),
      renameMeshNode(other.renameMeshNode),
      useImportedVersion(other.useImportedVersion),
      exportVersionYear(other.exportVersionYear),
      fileVersionMajor(other.fileVersionMajor),
      fileVersionMinor(other.fileVersionMinor),
      fileVersionRevision(other.fileVersionRevision),
      fileUnitScaleFactor(other.fileUnitScaleFactor),
      exportUnitScaleFactor(other.exportUnitScaleFactor),
      internalData(std::make_unique<KRFbxIO_InternalData>(this)) {}

// Defined here, where KRFbxIO_InternalData is a complete type, as the deleter of the unique_ptr
// requires.
KRIOFormat_Fbx::~KRIOFormat_Fbx() = default;

void KRIOFormat_Fbx::getDefaultExportOptions(FileExportOptions& options) {
    // The base fills the options first; called afterwards, it could overwrite the binary default.
    KRIOFormat::getDefaultExportOptions(options);
    options.exportBinary = true;
}

void KRIOFormat_Fbx::releaseFbxScene(bool keep) {
    if (!keep) {
        internalData->releaseFBXSDKObjects();
    }
}

void KRIOFormat_Fbx::clearAllMeshesInFbxScene() {
    if (internalData->keptScene) {
        ResetAllMeshesRec(internalData->keptScene->getRootNode());
    }
}

bool KRIOFormat_Fbx::setSingleObjectMesh(const KRMesh&) {
    return internalData->sdkManager != nullptr && internalData->keptScene != nullptr;
}

int KRIOFormat_Fbx::refuse(const KRStringC& message) {
    m_lastMessage = message;
    // The message goes in as an argument, not as the format, because it can contain a path or
    // names with percent signs.
    KRLogServer::userLog("%s", message.c_str());
    return kFailure;
}

bool KRIOFormat_Fbx::ensureManager() {
    KRFbxIO_InternalData& data = *internalData;
    const bool created = data.sdkManager == nullptr;
    if (created) {
        data.sdkManager = KRFbxManager::create();
        data.clearLists();
    }
    // Tested apart from the manager, so a manager that has no settings yet gets them too.
    if (!data.ioSettings) {
        data.ioSettings = data.sdkManager->createIOSettings("IOSRoot");
        data.sdkManager->setIOSettings(data.ioSettings);
    }
    return created;
}

int KRIOFormat_Fbx::fileImport(const KRStringW& path, KRScene& scene, FileImportOptions& options) {
    KRFbxIO_InternalData& data = *internalData;
    m_lastMessage.clear();
    ensureManager();
    if (!KRDiskServer::extractPathFromFilename(data.fileFolder, path, false)) {
        // Emptied on failure so that the folder of an earlier import is not used for this file.
        data.fileFolder.clear();
    }
    KRFbxManager& manager = *data.sdkManager;
    KRFbxImporter* importer = manager.createImporter();
    if (!importer->initialize(path)) {
        // The message is copied because the importer is destroyed before it is used. At this point
        // the earlier kept scene is still untouched, so with keepFbxScene set it survives a file
        // that cannot be opened.
        const KRStringC message(importer->getMessage());
        manager.destroyImporter(importer);
        if (!keepFbxScene) {
            data.releaseFBXSDKObjects();
        }
        return refuse(message);
    }
    // The lists name objects of the scene being replaced: they go with it.
    data.releaseKeptScene();
    data.keptScene = manager.createScene("myScene");
    const bool imported = importer->import(*data.keptScene);
    // The version and the message must be taken before the importer is destroyed. The version is
    // updated even when the import itself failed.
    importer->getFileVersion(fileVersionMajor, fileVersionMinor, fileVersionRevision);
    const KRStringC importMessage(importer->getMessage());
    manager.destroyImporter(importer);
    std::string message = imported ? std::string() : std::string(importMessage);
    // Objects are built apart and moved into the scene only once every mesh
    // passed the input checks, so a refused file leaves the scene as it was.
    KRCountedPtr<KRGroupSO> staging(new KRGroupSO());
    bool built = imported;
    KRFbxNode* root = data.keptScene->getRootNode();
    // The root node itself gets no object; only its children are converted. The first failure
    // stops the loop and leaves its reason in message.
    for (int i = 0; built && i < root->getChildCount(); ++i) {
        built = CreateKRNodeRec(*root->getChild(i), staging.get(), scene, data, options, message);
    }
    built = built && importSelectionSets(*data.keptScene, data, message) && checkMeshes(*staging, message);
    if (!built) {
        // The FBX scene just read is dropped in both branches. The one kept before it is already
        // gone, so after a refusal here there is nothing for an export to reuse.
        if (!keepFbxScene) {
            data.releaseFBXSDKObjects();
        } else {
            data.releaseKeptScene();
        }
        return refuse(KRStringC::SPrintf("FBX file \"%s\" refused: %s", path.toUtf8().c_str(), message.c_str()));
    }
    // The unit and the contents come from the kept scene, so both are read before its meshes may
    // be reset and before it may be released below.
    fileUnitScaleFactor = data.keptScene->getUnitScaleFactor();
    readContents();
    while (staging->getNumChildren() > 0) {
        // The counted pointer keeps the child alive between leaving the staging group and joining
        // the root. Taking index 0 each time preserves the order and empties the group, which ends
        // the loop.
        KRCountedPtr<KRSceneObject> child(staging->getChild(0));
        staging->rmvChild(0, 0);
        scene.getRoot()->addChild(child.get());
    }
    if (resetKeptMeshes) {
        clearAllMeshesInFbxScene();
    }
    if (!keepFbxScene) {
        data.releaseFBXSDKObjects();
    }
    // Done after the move, since it works on the scene, which does not hold the new objects before
    // that.
    if (KRMaterialMgr* materials = KRMaterialMgr::getMgr()) {
        materials->registerAllTexturesAndMaterialsInScene(&scene);
    }
    return kSuccess;
}

// Read while the file's scene and the lists tying the objects made to its
// nodes are still there: a scene not kept goes at the end of the import.
void KRIOFormat_Fbx::readContents() {
    const KRFbxIO_InternalData& data = *internalData;
    m_contents.read(*data.keptScene);
    m_meshLayers.clear();
    // The two lists run in parallel: the object at i was made from the node at i. The shorter one
    // bounds the loop, and nodes without a mesh get no entry.
    for (long long i = 0; i < data.createdObjects.size() && i < data.createdNodes.size(); ++i) {
        if (const KRFbxMesh* mesh = data.createdNodes[i]->getMesh()) {
            m_meshLayers.emplace_back(data.createdObjects[i], KRFbxSceneContents::layersOf(*mesh));
        }
    }
}

KRFbxSceneContents::MeshLayers KRIOFormat_Fbx::getLayersOf(const KRSceneObject* object) const {
    // Matches by address. An object that has no entry, such as one made from a node without a
    // mesh, gets empty lists and normals false.
    for (const auto& [made, layers] : m_meshLayers) {
        if (made == object) {
            return layers;
        }
    }
    return KRFbxSceneContents::MeshLayers();
}

int KRIOFormat_Fbx::fileExport(const KRStringW& path, KRScene& scene, FileExportOptions& options) {
    KRFbxIO_InternalData& data = *internalData;
    m_droppedWithGeometry.clear();
    m_lastMessage.clear();
    ensureManager();
    KRFbxManager& manager = *data.sdkManager;
    KRFbxExporter* exporter = manager.createExporter();
    const std::string version = exportVersionText(*this);
    if (!version.empty()) {
        exporter->setFileExportVersion(version);
    }
    const int writer = findFileFormat(manager, options.exportBinary, std::string());
    if (!exporter->initialize(path, writer)) {
        m_lastMessage = exporter->getMessage();
        manager.destroyExporter(exporter);
        return kFailure;
    }
    // The flag itself is cleared, not a local copy, so the caller can see that a new scene was
    // built, and it stays off until set again. This test also guards the dereference of keptScene
    // just below.
    if (!data.keptScene) {
        reuseKeptScene = false;
    }
    KRFbxNode* meshNode = reuseKeptScene ? FindFirstMeshNodeInFbxSceneRec(*data.keptScene, nullptr) : nullptr;
    KRMesh* selected = scene.getSelectedShapeAsMesh(0);
    // Reuse needs both a mesh node to write into and a selected mesh to write; without either the
    // export falls back to building.
    if (reuseKeptScene && (!meshNode || !selected)) {
        reuseKeptScene = false;
    }
    if (reuseKeptScene) {
        // With replacement off the kept geometry is written unchanged, and only the node's name
        // may differ.
        if (replaceMeshGeometry) {
            replaceGeometry(*data.keptScene, *meshNode, *selected, options, m_droppedWithGeometry);
        }
        if (renameMeshNode) {
            KRSceneObject* first = scene.getSelectionMgr().getFirstSelectedObject();
            meshNode->setName(first ? first->getUserName().toUtf8() : std::string());
        }
    } else {
        // A build starts from an empty scene, so that nothing of an earlier
        // import or export is written twice.
        data.releaseKeptScene();
        data.keptScene = manager.createScene("myScene");
        data.keptScene->setUnitScaleFactor(exportUnitScaleFactor);
        CreateFbxSceneRecData counters;
        for (int i = 0; i < scene.getNumObjects(true); ++i) {
            CreateFbxSceneRec(*data.keptScene, nullptr, scene, *scene.getObject(i), counters, options);
        }
    }
    bool written = exporter->exportScene(*data.keptScene);
    // The folder is created only after a first write has failed, and the write is then tried once
    // more. If the folder already exists the failure has another cause, so there is no second try.
    if (!written && options.createMissingFolder) {
        const KRStringW folder = KRDiskServer::getFileNamePath(path);
        if (!folder.empty() && !KRDiskServer::folderExists(folder)) {
            KRDiskServer::createFolder(folder);
            written = exporter->exportScene(*data.keptScene);
        }
    }
    if (!written) {
        // Taken before the exporter is destroyed, and after the retry, so it describes the last
        // attempt.
        m_lastMessage = exporter->getMessage();
    }
    manager.destroyExporter(exporter);
    // The FBX scene is not released here, so the next export can reuse it, even one that was built
    // by this call.
    return written ? kSuccess : kFailure;
}
