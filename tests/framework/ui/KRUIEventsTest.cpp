/*
 * Checks the input and window event classes as plain values, with no component, manager or
 * platform involved. Tables of cases pin down how modifier bits turn into text and back, how mouse
 * buttons map to bits, and how a key event changes the modifiers. The other tests set up an event,
 * copy, assign or clone it, and compare the fields. Two rules recur: a copied event does not take
 * over the consumed or handled state, and tablet data is duplicated, not shared.
 */
#include "framework/app/KRModifierFlags.h"
#include "framework/ui/KRFrameEvent.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMouseWheelEvent.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/KRTabletEventData.h"

#include <gtest/gtest.h>

#include <memory>

// The order of the text is not the order of the bits: Ctrl is 0x4, Shift 0x1 and Alt 0x2. So 0x7
// reads "Ctrl+Shift+Alt", and 0x106 reads "Ctrl+Alt" because its mouse bit 0x100 has no text.
TEST(KRModifierFlagsTest, TextsFollowCtrlShiftAltOrderAndReadBackAnywhere) {
    struct Case {
        std::int32_t bits;
        const char* text;
    };
    const Case cases[] = {{0, ""},      {0x100, ""},       {0x7, "Ctrl+Shift+Alt"}, {0x5, "Ctrl+Shift"},
                          {0x2, "Alt"}, {0x8 | 0x700, ""}, {0x106, "Ctrl+Alt"}};
    for (const Case& c : cases) {
        EXPECT_EQ(KRModifierFlags(c.bits).toString(), c.text) << c.bits;
        // The flags start with an unrelated bit so that the comparison also proves that
        // fromString() replaces the old value instead of adding to it.
        KRModifierFlags back(0x400);
        back.fromString(KRModifierFlags(c.bits).toString());
        EXPECT_EQ(back, c.bits & 0x7) << c.bits;
    }
    struct Parse {
        const char* text;
        std::int32_t bits;
    };
    // Names are found anywhere in the text, in whatever order and with whatever stands between
    // them, so "xShiftx" gives 0x1. Case counts: "ctrl" gives 0.
    const Parse parses[] = {{"Alt+Ctrl", 0x6}, {"ctrl", 0}, {"", 0}, {"xShiftx", 0x1}, {"Alt Shift Ctrl", 0x7}};
    for (const Parse& p : parses) {
        KRModifierFlags flags(0xFF);
        flags.fromString(p.text);
        EXPECT_EQ(flags, p.bits) << p.text;
    }
}

TEST(KRModifierFlagsTest, MouseButtonsThroughTheTable) {
    struct Case {
        std::int32_t flags;
        int button;
        bool down;
    };
    // Buttons 1, 2 and 3 have the bits 0x100, 0x200 and 0x400. In 0x300 buttons 1 and 2 are
    // therefore down and 3 is not. Button 0 and numbers outside the table, such as 4 and -1, are
    // reported as up even when the flags are full.
    const Case cases[] = {{0x300, 2, true}, {0x300, 3, false}, {0x300, 1, true},  {0x700, 0, false},
                          {0x400, 3, true}, {0x7FF, 4, false}, {0x7FF, -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(KRModifierFlags::isMouseButtonDown(c.flags, c.button), c.down) << c.flags << " " << c.button;
    }
    EXPECT_EQ(KRModifierFlags::s_ButtonToModifierFlag[2], 0x200);
}

TEST(KRUIEventTest, ModifierPartsAndCopiesNeverConsumed) {
    KRUIEvent event;
    // 0x105 splits into the key part 0x5 and the mouse part 0x100.
    event.setModifiers(0x105);
    event.setTimeStamp(42);
    EXPECT_EQ(event.getKeyModifierFlags(), 0x5);
    EXPECT_EQ(event.getMouseModifierFlags(), 0x100);
    event.consume();
    KRUIEvent copy(event);
    EXPECT_EQ(copy.getModifiers(), 0x105);
    EXPECT_EQ(copy.getTimeStamp(), 42);
    // The source was consumed before the copy was made; the copy starts unconsumed so that it can
    // be handled on its own.
    EXPECT_FALSE(copy.isConsumed());
}

TEST(KRUIEventTest, FrameAndPaintEventsStartAsSpecified) {
    KRFrameEvent frame;
    EXPECT_EQ(frame.getFrameEventType(), kKRFrameEvent_None);
    EXPECT_TRUE(frame.isHandled());
    frame.setFrameEventType(kKRFrameEvent_Close);
    frame.setHandled(false);
    frame.setModifiers(0x4);
    KRFrameEvent copy(frame);
    EXPECT_EQ(copy.getFrameEventType(), kKRFrameEvent_Close);
    EXPECT_EQ(copy.getModifiers(), 0x4);
    // The source says false, yet the copy starts as handled, like a new event.
    EXPECT_TRUE(copy.isHandled());
    KRFrameEvent assigned;
    assigned.setHandled(false);
    assigned = frame;
    // Both sides were set to false, so true can come only from the assignment itself, which resets
    // the state instead of copying it or leaving it alone.
    EXPECT_TRUE(assigned.isHandled());
    EXPECT_EQ(assigned.getFrameEventType(), kKRFrameEvent_Close);

    KRPaintEvent paint;
    EXPECT_FALSE(paint.hasDirtyRect());
    EXPECT_TRUE(paint.getDirtyRect().m_isEmpty);
    EXPECT_EQ(paint.getDirtyRect().m_xMax, 0);
}

TEST(KRUIEventTest, EveryEventClassIsRegisteredAndClones) {
    const char* names[] = {"KRUIEvent",    "KRFrameEvent",      "KRPaintEvent",
                           "KRMouseEvent", "KRMouseWheelEvent", "KRKeyEvent"};
    for (const char* name : names) {
        const KRClassType* type = KRClassType::getFromName(name);
        ASSERT_NE(type, nullptr) << name;
        // createInstance() and copyClone() both return objects that the caller must delete, hence
        // the smart pointers.
        std::unique_ptr<KRTyped> made(type->createInstance());
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->getClassType(), type);
        std::unique_ptr<KRTyped> copy(made->copyClone());
        EXPECT_EQ(copy->getClassType(), type);
    }
    KRTabletEventData tablet;
    // Tablet data reports the class type of KRMouseEvent, not one of its own, which is why it is
    // absent from the list of names above.
    EXPECT_EQ(tablet.getClassType(), KRMouseEvent::getClassTypeStatic());
}

