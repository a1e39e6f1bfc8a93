/*
 * Runs the menu classes on real Qt menus. A test builds a tree of entries under a KRContextMenu or
 * a KRMenuBar, updateSystemMenu turns it into QMenu, QMenuBar and QAction objects, and the test
 * then reads or triggers those and looks at the commands, params and listeners behind them.
 * Entries refer to commands and texts by id, so these are made before the entries. The moment of
 * the build matters: entries added before it appear in tree order, later ones at the end. The
 * tests of the bar also follow who deletes it, the frame or the platform window.
 */
#include "framework/ui/layouts/KRSMenu.h"

#include "KRHotKeyTestEnv.h"
#include "KRUITestEnv.h"
#include "app/KRReplayMgr.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KROnAppInitStepEvent.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/native/Qt/KRSMenuComponent_NO_Qt.h"
#include "framework/native/Qt/KRSMenu_NO.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRHotKeyContext.h"
#include "framework/ui/KRHotKeyMgr.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRSMenuListener.h"
#include "framework/ui/layouts/KRSSubMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Menus on real platform menus, with commands and params by id.
class KRSMenuQt : public KRQtPeerTest {
protected:
    void SetUp() override {
        KRQtPeerTest::SetUp();
        m_env.start(std::string());
        // Each text is the id with "!" added, so a shown "a!" proves that the text was looked up
        // and the id not shown in its place.
        for (const char* id : {"a", "b", "c", "x"}) {
            KRResourceServer::addTextRsc(new KRTextResource(KRStringC(id), KRStringW(id).append(KRStringW("!"))));
        }
    }
    void TearDown() override {
        // The command environment stops before the base class takes down the Qt peers it was
        // started on.
        m_env.stop();
        KRQtPeerTest::TearDown();
    }
    static KRCommand* makeCommand(const char* id) { return KRCommandTestEnv::makeCommand(id); }

    KRCommandTestEnv m_env;
};

// Gives a QMenu for a submenu and a QAction for a plain entry, so callers cast to the one they
// expect. The tests ask for it once the menu has been built.
QObject* platformOf(KRSMenuComponent* entry) { return entry->getMenuPeer()->getPlatformObject(); }

