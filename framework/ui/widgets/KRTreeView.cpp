/*
 * Stores a tree of items and its columns, searches that model, and forwards what concerns the
 * visible control to a platform peer. The peer is reached through treePeer(), which goes by
 * getNativeObject() and so creates the peer on first use; even a query such as isDragging() can
 * therefore create it. The insertNewItem overloads that take texts build an item and end in the
 * one that takes an item pointer, which links it into the model before telling the peer. Column
 * edits and model searches do not involve the peer, except that updateItemFromTextValue passes on
 * the item it changed.
 */
#include "framework/ui/widgets/KRTreeView.h"

#include "framework/native/Qt/KRTreeView_NO.h"
#include "framework/ui/KRNativePeerFactory.h"

KR_TYPED_DEFINE(KRTreeView, KRWidget);

namespace {

// Where an insertion at index goes among count children.
long long insertionIndex(int index, long long count) { return index < 0 || index > count ? count : index; }

// Tests the item itself before its children, so a parent wins over a descendant with the same
// text. The column is checked for each item because items may hold different numbers of texts; one
// with too few is passed over, but its children are still searched.
KRTreeViewItem* findText(KRTreeViewItem* item, const KRStringW& text, int column) {
    if (column >= 0 && column < item->texts.size() && item->texts[column] == text) {
        return item;
    }
    for (KRTreeViewItem* child : item->children) {
        if (KRTreeViewItem* found = findText(child, text, column)) {
            return found;
        }
    }
    return nullptr;
}

// Compares plain pointers, so a null userData matches the first item that has none set, which is
// the root unless the root was given some.
KRTreeViewItem* findUserData(KRTreeViewItem* item, void* userData) {
    if (item->userData == userData) {
        return item;
    }
    for (KRTreeViewItem* child : item->children) {
        if (KRTreeViewItem* found = findUserData(child, userData)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

KRTreeView::KRTreeView() { rootItem.texts.push_back(KRStringW("root")); }

// The bases are virtual, so this class must pass the original to each of them itself; one left out
// would be default constructed instead of copied.
KRTreeView::KRTreeView(const KRTreeView& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      style(other.style),
      selectionMode(other.selectionMode),
      images(other.images),
      imageSize(other.imageSize),
      columns(other.columns) {
    // KRTreeViewItem cannot be copied, so the root's fields are taken one by one. Its children,
    // user data and platform link are left at their defaults: sharing the children would make both
    // views delete the same items.
    rootItem.texts = other.rootItem.texts;
    rootItem.icons = other.rootItem.icons;
    rootItem.itemFlags = other.rootItem.itemFlags;
}

// An item's destructor does not delete its children, so the items have to go here, before the
// rootItem member is destroyed.
KRTreeView::~KRTreeView() { clearTree(); }

KRUIComponent_NO* KRTreeView::getNativeObject() {
    if (KRUIComponent_NO* held = heldPeer()) {
        return held;
    }
    return adoptPeer(KRNativePeerFactory::current().createTreeViewPeer(this));
}

// Null when the factory's peer is not a tree peer, which is why the callers test the result before
// using it.
KRTreeView_NO* KRTreeView::treePeer() { return dynamic_cast<KRTreeView_NO*>(getNativeObject()); }

// The item must not already hang under another parent: it is not unlinked from there, and two
// child lists would then both delete it.
void KRTreeView::insertNewItem(KRTreeViewItem* item, KRTreeViewItem* parent, int index) {
    if (!item) {
        return;
    }
    KRTreeViewItem* under = parent ? parent : &rootItem;
    KRArray<KRTreeViewItem*>& siblings = under->children;
    // With three siblings, index 1 puts the item before the second one, while -1 and 5 both become
    // 3 and append.
    siblings.insert(siblings.begin() + insertionIndex(index, siblings.size()), item);
    item->parent = under;
    // The peer is told last, when the item's parent and its place among the siblings are already
    // set.
    if (KRTreeView_NO* peer = treePeer()) {
        peer->onInsertNewItem(item);
    }
}

KRTreeViewItem* KRTreeView::insertNewItem(const KRStringW& text, KRTreeViewItem* parent, int index) {
    KRArray<KRStringW> texts;
    texts.push_back(text);
    return insertNewItem(texts, parent, index);
}

KRTreeViewItem* KRTreeView::insertNewItem(const KRArray<KRStringW>& texts, KRTreeViewItem* parent, int index) {
    return insertNewItem(texts, KRArray<const QIcon*>(), parent, index);
}

KRTreeViewItem* KRTreeView::insertNewItem(const KRArray<KRStringW>& texts, const KRArray<const QIcon*>& icons,
                                          KRTreeViewItem* parent, int index) {
    auto* item = new KRTreeViewItem();
    item->init(texts, icons);
    insertNewItem(item, parent, index);
    return item;
}

KRTreeViewItem* KRTreeView::insertNewItem(const KRArray<KRStringW>& texts, const KRArray<const KRQIcon*>& icons,
                                          KRTreeViewItem* parent, int index) {
    auto* item = new KRTreeViewItem();
    item->init(texts, icons);
    insertNewItem(item, parent, index);
    return item;
}

// Swapping the list out first leaves the item without children while they are being deleted, so
// nothing reached through it during that time leads to a freed child. The recursion empties each
// child before deleting it.
void KRTreeView::deleteChildren(KRTreeViewItem& item) {
    KRArray<KRTreeViewItem*> children;
    children.swap(item.children);
    for (KRTreeViewItem* child : children) {
        deleteChildren(*child);
        delete child;
    }
}

void KRTreeView::clearTree() { deleteChildren(rootItem); }

void KRTreeView::addColumn(const Column& column, int index) {
    columns.insert(columns.begin() + insertionIndex(index, columns.size()), column);
}

void KRTreeView::addColumn(const KRStringW& title, int width, int index) {
    Column column;
    column.title = title;
    column.width = width;
    addColumn(column, index);
}

// The count is checked before reserve sees it: 8 passes through unchanged, -1 throws.
void KRTreeView::reserveColumns(int n) { columns.reserve(checkedCount(n)); }

int KRTreeView::getColumnWidthSum() const {
    int sum = 0;
    for (const Column& column : columns) {
        sum += column.width;
    }
    return sum;
}

int KRTreeView::getColumnWidth(int column) const {
    return column >= 0 && column < columns.size() ? columns[column].width : 0;
}

KRStringW KRTreeView::getColumnText(int column) const {
    return column >= 0 && column < columns.size() ? columns[column].title : KRStringW();
}

// The start item takes part in the search, so with a null start and column 0 the text "root" finds
// rootItem itself while it keeps its initial text.
KRTreeViewItem* KRTreeView::findItemFromText(const KRStringW& text, int column, KRTreeViewItem* start) {
    return findText(start ? start : &rootItem, text, column);
}

KRTreeViewItem* KRTreeView::findItemFromUserDataPtr(void* userData) { return findUserData(&rootItem, userData); }

// A null platformItem matches the first item that has no platform item, so callers should pass a
// real one.
KRTreeViewItem* KRTreeView::findItemFromSysData_Rec(KRTreeViewItem* start, void* platformItem) const {
    if (!start) {
        return nullptr;
    }
    if (static_cast<void*>(start->sysData) == platformItem) {
        return start;
    }
    for (KRTreeViewItem* child : start->children) {
        if (KRTreeViewItem* found = findItemFromSysData_Rec(child, platformItem)) {
            return found;
        }
    }
    return nullptr;
}

KRTreeViewItem* KRTreeView::updateItemFromTextValue(const KRArray<KRStringW>& texts, KRTreeViewItem* start,
                                                    int column) {
    // Checked here because texts[column] is the search key read next.
    if (column < 0 || column >= texts.size()) {
        return nullptr;
    }
    KRTreeViewItem* item = findItemFromText(texts[column], column, start);
    if (!item) {
        return nullptr;
    }
    // Replaces the texts of all columns, not just the one searched. Given {"a", "9"} and column 0,
    // the item whose first text is "a" ends up with exactly these two texts.
    item->texts = texts;
    if (KRTreeView_NO* peer = treePeer()) {
        peer->onItemChanged(item);
    }
    return item;
}

KRArray<KRTreeViewItem*> KRTreeView::getSelectedItems() {
    KRTreeView_NO* peer = treePeer();
    return peer ? peer->getSelectedItems() : KRArray<KRTreeViewItem*>();
}

void KRTreeView::deselectAllItems() {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->deselectAllItems();
    }
}

void KRTreeView::selectItem(KRTreeViewItem* item, bool select) {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->selectItem(item, select);
    }
}

void KRTreeView::setCurrentItem(KRTreeViewItem* item, int column) {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->setCurrentItem(item, column);
    }
}

void KRTreeView::synchAllItems_dataIsSelected() {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->synchAllItems_dataIsSelected();
    }
}

void KRTreeView::expandItem(KRTreeViewItem* item, bool expand) {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->expandItem(item, expand);
    }
}

