/*
 * Keeps an ordered list of selected objects and a selected bit on each scene object in step with
 * each other. The list is the master: a change edits it first, then listChanged rewrites the bits
 * from it and signals the scene. Going the other way, updateSelectedObjectsListFromSelectedFlags
 * rebuilds the list from the bits without a signal. Removal notices only shorten the list. The
 * getCurSel family goes on from a listed object to the element selection stored in its mesh.
 */
#include "framework3d/scene/KRSelectionMgr.h"

#include "framework/app/KRUndoMgr.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRObjectsSelectionURI.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"

#include <algorithm>

// ---- Queries ----

int KRSelectionMgr::getFirstSelectedObjectIndex() const {
    // The list order matters here: only the object listed first is asked, however many are
    // selected.
    const KRSceneObject* first = getFirstSelectedObject();
    if (first == nullptr || first->getParent() == nullptr) {
        return -1;
    }
    return first->getParent()->getChildIndex(first);
}

bool KRSelectionMgr::isSelected(const KRSceneObject* object) { return object != nullptr && object->isSelected(); }

// A linear search of the list itself, so the answer does not depend on the bits being up to date,
// unlike isSelected.
bool KRSelectionMgr::isInList(const KRSceneObject* object) const {
    return std::find(m_selected.begin(), m_selected.end(), object) != m_selected.end();
}

void KRSelectionMgr::getSelectedObjectsUIds(KRArray<unsigned int>& out) const {
    out.clear();
    out.reserve(m_selected.size());
    for (const KRSceneObject* object : m_selected) {
        out.push_back(object->getUId());
    }
}

int KRSelectionMgr::getSelectionModeFromModifiers(KRModifierFlags modifiers) {
    // Shift is tested first and so wins over the others: Shift+Ctrl gives 3 (toggle), Ctrl alone 2
    // (remove), no modifier 0 (replace).
    if ((modifiers & kKRModifierShift) != 0) {
        return kToggleMode;
    }
    if ((modifiers & (kKRModifierAlt | kKRModifierControl)) != 0) {
        return kRemoveMode;
    }
    return kReplaceMode;
}

// ---- Mesh selection of a selected object ----

const KRSelection* KRSelectionMgr::getCurSel() const { return getCurSel(getFirstSelectedObject()); }

const KRSelection* KRSelectionMgr::getCurSel(const KRSceneObject* object) {
    // The cast yields null both for a null object and for one that is no shape, so each step below
    // passes null on instead of failing.
    const auto* shapeObject = dynamic_cast<const KR3DShapeSOBase*>(object);
    const KRMesh* mesh = shapeObject != nullptr ? shapeObject->getBaseMesh(-1) : nullptr;
    return mesh != nullptr ? mesh->getMeshSelections().getCurrentSelection() : nullptr;
}

KRSelection* KRSelectionMgr::getCurSelForModif() { return getCurSelForModif(getFirstSelectedObject(), -1); }

KRSelection* KRSelectionMgr::getCurSelForModif(KRSceneObject* object, int level) {
    const auto* shapeObject = dynamic_cast<const KR3DShapeSOBase*>(object);
    return getCurSelForModif(shapeObject != nullptr ? shapeObject->getBaseMesh(level) : nullptr);
}

KRSelection* KRSelectionMgr::getCurSelForModif(KR3DShape* shape) {
    auto* mesh = dynamic_cast<KRMesh*>(shape);
    if (mesh == nullptr) {
        return nullptr;
    }
    // Creating the selection first is what lets a caller edit a mesh that had none.
    KRMeshSelections& selections = mesh->getMeshSelectionsForModif();
    selections.createSelectionIfNone();
    return selections.getCurrentSelectionForModif();
}

// ---- Changes ----

void KRSelectionMgr::listChanged() {
    // The bits are refreshed before the signal, so a listener that reads isSelected already sees
    // the new list.
    updateAllSceneObjectsSelectedFlag();
    if (m_scene != nullptr) {
        m_scene->signalSelectedObjectsListChanged();
    }
}

void KRSelectionMgr::clear() {
    m_selected.clear();
    listChanged();
}

void KRSelectionMgr::setSelectedObjects(const KRArray<KRSceneObject*>& objects) {
    m_selected.clear();
    appendObjects(objects);
    listChanged();
}

void KRSelectionMgr::swap(KRSelectionMgr& other) {
    m_selected.swap(other.m_selected);
    listChanged();
    other.listChanged();
}

bool KRSelectionMgr::belongs(const KRSceneObject* object) const {
    // A null object never belongs; without a scene any other object does.
    return object != nullptr && (m_scene == nullptr || object->getScene() == m_scene);
}

