/*
 * Holds one item's texts, icons and flags and passes edits on to the platform tree. The change
 * methods check the column, store the new value in the model and then call a static function of
 * KRTreeView_NO, while the init methods only fill the arrays. Selection and expansion are not
 * stored here but read from the platform item.
 */
#include "framework/ui/widgets/KRTreeViewItem.h"

#include "framework/native/Qt/KRTreeView_NO.h"
#include "framework/ui/widgets/KRQIcon.h"

#include <QTreeWidgetItem>

namespace {

// The platform item when it is in a platform tree.
const QTreeWidgetItem* shownItem(const QTreeWidgetItem* item) { return item && item->treeWidget() ? item : nullptr; }

}  // namespace

// The single empty text makes column 0 valid for changeText at once; the icons start empty, so
// changeIcon does nothing until init supplies some.
KRTreeViewItem::KRTreeViewItem() { texts.push_back(KRStringW()); }

// Runs in the destructor body, while the item's members are still alive for the detach to use.
KRTreeViewItem::~KRTreeViewItem() { __deletingKRTreeViewItem_detachSysData(this); }

bool KRTreeViewItem::dataIsSelected() const { return isSelected(); }

bool KRTreeViewItem::dataIsExpanded() const { return isExpanded(); }

bool KRTreeViewItem::isSelected() const {
    const QTreeWidgetItem* item = shownItem(sysData);
    return item && item->isSelected();
}

bool KRTreeViewItem::isExpanded() const {
    const QTreeWidgetItem* item = shownItem(sysData);
    return item && item->isExpanded();
}

void KRTreeViewItem::changeText(int column, const KRStringW& text) {
    if (column < 0 || column >= texts.size()) {
        return;
    }
    texts[column] = text;
    KRTreeView_NO::onChangeItemText(this, column, text);
}

void KRTreeViewItem::changeIcon(int column, const QIcon* icon) {
    if (column < 0 || column >= icons.size()) {
        return;
    }
    icons[column] = icon;
    KRTreeView_NO::onChangeItemIcon(this, column, icon);
}

void KRTreeViewItem::changeIcon(int column, const KRQIcon& icon) { changeIcon(column, icon.icon); }

const QIcon* KRTreeViewItem::getIconForColumn(int column) const {
    return column >= 0 && column < icons.size() ? icons[column] : nullptr;
}

void KRTreeViewItem::changeItemFlags(int flags) {
    if (flags == itemFlags) {
        return;
    }
    itemFlags = flags;
    KRTreeView_NO::onChangeItemFlags(this, flags);
}

// With the default 47, clearing kFlagEditable gives 47 & ~2 = 45. Setting a flag that is already
// set leaves the value equal, and changeItemFlags then stops early.
void KRTreeViewItem::changeOneItemFlag(int flag, bool on) {
    changeItemFlags(on ? (itemFlags | flag) : (itemFlags & ~flag));
}

void KRTreeViewItem::init(const KRArray<KRStringW>& newTexts, const KRArray<const QIcon*>& newIcons) {
    texts = newTexts;
    icons = newIcons;
}

void KRTreeViewItem::init(const KRArray<KRStringW>& newTexts, const KRArray<const KRQIcon*>& newIcons) {
    texts = newTexts;
    icons.clear();
    for (const KRQIcon* holder : newIcons) {
        // A null holder still takes up an entry, so later icons stay in their columns.
        icons.push_back(holder ? holder->icon : nullptr);
    }
}
