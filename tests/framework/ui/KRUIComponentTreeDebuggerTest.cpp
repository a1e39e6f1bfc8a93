// The component tree debugger's texts (tree items, properties, event lines
// with their 64-bit time stamps and full addresses), its selection and its
// stop list through its commands.

#include "KRCommand.h"
#include "KRCommandMgr.h"
#include "KRExecuteCommandEvent.h"
#include "KRFlowLayout.h"
#include "KRHotKeyTestEnv.h"
#include "KRKeyEvent.h"
#include "KRMouseEvent.h"
#include "KRUIComponentTreeDebugger.h"
#include "KRUITestEnv.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

using Debugger = KRUIComponentTreeDebugger;

TEST(KRUIComponentTreeDebuggerTest, TreeItemsNameTheDebugTextAndTheClass) {
    KRCountedPtr<KRFlowLayout> column = new KRFlowLayout();
    column->setDebugString(KRStringC("column"));
    KRCountedPtr<KRUIComponent> plain = new KRUIComponent();
    column->addChild(plain.get(), -1);
    EXPECT_EQ(Debugger::itemText(*column), "column[KRFlowLayout]");
    EXPECT_EQ(Debugger::itemText(*plain), "[KRUIComponent]");
}

TEST(KRUIComponentTreeDebuggerTest, PropertiesShowFlagsGeometryAndKeySizes) {
    KRCountedPtr<KRUIComponent> c = namedComponent("leaf");
    c->setPosition(KRVec2i(3, -4));
    c->setSize(KRPixSize(10, 20));
    c->setKeySize(kKRKeySize_Preferred, KRPixSize(30, -1), true, false);
    c->setVisible(false);
    const char* const expected[Debugger::kNumPropertyLines] = {
        "KRUIComponent", "leaf", "FALSE", "TRUE", "FALSE", "FALSE", "FALSE", "3, -4", "10, 20",
        "30, -1", "TRUE / TRUE", "TRUE / TRUE",
    };
    for (int line = 0; line < 12; ++line) {
        SCOPED_TRACE(Debugger::s_propertyLabels[line]);
        EXPECT_EQ(Debugger::propertyValue(*c, line), expected[line]);
    }
    // The minimum is computed by its own line: its validity follows.
    EXPECT_EQ(Debugger::propertyValue(*c, 13), "FALSE / FALSE");
    EXPECT_EQ(Debugger::propertyValue(*c, 14), "FALSE / FALSE");
    Debugger::propertyValue(*c, 12);
    EXPECT_EQ(Debugger::propertyValue(*c, 14), "TRUE / TRUE");
    EXPECT_EQ(Debugger::propertyValue(*c, 18), "");
}

// Addresses above 4 GB and time stamps past 32 bits come out whole.
TEST(KRUIComponentTreeDebuggerTest, AddressesAndTimeStampsKeepAll64Bits) {
    const auto* high = reinterpret_cast<const KRUIComponent*>(static_cast<std::uintptr_t>(0x7F12345678ABull));
    EXPECT_EQ(Debugger::winText(high), "7F12345678AB");
    KRCountedPtr<KRUIComponent> c = namedComponent("c");
    char expected[32];
    std::snprintf(expected, sizeof expected, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(c.get()));
    EXPECT_EQ(Debugger::winText(c.get()), expected);

    Debugger::refTimeStamp = 0;
    KRMouseEvent event(kKRMouseEvent_Move, kKRMouseButton_None, KRVec2i());
    event.setTimeStamp(5000000000LL);
    EXPECT_EQ(Debugger::timeStampText(event), "0 ms");
    event.setTimeStamp(5000000000LL + 4294967303LL);
    EXPECT_EQ(Debugger::timeStampText(event), "4294967303 ms");
    EXPECT_EQ(Debugger::refTimeStamp, 5000000000LL);
}

