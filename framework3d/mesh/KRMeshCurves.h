#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRTyped.h"
#include "framework3d/mesh/KRCurvOnMesh.h"

class KRMesh;
class KRMeshTopoModifData;
class KRTopoModif;

// The ordered list of the curves lying on one mesh. It holds each curve
// through a counted pointer, so a curve may belong to the list and to other
// holders at once. The owning mesh forwards its clearing, memory release,
// swaps, copies and topological edits; an edit makes every curve forget the
// mesh elements its points lay on (the points stay, and whoever needs the
// elements again projects the points anew).
//
// Readers that size curves first and fill it afterwards may leave null
// entries for a moment: every operation skips them.
class KRMeshCurves : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KRMeshCurves() = default;
    explicit KRMeshCurves(KRMesh* mesh) : m_mesh(mesh) {}
    // Shallow: the same curve objects (one more count each) and owner.
    KRMeshCurves(const KRMeshCurves& other) = default;
    KRMeshCurves& operator=(const KRMeshCurves&) = delete;
    ~KRMeshCurves() override;

    // Releases every own curve, then appends a deep copy of each of other's
    // (settings and per-point arrays; no segments, no mesh pointer). The
    // owner stays.
    void copy(const KRMeshCurves& other);
    // Exchanges the curve lists; the owners stay.
    void swap(KRMeshCurves& other);
    // Release every curve and empty the list, its storage kept (three names,
    // one behaviour).
    void clear();
    void releaseMemory();
    void removeAllCurves();

    // Appends the curve and takes one count on it; null is ignored.
    void addCurve(KRCurvOnMesh* curve);
    // Removes the entry (later entries move up) and releases its curve; an
    // index outside the list changes nothing.
    void removeCurve(int index);
    // out and the entry's curve exchange their content, then the entry is
    // removed as by removeCurve.
    void removeCurveExtractData(int index, KRCurvOnMesh& out);

    // A topological edit of the owner (applied record or face-array notice):
    // every curve with items empties them (storage kept) and is marked
    // itemsInvalidated. The argument is not read.
    void applyMeshTopoModif(KRMeshTopoModifData& edit);
    void applyMeshTopoModif(KRTopoModif& notice);

    // The list's slots plus each curve's per-point storage (the curves' own
    // fixed size is not counted); getMemoryUsed adds the list object.
    long long getDynMemoryUsed() const;
    long long getMemoryUsed() const;

    int getNumCurves() const { return static_cast<int>(curves.size()); }
    KRCurvOnMesh* getCurve(int index) const { return curves[index]; }
    KRMesh* getOwner() const { return m_mesh; }

    KRArray<KRCountedPtr<KRCurvOnMesh>> curves;

private:
    void dropMeshItems();
    bool isIndexInList(int index) const { return index >= 0 && index < curves.size(); }

    KRMesh* m_mesh = nullptr;
};
