#pragma once

#include "KRArray.h"

class KRScene;
class KRSceneObject;

// The ordered list of the selected objects of one scene, and the selected
// bits of its objects. The list holds plain pointers: the scene drops an
// object (and its subtree) from it when the object leaves the tree or is
// destroyed, so it never keeps an object that is gone.
class KRSelectionMgr {
public:
    explicit KRSelectionMgr(KRScene* scene) : m_scene(scene) {}
    KRSelectionMgr(const KRSelectionMgr&) = delete;
    KRSelectionMgr& operator=(const KRSelectionMgr&) = delete;

    KRScene* getScene() const { return m_scene; }
    KRSceneObject* getFirstSelectedObject() const { return m_selected.empty() ? nullptr : m_selected[0]; }
    int getNumSelectedObjects() const { return static_cast<int>(m_selected.size()); }
    const KRArray<KRSceneObject*>& getSelectedObjects() const { return m_selected; }
    bool isInList(const KRSceneObject* object) const;

    // Each of these refreshes the selected bits and signals the scene.
    void clear();
    void setSelectedObjects(const KRArray<KRSceneObject*>& objects);
    // Exchanges the lists; the bits are refreshed and both scenes signalled.
    void swap(KRSelectionMgr& other);
    // Appends the objects not listed yet and refreshes the bits (no signal).
    void appendObjects(const KRArray<KRSceneObject*>& objects);

    void getSelectedObjectsUIds(KRArray<unsigned int>& out) const;
    // UIds that name no object are skipped.
    void setSelectedObjectsFromUIds_internal(const KRArray<unsigned int>& uids);
    // Through an undo item on the undo manager's current stack.
    void setSelectedObjectsFromUIds_URI(const KRArray<unsigned int>& uids);

    // Clears every object's selected bit, then sets the listed ones'.
    void updateAllSceneObjectsSelectedFlag();
    // The list becomes the objects whose selected bit is set, in tree order.
    void updateSelectedObjectsListFromSelectedFlags();

    // Take the object out of the list when it is there; no signal.
    void signalSceneObjectDeleted(KRSceneObject* object) { drop(object); }
    void signalSceneObjectRemovedFromScene(KRSceneObject* object) { drop(object); }

    long long getDynMemoryUsed() const { return m_selected.capacity() * static_cast<long long>(sizeof(void*)); }

private:
    void drop(KRSceneObject* object);
    void listChanged();

    KRScene* m_scene;
    KRArray<KRSceneObject*> m_selected;
};