TEST(KRUIComponentTreeDebuggerTest, EventsGoToTheLineOfTheirKind) {
    struct Case {
        _KRMouseEventType type;
        _KRMouseButtonType button;
        int line;
        const char* value;
    };
    const Case cases[] = {
        {kKRMouseEvent_Move, kKRMouseButton_None, 9, "(5,-6)"},
        {kKRMouseEvent_Drag, kKRMouseButton_Left, 9, "(5,-6) DRAG"},
        {kKRMouseEvent_Enter, kKRMouseButton_None, 10, ""},
        {kKRMouseEvent_Pressed, kKRMouseButton_Left, 0, "DOWN LEFT"},
        {kKRMouseEvent_Released, kKRMouseButton_Right, 1, "UP RIGHT"},
        {kKRMouseEvent_Click, kKRMouseButton_Middle, 3, "MIDDLE"},
        {kKRMouseEvent_DoubleDragEnd, kKRMouseButton_None, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int line = -1;
        KRStringC value("stale");
        ASSERT_TRUE(Debugger::mouseEventLine(KRMouseEvent(c.type, c.button, KRVec2i(5, -6)), line, value));
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(value, c.value);
    }
    int line = -1;
    KRStringC value;
    EXPECT_FALSE(Debugger::mouseEventLine(KRMouseEvent(kKRMouseEvent_Wheel, kKRMouseButton_None, KRVec2i()), line,
                                          value));

    KRKeyEvent down(65, kKRKeyEvent_Down);
    down.setKeyText(KRStringW(L"a"));
    ASSERT_TRUE(Debugger::keyEventLine(down, line, value));
    EXPECT_EQ(line, 12);
    EXPECT_EQ(value, "Code=65 Char=a");
    ASSERT_TRUE(Debugger::keyEventLine(KRKeyEvent(65, kKRKeyEvent_LongKeyEnd), line, value));
    EXPECT_EQ(line, 17);
    EXPECT_FALSE(Debugger::keyEventLine(KRKeyEvent(65, kKRKeyEvent_None), line, value));
}

class KRUIComponentTreeDebuggerCommandsTest : public KRHotKeyTest {
protected:
    void SetUp() override {
        KRHotKeyTest::SetUp();
        Debugger::s_debuggerObject.buildCommands();
    }
    void TearDown() override {
        Debugger::selectComponent(nullptr, false);
        Debugger::clearStopAtThisComponentList();
        KRHotKeyTest::TearDown();
    }
    static void run(const char* id) {
        KRCommand* command = KRCommandMgr::s_mgr->findCommand(KRStringC(id));
        ASSERT_NE(command, nullptr) << id;
        KRExecuteCommandEvent event;
        command->execute(event);
    }
};

TEST_F(KRUIComponentTreeDebuggerCommandsTest, TheStopListHoldsEachSelectedComponentOnce) {
    KRCountedPtr<KRUIComponent> a = namedComponent("a");
    KRCountedPtr<KRUIComponent> b = namedComponent("b");
    run("uidbg-add-stop-comp");
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(nullptr));
    Debugger::selectComponent(a.get(), false);
    run("uidbg-add-stop-comp");
    run("uidbg-add-stop-comp");
    EXPECT_TRUE(Debugger::mustStopAtThisComponent(a.get()));
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(b.get()));
    Debugger::rmvStopAtThisComponent(a.get());
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(a.get()));
    Debugger::addStopAtThisComponent(b.get());
    run("uidbg-clear-stop-comp-list");
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(b.get()));

    KRCommand other{KRStringC("Other")};
    KRExecuteCommandEvent event;
    EXPECT_FALSE(Debugger::s_debuggerObject.onExecuteCommand(&other, event));
    EXPECT_FALSE(Debugger::s_debuggerObject.onExecuteCommand(nullptr, event));
}

TEST_F(KRUIComponentTreeDebuggerCommandsTest, TheSelectionGoesWithItsComponent) {
    KRCountedPtr<KRUIComponent> a = namedComponent("a");
    Debugger::selectComponent(a.get(), true);
    EXPECT_EQ(Debugger::getSelectedComponent(), a.get());
    for (const char* id : {"uidbg-re-layout", "uidbg-re-paint", "uidbg-comp-pref-size", "uidbg-comp-min-size",
                           "uidbg-comp-max-size", "uidbg-update-tree"})
        run(id);
    a = nullptr;
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);
    run("uidbg-re-layout");
}

}  // namespace
