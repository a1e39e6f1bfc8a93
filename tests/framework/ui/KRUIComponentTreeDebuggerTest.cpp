// The component tree debugger's texts (tree items, properties, event lines
// with their 64-bit time stamps and full addresses), its selection and its
// stop list through its commands; then its window content on a real
// platform tree (display-less platform): the tree, the selection both ways,
// the lists, the refill and components that go while selected.

#include "KRHotKeyTestEnv.h"
#include "KRUITestEnv.h"
#include "KRWidgetPeerTestEnv.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRMouseWheelEvent.h"
#include "framework/ui/KRUICompTreeDebuggerContent.h"
#include "framework/ui/KRUICompTreeDebuggerTreeView.h"
#include "framework/ui/KRUIComponentTreeDebugger.h"
#include "framework/ui/KRUIWidgetFactory.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/widgets/KRSysListView.h"

#include <QTreeWidget>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Debugger = KRUIComponentTreeDebugger;

// The name comes from the debug text first, then from a frame's title in quotes, and is empty when
// there is neither. The class in square brackets follows in each case, so an unnamed component
// still gives a readable item.
TEST(KRUIComponentTreeDebuggerTest, TreeItemsNameTheDebugTextAndTheClass) {
    KRCountedPtr<KRFlowLayout> column = new KRFlowLayout();
    column->setDebugString(KRStringC("column"));
    KRCountedPtr<KRUIComponent> plain = new KRUIComponent();
    column->addChild(plain.get(), -1);
    EXPECT_EQ(Debugger::itemText(*column), "column[KRFlowLayout]");
    EXPECT_EQ(Debugger::itemText(*plain), "[KRUIComponent]");
    // A frame is named by its title when it has no debug text.
    KRCountedPtr<KRFloatingFrame> frame = new KRFloatingFrame();
    EXPECT_EQ(Debugger::itemText(*frame), "[KRFloatingFrame]");
    KRCountedPtr<KRTextResource> title(new KRTextResource(KRStringC(), KRStringW("Replay Script")));
    frame->setTitle(title.get());
    EXPECT_EQ(Debugger::itemText(*frame), "\"Replay Script\"[KRFloatingFrame]");
    // The title is still set here, so the result shows that the debug text wins over it and that
    // the quotes go with the title only.
    frame->setDebugString(KRStringC("tools"));
    EXPECT_EQ(Debugger::itemText(*frame), "tools[KRFloatingFrame]");
}

// The line numbers passed to propertyValue are positions in the label table. Adding or moving a
// property shifts them, so the expected texts here must be kept in the same order as the labels.
TEST(KRUIComponentTreeDebuggerTest, PropertiesShowFlagsGeometryAndKeySizes) {
    KRCountedPtr<KRUIComponent> c = namedComponent("leaf");
    c->setPosition(KRVec2i(3, -4));
    c->setSize(KRPixSize(10, 20));
    c->setKeySize(kKRKeySize_Preferred, KRPixSize(30, -1), true, false);
    c->setVisible(false);
    const char* const expected[Debugger::kNumPropertyLines] = {
        "KRUIComponent", "leaf",  "FALSE",  "TRUE",   "FALSE",       "FALSE",
        "FALSE",         "3, -4", "10, 20", "30, -1", "TRUE / TRUE", "TRUE / TRUE",
    };
    // The initializer fills 12 entries and leaves the others of the array null, so the loop ends
    // at 12 and not at kNumPropertyLines.
    for (int line = 0; line < 12; ++line) {
        SCOPED_TRACE(Debugger::s_propertyLabels[line]);
        EXPECT_EQ(Debugger::propertyValue(*c, line), expected[line]);
    }
    // The minimum is computed by its own line: its validity follows.
    EXPECT_EQ(Debugger::propertyValue(*c, 13), "FALSE / FALSE");
    EXPECT_EQ(Debugger::propertyValue(*c, 14), "FALSE / FALSE");
    // The text is dropped: the call is made for its side effect, which is to compute the minimum
    // size.
    Debugger::propertyValue(*c, 12);
    EXPECT_EQ(Debugger::propertyValue(*c, 14), "TRUE / TRUE");
    EXPECT_EQ(Debugger::propertyValue(*c, 18), "");
}