// The texts of a platform menu's items in order, "-" for a separator.
QStringList texts(QObject* menu) {
    QStringList out;
    // A null pointer or an object that is no widget gives an empty list, the same as an empty
    // menu, so a test expecting no entries needs to know that its menu exists.
    auto* widget = qobject_cast<QWidget*>(menu);
    for (QAction* action : widget ? widget->actions() : QList<QAction*>()) {
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return out;
}

TEST_F(KRSMenuQt, EntriesShowInTreeOrderAndLaterOnesAtTheEnd) {
    for (const char* id : {"a", "b", "c", "x"}) {
        makeCommand(id);
    }
    // Added before the menu is built, because the key becomes part of the entry's text, as in
    // "b!\t [Ctrl+B]".
    KRHotKeyMgr::s_mgr->getRootContext()->addHotKey('B', kKRModifierControl, KRStringC("b"), false);
    KRContextMenu menu;
    menu.addNewMenuComponent_Cmd(KRStringC("b"), nullptr, nullptr);
    // With placement 2 the new entry goes in front of the named one: "a" is added after "b" and
    // still comes out first.
    const KRSMenuPlacement beforeB(2, KRStringC("b"));
    menu.addNewMenuComponent_Cmd(KRStringC("a"), nullptr, &beforeB);
    menu.addNewMenuSeparator(nullptr, nullptr);
    KRSSubMenu* sub = menu.addNewSubMenu(nullptr, nullptr, nullptr);
    // Neither a missing title nor a missing command stops the build. The submenu shows
    // "no-text-rsc", and this entry shows "text-not-found2" and stays enabled.
    menu.addNewMenuComponent(static_cast<const KRCommand*>(nullptr), sub, nullptr);
    menu.updateSystemMenu();
    QObject* popup = menu.getMenuNO()->getPlatformObject();
    ASSERT_NE(qobject_cast<QMenu*>(popup), nullptr);
    EXPECT_EQ(texts(popup), (QStringList{"a!", "b!\t [Ctrl+B]", "-", "no-text-rsc"}));
    EXPECT_EQ(texts(platformOf(sub)), QStringList{"text-not-found2"});
    EXPECT_TRUE(qobject_cast<QAction*>(platformOf(sub->getChild(0)))->isEnabled());

    // Inserted once built: at once, at the end of the platform menu.
    const KRSMenuPlacement afterA(1, KRStringC("a"));
    menu.addNewMenuComponent_Cmd(KRStringC("x"), nullptr, &afterA);
    menu.addNewMenuComponent_Cmd(KRStringC("c"), nullptr, nullptr);
    // The first four entries keep their places. "x" was placed next to "a" in the tree, yet the
    // platform menu has it behind them, since a built menu is only appended to.
    EXPECT_EQ(texts(popup).mid(4), (QStringList{"x!", "c!"}));
    // The same platform menu again, no rebuild.
    menu.updateSystemMenu();
    EXPECT_EQ(texts(popup).size(), 6);
    // Cleared and refilled: rebuilt in tree order.
    menu.clear();
    // Clearing empties the platform menu but keeps the object, so the popup pointer can still be
    // used for the refill.
    EXPECT_TRUE(texts(popup).isEmpty());
    menu.addNewMenuComponent_Cmd(KRStringC("c"), nullptr, nullptr);
    // "b" is no longer in the menu, so the placement finds nothing to refer to and the entry goes
    // to the end, giving "c!", "x!".
    menu.addNewMenuComponent_Cmd(KRStringC("x"), nullptr, &beforeB);
    menu.updateSystemMenu();
    EXPECT_EQ(texts(popup), (QStringList{"c!", "x!"}));
}

// Counts the calls and nothing more. The tests keep it as a local, so it has to be removed from
// the menu before it goes out of scope.
struct KRShowListener : KRSMenuListener {
    void onAboutToShow() override { ++shown; }
    void onAboutToHide() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
};

TEST_F(KRSMenuQt, AContextMenuPopsUpAtTheMouseAndExecWaitsForItToClose) {
    makeCommand("a");
    makeCommand("b");
    KRContextMenu menu;
    KRShowListener listener;
    menu.addListener(&listener);
    menu.addNewMenuComponent_Cmd(KRStringC("a"), nullptr, nullptr);
    // Without a position the menu opens at the mouse. The call returns while the menu is still
    // open, which is why isOpen can be checked afterwards.
    menu.popupContextMenu(nullptr);
    auto* popup = qobject_cast<QMenu*>(menu.getMenuNO()->getPlatformObject());
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(listener.shown, 1);
    // Popped up again without clearing: the same menu, the new entry last.
    menu.addNewMenuComponent_Cmd(KRStringC("b"), nullptr, nullptr);
    menu.popupContextMenu(nullptr);
    EXPECT_EQ(menu.getMenuNO()->getPlatformObject(), popup);
    EXPECT_EQ(texts(popup), (QStringList{"a!", "b!"}));
    // Hidden through Qt and not through the menu class, so isOpen and the listener must follow
    // what the platform reports.
    popup->hide();
    EXPECT_FALSE(menu.isOpen());
    // A lower bound, because the second pop-up came while the menu was open and a hide in between
    // would count as well.
    EXPECT_GE(listener.hidden, 1);

    // exec returns once the menu has closed (here after a moment).
    const KRVec2i at(10, 10);
    // Has to be set before execContextMenu, which blocks; the timer fires in the event loop that
    // runs inside that call. With popup as the context object, the lambda is dropped if the menu
    // is deleted first.
    QTimer::singleShot(50, popup, [popup] { popup->hide(); });
    menu.execContextMenu(&at);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_GT(menu.getSize().x, 0);
    menu.removeListener(&listener);
}

TEST_F(KRSMenuQt, CheckMarksFollowTheirParamsWhoeverChangesThem) {
    KRBoolParam* flag = KRCommandTestEnv::makeBoolParam("a");
    // The items "b" and "c" supply the texts of the entries; "mode" is the id of the param itself.
    KREnumParam* mode = KRParamMgr::s_mgr->getMainPool().createEnumParam(
        nullptr, KRArray<KRStringC>{KRStringC("b"), KRStringC("c")}, KRStringC("mode"));
    KRContextMenu menu;
    KRSMenuComponent* flagEntry = menu.addNewMenuComponent(flag, nullptr, nullptr);
    KRSMenuComponent* item0 = menu.addNewMenuComponent(mode, 0, nullptr, nullptr);
    KRSMenuComponent* item1 = menu.addNewMenuComponent(mode, 1, nullptr, nullptr);
    // The param has two items, so index 5 is out of range. The entry is still made, with a
    // placeholder text, and is never shown as checked.
    KRSMenuComponent* outside = menu.addNewMenuComponent(mode, 5, nullptr, nullptr);
    menu.updateSystemMenu();
    EXPECT_EQ(texts(menu.getMenuNO()->getPlatformObject()), (QStringList{"a!", "b!", "c!", "text-not-found"}));
    auto checked = [](KRSMenuComponent* entry) { return qobject_cast<QAction*>(platformOf(entry))->isChecked(); };
    EXPECT_FALSE(checked(flagEntry));
    // Both params are changed directly, and updateSystemMenu isn't called again, so the marks have
    // to follow through the params' own notifications.
    flag->setValue(true, nullptr);
    mode->setSelectedItem(1, nullptr);
    EXPECT_TRUE(checked(flagEntry));
    EXPECT_FALSE(checked(item0));
    EXPECT_TRUE(checked(item1));
    EXPECT_FALSE(checked(outside));

    // Choosing acts once: the switch toggles, the item is selected, and one
    // chosen again stays checked.
    qobject_cast<QAction*>(platformOf(flagEntry))->trigger();
    // The flag was true, so one action leaves it false. Had the choice been acted on twice, it
    // would be true again.
    EXPECT_FALSE(flag->getValue());
    EXPECT_FALSE(checked(flagEntry));
    qobject_cast<QAction*>(platformOf(item0))->trigger();
    EXPECT_EQ(mode->getSelectedItemIndex(), 0);
    // Triggering a checkable QAction flips its mark, here to off, while the param keeps the value
    // 0 and has no change to report. The entry has to set its own mark back.
    qobject_cast<QAction*>(platformOf(item0))->trigger();
    EXPECT_TRUE(checked(item0));
    EXPECT_FALSE(checked(item1));
}

// A window switched on and off from the "Windows" menu is in the replay
// script, as a switch widget's change would be, so a playback does it again.
TEST_F(KRSMenuQt, AChosenSwitchIsRecordedForReplay) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/krmenureplayXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string replay = std::string(folder) + "/replay.py";
    KRBoolParam* flag = KRCommandTestEnv::makeBoolParam("a");
    KRContextMenu menu;
    KRSMenuComponent* entry = menu.addNewMenuComponent(flag, nullptr, nullptr);
    menu.updateSystemMenu();
    KRReplayMgr::s_mgr = new KRReplayMgr();
    // The params have to exist before the recording param can be fetched, and the file name is set
    // before recording is switched on.
    KRReplayMgr::s_mgr->buildParams();
    KRReplayMgr::s_mgr->setReplayFile(KRStringW(replay.c_str()));
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(true, nullptr);
    qobject_cast<QAction*>(platformOf(entry))->trigger();
    qobject_cast<QAction*>(platformOf(entry))->trigger();
    // Recording is switched off before the file is read, so that the script is finished by then.
    KRReplayMgr::s_mgr->getRecordingParam()->setValue(false, nullptr);
    KRReplayMgr::s_mgr->releaseParams();
    KRReplayMgr::s_mgr = nullptr;
    std::ifstream in(replay);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the comparison; the content is already in lines, and the folder goes whatever
    // the result.
    std::filesystem::remove_all(folder);
    // The flag starts false, so two choices write 1 and then 0. The first line comes from the
    // start of recording, and the recording switch itself leaves no line.
    EXPECT_EQ(lines, "kr.ReinitApplication()\nkr.SetParamValue('a', 1)\nkr.SetParamValue('a', 0)\n");
}

