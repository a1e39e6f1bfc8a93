#include "KRSelectionMgr.h"

#include "KRObjectsSelectionURI.h"
#include "KRRootSO.h"
#include "KRScene.h"
#include "KRSceneObject.h"

#include <algorithm>

bool KRSelectionMgr::isInList(const KRSceneObject* object) const {
    return std::find(m_selected.begin(), m_selected.end(), object) != m_selected.end();
}

void KRSelectionMgr::listChanged() {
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

void KRSelectionMgr::appendObjects(const KRArray<KRSceneObject*>& objects) {
    for (KRSceneObject* object : objects) {
        if (object != nullptr && !isInList(object)) {
            m_selected.push_back(object);
        }
    }
    updateAllSceneObjectsSelectedFlag();
}

void KRSelectionMgr::getSelectedObjectsUIds(KRArray<unsigned int>& out) const {
    out.clear();
    for (const KRSceneObject* object : m_selected) {
        out.push_back(object->getUId());
    }
}

void KRSelectionMgr::setSelectedObjectsFromUIds_internal(const KRArray<unsigned int>& uids) {
    KRArray<KRSceneObject*> objects;
    for (unsigned int uid : uids) {
        KRSceneObject* object = m_scene != nullptr ? m_scene->findSOFromUId(uid) : nullptr;
        if (object != nullptr) {
            objects.push_back(object);
        }
    }
    setSelectedObjects(objects);
}

void KRSelectionMgr::setSelectedObjectsFromUIds_URI(const KRArray<unsigned int>& uids) {
    auto* item = new KRObjectsSelectionURI();
    item->selectedUIds = uids;
    KRUndoRedoItem3D::pushAndDo(nullptr, item);
}

void KRSelectionMgr::updateAllSceneObjectsSelectedFlag() {
    if (m_scene == nullptr) {
        return;
    }
    KRArray<KRSceneObject*> all;
    m_scene->getRoot()->getChildren_Rec(all);
    for (KRSceneObject* object : all) {
        object->setSelectedFlag(false);
    }
    for (KRSceneObject* object : m_selected) {
        object->setSelectedFlag(true);
    }
}

void KRSelectionMgr::updateSelectedObjectsListFromSelectedFlags() {
    if (m_scene == nullptr) {
        return;
    }
    KRArray<KRSceneObject*> all;
    m_scene->getRoot()->getChildren_Rec(all);
    m_selected.clear();
    for (KRSceneObject* object : all) {
        if (object->isSelected()) {
            m_selected.push_back(object);
        }
    }
}

void KRSelectionMgr::drop(KRSceneObject* object) {
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), object), m_selected.end());
}