// Addresses above 4 GB and time stamps past 32 bits come out whole.
TEST(KRUIComponentTreeDebuggerTest, AddressesAndTimeStampsKeepAll64Bits) {
    // No component stands at this address. The pointer is only formatted and must not be followed.
    // The value needs 47 bits, so cutting it to 32 would leave 345678AB.
    const auto* high = reinterpret_cast<const KRUIComponent*>(static_cast<std::uintptr_t>(0x7F12345678ABull));
    EXPECT_EQ(Debugger::winText(high), "7F12345678AB");
    KRCountedPtr<KRUIComponent> c = namedComponent("c");
    char expected[32];
    // PRIXPTR gives upper-case hex digits without a prefix or leading zeros, which is the form
    // winText has to match.
    std::snprintf(expected, sizeof expected, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(c.get()));
    EXPECT_EQ(Debugger::winText(c.get()), expected);

    // Zero stands for no reference yet: the next event whose stamp is formatted becomes the
    // reference and reads 0 ms. The field is static, so a value left by an earlier test would
    // shift the results.
    Debugger::refTimeStamp = 0;
    KRMouseEvent event(kKRMouseEvent_Move, kKRMouseButton_None, KRVec2i());
    event.setTimeStamp(5000000000LL);
    EXPECT_EQ(Debugger::timeStampText(event), "0 ms");
    // The distance is 2^32 + 7 milliseconds. Arithmetic in 32 bits would show it as 7 ms.
    event.setTimeStamp(5000000000LL + 4294967303LL);
    EXPECT_EQ(Debugger::timeStampText(event), "4294967303 ms");
    // The second event was measured against the first and did not replace it as the reference.
    EXPECT_EQ(Debugger::refTimeStamp, 5000000000LL);
}

// A mouse or key event is turned into the number of its line in the events list and the text for
// that line. Events without a line are reported by the return value false.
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
        // The value starts with some text so that the kinds with an empty result show that it is
        // overwritten and not just left alone.
        KRStringC value("stale");
        ASSERT_TRUE(Debugger::mouseEventLine(KRMouseEvent(c.type, c.button, KRVec2i(5, -6)), line, value));
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(value, c.value);
    }
    int line = -1;
    KRStringC value;
    // The wheel has no line in the list, so a caller must look at the result before it uses line
    // and value.
    EXPECT_FALSE(
        Debugger::mouseEventLine(KRMouseEvent(kKRMouseEvent_Wheel, kKRMouseButton_None, KRVec2i()), line, value));

    // The code and the character come from different fields of the event: 65 is the key code, and
    // the text set separately supplies the small a.
    KRKeyEvent down(65, kKRKeyEvent_Down);
    down.setKeyText(KRStringW(L"a"));
    ASSERT_TRUE(Debugger::keyEventLine(down, line, value));
    EXPECT_EQ(line, 12);
    EXPECT_EQ(value, "Code=65 Char=a");
    ASSERT_TRUE(Debugger::keyEventLine(KRKeyEvent(65, kKRKeyEvent_LongKeyEnd), line, value));
    EXPECT_EQ(line, 17);
    // An event type that is neither a press nor another listed kind is refused in the same way as
    // the wheel above.
    EXPECT_FALSE(Debugger::keyEventLine(KRKeyEvent(65, kKRKeyEvent_None), line, value));
}

