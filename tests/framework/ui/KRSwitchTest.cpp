// The switch without a platform: the sizes and pixel positions of its two
// looks, following its bool parameter, and a click as one undoable,
// recorded change.

#include "KRSkinnedWidgetTestEnv.h"

#include "app/KRReplayMgr.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/widgets/KRSwitch.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;

// Builds the line the recorder is expected to log for a drawn text, so text(20, 3, "Grid") gives
// "text:20,3:Grid".
std::string text(int x, int y, const char* t) {
    return "text:" + std::to_string(x) + "," + std::to_string(y) + ":" + t;
}

// Sends a release with no press before it, which is enough because the switch acts on the release
// alone.
void release(KRSwitch& sw, _KRMouseButtonType button = kKRMouseButton_Left) {
    KRMouseEvent e(kKRMouseEvent_Released, button, KRVec2i(3, 3));
    sw.onMouseButtonEvent(e);
}

class KRSwitchTest : public KRSkinnedWidgetTest {
protected:
    void SetUp() override {
        KRSkinnedWidgetTest::SetUp();
        param = pool().createBoolParam(nullptr, KRStringC(), KRStringC("grid"), false);
        param->setTextRsc(label("Grid"));
        sw = new KRSwitch(param);
        sw->setDebugString(KRStringC("switch"));
        sw->setSize(KRPixSize(80, 18));
    }
    void TearDown() override {
        // The switch listens to the param and unbinds in its destructor, so it has to go before
        // the base fixture is torn down.
        sw = nullptr;
        KRSkinnedWidgetTest::TearDown();
    }

    KRBoolParam* param = nullptr;
    KRCountedPtr<KRSwitch> sw;
};

// The width with a label is 20 times the scale plus the text width, which is not scaled itself: at
// 1.5 that is 30 + tw. Without a label it is 40 times the scale, and the height is 18 times the
// scale, so 60 by 27.
TEST_F(KRSwitchTest, CheckBoxSizesAreTheSameForEveryKindAndScale) {
    const int tw = textWidth("Grid");
    struct Case {
        float scale;
        bool withLabel;
        KRPixSize size;
    };
    const Case cases[] = {
        {1.0f, true, KRPixSize(20 + tw, 18)},
        {1.0f, false, KRPixSize(40, 18)},
        {1.5f, true, KRPixSize(30 + tw, 27)},
        {1.5f, false, KRPixSize(60, 27)},
    };
    // Holds a reference to the label while the param is given none in every second case; the third
    // case needs it again.
    KRCountedPtr<KRTextResource> keep(param->getTextRsc());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.withLabel ? " with label" : " without"));
        KRUIComponentsInternal::s_UIScalingFactor = c.scale;
        param->setTextRsc(c.withLabel ? keep.get() : nullptr);
        for (KRKeySizeTypesEnum kind : {kKRKeySize_Minimum, kKRKeySize_Maximum, kKRKeySize_Preferred}) {
            KRPixSize size;
            ASSERT_TRUE(sw->computeKeySize(size, kind, 1));
            EXPECT_EQ(size, c.size) << "kind " << kind;
        }
    }
}

// The button look takes the text width plus 10 and a height of 22. The maximum differs in its
// width alone, which is -1.
TEST_F(KRSwitchTest, ToggleButtonSizesAreTheButtons) {
    param->setButtonStyle(true);
    EXPECT_EQ(sw->getKeySize(kKRKeySize_Preferred), KRPixSize(textWidth("Grid") + 10, 22));
    EXPECT_EQ(sw->getKeySize(kKRKeySize_Maximum), KRPixSize(-1, 22));
    // Unbound or bound to another kind: the stored sizes, nothing drawn.
    KRCountedPtr<KRSwitch> bare(new KRSwitch());
    // With no param there is no look to compute a size from, so both sides stay at -1.
    EXPECT_EQ(bare->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, -1));
    EXPECT_TRUE(KRSkinRecorder::paint(*bare).empty());
}