void KRTreeView::expandParents(KRTreeViewItem* item) {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->expandParents(item);
    }
}

void KRTreeView::expandAll() {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->expandAll();
    }
}

// Expands the item before its descendants. Children without children of their own are skipped, as
// there is nothing to open below them, but the item passed in is expanded even if it is a leaf.
void KRTreeView::expandAllBelow(KRTreeViewItem* item) {
    if (!item) {
        return;
    }
    expandItem(item, true);
    for (KRTreeViewItem* child : item->children) {
        if (!child->children.empty()) {
            expandAllBelow(child);
        }
    }
}

void KRTreeView::editItem(KRTreeViewItem* item, int column) {
    if (KRTreeView_NO* peer = treePeer()) {
        peer->editItem(item, column);
    }
}

int KRTreeView::columnAt(int x) {
    KRTreeView_NO* peer = treePeer();
    return peer ? peer->columnAt(x) : -1;
}

KRTreeViewItem* KRTreeView::itemAt(const KRVec2i& position) {
    KRTreeView_NO* peer = treePeer();
    return peer ? peer->itemAt(position) : nullptr;
}

bool KRTreeView::isDragging() {
    KRTreeView_NO* peer = treePeer();
    return peer && peer->isDragging();
}

bool KRTreeView::canBeDrawnInWindow3D() const { return false; }