class KRUIComponentTreeDebuggerCommandsTest : public KRHotKeyTest {
protected:
    // The commands are built after the base set-up. From then on run() can find them by id in the
    // command manager.
    void SetUp() override {
        KRHotKeyTest::SetUp();
        Debugger::s_debuggerObject.buildCommands();
    }
    // The selection and the stop list are static in the debugger and outlive a test, so both are
    // emptied here before the base class takes down its part.
    void TearDown() override {
        Debugger::selectComponent(nullptr, false);
        Debugger::clearStopAtThisComponentList();
        KRHotKeyTest::TearDown();
    }
    // Runs a command the way the program does, by looking up its id. A failed ASSERT leaves only
    // this helper, not the calling test, so an unknown id is reported and the test goes on without
    // the command having run.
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
    // Nothing is selected yet. The command must not put a null entry on the list, which the next
    // check would find.
    run("uidbg-add-stop-comp");
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(nullptr));
    Debugger::selectComponent(a.get(), false);
    run("uidbg-add-stop-comp");
    // The second run must not add a second entry: a single removal further down has to be enough
    // to take the component off the list.
    run("uidbg-add-stop-comp");
    EXPECT_TRUE(Debugger::mustStopAtThisComponent(a.get()));
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(b.get()));
    Debugger::rmvStopAtThisComponent(a.get());
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(a.get()));
    Debugger::addStopAtThisComponent(b.get());
    run("uidbg-clear-stop-comp-list");
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(b.get()));

    // The debugger tells its commands by their id. A foreign id, like a null command, is answered
    // with false, which means not handled.
    KRCommand other{KRStringC("Other")};
    KRExecuteCommandEvent event;
    EXPECT_FALSE(Debugger::s_debuggerObject.onExecuteCommand(&other, event));
    EXPECT_FALSE(Debugger::s_debuggerObject.onExecuteCommand(nullptr, event));
}

TEST_F(KRUIComponentTreeDebuggerCommandsTest, TheSelectionGoesWithItsComponent) {
    KRCountedPtr<KRUIComponent> a = namedComponent("a");
    Debugger::selectComponent(a.get(), true);
    EXPECT_EQ(Debugger::getSelectedComponent(), a.get());
    // These commands act on the selected component, or on the tree, and have to cope with one that
    // has no parent and with no debugger window built by this test. There is no result to compare,
    // only that they run through.
    for (const char* id : {"uidbg-re-layout", "uidbg-re-paint", "uidbg-comp-pref-size", "uidbg-comp-min-size",
                           "uidbg-comp-max-size", "uidbg-update-tree"}) {
        run(id);
    }
    // This drops the last reference. The component can go only because the debugger holds none of
    // its own, and its selection has to become null with it.
    a = nullptr;
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);
    // With the selection gone the command has nothing to work on and must not reach for the
    // destroyed component.
    run("uidbg-re-layout");
}

// Buttons that stand for their commands: 24 pixels high, named after them.
class KRButtonStandInFactory : public KRUIWidgetFactory {
public:
    // An object that is not a command gives null, and so does a null object, because dynamic_cast
    // passes null through. A button is returned as a bare new component with no reference taken;
    // the one who adds it to a parent gives it its owner.
    KRUIComponent* createWidget(KRExecutiveLayerObject* object) override {
        auto* command = dynamic_cast<KRCommand*>(object);
        if (!command) {
            return nullptr;
        }
        auto* button = new KRUIComponent();
        // The id doubles as the debug text, which lets the test read the order of the buttons back
        // from the component tree.
        button->setDebugString(command->getId());
        button->setKeySize(kKRKeySize_Preferred, KRPixSize(90, 24), true, false);
        return button;
    }
};

class KRUICompTreeDebuggerButtonsTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        // The factory is a member of this fixture and only its address is installed. The one that
        // was there before is kept so that TearDown can put it back before the member is
        // destroyed.
        m_previous = KRUIWidgetFactory::install(&m_factory);
        KRCommandMgr::initSingleton();
        KRParamMgr::initSingleton();
    }
    // Undoes SetUp in the opposite order, ending with the earlier factory and the base class.
    void TearDown() override {
        KRParamMgr::releaseSingleton();
        KRCommandMgr::releaseSingleton();
        KRUIWidgetFactory::install(m_previous);
        KRUITest::TearDown();
    }

