// The event tracker window from synthetic events: nothing while it is
// closed, its table, the line and texts of each kind of event, and 64-bit
// times counted from the first event shown, across a reopening.

#include "KRAppWindowTestEnv.h"

#include "app/KRTopWindowClass.h"
#include "app/KRUIEventTracker.h"
#include "app/KRUIEventTrackerTopWindow.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMouseWheelEvent.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/widgets/KRSysListView.h"

#include <cstdint>
#include <memory>

namespace {

// Fixture that registers the tracker's window class on top of the application-window setup and
// hands events straight to the tracker, so no real input is needed. Tests open the window through
// its state param, send events with chosen times and read the result back from the table's cells.
class KRUIEventTrackerTest : public KRAppWindowTest {
protected:
    void SetUp() override {
        KRAppWindowTest::SetUp();
        KRUIEventTrackerTopWindow::registerTopWindowClass();
        m_receiver = namedComponent("receiver");
    }
    // Undoes SetUp in reverse: the receiver and the window class go while the base environment is
    // still up.
    void TearDown() override {
        m_receiver = nullptr;
        KRUIEventTrackerTopWindow::forgetTopWindowClass();
        KRAppWindowTest::TearDown();
    }
    // Goes through the registered class's window-state param, so it works only between SetUp's
    // registration and TearDown.
    static void setOpen(bool open) {
        KRUIEventTrackerTopWindow::m_topWindowClassStatic->getWinStateParam()->setValue(open, nullptr);
    }
    // Null while the tracker has no window. The cell helpers below use the result unchecked, so a
    // test must open the window before calling them.
    static KRSysListView* table() {
        KRUIEventTrackerTopWindow* window = KRUIEventTracker::getWindow();
        return window ? window->getTable() : nullptr;
    }
    static std::string cell(int line, int column) {
        KRStringW text;
        table()->getCellText(text, line, column);
        return text.toUtf8();
    }
    // Every cell but the names, line by line.
    static std::string filledCells() {
        // An untouched line comes out as "||" and a newline, which lets a whole table be compared
        // as one string.
        std::string all;
        for (int line = 0; line < table()->getNumLines(); ++line) {
            all += cell(line, 1) + "|" + cell(line, 2) + "|" + cell(line, 3) + "\n";
        }
        return all;
    }
    // The time is set on the event first, since the tracker gets it only through the event.
    void send(KRUIEvent& event, long long stamp) {
        event.setTimeStamp(stamp);
        KRUIEventTracker::setLastEvent(event, m_receiver.get());
    }
    static std::string winText() { return "receiver[KRUIComponent]"; }

    KRCountedPtr<KRUIComponent> m_receiver;
};

TEST_F(KRUIEventTrackerTest, TheTableHasItsColumnsAndEighteenNamedLines) {
    setOpen(true);
    ASSERT_NE(table(), nullptr);
    const auto& columns = table()->getColumns();
    // Fatal, because the loop below indexes four columns.
    ASSERT_EQ(columns.size(), 4);
    const char* titles[] = {"Event", "Value", "Win", "TimeStamp"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columns[i].title, KRStringW(titles[i]));
        EXPECT_EQ(columns[i].width, 120);
    }
    ASSERT_EQ(table()->getNumLines(), 18);
    EXPECT_EQ(cell(0, 0), "MouseDown");
    EXPECT_EQ(cell(2, 0), "MouseButton");
    EXPECT_EQ(cell(5, 0), "MouseStartLCLick");
    EXPECT_EQ(cell(17, 0), "KeyEndLKey");
    std::string empty;
    for (int line = 0; line < 18; ++line) {
        empty += "||\n";
    }
    EXPECT_EQ(filledCells(), empty);
    EXPECT_EQ(table()->getKeySize(kKRKeySize_Minimum), KRPixSize(200, 200));
}

