#pragma once

#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStringW.h"
#include "framework3d/mesh/KREmbedding2D.h"
#include "framework3d/mesh/KRMeshTopology.h"

class KRMesh;
class KRMeshUVsCache;
class KRMeshUVsTopoModifData;
class KRSetUVCoordsData;
class KRSetVerticesData;
class KRUVCoordsDirectAccess;

// One UV set of a mesh: UV coordinates (KREmbedding2D) and UV faces
// (KRMeshTopology) parallel to the mesh's faces; corner c holds the index of a
// UV coordinate where the mesh's corner c holds a vertex. A vertex on a UV
// seam has one UV coordinate per side of the seam, and a mesh edge on a seam
// has two UV edges.
//
// An attached set shares the mesh's face-start array (borrowed, never written
// or freed here) and takes the mesh's mesh type; it owns its corner array,
// which is either empty (no UVs in this set) or as long as the mesh's.
//
// Derived data (the UV-to-vertex map, the seams, the UV measures) is computed
// on request and kept until the UV faces or the mesh's faces change. Every
// query that walks the mesh's topology needs an attached set; a detached set
// (an undo item's) answers -1, null or an empty list. Changes of an attached
// set record undo and tell the mesh's render cache and scene through
// KRMeshSceneHooks.
//
// One set is used by one thread at a time, also for const queries.
class KRMeshUVs : public virtual KRMeshTopology, public virtual KREmbedding2D {
    KR_TYPED_DECLARE();

public:
    KRMeshUVs();
    // An empty set, then copy(other, true); name and mesh link stay empty.
    KRMeshUVs(const KRMeshUVs& other);
    KRMeshUVs& operator=(const KRMeshUVs&) = delete;
    ~KRMeshUVs() override;

    // ---- Life cycle and identity ----
    // Attaches the set to mesh (shares its face starts, takes its type) or,
    // with null, detaches it onto an empty face-start array of its own.
    void setMeshPtr(KRMesh* mesh);
    // The set's position in its mesh's list, -1 without a mesh or outside it.
    int getUVSetIndex() const;
    void setUVSetName(const KRStringW& name) { m_uvSetName = name; }
    const KRStringW& getUVSetName() const { return m_uvSetName; }
    // Gives the UV faces the mesh's mesh type, which they always follow; the
    // readers that walk the UV faces call it first. No change of content.
    void takeMeshTypeOfMesh() const;

    // ---- Face storage answers ----
    int getNumVertices() const override { return getNumUVCoords(); }
    // The UV coordinate as the point (u, v, 0).
    void getVertexPos(KRVec3f& position, int uv) const override;
    const KRMesh* getMesh3D() const override { return m_mesh3D; }
    KRMesh* getMesh3D() override { return m_mesh3D; }
    // The mesh's visibility bits, null without a mesh.
    const KRBoolArray* getVisibilityMap() const override;
    // The visible UV edges, null without a mesh or when no face is hidden.
    const KRBoolArray* getVisibilityEdgeFlags() const override;
    bool isUVTopology() const override { return true; }

    // ---- Clearing, memory, copy ----
    void clear();
    bool clearInternalOnly();
    // The topology caches, the UV-to-vertex map, the seams and the measures.
    void clearCaches();
    void releaseMemory();
    // Faces and coordinates only.
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;
    // Exchange and copy keep each set's name and mesh link; an attached set
    // takes its mesh's type and face starts afterwards.
    void swap(KRMeshUVs& other);
    void copy(const KRMeshUVs& other, bool withCaches);

    // ---- UV coordinates and vertices ----
    // For each UV coordinate its vertex (-1 when no corner uses it); built
    // with build and a mesh. Empty when a coordinate lies on two vertices:
    // test isUVsToVerticesConsistent() before use.
    const KRArray<int>& getUVsToVerticesCache(bool build) const;
    bool isUVsToVerticesBuilt() const { return m_uvsToVerticesBuilt; }
    bool isUVsToVerticesConsistent() const { return m_uvsToVerticesConsistent; }
    // False, with out empty, when a UV coordinate is used by corners of two
    // vertices. Corners with a negative or unknown UV index are skipped.
    bool buildUVsToVertices(KRArray<int>& out) const;
    // Installs a map computed elsewhere (by exchange: the caller gets the old
    // one); false, nothing changed, unless it holds one entry per coordinate.
    bool setUVsToVertices(KRArray<int>& map, bool consistent);
    // The UV coordinate at the first corner of vertex v, -1 when there is none.
    int getFirstUVFromVertexInd(int v) const;
    // The distinct UV coordinates of vertex v's corners, in corner order.
    void getUVsFromVertexInd(KRArray<int>& out, int v) const;
    // The UV coordinate of v when it has exactly one, else -1.
    int getUVFromVertexIndIfUnique(int v) const;

