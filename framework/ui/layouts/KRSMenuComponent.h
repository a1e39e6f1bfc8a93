#pragma once

#include "framework/app/KRNativeObjectContainer.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

class KRSMenuComponent_NO_Qt;
class KRSMenuPlacement;

// One node of a menu's tree of entries (the menu itself is the root). It owns
// its children, in menu order, and its native peer, which builds the entry's
// platform action or menu; deleting an entry deletes its subtree, children
// before peers, so platform objects go from the leaves up.
//
// Ids used by the lookups: a switch entry is known by its bool param's id, a
// command entry by its command's id, a sub-menu by its title's id; other
// entries (and entries without a param, command or title) have none.
class KRSMenuComponent : public virtual KRNativeObjectContainer {
    KR_TYPED_DECLARE();

    KRSMenuComponent() = default;
    // A copy shares nothing with its source: no parent, no children, no
    // peer.
    KRSMenuComponent(const KRSMenuComponent&);
    KRSMenuComponent& operator=(const KRSMenuComponent&) = delete;
    // Leaves its parent, then deletes its children, last first.
    ~KRSMenuComponent() override;

    // The entry's peer, made on first use.
    KRNativeObject* getNativeObject() override;
    // The same, as the menu-entry peer it is.
    KRSMenuComponent_NO_Qt* getMenuPeer();

    KRSMenuComponent* getParent() const { return m_parent; }
    const KRArray<KRSMenuComponent*>& getChildren() const { return m_children; }
    int getNumChildren() const { return static_cast<int>(m_children.size()); }
    // Null out of range.
    KRSMenuComponent* getChild(int index) const;

    // Makes `entry` a child at the placement (null or kind 0: at the end;
    // kind 1 after, 2 before the reference, when that is a direct child;
    // otherwise at the end). An entry that has a parent moves.
    void insertMenuComponent(KRSMenuComponent* entry, const KRSMenuPlacement* placement);
    // Appends `entry`, taking it out of its former parent.
    void addMenuComponent(KRSMenuComponent* entry);
    // Takes `entry` out of the children (nothing when it is not one) and
    // deletes it when asked.
    void removeMenuComponent(KRSMenuComponent* entry, bool deleteIt);
    // The same by index; nothing out of range.
    void removeMenuComponent(int index, bool deleteIt);
    // Removes and deletes every descendant, deepest first.
    void removeChildren_Rec();

    // The first entry, in pre-order from this one (included), whose id of an
    // allowed kind equals `id` (exact bytes); null when none.
    KRSMenuComponent* findMenuComponent_Rec(const KRStringC& id, bool bySwitch, bool byCommand, bool bySubMenu);
    // Appends every descendant in pre-order; with leavesOnly only those
    // without children.
    void getAllChildComponentsRec(KRArray<KRSMenuComponent*>& out, bool leavesOnly) const;

protected:
    // The peer a new entry of the kind gets (the menu makes a menu peer).
    virtual KRSMenuComponent_NO_Qt* createPeer();
    // This entry's id for the lookups of that kind; null when it has none.
    virtual const KRStringC* getSwitchId() const { return nullptr; }
    virtual const KRStringC* getCommandId() const { return nullptr; }
    virtual const KRStringC* getSubMenuId() const { return nullptr; }

private:
    void insertAt(KRSMenuComponent* entry, long long index);
    void tellPeerChildAdded(int position);
    void tellPeerChildRemoved();

    KRSMenuComponent* m_parent = nullptr;
    KRArray<KRSMenuComponent*> m_children;
};
