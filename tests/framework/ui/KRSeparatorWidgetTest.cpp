// The separator and the empty widget without a platform: the separator's
// lines and title, its hot state and click, folding what follows it in a
// flow layout, and its state kept in an auto-saved parameter.

#include "KRSkinnedWidgetTestEnv.h"

#include "framework/app/KRTextResource.h"
#include "framework/math/KRColorServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/widgets/KREmptyWidget.h"
#include "framework/ui/widgets/KRSeparatorWidget.h"

namespace {

using Lines = std::vector<std::string>;

std::string color(const KRColor3ub& c) {
    return "color:" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

std::string line(int x0, int y0, int x1, int y1) {
    return "line:" + std::to_string(x0) + "," + std::to_string(y0) + "-" + std::to_string(x1) + "," +
           std::to_string(y1);
}

KRColor3ub scaled(float f) { return KRColorServer::getScaledL(KRColor3ub(36, 36, 36), f); }

void move(KRSeparatorWidget& s) {
    KRMouseEvent e(kKRMouseEvent_Move, kKRMouseButton_None, KRVec2i(10, 5));
    s.onMouseMoveEvent(e);
}

void click(KRSeparatorWidget& s, int pressModifiers = 0, _KRMouseButtonType button = kKRMouseButton_Left) {
    KRMouseEvent e(kKRMouseEvent_Click, button, KRVec2i(10, 5));
    e.setPressModifiers(pressModifiers);
    s.onMouseButtonEvent(e);
}

class KRSeparatorWidgetTest : public KRSkinnedWidgetTest {
protected:
    void SetUp() override {
        KRSkinnedWidgetTest::SetUp();
        separator = new KRSeparatorWidget();
        separator->setDebugString(KRStringC("sep"));
        separator->setSize(KRPixSize(100, 10));
    }
    void TearDown() override {
        separator = nullptr;
        KRSkinnedWidgetTest::TearDown();
    }
    KRCountedPtr<KRSeparatorWidget> separator;
};

TEST_F(KRSeparatorWidgetTest, TwoLinesAtHalfHeightLighterWhenHot) {
    EXPECT_EQ(KRSkinRecorder::paint(*separator),
              (Lines{color(scaled(0.7f)), line(3, 6, 96, 6), color(scaled(1.35f)), line(3, 7, 96, 7)}));
    move(*separator);
    EXPECT_TRUE(separator->isHot());
    EXPECT_EQ(KRSkinRecorder::paint(*separator),
              (Lines{color(scaled(0.9f)), line(3, 6, 96, 6), color(scaled(1.45f)), line(3, 7, 96, 7)}));
}

TEST_F(KRSeparatorWidgetTest, ATitleCutsTheLinesAndIsCentred) {
    KRCountedPtr<KRTextResource> title(new KRTextResource(KRStringC("t"), KRStringW("Options")));
    separator->setTitle(title.get());
    EXPECT_EQ(separator->getSeparatorFlags() & KRSeparatorWidget::kFlagHasTitle, KRSeparatorWidget::kFlagHasTitle);
    separator->setSize(KRPixSize(200, 12));
    const int t = textWidth("Options") / 2;
    const std::string dark = color(scaled(0.7f)), light = color(scaled(1.35f));
    EXPECT_EQ(KRSkinRecorder::paint(*separator, KRPixSize(400, 100)),
              (Lines{dark, line(3, 7, 100 - t - 5, 7), light, line(3, 8, 100 - t - 5, 8), dark,
                     line(100 + t + 5, 7, 196, 7), light, line(100 + t + 5, 8, 196, 8), "color:170,170,170",
                     "text:" + std::to_string(100 - t) + ",0:Options"}));
    move(*separator);
    EXPECT_EQ(KRSkinRecorder::paint(*separator)[8], "color:210,210,210");
    separator->setTitle(nullptr);
    EXPECT_EQ(KRSkinRecorder::paint(*separator).size(), 4u);
}

TEST_F(KRSeparatorWidgetTest, OnlyAPlainLeftClickOnAHotCollapsibleSeparatorToggles) {
    root().addChild(separator.get(), -1);
    click(*separator);
    EXPECT_FALSE(separator->isCollapsed()) << "not hot yet";
    move(*separator);
    for (int held : {kKRModifierShift, kKRModifierAlt, kKRModifierControl}) {
        click(*separator, held);
        EXPECT_FALSE(separator->isCollapsed()) << "modifiers " << held;
    }
    click(*separator, 0, kKRMouseButton_Right);
    EXPECT_FALSE(separator->isCollapsed());
    click(*separator);
    EXPECT_TRUE(separator->isCollapsed());

    // Leaving cools it down and repaints, collapsible or not; a separator
    // that cannot collapse never gets hot.
    KRUITestLog::clear();
    KRMouseEvent leave(kKRMouseEvent_Leave, kKRMouseButton_None, KRVec2i());
    separator->onMouseEvent(leave);
    EXPECT_FALSE(separator->isHot());
    EXPECT_EQ(KRUITestLog::count("repaint:sep"), 1);
    separator->setCollapsable(false);
    move(*separator);
    EXPECT_FALSE(separator->isHot());
    click(*separator);
    EXPECT_TRUE(separator->isCollapsed());
    KRUITestLog::clear();
    separator->onMouseEvent(leave);
    EXPECT_EQ(KRUITestLog::count("repaint:sep"), 1);
    root().removeChild(separator.get());
}

TEST_F(KRSeparatorWidgetTest, AClickFoldsWhatFollowsInAFlowLayoutAndTheParamKeepsIt) {
    KRCountedPtr<KRFlowLayout> column(new KRFlowLayout());
    column->setOrientation(1);
    column->setGap(0);
    separator->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, 10), true, false);
    separator->setAutoSaveCollapsed(KRStringC("grp-view"), false);
    KRBoolParam* state = pool().findBoolParam(KRStringC("grp-view"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getFlags() & 0x9, 0x9) << "an auto-saved preference";
    EXPECT_FALSE(state->getValue());

    KRCountedPtr<KREmptyWidget> a(new KREmptyWidget()), b(new KREmptyWidget());
    for (KREmptyWidget* w : {a.get(), b.get()}) {
        w->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, 20), true, false);
    }
    column->addChild(separator.get(), -1);
    column->addChild(a.get(), -1);
    column->addChild(b.get(), -1);
    EXPECT_EQ(column->getKeySize(kKRKeySize_Preferred, 1), 50);

    move(*separator);
    click(*separator);
    EXPECT_TRUE(state->getValue());
    EXPECT_EQ(column->getKeySize(kKRKeySize_Preferred, 1), 10);

    // A separator made later under the same id starts folded; an existing
    // parameter keeps its value and default.
    KRCountedPtr<KRSeparatorWidget> again(new KRSeparatorWidget());
    again->setAutoSaveCollapsed(KRStringC("grp-view"), false);
    EXPECT_TRUE(again->isCollapsed());
    EXPECT_EQ(again->getCollapseParam(), state);
    EXPECT_FALSE(state->getDefaultValue());
    again->setAutoSaveCollapsed(KRStringC("grp-other"), false);
    EXPECT_EQ(again->getCollapseParam(), state) << "the first parameter stays";
    EXPECT_EQ(pool().findParam(KRStringC("grp-other")), nullptr);

    // Setting the same state again touches neither the param nor the layout.
    column->addChild(again.get(), -1);
    column->getKeySize(kKRKeySize_Preferred);
    again->setCollapsed(true);
    separator->setCollapsed(true);
    EXPECT_TRUE(column->isKeySizeValid(kKRKeySize_Preferred, 1));
    click(*separator);
    EXPECT_FALSE(state->getValue());
    EXPECT_FALSE(column->isKeySizeValid(kKRKeySize_Preferred, 1));
}