TEST_F(KRUIEventTrackerTest, EachKindOfEventFillsItsLine) {
    // Holds a factory rather than an event, so each case builds a fresh one when its turn comes;
    // line and value are the table row and the text expected in its second column.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<KRUIEvent>()> make;
        int line;
        const char* value;
    };
    auto mouse = [](_KRMouseEventType type, _KRMouseButtonType button) {
        // Captures by copy, because type and button are parameters that are gone by the time the
        // factory runs.
        return [=] { return std::unique_ptr<KRUIEvent>(new KRMouseEvent(type, button, KRVec2i(3, -4))); };
    };
    auto key = [](_KRKeyEventType type) {
        return [=] {
            auto* event = new KRKeyEvent(65, type);
            event->setKeyText(KRStringW(L"a\u00e9"));
            return std::unique_ptr<KRUIEvent>(event);
        };
    };
    const Case cases[] = {
        {"move", mouse(kKRMouseEvent_Move, kKRMouseButton_None), 9, "(3,-4)"},
        {"drag", mouse(kKRMouseEvent_Drag, kKRMouseButton_Left), 9, "(3,-4) DRAG"},
        {"left press", mouse(kKRMouseEvent_Pressed, kKRMouseButton_Left), 0, "DOWN LEFT"},
        {"other press", mouse(kKRMouseEvent_Pressed, _KRMouseButtonType(4)), 0, "DOWN "},
        {"right release", mouse(kKRMouseEvent_Released, kKRMouseButton_Right), 1, "UP RIGHT"},
        {"middle click", mouse(kKRMouseEvent_Click, kKRMouseButton_Middle), 3, "MIDDLE"},
        {"double click", mouse(kKRMouseEvent_DoubleClick, kKRMouseButton_Left), 4, "LEFT"},
        {"double-drag end", mouse(kKRMouseEvent_DoubleDragEnd, kKRMouseButton_Right), 8, "RIGHT"},
        {"enter", mouse(kKRMouseEvent_Enter, kKRMouseButton_None), 10, ""},
        {"leave", mouse(kKRMouseEvent_Leave, kKRMouseButton_None), 11, ""},
        {"key down", key(kKRKeyEvent_Down), 12, "Code=65 Char=a\u00e9"},
        {"long key end", key(kKRKeyEvent_LongKeyEnd), 17, "Code=65 Char=a\u00e9"},
    };
    setOpen(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enter and leave expect an empty value, which a cell never written would also show. The
        // stale text proves that the tracker overwrites it.
        table()->setCellText(KRStringW(L"stale"), c.line, 1);
        std::unique_ptr<KRUIEvent> event = c.make();
        send(*event, 500);
        EXPECT_EQ(cell(c.line, 1), c.value);
        EXPECT_EQ(cell(c.line, 2), winText());
        // Every case uses stamp 500, so the first one sets the reference and each later one shows
        // 500 - 500 = 0 ms.
        EXPECT_EQ(cell(c.line, 3), "0 ms");
    }
    // A wheel and the "MouseButton" line never change the table.
    const std::string before = filledCells();
    KRMouseWheelEvent wheel;
    // Sent at 900, so a wheel event that did reach a line would show up as 400 ms.
    send(wheel, 900);
    EXPECT_EQ(filledCells(), before);
    EXPECT_EQ(cell(2, 1) + cell(2, 2) + cell(2, 3), "");
}

// The receiver is named, never shown as an address: by its debug text, a
// frame by its title, anything else by its class alone.
TEST_F(KRUIEventTrackerTest, TheReceiverIsNamedNotShownAsAnAddress) {
    setOpen(true);
    KRCountedPtr<KRUIComponent> plain(new KRUIComponent());
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    KRCountedPtr<KRTextResource> title(new KRTextResource(KRStringC(), KRStringW("Event Tracker")));
    frame->setTitle(title.get());
    struct Case {
        KRUIComponent* receiver;
        const char* shown;
    };
    for (const Case& c : {Case{plain.get(), "[KRUIComponent]"}, Case{frame.get(), "\"Event Tracker\"[KRFloatingFrame]"},
                          Case{nullptr, ""}}) {
        SCOPED_TRACE(c.shown);
        KRKeyEvent down(13, kKRKeyEvent_Down);
        // Calls the tracker directly because send() always passes the fixture's own receiver. The
        // null case must leave the Win cell empty while the value is still filled in, and with no
        // key text set the value ends at "Char=".
        KRUIEventTracker::setLastEvent(down, c.receiver);
        EXPECT_EQ(cell(12, 2), c.shown);
        EXPECT_EQ(cell(12, 1), "Code=13 Char=");
    }
}

// Follows one reference time through closed, open, closed and reopened states.
TEST_F(KRUIEventTrackerTest, TimesAre64BitAndCountFromTheFirstEventShown) {
    KRMouseEvent press(kKRMouseEvent_Pressed, kKRMouseButton_Left, KRVec2i());
    // Closed: nothing shown, no reference taken.
    send(press, 1000);
    EXPECT_EQ(KRUIEventTracker::getWindow(), nullptr);

    setOpen(true);
    // Beyond the 32-bit range, as is the 5000000123 ms difference below, which would shrink to
    // 705032827 if cut to 32 bits. Had the press at 1000 been taken as the reference, this event
    // would show 6999999000 ms instead of 0.
    const long long first = 7'000'000'000LL;
    send(press, first);
    EXPECT_EQ(cell(0, 3), "0 ms");
    KRKeyEvent up(32, kKRKeyEvent_Up);
    send(up, first + 5'000'000'123LL);
    EXPECT_EQ(cell(13, 3), "5000000123 ms");

    // A reopened window keeps counting from the same reference.
    setOpen(false);
    // Sent while closed, so it must neither appear after reopening nor move the reference.
    send(up, first + 1);
    setOpen(true);
    EXPECT_EQ(cell(13, 3), "");
    // Tells the outcomes apart: a reference reset by reopening would give 0 ms, and one taken from
    // the event sent while closed would give 5999999999 ms.
    send(up, first + 6'000'000'000LL);
    EXPECT_EQ(cell(13, 3), "6000000000 ms");
}

}  // namespace
