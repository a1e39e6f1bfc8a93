// Top windows and their class records on recording peers: the builders and
// the registry, opening and closing through the switch command and the
// window-state param, the kept window, and the frame's place remembered in
// the preferences and used again.

#include "KRHotKeyTestEnv.h"
#include "KRUITestEnv.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowContainer.h"
#include "app/KRTopWindowMgr.h"
#include "app/KRTopWindowPlacement.h"
#include "app/KRTopWindowRoomHooks.h"
#include "app/KRTopWindowSwitchParam.h"
#include "app/KRUICompTreeDebuggerTopWindow.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRMouseServer.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUICompTreeDebuggerContent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRDockGhostComp.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRSMenuSwitchComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <QCursor>

#include <stdlib.h>
#include <algorithm>
#include <filesystem>

namespace {

// A panel with one child of a fixed preferred size.
class PanelWindow : public virtual KRUIComponent, public virtual KRTopWindow {
    KR_TYPED_DECLARE();

    void buildContent() override {
        KRCountedPtr<KRUIComponent> child(new KRUIComponent());
        // The width of -1 leaves the width open: the window's preferred size comes out as (-1,
        // 120), and a never-placed frame then gets KRTopWindowPlacement::kStretchingExtent as its
        // width.
        child->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, 120), true, false);
        addChild(child.get(), -1);
        // Counted so that a test can tell a kept window that is shown again from a newly built
        // one.
        ++builds;
    }
    void onTopWindowEvent(KRTopWindowEvent& event) override {
        // Consuming the event is how this window refuses to close; the class record then leaves it
        // open. The base handler is called either way and sees the event already consumed.
        if (event.getKind() == 11 && refuseClose) {
            event.consume();
        }
        KRTopWindow::onTopWindowEvent(event);
    }
    // Both statics are shared by all windows of this class and outlive a single test, so the
    // fixture's SetUp puts them back to their starting values.
    static int builds;
    static bool refuseClose;
};
int PanelWindow::builds = 0;
bool PanelWindow::refuseClose = false;

}  // namespace

KR_TYPED_DEFINE(PanelWindow, KRUIComponent, KRTopWindow);

namespace {

// Gives each test a fresh singleton record for PanelWindow under the name "panel", with
// preferences in a temporary folder of its own. Tests mostly drive the window through the record's
// state param: true opens it in a frame, false closes it.
class KRTopWindowClassTest : public KRUITest {
protected:
    void SetUp() override {
        // The screen the frames are kept on is the display-less platform's.
        ensureQtApplication();
        KRUITest::SetUp();
        // mkdtemp writes the unique name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/krtopwinXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_env.start(m_folder);
        PanelWindow::builds = 0;
        PanelWindow::refuseClose = false;
        // Comes after the environment has started, because the builder adds params to the main
        // pool and a command to the command manager.
        record = KRTopWindow::buildTopWindowClassForSingleton(*PanelWindow::getClassTypeStatic(), KRStringC("panel"));
    }
    void TearDown() override {
        // Runs roughly backwards through SetUp: the frames go while the records their windows
        // refer to still exist, then the records, then the environment, and the folder only once
        // the environment has stopped using it.
        mgr().removeAllFrames();
        KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
        m_env.stop();
        std::filesystem::remove_all(m_folder);
        KRUITest::TearDown();
    }
    static bool runCommand(const char* id) { return KRCommandMgr::s_mgr->executeCommand(KRStringC(id)); }
    KRBoolParam* state() const { return record->getWinStateParam(); }
    KRFrame* frameOf(KRTopWindow* window) const { return KRTopWindowMgr::getContainingFrame(window); }