TEST(KRMouseEventTest, Texts) {
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(10), "START_DRAG");
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(11), "END_DRAG");
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(12), "START_DBL_DRAG");
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(13), "END_DBL_DRAG");
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(9), "DBL_CLICK");
    // Numbers without a name, at either end of the range or negative, give "unk" and not a null
    // pointer.
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(0), "unk");
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(14), "unk");
    EXPECT_STREQ(KRMouseEvent::strMouseEvent(-3), "unk");
    EXPECT_STREQ(KRMouseEvent::strMouseButton(0), "unkMB");
    EXPECT_STREQ(KRMouseEvent::strMouseButton(3), "MMB");

    KRMouseEvent press(kKRMouseEvent_Pressed, kKRMouseButton_Right, KRVec2i(1, 2));
    EXPECT_EQ(press.toString(), "PRESSED RMB ()");
    KRMouseEvent click(kKRMouseEvent_Click, kKRMouseButton_Left, KRVec2i());
    // Only the Ctrl bit 0x4 shows in the text; the mouse bit 0x100 is left out of the parentheses.
    click.setModifiers(0x104);
    EXPECT_EQ(click.toString(), "CLICK LMB (Ctrl)");
}

TEST(KRMouseEventTest, IsComparesKeyModifiersOnly) {
    struct Case {
        std::int32_t held;
        std::int32_t asked;
        bool exact;
        bool match;
    };
    // The held flags are cut down to their key part before the comparison, so 0x104 counts as 0x4.
    // An exact match needs equal key parts: 0x105 fails against 0x4 because Shift is down too.
    // Otherwise the asked bits only have to be among the held ones, so 0x105 passes and 0x101
    // fails. A mouse bit in the asked flags, as in 0x104, is ignored by the exact match but makes
    // the other one fail.
    const Case cases[] = {{0x104, 0x4, true, true},    {0x105, 0x4, true, false},  {0x104, 0x4, false, true},
                          {0x105, 0x4, false, true},   {0x101, 0x4, false, false}, {0x104, 0x104, false, false},
                          {0x104, 0x104, true, false}, {0x0, 0x0, true, true}};
    for (const Case& c : cases) {
        KRMouseEvent click(kKRMouseEvent_Click, kKRMouseButton_Left, KRVec2i());
        click.setModifiers(c.held);
        EXPECT_EQ(click.is(1, 8, c.asked, c.exact), c.match) << c.held << " " << c.asked << " " << c.exact;
    }
    KRMouseEvent click(kKRMouseEvent_Click, kKRMouseButton_Left, KRVec2i());
    // The arguments are button 1, the left one, and event type 8, the click; with no more
    // arguments a click without modifiers matches.
    EXPECT_TRUE(click.is(1, 8));
    EXPECT_FALSE(click.is(2, 8));
    EXPECT_FALSE(click.is(1, 9, 0, false));
    EXPECT_FALSE(click.is_atStart(1, 8, 0, false));
}

