#pragma once

#include "KRArray.h"
#include "KRCountedPtr.h"
#include "KRNativeFormatIO.h"

class KRCamera;
class KRMaterial;
class KRMesh;
class KRScene;
class KRSceneObject;

// The framework's scene file as the records of the scene layer see it: the
// layout versions, the scene being loaded, the buffer of objects read so far
// (every object is written after its descendants, so a parent finds its
// children there), the UId claims, the materials to save and the material
// bindings, and the mesh and camera records.
//
// This is the part the records need; the file's header, its material and
// undo-history blocs and the full mesh record come with the scene file
// itself. The mesh record here holds the faces, the positions and the maps.
class KRNativeFormatIO_Fmk3D : public KRNativeFormatIO {
public:
    static constexpr int kCurrentFileVersion = 8;
    static constexpr unsigned int kSceneObjectBlocId = 1;
    static constexpr unsigned int kEndBlocId = 0xFFFFFFFFu;

    // The current layouts: file 8, scene objects 3, maps 4.
    KRNativeFormatIO_Fmk3D();

    // The reader when io is one, else null.
    static KRNativeFormatIO_Fmk3D* from(KRNativeFormatIO& io) { return dynamic_cast<KRNativeFormatIO_Fmk3D*>(&io); }
    static const KRNativeFormatIO_Fmk3D* from(const KRNativeFormatIO& io) {
        return dynamic_cast<const KRNativeFormatIO_Fmk3D*>(&io);
    }

    // ---- Layout versions (the current ones for any other io) ----
    void setFileVersion(int version) { m_headerInts[0] = version; }
    int getSceneObjectVersion() const { return m_sceneObjectVersion; }
    void setSceneObjectVersion(int version) { m_sceneObjectVersion = version; }
    static int fileVersionOf(const KRNativeFormatIO& io);
    static int sceneObjectVersionOf(const KRNativeFormatIO& io);

    // ---- The scene being loaded ----
    void setScene(KRScene* scene) { m_scene = scene; }
    KRScene* getScene() const { return m_scene; }

    // ---- Objects read so far ----
    void addSOToReadBuffer(KRSceneObject* object);
    // The first buffered object with the UId, taken out of the buffer; null
    // when there is none.
    KRCountedPtr<KRSceneObject> extractSOFromReadBuffer(unsigned int uid);
    long long getReadBufferSize() const { return m_readBuffer.size(); }

    // ---- UIds ----
    static bool writeSceneObjectUId(KRNativeFormatIO& io, const KRSceneObject* object);
    // Stores the UId in the object (files of version 2 or lower hold an int
    // one below it) and claims it in the scene being loaded.
    static bool readSceneObjectUId(KRNativeFormatIO& io, KRSceneObject* object);

    // ---- Tree blocs ----
    // Every object of the subtree after its children, one bloc of id 1 each
    // (class type, then record).
    bool saveSceneTree_Rec(const KRSceneObject* object);
    bool writeEndBloc();
    // Reads object blocs into the buffer until the end bloc. False, the
    // buffer emptied, on a bloc that cannot be read whole, an object class
    // that is not a scene object, or a file that ends before the end bloc.
    bool readSceneObjectBlocs();

    // ---- Materials ----
    // The material's index in the list to save, appended when new; -1 for
    // null.
    int addMaterialToSave(KRMaterial* material);
    const KRArray<KRCountedPtr<KRMaterial>>& getMaterialsToSave() const { return m_materialsToSave; }
    void addMaterialBinding(KRSceneObject* object, int index);
    // Gives each bound 3D shape object the read material of its index; -1
    // and indices beyond the list leave the object as it is.
    void bindMaterials(const KRArray<KRCountedPtr<KRMaterial>>& materialsRead);

    // ---- Records ----
    static bool writeMesh(KRNativeFormatIO& io, const KRMesh& mesh, const KRArray<const KRMesh*>* sharedMeshes);
    // False, mesh unchanged, on a record that cannot be read whole.
    static bool readMesh(KRNativeFormatIO& io, KRMesh& mesh, const KRArray<const KRMesh*>* sharedMeshes);
    static bool writeCamera(KRNativeFormatIO& io, const KRCamera& camera);
    static bool readCamera(KRNativeFormatIO& io, KRCamera& camera);

private:
    struct MaterialBinding {
        KRCountedPtr<KRSceneObject> object;
        int index = -1;
    };

    bool readOneSceneObjectBloc(const struct KRBinFileBlocHeader& header, const KRBinaryFile::ReadBlocData& data);

    int m_sceneObjectVersion = 3;
    KRScene* m_scene = nullptr;
    KRArray<KRCountedPtr<KRSceneObject>> m_readBuffer;
    KRArray<KRCountedPtr<KRMaterial>> m_materialsToSave;
    KRArray<MaterialBinding> m_materialBindings;
};
