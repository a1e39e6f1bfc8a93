// The tree view's model on its own, then on a real platform tree
// (display-less platform): the rebuild, the notifications, item drag and
// drop, and the keys the tree keeps.

#include "KRWidgetPeerTestEnv.h"
#include "framework/native/Qt/KRTreeView_NO.h"
#include "framework/native/Qt/MyQTreeWidget.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/widgets/KRQIcon.h"
#include "framework/ui/widgets/KRTreeView.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

KRStringW W(const char* text) { return KRStringW(text); }

// The texts of column 0 of the children, joined by spaces.
std::string childTexts(const KRTreeViewItem& item) {
    // The separator is added only once out holds text, so "a" and "b" give "a b". Each child needs
    // a text in column 0, as it is read without a check.
    std::string out;
    for (const KRTreeViewItem* child : item.children) {
        out += (out.empty() ? "" : " ") + child->texts[0].toUtf8();
    }
    return out;
}

// A null item stands for the top level, because a QTreeWidget keeps its top-level items apart from
// any visible parent. The result has the format of childTexts, so model and platform can be
// compared directly.
std::string platformChildTexts(QTreeWidgetItem* item, QTreeWidget& tree) {
    std::string out;
    const int n = item ? item->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* child = item ? item->child(i) : tree.topLevelItem(i);
        out += (out.empty() ? "" : " ") + child->text(0).toStdString();
    }
    return out;
}

// Raised and lowered by CountedItem alone. A test that reads it sets it to 0 before creating its
// items.
int g_itemsAlive = 0;

// An item that carries its own state: selected as the constructor was told, and expanded in every
// case. A rebuild of the platform tree takes this state over, unlike that of plain items.
class CountedItem : public KRTreeViewItem {
public:
    explicit CountedItem(bool selected = false) : m_selected(selected) { ++g_itemsAlive; }
    ~CountedItem() override { --g_itemsAlive; }
    bool dataIsSelected() const override { return m_selected; }
    bool dataIsExpanded() const override { return true; }

private:
    bool m_selected;
};

class KRTreeViewModel : public KRUITest {};

