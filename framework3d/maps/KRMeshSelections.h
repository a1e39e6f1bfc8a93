#pragma once

#include "KRTyped.h"

class KR3DShape;
class KRMeshTopoModifData;
class KRTopoModif;

// The named selections of a mesh. For now it holds no selection; it is
// created, copied, swapped, cleared and told of edits with its mesh.
class KRMeshSelections : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    explicit KRMeshSelections(KR3DShape* shape = nullptr) : shape(shape) {}
    KRMeshSelections(const KRMeshSelections& other) = default;
    KRMeshSelections& operator=(const KRMeshSelections&) = delete;
    ~KRMeshSelections() override;

    void copy(const KRMeshSelections& other);
    void swap(KRMeshSelections& other);
    void clear();
    void releaseMemory();
    long long getMemoryUsed() const;
    void applyMeshTopoModif(KRMeshTopoModifData& edit);
    void applyMeshTopoModif(KRTopoModif& notice);
    int getNumSelections() const { return 0; }

    KR3DShape* getShape() const { return shape; }

private:
    KR3DShape* shape;
};
