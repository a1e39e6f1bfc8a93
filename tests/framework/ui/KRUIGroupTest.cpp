// The collapsible group without a platform: its layout and key sizes in
// both styles, folding by clicks on the title bar, the auto-saved state and
// its painting; then, on the display-less platform, a group in a window
// folded by a real click on its title.

#include "KRUITestEnv.h"

#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRUIGroup.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// The minimum is fixed at 5 by 8, smaller than the preferred sizes used in most tests, so an
// expected value shows which of the two key sizes went into it.
Ptr contentOf(KRPixSize preferred) {
    Ptr content(new KRUIComponent());
    content->setKeySize(kKRKeySize_Preferred, preferred, true, false);
    content->setKeySize(kKRKeySize_Minimum, KRPixSize(5, 8), true, false);
    return content;
}

KRMouseEvent mouse(_KRMouseEventType type, _KRMouseButtonType button, int x, int y, KRModifierFlags atPress = 0) {
    KRMouseEvent event(type, button, KRVec2i(x, y));
    // The modifiers at the press are stored apart from the event's current ones. It is the former
    // that decide whether a click folds the group, so tests set them here.
    event.setPressModifiers(atPress);
    return event;
}

// Hovers the point and clicks there.
void clickAt(KRUIGroup& group, int x, int y, _KRMouseButtonType button = kKRMouseButton_Left,
             KRModifierFlags atPress = 0) {
    KRMouseEvent move = mouse(kKRMouseEvent_Move, kKRMouseButton_None, x, y);
    group.onMouseMoveEvent(move);
    KRMouseEvent click = mouse(kKRMouseEvent_Click, button, x, y, atPress);
    group.onMouseButtonEvent(click);
}

class KRUIGroupTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        // The bar heights and margins are statics derived from the scaling factor, so they are
        // computed before a test builds a group. The parameter manager must exist before
        // setAutoSaveCollapsed() is used.
        KRUIGroup::initUIGroupStaticPaintValues();
        KRParamMgr::initSingleton();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the manager goes first, then the base
        // fixture.
        KRParamMgr::releaseSingleton();
        KRUITest::TearDown();
    }

    KRCountedPtr<KRUIGroup> groupWith(Ptr content, KRPixSize size) {
        KRCountedPtr<KRUIGroup> group(new KRUIGroup());
        // The group keeps its own reference to the content. Tests rely on this when they pass a
        // temporary, whose last outside reference ends with the call.
        group->setMainComponent(content.get());
        group->setSize(size);
        return group;
    }
};

TEST_F(KRUIGroupTest, StaticPaintValuesFollowTheScalingFactor) {
    EXPECT_EQ(KRUIGroup::TOP_BAR_HEIGHT, 15);
    EXPECT_EQ(KRUIGroup::KRUIGroup_BORDER_MARGIN, 11);
    EXPECT_EQ(KRUIGroup::COLLAPSED_YSIZE, 16);
    KRUIComponentsInternal::s_UIScalingFactor = 1.5f;
    KRUIGroup::initUIGroupStaticPaintValues();
    // Scaled values are rounded, not cut off: 15 * 1.5 = 22.5 gives 23, and 11 * 1.5 = 16.5 gives
    // 17.
    EXPECT_EQ(KRUIGroup::TOP_BAR_HEIGHT, 23);
    EXPECT_EQ(KRUIGroup::KRUIGroup_BORDER_MARGIN, 17);
    EXPECT_EQ(KRUIGroup::SEPARATOR_TOP_MARGIN, 2);
    // The factor and the values derived from it are static, so both are put back for the tests
    // that follow.
    KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
    KRUIGroup::initUIGroupStaticPaintValues();
}

TEST_F(KRUIGroupTest, ContentSitsInsideTheDecorationsOfEachStyle) {
    Ptr content = contentOf(KRPixSize(50, 30));
    KRCountedPtr<KRUIGroup> group = groupWith(content, KRPixSize(200, 100));
    group->layout();
    EXPECT_EQ(content->getPosition(), KRVec2i(11, 19));
    // The frame style takes 11 pixels on each side, 19 above and 9 below: 200 - 22 = 178 wide and
    // 100 - 28 = 72 high.
    EXPECT_EQ(content->getSize(), KRPixSize(200 - 22, 100 - 28));

    group->setGraphicStyle(kKRUIGroupStyle_Separator);
    group->layout();
    EXPECT_EQ(content->getPosition(), KRVec2i(0, 16));
    // The separator style takes no room at the sides, 16 pixels above and 1 below, so the content
    // is 200 by 83.
    EXPECT_EQ(content->getSize(), KRPixSize(200, 100 - 17));
}

