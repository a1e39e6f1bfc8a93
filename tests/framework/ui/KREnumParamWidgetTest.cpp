// The enum widget's combo-box look on a real combo box (display-less
// platform): both directions of the selection, rebuilds, placement.

#include "KRWidgetPeerTestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/native/Qt/KREnumParamWidget_NO.h"
#include "framework/params/KREnumParam.h"
#include "framework/ui/widgets/KREnumParamWidget.h"

#include <QComboBox>
#include <QTest>

namespace {

// Also initialises the fixture's items member, whose address SetUp hands to the param.
KRArray<KRStringW> texts(std::initializer_list<const char*> items) {
    KRArray<KRStringW> out;
    for (const char* item : items) {
        out.push_back(KRStringW(item));
    }
    return out;
}

// Uses the toolkit's own measure, so expected widths follow the font in use.
int textWidth(const char* text) {
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, KRStringW(text));
    return size.width;
}

// Here the param is a plain member and not in a pool. It is declared before the widget, so it
// would outlive the widget even without the explicit release in TearDown.
class KREnumParamWidgetQt : public KRWidgetPeerTest {
protected:
    void SetUp() override {
        KRWidgetPeerTest::SetUp();
        param.easySetAllItems(nullptr, &items, true);
        param.setSelectedItem(1, nullptr);
        widget = new KREnumParamWidget();
        widget->setParam(&param, KRParamWidget::kNoObjectId);
    }
    void TearDown() override {
        // The native side is taken off while the widget still exists, and both steps come before
        // the base cleans up.
        detach(*widget);
        widget = nullptr;
        KRWidgetPeerTest::TearDown();
    }
    // Looks the combo box up again on each call, so a test sees its present state. The result is
    // null when the widget has no native object or one that is no QComboBox.
    QComboBox* box() { return qobject_cast<QComboBox*>(widgetOf(*widget)); }

    KRArray<KRStringW> items = texts({"low", "medium", "high"});
    KREnumParam param{KRStringC("quality")};
    KRCountedPtr<KREnumParamWidget> widget;
};

TEST_F(KREnumParamWidgetQt, TheComboShowsTheItemsAndReportsTheChosenOne) {
    attach(*widget, KRVec2i(10, 40), KRPixSize(200, 22));
    ASSERT_NE(box(), nullptr);
    // The box is a child of the frame's own Qt widget, so its geometry below is in the frame's
    // coordinates.
    EXPECT_EQ(box()->parentWidget(), widgetOf(frame()));
    EXPECT_EQ(box()->count(), 3);
    EXPECT_EQ(box()->itemText(2), QString("high"));
    EXPECT_EQ(box()->currentIndex(), 1);
    // Without a label the box is as wide as the widget.
    EXPECT_EQ(box()->geometry(), QRect(10, 40, 200, 22));
    EXPECT_FALSE(widget->getNativeObject()->mustStopRecursivePainting());

    // QComboBox signals a change of index made in code too, so this takes the same way to the
    // param as a user's choice.
    box()->setCurrentIndex(2);
    EXPECT_EQ(param.getSelectedItemIndex(), 2);
    // Now the other direction. The param is read once more afterwards, because the box's own
    // signal comes back during the update and must not alter the value.
    param.setSelectedItem(0, nullptr);
    EXPECT_EQ(box()->currentIndex(), 0);
    EXPECT_EQ(param.getSelectedItemIndex(), 0);
}

TEST_F(KREnumParamWidgetQt, TheKeyboardChoosesInTheBox) {
    attach(*widget, KRVec2i(10, 40), KRPixSize(200, 22));
    // The key goes directly to the box. Down moves from the selected entry 1 to 2, and Home to the
    // first one.
    QTest::keyClick(box(), Qt::Key_Down);
    EXPECT_EQ(param.getSelectedItemIndex(), 2);
    QTest::keyClick(box(), Qt::Key_Home);
    EXPECT_EQ(param.getSelectedItemIndex(), 0);
    EXPECT_EQ(box()->currentIndex(), 0);
}

