#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/io/KRObjExportOptions.h"
#include "framework3d/io/KRObjImportDatas.h"
#include "framework3d/io/KRObjImportOptions.h"

#include <cstdio>

class KR3DShape;
class KRAtomicFileWriter;
class KRMesh;
class KRObjTextWriter;
class KRScene;
class KRSceneObject;

// Reads OBJ files into a mesh and writes meshes and scene objects as OBJ
// (with their MTL material files). Holds no state: callers make one on the
// stack around a call.
//
// Import: the two passes of KRGenericObjReader, then the faces, positions,
// UV set and normals of the mesh and its maps (vertex colours, mask,
// polygroups from groups or smoothing groups, hard edges and smoothing
// groups, material ids from the "usemtl" runs). The mesh is built apart and
// checked whole by KRMeshInputChecker: a file that fails is refused with a
// message (in the side data and the user log) and the caller's mesh and side
// data are left as they were.
//
// Export: every file is written through KRAtomicFileWriter, every write and
// the close are checked, and a failure leaves the user's file as it was. An
// OBJ file and its material file are written as one: both replace their
// former files, or neither does. A failed export keeps the file and the
// system's reason (getErrorMessage).
class KRObjIO {
public:
    KRObjIO() = default;

    // Why the last export to a path wrote nothing: "cannot write "<file>":
    // <the system's reason>"; empty after a success or when nothing was
    // tried (an empty path, a shape that is not a mesh).
    const KRStringC& getErrorMessage() const { return m_errorMessage; }

    // True when the mesh was replaced by the file's content.
    bool importMesh(const KRStringW& path, KRMesh& mesh, const KRObjImportOptions& options, KRObjImportDatas& datas);
    // The same with the default options; the side data is dropped.
    bool importMesh(const KRStringW& path, KRMesh& mesh);
    // The name of the object an import read: the file's one object name
    // when it has exactly one that is not empty, else the file name without
    // its folder and extension.
    static KRStringW objectNameOf(const KRStringW& path, const KRObjImportDatas& datas);

    // Writes the shape's current-level mesh to the open stream: 1, or 0 for
    // a shape that is not a mesh or a write that failed. No material file is
    // written; "usemtl" lines still name the materials.
    int exportMesh(FILE* file, const KR3DShape& shape, const KRObjExportOptions* options);
    // The same to a file (and, with writeMaterials and writeMaterialIds, its
    // material file beside it): 1 when everything was written, else 0.
    int exportMesh(const KRStringW& path, const KR3DShape& shape, const KRObjExportOptions* options);
    // The path decoded from UTF-8; the first form with the defaults.
    int exportMesh(const KRStringC& path, const KR3DShape& shape);
    int exportMesh(const KRStringC& path, const KR3DShape& shape, KRObjExportOptions& options);
    // The objects in one OBJ file, each under an "o" line, all "v" lines
    // first, then all "vt", then all "vn", then the faces; with
    // writeMaterials the material file beside it. 1 when the OBJ file was
    // written, else 0.
    int exportObjects(const KRStringW& path, const KRArray<KRSceneObject*>& objects, const KRObjExportOptions* options);
    // The material file written beside an OBJ file: its path with the
    // extension "mtl".
    static KRStringW materialFilePath(const KRStringW& objPath);
    // exportObjects of the scene's visible objects, parents before children.
    int exportScene(const KRStringW& path, const KRScene& scene, const KRObjExportOptions* options);

    // Appends the children of parent depth first; an invisible child is
    // skipped with its whole subtree.
    static void extractAllObject_REC(const KRScene& scene, const KRSceneObject* parent, KRArray<KRSceneObject*>& out);
    // One "v" ("vn") line per vector, values printed with the conversion
    // letter (g, G, e, E; anything else f) and the precision.
    static void printVertices(KRObjTextWriter& out, KRStaticArray<const KRVec3f> vertices, unsigned char format,
                              int precision);
    static void printNormals(KRObjTextWriter& out, KRStaticArray<const KRVec3f> normals, unsigned char format,
                             int precision);
    // The current-level mesh of a 3D shape object; null for anything else.
    static const KRMesh* getMeshToExport(const KRSceneObject* object);

private:
    // 0, with the file's failure as the error message.
    int failed(const KRAtomicFileWriter& file);
    // Commits the OBJ file written, with its material file when there is
    // one: 1, or 0 with the error message.
    int finish(KRAtomicFileWriter* materialFile, KRAtomicFileWriter& objFile, bool written);

    KRStringC m_errorMessage;
};
