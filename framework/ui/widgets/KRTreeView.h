#pragma once

#include "framework/app/KRImage.h"
#include "framework/app/KRPixSize.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/widgets/KRTreeViewItem.h"
#include "framework/ui/widgets/KRWidget.h"

class KRQIcon;
class KRTreeView_NO;

// A tree of items with one or more columns, shown in a platform tree
// control. The widget keeps the model (KRTreeViewItem, under the invisible
// `rootItem`); its peer (KRTreeView_NO) rebuilds the platform tree from it at
// every peer update and owns the control. Selection, expansion, the current
// item and in-place editing live in the control and are reached through the
// peer (nothing happens, or an empty answer, without one or for an item not
// shown yet); what the user does comes back as the virtual on... hooks.
//
// Structural edits (insertions, clearTree, columns, style, selection mode)
// show at the next peer update: owners call requestNativeObjectUpdate()
// after filling. The tree view owns every item below `rootItem` and deletes
// them in clearTree and when it is destroyed.
class KRTreeView : public virtual KRWidget {
    KR_TYPED_DECLARE();

    struct Column {
        KRStringW title;
        int width = 120;
    };

    // Look 1, platform selection mode, no columns, an empty root.
    KRTreeView();
    // Look, selection mode, images, image size, columns and the root's
    // texts, icons and flags; no items (they belong to the original).
    KRTreeView(const KRTreeView& other);
    // Deletes every item.
    ~KRTreeView() override;

    // ---- Model ----

    // Links the item (ownership passes to the view) under the parent (the
    // root for null) at the index (appended when negative or past the end).
    void insertNewItem(KRTreeViewItem* item, KRTreeViewItem* parent, int index);
    KRTreeViewItem* insertNewItem(const KRStringW& text, KRTreeViewItem* parent, int index);
    KRTreeViewItem* insertNewItem(const KRArray<KRStringW>& texts, KRTreeViewItem* parent, int index);
    KRTreeViewItem* insertNewItem(const KRArray<KRStringW>& texts, const KRArray<const QIcon*>& icons,
                                  KRTreeViewItem* parent, int index);
    KRTreeViewItem* insertNewItem(const KRArray<KRStringW>& texts, const KRArray<const KRQIcon*>& icons,
                                  KRTreeViewItem* parent, int index);
    // Deletes every item below the root (children first); the root stays.
    void clearTree();
    // Before the index when it is in range, else appended.
    void addColumn(const Column& column, int index);
    void addColumn(const KRStringW& title, int width, int index);
    // A negative count is refused with the container's length error.
    void reserveColumns(int n);
    void setImageSize(const KRPixSize& size) { imageSize = size; }
    const KRPixSize& getImageSize() const { return imageSize; }
    int getColumnWidthSum() const;
    // 0 or an empty text outside the columns.
    int getColumnWidth(int column) const;
    KRStringW getColumnText(int column) const;

    // Depth first in display order from the start item itself (the root for
    // null): the first whose text in the column equals text; null if none.
    KRTreeViewItem* findItemFromText(const KRStringW& text, int column, KRTreeViewItem* start);
    // The root when its user data matches, else the first item depth first.
    KRTreeViewItem* findItemFromUserDataPtr(void* userData);
    KRTreeViewItem* findItemFromSysData_Rec(KRTreeViewItem* start, void* platformItem) const;
    // Finds as findItemFromText with texts[column], replaces the item's texts
    // and pushes them to its platform item; null when none, also for a
    // column outside the texts given.
    KRTreeViewItem* updateItemFromTextValue(const KRArray<KRStringW>& texts, KRTreeViewItem* start, int column);

    // ---- Platform state, through the peer ----

    KRArray<KRTreeViewItem*> getSelectedItems();
    void deselectAllItems();
    void selectItem(KRTreeViewItem* item, bool select);
    // Nothing for a column the platform tree does not have (as editItem).
    void setCurrentItem(KRTreeViewItem* item, int column);
    void synchAllItems_dataIsSelected();
    void expandItem(KRTreeViewItem* item, bool expand);
    // Every ancestor, not the item itself.
    void expandParents(KRTreeViewItem* item);
    void expandAll();
    // The item and, depth first, every descendant that has children.
    void expandAllBelow(KRTreeViewItem* item);
    void editItem(KRTreeViewItem* item, int column);
    // In the platform viewport's coordinates: -1 or null when none.
    int columnAt(int x);
    KRTreeViewItem* itemAt(const KRVec2i& position);
    bool isDragging();

    // ---- Notifications from the platform tree (empty here) ----

    virtual void onItemEntered(KRTreeViewItem*, int) {}
    virtual void onItemPressed(KRTreeViewItem*, int) {}
    virtual void onItemClicked(KRTreeViewItem*, int) {}
    virtual void onItemDoubleClicked(KRTreeViewItem*, int) {}
    virtual void onItemSelectionChanged() {}
    virtual void onItemChanged(KRTreeViewItem*, int) {}
    virtual void onItemExpanded(KRTreeViewItem*) {}
    virtual void onItemCollapsed(KRTreeViewItem*) {}
    // The model items a drop moved, in selection order.
    virtual void onItemsDropped(const KRArray<KRTreeViewItem*>&) {}
    virtual void onCurrentItemChanged(KRTreeViewItem* /*current*/, KRTreeViewItem* /*previous*/) {}
    virtual void onItemActivated(KRTreeViewItem*, int) {}
    virtual void onSectionResized(int /*column*/, int /*oldSize*/, int /*newSize*/) {}
    // A platform control cannot be drawn inside a 3D window.
    bool canBeDrawnInWindow3D() const override;
    // The platform removes rows during a drag the tree itself started.
    virtual void QtBugDetected_removingRowDuringInternalDragAndDrop(KRTreeViewItem*) {}
    // The tree peer, made through the peer factory on first use and brought
    // up to date at once.
    KRUIComponent_NO* getNativeObject() override;

    // Read by the peer before it builds the platform tree: 1 the skin look,
    // 2 a dark look, other values the platform's.
    int style = 1;
    // -1 the platform's default, else 0 none, 1 single, 2 multi, 3 extended,
    // 4 contiguous.
    int selectionMode = -1;
    KRArray<KRImage> images;
    KRPixSize imageSize = KRPixSize(0, 0);
    KRArray<Column> columns;
    KRTreeViewItem rootItem;

private:
    KRTreeView_NO* treePeer();
    static void deleteChildren(KRTreeViewItem& item);
};