TEST_F(KRTreeViewModel, InsertionsFindsAndFlags) {
    KRCountedPtr<KRTreeView> view(new KRTreeView());
    // The root takes part in the searches, with "root" as its text in column 1, so a search can
    // answer the root instead of an inserted item. A null user data pointer finds it too.
    EXPECT_EQ(view->findItemFromText(KRStringW(), 0, nullptr), &view->rootItem);
    EXPECT_EQ(view->findItemFromText(W("root"), 1, nullptr), &view->rootItem);
    EXPECT_EQ(view->findItemFromUserDataPtr(nullptr), &view->rootItem);

    // A position of -1 or past the end appends. The list grows as b, then b d, then b d e (99 is
    // past the end), then a b d e, then a b c d e.
    KRTreeViewItem* b = view->insertNewItem(W("b"), nullptr, -1);
    view->insertNewItem(W("d"), nullptr, 1);
    view->insertNewItem(W("e"), nullptr, 99);
    view->insertNewItem(W("a"), nullptr, 0);
    view->insertNewItem(W("c"), nullptr, 2);
    EXPECT_EQ(childTexts(view->rootItem), "a b c d e");
    // With a parent given the item goes below it; a null parent, as for b, means the root.
    KRTreeViewItem* child = view->insertNewItem(W("b1"), b, -1);
    EXPECT_EQ(child->parent, b);
    EXPECT_EQ(b->parent, &view->rootItem);
    int tag = 0;
    child->userData = &tag;
    EXPECT_EQ(view->findItemFromUserDataPtr(&tag), child);
    EXPECT_EQ(view->findItemFromText(W("b1"), 0, nullptr), child);
    // Only the column asked for is compared, and an item with too few texts simply does not match.
    EXPECT_EQ(view->findItemFromText(W("b1"), 1, nullptr), nullptr);

    EXPECT_EQ(child->icons.size(), 0);
    // Clearing an icon on an item that has none is harmless. The cast names the QIcon overload, as
    // changeIcon also takes a KRQIcon.
    child->changeIcon(0, static_cast<const QIcon*>(nullptr));
    EXPECT_EQ(child->getIconForColumn(0), nullptr);
    // A column the item has no text for is ignored; the texts do not grow to reach it.
    child->changeText(3, W("x"));
    EXPECT_EQ(child->texts.size(), 1);
    child->changeOneItemFlag(KRTreeViewItem::kFlagEditable, false);
    // The default flags are 47 (1 + 2 + 4 + 8 + 32 in Qt's item flags); without the editable bit,
    // 2, they are 45.
    EXPECT_EQ(child->itemFlags, 45);

    KRArray<KRStringW> texts;
    texts.push_back(W("b1"));
    texts.push_back(W("second"));
    // The item is found by comparing texts[0] with column 0, then takes the whole array. Here the
    // texts do grow, from one to two, unlike with changeText.
    EXPECT_EQ(view->updateItemFromTextValue(texts, nullptr, 0), child);
    EXPECT_EQ(child->texts[1], W("second"));

    // Columns follow the same position rule as items: B, then A before it, then C appended since 7
    // is past the end. The widths are 40, 50 and 30, 120 in all, and a missing column counts as 0
    // wide.
    view->addColumn(W("B"), 50, -1);
    view->addColumn(W("A"), 40, 0);
    view->addColumn(W("C"), 30, 7);
    EXPECT_EQ(view->getColumnText(0), W("A"));
    EXPECT_EQ(view->getColumnWidth(2), 30);
    EXPECT_EQ(view->getColumnWidth(3), 0);
    EXPECT_EQ(view->getColumnWidthSum(), 120);

    view->clearTree();
    // Clearing an empty tree must also work. The root is part of the view, so it survives with its
    // two texts.
    view->clearTree();
    EXPECT_TRUE(view->rootItem.children.empty());
    ASSERT_EQ(view->rootItem.texts.size(), 2);
    EXPECT_EQ(view->rootItem.texts[1], W("root"));
}

TEST_F(KRTreeViewModel, TheViewReleasesEveryItem) {
    g_itemsAlive = 0;
    {
        KRCountedPtr<KRTreeView> view(new KRTreeView());
        // Created with a bare new and handed over: the view owns inserted items. When its last
        // reference goes, it deletes the nested child as well as the two top-level items, and the
        // count falls from 3 to 0.
        auto* parent = new CountedItem();
        view->insertNewItem(parent, nullptr, -1);
        view->insertNewItem(new CountedItem(), parent, -1);
        view->insertNewItem(new CountedItem(), nullptr, -1);
        EXPECT_EQ(g_itemsAlive, 3);
        // Nothing is shown without an attached view.
        EXPECT_TRUE(view->getSelectedItems().empty());
        EXPECT_EQ(view->itemAt(KRVec2i(1, 1)), nullptr);
    }
    EXPECT_EQ(g_itemsAlive, 0);
}

// A view that records its notifications.
class RecordingTreeView : public KRTreeView {
public:
    std::vector<std::string> log;
    KRArray<KRTreeViewItem*> dropped;
    // Stays -1 until a section is resized.
    int widthSeenAtResize = -1;

