/*
 * Holds a scene together: the tree under its root, the selection, the undo stack, the grid, the
 * default lights and the listeners. Plain edits change the tree directly, while the _URI forms go
 * through undo items or the tree's own _URI methods. The signal methods turn changes of tree,
 * selection and content into listener events, and a general scene-changed event sums them up; a
 * lock counter can hold that one back during bulk work. Whenever the root is replaced, its scene
 * pointer must be set to the scene that now holds it.
 */
#include "framework3d/scene/KRScene.h"

#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/core/KRTimeServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRPointerParam.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRFmk3DParams.h"
#include "framework3d/scene/KRGrid.h"
#include "framework3d/scene/KRInsertRemoveSOsURI.h"
#include "framework3d/scene/KRLight.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRSceneEvents.h"
#include "framework3d/scene/KRSetNameURI.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

KR_TYPED_DEFINE_IMPL_(, KRScene, "KRScene", new KRScene(), new KRScene(), new KRScene(), KRTyped);

namespace {

// addSceneRefParam stores the scene under this id and getScenePointer looks it up, so both must
// use the same one.
const KRStringC kSceneRefParamId("_scene_ref_");

// Null while the 3D params object does not exist, or when the id does not lead to a bool param;
// callers must check.
KRBoolParam* symEnableParam() {
    return KRFmk3DParams::s_obj != nullptr
               ? dynamic_cast<KRBoolParam*>(KRFmk3DParams::s_obj->getParam(KRFmk3DParams::s_symEnableId))
               : nullptr;
}

}  // namespace

KRScene::KRScene() : m_undoStack(new KRUndoRedoStack()) {
    m_selection.setScene(this);
    m_undoStack->setDocument(this);
    m_root = new KRRootSO();
    // The root has a UId like other objects, so findSOFromUId can return it and clearScene_URI can
    // name it as a parent.
    m_root->setUId(getNewUId());
    m_root->scene = this;
    setupDefaultLights();
    setupDefaultGrid();
}

KRScene::~KRScene() {
    releaseDefaultGrid();
    releaseDefaultLights();
    if (m_root != nullptr) {
        releaseUId(m_root->getUId());
        // The tree goes without scene events: the root no longer names this
        // scene while it is destroyed.
        m_root->scene = nullptr;
        m_root = nullptr;
    }
    // The undo manager must not keep pointing at a stack that goes.
    KRUndoMgr* undo = KRUndoMgr::getUndoMgr();
    // The comparison leaves the manager alone when another scene's stack is the current one.
    if (undo != nullptr && undo->getCurStack() == m_undoStack) {
        undo->setCurStack(nullptr);
    }
    delete m_undoStack;
}

// Each listener gets the same event object by reference, so a later one sees what an earlier one
// changed in it. The event lives on the caller's stack in the signal methods that build one, so a
// listener must not keep its address.
template <typename Event, typename Handler>
void KRScene::fireToListeners(Event& event, Handler handler) {
    m_listeners.fire([&event, handler](KRSceneListener& listener) { (listener.*handler)(event); });
}

// ---- Parameters ----

void KRScene::onValueChanged(KRParamValueChangedEvent&) { updateSceneValuesFromParams(); }

void KRScene::startListeningSceneRelatedParams() {
    KRBoolParam* param = symEnableParam();
    if (param != nullptr) {
        param->addListener(this, true);
    }
}

void KRScene::stopListeningSceneRelatedParams() {
    KRBoolParam* param = symEnableParam();
    if (param != nullptr) {
        param->removeListener(this);
    }
}

// Carries the symmetry switch from the param to the mesh; updateParamsFromSceneValues goes the
// other way. Both reach the first selected object only, and do nothing when its shape is not a
// mesh.
void KRScene::updateSceneValuesFromParams() {
    KRMesh* mesh = firstSelectedMesh();
    if (mesh != nullptr) {
        mesh->getSymmetryCache(false)->setSymmetryEnabled(KRFmk3DParams::getBool(KRFmk3DParams::s_symEnableId));
    }
}

void KRScene::updateParamsFromSceneValues() {
    KRMesh* mesh = firstSelectedMesh();
    KRBoolParam* param = symEnableParam();
    if (mesh != nullptr && param != nullptr) {
        // If this change comes back through onValueChanged, the mesh is given the value just read
        // from it, so the round trip settles.
        param->setValue(mesh->getSymmetryCache(false)->isSymmetryEnabled(), nullptr);
    }
}

