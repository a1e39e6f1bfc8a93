// The push button without a platform: its sizes, the skin images and text
// colours of each state through the recording driver, and what a release
// runs.

#include "KRSkinnedWidgetTestEnv.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/widgets/KRButton.h"

#include <functional>

namespace {

using Lines = std::vector<std::string>;

// Builds an expected line of the recording driver: at("img:L0", 0, 0) gives "img:L0@0,0".
std::string at(const char* what, int x, int y) {
    return std::string(what) + "@" + std::to_string(x) + "," + std::to_string(y);
}

// The same for drawn text: text(5, 3, "Go") gives "text:5,3:Go".
std::string text(int x, int y, const char* t) {
    return "text:" + std::to_string(x) + "," + std::to_string(y) + ":" + t;
}

// The position (5, 5) lies inside the 60 by 22 button of the fixture.
KRMouseEvent mouse(_KRMouseEventType type, _KRMouseButtonType button = kKRMouseButton_Left) {
    return KRMouseEvent(type, button, KRVec2i(5, 5));
}

// What the test command saw of its runs.
struct Runs {
    int count = 0;
    // -1 stands for a run without the argument, the same value recordRun passes as its default.
    int mouseButton = -1;
    bool hadModifiers = false;
    KRTyped* source = nullptr;
    // What the command does besides recording. Tests set it to change a parameter, remove the
    // button or open a pop-up during the run.
    std::function<void()> action;
};
// The command is a plain function with no link to the fixture, so it finds the record through this
// pointer. It is set in SetUp and cleared in TearDown.
Runs* g_runs = nullptr;

bool recordRun(const KRCommand*, KRExecuteCommandEvent& event) {
    // The record is filled before the action runs, since the action may remove the very button
    // that is the event's source.
    ++g_runs->count;
    g_runs->mouseButton = event.getArgAsInt(KRStringC("mouse-button"), -1);
    g_runs->hadModifiers = event.getArg(KRStringC(KRExecuteCommandEvent::s_modifiersArgName)) != nullptr;
    g_runs->source = event.getSource();
    if (g_runs->action) {
        g_runs->action();
    }
    return true;
}

class KRButtonTest : public KRSkinnedWidgetTest {
protected:
    void SetUp() override {
        KRSkinnedWidgetTest::SetUp();
        g_runs = &runs;
        command = KRCommandMgr::s_mgr->createCommand(&recordRun, KRStringC(), KRStringC("go"));
        command->setTextRsc(label("Go"));
        button = new KRButton(command);
        // Names the button in the log; the pop-up test counts "repaint:button" lines by it.
        button->setDebugString(KRStringC("button"));
        button->setSize(KRPixSize(60, 22));
    }
    void TearDown() override {
        // The button goes before the base class takes down the environment it lives in.
        button = nullptr;
        g_runs = nullptr;
        KRSkinnedWidgetTest::TearDown();
    }

    Runs runs;
    KRCommand* command = nullptr;
    KRCountedPtr<KRButton> button;
};

TEST_F(KRButtonTest, SizesFollowTheTextAndTheSkinHeight) {
    KRPixSize size;
    // The cast selects the overload that takes a text resource. Without a resource the width falls
    // back to 40.
    ASSERT_TRUE(KRButtonBase::computeKeySize(size, kKRKeySize_Preferred, static_cast<const KRTextResource*>(nullptr)));
    EXPECT_EQ(size, KRPixSize(40, 22));
    // The 10 is five pixels on either side of the text; the state test below finds the text drawn
    // at x 5.
    EXPECT_EQ(button->getKeySize(kKRKeySize_Preferred), KRPixSize(textWidth("Go") + 10, 22));
    EXPECT_EQ(button->getKeySize(kKRKeySize_Minimum), KRPixSize(textWidth("Go") + 10, 22));
    EXPECT_EQ(button->getKeySize(kKRKeySize_Maximum), KRPixSize(-1, 22));
    ASSERT_TRUE(KRButtonBase::computeKeySize(size, kKRKeySize_Preferred, KRStringW("Go further")));
    EXPECT_EQ(size.width, textWidth("Go further") + 10);
    // Just one size fits in the result, so a request for all of them is refused.
    EXPECT_FALSE(KRButtonBase::computeKeySize(size, kKRKeySize_All, KRStringW("x")));

    KRUIComponentsInternal::s_UIScalingFactor = 1.5f;
    // The sizes are statics worked out from the scaling factor, so a changed factor takes effect
    // only after this call: 40 * 1.5 is 60.
    KRButtonBase::initButtonBaseStaticValues();
    EXPECT_EQ(KRButtonBase::WIDTH_NO_TEXT, 60);
    EXPECT_EQ(KRButtonBase::TEXT_HEIGHT, 16);

    // A new command: the preferred size is computed again; none: the stored one.
    command->setTextRsc(label("Go on and on"));
    button->setCommand(command);
    // The second argument picks one dimension, here the width.
    EXPECT_EQ(button->getKeySize(kKRKeySize_Preferred, 0), textWidth("Go on and on") + 10);
    button->setCommand(nullptr);
    EXPECT_EQ(button->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, -1));
    // Without a command there is nothing to draw, neither images nor text.
    EXPECT_TRUE(KRSkinRecorder::paint(*button).empty());
}