TEST_F(KRUIGroupTest, KeySizesOfBothStylesAndWhenFolded) {
    KRCountedPtr<KRUIGroup> empty(new KRUIGroup());
    // With no content the key size is that of the decorations alone: 11 + 11 wide and 19 + 9 high.
    EXPECT_EQ(empty->getKeySize(kKRKeySize_Preferred), KRPixSize(22, 28));
    KRCountedPtr<KRUIGroup> emptySeparator(new KRUIGroup());
    emptySeparator->setGraphicStyle(kKRUIGroupStyle_Separator);
    EXPECT_EQ(emptySeparator->getKeySize(kKRKeySize_Preferred), KRPixSize(22, 17));

    KRCountedPtr<KRUIGroup> group = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    // The preferred width stays unset at -1 although the content asks for 50; only the height is
    // passed on, as 30 + 28 = 58. The minimum below does use both axes, giving 27 by 36.
    EXPECT_EQ(group->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, 30 + 28));
    EXPECT_EQ(group->getKeySize(kKRKeySize_Minimum), KRPixSize(5 + 22, 8 + 28));
    EXPECT_EQ(group->getKeySize(kKRKeySize_Maximum), KRPixSize(-1, -1));

    group->setCollapsed(true);
    // Axis 1 is the height. Once folded, the preferred and the minimum height are both 16 and the
    // content no longer matters.
    EXPECT_EQ(group->getKeySize(kKRKeySize_Preferred, 1), 16);
    EXPECT_EQ(group->getKeySize(kKRKeySize_Minimum, 1), 16);

    KRCountedPtr<KRUIGroup> separator = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    separator->setGraphicStyle(kKRUIGroupStyle_Separator);
    // With content the separator style adds nothing to the width, so 5 stays 5, and the height
    // becomes 8 + 17 = 25.
    EXPECT_EQ(separator->getKeySize(kKRKeySize_Minimum), KRPixSize(5, 8 + 17));
}

TEST_F(KRUIGroupTest, AClickOnTheTitleBarFoldsAndUnfolds) {
    Ptr content = contentOf(KRPixSize(50, 30));
    KRCountedPtr<KRUIGroup> group = groupWith(content, KRPixSize(200, 100));
    group->setCollapsable(true);
    group->setAutoSaveCollapsed("group-state", false);
    KRBoolParam* param = group->getCollapseParam();
    ASSERT_NE(param, nullptr);
    group->layout();

    // At y = 5 the point lies in the 15 pixel title bar. The click changes the collapsed state and
    // the parameter at once.
    clickAt(*group, 40, 5);
    EXPECT_TRUE(group->isCollapsed());
    EXPECT_TRUE(param->getValue());
    // Hiding the content and shrinking it to nothing is checked after layout(), which applies the
    // new state to the content. Changing the state without a layout pass is not enough for a
    // caller that reads the content.
    group->layout();
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(content->getSize(), KRPixSize(0, 0));
    EXPECT_EQ(group->getKeySize(kKRKeySize_Preferred, 1), KRUIGroup::COLLAPSED_YSIZE);
    EXPECT_EQ(group->getKeySize(kKRKeySize_Minimum, 1), KRUIGroup::COLLAPSED_YSIZE);

    clickAt(*group, 40, 5);
    EXPECT_FALSE(group->isCollapsed());
    EXPECT_FALSE(param->getValue());
    group->layout();
    EXPECT_TRUE(content->isVisible());
    // Unfolding brings back the full inner area, 200 - 22 by 100 - 28, computed again from the
    // group's own size.
    EXPECT_EQ(content->getSize(), KRPixSize(178, 72));
}