private:
    KRButtonStandInFactory m_factory;
    KRUIWidgetFactory* m_previous = nullptr;
};

// One button per command in the table's order, in rows that never grow
// taller than they are and together fit a 640 pixel screen (in one row the
// last buttons were cut there); the buttons run the debugger's commands.
TEST_F(KRUICompTreeDebuggerButtonsTest, EachBuildMakesTheCommandsAndOneButtonEach) {
    KRCountedPtr<KRUIComponent> window = namedComponent("window");
    // The content belongs to the window; the pointer returned here is only borrowed and is dead
    // once the window has gone.
    KRUICompTreeDebuggerContent* content = KRUICompTreeDebuggerContent::buildInto(*window);
    ASSERT_EQ(content->getNumChildren(), 2);
    // Child 0 holds the tree and the lists, child 1 the rows of buttons.
    KRUIComponent* rows = content->getChild(1);
    std::vector<std::string> buttons;
    // Reading row by row, left to right, gives the buttons in one sequence that can be compared
    // with the command table, however they are split into rows.
    for (int r = 0; r < rows->getNumChildren(); ++r) {
        for (int i = 0; i < rows->getChild(r)->getNumChildren(); ++i) {
            buttons.push_back(rows->getChild(r)->getChild(i)->getDebugString().c_str());
        }
    }
    EXPECT_EQ(buttons,
              std::vector<std::string>(Debugger::s_commandIds, Debugger::s_commandIds + Debugger::kNumCommands));
    // The maximum height equals the preferred one, so extra room in the window goes to the other
    // part of the content. The width is not capped and stays at -1.
    EXPECT_EQ(rows->getKeySize(kKRKeySize_Maximum).height, rows->getKeySize(kKRKeySize_Preferred).height);
    EXPECT_EQ(rows->getKeySize(kKRKeySize_Maximum).width, -1);
    // The stand-in buttons are 90 pixels wide, as the skinned ones are about.
    EXPECT_LE(rows->getKeySize(kKRKeySize_Preferred).width, 640 - 2 * 10);

    // The stop list is changed without any selection, so running the clear command has an effect
    // that can be seen here.
    Debugger::addStopAtThisComponent(window.get());
    KRCommand* clear = KRCommandMgr::s_mgr->findCommand(KRStringC("uidbg-clear-stop-comp-list"));
    ASSERT_NE(clear, nullptr);
    KRExecuteCommandEvent event;
    clear->execute(event);
    EXPECT_FALSE(Debugger::mustStopAtThisComponent(window.get()));
    // The content goes with its window and must withdraw itself as the debugger's window, or
    // getWindow would return a dangling pointer.
    window = nullptr;
    EXPECT_EQ(Debugger::getWindow(), nullptr);
}

// ---- The window content on the display-less platform ----

// Each item's text, its children in brackets.
std::string modelTree(const KRTreeViewItem& item) {
    // The item passed in is not printed, only what is below it. An item x with the children y and
    // z under the root gives x(y z).
    std::string out;
    for (const KRTreeViewItem* child : item.children) {
        out += (out.empty() ? "" : " ") + child->texts[0].toUtf8();
        if (!child->children.empty()) {
            out += "(" + modelTree(*child) + ")";
        }
    }
    return out;
}

// Writes the platform's items in the same form as modelTree, so one expected string serves both
// the model and what the platform widget holds. Call it with the invisible root item to get the
// whole tree.
std::string platformTree(QTreeWidgetItem* item) {
    std::string out;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        out += (out.empty() ? "" : " ") + child->text(0).toStdString();
        if (child->childCount() > 0) {
            out += "(" + platformTree(child) + ")";
        }
    }
    return out;
}