    void onItemSelectionChanged() override { log.push_back("selection"); }
    void onItemExpanded(KRTreeViewItem* item) override { log.push_back("expanded:" + item->texts[0].toUtf8()); }
    void onItemCollapsed(KRTreeViewItem* item) override { log.push_back("collapsed:" + item->texts[0].toUtf8()); }
    // The text is read from the model, so the record shows that the model held the new text before
    // the view was told.
    void onItemChanged(KRTreeViewItem* item, int column) override {
        log.push_back("changed:" + item->texts[column].toUtf8());
    }
    void onItemsDropped(const KRArray<KRTreeViewItem*>& items) override {
        dropped = items;
        log.push_back("dropped");
    }
    // There may be no current item; that is logged as "?" instead of reading texts through null.
    void onCurrentItemChanged(KRTreeViewItem* current, KRTreeViewItem*) override {
        log.push_back("current:" + (current ? current->texts[0].toUtf8() : std::string("?")));
    }
    // The stored width is read during the call, which shows whether the model was updated before
    // the notification and not merely by the end of the test.
    void onSectionResized(int column, int, int newSize) override {
        widthSeenAtResize = columns[column].width;
        log.push_back("resized:" + std::to_string(newSize));
    }
    // Only the press is logged, so a key click, which is a press and a release, counts once.
    void onKeyEvent(KRKeyEvent& event) override {
        if (event.getKeyEventType() == kKRKeyEvent_Down) {
            log.push_back("key");
        }
    }
};

class KRTreeViewQt : public KRWidgetPeerTest {
protected:
    // Builds the model a (a1, a2), b, c without attaching the view, so that a test can still
    // change it before the first build. The item pointers are borrowed from the view and dangle
    // once the tree is cleared.
    void SetUp() override {
        KRWidgetPeerTest::SetUp();
        view = new RecordingTreeView();
        view->addColumn(W("Name"), 150, -1);
        view->addColumn(W("Kind"), 80, -1);
        a = view->insertNewItem(W("a"), nullptr, -1);
        a1 = view->insertNewItem(W("a1"), a, -1);
        a2 = view->insertNewItem(W("a2"), a, -1);
        b = view->insertNewItem(W("b"), nullptr, -1);
        c = view->insertNewItem(W("c"), nullptr, -1);
    }
    void TearDown() override {
        // The view is detached while it and the base fixture's frame still exist; only then is its
        // reference dropped.
        detach(*view);
        view = nullptr;
        KRWidgetPeerTest::TearDown();
    }

    // Null when the view has no platform tree, since dynamic_cast passes null through.
    MyQTreeWidget* tree() { return dynamic_cast<MyQTreeWidget*>(widgetOf(*view)); }

    // A drag from outside the tree's own drag (the display-less platform
    // runs no real one): the mouse moves to the target, a drag enters and
    // moves there (the tree computes its drop indicator as in a drag), then
    // the drop, or the leave when the tree refused the drag. Answers
    // whether the drop was accepted.
    bool dragAndDrop(QPoint at) {
        // In InternalMove mode Qt ignores drags whose source is not the tree itself, and these
        // events have no source. DragDrop lets them in.
        tree()->setDragDropMode(QAbstractItemView::DragDrop);
        QTest::mouseMove(tree()->viewport(), at);
        // Holds the platform's selection at this moment, so the items to drag must be selected
        // before the call. The caller owns the result, which has to live until the last event was
        // sent.
        QMimeData* mime = tree()->model()->mimeData(tree()->selectionModel()->selectedIndexes());
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree()->viewport(), &move);
        // A drag counts as running from its enter event, even if the tree refused it.
        EXPECT_TRUE(view->isDragging());
        bool accepted = false;
        // As in a real drag, a target that refused the enter gets no drop but a leave. Either one
        // must end the drag, which the check below relies on.
        if (enter.isAccepted()) {
            QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(tree()->viewport(), &drop);
            accepted = drop.isAccepted();
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(tree()->viewport(), &leave);
        }
        EXPECT_FALSE(view->isDragging());
        delete mime;
        return accepted;
    }
    // In viewport coordinates, as dragAndDrop expects. The item must have been part of the last
    // rebuild, otherwise it has no platform item to ask about.
    QRect rectOf(KRTreeViewItem* item) { return tree()->visualItemRect(item->sysData); }
    // An in-place editor is open (closed ones are deleted first).
    bool editorOpen() {
        // Qt removes a closed editor with a deferred delete, so without this step findChild could
        // still find one that is already closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tree()->viewport()->findChild<QLineEdit*>() != nullptr;
    }
    // Adds to the selection one by one; several items need selectionMode 3, Qt's extended
    // selection.
    void select(std::initializer_list<KRTreeViewItem*> items) {
        for (KRTreeViewItem* item : items) {
            view->selectItem(item, true);
        }
    }

    KRCountedPtr<RecordingTreeView> view;
    KRTreeViewItem* a = nullptr;
    KRTreeViewItem* a1 = nullptr;
    KRTreeViewItem* a2 = nullptr;
    KRTreeViewItem* b = nullptr;
    KRTreeViewItem* c = nullptr;
};

