// The list view's model, then its platform list (display-less platform).

#include "KRWidgetPeerTestEnv.h"
#include "framework/core/KRClassType.h"
#include "framework/native/Qt/KRSysListView_NO.h"
#include "framework/ui/widgets/KRSysListView.h"

#include <QTest>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// Makes a line with one cell for each text. An empty list gives a line without cells, which the
// tests use to tell a missing cell from an empty one.
KRSysListView::Line lineOf(std::initializer_list<const char*> texts) {
    KRSysListView::Line line;
    for (const char* text : texts) {
        line.cells.push_back(KRSysListView::Cell{KRStringW(text)});
    }
    return line;
}

class KRSysListViewModel : public KRUITest {};

// Works on the model alone, with no window attached. Lines may hold fewer cells than there are
// columns, and access is checked against the cells of the line itself, not against the columns.
TEST_F(KRSysListViewModel, ColumnsLinesAndCells) {
    KRCountedPtr<KRSysListView> list(new KRSysListView());
    list->addColumn(KRStringW("B"), 50, -1);
    // Index 0 puts A before B. C then goes in at 2, which is the end, and D at 9, past the end, is
    // appended as if the index were -1. The order becomes A, B, C, D.
    list->addColumn(KRStringW("A"), 40, 0);
    list->addColumn(KRStringW("C"), 30, 2);
    list->addColumn(KRStringW("D"), 20, 9);
    ASSERT_EQ(list->getColumns().size(), 4);
    EXPECT_EQ(list->getColumns()[0].title, KRStringW("A"));
    EXPECT_EQ(list->getColumns()[2].title, KRStringW("C"));
    EXPECT_EQ(list->getColumns()[3].title, KRStringW("D"));

    for (int i = 0; i < 5; ++i) {
        list->addLine(lineOf({"x", "y"}));
    }
    list->resizeLines(3, lineOf({"fill"}));
    EXPECT_EQ(list->getNumLines(), 3);
    list->resizeLines(5, lineOf({"fill"}));
    KRStringW text;
    list->getCellText(text, 4, 0);
    EXPECT_EQ(text, KRStringW("fill"));
    // A column beyond the line's own cells is out of range.
    list->setCellText(KRStringW("no"), 4, 1);
    list->setCellText(KRStringW("no"), 7, 0);
    list->setCellText(KRStringW("yes"), 0, 1);
    list->getCellText(text, 0, 1);
    EXPECT_EQ(text, KRStringW("yes"));
    EXPECT_EQ(list->getLines()[4].cells.size(), 1);
    // Reading outside the cells answers an empty text.
    const std::pair<int, int> outside[] = {{4, 1}, {5, 0}, {-1, 0}, {0, -1}};
    for (const auto& cell : outside) {
        // Starts from a text that is not empty, so the check fails if the call merely leaves its
        // output alone.
        text = KRStringW("stale");
        list->getCellText(text, cell.first, cell.second);
        EXPECT_TRUE(text.empty()) << cell.first << "," << cell.second;
    }
    // Negative counts are refused with an exception instead of being taken as zero.
    EXPECT_THROW(list->resizeLines(-1, lineOf({})), std::length_error);
    EXPECT_THROW(list->reserveLines(-1), std::length_error);
    EXPECT_THROW(list->reserveColumns(-2), std::length_error);
    list->clearAll();
    EXPECT_EQ(list->getNumLines(), 0);
    EXPECT_TRUE(list->getColumns().empty());
}

TEST_F(KRSysListViewModel, PlatformControlsAreMadeByNameAndStayOutOf3DWindows) {
    for (const char* name : {"KRSysWidget", "KRSysListView", "KRTreeView", "KRTextEdit"}) {
        SCOPED_TRACE(name);
        const KRClassType* type = KRClassType::getFromName(name);
        ASSERT_NE(type, nullptr);
        // The instance is created from the class name alone, and the counted pointer takes it over
        // and frees it at the end of the pass.
        KRCountedPtr<KRUIComponent> made(dynamic_cast<KRUIComponent*>(type->createInstance()));
        ASSERT_NE(made, nullptr);
        EXPECT_FALSE(made->canBeDrawnInWindow3D());
    }
    // A copy owns its own columns and lines.
    KRCountedPtr<KRSysListView> list(new KRSysListView());
    list->addColumn(KRStringW("Action"), 250, -1);
    list->addLine(lineOf({"move"}));
    // Changing a cell and adding a column on the copy must not show in the original, while the
    // width of 250 must have come across.
    KRCountedPtr<KRSysListView> copy(dynamic_cast<KRSysListView*>(list->copyClone()));
    copy->setCellText(KRStringW("scale"), 0, 0);
    copy->addColumn(KRStringW("Info"), 120, -1);
    KRStringW text;
    list->getCellText(text, 0, 0);
    EXPECT_EQ(text, KRStringW("move"));
    EXPECT_EQ(list->getColumns().size(), 1);
    EXPECT_EQ(copy->getColumns()[0].width, 250);
}

