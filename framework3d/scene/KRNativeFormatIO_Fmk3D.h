#pragma once

#include "framework/app/KRNativeFormatIO.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KR3DShape;
class KRCamera;
class KRCurvOnMesh;
class KREmbedding2D;
class KREmbedding3D;
class KRMaterial;
class KRMesh;
class KRMeshCurves;
class KRMeshMaps;
class KRMeshNormalsCache;
class KRMeshSelections;
class KRMeshSymmetryCache;
class KRMeshTopology;
class KRSODisplayOptions;
class KRScene;
class KRSceneObject;
class KRSceneObjectRef;
class KRTexture;
class KRUndoRedoStack;

// The framework's scene file (extensions "varno" and "VRN"): a whole 3D
// document as nested typed blocs of a KRBinaryFile, written and read by one
// instance per save or load.
//
// Top-level blocs: 3 the header (file version 8, the 64-bit-size flag, then
// the mesh, maps, scene-object and three more version numbers), 4 the date,
// 5 internal messages framing the sections (10/11 the tree, 20/21/22 the
// undo and redo halves of the history, each followed outside any bloc by its
// step boundaries), 1 one object by class name (the tree's objects children
// first, the history items, then the textures and materials the shapes use),
// 2 a camera (read and dropped), then the end bloc and the UIds of the
// selected objects.
//
// Loading builds the document apart and hands it to the scene only when the
// whole file was read: a file that cannot be read whole (cut short, a bloc
// read more or less than it holds, a class that is not of the kind its
// section holds, an unsupported version, a mesh that fails the input check)
// is refused with a message and leaves the scene as it was. The loaded
// document replaces the scene's tree, selection and history; files of
// version 2 or lower add their objects under the existing root.
//
// Saving goes through a temporary file: a save that cannot write everything
// leaves the former file in place and answers false with a message.
//
// It also offers the records the scene's objects write and read through it:
// UIds, material save indices and bindings, cameras and meshes.
class KRNativeFormatIO_Fmk3D : public KRNativeFormatIO {
public:
    static constexpr int kCurrentFileVersion = 8;
    static constexpr int kCurrentMeshVersion = 9;
    static constexpr int kCurrentSceneObjectVersion = 3;
    static constexpr int kCurrentFifthVersion = 1;
    static constexpr int kCurrentSixthVersion = 2;
    static constexpr int kCurrentSeventhVersion = 0;
    // UIds below it are claimed from any file, however short.
    static constexpr long long kUIdsAnyFileMayName = 1 << 16;

    static constexpr unsigned int kObjectBlocId = 1;
    static constexpr unsigned int kCameraBlocId = 2;
    static constexpr unsigned int kHeaderBlocId = 3;
    static constexpr unsigned int kDateBlocId = 4;
    static constexpr unsigned int kMapBlocId = 10;
    static constexpr unsigned int kEndBlocId = 0xFFFFFFFFu;

    // Internal messages.
    static constexpr int kTreeFollowsMsg = 10;
    static constexpr int kTreeDoneMsg = 11;
    static constexpr int kUndoHalfMsg = 20;
    static constexpr int kRedoHalfMsg = 21;
    static constexpr int kHistoryDoneMsg = 22;

    // The switches are taken from the 3D parameters "save-datetime-param"
    // (on without it), "save-undo-redo-param" and "load-undo-redo-param"
    // (off without them); later changes of the parameters do not reach an
    // existing instance.
    KRNativeFormatIO_Fmk3D();
    ~KRNativeFormatIO_Fmk3D() override;

    // The reader when io is one, else null.
    static KRNativeFormatIO_Fmk3D* from(KRNativeFormatIO& io) { return dynamic_cast<KRNativeFormatIO_Fmk3D*>(&io); }
    static const KRNativeFormatIO_Fmk3D* from(const KRNativeFormatIO& io) {
        return dynamic_cast<const KRNativeFormatIO_Fmk3D*>(&io);
    }

