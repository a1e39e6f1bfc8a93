/*
 * Builds the debugger window's content and keeps it current: a component tree, a property list and
 * an event list above rows of command buttons. buildInto registers the content as the open one,
 * then build makes the widgets, fills them and attaches them. fillTreeView and showSelection
 * change the tree with m_changingTree raised, so reports that reach onTreeItemsTaken meanwhile are
 * ignored. A user's choice goes through onTreeItemsTaken to the debugger's selection and on to the
 * property cells, while input events reach their cells through writeEventLine.
 */
#include "framework/ui/KRUICompTreeDebuggerContent.h"

#include "framework/app/KRCommand.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRUICompTreeDebuggerTreeView.h"
#include "framework/ui/KRUIComponentTreeDebugger.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/widgets/KRSysListView.h"

KRUICompTreeDebuggerContent* KRUICompTreeDebuggerContent::s_open = nullptr;

namespace {

using Debugger = KRUIComponentTreeDebugger;

constexpr int kColumnWidth = 120;

KRSysListView* newList(const char* debugString, const KRPixSize& preferred, std::initializer_list<const char*> titles) {
    auto* list = new KRSysListView();
    list->setDebugString(KRStringC(debugString));
    list->setKeySize(kKRKeySize_Preferred, preferred, true, true);
    for (const char* title : titles) {
        list->addColumn(KRStringW(title), kColumnWidth, -1);
    }
    return list;
}

// Lines of empty cells, one per column, whose first cells read the labels.
void addLabelledLines(KRSysListView& list, const char* const* labels, int count) {
    // The cell count comes from the list's columns, so the columns must be added before this runs.
    KRSysListView::Line line;
    line.cells.resize(list.getColumns().size());
    list.resizeLines(count, line);
    for (int i = 0; i < count; ++i) {
        list.setCellText(KRStringW(labels[i]), i, 0);
    }
}

// A null list is skipped, so events that arrive before the lists are built write nothing.
void setCell(KRSysListView* list, int line, int column, const KRStringC& text) {
    if (list) {
        list->setCellText(KRStringW(text), line, column);
    }
}

}  // namespace

KRUICompTreeDebuggerContent::~KRUICompTreeDebuggerContent() {
    // A newer content may have taken over s_open; destroying the older one must not clear that.
    if (s_open == this) {
        s_open = nullptr;
    }
    Debugger::changeSelection(nullptr);
}

KRUICompTreeDebuggerContent* KRUICompTreeDebuggerContent::buildInto(KRUIComponent& window) {
    KRAutoStartEndComponentTreeModif bracket;
    auto* content = new KRUICompTreeDebuggerContent();
    // Set before build, so that the tree view's hooks, which look up getOpen(), already find this
    // content while it is being filled.
    s_open = content;
    content->build(window);
    return content;
}

void KRUICompTreeDebuggerContent::build(KRUIComponent& window) {
    window.setDebugString(KRStringC("UICompDebuggerTopWin"));
    m_treeView = new KRUICompTreeDebuggerTreeView();
    m_treeView->setDebugString(KRStringC("TreeView_UICompDbg"));
    m_treeView->setKeySize(kKRKeySize_Preferred, KRPixSize(400, -1), true, true);
    m_treeView->setImageSize(KRPixSize(12, 12));
    // Without a column of its own the platform's tree heads it "1".
    m_treeView->addColumn(KRStringW("Component"), 380, -1);
    // The content joins the window only at the end of build, so this first fill does not list the
    // debugger's own widgets.
    fillTreeView(false);

    m_propertiesList = newList("ListView_Properties_UICompDbg", KRPixSize(250, 400), {"Prop", "Value"});
    addLabelledLines(*m_propertiesList, Debugger::s_propertyLabels, Debugger::kNumPropertyLines);
    m_eventsList = newList("ListView_Events_UICompDbg", KRPixSize(300, 400), {"Event", "Value", "Win", "TimeStamp"});
    addLabelledLines(*m_eventsList, Debugger::s_eventLabels, Debugger::kNumEventLines);

    // Must follow the making of the property list: updateSelectedCompInfo returns early without
    // it, and the selection's values would stay blank.
    if (KRUIComponent* selected = Debugger::getSelectedComponent()) {
        Debugger::selectComponent(selected, true);
    }

    // Orientation 1 stacks the children, lists above buttons; the rows inside use 0 to stand side
    // by side.
    setOrientation(1);
    setFlowLayoutMode(kKRFlowLayout_Proportional);
    addChild(buildLists(), -1);
    addChild(buildButtons(), -1);
    window.addChild(this, -1);
    window.setKeySize(kKRKeySize_Preferred, KRPixSize(800, 500), true, true);
}

