/*
 * Owns a mesh's list of selections and remembers at most one of them as current. A selection
 * receives the container's target when it is added and is deleted with the container unless it is
 * extracted first. Single removals run through one helper that also clears the current pointer, so
 * it does not outlive its selection. Copies clone the list, exchanges hand it over and renew the
 * targets, and topology changes are passed on to the selections unless there is nothing to follow.
 */
#include "framework3d/maps/KRMeshSelections.h"

#include "framework3d/maps/KRSelection.h"

#include <utility>

KR_TYPED_DEFINE(KRMeshSelections, KRTyped);

const char* const KRMeshSelections::kMainSelectionId = "main-selection";

// m_target must be set before copy runs, which gives it to each cloned selection.
KRMeshSelections::KRMeshSelections(const KRMeshSelections& other) : KRTyped(other), m_target(other.m_target) {
    copy(other);
}

KRMeshSelections::~KRMeshSelections() { removeAllSelections(); }

KRSelection* KRMeshSelections::getSelection(int index) const {
    return index >= 0 && index < m_selections.size() ? m_selections[index] : nullptr;
}

// ---- Membership ----

void KRMeshSelections::addSelection(KRSelection* selection) {
    if (selection == nullptr) {
        return;
    }
    m_selections.push_back(selection);
    selection->setTarget(m_target);
}

void KRMeshSelections::createSelectionIfNone() {
    if (!m_selections.empty()) {
        return;
    }
    KRSelection* made = new KRSelection();
    made->setId(kMainSelectionId);
    addSelection(made);
    // Only a selection created here becomes current. A list that has entries but no current one is
    // left so.
    m_currentSelection = made;
}

// With duplicate ids the first one wins. The -1 for an unknown id can be passed on as it is, since
// takeOut and getSelection answer null for it.
int KRMeshSelections::findIndex(const KRStringC& id) const {
    for (int i = 0; i < m_selections.size(); ++i) {
        if (m_selections[i]->getId() == id) {
            return i;
        }
    }
    return -1;
}

KRSelection* KRMeshSelections::takeOut(int index) {
    if (index < 0 || index >= m_selections.size()) {
        return nullptr;
    }
    KRSelection* taken = m_selections[index];
    m_selections.erase(m_selections.begin() + index);
    if (taken == m_currentSelection) {
        m_currentSelection = nullptr;
    }
    return taken;
}

KRSelection* KRMeshSelections::extractSelection(int index) {
    KRSelection* taken = takeOut(index);
    if (taken != nullptr) {
        // The selection now belongs to the caller and may outlive the mesh, so it must not keep
        // the target.
        taken->setTarget(nullptr);
    }
    return taken;
}

KRSelection* KRMeshSelections::extractSelection(const KRStringC& id) { return extractSelection(findIndex(id)); }

void KRMeshSelections::deleteSelection(const KRStringC& id) { delete takeOut(findIndex(id)); }

void KRMeshSelections::deleteSelection(int index) { delete takeOut(index); }

void KRMeshSelections::removeAllSelections() {
    for (KRSelection* selection : m_selections) {
        delete selection;
    }
    m_selections.clear();
    m_currentSelection = nullptr;
}

void KRMeshSelections::releaseMemory() {
    removeAllSelections();
    // Clearing need not give back the array's storage. The exchange hands it to a temporary, which
    // frees it at the end of the statement.
    KRArray<KRSelection*>().swap(m_selections);
}

// ---- Current selection ----

void KRMeshSelections::setCurrentSelectionId(const KRStringC& id) { m_currentSelection = getSelection(findIndex(id)); }

void KRMeshSelections::setCurrentSelectionIndex(int index) { m_currentSelection = getSelection(index); }

KRStringC KRMeshSelections::getCurrentSelectionId() const {
    return m_currentSelection != nullptr ? m_currentSelection->getId() : KRStringC();
}

int KRMeshSelections::getCurrentSelectionIndex() const {
    if (m_currentSelection == nullptr) {
        return -1;
    }
    return static_cast<int>(m_selections.find(m_currentSelection));
}

// ---- With the mesh ----

void KRMeshSelections::copy(const KRMeshSelections& other) {
    if (&other == this) {
        return;
    }
    removeAllSelections();
    m_selections.reserve(other.m_selections.size());
    for (const KRSelection* selection : other.m_selections) {
        addSelection(new KRSelection(*selection));
    }
    // The clones are in the same order, so the index carries over, and -1 gives null.
    setCurrentSelectionIndex(other.getCurrentSelectionIndex());
}

void KRMeshSelections::swap(KRMeshSelections& other) {
    m_selections.swap(other.m_selections);
    std::swap(m_currentSelection, other.m_currentSelection);
    // Targets belong to the container and not to the list, so both lists need theirs renewed after
    // the exchange.
    for (KRSelection* selection : m_selections) {
        selection->setTarget(m_target);
    }
    for (KRSelection* selection : other.m_selections) {
        selection->setTarget(other.m_target);
    }
}

bool KRMeshSelections::holdsNothingToFollow() const {
    // Only a sole empty selection is skipped. With two empty ones the change is still passed on.
    return m_selections.empty() || (m_selections.size() == 1 && m_selections[0]->isEmpty(false));
}

void KRMeshSelections::applyMeshTopoModif(KRMeshTopoModifData& edit) {
    if (holdsNothingToFollow()) {
        return;
    }
    for (KRSelection* selection : m_selections) {
        selection->applyMeshTopoModif(edit, m_target);
    }
}

void KRMeshSelections::applyMeshTopoModif(KRTopoModif& notice) {
    if (holdsNothingToFollow()) {
        return;
    }
    for (KRSelection* selection : m_selections) {
        selection->applyMeshTopoModif(notice, m_target);
    }
}

long long KRMeshSelections::getDynMemoryUsed() const {
    // Counts the reserved slots, not just those in use.
    long long bytes = m_selections.capacity() * static_cast<long long>(sizeof(KRSelection*));
    for (const KRSelection* selection : m_selections) {
        bytes += selection->getDynMemoryUsed();
    }
    return bytes;
}

long long KRMeshSelections::getMemoryUsed() const {
    return static_cast<long long>(sizeof(KRMeshSelections)) + getDynMemoryUsed();
}

void KRMeshSelections::removeAllBadSizedSelections() {}

void KRMeshSelections::addSelectionsFromOtherWithOtherToThis(const KRMeshSelections&, int, const KRArray<int>&, int) {}

void KRMeshSelections::addSelectionsFromOtherWithBoolArray(const KRMeshSelections&, int, const KRBoolArray&, bool,
                                                           int) {}

bool KRMeshSelections::transferSelectionFromOther(KRMeshSelections&, const KRStringC&, int, bool) { return false; }