TEST_F(KRTreeViewQt, TheRebuildShowsTheModelWhileTheViewIsShown) {
    // A hidden view gets no platform tree when attached and is not left with an update pending, so
    // the test asks for one itself after showing it.
    view->setVisible(false);
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    EXPECT_EQ(tree(), nullptr);
    EXPECT_FALSE(view->hasFlag(KRUIComponent::kFlagPeerUpdatePending));
    view->setVisible(true);
    view->requestNativeObjectUpdate();
    view->updateNOIfNeeded();
    ASSERT_NE(tree(), nullptr);
    EXPECT_EQ(tree()->parentWidget(), widgetOf(frame()));
    EXPECT_EQ(tree()->pos(), QPoint(5, 6));
    EXPECT_EQ(tree()->columnCount(), 2);
    EXPECT_EQ(tree()->headerItem()->text(1), QString("Kind"));
    EXPECT_EQ(tree()->columnWidth(0), 150);
    EXPECT_EQ(platformChildTexts(nullptr, *tree()), "a b c");
    EXPECT_EQ(platformChildTexts(a->sysData, *tree()), "a1 a2");
    EXPECT_EQ(a1->sysData->parent(), a->sysData);
    // 47 is 1 + 2 + 4 + 8 + 32: selectable, editable, draggable, a drop target and enabled, but
    // without Qt's user-checkable bit, 16.
    EXPECT_EQ(static_cast<int>(a->sysData->flags()), 47);
    EXPECT_EQ(tree()->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(a->isExpanded());

    // A later insertion shows only from the next rebuild; the rebuild takes
    // the state of items that carry their own, and reports no selection.
    auto* own = new CountedItem(true);
    own->texts[0] = W("own");
    view->insertNewItem(own, b, -1);
    // The item has no platform item yet, so this call has no effect. It is the rebuild that
    // selects it, from dataIsSelected().
    view->selectItem(own, true);
    EXPECT_EQ(own->sysData, nullptr);
    view->log.clear();
    view->requestNativeObjectUpdate();
    view->updateNOIfNeeded();
    EXPECT_TRUE(own->isSelected());
    // Selection restored by a rebuild is not a user's change and must not be reported as one.
    EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "selection"), 0);
    ASSERT_EQ(view->getSelectedItems().size(), 1);
    EXPECT_EQ(view->getSelectedItems()[0], own);
    // This point lies below the last row, within the tree but on no item.
    EXPECT_EQ(view->itemAt(KRVec2i(5, 190)), nullptr);
    EXPECT_EQ(view->itemAt(KRVec2i(rectOf(b).center().x(), rectOf(b).center().y())), b);
}

TEST_F(KRTreeViewQt, EditsComeBackOnlyWhenTheTextChanged) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    view->log.clear();
    // Setting the same text is no change, and column 5 does not exist in the model, so neither is
    // reported.
    a->sysData->setText(0, "a");
    a->sysData->setText(5, "beyond");
    // A change that starts in the model reaches the platform but is not echoed back as an edit;
    // only the platform's own change below is.
    a->changeText(0, W("from the model"));
    EXPECT_TRUE(view->log.empty());
    EXPECT_EQ(a->sysData->text(0), QString("from the model"));
    a->sysData->setText(0, "renamed");
    ASSERT_EQ(view->log.size(), 1u);
    EXPECT_EQ(view->log[0], "changed:renamed");
    EXPECT_EQ(a->texts[0], W("renamed"));
    // Replaces the whole set of flags, where changeOneItemFlag touches a single one: 1 | 32 = 33,
    // selectable and enabled.
    a->changeItemFlags(1 | 32);
    EXPECT_EQ(static_cast<int>(a->sysData->flags()), 33);
}