// Needs the tree and both lists already made by build; the order of the calls below is their order
// from first to last in the row.
KRFlowLayout* KRUICompTreeDebuggerContent::buildLists() {
    auto* row = new KRFlowLayout();
    row->setDebugString(KRStringC("FlowLayout_UICompDbg1"));
    row->setOrientation(0);
    row->setFlowLayoutMode(kKRFlowLayout_UserResizable);
    row->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, -1), true, true);
    row->addChild(m_treeView, -1);
    row->addChild(m_propertiesList, -1);
    row->addChild(m_eventsList, -1);
    return row;
}

// The buttons in two rows, half of them each: in one row they are wider than
// a 640 pixel screen. The rows never grow taller than their buttons want.
// Their preferred height is already in screen pixels, so it is not scaled
// again.
KRFlowLayout* KRUICompTreeDebuggerContent::buildButtons() {
    auto* rows = new KRFlowLayout();
    rows->setDebugString(KRStringC("FlowLayout_UICompDbg2"));
    rows->setOrientation(1);
    rows->setFlowLayoutMode(kKRFlowLayout_Sequential);
    const KRArray<KRCommand*> commands = Debugger::s_debuggerObject.buildCommands();
    // Rounded up so that there are never more than two rows: 7 commands give 4 per row, hence rows
    // of 4 and 3, where 3 per row would start a third row at index 6. With no commands this is 0,
    // but the loop with the modulo does not run.
    const int perRow = (static_cast<int>(commands.size()) + 1) / 2;
    KRFlowLayout* row = nullptr;
    for (int i = 0; i < static_cast<int>(commands.size()); ++i) {
        if (i % perRow == 0) {
            row = new KRFlowLayout();
            row->setOrientation(0);
            row->setFlowLayoutMode(kKRFlowLayout_Sequential);
            rows->addChild(row, -1);
        }
        // A command that yields no widget still uses up its index, so its row just ends up with
        // one button fewer.
        if (KRUIComponent* button = KRUIServer::createWidget(commands[i])) {
            row->addChild(button, -1);
        }
    }
    // Measured only now because the preferred height depends on the buttons already being in their
    // rows.
    const int height = rows->getKeySize(kKRKeySize_Preferred).height;
    rows->setKeySize(kKRKeySize_Maximum, KRPixSize(-1, height), true, false);
    return rows;
}

void KRUICompTreeDebuggerContent::fillTreeView(bool clear) {
    if (!m_treeView) {
        return;
    }
    // The former value is put back at the end rather than false, so a fill made inside another
    // guarded change does not lower the guard too early.
    const bool wasChanging = m_changingTree;
    m_changingTree = true;
    if (clear) {
        m_treeView->clearTree();
    }
    // Without a manager or a root the tree stays empty. The root itself gets no item; its children
    // form the top level.
    KRUIComponent* root = KRUIComponentsMgr::s_mgr ? KRUIComponentsMgr::s_mgr->getRootComponent() : nullptr;
    for (int i = 0; root && i < root->getNumChildren(); ++i) {
        addUICompInTreeView_Rec(m_treeView, root->getChild(i), nullptr);
    }
    if (clear) {
        m_treeView->requestNativeObjectUpdate();
    }
    m_changingTree = wasChanging;
}