TEST_F(KREnumParamWidgetQt, ANewItemListRebuildsTheEntriesAndKeepsTheSelection) {
    attach(*widget, KRVec2i(10, 40), KRPixSize(200, 22));
    // Kept to show that a new list refills the same box instead of creating another.
    QComboBox* first = box();
    KRArray<KRStringW> more = texts({"a", "b", "c", "d"});
    param.easySetAllItems(nullptr, &more, true);
    EXPECT_EQ(box(), first);
    EXPECT_EQ(box()->count(), 4);
    EXPECT_EQ(box()->currentIndex(), 1);
    // Emptying and refilling a QComboBox moves its current index by itself. The param still being
    // at 1 shows that none of this was taken for a choice.
    EXPECT_EQ(param.getSelectedItemIndex(), 1);
    // One connection only: one change, one selection.
    box()->setCurrentIndex(3);
    EXPECT_EQ(param.getSelectedItemIndex(), 3);
}

TEST_F(KREnumParamWidgetQt, TheBoxStartsRightOfTheLabel) {
    KRCountedPtr<KRTextResource> label(new KRTextResource(KRStringC("quality-label"), KRStringW("Quality")));
    param.setTextRsc(label.get());
    attach(*widget, KRVec2i(10, 40), KRPixSize(200, 22));
    // The label's text width plus 5. If the text is 45 wide, w is 50 and the box covers x 60 to
    // 210 of a widget at x 10 that is 200 wide.
    const int w = textWidth("Quality") + 5;
    EXPECT_EQ(box()->geometry(), QRect(10 + w, 40, 200 - w, 22));
    // Moving and resizing the widget has to carry the box along, with the label's share kept free
    // both times: 250 - 50 leaves 200.
    widget->setPosition(KRVec2i(30, 50));
    EXPECT_EQ(box()->pos(), QPoint(30 + w, 50));
    widget->setSize(KRPixSize(250, 24));
    EXPECT_EQ(box()->size(), QSize(250 - w, 24));
    // The label's share is added to the preferred width of 60, while the maximum stays at -1.
    EXPECT_EQ(widget->getKeySize(kKRKeySize_Preferred).width, 60 + w);
    EXPECT_EQ(widget->getKeySize(kKRKeySize_Preferred).height, 20);
    EXPECT_EQ(widget->getKeySize(kKRKeySize_Maximum).width, -1);
    // The param belongs to the fixture and lives longer than the local label, so the label is
    // taken off here.
    param.setTextRsc(nullptr);
}

TEST_F(KREnumParamWidgetQt, NoComboWhenHiddenOrDrawn) {
    // Hidden before it is attached, so no box is made in the first place.
    widget->setVisible(false);
    attach(*widget, KRVec2i(10, 40), KRPixSize(200, 22));
    EXPECT_EQ(box(), nullptr);
    widget->setVisible(true);
    // The update is requested and carried out by hand, so the result can be checked at once
    // without an event loop.
    widget->requestNativeObjectUpdate();
    widget->updateNOIfNeeded();
    EXPECT_NE(box(), nullptr);

    // Style 2 is drawn by the widget itself, so the existing box has to go at the next update.
    param.setWidgetStyle(2);
    widget->requestNativeObjectUpdate();
    widget->updateNOIfNeeded();
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(widget->pickItem(KRVec2i(5, 5)), -1);
}

TEST_F(KREnumParamWidgetQt, TheComboWidthWithoutItemsHasNoTextTerm) {
    KREnumParam empty(KRStringC("empty"));
    KRCountedPtr<KREnumParamWidget> bare(new KREnumParamWidget());
    bare->setParam(&empty, KRParamWidget::kNoObjectId);
    bare->setUserKeySizeFromParam_ComboBox(kKRKeySize_Minimum, 0, 0.5f);
    // With no items there is no text to measure, and item index 0 must not be looked up; 26 is
    // what remains.
    EXPECT_EQ(bare->getKeySize(kKRKeySize_Minimum).width, 26);

    widget->setUserKeySizeFromParam_ComboBox(kKRKeySize_Minimum, 0, 0.5f);
    // The second argument selects the item whose text is added to the 26: index 0 adds "low", and
    // index 1 below adds "medium".
    EXPECT_EQ(widget->getKeySize(kKRKeySize_Minimum).width, 26 + textWidth("low"));
    widget->setUserKeySizeFromParam_ComboBox(kKRKeySize_Preferred, 1, 0.5f);
    EXPECT_EQ(widget->getKeySize(kKRKeySize_Preferred).width, 26 + textWidth("medium"));
    bare->setParam(nullptr, KRParamWidget::kNoObjectId);
}

}  // namespace