TEST(KRMouseEventTest, CopiesCarryEveryFieldAndOwnTheirTabletData) {
    KRMouseEvent source(kKRMouseEvent_DragStart, kKRMouseButton_Middle, KRVec2i(3, 4));
    source.setModifiers(0x401);
    source.setPressModifiers(0x2);
    source.setPressPosition(KRVec2i(1, 1));
    source.setTimeStamp(99);
    // The first call creates the data and later calls return the same object, so values written
    // through `pen` belong to the source event.
    KRTabletEventData* pen = source.getTabletEventData();
    EXPECT_EQ(source.getTabletEventData(), pen);
    pen->m_pressure = 0.5f;
    pen->m_xTilt = -7;
    pen->m_pointerType = KRTabletEventData::kEraser;
    pen->setButton(kKRMouseButton_Right);

    KRMouseEvent target;
    target = source;
    EXPECT_EQ(target.getType(), kKRMouseEvent_DragStart);
    EXPECT_EQ(target.getButton(), kKRMouseButton_Middle);
    EXPECT_EQ(target.getPosition(), KRVec2i(3, 4));
    EXPECT_EQ(target.getModifiers(), 0x401);
    EXPECT_EQ(target.getPressModifiers(), 0x2);
    EXPECT_EQ(target.getPressPosition(), KRVec2i(1, 1));
    EXPECT_EQ(target.getTimeStamp(), 99);
    // This must be asked before the getter is used: the getter makes data on demand and would hide
    // that nothing had been copied.
    ASSERT_TRUE(target.hasTabletEventData());
    EXPECT_NE(target.getTabletEventData(), pen);
    EXPECT_EQ(target.getTabletEventData()->m_pressure, 0.5f);
    EXPECT_EQ(target.getTabletEventData()->m_xTilt, -7);
    EXPECT_EQ(target.getTabletEventData()->m_pointerType, KRTabletEventData::kEraser);
    EXPECT_EQ(target.getTabletEventData()->getButton(), kKRMouseButton_Right);

    KRMouseEvent plain;
    // Assigning an event without tablet data must drop the data the target had, not keep the old
    // pen state.
    target = plain;
    EXPECT_FALSE(target.hasTabletEventData());

    KRMouseEvent constructed(source);
    ASSERT_TRUE(constructed.hasTabletEventData());
    EXPECT_EQ(constructed.getTabletEventData()->m_pressure, 0.5f);
    constructed.releaseTabletEventData();
    EXPECT_FALSE(constructed.hasTabletEventData());

    // The cast selects the constructor that takes a KRTyped. It copies from an object that is a
    // mouse event; from another class, such as the key event below, it leaves an event of type
    // none.
    KRMouseEvent fromTyped(static_cast<const KRTyped*>(&source));
    EXPECT_EQ(fromTyped.getPosition(), KRVec2i(3, 4));
    KRKeyEvent key;
    KRMouseEvent fromOther(static_cast<const KRTyped*>(&key));
    EXPECT_EQ(fromOther.getType(), kKRMouseEvent_None);
}

TEST(KRMouseEventTest, WheelDeltaInDegreesAndCopies) {
    KRMouseWheelEvent wheel;
    EXPECT_EQ(wheel.getType(), kKRMouseEvent_Wheel);
    wheel.setWheelDelta(120);
    // Eight units of delta make one degree: 120 / 8 = 15, and -240 / 8 = -30, so the sign keeps
    // the direction.
    EXPECT_FLOAT_EQ(wheel.getWheelRotationInDegree(), 15.0f);
    wheel.setWheelDelta(-240);
    EXPECT_FLOAT_EQ(wheel.getWheelRotationInDegree(), -30.0f);
    wheel.setOrientation(kKROrientation_Horizontal);
    wheel.setPosition(KRVec2i(5, 6));
    wheel.setModifiers(0x4);
    KRMouseWheelEvent copy(wheel);
    EXPECT_EQ(copy.getWheelDelta(), -240);
    EXPECT_EQ(copy.getOrientation(), kKROrientation_Horizontal);
    EXPECT_EQ(copy.getPosition(), KRVec2i(5, 6));
    EXPECT_EQ(copy.getModifiers(), 0x4);
    KRMouseWheelEvent assigned;
    assigned = wheel;
    EXPECT_EQ(assigned.getWheelDelta(), -240);
    EXPECT_EQ(assigned.getPosition(), KRVec2i(5, 6));
}