void KRUICompTreeDebuggerContent::showSelection(KRUIComponent* component, bool expand) {
    if (!m_treeView) {
        return;
    }
    const bool wasChanging = m_changingTree;
    m_changingTree = true;
    // Deselecting first means that a component with no item, such as null or one created since the
    // last fill, leaves nothing selected in the tree.
    m_treeView->deselectAllItems();
    if (KRUICompTreeDebuggerItem* item = m_treeView->findComponentItem(component)) {
        m_treeView->selectItem(item, true);
        if (expand) {
            m_treeView->expandParents(item);
        }
    }
    m_changingTree = wasChanging;
    updateSelectedCompInfo();
}

void KRUICompTreeDebuggerContent::onTreeItemsTaken(const KRArray<KRTreeViewItem*>& items) {
    if (m_changingTree) {
        return;
    }
    KRUIComponent* candidate = nullptr;
    // An item whose component has gone returns null here, so choosing it clears the selection
    // instead of naming a dead component.
    if (items.size() == 1) {
        if (const auto* item = dynamic_cast<const KRUICompTreeDebuggerItem*>(items[0])) {
            candidate = item->getComponent();
        }
    }
    if (candidate != Debugger::getSelectedComponent()) {
        Debugger::changeSelection(candidate);
    }
    // Runs even when the selection is unchanged, so choosing the same item again refreshes its
    // property values.
    updateSelectedCompInfo();
}

void KRUICompTreeDebuggerContent::updateSelectedCompInfo() {
    KRUIComponent* selected = Debugger::getSelectedComponent();
    if (!selected || !m_propertiesList) {
        return;
    }
    // The line number picks both the label written by addLabelledLines and the value here, so
    // s_propertyLabels and propertyValue must keep the same order.
    for (int line = 0; line < Debugger::kNumPropertyLines; ++line) {
        setCell(m_propertiesList, line, 1, Debugger::propertyValue(*selected, line));
    }
}

void KRUICompTreeDebuggerContent::updateLastMouseEventText(const KRMouseEvent& event, KRUIComponent* receiver) {
    int line = -1;
    KRStringC value;
    // The debugger picks the line for this event and formats its value; when it returns false, the
    // lines keep what they last showed.
    if (Debugger::mouseEventLine(event, line, value)) {
        writeEventLine(event, receiver, line, value);
    }
}

void KRUICompTreeDebuggerContent::updateLastKeyEventText(const KRKeyEvent& event, KRUIComponent* receiver) {
    int line = -1;
    KRStringC value;
    if (Debugger::keyEventLine(event, line, value)) {
        writeEventLine(event, receiver, line, value);
    }
}

void KRUICompTreeDebuggerContent::writeEventLine(const KREvent& event, KRUIComponent* receiver, int line,
                                                 const KRStringC& value) {
    // The columns follow the titles given in build: 0 keeps the label, 1 is the value, 2 the
    // window and 3 the time stamp.
    setCell(m_eventsList, line, 1, value);
    setTimeStampText(event, receiver, line);
    setWinText(event, receiver, line);
}

void KRUICompTreeDebuggerContent::setTimeStampText(const KREvent& event, KRUIComponent*, int line) {
    setCell(m_eventsList, line, 3, Debugger::timeStampText(event));
}

void KRUICompTreeDebuggerContent::setWinText(const KREvent&, KRUIComponent* receiver, int line) {
    setCell(m_eventsList, line, 2, Debugger::winText(receiver));
}

void addUICompInTreeView_Rec(KRTreeView* tree, KRUIComponent* component, KRTreeViewItem* parent) {
    if (!tree || !component) {
        return;
    }
    auto* item = new KRUICompTreeDebuggerItem(component);
    // The text is taken once, at the fill; later changes to the component show only after the tree
    // is filled again.
    item->texts[0] = KRStringW(KRUIComponentTreeDebugger::itemText(*component));
    // The item is inserted before the recursion because the children's items name it as their
    // parent.
    tree->insertNewItem(item, parent, -1);
    for (int i = 0; i < component->getNumChildren(); ++i) {
        addUICompInTreeView_Rec(tree, component->getChild(i), item);
    }
}