TEST_F(KRButtonTest, EachStateDrawsItsImagesAndTextColour) {
    struct Case {
        const char* name;
        bool hover, commandEnabled, componentEnabled;
        // The digit at the end of the three image names: 0 normal, 1 hover, 3 disabled. Disabled
        // wins over hover, whether the command or the component is the disabled one.
        const char* state;
        const char* colour;
    };
    const Case cases[] = {
        {"normal", false, true, true, "0", "color:200,200,205"},
        {"hover", true, true, true, "1", "color:210,210,220"},
        {"disabled command", false, false, true, "3", "color:120,120,135"},
        {"hover over a disabled command", true, false, true, "3", "color:120,120,135"},
        {"disabled component", true, true, false, "3", "color:120,120,135"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hover state is set through the flag itself here; the enter and leave events have
        // their own test below.
        button->setWidgetFlags(c.hover ? KRWidget::kFlagMouseOver | KRWidget::kFlagRepaintOnEnterLeave
                                       : KRWidget::kFlagRepaintOnEnterLeave);
        // Changes the one bit and keeps the command's other flags.
        command->setFlags(c.commandEnabled ? command->getFlags() | KRCommand::kEnabled
                                           : command->getFlags() & ~KRCommand::kEnabled);
        button->setEnabled(c.componentEnabled);
        const std::string s = c.state;
        // The caps are 4 pixels wide, so the middle starts at 4, is 60 - 8 = 52 wide and the right
        // cap sits at 56.
        EXPECT_EQ(KRSkinRecorder::paint(*button),
                  (Lines{at(("img:L" + s).c_str(), 0, 0), "tile:M" + s + "@4,0,52x22", at(("img:R" + s).c_str(), 56, 0),
                         c.colour, text(5, 3, "Go")}));
    }
}

TEST_F(KRButtonTest, PressedAndToggledLooksAndOtherHeights) {
    // A press changes nothing in a button's look; the selected look is the
    // toggle switch's, drawn through the same painter.
    KRMouseEvent press = mouse(kKRMouseEvent_Pressed);
    button->onMouseButtonEvent(press);
    EXPECT_EQ(KRSkinRecorder::paint(*button)[0], "img:L0@0,0");
    EXPECT_EQ(runs.count, 0);

    KRSkinRecorder driver;
    // The log is shared, so it is emptied before each painter call that is compared.
    KRUITestLog::clear();
    // At a height of 30 instead of 22 the caps are tiled too. From x 10 the middle starts at 14,
    // is 50 - 8 = 42 wide and the right cap lands at 56. The text keeps its 5 pixel margin, 10 + 5
    // = 15.
    KRButtonBase::paintButton(driver, KRVec2i(10, 4), KRPixSize(50, 30), command->getTextRscEloI(), true, true, false,
                              false, nullptr, nullptr);
    EXPECT_EQ(KRUITestLog::lines(), (Lines{"tile:L2@10,4,4x30", "tile:M2@14,4,42x30", "tile:R2@56,4,4x30",
                                           "color:220,220,230", text(15, 11, "Go")}));

    // Centred, with an opacity for the images only, put back afterwards.
    KRUITestLog::clear();
    // Passed by pointer, so that null can mean no opacity. The image lines carry /128, while the
    // colour and text lines do not.
    const unsigned char opacity = 128;
    KRButtonBase::paintButton(driver, KRVec2i(0, 0), KRPixSize(60, 22), command->getTextRscEloI(), false, false, false,
                              true, &opacity, nullptr);
    KRPixSize ts;
    // Measured here because centring depends on the font: the expected x is half of the free
    // width, minus one. The same measure serves the text checks at the end.
    KRUIComponent::getTextRectSize(ts, KRStringW("Go"));
    EXPECT_EQ(KRUITestLog::lines(),
              (Lines{"img:L0@0,0/128", "tile:M0@4,0,52x22/128", "img:R0@56,0/128", "color:200,200,205",
                     text((60 - ts.width) / 2 - 1, (22 - ts.height) / 2, "Go")}));
    // The driver's image colour must be opaque again, or later images drawn with it would stay
    // faded.
    EXPECT_EQ(driver.imageColor.a, 255);

    // Narrower than both caps: no middle, never a negative size.
    KRUITestLog::clear();
    // The two caps need 8 pixels and only 6 are there. The middle shrinks to 0 and the right cap
    // moves to 6 - 4 = 2, over the end of the left one.
    KRButtonBase::paintButton(driver, KRVec2i(0, 0), KRPixSize(6, 22), nullptr, false, false, false, false, nullptr,
                              nullptr);
    EXPECT_EQ(KRUITestLog::lines(), (Lines{"img:L0@0,0", "tile:M0@4,0,0x22", "img:R0@2,0"}));

    // Text alone, with its own placement rules.
    KRUITestLog::clear();
    // Not centred, the text sits at a fixed offset of (5, 3) whatever the height: (2 + 5, 1 + 3)
    // is (7, 4). Centred, it moves down to y 8 in the height of 30.
    KRButtonBase::paintButtonText(driver, KRVec2i(2, 1), KRPixSize(60, 30), KRStringW("Go"), false);
    KRButtonBase::paintButtonText(driver, KRVec2i(2, 1), KRPixSize(60, 30), KRStringW("Go"), true);
    EXPECT_EQ(KRUITestLog::lines(), (Lines{text(7, 4, "Go"), text(2 + (60 - ts.width) / 2 - 1, 8, "Go")}));
}

TEST_F(KRButtonTest, AReleaseRunsTheCommandOnceAsAWidgetsCommand) {
    KRMouseEvent press = mouse(kKRMouseEvent_Pressed);
    button->onMouseButtonEvent(press);
    KRMouseEvent click = mouse(kKRMouseEvent_Click);
    button->onMouseButtonEvent(click);
    // Neither the press nor the click runs the command; the release alone does, so a full click
    // gives one run and not two.
    EXPECT_EQ(runs.count, 0);
    KRMouseEvent release = mouse(kKRMouseEvent_Released);
    // A modifier on the mouse event must reach the command as an argument of its event.
    release.setModifiers(kKRModifierShift);
    button->onMouseButtonEvent(release);
    EXPECT_EQ(runs.count, 1);
    EXPECT_EQ(runs.mouseButton, -1) << "no mouse-button argument for the left button";
    EXPECT_TRUE(runs.hadModifiers);
    EXPECT_EQ(runs.source, static_cast<KRTyped*>(button.get()));
    // A run from the button is also remembered as the command to repeat.
    EXPECT_EQ(KRCommandMgr::s_mgr->getRepeatLastCmdId(), KRStringC("go"));

    struct Case {
        const char* name;
        _KRMouseButtonType button;
        bool rightFlag;
        // The middle button runs the command and is reported as 3. The right one runs it only if
        // the command's flag allows that, and is then reported as 2.
        int runs;
        int mouseButton;
    };
    const Case cases[] = {
        {"middle", kKRMouseButton_Middle, false, 1, 3},
        {"right without the flag", kKRMouseButton_Right, false, 0, -1},
        {"right with the flag", kKRMouseButton_Right, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the record in place, so g_runs still points at it.
        runs = Runs();
        command->setFlags(c.rightFlag ? command->getFlags() | KRCommand::kRunsOnRightButton
                                      : command->getFlags() & ~KRCommand::kRunsOnRightButton);
        KRMouseEvent e = mouse(kKRMouseEvent_Released, c.button);
        button->onMouseButtonEvent(e);
        EXPECT_EQ(runs.count, c.runs);
        EXPECT_EQ(runs.mouseButton, c.mouseButton);
    }
}

TEST_F(KRButtonTest, RefusedWhenDisabledOrLockedAndEachRunIsItsOwnUndoStep) {
    // Each run flips the parameter through the command server, which makes the change undoable.
    runs.action = [] {
        KRBoolParam* flag = pool().findBoolParam(KRStringC("flag"));
        KRExecuteCommandEvent event;
        KRCommandServer::executeBoolParamModifCommand(flag, !flag->getValue(), event);
    };
    KRBoolParam* flag = pool().createBoolParam(nullptr, KRStringC(), KRStringC("flag"), true);
    flag->addFlags(KRParam::kUndoSensitive);
    KRMouseEvent release = mouse(kKRMouseEvent_Released);

    m_app.lockDocument();
    button->onMouseButtonEvent(release);
    EXPECT_EQ(runs.count, 0) << "the command is refused while the document is locked";
    // The document is still locked: without this flag the command no longer minds the lock and
    // runs.
    command->setFlags(command->getFlags() & ~KRCommand::kDocumentLockSensitive);
    button->onMouseButtonEvent(release);
    EXPECT_EQ(runs.count, 1);
    m_app.unlockDocument();
    command->setFlags(command->getFlags() & ~KRCommand::kEnabled);
    button->onMouseButtonEvent(release);
    EXPECT_EQ(runs.count, 1);
    command->setFlags(command->getFlags() | KRCommand::kEnabled);
    button->onMouseButtonEvent(release);
    EXPECT_EQ(runs.count, 2);
    // The two runs that got through took the flag from false to true and back to false; the two
    // refused releases left it alone.
    EXPECT_FALSE(flag->getValue());

    // Two runs, two steps: one undo takes back the second change only.
    KRUndoMgr::s_mgr->doUndo();
    // Had both runs shared one undo step, this first undo would already have returned to the
    // starting value, false.
    EXPECT_TRUE(flag->getValue());
    KRUndoMgr::s_mgr->doUndo();
    EXPECT_FALSE(flag->getValue());
}

TEST_F(KRButtonTest, ACommandThatRemovesTheButtonAndThePopUpItClosed) {
    KRCountedPtr<KRFloatingFrame> popUp(new KRFloatingFrame());
    popUp->setPopUpMode(2);
    root().addChild(popUp.get(), -1);
    popUp->addChild(button.get(), -1);
    // Watches the button without keeping it alive, and reads as null once it is deleted.
    KRSafeUICompPtr watch(button.get());
    runs.action = [&] { popUp->removeChild(watch.get()); };
    // Makes this the pop-up that a run from inside it is expected to close.
    KRUIComponentsInternal::setCurPopUpWindow(popUp.get());
    KRButton* raw = button.get();
    // Drops the fixture's reference, so the pop-up is the button's last owner and removing it
    // there would delete it. The raw pointer is for the one call below and must not be used after
    // it.
    button = nullptr;

    KRMouseEvent release = mouse(kKRMouseEvent_Released);
    KRUITestLog::clear();
    // The command removes the button while this method is still running on it. The button has to
    // survive until the run is over, and must not ask for a repaint afterwards.
    raw->onMouseButtonEvent(release);
    EXPECT_EQ(runs.count, 1);
    EXPECT_EQ(watch.get(), nullptr) << "deleted once its run was over";
    EXPECT_EQ(popUp->getParent(), nullptr) << "the pop-up closed";
    EXPECT_EQ(KRUITestLog::count("repaint:button"), 0);
}

// A console's "Run All" running a window's switch command: the pop-up the
// command opens is its result and stays open.
TEST_F(KRButtonTest, APopUpTheCommandOpenedStaysOpen) {
    root().addChild(button.get(), -1);
    KRCountedPtr<KRFloatingFrame> opened(new KRFloatingFrame());
    // The pop-up appears during the run, so the closing that follows a run must spare it and take
    // only one that was open before.
    runs.action = [&] {
        opened->setPopUpMode(2);
        root().addChild(opened.get(), -1);
    };
    KRMouseEvent release = mouse(kKRMouseEvent_Released);
    button->onMouseButtonEvent(release);
    EXPECT_EQ(runs.count, 1);
    EXPECT_EQ(opened->getParent(), &root());
    // Closes the pop-up, which shows that it had become the current one and was not merely left in
    // the tree.
    KRUIComponentsInternal::closeCurPopUpWindow();
    EXPECT_EQ(opened->getParent(), nullptr);
}

TEST_F(KRButtonTest, EnterAndLeaveHighlightAndACopySharesTheCommand) {
    KRMouseEvent enter = mouse(kKRMouseEvent_Enter);
    // Moves the highlight through the real event, where the state test above set the flag
    // directly.
    button->onMouseEvent(enter);
    EXPECT_EQ(KRSkinRecorder::paint(*button)[0], "img:L1@0,0");
    KRMouseEvent leave = mouse(kKRMouseEvent_Leave);
    button->onMouseEvent(leave);
    EXPECT_EQ(KRSkinRecorder::paint(*button)[0], "img:L0@0,0");
    EXPECT_EQ(button->getExecutiveLayerObject(), command);

    // The counted pointer takes over the clone. The copy refers to the same command object, not to
    // a second one.
    KRCountedPtr<KRButton> copy(dynamic_cast<KRButton*>(button->copyClone()));
    EXPECT_EQ(copy->getCommand(), command);
    // A button made without a command has no object to report.
    EXPECT_EQ(KRCountedPtr<KRButton>(new KRButton())->getExecutiveLayerObject(), nullptr);
}

}  // namespace

// The keyboard: Space and Return (either) press the button as a left click
// does; the button that holds the focus shows a mark.
TEST_F(KRButtonTest, SpaceAndReturnPressTheButtonThatShowsTheFocusMark) {
    EXPECT_TRUE(button->takesKeyboardFocus());
    struct Case {
        int key;
        _KRKeyEventType type;
        int runs;
    };
    const Case cases[] = {
        {kKRKey_Space, kKRKeyEvent_Down, 1},       {kKRKey_Return, kKRKeyEvent_Down, 1},
        {kKRKey_NumpadEnter, kKRKeyEvent_Down, 1}, {kKRKey_Space, kKRKeyEvent_Up, 0},
        {kKRKey_A, kKRKeyEvent_Down, 0},           {kKRKey_Escape, kKRKeyEvent_Down, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        runs = Runs();
        KRKeyEvent key(c.key, c.type);
        button->onKeyEvent(key);
        EXPECT_EQ(runs.count, c.runs);
        // A key that does not press the button is left unconsumed, so it stays available to
        // others.
        EXPECT_EQ(key.isConsumed(), c.runs == 1);
        if (c.runs == 1) {
            EXPECT_EQ(runs.mouseButton, -1) << "pressed as by the left button";
            EXPECT_EQ(runs.source, static_cast<KRTyped*>(button.get()));
        }
    }

    // Paints the button and counts the lines of the focus mark. The mark lies 2 pixels inside each
    // edge: 60 - 4 = 56 wide and 22 - 4 = 18 high.
    auto outlines = [this] {
        int count = 0;
        for (const std::string& line : KRSkinRecorder::paint(*button)) {
            count += line == "outline:2,2,56x18" ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(outlines(), 0);
    KRUIComponentsInternal::s_focusComp = button.get();
    EXPECT_EQ(outlines(), 1);
    // The focus is a static pointer and must not go on pointing at this button after the test.
    KRUIComponentsInternal::s_focusComp = nullptr;

    // A disabled button is neither reached nor pressed.
    button->setEnabled(false);
    EXPECT_FALSE(button->takesKeyboardFocus());
    runs = Runs();
    KRKeyEvent space(kKRKey_Space, kKRKeyEvent_Down);
    // Sent straight to the button, so the check covers its own refusal and not just that the focus
    // cannot reach it.
    button->onKeyEvent(space);
    EXPECT_EQ(runs.count, 0);
}
