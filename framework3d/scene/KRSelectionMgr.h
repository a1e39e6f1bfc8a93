#pragma once

#include "framework/app/KRModifierFlags.h"
#include "framework/core/KRArray.h"

class KR3DShape;
class KRScene;
class KRSceneObject;
class KRSelection;

// The ordered list of the selected objects of one scene, and the selected
// bits of its objects: after every change but a rebuild from the bits, an
// object of the tree has its bit set exactly when it is listed. The list
// holds plain pointers: an object (and its whole subtree) leaves it when it
// leaves the tree or is destroyed, so it never keeps an object that is gone.
//
// Changes that alter the list refresh the bits and tell the scene's
// listeners (KRScene::signalSelectedObjectsListChanged); the maintenance
// operations do neither unless they say so.
class KRSelectionMgr {
public:
    // Selection modes of KRSelection::selectItems.
    static constexpr int kReplaceMode = 0;
    static constexpr int kAddMode = 1;
    static constexpr int kRemoveMode = 2;
    static constexpr int kToggleMode = 3;

    KRSelectionMgr() = default;
    KRSelectionMgr(const KRSelectionMgr&) = delete;
    KRSelectionMgr& operator=(const KRSelectionMgr&) = delete;

    // Set by the owning scene when it is built.
    void setScene(KRScene* scene) { m_scene = scene; }
    KRScene* getScene() const { return m_scene; }

    // ---- Queries ----
    int getNumSelectedObjects() const { return static_cast<int>(m_selected.size()); }
    // i in [0, count).
    KRSceneObject* getSelectedObject(int i) const { return m_selected[i]; }
    KRSceneObject* getFirstSelectedObject() const { return m_selected.empty() ? nullptr : m_selected[0]; }
    // The first listed object's position among its parent's children; -1
    // when nothing is selected or it has no parent.
    int getFirstSelectedObjectIndex() const;
    const KRArray<KRSceneObject*>& getSelectedObjects() const { return m_selected; }
    // The object's selected bit; false for null.
    static bool isSelected(const KRSceneObject* object);
    bool isInList(const KRSceneObject* object) const;
    void getSelectedObjectsUIds(KRArray<unsigned int>& out) const;
    // Shift toggles, else Alt or Ctrl removes, else replace; never add.
    static int getSelectionModeFromModifiers(KRModifierFlags modifiers);

    // ---- Mesh selection of a selected object ----
    // The current selection of the mesh (current level) of the first listed
    // object, or of the given one; null when it is not a shape object with a
    // mesh or the mesh has no current selection.
    const KRSelection* getCurSel() const;
    static const KRSelection* getCurSel(const KRSceneObject* object);
    // The same for modification: the mesh first creates its selection
    // ("main-selection") when it has none. Null only without a mesh.
    KRSelection* getCurSelForModif();
    static KRSelection* getCurSelForModif(KRSceneObject* object, int level);
    static KRSelection* getCurSelForModif(KR3DShape* shape);

    // ---- Changes (each refreshes the bits and signals) ----
    void clear();
    // Lists the objects given, skipping nulls, repeats and objects outside
    // the scene.
    void setSelectedObjects(const KRArray<KRSceneObject*>& objects);
    // Exchanges the lists (each manager keeps its scene); this manager is
    // refreshed and signalled first, then the other.
    void swap(KRSelectionMgr& other);
    // False, changing nothing, when the object is already selected (whatever
    // else is) or lies outside the scene; otherwise it becomes the only listed object (null empties
    // the list) and the answer is true.
    bool selectObject_Internal(const KRSceneObject* object);
    // The objects of the UIds in their order; UIds naming no object are
    // skipped, a UId given twice lists its object twice. True.
    bool setSelectedObjectsFromUIds_internal(const KRArray<unsigned int>& uids);
    // Through an objects-selection undo item, pushed and done on the undo
    // manager's current stack. True.
    bool setSelectedObjectsFromUIds_URI(const KRArray<unsigned int>& uids);
    // Does nothing in this layer; true.
    bool selectObject_Cmd(const KRSceneObject*, int) { return true; }

    // ---- Maintenance (no signal) ----
    // Appends the objects of the scene not listed yet and refreshes the bits.
    void appendObjects(const KRArray<KRSceneObject*>& objects);
    // Clears every bit of the tree, then sets the listed objects' bits.
    void updateAllSceneObjectsSelectedFlag();
    static void clearAllSceneObjectsSelectedFlag_Rec(KRSceneObject* object);
    // The list becomes the objects of the tree (root excluded) whose bit is
    // set, in depth-first tree order; the bits stay.
    void updateSelectedObjectsListFromSelectedFlags();
    void updateSelectedObjectsListFromSelectedFlags_Rec(KRSceneObject* object);
    // The object leaves the list (every occurrence).
    void signalSceneObjectDeleted(KRSceneObject* object);
    // The object and every object below it leave the list: none of them is
    // in the tree any more.
    void signalSceneObjectRemovedFromScene(KRSceneObject* object);

    long long getDynMemoryUsed() const { return m_selected.capacity() * static_cast<long long>(sizeof(void*)); }

private:
    // In the scene's tree (any object for a manager without scene).
    bool belongs(const KRSceneObject* object) const;
    void drop(const KRSceneObject* object);
    void listChanged();

    KRArray<KRSceneObject*> m_selected;
    KRScene* m_scene = nullptr;
};
