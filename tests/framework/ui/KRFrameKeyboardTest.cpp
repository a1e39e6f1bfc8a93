// The keyboard in a frame's window on recording peers: Tab's chain over the
// controls that take the focus, the keys the frame hands to the focused
// control, and the keys left to its main component.

#include "KRSkinnedWidgetTestEnv.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRTextResource.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/widgets/KRButton.h"
#include "framework/ui/widgets/KRTextEdit.h"

#include <string>

namespace {

// Ids of the executed commands, each followed by a space, in the order they ran. recordPress gets
// no pointer to the fixture, so the log lives at namespace scope and SetUp empties it for each
// test.
std::string g_pressed;

bool recordPress(const KRCommand* command, KRExecuteCommandEvent&) {
    g_pressed += std::string(command->getId().c_str()) + " ";
    return true;
}

// The frame's main component: counts the keys that reach it.
class KeyCountingPanel : public KRUIComponent {
public:
    // Stays at 0 as long as the frame or the focused control deals with the keys. The panel
    // consumes whatever reaches it, so a key counted here goes no further.
    int keys = 0;
    void onKeyEvent(KRKeyEvent& event) override {
        ++keys;
        event.consume();
    }
};

class KRFrameKeyboardTest : public KRSkinnedWidgetTest {
protected:
    // Builds the whole tree under the frame first and puts the frame under the root last. The
    // order of the addChild calls is the order Tab follows, so moving one changes the strings the
    // tests expect.
    void SetUp() override {
        KRSkinnedWidgetTest::SetUp();
        g_pressed.clear();
        frame = new KRFloatingFrame();
        panel = new KeyCountingPanel();
        frame->addChild(panel.get(), -1);
        // In the tree's order: a text, "a", a disabled "b", a hidden "c"
        // and "d" inside a nested component.
        text = new KRTextEdit();
        panel->addChild(text.get(), -1);
        for (const char* id : {"a", "b", "c"}) {
            panel->addChild(makeButton(id), -1);
        }
        // The indices follow the calls of makeButton: 0 is "a", 1 is "b", 2 is "c", and "d"
        // becomes 3 below.
        buttons[1]->setEnabled(false);
        buttons[2]->setVisible(false);
        KRCountedPtr<KRUIComponent> nested(new KRUIComponent());
        panel->addChild(nested.get(), -1);
        nested->addChild(makeButton("d"), -1);
        root().addChild(frame.get(), -1);
    }
    void TearDown() override {
        // The focus pointer is static and outlives the fixture, so it is cleared before the frame
        // leaves the tree; otherwise the next test would start with a control of this one.
        KRUIComponentsInternal::s_focusComp = nullptr;
        root().removeChild(frame.get());
        KRSkinnedWidgetTest::TearDown();
    }
    // Uses one id for the command, its label and the button's debug string, so that g_pressed and
    // focused() speak of a button by the same name. The list keeps a counted reference, which
    // makes the returned plain pointer good for the fixture's lifetime.
    KRButton* makeButton(const char* id) {
        KRCommand* command = KRCommandMgr::s_mgr->createCommand(&recordPress, KRStringC(), KRStringC(id));
        command->setTextRsc(label(id));
        buttons.push_back(new KRButton(command));
        buttons.back()->setDebugString(KRStringC(id));
        return buttons.back().get();
    }
    // The text edit is given no debug string, so it is recognised by its address; a null control
    // reads as "none".
    std::string focused() {
        KRUIComponent* control = frame->getFocusedControl();
        return control == text.get() ? "text" : control ? control->getDebugString().c_str() : "none";
    }

    KRCountedPtr<KRFloatingFrame> frame;
    KRCountedPtr<KeyCountingPanel> panel;
    KRCountedPtr<KRTextEdit> text;
    std::vector<KRCountedPtr<KRButton>> buttons;
};

// With "b" disabled and "c" hidden the chain is text, a, d. Four steps forward from the text give
// a, d, text, a; three steps back from there give text, d, a, so both directions wrap at the ends.
TEST_F(KRFrameKeyboardTest, TabGoesRoundTheControlsThatTakeTheFocus) {
    EXPECT_EQ(focused(), "none");
    frame->focusFirstControl();
    EXPECT_EQ(focused(), "text");
    std::string forward;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(frame->moveKeyboardFocus(true));
        forward += focused() + " ";
    }
    EXPECT_EQ(forward, "a d text a ") << "the disabled and the hidden button are passed over";
    std::string backward;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(frame->moveKeyboardFocus(false));
        backward += focused() + " ";
    }
    EXPECT_EQ(backward, "text d a ");

    // A window without controls leaves Tab to the platform.
    KRCountedPtr<KRFloatingFrame> empty(new KRFloatingFrame());
    root().addChild(empty.get(), -1);
    // False tells the caller that no control took the focus.
    EXPECT_FALSE(empty->moveKeyboardFocus(true));
    root().removeChild(empty.get());
}