TEST_F(KRSMenuQt, ADisabledCommandGreysItsEntriesAndChoosingRunsItOnce) {
    KRCommand* a = makeCommand("a");
    // Disabled before the build, so the first checks cover the state given to a new entry and the
    // later ones the update of an existing one.
    a->setEnabled(false);
    KRContextMenu menu;
    KRSMenuComponent* top = menu.addNewMenuComponent_Cmd(KRStringC("a"), nullptr, nullptr);
    KRSSubMenu* sub = menu.addNewSubMenu(new KRTextResource(KRStringC("sub"), KRStringW("Sub")), nullptr, nullptr);
    KRSMenuComponent* nested = menu.addNewMenuComponent_Cmd(KRStringC("a"), sub, nullptr);
    menu.updateSystemMenu();
    auto action = [](KRSMenuComponent* entry) { return qobject_cast<QAction*>(platformOf(entry)); };
    EXPECT_FALSE(action(top)->isEnabled());
    EXPECT_FALSE(action(nested)->isEnabled());
    a->setEnabled(true);
    // One call on the top menu refreshes the whole tree, including the entry inside the submenu.
    menu.updateEnabledFlagOnAllMenuComponents();
    EXPECT_TRUE(action(top)->isEnabled());
    EXPECT_TRUE(action(nested)->isEnabled());
    a->setEnabled(false);
    menu.updateEnabledFlagOnAllMenuComponents();
    EXPECT_FALSE(action(nested)->isEnabled());

    // Qt ignores a trigger on a disabled action, so the command is enabled again before it is
    // chosen.
    a->setEnabled(true);
    menu.updateEnabledFlagOnAllMenuComponents();
    action(nested)->trigger();
    EXPECT_EQ(KRCommandTestEnv::runsOf("a"), 1);
}

