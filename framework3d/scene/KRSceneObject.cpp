/*
 * Keeps the scene tree consistent while nodes are added, removed, moved and destroyed, and reports
 * changes to components, listeners and the scene. insertChild and rmvChild do the plain work on
 * the child list, the parent pointer and the UIds; addChild and moveChild are built on them, and
 * the _URI forms reach them through undo items. The scene is found through the parent chain when a
 * method runs, so the order of linking, UId work and signals decides what receivers see. A content
 * change goes to the object itself, then to its listeners, then to the scene.
 */
#include "framework3d/scene/KRSceneObject.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/math/KRMatrixCode.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRFmk3DParams.h"
#include "framework3d/scene/KRInsertRemoveSOsURI.h"
#include "framework3d/scene/KRMoveSceneObjectURI.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneEvents.h"
#include "framework3d/scene/KRSelectionMgr.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

KR_TYPED_DEFINE(KRSceneObject, KRTyped, KRSerializable);

const KRStringC KRSceneObject::s_filePathParamId("objfilepath");

KRSceneObject::KRSceneObject() { m_placement.setMatrixType(0); }

// The children are shared, not re-parented: their m_parent still names the source, so a walk up
// from one of them leads into the source's tree and not to the copy. m_parent and m_uid are left
// to their defaults, null and kNoUId.
KRSceneObject::KRSceneObject(const KRSceneObject& other)
    : KRTyped(other),
      KRCounted(other),
      KRSerializable(other),
      m_placement(other.m_placement),
      m_userName(other.m_userName),
      m_components(other.m_components),
      m_flags(other.m_flags),
      m_children(other.m_children) {
    int index = other.m_params.startGetParams();
    while (KRParam* param = other.m_params.getNextParam(index)) {
        m_params.addParam(param);
    }
}

KRSceneObject::~KRSceneObject() {
    // Inside this destructor the dynamic type is KRSceneObject, so the root cast in getScene fails
    // for an object without a parent, even for a root. A scene is found only when the parent link
    // still leads to one.
    KRScene* scene = getScene();
    if (scene != nullptr) {
        scene->signalSceneObjectDeleted(this);
    }
    // A listener may unregister from within this call, as KRSceneObjectRef does when it drops its
    // cache. The UId is released only after the scene and the listeners have been told.
    KRSODeletedEvent event(this);
    m_listeners.fire([&event](KRSOListener& listener) { listener.onSODeleted(event); });
    if (scene != nullptr && m_uid != kNoUId) {
        scene->releaseUId(m_uid);
    }
    // A child that outlives this object (held by an undo item) must not keep
    // a pointer to it.
    for (KRCountedPtr<KRSceneObject>& child : m_children) {
        // A copy shares its source's children, so only those whose parent is this object are cut
        // loose; destroying the copy leaves the source's links intact.
        if (child != nullptr && child->m_parent == this) {
            child->m_parent = nullptr;
        }
    }
}

// ---- Drawing and queries ----

bool KRSceneObject::isReallyVisible() const {
    const KRScene* current = KRApplication3D::peekAppCurScene();
    // In this mode the visible flags are not consulted: a hidden object below a selected parent
    // still counts as visible, and an object with no selected ancestor does not. When nothing is
    // selected the ordinary rule below applies, where one hidden ancestor hides the object.
    if (KRFmk3DParams::getBool(KRFmk3DParams::s_selObjOnlyId) && current != nullptr &&
        current->getSelectionMgr().getNumSelectedObjects() > 0) {
        for (const KRSceneObject* o = this; o != nullptr; o = o->m_parent) {
            if (o->isSelected()) {
                return true;
            }
        }
        return false;
    }
    for (const KRSceneObject* o = this; o != nullptr; o = o->m_parent) {
        if (!o->isVisible()) {
            return false;
        }
    }
    return true;
}

void KRSceneObject::onDraw3D(KRView3D* view, KRPaintDriver& driver) const {
    // Components draw in the order they were added. Children are not visited here.
    for (const KRCountedPtr<KRSOComponent>& component : m_components) {
        if (component != nullptr) {
            component->onDraw3D(view, driver);
        }
    }
}

void KRSceneObject::onShObjRCRemoved(int) {}

void KRSceneObject::getNodeBBox(KRBBox3f&, bool) const {}

void KRSceneObject::startDrawOnObject(KRView3D*, DrawOnObjectContextData&) {}

void KRSceneObject::stopDrawOnObject(KRView3D*, DrawOnObjectContextData&) {}

void KRSceneObject::getDescriptionString(KRStringW& out) const { out = KRStringW("scene-object"); }

