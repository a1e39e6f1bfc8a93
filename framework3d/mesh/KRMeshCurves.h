#pragma once

#include "KRTyped.h"

class KRMesh;
class KRMeshTopoModifData;
class KRTopoModif;

// The curves lying on a mesh's surface. For now it holds no curve; it is
// created, copied, swapped, cleared and told of edits with its mesh.
class KRMeshCurves : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    explicit KRMeshCurves(KRMesh* owner = nullptr) : owner(owner) {}
    KRMeshCurves(const KRMeshCurves& other) = default;
    KRMeshCurves& operator=(const KRMeshCurves&) = delete;
    ~KRMeshCurves() override;

    void copy(const KRMeshCurves& other);
    void swap(KRMeshCurves& other);
    void clear();
    void releaseMemory();
    long long getMemoryUsed() const;
    void applyMeshTopoModif(KRMeshTopoModifData& edit);
    void applyMeshTopoModif(KRTopoModif& notice);
    int getNumCurves() const { return 0; }

    KRMesh* getOwner() const { return owner; }

private:
    KRMesh* owner;
};