    // Set anew by SetUp and not freed here; TearDown has the registry remove it, so it must not be
    // used after that.
    KRTopWindowClass* record = nullptr;

private:
    KRCommandTestEnv m_env;
    std::string m_folder;
};

TEST_F(KRTopWindowClassTest, TheSingletonBuilderMakesItsParamsCommandAndRecord) {
    KRParamPool& pool = KRParamMgr::s_mgr->getMainPool();
    auto* param = dynamic_cast<KRTopWindowSwitchParam*>(pool.findParam(KRStringC("panel")));
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->getTopWindowClass(), record);
    // The state param itself is no preference. Whether the window was open is stored by a separate
    // param, "panel-open", while the place has "panel-pos".
    EXPECT_EQ(param->getFlags() & (KRParam::kPreference | KRParam::kAutoSavePreference), 0);
    KRParam* pos = pool.findParam(KRStringC("panel-pos"));
    ASSERT_NE(pos, nullptr);
    EXPECT_TRUE(pos->hasFlags(KRParam::kPreference | KRParam::kAutoSavePreference));
    // This position stands for a window that was never placed: an opening from here ignores it and
    // works out a default place instead, such as (20, 20) without a main frame.
    EXPECT_EQ(record->getPreviousPos(), KRVec2i(-1000, -1000));
    EXPECT_EQ(record->getPreviousSize(), KRPixSize(400, 400));
    KRCommand* toggle = KRCommandMgr::s_mgr->findCommand(KRStringC("TWpopup-panel"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(record->getSwitchWindowCmd(), toggle);
    // The command is handled by the record itself, so running it by its id ends up in the record
    // without a further lookup.
    EXPECT_EQ(toggle->getHandler(), record);

    KRTopWindowMgr* registry = KRTopWindowMgr::getMgr();
    EXPECT_EQ(registry->findTopWindowClass(*PanelWindow::getClassTypeStatic()), record);
    EXPECT_EQ(registry->findTopWindowClass(KRStringC("panel")), record);
    EXPECT_EQ(registry->findTopWindowClass(KRStringC("")), nullptr);
    KRTopWindowClass* many =
        KRTopWindow::buildTopWindowClassForNonSingleton(*KRTopWindowContainer::getClassTypeStatic(), KRStringC("many"));
    EXPECT_EQ(registry->findTopWindowClass(KRStringC("")), many);
    // The name given to the non-singleton builder becomes the id of its create command; the record
    // is not found under it.
    EXPECT_EQ(registry->findTopWindowClass(KRStringC("many")), nullptr);
    EXPECT_EQ(many->getCreateWindowCmd(), KRCommandMgr::s_mgr->findCommand(KRStringC("many")));
    // A class that makes no top window opens nothing.
    EXPECT_TRUE(runCommand("many"));
    // The command counts as executed even so, which is why the missing child of the root is what
    // shows that nothing opened.
    EXPECT_EQ(root().getNumChildren(), 0);
}

TEST_F(KRTopWindowClassTest, TheStateParamOpensAFloatingFrameAndClosesIt) {
    state()->setValue(true, nullptr);
    KRTopWindow* window = record->getWindow();
    ASSERT_NE(window, nullptr);
    KRFrame* frame = frameOf(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameStyle(), 38);
    // The lookup works both ways: from the window up to its frame, and from the frame down to the
    // window.
    EXPECT_EQ(KRTopWindowMgr::getTopWindowUnder(frame), window);
    EXPECT_TRUE(window->isInTopWindowContainer());
    EXPECT_EQ(window->getTopWinClass(), record);
    // Never placed and no main frame: the default place, at the content's
    // preferred height (120 with the title bar and the borders) and, as its
    // content stretches across, the stretching width.
    EXPECT_EQ(frame->getPosition(), KRVec2i(20, 20));
    EXPECT_EQ(frame->getSize(), KRPixSize(KRTopWindowPlacement::kStretchingExtent,
                                          120 + KRTopWindowContainer::TOP_ROW_SIZE_ROUNDSTYLE + 8));

    // A second opening reuses the kept window.
    record->getWindowInContainer(0, 0, 0, 0);
    EXPECT_EQ(record->getWindow(), window);
    // The count would be 2 if the second opening had built a new window.
    EXPECT_EQ(PanelWindow::builds, 1);
    // Takes the frame away directly instead of through the state param. The param still has to be
    // set to false afterwards, and the record must then end up without a window.
    mgr().removeComponent(frameOf(window));

    state()->setValue(false, nullptr);
    EXPECT_EQ(record->getWindow(), nullptr);
    EXPECT_FALSE(state()->getValue());
}

TEST_F(KRTopWindowClassTest, TheSwitchCommandPopsUpAWindowAndClosesItAgain) {
    ASSERT_TRUE(runCommand("TWpopup-panel"));
    // The pop-up is tracked by this shared pointer and not by the record, so the record's window
    // stays null and the state param stays false while it is shown.
    KRFrame* popUp = KRUIComponentsInternal::s_curPopUpWindow;
    ASSERT_NE(popUp, nullptr);
    KRTopWindow* shown = KRTopWindowMgr::getTopWindowUnder(popUp);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTopWinClass(), record);
    EXPECT_EQ(record->getWindow(), nullptr);
    EXPECT_FALSE(state()->getValue());

    // The same command is a toggle: with the pop-up showing, it closes it and clears the shared
    // pointer.
    ASSERT_TRUE(runCommand("TWpopup-panel"));
    EXPECT_EQ(KRUIComponentsInternal::s_curPopUpWindow, nullptr);
    EXPECT_EQ(root().getNumChildren(), 0);
}

// A pop-up centred on the pointer in a corner of the screen still opens
// whole on the screen.
TEST_F(KRTopWindowClassTest, APopUpAtThePointerOpensWhollyOnTheScreen) {
    const KRPixRect screen = KRUIServer::getVirtualScreenRect();
    ASSERT_FALSE(screen.m_isEmpty);
    // One point near the bottom right and one near the top left, where a centred pop-up would
    // stick out. On a screen that ends at x 1000, a pop-up 400 wide around x 998 would reach 1198,
    // so it has to move left to 600 or less.
    for (const KRVec2i corner : {KRVec2i(screen.m_xMax - 2, screen.m_yMax - 2), KRVec2i(screen.m_xMin + 1, 1)}) {
        QCursor::setPos(corner.x, corner.y);
        // Stops the test if the pointer did not really move, since the checks below would then
        // pass without having tried a corner.
        ASSERT_EQ(KRMouseServer::getCursorPos(), corner) << "the platform keeps no pointer";
        ASSERT_TRUE(runCommand("TWpopup-panel"));
        KRFrame* popUp = KRUIComponentsInternal::s_curPopUpWindow;
        ASSERT_NE(popUp, nullptr);
        const KRVec2i at = popUp->getPosition();
        const KRPixSize size = popUp->getSize();
        EXPECT_GE(at.x, screen.m_xMin);
        EXPECT_GE(at.y, screen.m_yMin);
        // The far edge is position plus size and may touch the screen's limit exactly.
        EXPECT_LE(at.x + size.width, screen.m_xMax);
        EXPECT_LE(at.y + size.height, screen.m_yMax);
        // Closes the pop-up again, or the command would close instead of open at the next corner.
        ASSERT_TRUE(runCommand("TWpopup-panel"));
        EXPECT_EQ(KRUIComponentsInternal::s_curPopUpWindow, nullptr);
    }
}

TEST_F(KRTopWindowClassTest, TheFramePlaceIsRememberedAndUsedAgain) {
    // With this flag the record holds on to the window after a close, so that the next opening can
    // show the same object.
    record->setFlags(record->getFlags() | KRTopWindowClass::kFlagKeepWindow);
    state()->setValue(true, nullptr);
    // The test's own reference keeps the window alive across the close, so the address comparison
    // further down cannot be met by a new object that happens to get the same address.
    KRCountedPtr<KRTopWindow> window(record->getWindow());
    KRFrame* frame = frameOf(window.get());
    ASSERT_NE(frame, nullptr);
    frame->setPosition(KRVec2i(130, 90));
    frame->setSize(KRPixSize(320, 240));
    KRTopWindowEvent moved(KRTopWindowEvent::kMoveEnded);
    EXPECT_TRUE(KRTopWindow::sendTopWindowEvent(window->asComponent(), moved));
    // The result tells whether the component is a top window. The floating frame only contains
    // one, so it gets false.
    EXPECT_FALSE(KRTopWindow::sendTopWindowEvent(frame, moved));
    EXPECT_EQ(record->getPreviousPos(), KRVec2i(130, 90));
    // The end of a move stores the position alone; the new 320 by 240 waits for the close.
    EXPECT_EQ(record->getPreviousSize(), KRPixSize(400, 400));

    // Closing remembers both; a refused close stays open.
    PanelWindow::refuseClose = true;
    // True does not mean that the window is gone: the refused close returns it as well. The size
    // is already remembered by then, so a refusal does not undo that part. The state param is what
    // tells whether the window is still open.
    EXPECT_TRUE(record->closeTopWindow(1));
    EXPECT_EQ(record->getPreviousSize(), KRPixSize(320, 240));
    EXPECT_TRUE(state()->getValue());
    PanelWindow::refuseClose = false;
    EXPECT_TRUE(record->closeTopWindow(1));
    EXPECT_FALSE(state()->getValue());
    EXPECT_EQ(root().getNumChildren(), 0);

    // Kept: the same object comes back, where it was and as big.
    state()->setValue(true, nullptr);
    // The window is the same but its frame may not be, which is why the frame is looked up again
    // before its place is checked.
    EXPECT_EQ(record->getWindow(), window.get());
    EXPECT_EQ(PanelWindow::builds, 1);
    frame = frameOf(window.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getPosition(), KRVec2i(130, 90));
    EXPECT_EQ(frame->getSize(), KRPixSize(320, 240));
}

// A place remembered on a larger screen (or another screen) comes back
// wholly on this one, and no larger than it.
TEST_F(KRTopWindowClassTest, RememberedPlacesComeBackWhollyOnTheScreen) {
    const KRPixSize screen = KRUIServer::getVirtualScreenSize();
    ASSERT_GT(screen.width, 400);
    ASSERT_GT(screen.height, 300);
    struct Case {
        KRVec2i remembered;
        KRPixSize rememberedSize;
        KRVec2i expected;
        KRPixSize expectedSize;
    };
    // Each row pairs a remembered place with the one expected back. A frame 400 wide at five
    // pixels from the right edge moves left until it ends at the edge, at width - 400; a negative
    // x or y becomes 0. The last row is larger than the screen, so it is cut to the screen's size,
    // and then (0, 0) is the only position where it fits whole.
    const Case cases[] = {
        {KRVec2i(50, 5), KRPixSize(400, 300), KRVec2i(50, 5), KRPixSize(400, 300)},
        {KRVec2i(screen.width - 5, 300), KRPixSize(400, 300), KRVec2i(screen.width - 400, 300), KRPixSize(400, 300)},
        {KRVec2i(-500, 300), KRPixSize(400, 300), KRVec2i(0, 300), KRPixSize(400, 300)},
        {KRVec2i(50, -40), KRPixSize(400, 300), KRVec2i(50, 0), KRPixSize(400, 300)},
        {KRVec2i(50, screen.height + 200), KRPixSize(400, 300), KRVec2i(50, screen.height - 300), KRPixSize(400, 300)},
        {KRVec2i(300, 200), KRPixSize(screen.width + 600, screen.height + 400), KRVec2i(0, 0), screen},
    };
    for (const Case& c : cases) {
        record->setPreviousPos(c.remembered);
        record->setPreviousSize(c.rememberedSize);
        KRVec2i pos;
        KRPixSize size;
        // Only computes a place and opens nothing. With null for the content, no key sizes of a
        // content take part.
        record->getCreateFramePos(pos, size, nullptr);
        EXPECT_EQ(pos, c.expected) << c.remembered.x << "," << c.remembered.y;
        EXPECT_EQ(size, c.expectedSize) << c.remembered.x << "," << c.remembered.y;
    }
    record->setPreviousSize(KRPixSize(400, 300));
    record->setDefaultSize(KRPixSize(200, 100));
    // A new default size does not replace a size set before: 400 by 300 stays although the default
    // is now 200 by 100.
    EXPECT_EQ(record->getPreviousSize(), KRPixSize(400, 300));
}

// A never-placed window whose content asks for more than the screen opens
// no larger than the screen, also below its content's minimum.
TEST_F(KRTopWindowClassTest, ANeverPlacedWindowOpensNoLargerThanTheScreen) {
    const KRPixSize screen = KRUIServer::getVirtualScreenSize();
    KRCountedPtr<KRUIComponent> content(new KRUIComponent());
    content->setKeySize(kKRKeySize_Preferred, KRPixSize(screen.width + 200, screen.height + 100), true, false);
    // Even the minimum width exceeds the screen, so the two limits conflict and the screen wins.
    // With a screen of 1000 by 800, the content prefers 1200 by 900 and needs at least 1100
    // across, yet the frame gets 1000 by 800 at (0, 0).
    content->setKeySize(kKRKeySize_Minimum, KRPixSize(screen.width + 100, 50), true, false);
    KRVec2i pos;
    KRPixSize size;
    record->getCreateFramePos(pos, size, content.get());
    EXPECT_EQ(size, screen);
    EXPECT_EQ(pos, KRVec2i(0, 0));
}

TEST_F(KRTopWindowClassTest, TheDefaultKeySizeFollowsTheSingleChild) {
    KRCountedPtr<KRTopWindow> window(record->createWindow());
    ASSERT_NE(window, nullptr);
    KRPixSize size;
    ASSERT_TRUE(window->computeKeySize_Default(size, kKRKeySize_Minimum, 0));
    // The child sets only a preferred size, yet its 120 also serves as the minimum height. Its
    // open width of -1 becomes 280 here, while the preferred size below passes the -1 on.
    EXPECT_EQ(size, KRPixSize(280, 120));
    ASSERT_TRUE(window->computeKeySize_Default(size, kKRKeySize_Preferred, 0));
    EXPECT_EQ(size, KRPixSize(-1, 120));
    // Made directly and not through the record, so buildContent has not run. Without a child there
    // is nothing to follow, and the method answers false.
    KRCountedPtr<PanelWindow> empty(new PanelWindow());
    EXPECT_FALSE(empty->computeKeySize_Default(size, kKRKeySize_Minimum, 0));

    KRArray<KRTopWindow*> all;
    window->asComponent()->addChild(empty.get(), -1);
    KRTopWindowMgr::getAllTopWindowsUnder(window->asComponent(), all);
    ASSERT_EQ(static_cast<int>(all.size()), 2);
    // The search includes the component it starts from, and lists it ahead of the top window
    // nested inside it.
    EXPECT_EQ(all[0], window.get());
    EXPECT_EQ(all[1], empty.get());
}

TEST_F(KRTopWindowClassTest, TheRoomHooksOpenAndCloseThroughTheClasses) {
    KRTopWindowRoomHooks hooks;
    EXPECT_TRUE(hooks.hasTopWindowClass(KRStringC("panel")));
    EXPECT_FALSE(hooks.hasTopWindowClass(KRStringC("")));
    EXPECT_FALSE(hooks.hasTopWindowClass(KRStringC("missing")));
    // An unknown name gives an empty pointer, so a caller has to check the result before placing
    // it.
    EXPECT_EQ(hooks.getWindowInContainer(KRStringC("missing"), 0).get(), nullptr);

    // Docked: a parentless container for the room to place.
    KRCountedPtr<KRUIComponent> docked = hooks.getWindowInContainer(KRStringC("panel"), 2);
    ASSERT_NE(docked.get(), nullptr);
    EXPECT_EQ(docked->getParent(), nullptr);
    EXPECT_TRUE(KRTopWindowMgr::isTopWindowContainer(docked.get()));
    EXPECT_EQ(KRTopWindowMgr::getTopWindowUnder(docked.get()), record->getWindow());
    // The state param is already true although the container has no parent yet: the window counts
    // as open from the moment it is handed out.
    EXPECT_TRUE(state()->getValue());
    // The container must be in the tree before the search below, which starts at the root.
    root().addChild(docked.get(), -1);

    hooks.setSwitchMode(KRStringC("panel"), 3);
    EXPECT_EQ(record->getSwitchMode(), 3);
    KRArray<KRSafeUICompPtr> open;
    hooks.getAllTopWindowsUnder(&root(), open);
    ASSERT_EQ(static_cast<int>(open.size()), 1);
    // Takes any component from the search and finds the class behind it. The state param and the
    // record's window follow, just as when the param itself is set to false.
    hooks.closeIfCustomizable(open[0].get());
    EXPECT_FALSE(state()->getValue());
    EXPECT_EQ(record->getWindow(), nullptr);
}

TEST_F(KRTopWindowClassTest, ACreateCommandOpensOneMoreWindowEachTimeAtTheSamePlace) {
    KRTopWindowClass* many =
        KRTopWindow::buildTopWindowClassForNonSingleton(*PanelWindow::getClassTypeStatic(), KRStringC("many"));
    // A position set on the record counts as a remembered place, so neither window is centred or
    // cascaded, and the second opens exactly on top of the first.
    many->setPreviousPos(KRVec2i(60, 70));
    ASSERT_TRUE(runCommand("many"));
    ASSERT_TRUE(runCommand("many"));
    KRArray<KRTopWindow*> windows;
    // The record keeps neither window, so walking the tree is the way to get at them.
    KRTopWindowMgr::getAllTopWindowsUnder(&root(), windows);
    ASSERT_EQ(static_cast<int>(windows.size()), 2);
    EXPECT_NE(windows[0], windows[1]);
    for (KRTopWindow* window : windows) {
        EXPECT_EQ(window->getTopWinClass(), many);
        ASSERT_NE(frameOf(window), nullptr);
        EXPECT_EQ(frameOf(window)->getPosition(), KRVec2i(60, 70));
    }
    // Windows the record does not keep never move its preferences.
    frameOf(windows[0])->setPosition(KRVec2i(300, 300));
    KRTopWindowEvent moved(KRTopWindowEvent::kMoveEnded);
    // Calls the handler directly. The record has no window of its own to match this one against,
    // so (300, 300) is not stored and (60, 70) stays.
    windows[0]->onTopWindowEvent(moved);
    EXPECT_EQ(many->getPreviousPos(), KRVec2i(60, 70));
    EXPECT_EQ(many->getWindow(), nullptr);
}

TEST_F(KRTopWindowClassTest, TheCloseModeDecidesWhatHappensToTheStateParam) {
    struct Case {
        int mode;
        bool stateAfter;
    };
    // In all four modes the window and its frame go away; the mode decides only about the param.
    // Mode 0 leaves it at true, the others set it to false.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}}) {
        state()->setValue(true, nullptr);
        ASSERT_NE(record->getWindow(), nullptr);
        EXPECT_TRUE(record->closeTopWindow(c.mode));
        EXPECT_EQ(state()->getValue(), c.stateAfter) << c.mode;
        EXPECT_EQ(root().getNumChildren(), 0) << c.mode;
        EXPECT_EQ(record->getWindow(), nullptr);
        // After mode 0 the param still reads true with no window behind it. Without this reset the
        // next round's true would be no change, and nothing would open.
        state()->setValue(false, nullptr);
    }
    // With no window open there is nothing to close, and the result is false.
    EXPECT_FALSE(record->closeTopWindow(0));
}