bool KRSelectionMgr::selectObject_Internal(const KRSceneObject* object) {
    // The test reads the bit, not the list length: with two objects selected, picking one of them
    // again returns false and both stay listed. Null passes this test, so it empties the list and
    // signals even when nothing was selected.
    if (isSelected(object) || (object != nullptr && !belongs(object))) {
        return false;
    }
    m_selected.clear();
    if (object != nullptr) {
        m_selected.push_back(const_cast<KRSceneObject*>(object));
    }
    listChanged();
    return true;
}

bool KRSelectionMgr::setSelectedObjectsFromUIds_internal(const KRArray<unsigned int>& uids) {
    // The new list is built aside and swapped in whole. Without a scene no UId resolves, so the
    // selection ends up empty and the answer is still true.
    KRArray<KRSceneObject*> objects;
    objects.reserve(uids.size());
    for (unsigned int uid : uids) {
        KRSceneObject* object = m_scene != nullptr ? m_scene->findSOFromUId(uid) : nullptr;
        if (object != nullptr) {
            objects.push_back(object);
        }
    }
    m_selected.swap(objects);
    listChanged();
    return true;
}

bool KRSelectionMgr::setSelectedObjectsFromUIds_URI(const KRArray<unsigned int>& uids) {
    // Nothing is selected here directly: the UIds are copied into the item, and doing the item
    // makes the change, which puts it on the undo stack.
    auto* item = new KRObjectsSelectionURI();
    item->selectedUIds = uids;
    KRUndoRedoItem3D::pushAndDo(nullptr, item);
    return true;
}

// ---- Maintenance ----

void KRSelectionMgr::appendObjects(const KRArray<KRSceneObject*>& objects) {
    for (KRSceneObject* object : objects) {
        // Checking the growing list also filters repeats within the input: appending 5, 5, 7 to a
        // list holding 7 adds only 5.
        if (belongs(object) && !isInList(object)) {
            m_selected.push_back(object);
        }
    }
    updateAllSceneObjectsSelectedFlag();
}

void KRSelectionMgr::updateAllSceneObjectsSelectedFlag() {
    // Clearing must come before setting, since a listed object is normally in the tree and would
    // lose its bit otherwise. Without a scene or root nothing is cleared, but listed objects still
    // get their bits.
    if (m_scene != nullptr && m_scene->getRoot() != nullptr) {
        clearAllSceneObjectsSelectedFlag_Rec(m_scene->getRoot());
    }
    for (KRSceneObject* object : m_selected) {
        object->setSelectedFlag(true);
    }
}

void KRSelectionMgr::clearAllSceneObjectsSelectedFlag_Rec(KRSceneObject* object) {
    if (object == nullptr) {
        return;
    }
    object->setSelectedFlag(false);
    for (int i = 0; i < object->getNumChildren(); ++i) {
        clearAllSceneObjectsSelectedFlag_Rec(object->getChild(i));
    }
}

void KRSelectionMgr::updateSelectedObjectsListFromSelectedFlags() {
    // Emptied before the root is looked for, so a manager without scene or root ends with an empty
    // list.
    m_selected.clear();
    m_selected.reserve(10);
    const KRSceneObject* root = m_scene != nullptr ? m_scene->getRoot() : nullptr;
    if (root == nullptr) {
        return;
    }
    for (int i = 0; i < root->getNumChildren(); ++i) {
        updateSelectedObjectsListFromSelectedFlags_Rec(root->getChild(i));
    }
}

void KRSelectionMgr::updateSelectedObjectsListFromSelectedFlags_Rec(KRSceneObject* object) {
    if (object == nullptr) {
        return;
    }
    // The object is added before its children are visited: a selected parent precedes its selected
    // children, and these precede the parent's next sibling. An unselected object does not stop
    // the descent.
    if (object->isSelected()) {
        m_selected.push_back(object);
    }
    for (int i = 0; i < object->getNumChildren(); ++i) {
        updateSelectedObjectsListFromSelectedFlags_Rec(object->getChild(i));
    }
}

void KRSelectionMgr::signalSceneObjectDeleted(KRSceneObject* object) { drop(object); }

void KRSelectionMgr::signalSceneObjectRemovedFromScene(KRSceneObject* object) {
    if (object == nullptr) {
        return;
    }
    drop(object);
    // The descendants are gathered through the removed object, so its own child links must still
    // be in place when this is called.
    KRArray<KRSceneObject*> descendants;
    object->getChildren_Rec(descendants);
    for (const KRSceneObject* descendant : descendants) {
        drop(descendant);
    }
}

// Every occurrence goes: an object listed twice must not stay listed once.
void KRSelectionMgr::drop(const KRSceneObject* object) {
    // Only the list shrinks: the dropped object's bit is not touched and no listener is told. An
    // object that is not listed changes nothing.
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), object), m_selected.end());
}
