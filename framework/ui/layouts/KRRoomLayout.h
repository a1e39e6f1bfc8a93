#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

class KRRoomLayout_Item;
class KRUIComponent;

// Where the windows of one room stand: its items in the order they were
// added (owned), and whether the layout holds a stored or loaded state.
class KRRoomLayout {
public:
    KRRoomLayout() = default;
    // Copies of the other layout's items, and its valid flag.
    KRRoomLayout(const KRRoomLayout& other);
    KRRoomLayout& operator=(const KRRoomLayout&) = delete;
    ~KRRoomLayout();

    // Deletes every item and clears the valid flag.
    void clear();
    // Takes the item (null ignored).
    void addItem(KRRoomLayout_Item* item);
    const KRArray<KRRoomLayout_Item*>& getItems() const { return m_items; }
    void reserveItems(long long count) { m_items.reserve(count); }
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }

    // The id of the component's nearest ancestor that has one; empty when
    // none has.
    static KRStringC findFirstValidParentComponentId(KRUIComponent* component);

private:
    KRArray<KRRoomLayout_Item*> m_items;
    bool m_valid = false;
};