TEST_F(KRTopWindowClassTest, ANeverPlacedWindowIsCascadedFromTheFrameInFront) {
    const KRPixSize screen = KRUIServer::getVirtualScreenSize();
    ASSERT_GE(screen.width, 800);
    ASSERT_GE(screen.height, 600);
    // Read from the placement code, so the expected positions follow if the step is changed there.
    const int step = KRTopWindowPlacement::cascadeStep();
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    root().addChild(main.get(), -1);
    mgr().setMainFrame(main.get());
    struct Case {
        const char* what;
        KRVec2i mainAt;
        KRPixSize mainSize;
        KRVec2i frontAt;  // x -1: no frame in front
        KRVec2i expected;
    };
    // All rows place a window of 400 by 400. In the first, x is 100 + (600 - 400) / 2 = 200 and y
    // is 50 + (400 - 400) / 2 = 50. In the second, centring gives y as height - 300 + (800 - 400)
    // / 2 = height - 100, which would leave 300 pixels below the screen, so it goes back to height
    // - 400. The last row would start near the bottom right corner and is pulled back the same way
    // on both axes.
    const Case cases[] = {
        {"centred on the main frame", KRVec2i(100, 50), KRPixSize(600, 400), KRVec2i(-1, 0), KRVec2i(200, 50)},
        {"centred, kept whole on the screen", KRVec2i(0, screen.height - 300), KRPixSize(600, 800), KRVec2i(-1, 0),
         KRVec2i(100, screen.height - 400)},
        {"below and right of the frame in front", KRVec2i(0, 0), KRPixSize(600, 400), KRVec2i(30, 40),
         KRVec2i(30 + step, 40 + step)},
        {"cascaded, kept whole on the screen", KRVec2i(0, 0), KRPixSize(600, 400),
         KRVec2i(screen.width - 100, screen.height - 100), KRVec2i(screen.width - 400, screen.height - 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        main->setPosition(c.mainAt);
        main->setSize(c.mainSize);
        KRCountedPtr<KRFloatingFrame> front;
        if (c.frontAt.x >= 0) {
            front = new KRFloatingFrame();
            front->setPosition(c.frontAt);
            front->setSize(KRPixSize(200, 200));
            root().addChild(front.get(), -1);
            // Makes this the frame in front, which is the one the new window is cascaded from in
            // place of the main frame.
            front->noteBroughtToFront();
        }
        KRVec2i pos;
        KRPixSize size;
        // Nothing is opened or stored, so the record stays never placed and each row starts from
        // the same state.
        record->getCreateFramePos(pos, size, nullptr);
        EXPECT_EQ(size, KRPixSize(400, 400));
        EXPECT_EQ(pos, c.expected);
        if (front) {
            // A frame left in the tree could still be the one in front for a later row.
            root().removeChild(front.get());
        }
    }
    // The main frame is released when this test ends, while TearDown still uses the manager.
    mgr().setMainFrame(nullptr);
}

TEST_F(KRTopWindowClassTest, AWindowOpensTitledAndNeverSmallerThanItsContent) {
    // A remembered size below the content's minimum grows to it; a larger
    // one stays.
    record->setPreviousPos(KRVec2i(60, 70));
    for (const KRPixSize remembered : {KRPixSize(50, 40), KRPixSize(500, 450)}) {
        // Set in each round before opening, because closing at the end of the round remembers the
        // size the frame had then.
        record->setPreviousSize(remembered);
        state()->setValue(true, nullptr);
        KRFrame* frame = frameOf(record->getWindow());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getPosition(), KRVec2i(60, 70));
        const KRPixSize frameMinimum = frame->getKeySize(kKRKeySize_Minimum);
        // Makes sure that the remembered height of 40 really is below the minimum, so that the
        // first round has something to grow.
        ASSERT_GT(frameMinimum.height, 40);
        // Width and height are raised separately, each only if it falls short of the frame's own
        // minimum.
        EXPECT_EQ(frame->getSize(), KRPixSize(std::max(remembered.width, frameMinimum.width),
                                              std::max(remembered.height, frameMinimum.height)));
        state()->setValue(false, nullptr);
    }

    // The window without a title of its own takes the text its menu entry
    // is named by, and so does its frame (the platform window's title).
    KRTextResource* title = KRResourceServer::addOrReplaceTextRsc(KRStringC("panel-title"), KRStringW(L"Panel"));
    state()->setValue(true, nullptr);
    ASSERT_NE(record->getWindow(), nullptr);
    EXPECT_EQ(record->getWindow()->getTitle(), title);
    EXPECT_EQ(frameOf(record->getWindow())->getTitle(), title);
}

TEST_F(KRTopWindowClassTest, AMenuChoiceOnAWindowOutOfSightBringsItBack) {
    state()->setValue(true, nullptr);
    KRFrame* frame = frameOf(record->getWindow());
    ASSERT_NE(frame, nullptr);
    frame->setPosition(KRVec2i(100, 100));
    frame->noteBroughtToFront();
    // Passed as the source of the switch. The param treats a choice made by a menu entry
    // differently from any other source, as the last part of this test shows.
    KRSMenuSwitchComponent entry;
    entry.setParam(state());

    // Covered by a window in front: the choice brings it to the front and
    // it stays open.
    KRCountedPtr<KRFloatingFrame> cover(new KRFloatingFrame());
    cover->setPosition(KRVec2i(150, 150));
    cover->setSize(KRPixSize(200, 200));
    root().addChild(cover.get(), -1);
    cover->noteBroughtToFront();
    // Overlap is enough to count as covered: the cover starts at (150, 150), so the frame's top
    // left corner at (100, 100) is still visible.
    ASSERT_TRUE(frame->isCoveredByFrameInFront());
    state()->switchValue(&entry);
    EXPECT_TRUE(state()->getValue());
    EXPECT_EQ(frameOf(record->getWindow()), frame);
    EXPECT_FALSE(frame->isCoveredByFrameInFront());
    // The two have changed places, so now the cover is the one that is overlapped.
    EXPECT_TRUE(cover->isCoveredByFrameInFront());

    // Folded to its title bar: the choice unfolds it.
    auto* container = dynamic_cast<KRTopWindowContainer*>(KRTopWindowMgr::getTopWindowContainer(record->getWindow()));
    ASSERT_NE(container, nullptr);
    // The frame is in front at this point, so being folded is the only reason left for the choice
    // not to close the window.
    container->setCollapsed(true);
    state()->switchValue(&entry);
    EXPECT_TRUE(state()->getValue());
    EXPECT_FALSE(container->isCollapsed());

    // In plain sight the choice closes it; so does any other source even
    // when it is covered.
    state()->switchValue(&entry);
    EXPECT_FALSE(state()->getValue());
    EXPECT_EQ(record->getWindow(), nullptr);
    state()->setValue(true, nullptr);
    // The reopened window has to be covered again, or closing it would prove nothing about the
    // source: in plain sight a menu entry would close it too.
    cover->noteBroughtToFront();
    ASSERT_TRUE(frameOf(record->getWindow())->isCoveredByFrameInFront());
    // With null as the source the param simply switches from true to false, and the covered window
    // closes.
    state()->switchValue(nullptr);
    EXPECT_EQ(record->getWindow(), nullptr);
}

TEST_F(KRTopWindowClassTest, WhetherTheWindowIsOpenIsRememberedForTheNextStart) {
    KRBoolParam* open = record->getOpenAtQuitParam();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().findParam(KRStringC("panel-open")), open);
    EXPECT_TRUE(open->hasFlags(KRParam::kPreference | KRParam::kAutoSavePreference));

    state()->setValue(true, nullptr);
    frameOf(record->getWindow())->setPosition(KRVec2i(210, 120));
    // Stores the place along with the open state. No move event was sent after setPosition, so
    // this call is what brings (210, 120) into the record.
    record->rememberWhetherOpen();
    EXPECT_TRUE(open->getValue());
    EXPECT_EQ(record->getPreviousPos(), KRVec2i(210, 120));

    // The next start: closed, then opened again where it was.
    state()->setValue(false, nullptr);
    // Closing through the state param has not touched the remembered open state, so this call
    // still finds true and opens the window.
    record->reopenIfOpenAtQuit();
    ASSERT_NE(record->getWindow(), nullptr);
    EXPECT_TRUE(state()->getValue());
    EXPECT_EQ(frameOf(record->getWindow())->getPosition(), KRVec2i(210, 120));

    state()->setValue(false, nullptr);
    record->rememberWhetherOpen();
    EXPECT_FALSE(open->getValue());
    // With the remembered state at false this does nothing.
    record->reopenIfOpenAtQuit();
    EXPECT_EQ(record->getWindow(), nullptr);

    // A record without a window-state param has nothing to remember.
    KRTopWindowClass* many =
        KRTopWindow::buildTopWindowClassForNonSingleton(*PanelWindow::getClassTypeStatic(), KRStringC("many"));
    EXPECT_EQ(many->getOpenAtQuitParam(), nullptr);
}

}  // namespace

