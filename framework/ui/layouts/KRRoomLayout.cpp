#include "framework/ui/layouts/KRRoomLayout.h"

#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRRoomLayout_Item.h"

KRRoomLayout::KRRoomLayout(const KRRoomLayout& other) : m_valid(other.m_valid) {
    m_items.reserve(other.m_items.size());
    for (const KRRoomLayout_Item* item : other.m_items) {
        addItem(dynamic_cast<KRRoomLayout_Item*>(item->copyClone()));
    }
}

KRRoomLayout::~KRRoomLayout() { clear(); }

void KRRoomLayout::clear() {
    for (KRRoomLayout_Item* item : m_items) {
        delete item;
    }
    m_items.clear();
    m_valid = false;
}

void KRRoomLayout::addItem(KRRoomLayout_Item* item) {
    if (item) {
        m_items.push_back(item);
    }
}

KRStringC KRRoomLayout::findFirstValidParentComponentId(KRUIComponent* component) {
    for (KRUIComponent* at = component ? component->getParent() : nullptr; at; at = at->getParent()) {
        const KRStringC* id = at->getComponentId();
        if (id && !id->empty()) {
            return *id;
        }
    }
    return KRStringC();
}
