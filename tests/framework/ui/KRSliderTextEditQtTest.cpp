// The slider's typed entry on a real line edit (display-less platform):
// typing and Return set the value and close the entry from inside the
// editor's own notification.

#include "KRHotKeyTestEnv.h"
#include "KRWidgetPeerTestEnv.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/widgets/KRSlider.h"
#include "framework/ui/widgets/KRSliderTextEdit.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Runs the slider with both a real window and a started command environment, because a typed value
// is set through the slider while its entry is a live Qt control. Teardown clears the slider's
// static variables first, so no current slider or entry outlives the commands and the window.
class KRSliderTextEditQt : public KRWidgetPeerTest {
protected:
    void SetUp() override {
        KRWidgetPeerTest::SetUp();
        m_commands.start(::testing::TempDir());
    }
    void TearDown() override {
        KRSlider::clearCurSliderVariables();
        m_commands.stop();
        KRWidgetPeerTest::TearDown();
    }
    KRCommandTestEnv m_commands;
};

TEST_F(KRSliderTextEditQt, ReturnSetsTheTypedValueAndClosesTheEntry) {
    KRFloatParam* param = KRParamMgr::s_mgr->getMainPool().createFloatParam(nullptr, KRStringC(), KRStringC("gap"));
    param->initValues(0, 0, 10, true);
    KRCountedPtr<KRSlider> slider(new KRSlider(param));
    attach(*slider, KRVec2i(10, 10), KRPixSize(150, 18));
    // The second pass types text that is no number: the entry must close just the same, and the
    // value must still be the 7.5 of the first pass.
    for (const char* keys : {"7.5", "x"}) {
        // The move comes before the click, at x 147 of a slider 150 wide, so both land in its last
        // few pixels.
        KRMouseEvent move(kKRMouseEvent_Move, kKRMouseButton_None, KRVec2i(147, 4));
        slider->onMouseMoveEvent(move);
        KRMouseEvent click(kKRMouseEvent_Click, kKRMouseButton_Left, KRVec2i(147, 4));
        slider->onMouseButtonEvent(click);
        KRUIComponent* entry = KRSlider::s_curSliderTextEdit.get();
        ASSERT_NE(entry, nullptr);
        auto* line = qobject_cast<QLineEdit*>(widgetOf(*entry));
        ASSERT_NE(line, nullptr);
        // The entry is 70 wide and flush with the slider's right end: it starts at 10 + 150 - 70 =
        // 90 and ends at 160.
        EXPECT_EQ(line->geometry(), QRect(10 + 150 - 70, 10, 70, 18));
        EXPECT_TRUE(line->text().isEmpty());
        QTest::keyClicks(line, keys);
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(KRSlider::s_curSliderTextEdit.get(), nullptr);
        EXPECT_EQ(slider->getNumChildren(), 0);
        // The closed entry and its editor go once the event loop runs.
        processUntil([] { return false; }, 50);
        EXPECT_FLOAT_EQ(param->getValue(), 7.5f) << keys;
    }
    detach(*slider);
}

}  // namespace