long long KRSceneObject::getMemoryUsed(bool withChildren) const {
    return getDynMemoryUsed(withChildren) + static_cast<long long>(sizeof(KRSceneObject));
}

long long KRSceneObject::getDynMemoryUsed(bool withChildren) const {
    long long bytes = m_listeners.size() * static_cast<long long>(sizeof(KRSOListener*));
    bytes += m_userName.getMemoryUsed();
    bytes += m_children.capacity() * static_cast<long long>(sizeof(KRCountedPtr<KRSceneObject>)) + 24;
    if (withChildren) {
        for (const KRCountedPtr<KRSceneObject>& child : m_children) {
            if (child != nullptr) {
                bytes += child->getMemoryUsed(false);
            }
        }
    }
    return bytes;
}

// ---- Tree ----

KRScene* KRSceneObject::getScene() const {
    // The scene is not cached in the nodes, so moving a subtree needs no update below the moved
    // node; the price is one step per tree level on each call.
    const KRSceneObject* top = this;
    while (top->m_parent != nullptr) {
        top = top->m_parent;
    }
    const auto* root = dynamic_cast<const KRRootSO*>(top);
    return root != nullptr ? root->scene : nullptr;
}

int KRSceneObject::getChildIndex(const KRSceneObject* child) const {
    for (int i = 0; i < getNumChildren(); ++i) {
        if (m_children[i] == child) {
            return i;
        }
    }
    return -1;
}

bool KRSceneObject::addChild(KRSceneObject* child) { return insertChild(child, -1, 0); }

bool KRSceneObject::insertChild(KRSceneObject* child, int index, int mode) {
    // The former parent's child list is not touched, so a child that has one must be detached
    // first, as moveChild does through rmvChild.
    child->m_parent = this;
    // With three children, -1, 3 and 7 append, while -5 is clamped to 0 and inserts at the front.
    if (index == -1 || index >= getNumChildren()) {
        m_children.push_back(child);
    } else {
        m_children.insert(m_children.begin() + (index < 0 ? 0 : index), KRCountedPtr<KRSceneObject>(child));
    }
    KRScene* scene = getScene();
    if (scene == nullptr) {
        return true;
    }
    // UIds are settled for the whole subtree before the scene is told, so receivers see the final
    // ones. The second half of a move skips this because its first half released nothing.
    if (mode != 1) {
        handleInsertedUIds_Rec(*scene, *child);
    }
    scene->signalAfterAddChild(this, child);
    return true;
}

// Parents are handled before their children. If a removed subtree with UIds 12 and 13 comes back
// while a different object has meanwhile taken 13, the first node keeps 12 and the second gets a
// fresh UId.
void KRSceneObject::handleInsertedUIds_Rec(KRScene& scene, KRSceneObject& object) {
    // An object coming back keeps its UId; one whose UId another object of
    // the scene holds gets a new one, so that a UId names one object.
    if (object.m_uid == kNoUId) {
        object.m_uid = scene.getNewUId();
    } else if (!scene.getThisUId(object.m_uid) && scene.isUIdHeldByOther(object.m_uid, &object)) {
        object.m_uid = scene.getNewUId();
    }
    for (int i = 0; i < object.getNumChildren(); ++i) {
        KRSceneObject* child = object.getChild(i);
        if (child != nullptr) {
            handleInsertedUIds_Rec(scene, *child);
        }
    }
}

bool KRSceneObject::rmvChild(int index, int mode) {
    // This reference keeps the child, and through it the subtree listed in removed, alive after
    // the slot is erased and until the last signal has been sent.
    KRCountedPtr<KRSceneObject> child = m_children[index];
    KRScene* scene = getScene();
    KRArray<KRSceneObject*> removed;
    if (scene != nullptr && mode != 1) {
        // The subtree is gathered and its UIds are released while it is still linked. The signal
        // before removal is sent in mode 0 only, the one after it in modes 0 and 2; mode 1 sends
        // neither, since moveChild brackets the move with its own signals.
        if (mode == 0) {
            scene->signalBeforeRmvChild(this, child);
        }
        removed.reserve(20);
        removed.push_back(child);
        child->getChildren_Rec(removed);
        for (KRSceneObject* object : removed) {
            if (object->m_uid == kNoUId) {
                continue;
            }
            scene->releaseUId(object->m_uid);
            if (mode != 0) {
                object->m_uid = kNoUId;
            }
        }
    } else if (scene == nullptr && mode == 0 && child != nullptr) {
        child->m_uid = kNoUId;
    }
    if (child != nullptr) {
        child->m_parent = nullptr;
    }
    m_children.erase(m_children.begin() + index);
    if (scene != nullptr && mode != 1) {
        // The objects are told after the child has been unlinked, so getScene no longer leads them
        // to the scene they left.
        for (KRSceneObject* object : removed) {
            object->onRemovedFromScene(mode);
        }
        scene->signalAfterRmvChild(this, child);
    }
    return true;
}