// ---- Objects and lookups ----

int KRScene::getNumObjects(bool topLevelOnly) const {
    if (topLevelOnly) {
        return m_root->getNumChildren();
    }
    KRArray<KRSceneObject*> all;
    m_root->getChildren_Rec(all);
    return static_cast<int>(all.size());
}

KRSceneObject* KRScene::getObject(int i) const {
    return i >= 0 && i < m_root->getNumChildren() ? m_root->getChild(i) : nullptr;
}

void KRScene::getAllObjects(KRSceneObjectArray& out, bool topLevelOnly) const {
    if (topLevelOnly) {
        out.clear();
        for (int i = 0; i < m_root->getNumChildren(); ++i) {
            out.push_back(m_root->getChild(i));
        }
        return;
    }
    KRArray<KRSceneObject*> all;
    m_root->getChildren_Rec(all);
    for (KRSceneObject* object : all) {
        out.push_back(object);
    }
}

// Depth-first search that tests a child before its subtree, so with a duplicate UId the first in
// tree order wins. The starting object itself is not tested, which is why findSOFromUId checks the
// root beforehand.
KRSceneObject* KRScene::findSOFromUId_Rec(KRSceneObject* object, unsigned int uid) const {
    for (int i = 0; i < object->getNumChildren(); ++i) {
        KRSceneObject* child = object->getChild(i);
        if (child == nullptr) {
            continue;
        }
        if (child->getUId() == uid) {
            return child;
        }
        KRSceneObject* found = findSOFromUId_Rec(child, uid);
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

KRSceneObject* KRScene::findSOFromUId(unsigned int uid) const {
    if (m_root->getUId() == uid) {
        return m_root;
    }
    return findSOFromUId_Rec(m_root, uid);
}

// object itself is left out of the comparison, so one that is already in the tree does not clash
// with its own UId.
bool KRScene::isUIdHeldByOther(unsigned int uid, const KRSceneObject* object) const {
    if (m_root->getUId() == uid && m_root != object) {
        return true;
    }
    KRArray<KRSceneObject*> all;
    m_root->getChildren_Rec(all);
    for (const KRSceneObject* other : all) {
        if (other != object && other->getUId() == uid) {
            return true;
        }
    }
    return false;
}

void KRScene::addObject(KRSceneObject* object) { m_root->addChild(object); }

void KRScene::removeObject(KRSceneObject* object, int mode) {
    // An object without a parent, such as the root, is left as it is.
    if (object != nullptr && object->getParent() != nullptr) {
        object->getParent()->rmvChild(object, mode);
    }
}

// Turns the options into a place in the tree. kInParent goes straight to the given parent and
// index; the two other kinds yield an anchor that the object is put behind. No options, an empty
// selection or a kind whose object is null all leave the anchor null and fall back to the root.
void KRScene::insertByOptions(KRSceneObject* object, const KRSceneAddObjectOptions* options) {
    KRSceneObject* anchor = nullptr;
    if (options != nullptr && options->kind == KRSceneAddObjectOptions::kAfterSelectedObjects) {
        anchor = m_selection.getFirstSelectedObject();
    } else if (options != nullptr && options->kind == KRSceneAddObjectOptions::kAfter) {
        anchor = options->object;
    } else if (options != nullptr && options->kind == KRSceneAddObjectOptions::kInParent && options->object) {
        options->object->addChild_URI(object, options->index);
        return;
    }
    if (anchor == nullptr) {
        m_root->addChild_URI(object, -1);
        return;
    }
    KRSceneObject* parent = anchor->getParent();
    if (parent != nullptr) {
        // An anchor at child index 2 puts the object at index 3.
        parent->addChild_URI(object, parent->getChildIndex(anchor) + 1);
    }
}

void KRScene::addObject_URI(KRSceneObject* object, const KRSceneAddObjectOptions* options) {
    insertByOptions(object, options);
}

void KRScene::removeObject_URI(KRSceneObject* object) {
    if (object != nullptr && object->getParent() != nullptr) {
        object->getParent()->rmvChild_URI(object);
    }
}

KR3DShapeSO* KRScene::add3DShape(KR3DShape& shape) {
    // The counted pointer keeps the new object alive while it is filled and added. The caller gets
    // a plain pointer that holds no reference.
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    object->swap3DShape(&shape, -1);
    m_root->addChild(object);
    return object;
}

KR3DShapeSO* KRScene::addMesh(KRMesh& mesh) { return add3DShape(mesh); }

KR3DShapeSO* KRScene::add3DShape_URI(KR3DShape& shape, const KRSceneAddObjectOptions* options) {
    KRCountedPtr<KR3DShapeSO> object(new KR3DShapeSO());
    object->swap3DShape(&shape, -1);
    insertByOptions(object, options);
    return object;
}

KR3DShapeSO* KRScene::addMesh_URI(KRMesh& mesh, const KRSceneAddObjectOptions* options) {
    return add3DShape_URI(mesh, options);
}

// Prefers to keep the object and exchange its shape; a new object is made only when canSwap3DShape
// refuses. Objects that are not shape objects, and null, are ignored.
void KRScene::swap3DShapeOrChangeSO(KR3DShape* shape, KRSceneObject* object, bool removeOld) {
    auto* shapeObject = dynamic_cast<KR3DShapeSOBase*>(object);
    if (shapeObject == nullptr) {
        return;
    }
    if (shapeObject->canSwap3DShape(shape, -1)) {
        shapeObject->swap3DShape(shape, -1);
        return;
    }
    // The new object takes the old one's place, so that the shape is not
    // left outside the tree.
    KRSceneObject* parent = object->getParent();
    KRCountedPtr<KR3DShapeSO> replacement(new KR3DShapeSO());
    replacement->swap3DShape(shape, -1);
    if (parent == nullptr) {
        return;
    }
    // Inserted before the old object is removed, because the old one's index gives the place. With
    // the old one at 2 the new one goes to 3, and moves to 2 once the old one is gone; without
    // removeOld they stay side by side.
    parent->insertChild(replacement, parent->getChildIndex(object) + 1, 0);
    if (removeOld) {
        parent->rmvChild(object, 0);
    }
}

// ---- Shapes of objects ----

KR3DShape* KRScene::get3DShapeFromSO(const KRSceneObject* object, int level) const {
    // The cast gives null both for a null object and for one that is not a shape object, so
    // callers need no check of their own.
    const auto* shapeObject = dynamic_cast<const KR3DShapeSOBase*>(object);
    return shapeObject != nullptr ? shapeObject->get3DShape(level) : nullptr;
}

// The unnamed argument has no effect; a shape that is not a mesh gives null.
KRMesh* KRScene::getMeshFromSO(const KRSceneObject* object, int, int level) const {
    return dynamic_cast<KRMesh*>(get3DShapeFromSO(object, level));
}

KRMesh* KRScene::getRefMeshFromSO(const KRSceneObject* object) const { return getMeshFromSO(object, 0, -1); }

KR3DShape* KRScene::getSelected3DShape() const { return get3DShapeFromSO(m_selection.getFirstSelectedObject(), -1); }

// The argument is ignored: this and getSelectedShapeAsRefMesh return the same mesh.
KRMesh* KRScene::getSelectedShapeAsMesh(int) const { return firstSelectedMesh(); }

KRMesh* KRScene::getSelectedShapeAsRefMesh() const { return firstSelectedMesh(); }

KRMesh* KRScene::firstSelectedMesh() const { return dynamic_cast<KRMesh*>(getSelected3DShape()); }

// ---- Boxes ----

KRBBox3f KRScene::getSceneBBox(bool visibleOnly) const {
    KRBBox3f result;
    for (int i = 0; i < m_root->getNumChildren(); ++i) {
        const KRSceneObject* child = m_root->getChild(i);
        if (child == nullptr) {
            continue;
        }
        KRBBox3f box;
        child->getNodeBBox(box, visibleOnly);
        // Empty boxes are skipped so that they cannot influence the union.
        if (!box.isEmpty()) {
            result.add(box);
        }
    }
    return result;
}

// Covers the first selected object only, and only when its shape is a mesh; otherwise a default
// box comes back.
KRBBox3f KRScene::getSelectedObjectsBBox(bool visibleOnly) const {
    const KRMesh* mesh = firstSelectedMesh();
    if (mesh == nullptr) {
        return KRBBox3f();
    }
    return visibleOnly ? mesh->getVisibleFacesBBox() : mesh->getBBox();
}

void KRScene::setUndoRedoEnabled(bool on) { m_undoStack->setUndoRedoEnabled(on); }

// ---- Listeners and signals ----

void KRScene::addSceneListener(KRSceneListener* listener) {
    if (listener != nullptr) {
        m_listeners.append(listener);
    }
}

void KRScene::removeSceneListener(KRSceneListener* listener) { m_listeners.removeFirst(listener); }

void KRScene::fireGeneralSceneChanged(KREvent* cause, bool respectLock) {
    // Only this general event obeys the lock; the specific events sent by the signal methods go
    // out regardless. unlockSceneChangedEvent passes false because it has already lowered the
    // counter itself.
    if (respectLock && m_sceneChangedLock >= 1) {
        return;
    }
    KRSceneChangedEvent event;
    event.scene = this;
    event.cause = cause;
    fireToListeners(event, &KRSceneListener::onSceneChanged);
}

void KRScene::unlockSceneChangedEvent() {
    // The value before the decrement decides: 2 to 1 stays quiet, 1 to 0 sends one event for
    // everything held back, even if nothing changed. Each call must match one earlier increment,
    // since a counter at -1 would let the next lock reach only 0 and hold nothing back.
    const int was = m_sceneChangedLock--;
    if (was == 1) {
        fireGeneralSceneChanged(nullptr, false);
    }
}

void KRScene::signalAfterAddChild(KRSceneObject*, KRSceneObject* child) {
    KRAddingSOEvent event(child);
    fireToListeners(event, &KRSceneListener::onAddingSO);
    fireGeneralSceneChanged(&event, true);
}

// No general event here, as the child is still in the tree; signalAfterRmvChild sends it.
void KRScene::signalBeforeRmvChild(KRSceneObject*, KRSceneObject* child) {
    KRRemovingSOEvent event(child);
    fireToListeners(event, &KRSceneListener::onRemovingSO);
}

void KRScene::signalAfterRmvChild(KRSceneObject*, KRSceneObject* child) {
    // The selection is told first, so listeners run after it has dealt with the removal.
    m_selection.signalSceneObjectRemovedFromScene(child);
    KRRemovedSOEvent event(child);
    fireToListeners(event, &KRSceneListener::onRemovedSO);
    fireGeneralSceneChanged(&event, true);
}

void KRScene::signalSceneObjectDeleted(KRSceneObject* object) {
    m_selection.signalSceneObjectDeleted(object);
    KRSODeletedEvent event(object);
    fireToListeners(event, &KRSceneListener::onSODeleted);
    fireGeneralSceneChanged(&event, true);
}

// Listeners have no separate handler called for this: they find the event as the cause of the
// general one, and do not get it while the lock is held.
void KRScene::signalSceneObjectVisibilityChanged(KRSceneObject* object) {
    KRSOVisibilityChangedEvent event;
    event.scene = this;
    event.sceneObject = object;
    fireGeneralSceneChanged(&event, true);
}

void KRScene::signalSelectedObjectsListChanged() {
    KRSelectedObjectsListChangedEvent event;
    fireToListeners(event, &KRSceneListener::onSelectedObjectsListChanged);
    fireGeneralSceneChanged(&event, true);
}

void KRScene::signalSOContentChanged(KRSOContentChangedEvent& event) {
    // The caller builds this event, and the scene is filled in before a listener sees it.
    event.scene = this;
    fireToListeners(event, &KRSceneListener::onSOContentChanged);
    fireGeneralSceneChanged(&event, true);
}

void KRScene::signalBeforeMoveChild(KRSceneObject*, KRSceneObject*) {}

// Moves are announced afterwards only, and without a cause, so listeners cannot tell from the
// event what moved.
void KRScene::signalAfterMoveChild(KRSceneObject*, KRSceneObject*) { fireGeneralSceneChanged(nullptr, true); }

void KRScene::signalBeforeMoveSceneObjects(KRArray<KRSceneObject*>&) {}

void KRScene::signalAfterMoveSceneObjects(KRArray<KRSceneObject*>&) { fireGeneralSceneChanged(nullptr, true); }

// ---- Whole scene ----

void KRScene::clear() {
    if (m_root->getNumChildren() == 0) {
        return;
    }
    // The selection and the undo history go before the objects they refer to.
    m_selection.clear();
    m_undoStack->clearUndoRedoStack();
    // Backwards, so that a removal does not shift the indices still to be visited.
    for (int i = m_root->getNumChildren() - 1; i >= 0; --i) {
        m_root->rmvChild(i, 0);
    }
    m_fileName.clear();
    fireGeneralSceneChanged(nullptr, true);
}

// Clears the scene through undo items instead of directly. The selection is emptied first, so that
// undoing in reverse order brings the objects back before they are selected again.
bool KRScene::clearScene_URI() {
    m_selection.setSelectedObjectsFromUIds_URI(KRArray<unsigned int>());
    auto* removal = new KRInsertRemoveSOsURI();
    removal->action = KRInsertRemoveSOsURI::kRemove;
    // The three arrays run in parallel: entry i of each describes the same object. Indices are
    // taken before anything is removed, so three children give 0, 1 and 2.
    for (int i = 0; i < m_root->getNumChildren(); ++i) {
        removal->objects.push_back(m_root->getChild(i));
        removal->parentUIds.push_back(m_root->getUId());
        removal->childIndices.push_back(i);
    }
    KRUndoRedoItem3D::pushAndDo(m_undoStack, removal);
    // The last step is aimed at the scene itself by kSceneUId, with the item's name left at its
    // default.
    auto* naming = new KRSetNameURI();
    naming->objectUId = KRSetNameURI::kSceneUId;
    KRUndoRedoItem3D::pushAndDo(m_undoStack, naming);
    return true;
}

void KRScene::setRoot_internal(KRRootSO* root) {
    if (root == nullptr || root == m_root) {
        return;
    }
    m_selection.clear();
    // Holding the former root keeps it alive past the assignment, so that its scene pointer can
    // still be cleared. The selection was emptied above because it refers to objects of the old
    // tree.
    KRCountedPtr<KRRootSO> former = m_root;
    m_root = root;
    m_root->scene = this;
    former->scene = nullptr;
}

void KRScene::swap(KRScene& other) {
    m_root.swap(other.m_root);
    // After the exchange each root still names the scene it came from, so both must be corrected.
    // The undo stack and the UIds travel with the tree because undo items refer to its objects by
    // UId; listeners, grid and default lights stay where they are.
    m_root->scene = this;
    other.m_root->scene = &other;
    m_undoStack->swap(*other.m_undoStack);
    m_selection.swap(other.m_selection);
    m_fileName.swap(other.m_fileName);
    m_uids.swap(other.m_uids);
    fireGeneralSceneChanged(nullptr, true);
}

// Moves the top-level objects of other, with what hangs below them, into this scene. The lock
// turns the many additions into one general event at the end, or none here if an outer lock is
// still held.
void KRScene::mergeScene(KRScene& other, MergeSceneOptions& options) {
    ++m_sceneChangedLock;
    // These counted pointers keep the objects alive between leaving one tree and entering the
    // next.
    KRSceneObjectArray moved;
    other.getAllObjects(moved, true);
    // Copied before the removal, which makes other's selection drop the objects.
    const KRArray<KRSceneObject*> selected = other.m_selection.getSelectedObjects();
    for (long long i = moved.size() - 1; i >= 0; --i) {
        if (moved[i] != nullptr && moved[i]->getParent() != nullptr) {
            moved[i]->getParent()->rmvChild(moved[i], 2);
        }
    }
    KRSceneObject* target = options.parent != nullptr ? options.parent : m_root.get();
    int index = options.index;
    for (KRCountedPtr<KRSceneObject>& object : moved) {
        if (object == nullptr) {
            continue;
        }
        if (options.index >= 0) {
            // Counting up keeps the order: index 4 with three objects gives 4, 5 and 6. Null
            // entries were skipped above and leave no gap.
            target->insertChild(object, index++, 0);
        } else {
            m_root->addChild(object);
        }
    }
    // A separate pass, so that the objects are told only when all of them are in place.
    for (KRCountedPtr<KRSceneObject>& object : moved) {
        if (object != nullptr) {
            object->onAfterMergeScene();
        }
    }
    // Done while the lock is held, so a general event caused by the selection change is folded
    // into the final one.
    m_selection.appendObjects(selected);
    unlockSceneChangedEvent();
}

// ---- Commands and undo events ----

void KRScene::addSceneRefParam(KRExecuteCommandEvent& event) { addSceneRefParam(this, event); }

void KRScene::addSceneRefParam(KRScene* scene, KRExecuteCommandEvent& event) {
    event.addArgument(new KRPointerParam(kSceneRefParamId, scene));
}

KRScene* KRScene::getScenePointer(KRExecuteCommandEvent& event) {
    // The cast is unchecked, so what is stored under this id must be a KRScene pointer. A null
    // result falls back to the application's current scene.
    auto* scene = static_cast<KRScene*>(event.getArgAsPointer(kSceneRefParamId));
    return scene != nullptr ? scene : KRApplication3D::getAppCurScene();
}

KRScene* KRScene::getScenePointer(KRUndoRedoEvent& event) {
    // An event with a stack answers with that stack's document or null, without falling back, so
    // an undo step cannot land in whichever scene happens to be current.
    if (event.getUndoRedoStack() != nullptr) {
        return dynamic_cast<KRScene*>(event.getDocument());
    }
    return KRApplication3D::getAppCurScene();
}

// ---- Autosave bookkeeping ----

void KRScene::autoSave_declareImportantChange() {
    // The count and the time belong together: autoSave_declareSavedState sets both to 0, so a
    // count of 0 means no important change has been declared since.
    ++m_importantChangeCount;
    m_lastImportantChange = KRTimeServer::getAppTimeInMS();
}

void KRScene::autoSave_declareSavedState() {
    m_lastImportantChange = 0;
    m_importantChangeCount = 0;
    m_lastSavedState = KRTimeServer::getAppTimeInMS();
}

// ---- Defaults ----

void KRScene::setupDefaultGrid() {
    // An existing grid is kept and only its axis is set again; releaseDefaultGrid nulls the
    // pointer so that a later setup makes a new one.
    if (m_grid == nullptr) {
        m_grid = new KRGrid();
    }
    m_grid->axisY->setValue(KRVec3f(0.0f, 0.0f, 1.0f), nullptr);
}

void KRScene::releaseDefaultGrid() {
    delete m_grid;
    m_grid = nullptr;
}

namespace {

// The caller owns the light. direction is left at its default, so a light that needs one must be
// given it afterwards.
KRLight* makeLight(int kind, const KRVec3f& position, const KRColor4ub& a, const KRColor4ub& c) {
    auto* light = new KRLight();
    light->kind = kind;
    light->position = position;
    light->colorA = a;
    light->colorB = KRColor4ub(0, 0, 0, 0);
    light->colorC = c;
    return light;
}

}  // namespace

// Appends without emptying the list, so releaseDefaultLights must come before a second setup or
// the lights would double.
void KRScene::setupDefaultLights() {
    m_defaultLights.push_back(
        makeLight(2, KRVec3f(-80, 0, 5), KRColor4ub(119, 119, 105, 178), KRColor4ub(8, 8, 7, 12)));
    KRLight* second = makeLight(1, KRVec3f(80, 0, 5), KRColor4ub(110, 116, 107, 165), KRColor4ub(8, 9, 8, 12));
    second->direction = KRVec3f(80, 0, 5);
    // The direction is the position scaled to length 1: (80, 0, 5) is about 80.16 long and becomes
    // roughly (0.998, 0, 0.062).
    second->direction.normalize();
    m_defaultLights.push_back(second);
    m_defaultLights.push_back(makeLight(2, KRVec3f(10, 10, 10), KRColor4ub(70, 70, 70, 89), KRColor4ub(0, 0, 0, 0)));
}

void KRScene::releaseDefaultLights() {
    for (KRLight* light : m_defaultLights) {
        delete light;
    }
    m_defaultLights.clear();
}

// ---- Selection text and memory ----

void KRScene::addSelInfoTextLine_SelectedObject(KRStringW& text) const {
    const KRSceneObject* first = m_selection.getFirstSelectedObject();
    if (first == nullptr) {
        text += KRStringW("\nNo object selected");
        return;
    }
    // A separate string is filled because getDescriptionString can assign to its argument, as
    // KRRootSO's does, which would wipe the text gathered so far.
    KRStringW description;
    first->getDescriptionString(description);
    text += description.empty() ? KRStringW("unknown selected object") : description;
}

long long KRScene::getDynMemoryUsed() const {
    long long bytes = m_selection.getDynMemoryUsed() + m_root->getMemoryUsed(false);
    KRArray<KRSceneObject*> all;
    m_root->getChildren_Rec(all);
    for (const KRSceneObject* object : all) {
        bytes += object->getMemoryUsed(false);
    }
    // Counts 4 bytes per unit of capacity with a floor of 12: a capacity of 10 adds 40, a capacity
    // of 2 adds 12.
    bytes += m_fileName.capacity() > 3 ? static_cast<long long>(m_fileName.capacity()) * 4 : 12;
    return bytes + m_undoStack->getDynMemoryUsed() + m_uids.getDynMemoryUsed();
}

// Adds the scene's own members to what they refer to; the grid and the default lights are not part
// of the sum.
long long KRScene::getMemoryUsed() const { return getDynMemoryUsed() + static_cast<long long>(sizeof(KRScene)); }