TEST_F(KRTreeViewQt, AResizedSectionIsStoredBeforeTheViewIsTold) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    // Repeated rebuilds must not add up: if each one connected the header again, the single resize
    // below would be reported more than once.
    for (int i = 0; i < 3; ++i) {
        view->requestNativeObjectUpdate();
        view->updateNOIfNeeded();
    }
    view->log.clear();
    tree()->header()->resizeSection(0, 77);
    EXPECT_EQ(view->columns[0].width, 77);
    EXPECT_EQ(view->widthSeenAtResize, 77);
    EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "resized:77"), 1);
}

TEST_F(KRTreeViewQt, DroppingOnAnItemAppendsTheMovedItemsAsItsChildren) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    // Set after attaching, so it takes a rebuild to reach the platform tree.
    view->selectionMode = 3;
    view->requestNativeObjectUpdate();
    view->updateNOIfNeeded();
    view->expandAll();
    select({a2, c});
    view->log.clear();
    // The middle of a row means "on the item", so both items become children of b, although a2
    // comes from below a and c from the top level.
    dragAndDrop(rectOf(b).center());
    EXPECT_EQ(childTexts(view->rootItem), "a b");
    EXPECT_EQ(childTexts(*b), "a2 c");
    EXPECT_EQ(childTexts(*a), "a1");
    EXPECT_EQ(c->parent, b);
    // The test asks for no rebuild after the drop, yet the platform tree must already match the
    // model.
    EXPECT_EQ(platformChildTexts(nullptr, *tree()), "a b");
    EXPECT_EQ(platformChildTexts(b->sysData, *tree()), "a2 c");
    ASSERT_EQ(view->dropped.size(), 2);
    EXPECT_EQ(view->dropped[0], a2);
    EXPECT_EQ(view->dropped[1], c);
}

TEST_F(KRTreeViewQt, AParentMovesWithItsSelectedChildrenAboveAndBelow) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    view->selectionMode = 3;
    view->requestNativeObjectUpdate();
    view->updateNOIfNeeded();
    view->expandAll();
    // a1 is selected along with its parent. It must travel inside a, not as an item of its own, so
    // a keeps both children and only a is reported as dropped.
    select({a, a1});
    // Close to the lower edge Qt takes the drop as "below the item", so a lands behind c at the
    // top level: a b c becomes b c a.
    dragAndDrop(QPoint(rectOf(c).center().x(), rectOf(c).bottom() - 1));
    EXPECT_EQ(childTexts(view->rootItem), "b c a");
    EXPECT_EQ(childTexts(*a), "a1 a2");
    ASSERT_EQ(view->dropped.size(), 1);
    EXPECT_EQ(view->dropped[0], a);
    EXPECT_EQ(platformChildTexts(nullptr, *tree()), "b c a");

    view->deselectAllItems();
    select({c});
    // Close to the upper edge means "above the item": c goes before b, giving c b a, and does not
    // become b's child.
    dragAndDrop(QPoint(rectOf(b).center().x(), rectOf(b).top() + 1));
    EXPECT_EQ(childTexts(view->rootItem), "c b a");
    EXPECT_EQ(c->parent, &view->rootItem);
}