bool KRSceneObject::rmvChild(KRSceneObject* child, int mode) {
    // The parent may hold the last reference. In that case the object is destroyed when this
    // method returns, and the caller's pointer is no longer valid unless the caller holds its own
    // reference.
    KRCountedPtr<KRSceneObject> held(child);
    const int index = getChildIndex(child);
    if (index < 0) {
        return false;
    }
    return rmvChild(index, mode);
}

bool KRSceneObject::moveChild(int index, KRSceneObject* newParent, int newIndex) {
    if (index < 0 || index >= getNumChildren() || m_children[index] == nullptr || newParent == nullptr) {
        return false;
    }
    // Between the two halves of the move no child list holds the object, so this reference has to.
    KRCountedPtr<KRSceneObject> child = m_children[index];
    KRScene* scene = getScene();
    if (scene != nullptr) {
        scene->signalBeforeMoveChild(this, child);
    }
    rmvChild(index, 1);
    // newIndex counts positions after the removal. Moving A from index 0 to index 1 within A, B, C
    // first leaves B, C and then gives B, A, C; index 2 gives B, C, A.
    newParent->insertChild(child, newIndex, 1);
    if (scene != nullptr) {
        scene->signalAfterMoveChild(newParent, child);
    }
    return true;
}

void KRSceneObject::onRemovedFromScene(int) {}

void KRSceneObject::onAfterMergeScene() {}

void KRSceneObject::onSOContentChanged(KRSOContentChangedEvent&) {}

void KRSceneObject::getChildren_Rec(KRArray<KRSceneObject*>& out) const {
    out.reserve(out.size() + getNumChildren());
    for (int i = 0; i < getNumChildren(); ++i) {
        KRSceneObject* child = getChild(i);
        if (child != nullptr) {
            out.push_back(child);
            child->getChildren_Rec(out);
        }
    }
}

void KRSceneObject::collectAllChildren_Rec(KRSceneObject* object, KRArray<KRSceneObject*>& out) {
    for (int i = 0; i < object->getNumChildren(); ++i) {
        KRSceneObject* child = object->getChild(i);
        if (child != nullptr) {
            out.push_back(child);
        }
    }
}

// ---- Undoable tree edits ----

KRUndoRedoStack* KRSceneObject::__getUndoRedoStack(KRSceneObject* object) {
    KRScene* scene = object != nullptr ? object->getScene() : nullptr;
    if (scene != nullptr) {
        return scene->getUndoRedoStack();
    }
    KRUndoMgr* mgr = KRUndoMgr::getUndoMgr();
    return mgr != nullptr ? mgr->getCurStack() : nullptr;
}

bool KRSceneObject::addChild_URI(KRSceneObject* child, int index) {
    auto* item = new KRInsertRemoveSOsURI();
    item->action = KRInsertRemoveSOsURI::kInsert;
    item->objects.push_back(child);
    // The item carries the parent's UId instead of a pointer, so this object must already have a
    // UId.
    item->parentUIds.push_back(m_uid);
    item->childIndices.push_back(index);
    KRUndoRedoItem3D::pushAndDo(__getUndoRedoStack(this), item);
    return true;
}

bool KRSceneObject::rmvChild_URI(int index) {
    auto* item = new KRInsertRemoveSOsURI();
    item->action = KRInsertRemoveSOsURI::kRemove;
    item->objects.push_back(m_children[index]);
    item->parentUIds.push_back(m_uid);
    item->childIndices.push_back(index);
    KRUndoRedoItem3D::pushAndDo(__getUndoRedoStack(this), item);
    return true;
}

bool KRSceneObject::rmvChild_URI(KRSceneObject* child) {
    const int index = getChildIndex(child);
    return index >= 0 && rmvChild_URI(index);
}

bool KRSceneObject::moveChild_URI(int index, KRSceneObject* newParent, int newIndex) {
    auto* item = new KRMoveSceneObjectURI();
    // The index is not checked here, and both the child in that slot and newParent must be
    // non-null, since their UIds are read at once. The stack used is that of the old parent.
    item->objectUId = m_children[index]->getUId();
    item->parentUId = newParent->getUId();
    item->childIndex = newIndex;
    KRUndoRedoItem3D::pushAndDo(__getUndoRedoStack(this), item);
    return true;
}

