#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/io/KRIOFormat.h"

class KRExecuteCommandEvent;
class KRMesh;

// Static services shared by the mesh file formats: the clean-up of a freshly
// imported mesh (bad faces, unused points, optionally a manifold repair) and
// the welds that turn per-corner values read from a file into an indexed
// array plus one index per corner. Nothing is kept between calls.
class KRIOServer {
public:
    KRIOServer() = delete;

    // The switches and counts of cleanMeshIrregularities; a plain record
    // filled by the caller.
    struct CleanMeshData {
        // Remove the bad faces (see cleanMeshIrregularities).
        bool cleanBadFaces;
        // Afterwards remove the vertices no face uses.
        bool removeUnusedPoints;
        // Carry the per-face maps along (when the mesh has one).
        bool keepFaceMaps;
        // Carry the per-edge and per-edge-use maps along (when the mesh has
        // one); hard edges are kept per edge use.
        bool keepEdgeMaps;
        // Output: faces removed; 0 at the start of every call.
        int removedFaceCount;
        // Output, written only with removeUnusedPoints: vertices removed.
        int removedVertexCount;
    };

    // The names of the import command's arguments that switch the clean-up
    // after an import, and of the 3D parameters that give their defaults.
    static const char* const s_cleanBadFacesArg;
    static const char* const s_removeUnusedPointsArg;
    static const char* const s_makeManifoldArg;
    static const char* const s_cleanBadFacesParamId;
    static const char* const s_removeUnusedPointsParamId;
    static const char* const s_makeManifoldParamId;

    // A bad face keeps fewer than three corners once a corner at -1 or
    // equal to the one before it (the first one: equal to the last) is
    // dropped; an n-gon of two corners or fewer, and a four-corner face whose
    // opposite corners meet, are bad as a whole. The bad faces are removed
    // and the others rewritten with their surviving corners in one edit, in
    // which maps, given normals and edge data follow as the switches say; a
    // quad mesh left with a face that is no longer a quad becomes an n-gon
    // mesh. A mesh with nothing to drop is not touched.
    static void cleanMeshIrregularities(KRMesh& mesh, CleanMeshData& data);

    // The clean-up after an import: the three switches are read from the
    // import command's arguments, each defaulting to its 3D parameter (true,
    // true, false without the parameters; a null event has no arguments), and
    // combined with what the format allows.
    static void doMeshPostProcessOnImport(KRMesh& mesh, const KRExecuteCommandEvent* commandEvent, bool allowBadFaces,
                                          bool allowUnusedPoints, bool allowManifold);
    // The same with what the format allows and the options' command event;
    // the path is not read. A null format allows nothing.
    static void doMeshPostProcessOnImport(KRMesh& mesh, const KRStringW& path, KRIOFormat* format,
                                          KRIOFormat::FileImportOptions& options);

    // The manifold repair of the clean-up belongs to the topology algorithms
    // above this layer, which install it (the engine's start-up does); until
    // then a clean-up that asks for it skips it. Null removes it.
    typedef void (*MakeManifoldFunction)(KRMesh& mesh);
    static void installMakeManifold(MakeManifoldFunction repair);

    // indices: per corner the index of its value in the output array; equal
    // values of one vertex's corners (component by component, so 0 equals -0
    // and a NaN equals nothing) share one entry, numbered vertex after vertex
    // in the order of their first corner. Values of different vertices are
    // never merged. Without one value per corner both outputs are emptied.
    static void weldByCornerNormals(KRArray<int>& indices, KRArray<KRVec3f>& normals, const KRMesh& mesh,
                                    const KRArray<KRVec3f>& cornerNormals);
    static void weldByCornerUVs(KRArray<int>& indices, KRArray<KRVec2f>& uvs, const KRMesh& mesh,
                                const KRArray<KRVec2f>& cornerUVs);

    // One mesh to or from a file whose format the name chooses: the scene
    // file for the extensions "VRN" and "varno", otherwise the registered
    // format of the extension. The save writes a copy of the mesh, named
    // after the file; false when no format writes that name or the file
    // cannot be written. The load copies in the first mesh of the file;
    // false, mesh unchanged, when no format reads that name, the file is
    // refused or it holds no mesh. The 8-bit path is UTF-8.
    static bool quickSaveMesh(const KRStringW& path, const KRMesh& mesh);
    static bool quickSaveMesh(const KRStringC& path, const KRMesh& mesh);
    static bool quickLoadMesh(const KRStringW& path, KRMesh& mesh);
};
