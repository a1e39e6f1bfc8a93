#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework3d/mesh/KRMeshType.h"
#include "framework3d/mesh/KRTopology.h"

class KRBoolArray;
class KRMesh;
class KRMeshChartsCache;
class KRMeshTopoCache;
class KRVec3f;

// The faces of a polygon mesh, or the UV faces of a UV set: the vertex index of
// every corner, the offsets where each face's corners start, and the mesh type
// saying whether all faces are quads, all triangles or arbitrary polygons.
//
// Corners are numbered face after face; corner c uses vertex cornerIndices[c].
// The boundary of a face runs from each corner to the next, the last wrapping
// to the first; an edge use (half-edge) is numbered like the corner it starts
// from. For mesh type 0 faceStarts has face count + 1 non-decreasing entries
// from 0 to the corner count (an empty topology holds [0]); for types 1 and 2
// it is [0], empty, or the derived offsets built on request.
//
// Every replacement of the face arrays goes through __doFaceModifInternal,
// which sends a before and an after KRTopoModif notice to the owner's hooks.
//
// Either array may be external (borrowed, for instance a UV set aliasing the
// mesh's face starts): an external array is never written, resized or freed
// here. Writes to the face starts go through one mutator that refuses external
// arrays, and an operation that would have to rewrite an external face-start
// array leaves it alone.
//
// Accessors do not check indices; checkTopoIntegrity verifies a topology
// built from outside data.
class KRMeshTopology : public virtual KRTopology {
    KR_TYPED_DECLARE();

public:
    // Optional companion of a face replacement, never owned by the receiver.
    struct KRFacesModifDesc {
        // For each new face, the old face it continues (negative: new face).
        KRArray<int>* toOldFaces = nullptr;
        // Free for the sender's use; the face storage never reads it.
        void* userData = nullptr;
        // For each new corner (edge use), the old corner it continues.
        KRArray<int>* toOldCorners = nullptr;
    };

    static constexpr unsigned char kBadIndicesUnknown = 0;
    static constexpr unsigned char kNoBadIndices = 1;
    static constexpr unsigned char kSomeBadIndices = 2;

    // Empty: faceStarts [0], no corners, both arrays owned, type 0, both
    // caches created and pointed back at this topology.
    KRMeshTopology();
    KRMeshTopology(const KRMeshTopology& other);
    KRMeshTopology& operator=(const KRMeshTopology&) = delete;
    ~KRMeshTopology() override;

    // External arrays of src are referred to (and stay external); owned ones
    // are copied into owned arrays. With withCaches both caches copy src's,
    // otherwise both are cleared.
    void copy(const KRMeshTopology& src, bool withCaches);
    // Exchanges arrays, external flags, type, bad-index flags and the caches'
    // contents (the cache objects stay with their topology). No notice.
    void swap(KRMeshTopology& other);
    // Refers to starts (borrowed, never written) instead of the owned
    // face-start array. False for null. No notice, no type change.
    bool setExternalFaceBloc(const KRArray<int>* starts);

    // ---- What the owner answers ----
    virtual int getNumVertices() const = 0;
    // The mesh this face storage belongs to: the mesh itself, a UV set's mesh,
    // null for a bare topology.
    virtual const KRMesh* getMesh3D() const;
    virtual KRMesh* getMesh3D();
    virtual void getVertexPos(KRVec3f& position, int vertex) const;
    virtual const KRBoolArray* getVisibilityMap() const;
    virtual const KRBoolArray* getVisibilityEdgeFlags() const;
    // True for the face storage of a UV set (its notices are of kind 5).
    virtual bool isUVTopology() const;

    // ---- Face replacement (caller's and stored arrays exchange contents) ----
    virtual void swapFaces(KRArray<int>& faceStarts, KRArray<int>& cornerIndices,
                           const KRFacesModifDesc* desc = nullptr);
    virtual void swapFaceIndices(KRArray<int>& cornerIndices, const KRFacesModifDesc* desc = nullptr);
    virtual void swapQuads(KRArray<int>& cornerIndices, const KRFacesModifDesc* desc = nullptr);
    virtual void swapTriangles(KRArray<int>& cornerIndices, const KRFacesModifDesc* desc = nullptr);
    // Empties the faces with notices; the type becomes 1.
    void clear();
    // The one place where faces change with notices. type -1 keeps the type.
    virtual void __doFaceModifInternal(KRArray<int>* starts, KRArray<int>* corners, int type,
                                       const KRFacesModifDesc* desc);
    // Empties the owned arrays without notice and clears both caches; false
    // and nothing done when both arrays are external.
    bool clearInternalOnly();
    // Empties the faces (with notices) and frees the owned storage and the
    // caches' storage.
    void releaseMemory();
    void clearCaches();