bool KRSceneObject::moveChild_URI(KRSceneObject* child, KRSceneObject* newParent, int newIndex) {
    const int index = getChildIndex(child);
    return index >= 0 && moveChild_URI(index, newParent, newIndex);
}

// ---- Properties ----

bool KRSceneObject::getGlobalPlacementMatrix(KRMatrix4d& out) const {
    out = m_placement;
    const KRScene* scene = getScene();
    if (scene == nullptr) {
        return false;
    }
    // The walk stops before the topmost node, so the root's own placement does not take part. For
    // root, A, B the result for B is A times B, and for A it is A's own placement.
    for (const KRSceneObject* a = m_parent; a != nullptr && a->m_parent != nullptr; a = a->m_parent) {
        KRMatrix4d product;
        KRMatrixCode::multMatrices(product.m, a->m_placement.m, out.m);
        product.setMatrixType(6);
        out = product;
    }
    return true;
}

void KRSceneObject::setFlag(unsigned int bit, bool on) {
    if (on) {
        m_flags |= bit;
    } else {
        m_flags &= ~bit;
    }
}

void KRSceneObject::setVisibility(bool on) {
    setFlag(kVisibleFlag, on);
    KRScene* scene = getScene();
    if (scene != nullptr) {
        scene->signalSceneObjectVisibilityChanged(this);
    }
}

bool KRSceneObject::hasFilepath() const { return !getFilePath().empty(); }

KRStringW KRSceneObject::getFilePath() const {
    // An object without the parameter and one with an empty path look the same to callers: both
    // give an empty string, and hasFilepath is false.
    const KRStringParam* param = m_params.findStringParam(s_filePathParamId);
    return param != nullptr ? param->getValue() : KRStringW();
}

void KRSceneObject::setFilePath(const KRStringW& path) {
    KRParamPool::SetParamValueOptions options;
    // The parameter does not exist until a path is first set, so this call has to be able to
    // create it.
    options.createIfMissing = true;
    m_params.setParamValueAsString(s_filePathParamId, path, options);
}

// ---- Components ----

void KRSceneObject::addComponent(KRSOComponent* component) {
    if (component == nullptr) {
        return;
    }
    // The former owner may hold the only reference, and rmvComponent erases it. Adding a component
    // to the object that already owns it detaches it and puts it back at the end of the list.
    KRCountedPtr<KRSOComponent> held(component);
    if (component->owner != nullptr) {
        component->owner->rmvComponent(component);
    }
    m_components.push_back(held);
    component->owner = this;
    component->onAttached(this);
}

bool KRSceneObject::rmvComponent(KRSOComponent* component) {
    if (component == nullptr || component->owner != this) {
        return false;
    }
    for (long long i = 0; i < m_components.size(); ++i) {
        if (m_components[i] == component) {
            KRCountedPtr<KRSOComponent> held(component);
            // The component is told while its owner is still set and it is still in the list, so
            // it can reach the object it is leaving.
            component->onDetached(this);
            component->owner = nullptr;
            m_components.erase(m_components.begin() + i);
            return true;
        }
    }
    return false;
}

KRSOComponent* KRSceneObject::getComponent(const KRStringC& name) const {
    for (const KRCountedPtr<KRSOComponent>& component : m_components) {
        if (component != nullptr && component->name == name) {
            return component;
        }
    }
    return nullptr;
}

// ---- Listeners and signals ----

void KRSceneObject::addSOListener(KRSOListener* listener) {
    if (listener != nullptr) {
        m_listeners.append(listener);
    }
}

void KRSceneObject::removeSOListener(KRSOListener* listener) { m_listeners.removeFirst(listener); }

void KRSceneObject::signalSOContentChanged(KRSOContentChangedEvent& event) {
    if (KRNativeFormatIO::isLoading()) {
        return;
    }
    event.sceneObject = this;
    onSOContentChanged(event);
    m_listeners.fire([&event](KRSOListener& listener) { listener.onSOContentChanged(event); });
    // A scene set by the caller takes precedence over the one found through the parent chain.
    KRScene* scene = event.scene != nullptr ? event.scene : getScene();
    if (scene != nullptr) {
        scene->signalSOContentChanged(event);
    }
}

void KRSceneObject::signalSOContentChanged(unsigned int code) {
    KRSOContentChangedEvent event;
    event.changeCode = code;
    signalSOContentChanged(event);
}