TEST_F(KRTreeViewQt, ADropOnNothingOrOnAGoneModelItemMovesNothing) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    select({c});
    view->log.clear();
    EXPECT_FALSE(dragAndDrop(QPoint(20, 190)));
    EXPECT_EQ(childTexts(view->rootItem), "a b c");

    // The model is cleared after the last rebuild: the platform items stay
    // but have lost their model items; a drop onto one is refused and
    // nothing is deleted.
    const QPoint onB = rectOf(b).center();
    g_itemsAlive = 0;
    view->clearTree();
    auto* fresh = new CountedItem();
    view->insertNewItem(fresh, nullptr, -1);
    // The fresh item must survive: the count stays at 1 and it remains the only child of the root.
    EXPECT_FALSE(dragAndDrop(onB));
    EXPECT_EQ(g_itemsAlive, 1);
    EXPECT_EQ(view->rootItem.children.size(), 1);
    // The log was cleared before the first drag, so this covers both refused drops.
    EXPECT_TRUE(view->log.empty());
    EXPECT_TRUE(view->getSelectedItems().size() <= 1);
}

TEST_F(KRTreeViewQt, SelectionAndExpansionLiveInThePlatformTree) {
    // A third level, so that expandParents has two ancestors to open.
    auto* a11 = view->insertNewItem(W("a11"), a1, -1);
    auto* own = new CountedItem(true);
    own->texts[0] = W("own");
    view->insertNewItem(own, c, -1);
    view->selectionMode = 3;
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    EXPECT_EQ(tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // A rebuild takes the state of items that carry their own.
    EXPECT_TRUE(own->isSelected());
    EXPECT_TRUE(own->isExpanded());
    view->deselectAllItems();
    EXPECT_TRUE(view->getSelectedItems().empty());

    view->log.clear();
    select({c, a2});
    EXPECT_TRUE(c->isSelected());
    ASSERT_EQ(view->getSelectedItems().size(), 2);
    // The items come back in the order they were selected, c first, although a2 stands above c in
    // the tree.
    EXPECT_EQ(view->getSelectedItems()[1], a2);
    EXPECT_NE(std::find(view->log.begin(), view->log.end(), "selection"), view->log.end());
    view->selectItem(c, false);
    EXPECT_FALSE(c->isSelected());
    // Items that carry their own state take it back; the others keep the
    // platform's.
    view->selectItem(own, false);
    // own was just deselected on the platform but still says it is selected, so it is selected
    // again.
    view->synchAllItems_dataIsSelected();
    EXPECT_TRUE(own->isSelected());
    EXPECT_TRUE(a2->isSelected());

    view->log.clear();
    // Opens the ancestors from the nearest upwards, a1 and then a, as the log shows, and not the
    // item itself.
    view->expandParents(a11);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(a1->isExpanded());
    EXPECT_FALSE(a11->isExpanded());
    view->expandItem(a, false);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_EQ(view->log, (std::vector<std::string>{"expanded:a1", "expanded:a", "collapsed:a"}));
    // a2 has no children and stays unexpanded here, whereas expandAll below marks childless items
    // too.
    view->expandAllBelow(a);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(a1->isExpanded());
    EXPECT_FALSE(a2->isExpanded());
    view->expandAll();
    EXPECT_TRUE(a2->isExpanded());
    EXPECT_TRUE(b->isExpanded());

    // An item inserted after the rebuild is not shown: nothing reaches it.
    KRTreeViewItem* late = view->insertNewItem(W("late"), nullptr, -1);
    view->selectItem(late, true);
    view->expandItem(late, true);
    view->editItem(late, 0);
    // An item without a platform item answers false to both questions.
    EXPECT_FALSE(late->isSelected());
    EXPECT_FALSE(late->isExpanded());
    EXPECT_FALSE(editorOpen());
}

TEST_F(KRTreeViewQt, TheInPlaceEditorRenamesTheItem) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    view->log.clear();
    view->editItem(b, 0);
    auto* editor = tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // With the old text selected, typing replaces it. The accented letter checks the conversion
    // from the platform's text to the model's.
    editor->selectAll();
    typeText(editor, QString::fromUtf8(u8"béta"));
    // Return as the keyboard sends it to the focused editor (the display-
    // less platform has no active window for QTest's key clicks).
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(editor, &enter);
    // The delegate commits from the event loop.
    EXPECT_TRUE(processUntil([&] { return b->texts[0] != W("b"); }));
    EXPECT_EQ(b->texts[0].toUtf8(), std::string(u8"béta"));
    EXPECT_EQ(std::count(view->log.begin(), view->log.end(), std::string(u8"changed:béta")), 1);

    // Items that are not editable open no editor.
    c->changeOneItemFlag(KRTreeViewItem::kFlagEditable, false);
    view->editItem(c, 0);
    EXPECT_FALSE(editorOpen());
}

