#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec2f.h"
#include "framework3d/mesh/KRMeshUVTopoAlgoBase.h"

class KRMesh;
class KRMeshUVs;

// How a mesh's UV sets relate to its 3D topology (static functions, no
// state): seams and UV borders as 3D edges (KRMeshUVTopoAlgoBase), UV charts
// (islands) and their state, and UV topologies rebuilt from seam edges. A function taking a mesh
// works on its current UV set, which must exist. Charts are numbered as the
// UV topology's charts cache numbers them.
class KRMeshUVTopoAlgo : public KRMeshUVTopoAlgoBase {
public:
    KRMeshUVTopoAlgo() = delete;

    // ---- Charts ----
    // The faces grouped by connection through shared UV edges, one block per
    // chart; chartOfFace gets each face's chart.
    static void computeChartsFromMeshUVs(KRArrayByBlocs<int>& charts, const KRMeshUVs& uvs);
    static void computeChartsFromMeshUVs(KRArrayByBlocs<int>& charts, KRArray<int>& chartOfFace, const KRMeshUVs& uvs);
    // True when every listed UV vertex lies exactly at (0, 0) (negative zero
    // included, a NaN never), and for an empty list.
    static bool uvChartHasNoUVs(const KRArray<KRVec2f>& uvCoords, const KRArray<int>& uvVertices);
    static bool uvChartHasNoUVs(const KRMeshUVs& uvs, int chart);
    // Some face of the chart is flagged (a face beyond the flags is not).
    static bool uvChartIsSelected(const KRMeshUVs& uvs, int chart, const KRBoolArray& faceFlags);
    // Some face of the chart is visible by the mesh's visibility map; true
    // without a mesh or without a visibility map.
    static bool uvChartIsVisible(const KRMeshUVs& uvs, int chart);
    // The same with the given visibility flags; true without a mesh or
    // without flags.
    static bool uvChartIsVisible(const KRMeshUVs& uvs, int chart, const KRBoolArray* visibleFaces);
    // Sets the chart's faces; an empty faceFlags is first sized to the UV
    // face count, a non-empty one is added to and must cover every UV face.
    static void selectUvChartFaces(KRBoolArray& faceFlags, const KRMeshUVs& uvs, int chart);
    // The charts (ascending) touched by the mesh's current selection: its 3D
    // faces when it has some, else its edges, else its vertices, in the space
    // of its main channel. With allVisibleWhenNone, when none is touched,
    // every visible chart. Always true.
    static bool getSelectedUVIslands(KRArray<int>& charts, const KRMesh& mesh, bool allVisibleWhenNone);

    // ---- UV topologies from seams ----
    // Rebuilds the current UV set's topology from the mesh's, its vertices
    // split along the seam edges (one UV vertex per side). Mode 0 changes
    // nothing; mode 1 sets every coordinate to (0, 0); any other mode keeps
    // the coordinates, which must then already cover the new UV vertices.
    static void generateUVsFromSeams(KRMesh& mesh, const KRArray<int>& seamEdges, const KRBoolArray* seamFlags,
                                     int mode);
    // The same from another UV set's topology, the seams being edges of that
    // topology: mode 2 copies its coordinates, the split vertices at (0, 0).
    static void generateUVsFromExistingUVsAndSeams(KRMeshUVs& target, const KRMeshUVs& source,
                                                   const KRArray<int>& seamEdges, const KRBoolArray* seamFlags,
                                                   int mode);
    // Turns the mesh into the flat layout of the UV set, one vertex per UV
    // vertex at (u, v, 0), faces kept. Nothing changes unless the set names a
    // UV vertex at every corner of the mesh.
    static void mesh3D_from_meshUVs(KRMesh& mesh, const KRMeshUVs& uvs);
};
