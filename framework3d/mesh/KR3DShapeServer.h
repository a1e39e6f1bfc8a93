#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRTopoItem.h"

class KR3DShape;
class KRMesh;
class KRMeshMaps;
class KRMeshTopology;
class KRSceneObject;
class KRTopology;

// Reaches the data of a shape or a topology without caring what kind of object
// it was given: item counts, vertex arrays, face arrays and the adjacency
// tables of the topology cache (made valid on the way). Absent or unsuitable
// objects answer 0, false, null or a shared empty object instead of failing,
// so callers can always read the answer. The shared empties are never written.
class KR3DShapeServer {
public:
    KR3DShapeServer() = delete;

    // ---- Counts and validity ----
    // 0 for null, for a topology that is no mesh topology and for an unknown
    // kind; edges are counted by the topology cache (built when invalid).
    static int getNumItem(KRTopoItemType kind, const KRTopology* topology);
    // With uv the shape must be a mesh and its current UV set is counted.
    static int getNumItem(KRTopoItemType kind, const KR3DShape* shape, bool uv);
    // -1 for a null object or one that holds no shape; else the count in its
    // current shape (0 when that is no topology).
    static int getNumItem(KRTopoItemType kind, const KRSceneObject* object, bool uv);
    static bool checkTopoItemValidity(KRTopoItem item, const KRTopology* topology);
    static bool checkTopoItemValidity(KRTopoItem item, const KRSceneObject* object, bool uv);
    static bool checkTopoItemValidity(KRTopoItem item, const KR3DShape* shape, bool uv);

    // ---- Arrays of a shape ----
    static const KRArray<KRVec3f>& getVerticesArray(const KR3DShape& shape);
    static const KRStaticArray<KRVec3f>& getVertices(const KR3DShape& shape);
    // For a mesh, the edge lengths of its centres cache (built first).
    static const KRArray<float>& getEdgeLengths(const KR3DShape& shape);
    static const KRMeshMaps* getMeshMaps(const KR3DShape& shape);
    static KRMeshMaps* getMeshMapsForModif(KR3DShape& shape);

    // ---- Tables of a topology (cache made valid where it is needed) ----
    static const KRArray<int>& getFaceIndices(const KRTopology* topology);
    static const KRArray<int>& getEdges(const KRTopology* topology);
    static const KRArrayByBlocs<int>& getVertexToEdges(const KRTopology* topology);
    static const KRArray<int>& getFacesAsEdges(const KRTopology* topology);
    static const KRArrayByBlocs<int>& getEdgeToCorners(const KRTopology* topology);
    // Built only for n-gon topologies.
    static const KRArray<int>& getCornerToFaces(const KRTopology* topology);
    // Built when missing, without making the whole cache valid.
    static const KRArrayByBlocs<int>& getVertexToCorners(const KRTopology* topology);
    static const KRArray<int>& getBorderEdges(const KRTopology* topology);
    static const KRArray<int>& getBorderVertices(const KRTopology* topology);
    // The charts cache made valid: the faces grouped by chart, and the
    // boundary loops of each chart (built on first request) as vertices or
    // as edges.
    static const KRArrayByBlocs<int>& getChartsFaceBlocs(const KRTopology* topology);
    static const KRArray<KRArrayByBlocs<int>>& getChartsBoundaryLoopsAsVertices(const KRTopology* topology);
    static const KRArray<KRArrayByBlocs<int>>& getChartsBoundaryLoopsAsEdges(const KRTopology* topology);
    // The topology of a mesh's current UV set (given the mesh's type); null
    // for anything that is no mesh.
    static KRMeshTopology* getUVTopology(const KRTopology* topology);

    // ---- Faces of a topology ----
    // The corner range [start, end) of face f; unchanged for no mesh topology.
    static void getFaceStartEnd(int& start, int& end, int f, const KRTopology* topology);
    static KRStaticArray<int> getOneFaceIndices(int f, const KRTopology* topology);
    static KRStaticArray<int> getOneFaceAsEdges(int f, const KRTopology* topology);
    static int nextCorner(int c, int start, int end) { return c + 1 == end ? start : c + 1; }

    // ---- The mesh behind a shape (a shape has one level) ----
    static const KRMesh& getBaseMesh(const KR3DShape* shape);
    static KRMesh& getBaseMesh(KR3DShape* shape);
    static const KRMesh* getBaseMeshPtr(const KR3DShape* shape);
    static KRMesh* getBaseMeshPtr(KR3DShape* shape);
    static const KRMesh& getCurLevelMesh(const KR3DShape* shape) { return getBaseMesh(shape); }
    static KRMesh& getCurLevelMesh(KR3DShape* shape) { return getBaseMesh(shape); }
    static const KRMesh* getCurLevelMeshPtr(const KR3DShape* shape) { return getBaseMeshPtr(shape); }
    static KRMesh* getCurLevelMeshPtr(KR3DShape* shape) { return getBaseMeshPtr(shape); }
    static const KRMesh& getMeshAtLevel(const KR3DShape* shape, int) { return getBaseMesh(shape); }
    static KRMesh& getMeshAtLevel(KR3DShape* shape, int) { return getBaseMesh(shape); }
    static const KRMesh* getMeshPtrAtLevel(const KR3DShape* shape, int) { return getBaseMeshPtr(shape); }
    static KRMesh* getMeshPtrAtLevel(KR3DShape* shape, int) { return getBaseMeshPtr(shape); }

    // ---- The shared empties (built on first use) ----
    static const KRArray<int>& emptyIntArray();
    static const KRArray<float>& emptyFloatArray();
    static const KRArray<KRVec3f>& emptyV3fArray();
    static const KRStaticArray<KRVec3f>& emptyV3fStaticArray();
    static const KRArrayByBlocs<int>& emptyIntArrayByBlocs();
    static const KRArray<KRArrayByBlocs<int>>& emptyBLoops();
    static KRMesh& emptyMesh();
};