TEST_F(KRSeparatorWidgetTest, ACopyKeepsTitleFlagsAndParam) {
    KRCountedPtr<KRTextResource> title(new KRTextResource(KRStringC("t"), KRStringW("T")));
    separator->setTitle(title.get());
    separator->setAutoSaveCollapsed(KRStringC("grp-copy"), true);
    KRCountedPtr<KRSeparatorWidget> copy(dynamic_cast<KRSeparatorWidget*>(separator->copyClone()));
    EXPECT_EQ(copy->getTitle(), title.get());
    EXPECT_TRUE(copy->isCollapsed());
    EXPECT_EQ(copy->getCollapseParam(), separator->getCollapseParam());
    EXPECT_EQ(copy->getLineInset(), 3);
}

TEST_F(KRSeparatorWidgetTest, AnEmptyWidgetDrawsNothingAndKeepsItsFixedScaledSize) {
    KRUIComponentsInternal::s_UIScalingFactor = 1.5f;
    KRCountedPtr<KREmptyWidget> blank(new KREmptyWidget(20));
    EXPECT_EQ(blank->getKeySize(kKRKeySize_Preferred), KRPixSize(30, 30));
    EXPECT_TRUE(blank->isKeySizeFixed(kKRKeySize_Preferred, 0));
    EXPECT_TRUE(blank->hasFlag(KRUIComponent::kFlagUseChildWindow));
    EXPECT_TRUE(KRSkinRecorder::paint(*blank).empty());
    KRCountedPtr<KRSeparatorWidget> sized(new KRSeparatorWidget(10));
    EXPECT_EQ(sized->getKeySize(kKRKeySize_Preferred), KRPixSize(15, 15));
}

}  // namespace