    // ---- Type conversions ----
    // Types 1 and 2 become 0 with the derived face starts. No notice.
    virtual void convertToNGonMeshType();
    // From type 0 only, when every face has 4 (3) corners; unless
    // keepFaceStarts the face starts lose their storage.
    bool convertToQuadMeshType(bool keepFaceStarts);
    bool convertToTriMeshType(bool keepFaceStarts);
    // Types 1 and 2: builds the derived face starts when missing (true), so
    // that n-gon code can read them; the type stays.
    bool buildNGonDatasForQuadOrTriMeshType(bool unused, bool notifyCache) const;
    bool releaseNGonDatasForQuadOrTriMeshType(bool releaseStarts, bool notifyCache) const;
    void setMeshType_internal(_KRMeshType type) { m_meshType = type; }

    // ---- Queries ----
    _KRMeshType getMeshType() const { return m_meshType; }
    int getNumCorners() const { return static_cast<int>(m_cornerIndices->size()); }
    int getNumFaces() const;
    // First corner of face f and one past its last corner.
    int getFaceStart(int f) const;
    int getFaceEnd(int f) const;
    int getFaceSize(int f) const { return getFaceEnd(f) - getFaceStart(f); }
    // The vertices of face f in corner order.
    KRStaticArray<const int> getFaceVertices(int f) const;
    const KRArray<int>& getFaceStarts() const { return *m_faceStarts; }
    const KRArray<int>& getCornerIndices() const { return *m_cornerIndices; }
    bool isFaceStartsExternal() const { return m_faceStartsExternal; }
    bool isCornerIndicesExternal() const { return m_cornerIndicesExternal; }
    // faceStarts[i] == 3i (4i) for every entry (true for [0]).
    bool containsTrianglesOnly() const;
    bool containsQuadsOnly() const;
    // The triangle holding the three vertices (found from the edge a-b in the
    // topology cache, which must already hold its edges and vertex-to-edge
    // table); -1 when an index is negative or nothing matches.
    int findTriangleFromIndices(int a, int b, int c) const;

    // The caches; with build true an invalid cache is pointed at this
    // topology and built first.
    KRMeshTopoCache* getTopoCache(bool build) const;
    KRMeshChartsCache* getChartsCache(bool build) const;

    long long getMemoryUsed() const;
    long long getDynMemoryUsed() const;

    // ---- Integrity (no messages: the answer is the report) ----
    // Face starts well formed with at least 3 corners per n-gon face, and
    // every vertex index in [0, vertex count + extraVertices); with
    // checkCornerEdges no corner of the topology cache lacks an edge.
    bool checkTopoIntegrity(bool checkCornerEdges, bool unused, int extraVertices) const;
    bool checkNGonTypeIntegrity(bool unused1, bool unused2) const;
    // The first face of an n-gon start array with fewer than 3 corners; -1
    // when every face has 3 or more. The differences are taken in 64 bits, so
    // that starts which wrap around (0, INT_MAX, -2, 3) are not read as
    // growing by 3 or more.
    static long long findFaceWithFewerThan3Corners(const KRArray<int>& starts);
    // 0 unknown, 1 no negative vertex index, 2 some.
    unsigned char getBadIndicesFlags() const { return m_badIndicesFlags; }
    void updateBadIndicesFlags(bool force) const;
    void setBadIndicesFlags(unsigned char flags) { m_badIndicesFlags = flags; }

    // Direct write access for builders and readers that fill a new topology;
    // the caller then sends no notice, so it must clear the caches. Null when
    // the array is external.
    KRArray<int>* getCornerIndicesForModif_internal();
    KRArray<int>* getFaceStartsForModif_internal() const;

protected:
    KRArray<int>* m_faceStarts = nullptr;
    KRArray<int>* m_cornerIndices = nullptr;
    bool m_faceStartsExternal = false;
    bool m_cornerIndicesExternal = false;
    mutable unsigned char m_badIndicesFlags = kNoBadIndices;
    _KRMeshType m_meshType = kKRNGonMeshType;
    KRMeshTopoCache* m_topoCache = nullptr;
    KRMeshChartsCache* m_chartsCache = nullptr;

private:
    void replaceFaceArrays(KRArray<int>* starts, KRArray<int>* corners, int type);
    void fillDerivedFaceStarts(KRArray<int>& starts) const;
    bool hasDerivedFaceStarts() const;
    void createStorage();
    void destroyStorage();
    void releaseOwnedArrays();
};