std::string cell(const KRSysListView* list, int line, int column) {
    KRStringW text;
    list->getCellText(text, line, column);
    return text.toUtf8();
}

// Builds the address text without asking the debugger, so that the list's window column is
// compared with an independent value.
std::string addressOf(const KRUIComponent* component) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(component));
    return text;
}

// The position is fixed at (7, -3), which is where the text (7,-3) in the expected move line comes
// from.
KRMouseEvent mouseEvent(_KRMouseEventType type, _KRMouseButtonType button, long long timeStamp) {
    KRMouseEvent event(type, button, KRVec2i(7, -3));
    event.setTimeStamp(timeStamp);
    return event;
}

// Hands itself a press while it is being destroyed.
class PressedWhileDying : public KRUIComponent {
public:
    // The body of this destructor runs before that of KRUIComponent, so the press arrives while
    // the base part is still whole. The right button makes the resulting line differ from the left
    // presses used elsewhere.
    ~PressedWhileDying() override {
        KRMouseEvent press = mouseEvent(kKRMouseEvent_Pressed, kKRMouseButton_Right, 10);
        signalMouseButtonEvent(press);
    }
};

// Already larger than 2^32, so a stamp cut to 32 bits anywhere on the way to the list would show
// up in the time column.
constexpr long long kFirstStamp = 5000000000LL;

class KRUICompTreeDebuggerWindowTest : public KRWidgetPeerTest {
protected:
    // Puts a panel with the children a and b on the platform, without the debugger window. The
    // reference time is static and is reset so that the first recorded event of each test reads 0
    // ms.
    void SetUp() override {
        KRWidgetPeerTest::SetUp();
        Debugger::refTimeStamp = 0;
        m_panel = namedComponent("panel");
        m_a = namedComponent("a");
        m_b = namedComponent("b");
        m_panel->addChild(m_a.get(), -1);
        m_panel->addChild(m_b.get(), -1);
        attach(*m_panel, KRVec2i(0, 0), KRPixSize(50, 50));
    }
    // The window goes first, while the components it lists still exist. The panel is detached
    // before the last references to it are dropped.
    void TearDown() override {
        closeWindow();
        Debugger::selectComponent(nullptr, false);
        detach(*m_panel);
        m_a = m_b = m_panel = nullptr;
        KRWidgetPeerTest::TearDown();
    }

    void openWindow() {
        m_window = namedComponent("window");
        // The window component owns the content, so m_content is valid only until closeWindow.
        m_content = KRUICompTreeDebuggerContent::buildInto(*m_window);
        attach(*m_window, KRVec2i(60, 0), KRPixSize(330, 280));
        // The platform widget and its items appear only while events are processed. platform() is
        // null before that, hence the test for it inside the condition.
        ASSERT_TRUE(processUntil([&] { return platform() && platform()->topLevelItemCount() > 0; }));
    }
    // Some tests close the window themselves and TearDown closes it again, so a second call has to
    // do nothing.
    void closeWindow() {
        if (!m_window) {
            return;
        }
        detach(*m_window);
        m_window = nullptr;
        m_content = nullptr;
    }
    // Needs an open window: m_content is null before openWindow and after closeWindow. The same
    // holds for the other accessors below.
    KRUICompTreeDebuggerTreeView& tree() { return *m_content->getTreeView(); }
    QTreeWidget* platform() { return dynamic_cast<QTreeWidget*>(widgetOf(tree())); }
    // Goes from the component to its model item and from there to the Qt item behind it. The
    // result is null when the tree has no item for the component.
    QTreeWidgetItem* platformItemOf(KRUIComponent* component) {
        KRUICompTreeDebuggerItem* item = tree().findComponentItem(component);
        return item ? item->sysData : nullptr;
    }
    const KRSysListView* events() { return m_content->getEventsList(); }
    const KRSysListView* properties() { return m_content->getPropertiesList(); }