    // ---- Switches ----
    bool getSaveDateTime() const { return m_saveDateTime; }
    void setSaveDateTime(bool on) { m_saveDateTime = on; }
    bool getSaveUndoRedo() const { return m_saveUndoRedo; }
    void setSaveUndoRedo(bool on) { m_saveUndoRedo = on; }
    bool getLoadUndoRedo() const { return m_loadUndoRedo; }
    void setLoadUndoRedo(bool on) { m_loadUndoRedo = on; }

    // ---- Layout versions (the current ones for any other io) ----
    void setFileVersion(int version) { m_headerInts[0] = version; }
    int getSceneObjectVersion() const { return m_headerInts[3]; }
    void setSceneObjectVersion(int version) { m_headerInts[3] = version; }
    static int fileVersionOf(const KRNativeFormatIO& io);
    static int sceneObjectVersionOf(const KRNativeFormatIO& io);
    // The mesh records' version: the header's, or (in files of version 2
    // and lower) the last record's own.
    static int meshVersionOf(const KRNativeFormatIO& io);

    // ---- Whole files ----
    // The scene to save (null: the application's current scene) or to load
    // into; not owned.
    void setScene(KRScene* scene) { m_scene = scene; }
    KRScene* getScene() const { return m_scene; }
    bool saveFile(const KRStringW& path);
    bool loadFile(const KRStringW& path);
    // Why the last save or load failed; empty after a success.
    const KRStringC& getErrorMessage() const { return m_errorMessage; }
    // Closes the file and clears the scene being loaded; the argument is not
    // read.
    void abortLoad(int reason);

    // One mesh as a complete scene file: a new scene holding a copy of the
    // mesh under the name (the file's base name when empty), with the map
    // made current, the material and the display options, selected. False
    // when the shape is not a mesh or the file cannot be written.
    static bool quickSaveMesh(const KRStringW& path, const KR3DShape& shape, const KRStringC& mapId,
                              const KRStringW& name, KRMaterial* material, KRSODisplayOptions* options);
    static bool quickSaveMesh(const KRStringC& path, const KR3DShape& shape, const KRStringC& mapId,
                              const KRStringC& name, KRMaterial* material, KRSODisplayOptions* options);
    // The mesh of the first selected object of the file, exchanged into
    // shape (a mesh); false, shape untouched, when there is none or the
    // file cannot be read.
    static bool quickLoadMesh(const KRStringW& path, KR3DShape& shape);
    static bool quickLoadMesh(const KRStringC& path, KR3DShape& shape);

    // ---- Objects read so far ----
    void addSOToReadBuffer(KRSceneObject* object);
    // The first buffered object with the UId, taken out of the buffer; null
    // when there is none.
    KRCountedPtr<KRSceneObject> extractSOFromReadBuffer(unsigned int uid);

    // ---- UIds ----
    static bool writeSceneObjectUId(KRNativeFormatIO& io, const KRSceneObject* object);
    // Stores the UId in the object (files of version 2 or lower hold an int
    // one below it) and claims it in the scene being loaded. A UId to claim
    // of kUIdsAnyFileMayName plus 8 per byte of the file or more is refused
    // (false, with the reason as the record's error): the scene's UId bit
    // array is as long as its largest UId.
    static bool readSceneObjectUId(KRNativeFormatIO& io, KRSceneObject* object);
    // A reference to a scene object is stored as the referenced UId.
    static bool writeSceneObjectRef(KRNativeFormatIO& io, const KRSceneObjectRef& ref);
    static bool readSceneObjectRef(KRNativeFormatIO& io, KRSceneObjectRef& ref);

    // ---- Tree ----
    // Every object of the subtree after its children, one bloc of id 1 each
    // (class name, then record).
    bool saveSceneTree_Rec(const KRSceneObject* object);
    bool writeEndBloc();

    // ---- Materials ----
    // The material's index in the list to save, appended when new; -1 for
    // null.
    int addMaterialToSave(KRMaterial* material);
    const KRArray<KRCountedPtr<KRMaterial>>& getMaterialsToSave() const { return m_materialsToSave; }
    void addMaterialBinding(KRSceneObject* object, int index);