class KRSysListViewQt : public KRWidgetPeerTest {
protected:
    // Answers null when the list has no platform control, or when that control is not a tree
    // widget.
    QTreeWidget* platformList(KRSysListView& list) { return qobject_cast<QTreeWidget*>(widgetOf(list)); }
};

TEST_F(KRSysListViewQt, AnEditedCellLandsOnItsLineAfterLinesWithoutCells) {
    KRCountedPtr<KRSysListView> list(new KRSysListView());
    list->addColumn(KRStringW("Prop"), 90, -1);
    list->addColumn(KRStringW("Value"), -1, -1);
    list->addLine(lineOf({}));
    list->addLine(lineOf({}));
    list->addLine(lineOf({"size", "3"}));
    list->addLine(lineOf({"name"}));
    attach(*list);
    QTreeWidget* shown = platformList(*list);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->topLevelItemCount(), 4);
    EXPECT_EQ(shown->headerItem()->text(1), QString("Value"));
    EXPECT_EQ(shown->columnWidth(0), 90);
    EXPECT_FALSE(shown->rootIsDecorated());
    EXPECT_EQ(shown->topLevelItem(2)->text(0), QString("size"));
    EXPECT_TRUE(shown->topLevelItem(3)->text(1).isEmpty());

    // A changed cell goes straight to the existing row, without a requested update.
    list->setCellText(KRStringW("4"), 2, 1);
    EXPECT_EQ(shown->topLevelItem(2)->text(1), QString("4"));
    EXPECT_TRUE(shown->topLevelItem(0)->text(1).isEmpty());
    // Cells the lines do not have reach no row, also from the peer itself.
    list->setCellText(KRStringW("no"), 3, 1);
    list->setCellText(KRStringW("no"), 0, 0);
    auto* peer = dynamic_cast<KRSysListView_NO*>(list->getNativeObject());
    ASSERT_NE(peer, nullptr);
    peer->onCellTextChanged(3, 1);
    peer->onCellTextChanged(2, 5);
    peer->onCellTextChanged(9, 0);
    EXPECT_TRUE(shown->topLevelItem(3)->text(1).isEmpty());
    EXPECT_TRUE(shown->topLevelItem(0)->text(0).isEmpty());
    EXPECT_EQ(shown->topLevelItem(2)->text(1), QString("4"));

    // Structure waits for the next update.
    list->addLine(lineOf({"later", "1"}));
    EXPECT_EQ(shown->topLevelItemCount(), 4);
    // The request only marks the peer as out of date; the second call does the work.
    list->requestNativeObjectUpdate();
    list->updateNOIfNeeded();
    // The control is looked up again, because an update may put a new one in place of the one held
    // in shown.
    EXPECT_EQ(platformList(*list)->topLevelItemCount(), 5);
    detach(*list);
    EXPECT_EQ(widgetOf(*list), nullptr);
}

// Hiding, showing and updating may each remake the control, and none of them may leave an older
// one behind in the window.
TEST_F(KRSysListViewQt, ShownHiddenAndShownAgainHoldsOneListAndReportsNothing) {
    KRCountedPtr<KRSysListView> list(new KRSysListView());
    list->addColumn(KRStringW("Event"), 100, -1);
    list->addLine(lineOf({"press"}));
    list->addLine(lineOf({"release"}));
    attach(*list);
    list->setVisible(false);
    list->setVisible(true);
    list->requestNativeObjectUpdate();
    list->updateNOIfNeeded();
    // Carries out deletions that Qt has put off until the event loop, so that controls already
    // given up are not counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(widgetOf(frame())->findChildren<QTreeWidget*>().size(), 1);
    QTreeWidget* shown = platformList(*list);
    const QRect row = shown->visualItemRect(shown->topLevelItem(1));
    // The click goes to the viewport, since that is where an item view receives the mouse and what
    // the row's rectangle is measured in.
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_TRUE(shown->topLevelItem(1)->isSelected());
    EXPECT_EQ(shown->selectionMode(), QAbstractItemView::SingleSelection);
    detach(*list);
}

TEST_F(KRSysListViewQt, AListDeletedWithItsWindowIsForgotten) {
    KRCountedPtr<KRSysListView> list(new KRSysListView());
    list->addColumn(KRStringW("Event"), 100, -1);
    attach(*list);
    ASSERT_NE(widgetOf(*list), nullptr);
    // Deletes the control behind the peer's back, as Qt does with the children of a window it
    // destroys. The peer must then answer null instead of the old pointer, and the detach after it
    // must manage without a control.
    delete widgetOf(*list);
    EXPECT_EQ(widgetOf(*list), nullptr);
    detach(*list);
}

}  // namespace