    KRCountedPtr<KRUIComponent> m_panel, m_a, m_b, m_window;
    KRUICompTreeDebuggerContent* m_content = nullptr;
};

TEST_F(KRUICompTreeDebuggerWindowTest, TheTreeShowsEveryComponentUnderTheFrames) {
    openWindow();
    EXPECT_EQ(Debugger::getWindow(), m_content);
    // The panel was attached into a floating frame, which has neither a debug text nor a title and
    // is therefore shown by its class alone. The debugger's own window does not appear in this
    // first filling.
    const std::string expected = "[KRFloatingFrame](panel[KRUIComponent](a[KRUIComponent] b[KRUIComponent]))";
    EXPECT_EQ(modelTree(tree().rootItem), expected);
    EXPECT_EQ(platformTree(platform()->invisibleRootItem()), expected);
    // The tree's head says what it lists.
    EXPECT_EQ(platform()->headerItem()->text(0), QString("Component"));
    EXPECT_EQ(tree().findComponentItem(m_b.get())->userData, m_b.get());

    EXPECT_EQ(m_window->getDebugString(), "UICompDebuggerTopWin");
    // The content component itself has no name, which is why two opening brackets follow each
    // other. The holder of the button rows is empty in this set-up.
    EXPECT_EQ(describeTree(m_window.get()),
              "UICompDebuggerTopWin[[FlowLayout_UICompDbg1[TreeView_UICompDbg ListView_Properties_UICompDbg "
              "ListView_Events_UICompDbg] FlowLayout_UICompDbg2]]");
    ASSERT_EQ(properties()->getNumLines(), Debugger::kNumPropertyLines);
    ASSERT_EQ(events()->getNumLines(), Debugger::kNumEventLines);
    EXPECT_EQ(properties()->getColumns().size(), 2);
    EXPECT_EQ(events()->getColumns().size(), 4);
    EXPECT_EQ(cell(properties(), 6, 0), "MustEraseBkGnd");
    // Column 0 holds the fixed labels. The event's text, the component's address and the time
    // stamp go into columns 1 to 3 and stay empty until an event arrives.
    EXPECT_EQ(cell(events(), 17, 0), "KeyEndLKey");
    EXPECT_EQ(cell(events(), 17, 3), "");
}

TEST_F(KRUICompTreeDebuggerWindowTest, SelectingAnItemShowsItsPropertiesAndLaterEvents) {
    openWindow();
    // Nothing is selected, so this press must be ignored altogether. Had it set the reference
    // time, the press recorded further down would read 1 ms and not 0 ms.
    KRMouseEvent early = mouseEvent(kKRMouseEvent_Pressed, kKRMouseButton_Left, kFirstStamp - 1);
    m_a->signalMouseButtonEvent(early);
    EXPECT_EQ(cell(events(), 0, 1), "");

    // This takes the way of a user's click: Qt reports the new selection, and the debugger picks
    // the component from the item.
    platform()->setCurrentItem(platformItemOf(m_a.get()));
    ASSERT_EQ(Debugger::getSelectedComponent(), m_a.get());
    EXPECT_EQ(cell(properties(), 0, 1), "KRUIComponent");
    EXPECT_EQ(cell(properties(), 1, 1), "a");

    KRMouseEvent press = mouseEvent(kKRMouseEvent_Pressed, kKRMouseButton_Left, kFirstStamp);
    m_a->signalMouseButtonEvent(press);
    KRMouseEvent move = mouseEvent(kKRMouseEvent_Move, kKRMouseButton_None, kFirstStamp + 4294967303LL);
    m_a->signalMouseMoveEvent(move);
    KRKeyEvent key(65, kKRKeyEvent_Down);
    key.setKeyText(KRStringW(L"a"));
    key.setTimeStamp(kFirstStamp + 20);
    m_a->signalKeyEvent(key);
    // The wheel event has no line in the list, and signalling it must leave the other lines as
    // they are.
    KRMouseWheelEvent wheel;
    m_a->signalMouseWheelEvent(wheel);
    KRMouseEvent elsewhere = mouseEvent(kKRMouseEvent_Released, kKRMouseButton_Left, kFirstStamp + 30);
    m_b->signalMouseButtonEvent(elsewhere);

    const struct {
        int line;
        const char* value;
        const char* stamp;
    } expected[] = {
        {0, "DOWN LEFT", "0 ms"},
        {9, "(7,-3)", "4294967303 ms"},
        {12, "Code=65 Char=a", "20 ms"},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(cell(events(), row.line, 1), row.value);
        EXPECT_EQ(cell(events(), row.line, 2), addressOf(m_a.get()));
        EXPECT_EQ(cell(events(), row.line, 3), row.stamp);
    }
    EXPECT_EQ(cell(events(), 1, 1), "");
    EXPECT_EQ(cell(events(), 1, 2), "");

    // Two items at once select nothing, and the lists stay.
    platform()->setSelectionMode(QAbstractItemView::MultiSelection);
    // The item of a is still selected, and in MultiSelection mode setSelected adds to the
    // selection instead of replacing it.
    platformItemOf(m_b.get())->setSelected(true);
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);
    EXPECT_EQ(cell(properties(), 1, 1), "a");
}