TEST_F(KRSMenuQt, TheMainFramesBarGoesIntoItsWindowAndIsDeletedOnce) {
    makeCommand("a");
    makeCommand("b");
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    {
        // The block ends the bracket, and with it the change to the tree, before the frame's
        // widget is asked for below.
        KRAutoStartEndComponentTreeModif bracket;
        main->setSize(KRPixSize(400, 300));
        root().addChild(main.get(), -1);
    }
    mgr().setMainFrame(main.get());
    auto* window = qobject_cast<QMainWindow*>(widgetOf(*main));
    ASSERT_NE(window, nullptr);
    auto* bar = new KRMenuBar();
    // setMenuBar returns the bar it replaces, and there was none.
    EXPECT_EQ(main->setMenuBar(bar), nullptr);
    EXPECT_EQ(bar->getFrame(), main.get());
    KRSSubMenu* file = bar->addNewSubMenu(new KRTextResource(KRStringC("file"), KRStringW("File")), nullptr, nullptr);
    bar->addNewMenuComponent_Cmd(KRStringC("a"), file, nullptr);
    // Directly under the bar: shown as one of the bar's own items.
    KRSMenuComponent* direct = bar->addNewMenuComponent_Cmd(KRStringC("b"), nullptr, nullptr);
    bar->addNewMenuSeparator(nullptr, nullptr);
    // The start of the event loop builds the bar and hands it to the window.
    KROnAppInitStepEvent loopStarts(krFourCharCode("SEvL"));
    KRApplication::s_app->signalAppInitStep(loopStarts);
    // A QPointer turns null when its object is deleted, which lets the test ask about the bar
    // after the window has gone.
    QPointer<QObject> platformBar(bar->getMenuNO()->getPlatformObject());
    ASSERT_NE(qobject_cast<QMenuBar*>(platformBar.data()), nullptr);
    EXPECT_EQ(window->menuBar(), platformBar.data());
    EXPECT_EQ(texts(platformBar.data()).mid(0, 2), (QStringList{"File", "b!"}));
    qobject_cast<QAction*>(platformOf(direct))->trigger();
    EXPECT_EQ(KRCommandTestEnv::runsOf("b"), 1);
    // A bar is no pop-up: nothing opens.
    bar->popupContextMenu(nullptr);
    EXPECT_FALSE(bar->isOpen());

    // The window goes first, taking the bar with it; the frame's bar then
    // has nothing left to delete.
    delete window;
    EXPECT_TRUE(platformBar.isNull());
    {
        KRAutoStartEndComponentTreeModif bracket;
        root().removeChild(main.get());
    }
    // The manager forgets the frame before the last reference held here is dropped.
    mgr().setMainFrame(nullptr);
    main = nullptr;
}

TEST_F(KRSMenuQt, AFrameDeletedWithItsWindowStillThereDeletesTheBarOnce) {
    makeCommand("a");
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    {
        KRAutoStartEndComponentTreeModif bracket;
        root().addChild(main.get(), -1);
    }
    QPointer<QWidget> window(widgetOf(*main));
    auto* bar = new KRMenuBar();
    main->setMenuBar(bar);
    bar->addNewMenuComponent_Cmd(KRStringC("a"), bar->addNewSubMenu(nullptr, nullptr, nullptr), nullptr);
    // Built directly this time, without the start-up event.
    bar->updateSystemMenu();
    QPointer<QObject> platformBar(bar->getMenuNO()->getPlatformObject());
    ASSERT_FALSE(platformBar.isNull());
    {
        KRAutoStartEndComponentTreeModif bracket;
        root().removeChild(main.get());
    }
    main = nullptr;
    // Objects given to deleteLater go when an event loop handles the request. No loop runs here,
    // so those events are sent by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(platformBar.isNull());
    EXPECT_TRUE(window.isNull());
}

