#pragma once

#include "KREmbedding2D.h"
#include "KRMeshTopology.h"
#include "KRStringW.h"

class KRMesh;

// One UV set of a mesh: UV coordinates (KREmbedding2D) and UV faces
// (KRMeshTopology) parallel to the mesh's faces; corner c holds the index of a
// UV coordinate where the mesh's corner c holds a vertex.
//
// An attached set shares the mesh's face-start array (borrowed, never written
// or freed here) and takes the mesh's mesh type; it owns its corner array.
class KRMeshUVs : public virtual KRMeshTopology, public virtual KREmbedding2D {
    KR_TYPED_DECLARE();

public:
    KRMeshUVs();
    // An empty set, then copy(other, true); name and mesh link stay empty.
    KRMeshUVs(const KRMeshUVs& other);
    KRMeshUVs& operator=(const KRMeshUVs&) = delete;
    ~KRMeshUVs() override;

    // Attaches the set to mesh (shares its face starts, takes its type) or,
    // with null, detaches it onto an empty face-start array of its own.
    void setMeshPtr(KRMesh* mesh);
    void setUVSetName(const KRStringW& name) { uvSetName = name; }
    const KRStringW& getUVSetName() const { return uvSetName; }

    int getNumVertices() const override { return getNumUVCoords(); }
    // The UV coordinate as the point (u, v, 0).
    void getVertexPos(KRVec3f& position, int uv) const override;
    const KRMesh* getMesh3D() const override { return mesh3D; }
    KRMesh* getMesh3D() override { return mesh3D; }
    const KRBoolArray* getVisibilityMap() const override;
    const KRBoolArray* getVisibilityEdgeFlags() const override;
    bool isUVTopology() const override { return true; }

    void clear();
    bool clearInternalOnly();
    void clearCaches();
    void releaseMemory();
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;
    // Exchange and copy keep each set's name and mesh link; an attached set
    // takes its mesh's type afterwards.
    void swap(KRMeshUVs& other);
    void copy(const KRMeshUVs& other, bool withCaches);

private:
    void takeMeshType();
    void reattach();

    KRStringW uvSetName;
    KRMesh* mesh3D = nullptr;
};