TEST_F(KRUIGroupTest, OtherClicksDoNothing) {
    struct Case {
        const char* name;
        bool collapsable;
        int y;
        _KRMouseButtonType button;
        KRModifierFlags atPress;
    } cases[] = {
        {"below the title bar", true, 15, kKRMouseButton_Left, 0},
        {"Ctrl held at the press", true, 5, kKRMouseButton_Left, 0x4},
        {"right button", true, 5, kKRMouseButton_Right, 0},
        {"not collapsable, on the bar", false, 5, kKRMouseButton_Left, 0},
        {"not collapsable, below", false, 50, kKRMouseButton_Left, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new group, so a fold caused by one row cannot carry over into the next.
        // The first row uses y = 15 because the bar covers 0 to 14, which makes it the first row
        // of pixels outside.
        KRCountedPtr<KRUIGroup> group = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
        group->setCollapsable(c.collapsable);
        clickAt(*group, 40, c.y, c.button, c.atPress);
        EXPECT_FALSE(group->isCollapsed());
    }
    // A press is not a click.
    KRCountedPtr<KRUIGroup> group = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    group->setCollapsable(true);
    KRMouseEvent move = mouse(kKRMouseEvent_Move, kKRMouseButton_None, 40, 5);
    group->onMouseMoveEvent(move);
    KRMouseEvent press = mouse(kKRMouseEvent_Pressed, kKRMouseButton_Left, 40, 5);
    // The pointer is on the bar of a collapsable group and the button is the left one, so only the
    // event type differs from a click that folds.
    group->onMouseButtonEvent(press);
    EXPECT_FALSE(group->isCollapsed());
    // No group carries this name, so the search reports false.
    EXPECT_FALSE(KRUIGroup::findAndCollapseGroup("anything", group.get(), true));
}

TEST_F(KRUIGroupTest, TheSeparatorStyleBarIsItsOwnHeight) {
    KRCountedPtr<KRUIGroup> group = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    group->setGraphicStyle(kKRUIGroupStyle_Separator);
    group->setCollapsable(true);
    // The height is raised so that y = 20 lies inside the separator bar but below the 15 pixels of
    // the frame style's bar. The group folds only if the hit test uses the height of its own
    // style.
    KRUIGroup::SEPARATOR_BAR_HEIGHT = 30;
    clickAt(*group, 40, 20);
    // The static height is restored before the result is checked; the collapsed state is already
    // decided by then.
    KRUIGroup::initUIGroupStaticPaintValues();
    EXPECT_TRUE(group->isCollapsed());
}

TEST_F(KRUIGroupTest, TheCollapsedStateRoundTripsThroughItsParam) {
    KRParamPool& pool = KRParamMgr::s_mgr->getMainPool();
    {
        KRCountedPtr<KRUIGroup> group = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
        group->setAutoSaveCollapsed("panel.Options", false);
        // The parameter did not exist before; binding the group to the id created it in the main
        // pool, with the value false and the flags that make it an auto-saved preference.
        KRBoolParam* param = pool.findBoolParam("panel.Options");
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(group->getCollapseParam(), param);
        EXPECT_FALSE(param->getValue());
        EXPECT_TRUE(param->hasFlags(KRParam::kPreference | KRParam::kAutoSavePreference));
        // The block ends after this, which releases the group. The value lives on in the pool, and
        // that is where the next group finds it.
        group->setCollapsed(true);
        EXPECT_TRUE(param->getValue());
    }
    // The next group bound to the id starts as the first one was left; a
    // second id is ignored; later changes of the param are not followed.
    KRCountedPtr<KRUIGroup> again = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    again->setAutoSaveCollapsed("panel.Options", false);
    EXPECT_TRUE(again->isCollapsed());
    again->setAutoSaveCollapsed("panel.Other", false);
    // The ignored id must leave no trace: no parameter is created for it.
    EXPECT_EQ(pool.findParam("panel.Other"), nullptr);
    pool.findBoolParam("panel.Options")->setValue(false, nullptr);
    EXPECT_TRUE(again->isCollapsed());

    // A param made elsewhere, holding true, is marked as an auto-saved
    // preference and starts the group folded.
    KRBoolParam* existing = pool.createBoolParam(nullptr, "", "made-before", false);
    existing->setValue(true, nullptr);
    KRCountedPtr<KRUIGroup> third = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    third->setAutoSaveCollapsed("made-before", false);
    EXPECT_TRUE(third->isCollapsed());
    EXPECT_TRUE(existing->hasFlags(KRParam::kPreference | KRParam::kAutoSavePreference));

    // An id that names a param of another type keeps no state.
    pool.createIntParam(nullptr, "", "an-int");
    KRCountedPtr<KRUIGroup> fourth = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    fourth->setAutoSaveCollapsed("an-int", true);
    // The parameter of the other type is neither replaced nor used. The group has no parameter,
    // and even the true passed above does not fold it.
    EXPECT_EQ(fourth->getCollapseParam(), nullptr);
    EXPECT_FALSE(fourth->isCollapsed());
}

TEST_F(KRUIGroupTest, ACopySharesTitleAndParam) {
    KRCountedPtr<KRUIGroup> group(new KRUIGroup());
    KRCountedPtr<KRTextResource> title(new KRTextResource("t", L"Title"));
    group->setGroupName(title.get());
    group->setGraphicStyle(kKRUIGroupStyle_Separator);
    group->setCollapsable(true);
    group->setAutoSaveCollapsed("copied", true);
    // copyClone() returns a new object under a base type, so it is cast back and handed to a
    // counted pointer that will release it.
    KRCountedPtr<KRUIGroup> copy(dynamic_cast<KRUIGroup*>(group->copyClone()));
    // The copy refers to the same title and parameter objects and does not duplicate them, so both
    // groups write their collapsed state to one place.
    EXPECT_EQ(copy->getGroupName(), title.get());
    EXPECT_EQ(copy->getCollapseParam(), group->getCollapseParam());
    EXPECT_EQ(copy->getGraphicStyle(), kKRUIGroupStyle_Separator);
    EXPECT_EQ(copy->getGroupFlags(), group->getGroupFlags());
}

// Measures every text as 10 pixels per character and logs rectangle
// outlines too.
class MeasuringDriver : public KRRecordingPaintDriver {
public:
    MeasuringDriver() : KRRecordingPaintDriver(KRPixSize(400, 400)) {}
    using KRRecordingPaintDriver::getStringSize;
    void getStringSize(KRPixSize& out, const KRStringW& text) override {
        // Fixed widths make the expected positions computable by hand and independent of real
        // fonts: "Abc" is 30 by 12.
        out = KRPixSize(10 * static_cast<int>(text.size()), 12);
    }
    // The entry gives the position and then the size, unlike the line entries, which give two end
    // points.
    void drawRectangle(const KRVec2i& pos, const KRPixSize& size) override {
        KRUITestLog::add("rect:" + std::to_string(pos.x) + "," + std::to_string(pos.y) + "," +
                         std::to_string(size.width) + "x" + std::to_string(size.height));
    }
};

std::vector<std::string> paintLog(KRUIGroup& group) {
    // The log is shared by all tests and was filled by earlier set-up, so it is emptied for the
    // returned lines to hold this one painting.
    KRUITestLog::clear();
    MeasuringDriver driver;
    KRPaintEvent event;
    group.onPaint(driver, event);
    return KRUITestLog::lines();
}

TEST_F(KRUIGroupTest, TheFrameStyleDrawsItsTitleBox) {
    KRCountedPtr<KRUIGroup> group = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(200, 100));
    group->setGroupName(new KRTextResource("abc", L"Abc"));
    // The title box is the text width plus 16: 30 + 16 = 46, centred at (200 - 46) / 2 = 77. The
    // text starts 6 pixels inside it, at 83, and the fill lies one pixel inside the outline. The
    // top line stops at 77 and goes on at 122, so it does not run through the title.
    const std::vector<std::string> expected = {
        "line:3,6-77,6",     "line:122,6-196,6", "line:3,6-3,96",   "line:3,96-196,96",
        "line:196,96-196,6", "fill:78,1,45x14",  "rect:77,0,46x15", "text:83,0:Abc",
    };
    EXPECT_EQ(paintLog(*group), expected);

    // Without a title the box holds "group"; a narrow group centres as if
    // it were 60 pixels wide.
    KRCountedPtr<KRUIGroup> narrow = groupWith(contentOf(KRPixSize(5, 5)), KRPixSize(15, 100));
    narrow->setGroupName(new KRTextResource("x", L"X"));
    // "X" is 10 wide, so its box is 26. Centred in 60 instead of the real width of 15, the box
    // starts at (60 - 26) / 2 = 17 and the text at 23.
    EXPECT_EQ(paintLog(*narrow).back(), "text:23,0:X");
    KRCountedPtr<KRUIGroup> untitled = groupWith(contentOf(KRPixSize(5, 5)), KRPixSize(200, 100));
    EXPECT_EQ(paintLog(*untitled).back(), "text:78,0:group");
}

