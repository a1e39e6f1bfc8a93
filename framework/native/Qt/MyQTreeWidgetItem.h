#pragma once

#include <QTreeWidgetItem>

class KRTreeViewItem;

// A platform tree item with its model item. Whichever of the two goes first
// clears the other's link.
class MyQTreeWidgetItem : public QTreeWidgetItem {
public:
    // Appended to the parent's children (a loose item for null).
    MyQTreeWidgetItem(QTreeWidgetItem* parent, KRTreeViewItem* item);
    ~MyQTreeWidgetItem() override;

    KRTreeViewItem* m_item;

    // The model item of any platform item; null for none or for an item of
    // another kind.
    static KRTreeViewItem* modelItemOf(QTreeWidgetItem* item);
};
