#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRTyped.h"

class KR3DShape;
class KRBoolArray;
class KRMeshTopoModifData;
class KRNativeFormatIO;
class KRSelection;
class KRTopoModif;

// The selections of one mesh, in the order they were added, and the one that
// is current. The list owns its selections and gives each of them its shape
// as target; it passes the mesh's topological edits on to them and is copied,
// swapped, cleared and freed with the mesh.
//
// Ids need not be unique: a lookup by id takes the first selection whose id
// is equal byte for byte. The current selection is a member of the list or
// null, except after setCurrentSelection with an outside selection.
class KRMeshSelections : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    // The name of the selection made when one is needed and there is none.
    static const char* const kMainSelectionId;
    // Bloc ids of the list's record in a native file.
    static constexpr unsigned int kSelectionBlocId = 11;
    static constexpr unsigned int kEndBlocId = 0xFFFFFFFFu;
    // Mesh records of this version and earlier carry two more strings after
    // the id of the current selection.
    static constexpr int kLastVersionWithExtraStrings = 4;

    KRMeshSelections() = default;
    explicit KRMeshSelections(KR3DShape* shape) : m_target(shape) {}
    // The same shape, copies of other's selections, the current one at the
    // same position.
    KRMeshSelections(const KRMeshSelections& other);
    KRMeshSelections& operator=(const KRMeshSelections&) = delete;
    ~KRMeshSelections() override;

    KR3DShape* getShape() const { return m_target; }
    int getNumSelections() const { return static_cast<int>(m_selections.size()); }
    KRSelection* getSelection(int index) const;

    // ---- Membership ----
    // Takes ownership and gives the selection this list's shape; null is
    // ignored. The selection does not become current.
    void addSelection(KRSelection* selection);
    // On an empty list only: a current selection named "main-selection".
    void createSelectionIfNone();
    // Takes the selection out of the list and hands it (without target) to
    // the caller; null when there is none.
    KRSelection* extractSelection(int index);
    KRSelection* extractSelection(const KRStringC& id);
    void deleteSelection(const KRStringC& id);
    void deleteSelection(int index);
    void removeAllSelections();
    void clear() { removeAllSelections(); }
    void releaseMemory();

    // ---- Current selection ----
    void setCurrentSelectionId(const KRStringC& id);
    void setCurrentSelectionIndex(int index);
    void setCurrentSelection(KRSelection* selection) { m_currentSelection = selection; }
    const KRSelection* getCurrentSelection() const { return m_currentSelection; }
    KRSelection* getCurrentSelectionForModif() { return m_currentSelection; }
    KRStringC getCurrentSelectionId() const;
    int getCurrentSelectionIndex() const;

    // ---- With the mesh ----
    // Copies of other's selections (empty ids) for this list's shape.
    void copy(const KRMeshSelections& other);
    // Exchanges selections and current selections; shapes stay, and every
    // selection takes the shape of its new list.
    void swap(KRMeshSelections& other);
    // Passed to every selection, unless the list holds nothing to follow.
    void applyMeshTopoModif(KRMeshTopoModifData& edit);
    void applyMeshTopoModif(KRTopoModif& notice);
    long long getMemoryUsed() const;
    long long getDynMemoryUsed() const;

    // Not supported: they do nothing (and answer false).
    void removeAllBadSizedSelections();
    void addSelectionsFromOtherWithOtherToThis(const KRMeshSelections&, int, const KRArray<int>&, int);
    void addSelectionsFromOtherWithBoolArray(const KRMeshSelections&, int, const KRBoolArray&, bool, int);
    bool transferSelectionFromOther(KRMeshSelections&, const KRStringC&, int, bool);

    // ---- Native files ----
    // The id of the current selection, one bloc per selection, an end bloc.
    bool writeSelectionsRecord(KRNativeFormatIO& io) const;
    // Adds the selections read; on a broken or truncated record nothing is
    // added and the answer is false.
    bool readSelectionsRecord(KRNativeFormatIO& io);

private:
    int findIndex(const KRStringC& id) const;
    KRSelection* takeOut(int index);
    bool holdsNothingToFollow() const;

    KRArray<KRSelection*> m_selections;
    KR3DShape* m_target = nullptr;
    KRSelection* m_currentSelection = nullptr;
};
