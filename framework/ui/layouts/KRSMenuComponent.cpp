#include "framework/ui/layouts/KRSMenuComponent.h"

#include "framework/native/Qt/KRSMenuComponent_NO_Qt.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/layouts/KRSMenu.h"

KR_TYPED_DEFINE(KRSMenuComponent, KRNativeObjectContainer);

namespace {

bool sameId(const KRStringC* id, const KRStringC& wanted) { return id && *id == wanted; }

}  // namespace

KRSMenuComponent::KRSMenuComponent(const KRSMenuComponent& other) : KRTyped(other), KRNativeObjectContainer() {}

KRSMenuComponent::~KRSMenuComponent() {
    if (m_parent) {
        m_parent->removeMenuComponent(this, false);
    }
    while (!m_children.empty()) {
        KRSMenuComponent* child = m_children.back();
        m_children.pop_back();
        child->m_parent = nullptr;
        delete child;
    }
}

KRNativeObject* KRSMenuComponent::getNativeObject() {
    if (KRNativeObject* held = getHeldNativeObject()) {
        return held;
    }
    KRSMenuComponent_NO_Qt* peer = createPeer();
    takeNativeObject(peer);
    return peer;
}

KRSMenuComponent_NO_Qt* KRSMenuComponent::getMenuPeer() {
    return dynamic_cast<KRSMenuComponent_NO_Qt*>(getNativeObject());
}

KRSMenuComponent_NO_Qt* KRSMenuComponent::createPeer() {
    return KRNativePeerFactory::current().createMenuEntryPeer(this);
}

KRSMenuComponent* KRSMenuComponent::getChild(int index) const {
    return index >= 0 && index < m_children.size() ? m_children[index] : nullptr;
}

void KRSMenuComponent::insertMenuComponent(KRSMenuComponent* entry, const KRSMenuPlacement* placement) {
    if (!entry || entry == this) {
        return;
    }
    if (entry->m_parent) {
        entry->m_parent->removeMenuComponent(entry, false);
    }
    long long index = -1;
    if (placement && (placement->kind == 1 || placement->kind == 2)) {
        KRSMenuComponent* reference = placement->reference;
        if (!reference) {
            reference = findMenuComponent_Rec(placement->referenceId, true, true, true);
        }
        const long long at = reference ? m_children.find(reference) : -1;
        if (at >= 0) {
            index = placement->kind == 1 ? at + 1 : at;
        }
    }
    insertAt(entry, index);
}

void KRSMenuComponent::addMenuComponent(KRSMenuComponent* entry) {
    if (!entry || entry == this) {
        return;
    }
    if (entry->m_parent) {
        entry->m_parent->removeMenuComponent(entry, false);
    }
    insertAt(entry, -1);
}

void KRSMenuComponent::insertAt(KRSMenuComponent* entry, long long index) {
    // At the end also when the index is past it (kind 1 after the last child).
    const bool atEnd = index < 0 || index >= m_children.size();
    if (atEnd) {
        m_children.push_back(entry);
    } else {
        m_children.insert(m_children.begin() + index, entry);
    }
    entry->m_parent = this;
    tellPeerChildAdded(atEnd ? -1 : static_cast<int>(index));
}

void KRSMenuComponent::tellPeerChildAdded(int position) {
    if (getHeldNativeObject()) {
        getMenuPeer()->onChildAdded(position);
    }
}

void KRSMenuComponent::tellPeerChildRemoved() {
    if (getHeldNativeObject()) {
        getMenuPeer()->onChildRemoved(-1);
    }
}

void KRSMenuComponent::removeMenuComponent(KRSMenuComponent* entry, bool deleteIt) {
    removeMenuComponent(static_cast<int>(m_children.find(entry)), deleteIt);
}

void KRSMenuComponent::removeMenuComponent(int index, bool deleteIt) {
    if (index < 0 || index >= m_children.size()) {
        return;
    }
    KRSMenuComponent* entry = m_children[index];
    tellPeerChildRemoved();
    entry->m_parent = nullptr;
    m_children.erase(m_children.begin() + index);
    if (deleteIt) {
        delete entry;
    }
}

void KRSMenuComponent::removeChildren_Rec() {
    while (!m_children.empty()) {
        KRSMenuComponent* child = m_children.back();
        child->removeChildren_Rec();
        tellPeerChildRemoved();
        m_children.pop_back();
        child->m_parent = nullptr;
        delete child;
    }
}

KRSMenuComponent* KRSMenuComponent::findMenuComponent_Rec(const KRStringC& id, bool bySwitch, bool byCommand,
                                                          bool bySubMenu) {
    if ((bySwitch && sameId(getSwitchId(), id)) || (byCommand && sameId(getCommandId(), id)) ||
        (bySubMenu && sameId(getSubMenuId(), id))) {
        return this;
    }
    for (KRSMenuComponent* child : m_children) {
        if (KRSMenuComponent* found = child->findMenuComponent_Rec(id, bySwitch, byCommand, bySubMenu)) {
            return found;
        }
    }
    return nullptr;
}

void KRSMenuComponent::getAllChildComponentsRec(KRArray<KRSMenuComponent*>& out, bool leavesOnly) const {
    for (KRSMenuComponent* child : m_children) {
        if (!leavesOnly || child->m_children.empty()) {
            out.push_back(child);
        }
        child->getAllChildComponentsRec(out, leavesOnly);
    }
}
