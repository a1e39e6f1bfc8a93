// The tree view's peer on Qt: the platform tree rebuilt from the model, its
// look, the view's requests and the tree's signals back to the view.

#include "framework/native/Qt/KRTreeView_NO.h"

#include "framework/core/KRStringW_Qt.h"
#include "framework/native/Qt/MyQTreeWidget.h"
#include "framework/native/Qt/MyQTreeWidgetItem.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/widgets/KRTreeView.h"

#include <QHeaderView>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QStringList>

// Mirrors a view's item model in a Qt tree and carries requests and signals between the two. An
// update drops the tree of a detached or hidden view; otherwise it creates or empties it, applies
// look and columns, and then makes one platform item per model item. Each pair is linked through
// sysData on the model side and m_item on the platform side. The way back to the view is the
// tree's m_treeView: once that is null, signals of a tree awaiting deletion reach no hook.
// Selection reports are also held back while the view's update is pending.
KR_TYPED_DEFINE_NAMED(KRTreeView_NO, "KRTreeView_NO_Qt", KRUIComponent_NO);

namespace {

// Null for no item, for an item that is in no tree yet, and for one in a tree of another class.
MyQTreeWidget* treeOf(QTreeWidgetItem* item) {
    return item ? dynamic_cast<MyQTreeWidget*>(item->treeWidget()) : nullptr;
}

}  // namespace

// Receives the platform tree's signals for one peer and calls the view's
// hooks; the slots marked so tell the key handling that the tree used the
// key.
class MyQTreeWidgetSlots : public QObject {
    Q_OBJECT

public:
    explicit MyQTreeWidgetSlots(KRTreeView_NO* peer) : m_peer(peer) {}
    // Only the selection slot goes through the peer, because its signal names no item. The other
    // slots find the view through the tree that sent the signal.
    KRTreeView_NO* m_peer;

public slots:
    // The view may get a null model item here and in the similar slots: a platform item whose
    // model item was deleted stays in the tree until the next rebuild.
    void itemPressedSlot(QTreeWidgetItem* item, int column) {
        if (KRTreeView* view = viewOf(item)) {
            view->onItemPressed(MyQTreeWidgetItem::modelItemOf(item), column);
        }
    }
    void itemClickedSlot(QTreeWidgetItem* item, int column) {
        if (KRTreeView* view = viewOf(item)) {
            view->onItemClicked(MyQTreeWidgetItem::modelItemOf(item), column);
        }
    }
    void itemDoubleClickedSlot(QTreeWidgetItem* item, int column) {
        if (KRTreeView* view = viewOf(item)) {
            view->onItemDoubleClicked(MyQTreeWidgetItem::modelItemOf(item), column);
        }
    }
    void itemEnteredSlot(QTreeWidgetItem* item, int column) {
        if (KRTreeView* view = viewOf(item)) {
            view->onItemEntered(MyQTreeWidgetItem::modelItemOf(item), column);
        }
    }
    void itemSelectionChangedSlot() {
        // Set before the tests below, so the key counts as used even when the report is held back.
        MyQTreeWidget::s_keyUsedByQTree = true;
        KRTreeView* view = m_peer ? m_peer->getTreeView() : nullptr;
        MyQTreeWidget* tree = m_peer ? m_peer->getTree() : nullptr;
        // Emptying and refilling the tree changes its selection too. While the pending flag is set
        // such changes are not the user's, and the view is not told.
        if (!view || !tree || !tree->m_treeView || view->hasFlag(KRUIComponent::kFlagPeerUpdatePending)) {
            return;
        }
        view->onItemSelectionChanged();
    }
    void itemActivatedSlot(QTreeWidgetItem* item, int column) {
        MyQTreeWidget::s_keyUsedByQTree = true;
        if (KRTreeView* view = viewOf(item)) {
            view->onItemActivated(MyQTreeWidgetItem::modelItemOf(item), column);
        }
    }
    // The end of an in-place edit (or any data change): a new text is
    // written back to the model before the view is told.
    void itemChangedSlot(QTreeWidgetItem* item, int column) {
        MyQTreeWidget::s_keyUsedByQTree = true;
        KRTreeView* view = viewOf(item);
        KRTreeViewItem* modelItem = MyQTreeWidgetItem::modelItemOf(item);
        // A platform item can have data in columns for which the model item holds no text; those
        // changes are left out, so texts is never indexed outside its range.
        if (!view || !modelItem || column < 0 || column >= modelItem->texts.size()) {
            return;
        }
        const KRStringW text = krFromQString(item->data(column, Qt::DisplayRole).toString());
        // The signal also comes for icon and flag changes and when pushItem() writes the model's
        // own text. The texts are then equal, and stopping here keeps a push from the model from
        // being reported as an edit.
        if (modelItem->texts[column] == text) {
            return;
        }
        // Stored before the hook runs, so the view already finds the new text in the model.
        modelItem->texts[column] = text;
        view->onItemChanged(modelItem, column);
    }
    void itemExpandedSlot(QTreeWidgetItem* item) {
        MyQTreeWidget::s_keyUsedByQTree = true;
        if (KRTreeView* view = viewOf(item)) {
            view->onItemExpanded(MyQTreeWidgetItem::modelItemOf(item));
        }
    }
    void itemCollapsedSlot(QTreeWidgetItem* item) {
        MyQTreeWidget::s_keyUsedByQTree = true;
        if (KRTreeView* view = viewOf(item)) {
            view->onItemCollapsed(MyQTreeWidgetItem::modelItemOf(item));
        }
    }
    void currentItemChangedSlot(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
        MyQTreeWidget::s_keyUsedByQTree = true;
        // The view is found through the new current item, so a change to no current item, as when
        // the tree is emptied, is not reported.
        if (KRTreeView* view = viewOf(current)) {
            view->onCurrentItemChanged(MyQTreeWidgetItem::modelItemOf(current),
                                       MyQTreeWidgetItem::modelItemOf(previous));
        }
    }
    void sectionResizedSlot(int index, int oldSize, int newSize) {
        // The sender is the header, not the tree; its parent is the tree.
        auto* tree = dynamic_cast<MyQTreeWidget*>(sender() ? sender()->parent() : nullptr);
        KRTreeView* view = tree ? tree->m_treeView : nullptr;
        if (!view) {
            return;
        }
        if (index >= 0 && index < view->columns.size()) {
            // Keeps the width the user dragged, because the next update() sets the columns from
            // these values again.
            view->columns[index].width = newSize;
        }
        view->onSectionResized(index, oldSize, newSize);
    }

private:
    // The view of the item's tree; null for no item or a tree let go.
    static KRTreeView* viewOf(QTreeWidgetItem* item) {
        MyQTreeWidget* tree = treeOf(item);
        return tree ? tree->m_treeView : nullptr;
    }
};