TEST_F(KRUICompTreeDebuggerWindowTest, SelectingAComponentSelectsItsItemAndOpensTheWayToIt) {
    // Selected before there is a window: the content has to pick up the existing selection when it
    // is filled, not only later changes.
    Debugger::selectComponent(m_b.get(), true);
    openWindow();
    QTreeWidgetItem* b = platformItemOf(m_b.get());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isSelected());
    // The item of b sits two levels down, below the panel and the frame, and can be seen only when
    // both are expanded.
    EXPECT_TRUE(b->parent()->isExpanded());
    EXPECT_TRUE(b->parent()->parent()->isExpanded());
    EXPECT_EQ(cell(properties(), 1, 1), "b");

    // The other way round, from the debugger to the platform. No refill takes place, so the
    // pointer to the item of b is still valid in the checks.
    Debugger::selectComponent(m_a.get(), false);
    EXPECT_TRUE(platformItemOf(m_a.get())->isSelected());
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(Debugger::getSelectedComponent(), m_a.get());
    EXPECT_EQ(cell(properties(), 1, 1), "a");
}

TEST_F(KRUICompTreeDebuggerWindowTest, UpdateTreeRebuildsAfterTheTreeChanged) {
    openWindow();
    Debugger::selectComponent(m_a.get(), true);
    {
        KRAutoStartEndComponentTreeModif bracket;
        // The temporary counted pointer lives to the end of this statement, by which time the
        // parent has taken its own reference to c.
        m_a->addChild(namedComponent("c").get(), -1);
        m_panel->removeChild(m_b.get());
    }
    // The model does not follow changes of the component tree by itself. It shows the old state
    // until the update command is run.
    EXPECT_EQ(tree().findComponentItem(m_a.get())->children.size(), 0);
    // A separate command object with the same id is enough, because the debugger goes by the id
    // and not by the object.
    KRCommand update{KRStringC("uidbg-update-tree")};
    KRExecuteCommandEvent event;
    EXPECT_TRUE(Debugger::s_debuggerObject.onExecuteCommand(&update, event));
    const std::string panel = "panel[KRUIComponent](a[KRUIComponent](c[KRUIComponent]))";
    // The model is rebuilt by the time the command returns, while the platform's items may follow
    // only when events are processed, hence the wait below.
    EXPECT_NE(modelTree(tree().rootItem).find(panel), std::string::npos) << modelTree(tree().rootItem);
    EXPECT_TRUE(processUntil([&] {
        return platformTree(platform()->invisibleRootItem()).find(panel) != std::string::npos;
    })) << platformTree(platform()->invisibleRootItem());
    // The debugger's own window is listed now too.
    EXPECT_NE(tree().findComponentItem(m_window.get()), nullptr);
    // The refill replaces the items but must carry the selection over to the new item of the same
    // component.
    EXPECT_EQ(Debugger::getSelectedComponent(), m_a.get());
    EXPECT_TRUE(platformItemOf(m_a.get())->isSelected());
}

