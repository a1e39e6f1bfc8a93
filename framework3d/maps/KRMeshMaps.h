#pragma once

#include "KRArray.h"
#include "KRBoolArray.h"
#include "KRTyped.h"

class KR3DShape;
class KRMeshBoolMap;
class KRMeshMapBase;
class KRMeshTopoModifData;
class KRTopoModif;

// Skeleton: replaced by the full map container.
class KRMeshMaps : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KRMeshMaps() = default;
    explicit KRMeshMaps(KR3DShape* owner) : m_owner(owner) {}
    KRMeshMaps(const KRMeshMaps&) = default;
    KRMeshMaps& operator=(const KRMeshMaps&) = delete;
    ~KRMeshMaps() override;

    void copy(const KRMeshMaps& other);
    void swap(KRMeshMaps& other);
    void clear();
    void releaseMemory();
    long long getMemoryUsed() const;
    void applyMeshTopoModif(KRMeshTopoModifData& edit);
    void applyMeshTopoModif(KRTopoModif& notice);
    void updateMeshColors();
    KRMeshBoolMap* getVisibilityMap() const;
    const KRBoolArray* getVisibility() const;
    void setOwner(KR3DShape* owner) { m_owner = owner; }
    KR3DShape* getOwner() const { return m_owner; }

private:
    KR3DShape* m_owner = nullptr;
};