TEST_F(KRTopWindowClassTest, TheTreeDebuggerWindowOpensWithItsContentAndStaysOutOfRooms) {
    KRUICompTreeDebuggerTopWindow::registerTopWindowClass();
    // Registering fills this static pointer, which is null-checked here before anything is read
    // through it.
    KRTopWindowClass* debugger = KRUICompTreeDebuggerTopWindow::m_topWindowClassStatic;
    ASSERT_NE(debugger, nullptr);
    EXPECT_EQ(KRTopWindowMgr::getMgr()->findTopWindowClass(KRStringC("ui-comp-debugger")), debugger);

    debugger->getWinStateParam()->setValue(true, nullptr);
    auto* window = dynamic_cast<KRUICompTreeDebuggerTopWindow*>(debugger->getWindow());
    ASSERT_NE(window, nullptr);
    // The customizable flag is clear, which is what keeps this window out of rooms.
    EXPECT_EQ(window->getTopWindowFlags() & KRTopWindow::kFlagCustomizable, 0);
    ASSERT_NE(window->getContent(), nullptr);
    // While the window is open, its content can also be reached through this static lookup; after
    // the close the lookup must give null again.
    EXPECT_EQ(KRUICompTreeDebuggerContent::getOpen(), window->getContent());
    EXPECT_NE(window->getContent()->getTreeView(), nullptr);

    // The raw window pointer must not be used after the frame is removed and the param set to
    // false, so the checks that follow go through the record and the static lookup.
    mgr().removeComponent(frameOf(window));
    debugger->getWinStateParam()->setValue(false, nullptr);
    EXPECT_EQ(debugger->getWindow(), nullptr);
    EXPECT_EQ(KRUICompTreeDebuggerContent::getOpen(), nullptr);
    // TearDown removes the record together with all others, and the static pointer would otherwise
    // still point to it in the next test.
    KRUICompTreeDebuggerTopWindow::forgetTopWindowClass();
}