TEST_F(KRFrameKeyboardTest, TheFocusedButtonTakesItsKeysAndTheRestGoToTheMainComponent) {
    frame->focusFirstControl();
    // One step from the text edit to "a", so that the keys below go to a button and not into the
    // text.
    frame->moveKeyboardFocus(true);
    ASSERT_EQ(focused(), "a");
    KRKeyEvent space(kKRKey_Space, kKRKeyEvent_Down);
    frame->onKeyEvent(space);
    EXPECT_EQ(g_pressed, "a ");
    // The button used the space, so the frame must not pass the same key on to the panel as well.
    EXPECT_EQ(panel->keys, 0);

    // From "a" the next control is "d", which also shows that a button in a nested component gets
    // its keys from the frame.
    frame->moveKeyboardFocus(true);
    KRKeyEvent enter(kKRKey_Return, kKRKeyEvent_Down);
    frame->onKeyEvent(enter);
    EXPECT_EQ(g_pressed, "a d ");

    // Ctrl+Tab (out of a text that takes Tab) moves on, Ctrl+Shift+Tab back.
    KRKeyEvent ctrlTab(kKRKey_Tab, kKRKeyEvent_Down);
    // Starting at "d", the end of the chain, the step forward wraps to the text, and the Shift
    // variant below wraps from the text back to "d".
    ctrlTab.setModifiers(kKRModifierControl);
    frame->onKeyEvent(ctrlTab);
    EXPECT_EQ(focused(), "text");
    KRKeyEvent back(kKRKey_Tab, kKRKeyEvent_Down);
    back.setModifiers(kKRModifierControl | kKRModifierShift);
    frame->onKeyEvent(back);
    EXPECT_EQ(focused(), "d");
    // The frame handles both Tab keys itself; neither shows up as a key of the main component.
    EXPECT_EQ(panel->keys, 0);

    KRKeyEvent escape(kKRKey_Escape, kKRKeyEvent_Down);
    frame->onKeyEvent(escape);
    EXPECT_EQ(panel->keys, 1) << "a key the button leaves reaches the main component";
    EXPECT_EQ(g_pressed, "a d ");
}

// F6 goes round the program's windows (the hidden one passed over), Shift+F6
// back; the window reached has the keyboard.
TEST_F(KRFrameKeyboardTest, F6GoesRoundTheProgramsWindows) {
    KRCountedPtr<KRFloatingFrame> second(new KRFloatingFrame());
    KRCountedPtr<KRFloatingFrame> hidden(new KRFloatingFrame());
    hidden->setVisible(false);
    KRCountedPtr<KRFloatingFrame> third(new KRFloatingFrame());
    // The root now holds the fixture's frame, second, hidden and third, in that order, and F6
    // follows it.
    for (KRFloatingFrame* other : {second.get(), hidden.get(), third.get()}) {
        root().addChild(other, -1);
    }
    // Front orders are only compared with one another; their absolute values carry no meaning for
    // the test.
    const long long before = third->getFrontOrder();
    KRKeyEvent f6(kKRKey_F1 + 5, kKRKeyEvent_Down);
    // The key goes to the window it is pressed in, and the search starts there: after second comes
    // hidden, which is skipped, then third.
    second->onKeyEvent(f6);
    EXPECT_TRUE(f6.isConsumed());
    EXPECT_GT(third->getFrontOrder(), before) << "the next visible window comes to the front";
    EXPECT_GT(third->getFrontOrder(), frame->getFrontOrder());

    KRKeyEvent f6Again(kKRKey_F1 + 5, kKRKeyEvent_Down);
    third->onKeyEvent(f6Again);
    EXPECT_GT(frame->getFrontOrder(), third->getFrontOrder()) << "round to the first";
    EXPECT_EQ(focused(), "text") << "and its first control has the focus";

    KRKeyEvent back(kKRKey_F1 + 5, kKRKeyEvent_Down);
    back.setModifiers(kKRModifierShift);
    // Going back from the first window wraps to the last one, third, without stopping at the
    // hidden one.
    frame->onKeyEvent(back);
    EXPECT_GT(third->getFrontOrder(), frame->getFrontOrder()) << "Shift+F6 goes back, round to the last";
    EXPECT_EQ(panel->keys, 0);

    // TearDown removes just the fixture's own frame, so the test takes out the three it added.
    for (KRFloatingFrame* other : {second.get(), hidden.get(), third.get()}) {
        root().removeChild(other);
    }
}

}  // namespace