// The lists keep what they showed; the tree, not refilled, keeps an item
// whose component has gone, and selecting it selects nothing.
TEST_F(KRUICompTreeDebuggerWindowTest, AComponentDestroyedWhileSelectedLeavesNoSelection) {
    openWindow();
    Debugger::selectComponent(m_a.get(), true);
    KRMouseEvent press = mouseEvent(kKRMouseEvent_Pressed, kKRMouseButton_Left, kFirstStamp);
    m_a->signalMouseButtonEvent(press);
    // Both item pointers are fetched while the component still lives, since afterwards there is no
    // component left to search for.
    KRTreeViewItem* stale = tree().findComponentItem(m_a.get());
    QTreeWidgetItem* stalePlatform = stale->sysData;
    {
        KRAutoStartEndComponentTreeModif bracket;
        m_panel->removeChild(m_a.get());
    }
    // The panel has let go of its reference above, so this one is the last and the component is
    // destroyed here.
    m_a = nullptr;
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);
    EXPECT_EQ(cell(events(), 0, 1), "DOWN LEFT");
    EXPECT_EQ(cell(properties(), 1, 1), "a");

    platform()->setCurrentItem(stalePlatform);
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);
    // Qt may report nothing when the item is already the current one, so the handler is also
    // called directly with the item whose component has gone.
    m_content->onTreeItemsTaken(KRArray<KRTreeViewItem*>(1, stale));
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);

    KRCountedPtr<KRUIComponent> dying = new PressedWhileDying();
    Debugger::selectComponent(dying.get(), false);
    // The address has to be written down now, because the pointer is null by the time the list is
    // checked.
    const std::string address = addressOf(dying.get());
    dying = nullptr;
    // The press sent from the destructor is still shown in the list, yet it must not bring the
    // selection back.
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);
    EXPECT_EQ(cell(events(), 0, 1), "DOWN RIGHT");
    EXPECT_EQ(cell(events(), 0, 2), address);
}

TEST_F(KRUICompTreeDebuggerWindowTest, AClosedWindowKeepsNothingAndClearsTheSelection) {
    openWindow();
    Debugger::selectComponent(m_a.get(), false);
    closeWindow();
    EXPECT_EQ(Debugger::getWindow(), nullptr);
    EXPECT_EQ(Debugger::getSelectedComponent(), nullptr);
    // Selecting works without a window too, but the event that follows is not recorded and must
    // not set the reference time.
    Debugger::selectComponent(m_a.get(), false);
    KRMouseEvent press = mouseEvent(kKRMouseEvent_Pressed, kKRMouseButton_Left, kFirstStamp);
    m_a->signalMouseButtonEvent(press);
    EXPECT_EQ(Debugger::refTimeStamp, 0);
    KRCommand update{KRStringC("uidbg-update-tree")};
    KRExecuteCommandEvent event;
    // The command counts as handled although there is no tree to refill.
    EXPECT_TRUE(Debugger::s_debuggerObject.onExecuteCommand(&update, event));

    openWindow();
    EXPECT_EQ(cell(events(), 0, 1), "");
    // The stamp is 8 ms after the earlier press. It reads 0 ms because it is the first event
    // recorded, and would read 8 ms had the press without a window counted.
    KRMouseEvent later = mouseEvent(kKRMouseEvent_Pressed, kKRMouseButton_Left, kFirstStamp + 8);
    m_a->signalMouseButtonEvent(later);
    EXPECT_EQ(cell(events(), 0, 3), "0 ms");
}

}  // namespace