TEST_F(KRTreeViewQt, IconsShowAndClearInTheirColumns) {
    KRQIcon holder;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    holder.icon = new QIcon(pixmap);
    KRArray<KRStringW> texts{W("shape"), W("mesh")};
    // Icons go with the texts by column; a null entry leaves its column without one.
    KRArray<const KRQIcon*> icons{&holder, nullptr};
    KRTreeViewItem* shape = view->insertNewItem(texts, icons, nullptr, 0);
    ASSERT_EQ(shape->icons.size(), 2);
    EXPECT_EQ(shape->getIconForColumn(0), holder.icon);
    EXPECT_EQ(shape->getIconForColumn(1), nullptr);
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    EXPECT_FALSE(shape->sysData->icon(0).isNull());
    EXPECT_TRUE(shape->sysData->icon(1).isNull());
    EXPECT_EQ(shape->sysData->text(1), QString("mesh"));
    // Once attached, an icon change shows at once, with no rebuild requested.
    shape->changeIcon(1, holder);
    EXPECT_FALSE(shape->sysData->icon(1).isNull());
    shape->changeIcon(0, static_cast<const QIcon*>(nullptr));
    EXPECT_TRUE(shape->sysData->icon(0).isNull());
    // The item has icons for columns 0 and 1 only, so column 2 is ignored and the array does not
    // grow.
    shape->changeIcon(2, holder);
    EXPECT_EQ(shape->icons.size(), 2);
}

TEST_F(KRTreeViewQt, IndicesOutOfRangeChangeNothing) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    // Makes b current first, so that a wrongly accepted setCurrentItem(c, ...) below would show.
    view->setCurrentItem(b, 0);
    view->log.clear();
    KRArray<KRStringW> texts{W("b"), W("second")};
    // The view has columns 0 and 1: -1 lies before them, 2 is the first one past the end and 9 is
    // far beyond.
    for (int column : {-1, 2, 9}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(view->updateItemFromTextValue(texts, nullptr, column), nullptr);
        view->setCurrentItem(c, column);
        view->editItem(c, column);
        b->changeText(column, W("x"));
        EXPECT_EQ(view->getColumnWidth(column), 0);
        EXPECT_TRUE(view->getColumnText(column).empty());
    }
    EXPECT_EQ(tree()->currentItem(), b->sysData);
    EXPECT_FALSE(editorOpen());
    EXPECT_EQ(b->texts.size(), 1);
    EXPECT_EQ(b->sysData->text(0), QString("b"));
    EXPECT_TRUE(view->log.empty());
    // In range, the item takes every text given and shows them.
    EXPECT_EQ(view->updateItemFromTextValue(texts, nullptr, 0), b);
    EXPECT_EQ(b->sysData->text(1), QString("second"));
}

TEST_F(KRTreeViewQt, TheTreeKeepsItsNavigationKeys) {
    attach(*view, KRVec2i(5, 6), KRPixSize(300, 200));
    view->setCurrentItem(a, 0);
    view->log.clear();
    // a is collapsed, so the next visible row is b and not a1. The tree uses the key itself and
    // the view hears only of the new current item.
    QTest::keyClick(tree(), Qt::Key_Down);
    EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "key"), 0);
    EXPECT_NE(std::find(view->log.begin(), view->log.end(), "current:b"), view->log.end());
    view->log.clear();
    // The tree has no use for F5, so the press is passed on to the view.
    QTest::keyClick(tree(), Qt::Key_F5);
    EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "key"), 1);
}

}  // namespace