    // ---- Cameras ----
    static bool writeCamera(KRNativeFormatIO& io, const KRCamera& camera);
    static bool readCamera(KRNativeFormatIO& io, KRCamera& camera);

    // ---- Mesh records ----
    // meshes: the meshes written (read) before in the same file, for the
    // shared positions; may be null.
    static bool writeMesh(KRNativeFormatIO& io, const KRMesh& mesh, const KRArray<const KRMesh*>* meshes);
    // False, mesh unchanged, for a record that cannot be read whole or whose
    // mesh fails the input check (the reason in the reader's message).
    static bool readMesh(KRNativeFormatIO& io, KRMesh& mesh, const KRArray<const KRMesh*>* meshes);
    static bool writeMeshTopo(KRNativeFormatIO& io, const KRMeshTopology& topology);
    static bool writeEmbedding3D(KRNativeFormatIO& io, const KRMesh& mesh, const KRArray<const KRMesh*>* meshes);
    static bool writeEmbedding2D(KRNativeFormatIO& io, const KREmbedding2D& embedding);
    static bool writeMeshMaps(KRNativeFormatIO& io, const KRMeshMaps& maps);
    static bool readMeshMaps(KRNativeFormatIO& io, KRMeshMaps& maps);
    static bool writeMeshSelections(KRNativeFormatIO& io, const KRMeshSelections& selections);
    static bool readMeshSelections(KRNativeFormatIO& io, KRMeshSelections& selections);
    static bool writeMeshSymmetryCache(KRNativeFormatIO& io, const KRMeshSymmetryCache& cache);
    static bool readMeshSymmetryCache(KRNativeFormatIO& io, KRMeshSymmetryCache& cache);
    static bool writeMeshCurves(KRNativeFormatIO& io, const KRMeshCurves& curves);
    static bool readMeshCurves(KRNativeFormatIO& io, KRMeshCurves& curves);
    static bool writeMeshNormalsCache(KRNativeFormatIO& io, const KRMeshNormalsCache& cache);
    static bool readMeshNormalsCache(KRNativeFormatIO& io, KRMeshNormalsCache& cache);
    // Keeps the first reason a record gives for refusing itself, for the
    // load's message.
    void setRecordError(const KRStringC& reason);
    // The position in meshes of the first other mesh whose embedding uses
    // the vertex array of embedding; -1 when none (or either is null).
    static int findMeshIndex_fromVerticesPtr(const KREmbedding3D* embedding, const KRArray<const KRMesh*>* meshes);

private:
    struct MaterialBinding {
        KRCountedPtr<KRSceneObject> object;
        int index = -1;
    };
    // The state of one load between blocs.
    struct LoadState;

    bool fail(const KRStringW& path, const KRStringC& reason);
    bool writeHeaderBloc();
    bool writeDateBloc();
    bool writeHistory(const KRUndoRedoStack& stack);
    bool writeTexturesAndMaterials();
    bool readHeaderBloc(KRStringC& reason);
    bool readObjectBloc(LoadState& state, KRStringC& reason);
    bool readMessageBloc(LoadState& state, const KRBinFileBlocHeader& header, const KRBinaryFile::ReadBlocData& data,
                         KRStringC& reason);
    bool readContentBloc(LoadState& state, const KRBinFileBlocHeader& header, KRStringC& reason);
    bool readBlocs(LoadState& state, KRStringC& reason);
    bool finishLoad(LoadState& state, KRStringC& reason);
    void installRootFromReadBuffer(KRScene& scene);
    void bindMaterials();

    bool m_saveDateTime = true;
    bool m_saveUndoRedo = false;
    bool m_loadUndoRedo = false;
    KRScene* m_scene = nullptr;
    KRArray<KRCountedPtr<KRSceneObject>> m_readBuffer;
    KRArray<KRCountedPtr<KRMaterial>> m_materialsToSave;
    KRArray<MaterialBinding> m_materialBindings;
    KRArray<KRCountedPtr<KRTexture>> m_loadedTextures;
    KRArray<KRCountedPtr<KRMaterial>> m_loadedMaterials;
    KRStringC m_errorMessage;
};