TEST_F(KRUIGroupTest, TheSeparatorStyleDrawsALineAndTheFoldBracket) {
    KRCountedPtr<KRUIGroup> group = groupWith(contentOf(KRPixSize(50, 30)), KRPixSize(100, 60));
    group->setGraphicStyle(kKRUIGroupStyle_Separator);
    group->setCollapsed(true);
    // Four of the lines close the bracket, a rectangle from (4,6) to (95,13); the line at y = 7
    // that starts at x = 0 is the separator. The list is complete, so this group without a title
    // draws no text, unlike the frame style.
    const std::vector<std::string> expected = {
        "line:4,6-95,6", "line:0,7-95,7", "line:4,13-95,13", "line:4,6-4,13", "line:95,13-95,6",
    };
    EXPECT_EQ(paintLog(*group), expected);
}

// On the display-less platform: the group inside a floating frame, clicked
// through the frame's widget and the advanced events manager.
class KRUIGroupQtTest : public KRQtPeerTest {
protected:
    void SetUp() override {
        KRQtPeerTest::SetUp();
        // The factor is static and belongs to the whole test program, so the old value is saved.
        // It has to be 1.0 before the paint values are computed, or the pixel positions used below
        // would not fit.
        m_previousScaling = KRUIComponentsInternal::s_UIScalingFactor;
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
        KRUIGroup::initUIGroupStaticPaintValues();
        KRAdvancedEventsMgr::initMgr();
    }
    void TearDown() override {
        // The events manager is released before the base fixture takes down what was set up ahead
        // of it.
        KRAdvancedEventsMgr::releaseMgr();
        KRUIComponentsInternal::s_UIScalingFactor = m_previousScaling;
        KRQtPeerTest::TearDown();
    }

private:
    float m_previousScaling = 1.0f;
};

