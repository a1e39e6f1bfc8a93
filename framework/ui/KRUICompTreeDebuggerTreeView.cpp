/*
 * Ties the debugger's tree items to live components and passes the tree's selection reports to the
 * open content. Items answer whether they are selected or expanded by asking for the debugger's
 * current selection, and both view hooks end in the content's onTreeItemsTaken. With no content
 * open the reports are dropped.
 */
#include "framework/ui/KRUICompTreeDebuggerTreeView.h"

#include "framework/ui/KRUICompTreeDebuggerContent.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIComponentTreeDebugger.h"

KRUICompTreeDebuggerItem::KRUICompTreeDebuggerItem(KRUIComponent* component) : m_component(component) {
    userData = component;
}

bool KRUICompTreeDebuggerItem::dataIsSelected() const {
    const KRUIComponent* component = m_component.get();
    return component && component == KRUIComponentTreeDebugger::getSelectedComponent();
}

bool KRUICompTreeDebuggerItem::dataIsExpanded() const {
    if (KRTreeViewItem::dataIsExpanded()) {
        return true;
    }
    const KRUIComponent* component = m_component.get();
    if (!component) {
        return false;
    }
    const KRUIComponent* selected = KRUIComponentTreeDebugger::getSelectedComponent();
    // Starts at the selected component's parent, so the selected item is not itself opened by
    // this: with C selected under B under A, A and B answer true and C does not.
    for (const KRUIComponent* above = selected ? selected->getParent() : nullptr; above; above = above->getParent()) {
        if (above == component) {
            return true;
        }
    }
    return false;
}

// The user data alone may name a component that has gone and whose address
// a new one now has.
KRUICompTreeDebuggerItem* KRUICompTreeDebuggerTreeView::findComponentItem(KRUIComponent* component) {
    if (!component) {
        return nullptr;
    }
    auto* item = dynamic_cast<KRUICompTreeDebuggerItem*>(findItemFromUserDataPtr(component));
    return item && item->getComponent() == component ? item : nullptr;
}

void KRUICompTreeDebuggerTreeView::onItemSelectionChanged() {
    if (KRUICompTreeDebuggerContent* window = KRUICompTreeDebuggerContent::getOpen()) {
        window->onTreeItemsTaken(getSelectedItems());
    }
}

void KRUICompTreeDebuggerTreeView::onCurrentItemChanged(KRTreeViewItem* current, KRTreeViewItem*) {
    KRUICompTreeDebuggerContent* window = KRUICompTreeDebuggerContent::getOpen();
    if (!window) {
        return;
    }
    if (!current) {
        window->onTreeItemsTaken(getSelectedItems());
        return;
    }
    // Reports the new current item alone, whatever getSelectedItems holds, because
    // onTreeItemsTaken selects a component only for a list of exactly one.
    KRArray<KRTreeViewItem*> taken;
    taken.push_back(current);
    window->onTreeItemsTaken(taken);
}
