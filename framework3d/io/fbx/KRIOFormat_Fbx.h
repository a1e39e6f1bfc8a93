#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework3d/io/KRIOFormat.h"
#include "framework3d/io/fbx/KRFbxSceneContents.h"

#include <memory>
#include <utility>
#include <vector>

class KRFbxIO_InternalData;
class KRMesh;
class KRSceneObject;

// The format object of FBX files (extension "fbx"), over the project's own
// FBX codec and object layer: its import reads a file into a scene of
// meshes, polylines (curves), groups, materials and selections; its export
// writes a scene as a new FBX file, or writes one mesh into the FBX scene
// kept from the last import so that everything else of the input file
// comes back as it was.
//
// Not registered in the engine's registry: the remeshing driver holds one.
// A copy (copyClone) carries the switches and version fields and starts
// with its own empty internal record, so each FBX manager has one owner and
// is destroyed exactly once.
class KRIOFormat_Fbx : public virtual KRIOFormat {
    KR_TYPED_DECLARE();

public:
    KRIOFormat_Fbx();
    KRIOFormat_Fbx(const KRIOFormat_Fbx& other);
    ~KRIOFormat_Fbx() override;

    // 0, or 1 when the file cannot be read, holds no readable scene, or
    // holds a mesh that fails the input checks (the message goes to the
    // user log); on failure the scene is left as it was.
    int fileImport(const KRStringW& path, KRScene& scene, FileImportOptions& options) override;
    // 0 when the file was written whole, else 1 (the former file stays).
    int fileExport(const KRStringW& path, KRScene& scene, FileExportOptions& options) override;
    void getDefaultExportOptions(FileExportOptions& options) override;

    void releaseFbxScene(bool keep);
    void clearAllMeshesInFbxScene();
    bool setSingleObjectMesh(const KRMesh& mesh);
    void clear() {}
    KRFbxIO_InternalData& getInternalData() { return *internalData; }
    // The message of the last refused import or failed export, for the
    // caller's report.
    const KRStringC& getLastMessage() const { return m_lastMessage; }
    // What the last export into a kept scene dropped with the geometry it
    // replaced (deformers, shape keys, their animation), one line each by
    // name; empty when nothing was bound to it.
    const KRArray<KRStringC>& getDroppedWithGeometry() const { return m_droppedWithGeometry; }
    // What the last imported file held beside its meshes' geometry, and the
    // layers of the geometry a mesh object of that import came from (none
    // for another object).
    const KRFbxSceneContents& getLastContents() const { return m_contents; }
    KRFbxSceneContents::MeshLayers getLayersOf(const KRSceneObject* object) const;

    bool localSpace = false;
    bool keepFbxScene = false;
    bool resetKeptMeshes = false;
    bool weldCornerNormals = true;
    bool reuseKeptScene = false;
    bool replaceMeshGeometry = true;
    bool renameMeshNode = true;
    bool useImportedVersion = false;
    int exportVersionYear = 0;
    int fileVersionMajor = 0;
    int fileVersionMinor = 0;
    int fileVersionRevision = 0;
    // The unit of the last imported file in centimetres (its global settings'
    // "UnitScaleFactor"; 1 when it does not say): the positions read, in the
    // file's own numbers, times this over 100 are metres.
    double fileUnitScaleFactor = 1.0;
    // The unit a built scene states, in centimetres per unit of the positions
    // written (100 when they are metres). A kept scene keeps its own.
    double exportUnitScaleFactor = 1.0;
    std::unique_ptr<KRFbxIO_InternalData> internalData;

private:
    int refuse(const KRStringC& message);
    bool ensureManager();

    void readContents();

    KRStringC m_lastMessage;
    KRArray<KRStringC> m_droppedWithGeometry;
    KRFbxSceneContents m_contents;
    std::vector<std::pair<const KRSceneObject*, KRFbxSceneContents::MeshLayers>> m_meshLayers;
};