void moveTo(QWidget* window, int x, int y) {
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so an event on the stack is fine
    // and the hover is known before the click that follows.
    QCoreApplication::sendEvent(window, &move);
}

TEST_F(KRUIGroupQtTest, AClickOnTheTitleCollapsesTheGroup) {
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    KRCountedPtr<KRUIGroup> group(new KRUIGroup());
    group->setCollapsable(true);
    Ptr content = contentOf(KRPixSize(50, 30));
    {
        // The whole tree is built inside one bracket. It closes at the end of this block, and only
        // then is the layout validated and the widget looked up.
        KRAutoStartEndComponentTreeModif bracket;
        group->setMainComponent(content.get());
        frame->setMainComponent(group.get());
        frame->setSize(KRPixSize(200, 120));
        root().addChild(frame.get(), -1);
    }
    mgr().validateAllLayouts(false);
    QWidget* window = widgetOf(*frame);
    ASSERT_NE(window, nullptr);
    // The group fills the frame completely, so a point in the widget is the same point in the
    // group. The click positions below depend on this.
    ASSERT_EQ(group->getSize(), KRPixSize(200, 120));

    moveTo(window, 40, 5);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    EXPECT_TRUE(group->isCollapsed());
    // As in the direct test, the click changes only the state; the content is hidden by the layout
    // pass that follows.
    mgr().validateAllLayouts(false);
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(content->getSize(), KRPixSize(0, 0));

    // Below the bar nothing happens; on it again the group opens.
    moveTo(window, 40, 60);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 60));
    EXPECT_TRUE(group->isCollapsed());
    moveTo(window, 40, 5);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 5));
    EXPECT_FALSE(group->isCollapsed());
    mgr().validateAllLayouts(false);
    EXPECT_TRUE(content->isVisible());
    // The content is back at the place that the frame style's margins give it, 11 from the left
    // and 19 from the top.
    EXPECT_EQ(content->getPosition(), KRVec2i(11, 19));
    // This guard is declared last and so destroyed first: the bracket around the removal closes
    // while the frame, the group and the content are still held, and before TearDown releases the
    // events manager.
    KRAutoStartEndComponentTreeModif bracket;
    root().removeChild(frame.get());
}

}  // namespace