    // ---- Edges (both topology caches built on request) ----
    // The UV edge of the first use of mesh edge e, -1 when there is none.
    int getFirstEdgeUVFromEdgeInd(int e) const;
    // Appends the UV edges of the uses of mesh edge e that out does not hold
    // yet (out is not emptied, so a caller may gather several edges).
    void getEdgesUVFromEdgeInd(KRArray<int>& out, int e) const;
    // The same from a UV edge to mesh edges.
    int getFirstEdge3DFromEdgeUVInd(int uvEdge) const;
    void getEdges3DFromEdgeUVInd(KRArray<int>& out, int uvEdge) const;
    // The uses of mesh edge e lie on more than one UV edge.
    bool edge3DIsUVSeam(int e) const;

    // ---- Seams: the mesh edges where this set's UV layout is cut ----
    // Computed with build and a mesh, then kept until the faces change.
    const KRArray<int>& getUVSeamsAs3DEdges(bool build) const;
    const KRBoolArray& getUVSeamsAs3DEdgeFlags(bool build) const;
    bool areUVSeamsValid() const { return m_uvSeamsValid; }
    // Recomputes both seam fields, leaving their valid flag as it was; false
    // without a mesh.
    bool buildUVSeamsAs3DEdges() const;

    // ---- UV measures ----
    // With build an invalid cache is built first.
    KRMeshUVsCache* getMeshUVsCache(bool build) const;

    // ---- Changes ----
    // Moves coordinates (see KRSetUVCoordsData). A listed change needs one
    // new value per index and every index a coordinate of the set; a whole
    // array must hold one value per coordinate (a move changes no count).
    // Anything else is refused: nothing is written, recorded or notified.
    void setUVCoords(KRSetUVCoordsData& data);
    // Opens an in-place change: the caller writes the values (keeping their
    // count) through access.coords until endDirectUVModif, which records the
    // change as one whole-array move when undo is recorded.
    void startDirectUVModif(KRUVCoordsDirectAccess& access);
    void endDirectUVModif(KRUVCoordsDirectAccess& access);
    // Replaces coordinates and UV faces; a record without face indices
    // empties the set. Refused (false, nothing changed) when the face
    // indices name a coordinate the set would not have, or, for an attached
    // set, are neither empty nor one per mesh corner.
    bool applyUVTopoModif(KRMeshUVsTopoModifData& modif);
    // Installs both arrays at once; the caller receives the previous ones.
    bool commitUVs_swap(KRArray<int>& faceIndices, KRArray<KRVec2f>& coords);
    // Coordinates are kept as read: nothing is merged.
    void mergeUVs() {}

    // ---- Notices from the mesh ----
    // The face distortion depends on positions; the edge lengths do not.
    void onAfterPointsValueModif(KRSetVerticesData& move);
    void onBeforeUVsValueModif(KRSetUVCoordsData* data);
    void onAfterUVsValueModif(KRSetUVCoordsData* data);

private:
    void takeMeshType();
    void reattach();
    // The swap and copy epilogue: the current set follows the mesh's type,
    // and the render cache drops UVs it may have drawn from this set.
    void afterContentExchange(bool hadUVs);
    void resetDerivedData();
    // The undo and scene conditions of a change of this set.
    bool mustRecordUndo() const;
    // The set holds UV corners parallel to its mesh's corners.
    bool hasCornersOfMesh() const;
    void ownCoordsBeforeWriting();
    bool isApplicable(const KRMeshUVsTopoModifData& modif) const;
    void recordUVMoveUndo(KRSetUVCoordsData& data, KRArray<int>& indices, KRArray<KRVec2f>& saved);
    void clearRenderCache() const;

    KRStringW m_uvSetName;
    mutable KRArray<int> m_uvsToVertices;
    mutable bool m_uvsToVerticesBuilt = false;
    mutable bool m_uvsToVerticesConsistent = true;
    mutable KRArray<int> m_uvSeamsAs3DEdges;
    mutable KRBoolArray m_uvSeamsAs3DEdgeFlags;
    mutable bool m_uvSeamsValid = false;
    KRMeshUVsCache* m_meshUVsCache = nullptr;
    KRMesh* m_mesh3D = nullptr;
};