TEST_F(KRSMenuQt, ACopyOfAFrameDoesNotShareItsBar) {
    KRCountedPtr<KRFrame> frame(new KRFrame());
    KRMenuBar* bar = new KRMenuBar();
    frame->setMenuBar(bar);
    KRCountedPtr<KRFrame> copy(dynamic_cast<KRFrame*>(frame->copyClone()));
    ASSERT_NE(copy, nullptr);
    // A bar has one frame, kept in getFrame; two frames holding the same bar would each try to
    // delete it.
    EXPECT_EQ(copy->getMenuBar(), nullptr);
    EXPECT_EQ(frame->getMenuBar(), bar);
    // Replacing the bar hands the former one back to the caller.
    KRMenuBar* second = new KRMenuBar();
    KRMenuBar* former = frame->setMenuBar(second);
    EXPECT_EQ(former, bar);
    // The former bar no longer points to the frame, and the caller now owns it, hence the delete.
    // The second bar stays with the frame.
    EXPECT_EQ(bar->getFrame(), nullptr);
    delete former;
}

TEST_F(KRSMenuQt, AFrameLaysItsContentOutBelowItsBar) {
    KRCountedPtr<KRFrame> frame(new KRFrame());
    KRCountedPtr<KRUIComponent> content(new KRUIComponent());
    frame->addChild(content.get(), -1);
    frame->setSize(KRPixSize(400, 300));
    auto* bar = new KRMenuBar();
    frame->setMenuBar(bar);
    bar->addNewSubMenu(new KRTextResource(KRStringC("file"), KRStringW("File")), nullptr, nullptr);
    bar->updateSystemMenu();
    auto* platformBar = qobject_cast<QWidget*>(bar->getMenuNO()->getPlatformObject());
    ASSERT_NE(platformBar, nullptr);
    struct Row {
        int barHeight;
        int top;
    };
    // A bar taller than 200 pixels is not laid out yet: one line.
    for (const Row& row : {Row{30, 30}, Row{250, 21}, Row{200, 200}}) {
        // A fixed height gives layout a known value to read. For 30 the content starts at 30 and
        // is 270 high; for 250 it starts at 21 and is 279 high. 200 still counts as a real height,
        // leaving 100.
        platformBar->setFixedHeight(row.barHeight);
        frame->layout();
        EXPECT_EQ(content->getPosition().y, row.top) << row.barHeight;
        EXPECT_EQ(content->getSize().height, 300 - row.top) << row.barHeight;
        EXPECT_EQ(content->getSize().width, 400);
    }
}

TEST_F(KRSMenuQt, ScriptsAddMenusToTheMainFramesBar) {
    makeCommand("a");
    makeCommand("b");
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    // The scripted commands reach the bar through the manager's main frame; the frame needn't be
    // in the component tree for that.
    mgr().setMainFrame(main.get());
    auto* bar = new KRMenuBar();
    main->setMenuBar(bar);
    // Runs a command as a script would, with each argument a string param named by its key, and
    // returns the result the command left in the event.
    auto run = [](const char* id, std::initializer_list<std::pair<const char*, const char*>> args) {
        KRExecuteCommandEvent event;
        for (const auto& arg : args) {
            event.addArgument(new KRStringParam(KRStringC(arg.first), KRStringW(arg.second)));
        }
        KRCommandMgr::s_mgr->executeCommand(KRStringC(id), event);
        return event.getReturnedValueAsBool();
    };
    EXPECT_TRUE(run("add-menu", {{"name", "Tools"}}));
    EXPECT_TRUE(run("add-menu-command", {{"name", "b"}, {"parent", "Tools"}}));
    // "a" goes before "b" and the separator after "a", so the children are "a", separator, "b",
    // and "b" ends up at index 2. No platform menu is built here; the checks are on the tree.
    EXPECT_TRUE(run("add-menu-command", {{"name", "a"}, {"parent", "Tools"}, {"before", "b"}}));
    EXPECT_TRUE(run("add-menu-separator", {{"parent", "Tools"}, {"after", "a"}}));
    KRSSubMenu* tools = bar->findSubMenu(KRStringC("Tools"));
    ASSERT_NE(tools, nullptr);
    // The one name given to add-menu serves both as the id the menu is found by and as its title.
    EXPECT_EQ(tools->getTitle()->getText(), KRStringW("Tools"));
    ASSERT_EQ(tools->getNumChildren(), 3);
    EXPECT_EQ(bar->findMenuComponent(KRStringC("a")), tools->getChild(0));
    EXPECT_EQ(bar->findMenuComponent(KRStringC("b")), tools->getChild(2));
    mgr().setMainFrame(nullptr);
}

}  // namespace
