#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRVec2i.h"
#include "framework/native/Qt/KRUIComponent_NO.h"

class KRTreeView;
class KRTreeViewItem;
class MyQTreeWidget;
class MyQTreeWidgetSlots;
class QIcon;
class QTreeWidgetItem;

// The native peer of a KRTreeView: a platform tree (MyQTreeWidget) rebuilt
// from the view's item model at every update, the two item trees linked both
// ways, one of two looks, the view's selection, expansion, current-item and
// edit requests carried to the platform tree, and the platform tree's signals
// reported to the view's hooks through a slot holder.
//
// The platform tree exists only while the view is attached under the root
// and really visible; every operation does nothing (or answers empty)
// without it, and item operations do nothing for items not shown yet.
class KRTreeView_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    // Without widget or slot holder (the class record's instance).
    KRTreeView_NO() = default;
    // Bound to the view, with a slot holder.
    explicit KRTreeView_NO(KRTreeView* treeView);
    // The same component; no widget, no slot holder.
    KRTreeView_NO(const KRTreeView_NO& other);
    ~KRTreeView_NO() override;

    // Builds or refills the platform tree from the model, or drops it.
    void update() override;
    // The platform tree forgets the view first, so that a tree outliving
    // its peer (deferred deletion) calls nobody.
    void destroyQtWidget(bool later) override;

    // Adds the platform items of the whole model (no clearing first).
    void updateTreeViewContent();
    // Column count, titles and widths, when the view has a column.
    void updateTreeViewColumns();
    // Pushes the item's texts, non-null icons and flags to its platform item.
    void onItemChanged(KRTreeViewItem* item);
    // Platform selection := dataIsSelected(), parents before children.
    void synchAllItems_dataIsSelected();
    void deselectAllItems();
    void selectItem(KRTreeViewItem* item, bool select);
    void setCurrentItem(KRTreeViewItem* item, int column);
    void expandItem(KRTreeViewItem* item, bool expand);
    void expandParents(KRTreeViewItem* item);
    void expandAll();
    void editItem(KRTreeViewItem* item, int column);
    // In the tree's viewport coordinates; null or -1 over nothing.
    KRTreeViewItem* itemAt(const KRVec2i& position);
    int columnAt(int x);
    // True while a drag is over the platform tree.
    bool isDragging();
    // The model items of the selected platform items, in the platform's
    // order (null for one whose model item is gone).
    KRArray<KRTreeViewItem*> getSelectedItems();
    // A new item shows from the next rebuild on.
    void onInsertNewItem(KRTreeViewItem*) {}
    void onImageListChanged() {}

    // From KRTreeViewItem when one of its values changes (nothing without a
    // platform item).
    static void onChangeItemText(KRTreeViewItem* item, int column, const KRStringW& text);
    static void onChangeItemIcon(KRTreeViewItem* item, int column, const QIcon* icon);
    static void onChangeItemFlags(KRTreeViewItem* item, int flags);

    KRTreeView* getTreeView() const;
    MyQTreeWidget* getTree() const;

private:
    void dropTree();
    MyQTreeWidget* createTree(QWidget* parent);
    void applyLook();

    MyQTreeWidgetSlots* m_slots = nullptr;
};

// From the model item's destructor: the platform item forgets it (it stays
// until the next rebuild). Answers that platform item.
QTreeWidgetItem* __deletingKRTreeViewItem_detachSysData(KRTreeViewItem* item);