TEST(KRKeyEventTest, ModifierKeysAndFlagsAfterTheEvent) {
    const int all[] = {kKRKey_Shift, kKRKey_Alt, kKRKey_Ctrl, kKRKey_Meta};
    for (int code : all) {
        KRKeyEvent key(code, kKRKeyEvent_Down);
        EXPECT_TRUE(key.isModifierKey(false)) << code;
        EXPECT_TRUE(key.isModifierKey(true)) << code;
    }
    // Tab and CapsLock count as modifier keys only when the caller passes true; the four keys
    // above count either way.
    for (int code : {int(kKRKey_Tab), int(kKRKey_CapsLock)}) {
        KRKeyEvent key(code, kKRKeyEvent_Down);
        EXPECT_FALSE(key.isModifierKey(false)) << code;
        EXPECT_TRUE(key.isModifierKey(true)) << code;
    }
    EXPECT_FALSE(KRKeyEvent(kKRKey_A, kKRKeyEvent_Down).isModifierKey(true));

    struct Case {
        int code;
        _KRKeyEventType type;
        std::int32_t modifiers;
        std::int32_t after;
    };
    // The modifiers set on the event are those before the key takes effect. In these rows down,
    // long key start and typed add the key's bit, while up and double key remove it. Ctrl with
    // 0x101 gives 0x5: the mouse bit is dropped, Shift stays and 0x4 is added. Meta has no bit, so
    // 0x4 stays 0x4, and a plain letter changes nothing.
    const Case cases[] = {{kKRKey_Shift, kKRKeyEvent_Up, 0x1, 0x0},
                          {kKRKey_Tab, kKRKeyEvent_Down, 0x0, 0x20},
                          {kKRKey_Meta, kKRKeyEvent_Down, 0x4, 0x4},
                          {kKRKey_Ctrl, kKRKeyEvent_LongKeyStart, 0x101, 0x5},
                          {kKRKey_CapsLock, kKRKeyEvent_Typed, 0x0, 0x10},
                          {kKRKey_Alt, kKRKeyEvent_DoubleKey, 0x2, 0x0},
                          {kKRKey_A, kKRKeyEvent_Up, 0x3, 0x3}};
    for (const Case& c : cases) {
        KRKeyEvent key(c.code, c.type);
        key.setModifiers(c.modifiers);
        EXPECT_EQ(key.getKeyModifierFlags_AfterKeyEvent(), c.after) << c.code << " " << c.type;
    }
}

TEST(KRKeyEventTest, DescriptionsAndCopies) {
    EXPECT_EQ(KRKeyEvent(kKRKey_A, kKRKeyEvent_Down).getKeyEventDesc(), "DOWN : kc=65 (modifiers = )");
    // The name in parentheses after the code appears for Shift and Meta but not for A or F1. An
    // event of type none, as in the F1 line, has no leading type word.
    EXPECT_EQ(KRKeyEvent(kKRKey_Shift, kKRKeyEvent_Up).getKeyEventDesc(), "UP : kc=306 (SHIFT) (modifiers = )");
    EXPECT_EQ(KRKeyEvent(kKRKey_Meta, kKRKeyEvent_LongKeyEnd).getKeyEventDesc(),
              "END_LKEY : kc=309 (META) (modifiers = )");
    EXPECT_EQ(KRKeyEvent(kKRKey_F1, kKRKeyEvent_None).getKeyEventDesc(), "kc=450 (modifiers = )");

    KRKeyEvent key(kKRKey_A, kKRKeyEvent_Down);
    key.setKeyText(KRStringW(L"é"));
    key.setAutoRepeat(true);
    key.setModifiers(0x1);
    key.consume();
    KRKeyEvent copy(key);
    EXPECT_EQ(copy.getKeyCode(), kKRKey_A);
    EXPECT_EQ(copy.getKeyEventType(), kKRKeyEvent_Down);
    EXPECT_EQ(copy.getKeyText(), KRStringW(L"é"));
    EXPECT_TRUE(copy.isAutoRepeat());
    EXPECT_EQ(copy.getModifiers(), 0x1);
    // Every other field set above is carried over; the consumed mark is not.
    EXPECT_FALSE(copy.isConsumed());
}
