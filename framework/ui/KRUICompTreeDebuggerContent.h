#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/ui/layouts/KRFlowLayout.h"

class KREvent;
class KRKeyEvent;
class KRMouseEvent;
class KRSysListView;
class KRTreeView;
class KRTreeViewItem;
class KRUICompTreeDebuggerTreeView;

// What the debugger window shows: the component tree, the selected
// component's properties and its last mouse and key events side by side,
// the command buttons below. It is the column that the window holds as its
// child; the window is open while this content exists (one at a time: the
// latest built). The three pointers name components of its own subtree.
class KRUICompTreeDebuggerContent : public KRFlowLayout {
public:
    KRUICompTreeDebuggerContent() = default;
    KRUICompTreeDebuggerContent(const KRUICompTreeDebuggerContent&) = delete;
    KRUICompTreeDebuggerContent& operator=(const KRUICompTreeDebuggerContent&) = delete;
    // Clears the debugger's selection.
    ~KRUICompTreeDebuggerContent() override;

    // Builds the content into the window (its debug text and preferred size
    // too), makes the debugger's commands and buttons, fills the tree and
    // shows the selection; the content becomes the open window's.
    static KRUICompTreeDebuggerContent* buildInto(KRUIComponent& window);
    static KRUICompTreeDebuggerContent* getOpen() { return s_open; }

    KRUICompTreeDebuggerTreeView* getTreeView() const { return m_treeView; }
    KRSysListView* getEventsList() const { return m_eventsList; }
    KRSysListView* getPropertiesList() const { return m_propertiesList; }

    // With clear the tree is emptied first and rebuilt by the peer; the
    // selection stays.
    void fillTreeView(bool clear);
    // The selected component's item is selected, and its ancestors expanded
    // with expand; then its properties are shown.
    void showSelection(KRUIComponent* component, bool expand);
    // The items the tree reports: exactly one item of a live component
    // selects it, anything else selects none.
    void onTreeItemsTaken(const KRArray<KRTreeViewItem*>& items);
    // With no selection, nothing changes.
    void updateSelectedCompInfo();
    void updateLastMouseEventText(const KRMouseEvent& event, KRUIComponent* receiver);
    void updateLastKeyEventText(const KRKeyEvent& event, KRUIComponent* receiver);
    void setTimeStampText(const KREvent& event, KRUIComponent* receiver, int line);
    void setWinText(const KREvent& event, KRUIComponent* receiver, int line);

private:
    void build(KRUIComponent& window);
    KRFlowLayout* buildLists();
    KRFlowLayout* buildButtons();
    // The value, "Win" and "TimeStamp" cells of the line.
    void writeEventLine(const KREvent& event, KRUIComponent* receiver, int line, const KRStringC& value);

    static KRUICompTreeDebuggerContent* s_open;

    KRUICompTreeDebuggerTreeView* m_treeView = nullptr;
    KRSysListView* m_eventsList = nullptr;
    KRSysListView* m_propertiesList = nullptr;
    // The tree's own reports while the debugger changes its selection or
    // items are not the user's choice.
    bool m_changingTree = false;
};

// Appends the component's item to parent's (top level for null), the
// component as its user data, then its children's in order.
void addUICompInTreeView_Rec(KRTreeView* tree, KRUIComponent* component, KRTreeViewItem* parent);
