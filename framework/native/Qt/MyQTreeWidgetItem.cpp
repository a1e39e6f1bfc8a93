#include "framework/native/Qt/MyQTreeWidgetItem.h"

#include "framework/ui/widgets/KRTreeViewItem.h"

MyQTreeWidgetItem::MyQTreeWidgetItem(QTreeWidgetItem* parent, KRTreeViewItem* item)
    : QTreeWidgetItem(parent, QTreeWidgetItem::Type), m_item(item) {}

MyQTreeWidgetItem::~MyQTreeWidgetItem() {
    if (m_item && m_item->sysData == this) {
        m_item->sysData = nullptr;
    }
    m_item = nullptr;
}

KRTreeViewItem* MyQTreeWidgetItem::modelItemOf(QTreeWidgetItem* item) {
    auto* mine = dynamic_cast<MyQTreeWidgetItem*>(item);
    return mine ? mine->m_item : nullptr;
}