namespace {

// The alpha comes from the caller; the one held by the parameter is ignored.
QColor colorOf(const KRColorParamBase& param, int alpha) {
    const KRColor4ub c = param.getColor4ub();
    return QColor(c.r, c.g, c.b, alpha);
}

QString rgb(const QColor& c) { return QString::asprintf("rgb(%d,%d,%d)", c.red(), c.green(), c.blue()); }

QString rgba(const QColor& c) {
    return QString::asprintf("rgba(%d,%d,%d,%d)", c.red(), c.green(), c.blue(), c.alpha());
}

// Builds the sheet for the header cells; a text colour of 200, 200, 210 becomes "color :
// rgb(200,200,210);". The temporary byte arrays live until the end of the whole expression, so
// their pointers are still valid inside asprintf.
QString headerStyle(const QColor& text, const QColor& background) {
    return QString("QHeaderView::section { ") + QString::asprintf(" color : %s;", rgb(text).toUtf8().constData()) +
           QString::asprintf(" background-color : %s;", rgba(background).toUtf8().constData()) +
           QString::asprintf(" border : 1px solid %s;", rgba(QColor(70, 70, 70, 128)).toUtf8().constData()) +
           " padding-left : 2;" + " }";
}

// Sets the colour for both the active and the inactive window, so the tree does not change its
// look when the focus goes elsewhere. The disabled group keeps its colours.
void setRole(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

void setLookColors(QPalette& palette, const QColor& base, const QColor& highlight, const QColor& text) {
    setRole(palette, QPalette::Base, base);
    setRole(palette, QPalette::Window, base);
    setRole(palette, QPalette::Highlight, highlight);
    setRole(palette, QPalette::HighlightedText, QColor(0, 0, 0, 255));
    setRole(palette, QPalette::Text, text);
    setRole(palette, QPalette::WindowText, text);
}

// The index in texts and icons is the column. A null icon leaves the platform item's icon alone,
// and flags of -1 leave Qt's default flags in place.
void pushItem(QTreeWidgetItem& platform, const KRTreeViewItem& item) {
    for (long long c = 0; c < item.texts.size(); ++c) {
        platform.setText(static_cast<int>(c), krToQString(item.texts[c]));
    }
    for (long long c = 0; c < item.icons.size(); ++c) {
        if (item.icons[c]) {
            platform.setIcon(static_cast<int>(c), *item.icons[c]);
        }
    }
    if (item.itemFlags != -1) {
        platform.setFlags(Qt::ItemFlags(item.itemFlags));
    }
}

// Builds the item and everything below it, parents first, and links the model item to its platform
// item before going on to the children.
void addChildrenItemsToTree_Rec(KRTreeViewItem* item, QTreeWidgetItem* parent, QTreeWidget& tree) {
    auto* platform = new MyQTreeWidgetItem(parent, item);
    item->sysData = platform;
    pushItem(*platform, *item);
    // A child joins the tree through the parent given to its constructor; a top-level item has
    // none and must be added by hand.
    if (!parent) {
        tree.addTopLevelItem(platform);
    }
    for (KRTreeViewItem* child : item->children) {
        addChildrenItemsToTree_Rec(child, platform, tree);
    }
    // Selection and expansion come last, because Qt applies an expansion only to an item that is
    // already in a tree.
    platform->setSelected(item->dataIsSelected());
    platform->setExpanded(item->dataIsExpanded());
}

// Starts below the given item, since the view's root has no platform item of its own. An item
// without one is skipped, but its children are still visited.
void synchSelection_Rec(const KRTreeViewItem& item) {
    for (KRTreeViewItem* child : item.children) {
        if (child->sysData) {
            child->sysData->setSelected(child->dataIsSelected());
        }
        synchSelection_Rec(*child);
    }
}

// The platform item of a model item in this peer's tree.
QTreeWidgetItem* shown(const KRTreeViewItem* item, const MyQTreeWidget* tree) {
    if (!item || !tree || !item->sysData || item->sysData->treeWidget() != tree) {
        return nullptr;
    }
    return item->sysData;
}

// The same, when the tree has that column: a cell outside the columns would
// clear the current item instead of choosing one.
QTreeWidgetItem* shownCell(const KRTreeViewItem* item, int column, const MyQTreeWidget* tree) {
    // With two columns, 0 and 1 pass, while -1 and 2 give null.
    if (!tree || column < 0 || column >= tree->columnCount()) {
        return nullptr;
    }
    return shown(item, tree);
}

}  // namespace

KRTreeView_NO::KRTreeView_NO(KRTreeView* treeView)
    : KRUIComponent_NO(treeView), m_slots(new MyQTreeWidgetSlots(this)) {}

// KRTyped is a virtual base and has to be constructed here by the most derived class. The slot
// holder stays null through its default initializer, as each holder reports to the one peer it was
// made for.
KRTreeView_NO::KRTreeView_NO(const KRTreeView_NO& other) : KRTyped(other), KRUIComponent_NO(other) {}

// Cuts the link from tree to view here as well: once the base class destructor runs, a virtual
// call no longer reaches this class's destroyQtWidget().
KRTreeView_NO::~KRTreeView_NO() {
    if (MyQTreeWidget* tree = getTree()) {
        tree->m_treeView = nullptr;
    }
    if (m_slots) {
        m_slots->m_peer = nullptr;
    }
    delete m_slots;
    m_slots = nullptr;
}

KRTreeView* KRTreeView_NO::getTreeView() const { return dynamic_cast<KRTreeView*>(getComponent()); }

MyQTreeWidget* KRTreeView_NO::getTree() const { return dynamic_cast<MyQTreeWidget*>(getQtWidget()); }

void KRTreeView_NO::destroyQtWidget(bool later) {
    if (MyQTreeWidget* tree = getTree()) {
        tree->m_treeView = nullptr;
        // With later set the tree lives on for a while and would stay on screen until it is really
        // deleted.
        tree->hide();
    }
    KRUIComponent_NO::destroyQtWidget(later);
}

void KRTreeView_NO::dropTree() { destroyQtWidget(true); }

// Whenever there is a view, the pending flag is cleared last, after the tree has been filled or
// dropped, because the selection slot relies on it during the rebuild.
void KRTreeView_NO::update() {
    KRTreeView* view = getTreeView();
    if (!view) {
        dropTree();
        return;
    }
    // A hidden view loses its tree altogether. When it shows again, selection and expansion are
    // taken anew from the model's dataIsSelected() and dataIsExpanded().
    if (!view->hasFlag(KRUIComponent::kFlagAttachedToRoot) || !view->isReallyVisible()) {
        dropTree();
        view->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
        return;
    }
    KRVec2i offset;
    QWidget* parent = findParentWidget(offset);
    MyQTreeWidget* tree = getTree();
    const bool created = tree == nullptr;
    if (tree) {
        // Done only on a real change of parent, because setParent() hides the widget; setVisible()
        // at the end shows it again.
        if (tree->parentWidget() != parent) {
            tree->setParent(parent);
        }
        if (tree->model()->rowCount() > 0) {
            tree->clear();
        }
    } else {
        tree = createTree(parent);
    }
    tree->move(offset.x, offset.y);
    myResizeQtWidget(tree, view->getSize().width, view->getSize().height);
    applyLook();
    // The number is cast straight to Qt's enumeration, so the view must use Qt's values; -1 leaves
    // the tree's mode as it is.
    if (view->selectionMode != -1) {
        tree->setSelectionMode(static_cast<QAbstractItemView::SelectionMode>(view->selectionMode));
    }
    tree->setAcceptDrops(true);
    tree->setDragEnabled(true);
    // Limits dragged items to being moved inside this tree, not copied or taken elsewhere.
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    updateTreeViewColumns();
    // Connected once per tree: a tree is reused by later updates, and connecting each time would
    // call the slot twice after the second update and three times after the third. It comes after
    // the columns are set, so a new tree's first widths are not reported as resizes.
    if (created && tree->header()) {
        QObject::connect(tree->header(), SIGNAL(sectionResized(int, int, int)), m_slots,
                         SLOT(sectionResizedSlot(int, int, int)));
    }
    updateTreeViewContent();
    tree->setVisible(view->isVisible());
    view->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

// Creates the tree and connects its signals; update() calls it only when no tree exists, so each
// connection is made once. The view is set on the tree before any signal is connected, because the
// slots look it up there.
MyQTreeWidget* KRTreeView_NO::createTree(QWidget* parent) {
    auto* tree = new MyQTreeWidget(parent);
    tree->setFocusPolicy(Qt::ClickFocus);
    tree->setStyleSheet("border: 0px;");
    tree->m_treeView = getTreeView();
    setQtWidget(tree);
    // Qt emits itemEntered only with mouse tracking on; without it the view's onItemEntered()
    // would not follow the mouse.
    tree->setMouseTracking(true);
    QObject::connect(tree, SIGNAL(itemPressed(QTreeWidgetItem*, int)), m_slots,
                     SLOT(itemPressedSlot(QTreeWidgetItem*, int)));
    QObject::connect(tree, SIGNAL(itemClicked(QTreeWidgetItem*, int)), m_slots,
                     SLOT(itemClickedSlot(QTreeWidgetItem*, int)));
    QObject::connect(tree, SIGNAL(itemDoubleClicked(QTreeWidgetItem*, int)), m_slots,
                     SLOT(itemDoubleClickedSlot(QTreeWidgetItem*, int)));
    QObject::connect(tree, SIGNAL(itemEntered(QTreeWidgetItem*, int)), m_slots,
                     SLOT(itemEnteredSlot(QTreeWidgetItem*, int)));
    QObject::connect(tree, SIGNAL(itemExpanded(QTreeWidgetItem*)), m_slots, SLOT(itemExpandedSlot(QTreeWidgetItem*)));
    QObject::connect(tree, SIGNAL(itemCollapsed(QTreeWidgetItem*)), m_slots, SLOT(itemCollapsedSlot(QTreeWidgetItem*)));
    QObject::connect(tree, SIGNAL(itemActivated(QTreeWidgetItem*, int)), m_slots,
                     SLOT(itemActivatedSlot(QTreeWidgetItem*, int)));
    QObject::connect(tree, SIGNAL(itemChanged(QTreeWidgetItem*, int)), m_slots,
                     SLOT(itemChangedSlot(QTreeWidgetItem*, int)));
    QObject::connect(tree, SIGNAL(itemSelectionChanged()), m_slots, SLOT(itemSelectionChangedSlot()));
    QObject::connect(tree, SIGNAL(currentItemChanged(QTreeWidgetItem*, QTreeWidgetItem*)), m_slots,
                     SLOT(currentItemChangedSlot(QTreeWidgetItem*, QTreeWidgetItem*)));
    return tree;
}

// Needs both a tree and a view, which update() has ensured. A style other than 1 or 2 changes
// nothing.
void KRTreeView_NO::applyLook() {
    MyQTreeWidget* tree = getTree();
    const KRTreeView* view = getTreeView();
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    QPalette palette = tree->palette();
    if (view->style == 1) {
        // The first look takes its colours from the style manager; if one is missing, the tree
        // keeps the look it has.
        if (!style || !style->backColorParam || !style->textColors[0]) {
            return;
        }
        const QColor back = colorOf(*style->backColorParam, style->backColorParam->getAlpha());
        const QColor text = colorOf(*style->textColors[0], 255);
        setLookColors(palette, back, QColor(70, 120, 185, 255), text);
        tree->setPalette(palette);
        QColor opaqueBack = back;
        // The header gets an opaque background even where the tree's own is translucent.
        opaqueBack.setAlpha(255);
        tree->header()->setStyleSheet(headerStyle(text, opaqueBack));
        return;
    }
    if (view->style != 2) {
        return;
    }
    // The second look has fixed colours; the style's alpha only switches it. An alpha of 200 gives
    // a base alpha of 64, while 255, or no style at all, gives 255.
    const bool translucent = style && style->backColorParam && style->backColorParam->getAlpha() != 255;
    setLookColors(palette, QColor(50, 50, 50, translucent ? 64 : 255), QColor(255, 128, 0, 255),
                  QColor(200, 200, 210, 255));
    tree->setPalette(palette);
    tree->setStyleSheet(
        QString("QWidget { ") +
        QString::asprintf(" alternate-background-color : %s;", rgba(QColor(0, 0, 255, 1)).toUtf8().constData()) +
        " } ");
    const QColor headerText = translucent ? QColor(210, 212, 220) : QColor(200, 200, 210);
    tree->header()->setStyleSheet(headerStyle(headerText, QColor(50, 50, 50, 255)));
    if (translucent) {
        tree->setAttribute(Qt::WA_TranslucentBackground, true);
        tree->header()->setAttribute(Qt::WA_TranslucentBackground, true);
    }
}

void KRTreeView_NO::updateTreeViewContent() {
    MyQTreeWidget* tree = getTree();
    KRTreeView* view = getTreeView();
    if (!tree || !view) {
        return;
    }
    // The root item is not shown; its children become the top-level items. A second call without
    // clearing would show every item twice and leave sysData pointing at the newer platform items.
    for (KRTreeViewItem* item : view->rootItem.children) {
        addChildrenItemsToTree_Rec(item, nullptr, *tree);
    }
}

void KRTreeView_NO::updateTreeViewColumns() {
    MyQTreeWidget* tree = getTree();
    KRTreeView* view = getTreeView();
    if (!tree || !view || view->columns.empty()) {
        return;
    }
    // The columns must exist before they are given widths, so the count is set first. A view
    // without columns returns above and leaves the tree's own header.
    tree->setColumnCount(static_cast<int>(view->columns.size()));
    QStringList titles;
    for (const KRTreeView::Column& column : view->columns) {
        titles.append(krToQString(column.title));
    }
    tree->setHeaderLabels(titles);
    for (long long c = 0; c < view->columns.size(); ++c) {
        tree->setColumnWidth(static_cast<int>(c), view->columns[c].width);
    }
}

void KRTreeView_NO::onItemChanged(KRTreeViewItem* item) {
    if (QTreeWidgetItem* platform = shown(item, getTree())) {
        pushItem(*platform, *item);
    }
}

void KRTreeView_NO::synchAllItems_dataIsSelected() {
    KRTreeView* view = getTreeView();
    if (getTree() && view) {
        synchSelection_Rec(view->rootItem);
    }
}

// Changes only the platform tree, as selectItem() does; the model is not written here. The view
// hears of the change through the selection slot.
void KRTreeView_NO::deselectAllItems() {
    if (MyQTreeWidget* tree = getTree()) {
        tree->clearSelection();
    }
}

void KRTreeView_NO::selectItem(KRTreeViewItem* item, bool select) {
    if (QTreeWidgetItem* platform = shown(item, getTree())) {
        platform->setSelected(select);
    }
}

void KRTreeView_NO::setCurrentItem(KRTreeViewItem* item, int column) {
    if (QTreeWidgetItem* platform = shownCell(item, column, getTree())) {
        getTree()->setCurrentItem(platform, column);
    }
}

void KRTreeView_NO::expandItem(KRTreeViewItem* item, bool expand) {
    if (QTreeWidgetItem* platform = shown(item, getTree())) {
        platform->setExpanded(expand);
    }
}

// Walks upwards and leaves the item itself alone: for c inside b inside a, b is opened first and
// then a.
void KRTreeView_NO::expandParents(KRTreeViewItem* item) {
    QTreeWidgetItem* platform = shown(item, getTree());
    for (QTreeWidgetItem* at = platform ? platform->parent() : nullptr; at; at = at->parent()) {
        at->setExpanded(true);
    }
}

void KRTreeView_NO::expandAll() {
    if (MyQTreeWidget* tree = getTree()) {
        tree->expandAll();
    }
}

// Starts Qt's in-place editor, which needs an item whose flags allow editing. The result comes
// back later through itemChangedSlot().
void KRTreeView_NO::editItem(KRTreeViewItem* item, int column) {
    if (QTreeWidgetItem* platform = shownCell(item, column, getTree())) {
        getTree()->editItem(platform, column);
    }
}

KRTreeViewItem* KRTreeView_NO::itemAt(const KRVec2i& position) {
    MyQTreeWidget* tree = getTree();
    return tree ? MyQTreeWidgetItem::modelItemOf(tree->itemAt(position.x, position.y)) : nullptr;
}

int KRTreeView_NO::columnAt(int x) {
    MyQTreeWidget* tree = getTree();
    return tree ? tree->columnAt(x) : -1;
}

bool KRTreeView_NO::isDragging() {
    MyQTreeWidget* tree = getTree();
    return tree && tree->m_dragOver;
}

KRArray<KRTreeViewItem*> KRTreeView_NO::getSelectedItems() {
    KRArray<KRTreeViewItem*> items;
    if (MyQTreeWidget* tree = getTree()) {
        for (QTreeWidgetItem* platform : tree->selectedItems()) {
            items.push_back(MyQTreeWidgetItem::modelItemOf(platform));
        }
    }
    return items;
}

// Static, so it cannot check which peer's tree holds the item; sysData alone decides. The
// setText() raises the tree's change signal: if the model does not hold this text yet, the slot
// writes it there and tells the view, otherwise it stops.
void KRTreeView_NO::onChangeItemText(KRTreeViewItem* item, int column, const KRStringW& text) {
    if (item && item->sysData) {
        item->sysData->setText(column, krToQString(text));
    }
}

void KRTreeView_NO::onChangeItemIcon(KRTreeViewItem* item, int column, const QIcon* icon) {
    if (item && item->sysData) {
        // A null icon removes the one shown, unlike in pushItem(), where a null is skipped.
        item->sysData->setIcon(column, icon ? *icon : QIcon());
    }
}

void KRTreeView_NO::onChangeItemFlags(KRTreeViewItem* item, int flags) {
    if (item && item->sysData) {
        item->sysData->setFlags(Qt::ItemFlags(flags));
    }
}

// Cuts the link on both sides, so later signals from the platform item no longer lead to the
// deleted model item. The platform item itself is not deleted here. The answer is null for a null
// item or one that was not shown.
QTreeWidgetItem* __deletingKRTreeViewItem_detachSysData(KRTreeViewItem* item) {
    QTreeWidgetItem* platform = item ? item->sysData : nullptr;
    if (auto* mine = dynamic_cast<MyQTreeWidgetItem*>(platform)) {
        mine->m_item = nullptr;
    }
    if (item) {
        item->sysData = nullptr;
    }
    return platform;
}

#include "KRTreeView_NO_Qt.moc"
