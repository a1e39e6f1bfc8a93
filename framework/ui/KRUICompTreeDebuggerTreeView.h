#pragma once

#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/widgets/KRTreeView.h"

// One component's item in the debugger's tree. The tree is refilled only on
// request, so the item keeps a safe pointer beside the user data: an item
// whose component has gone holds none. A newly built platform item shows
// the debugger's selection and opens the way down to it.
class KRUICompTreeDebuggerItem : public KRTreeViewItem {
public:
    explicit KRUICompTreeDebuggerItem(KRUIComponent* component);

    KRUIComponent* getComponent() const { return m_component.get(); }
    bool dataIsSelected() const override;
    bool dataIsExpanded() const override;

private:
    KRSafeUICompPtr m_component;
};

// The debugger's component tree: what the user selects in it becomes the
// debugger's selection, and the selected component's properties are shown.
class KRUICompTreeDebuggerTreeView : public KRTreeView {
public:
    KRUICompTreeDebuggerTreeView() = default;
    KRUICompTreeDebuggerTreeView(const KRUICompTreeDebuggerTreeView&) = delete;
    KRUICompTreeDebuggerTreeView& operator=(const KRUICompTreeDebuggerTreeView&) = delete;

    // The item of that live component, or null.
    KRUICompTreeDebuggerItem* findComponentItem(KRUIComponent* component);

    void onItemSelectionChanged() override;
    void onCurrentItemChanged(KRTreeViewItem* current, KRTreeViewItem* previous) override;
};
