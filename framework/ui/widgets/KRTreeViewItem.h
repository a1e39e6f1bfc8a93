#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

class KRQIcon;
class QIcon;
class QTreeWidgetItem;

// One item of a KRTreeView's model: a text and an optional platform icon per
// column, platform item flags, the owner's user data and the ordered
// children (owned by the tree view, which deletes them in clearTree). While
// the tree view's peer shows it, `sysData` is the platform item that does,
// and the two point at each other: whichever goes first clears the other's
// link. Edits of a shown item reach its platform item at once.
class KRTreeViewItem {
public:
    static constexpr int kFlagSelectable = 1;
    static constexpr int kFlagEditable = 2;
    static constexpr int kFlagDragEnabled = 4;
    static constexpr int kFlagDropEnabled = 8;
    static constexpr int kFlagEnabled = 32;
    static constexpr int kDefaultFlags = 47;

    // One empty text, no icon, the default flags, no user data, no parent.
    KRTreeViewItem();
    KRTreeViewItem(const KRTreeViewItem&) = delete;
    KRTreeViewItem& operator=(const KRTreeViewItem&) = delete;
    // Unlinks the platform item; frees the item's own arrays, not its
    // children.
    virtual ~KRTreeViewItem();

    // The state a newly built platform item takes; by default the platform
    // item's own (false without one). A derived item answers from its data.
    virtual bool dataIsSelected() const;
    virtual bool dataIsExpanded() const;

    // Nothing for a column outside the texts (they never grow).
    void changeText(int column, const KRStringW& text);
    // Nothing for a column outside the icons; null clears the icon.
    void changeIcon(int column, const QIcon* icon);
    void changeIcon(int column, const KRQIcon& icon);
    // Null outside the icons.
    const QIcon* getIconForColumn(int column) const;
    // Stored and pushed only when they differ.
    void changeItemFlags(int flags);
    void changeOneItemFlag(int flag, bool on);
    bool isSelected() const;
    bool isExpanded() const;
    void init(const KRArray<KRStringW>& newTexts, const KRArray<const QIcon*>& newIcons);
    // A null holder gives no icon.
    void init(const KRArray<KRStringW>& newTexts, const KRArray<const KRQIcon*>& newIcons);

    KRArray<KRStringW> texts;
    // Not owned.
    KRArray<const QIcon*> icons;
    // -1 leaves the platform item's own flags.
    int itemFlags = kDefaultFlags;
    void* userData = nullptr;
    QTreeWidgetItem* sysData = nullptr;
    KRTreeViewItem* parent = nullptr;
    KRArray<KRTreeViewItem*> children;
};
