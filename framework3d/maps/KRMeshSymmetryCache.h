#pragma once

#include "KRMeshCacheBase.h"

// The mirror symmetry of a mesh: its settings (the symmetry switch) and the
// result of the last detection. For now it keeps the settings only and a
// build finds no symmetry.
class KRMeshSymmetryCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    KRMeshSymmetryCache() = default;
    KRMeshSymmetryCache(const KRMeshSymmetryCache& other) = default;
    KRMeshSymmetryCache& operator=(const KRMeshSymmetryCache&) = delete;
    ~KRMeshSymmetryCache() override;

    void build() override;
    void clear() override;
    void clearCache() override;
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void onApplyMeshTopoModif(KRMeshTopoModifData& edit) override;

    // Settings and results.
    void copy(const KRMeshSymmetryCache& other);
    // The settings only, no detection result.
    void copyInputs(const KRMeshSymmetryCache& other, bool unused);
    void swap(KRMeshSymmetryCache& other);
    bool checkCacheIntegrity(bool detail) const;

    void setSymmetryEnabled(bool on) { symmetryEnabled = on; }
    bool isSymmetryEnabled() const { return symmetryEnabled; }
    bool hasSymmetry() const { return false; }

private:
    bool symmetryEnabled = false;
};