// Each row is one combination of enabled, value and hover. Being on wins over hover, and disabled
// wins over hover too but still tells on (C4) from off (C3). The text stays at 20,3 throughout, so
// only image and colour depend on the state.
TEST_F(KRSwitchTest, TheCheckBoxStateChoosesImageAndColour) {
    struct Case {
        const char* name;
        bool enabled, value, hover;
        const char* image;
        const char* colour;
    };
    const Case cases[] = {
        {"normal", true, false, false, "img:C0@1,2", "color:200,200,200"},
        {"highlighted", true, false, true, "img:C1@1,2", "color:210,210,220"},
        {"on", true, true, false, "img:C2@1,2", "color:220,220,230"},
        {"on and highlighted shows on", true, true, true, "img:C2@1,2", "color:220,220,230"},
        {"disabled", false, false, true, "img:C3@1,2", "color:160,160,165"},
        {"disabled and on", false, true, false, "img:C4@1,2", "color:160,160,165"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sw->setEnabled(c.enabled);
        param->setValue(c.value, nullptr);
        // Replaces the whole set of flags, so a row without hover also clears the one left by the
        // row before.
        sw->setWidgetFlags(c.hover ? KRWidget::kFlagMouseOver : 0);
        EXPECT_EQ(KRSkinRecorder::paint(*sw), (Lines{c.image, c.colour, text(20, 3, "Grid")}));
    }

    // At twice the scale the image is stretched to twice its size.
    sw->setEnabled(true);
    param->setValue(false, nullptr);
    sw->setWidgetFlags(0);
    KRUIComponentsInternal::s_UIScalingFactor = 2.0f;
    // Positions scale along with the image: 1,2 becomes 2,4 and the text moves from 20,3 to 40,6.
    // A stretched image is logged as a tile with its size, not as a plain image.
    EXPECT_EQ(KRSkinRecorder::paint(*sw), (Lines{"tile:C0@2,4,24x24", "color:200,200,200", text(40, 6, "Grid")}));

    // Without a label only the image.
    KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
    param->setTextRsc(nullptr);
    // The colour line is gone as well, since it is only set for drawing the text.
    EXPECT_EQ(KRSkinRecorder::paint(*sw), (Lines{"img:C0@1,2"}));
}

// The three pieces fill the width of 60: the left one covers 0 to 4, the middle is stretched over
// 52 up to 56, and the right one starts there. The digit in the image name follows the state: 2
// for on, 1 for hover, 3 for disabled.
TEST_F(KRSwitchTest, TheToggleButtonLookIsAButtonSelectedWhenOn) {
    param->setButtonStyle(true);
    sw->setSize(KRPixSize(60, 22));
    param->setValue(true, nullptr);
    EXPECT_EQ(KRSkinRecorder::paint(*sw),
              (Lines{"img:L2@0,0", "tile:M2@4,0,52x22", "img:R2@56,0", "color:220,220,230", text(5, 3, "Grid")}));
    param->setValue(false, nullptr);
    sw->setWidgetFlags(KRWidget::kFlagMouseOver);
    EXPECT_EQ(KRSkinRecorder::paint(*sw)[0], "img:L1@0,0");
    sw->setEnabled(false);
    // The mouse-over flag is still set from the step before, so this also shows that disabled wins
    // over hover.
    EXPECT_EQ(KRSkinRecorder::paint(*sw)[0], "img:L3@0,0");
    param->setTextRsc(nullptr);
    EXPECT_TRUE(KRSkinRecorder::paint(*sw).empty()) << "a toggle button without label draws nothing";
}

TEST_F(KRSwitchTest, AChangeOfTheParamRepaintsTheSwitch) {
    root().addChild(sw.get(), -1);
    KRUITestLog::clear();
    param->setValue(true, nullptr);
    EXPECT_EQ(KRUITestLog::count("repaint:switch"), 1);
    root().removeChild(sw.get());
    // Once the root has let go of the switch this is the last reference, so clearing it runs the
    // destructor.
    sw = nullptr;
    EXPECT_EQ(param->getListeners().size(), 0) << "the destructor unbinds";
}

// The two releases take the value from false to true and back, each as its own undo step. The
// first undo therefore gives true, the second false, and the redo true again.
TEST_F(KRSwitchTest, AReleaseFlipsTheValueThroughOneUndoableCommand) {
    // Without this flag the change would leave no step to undo.
    param->addFlags(KRParam::kUndoSensitive);
    KRMouseEvent press(kKRMouseEvent_Pressed, kKRMouseButton_Left, KRVec2i(3, 3));
    sw->onMouseButtonEvent(press);
    EXPECT_FALSE(param->getValue()) << "nothing until the release";

    release(*sw);
    EXPECT_TRUE(param->getValue());
    EXPECT_EQ(KRCommandMgr::s_mgr->getRepeatLastCmdId(), KRStringC("SetParamValue"));
    release(*sw, kKRMouseButton_Right);
    EXPECT_FALSE(param->getValue()) << "any button flips it";
    KRUndoMgr::s_mgr->doUndo();
    EXPECT_TRUE(param->getValue());
    KRUndoMgr::s_mgr->doUndo();
    EXPECT_FALSE(param->getValue());
    KRUndoMgr::s_mgr->doRedo();
    EXPECT_TRUE(param->getValue());
}

// Goes through the cases in which a release does not become a command: a locked document and a
// disabled switch leave the value alone, while a param without an id is still changed, but
// directly.
TEST_F(KRSwitchTest, RefusedWhileLockedOrDisabledAndSetDirectlyWithoutId) {
    root().addChild(sw.get(), -1);
    // The lock only holds back params that carry this flag.
    param->addFlags(KRParam::kDocumentLockSensitive);
    m_app.lockDocument();
    KRUITestLog::clear();
    release(*sw);
    EXPECT_FALSE(param->getValue());
    // The refusal comes before the value is touched, so no change is announced and nothing
    // repaints.
    EXPECT_EQ(KRUITestLog::count("repaint:switch"), 0);
    m_app.unlockDocument();
    sw->setEnabled(false);
    release(*sw);
    EXPECT_FALSE(param->getValue());
    root().removeChild(sw.get());

    // No id: set directly, no undo step even when undo-sensitive.
    KRCountedPtr<KRBoolParam> loose(new KRBoolParam());
    loose->addFlags(KRParam::kUndoSensitive);
    KRCountedPtr<KRSwitch> direct(new KRSwitch(loose.get()));
    release(*direct);
    EXPECT_TRUE(loose->getValue());
    // The undo finds no step for this param, so the value set by the release stays.
    KRUndoMgr::s_mgr->doUndo();
    EXPECT_TRUE(loose->getValue());
    direct = nullptr;
}

// Adds a replay manager that records into a file of its own. The manager's params have to be built
// before the recording param can be fetched and switched on.
class KRSwitchRecordingTest : public KRSwitchTest {
protected:
    void SetUp() override {
        KRSwitchTest::SetUp();
        // The process id keeps test runs going on at the same time from writing to one file.
        m_path = ::testing::TempDir() + "switch-replay-" + std::to_string(::getpid()) + ".py";
        // Removes what an earlier run with the same process id may have left behind, as the test
        // compares the whole file.
        std::remove(m_path.c_str());
        KRReplayMgr::s_mgr = new KRReplayMgr();
        KRReplayMgr::s_mgr->buildParams();
        KRReplayMgr::s_mgr->setReplayFile(KRStringW(m_path.c_str()));
        KRReplayMgr::s_mgr->getRecordingParam()->setValue(true, nullptr);
    }
    void TearDown() override {
        KRReplayMgr::s_mgr = nullptr;
        std::remove(m_path.c_str());
        KRSwitchTest::TearDown();
    }
    // Reads the file anew on each call; a file that cannot be opened gives an empty list.
    Lines replayLines() const {
        std::ifstream in(m_path);
        Lines lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::string m_path;
};

// The first release happens with the undo flag and writes three lines, the last of them the new
// undo step. The second happens without it and writes only the mouse move and the value. With the
// opening line that makes six.
TEST_F(KRSwitchRecordingTest, WhileRecordingTheSwitchWritesItsOwnLines) {
    param->addFlags(KRParam::kUndoSensitive);
    release(*sw);
    // Clears this one bit and leaves the param's other flags as they are.
    param->setFlags(param->getFlags() & ~KRParam::kUndoSensitive);
    release(*sw);
    EXPECT_EQ(replayLines(),
              (Lines{"kr.ReinitApplication()", "kr.MoveMouseToUIComp('grid')", "kr.SetParamValue('grid', 1)",
                     "kr.DefineNewUndoStep()", "kr.MoveMouseToUIComp('grid')", "kr.SetParamValue('grid', 0)"}));
}

}  // namespace