TEST_F(KRTopWindowClassTest, TheMainFrameAndTheDockingGhostAreTopWindows) {
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    KRCountedPtr<KRTextResource> title(new KRTextResource(KRStringC("app-title"), KRStringW(L"Loftan")));
    main->setTitle(title.get());
    // The conversion needs no cast because the main frame is itself a top window, not a container
    // around one.
    KRTopWindow* asWindow = main.get();
    EXPECT_EQ(asWindow->getTitle(), title.get());
    // Both ways of asking must give the one title that was set, whether through the frame or
    // through the top window.
    EXPECT_EQ(main->getTitle(), title.get());
    EXPECT_EQ(asWindow->asComponent(), main.get());
    EXPECT_FALSE(asWindow->isInTopWindowContainer());
    EXPECT_FALSE(asWindow->isInPopUpMode());
    // The notices of its platform window reach it as a top window's do.
    KRTopWindowEvent moved(KRTopWindowEvent::kMoveEnded);
    // Unlike the floating frame around a panel, this frame takes the event itself, so the result
    // is true.
    EXPECT_TRUE(KRTopWindow::sendTopWindowEvent(main.get(), moved));

    KRCountedPtr<KRUIComponent> ghost(new KRDockGhostComp());
    EXPECT_NE(dynamic_cast<KRTopWindow*>(ghost.get()), nullptr);
    // A top window need not have a class record. The ghost has none, so code that asks any top
    // window for its record must expect null.
    EXPECT_EQ(dynamic_cast<KRTopWindow*>(ghost.get())->getTopWinClass(), nullptr);
}
