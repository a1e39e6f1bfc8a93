// A top window's container in a real frameless window (on the display-less
// platform here; the same test passes on an X server), dragged with QTest's
// window events: by the title bar the window moves and the class remembers
// where, by the right edge it grows and the class remembers its size. A
// press on a native control inside the window brings the window to the
// front, as one on the skinned areas does. The window manager's close of
// the frame (Alt+F4) closes the window as its close button does.

#include "KRHotKeyTestEnv.h"
#include "KRTestCursorPeers.h"
#include "KRUITestEnv.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowContainer.h"
#include "app/KRTopWindowMgr.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRDockingContext.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <stdlib.h>
#include <filesystem>

namespace {

class DraggedWindow : public virtual KRUIComponent, public virtual KRTopWindow {
    KR_TYPED_DECLARE();
};

// Refuses the close of its close button, as the agreement does.
class RefusingWindow : public virtual KRUIComponent, public virtual KRTopWindow {
    KR_TYPED_DECLARE();

public:
    void onTopWindowEvent(KRTopWindowEvent& event) override {
        constexpr int kCloseRequest = 11;
        constexpr int kCloseButton = 1;
        if (event.getKind() == kCloseRequest && event.getValue() == kCloseButton) {
            event.consume();
        }
    }
};

}  // namespace

KR_TYPED_DEFINE(DraggedWindow, KRUIComponent, KRTopWindow);
KR_TYPED_DEFINE(RefusingWindow, KRUIComponent, KRTopWindow);

namespace {

class KRTopWindowContainerQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        char folder[] = "/tmp/krtwqtXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_env.start(m_folder);
        m_previousFactory = KRNativePeerFactory::install(&m_factory);
        m_mgr = new KRUIComponentsMgr();
        KRUIComponentsMgr::s_mgr = m_mgr;
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
        KRTopWindowContainer::updateTopRowHeights();
        record = KRTopWindow::buildTopWindowClassForSingleton(*DraggedWindow::getClassTypeStatic(), KRStringC("drag"));
        record->setPreviousPos(KRVec2i(100, 80));
        record->setPreviousSize(KRPixSize(300, 200));
    }
    void TearDown() override {
        delete KRUIComponentsInternal::s_dockingContext;
        KRUIComponentsInternal::s_dockingContext = nullptr;
        KRTopWindowContainer::s_curPickZone = -1;
        KRTopWindowContainer::s_curPick_Container = nullptr;
        KRTopWindowContainer::s_curResizingZone = -1;
        KRUIComponentsInternal::s_mouseCaptureComp = nullptr;
        KRUIComponentsInternal::s_lastMouseMoveComponent = nullptr;
        m_mgr->removeAllFrames();
        KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
        delete m_mgr;
        KRUIComponentsMgr::s_mgr = nullptr;
        KRNativePeerFactory::install(m_previousFactory);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.stop();
        std::filesystem::remove_all(m_folder);
    }

    // The window of the class's frame, shown; null when it did not show.
    QWidget* openShown() {
        record->getWindowInContainer(0, 1, 0, 0);
        frame = KRTopWindowMgr::getContainingFrame(record->getWindow());
        if (!frame) {
            return nullptr;
        }
        // No event loop of the application's lays the tree out here.
        m_mgr->validateAllLayouts(false);
        QWidget* widget = frame->getNativeObject()->getQtWidget();
        if (!widget) {
            return nullptr;
        }
        widget->show();
        return QTest::qWaitForWindowExposed(widget, 5000) ? widget : nullptr;
    }
    // One mouse event of the platform at the screen point, through the
    // frame's window (which keeps the pointer from the press to the
    // release, as the platform does).
    void send(QWidget* widget, QTest::MouseAction action, KRVec2i screen) {
        static_cast<KRTestCursorMgrPeer*>(m_mgr->getNativeObject())->cursor = screen;
        QWindow* window = widget->windowHandle();
        const QPoint local = window->mapFromGlobal(QPoint(screen.x, screen.y));
        const Qt::MouseButton button = action == QTest::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QTest::mouseEvent(action, window, button, Qt::NoModifier, local);
    }
    KRVec2i onScreen(KRVec2i pos) { return m_mgr->getNativeObject()->componentToScreenPos(frame, pos); }
    // A click on the container's close button.
    void clickCloseButton(QWidget* widget) {
        auto* container = dynamic_cast<KRTopWindowContainer*>(frame->getChild(0));
        ASSERT_NE(container, nullptr);
        const int half = KRTopWindowContainer::BUTTON_SIZE / 2;
        const KRVec2i button =
            onScreen(KRVec2i(container->getButtonPlaces().close + half, KRTopWindowContainer::BUTTONS_POS_Y + half));
        send(widget, QTest::MouseMove, button);
        send(widget, QTest::MousePress, button);
        send(widget, QTest::MouseRelease, button);
    }
    // The window manager's close (Alt+F4, WM_DELETE_WINDOW): Qt asks the
    // window with a close event and hides it when the event is accepted.
    static void closeFromWindowManager(QWidget* widget) { widget->close(); }
    int openFrames() const { return m_mgr->getRootComponent()->getNumChildren(); }

    KRTopWindowClass* record = nullptr;
    KRFrame* frame = nullptr;

private:
    KRCommandTestEnv m_env;
    std::string m_folder;
    KRTestCursorPeerFactory m_factory;
    KRNativePeerFactory* m_previousFactory = nullptr;
    KRUIComponentsMgr* m_mgr = nullptr;
};

TEST_F(KRTopWindowContainerQtTest, TheTitleBarMovesTheWindowAndTheRightEdgeResizesIt) {
    QWidget* widget = openShown();
    ASSERT_NE(widget, nullptr);
    const QPoint before = widget->pos();

    // Title bar: pressed, moved by (60, 40), released.
    const KRVec2i grab = onScreen(KRVec2i(150, 10));
    send(widget, QTest::MouseMove, grab);
    send(widget, QTest::MousePress, grab);
    ASSERT_TRUE(KRTopWindowContainer::isInMovingContext());
    send(widget, QTest::MouseMove, grab + KRVec2i(30, 20));
    send(widget, QTest::MouseMove, grab + KRVec2i(60, 40));
    send(widget, QTest::MouseRelease, grab + KRVec2i(60, 40));
    EXPECT_FALSE(KRTopWindowContainer::isInMovingContext());
    EXPECT_EQ(widget->pos(), before + QPoint(60, 40));
    EXPECT_EQ(frame->getPosition(), KRVec2i(160, 120));
    EXPECT_EQ(record->getPreviousPos(), KRVec2i(160, 120));

    // Right edge, in the 4 pixels that the window inside leaves to the
    // container: pressed, moved out by 50, released.
    const KRVec2i edge = onScreen(KRVec2i(297, 100));
    send(widget, QTest::MouseMove, edge);
    send(widget, QTest::MousePress, edge);
    ASSERT_TRUE(KRTopWindowContainer::isInResizingContext());
    send(widget, QTest::MouseMove, edge + KRVec2i(50, 0));
    send(widget, QTest::MouseRelease, edge + KRVec2i(50, 0));
    EXPECT_FALSE(KRTopWindowContainer::isInResizingContext());
    EXPECT_TRUE(processUntil([&] { return widget->width() == 347; }, 3000)) << widget->width();
    EXPECT_EQ(frame->getSize(), KRPixSize(347, 200));
    EXPECT_EQ(record->getPreviousSize(), KRPixSize(347, 200));
}

}  // namespace

namespace {

// Without a window manager only the program raises a pressed window, once
// per press: a native control that takes the press itself must not keep a
// covered window below the one in front, and neither must the skinned area
// of the frame's own widget.
TEST_F(KRTopWindowContainerQtTest, APressBringsItsWindowToTheFront) {
    QWidget* widget = openShown();
    ASSERT_NE(widget, nullptr);
    auto* edit = new QLineEdit(widget);
    edit->setGeometry(20, 60, 120, 24);
    edit->show();
    const struct {
        const char* what;
        QWidget* pressed;
        QPoint at;
    } cases[] = {
        {"a native control", edit, QPoint(10, 10)},
        {"the skinned area", widget, QPoint(200, 120)},
    };
    for (const auto& c : cases) {
        KRCountedPtr<KRFrame> inFront(new KRFrame());
        inFront->noteBroughtToFront();
        ASSERT_LT(frame->getFrontOrder(), inFront->getFrontOrder()) << c.what;
        QTest::mousePress(c.pressed, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_GT(frame->getFrontOrder(), inFront->getFrontOrder()) << c.what;
        EXPECT_EQ(frame->getFrontOrder(), inFront->getFrontOrder() + 1) << c.what << ": raised once";
        QTest::mouseRelease(c.pressed, Qt::LeftButton, Qt::NoModifier, c.at);
    }
}

}  // namespace

namespace {

// However the frame is closed, its class hears of it: the state behind the
// "Windows" menu's check mark, the open state kept at quit and the window
// the class keeps all say closed, the place is remembered, and the next
// opening builds a new window in a new frame.
TEST_F(KRTopWindowContainerQtTest, TheWindowManagersCloseClosesTheWindowAsItsCloseButtonDoes) {
    const struct {
        const char* how;
        bool byButton;
    } cases[] = {
        {"the close button", true},
        {"the window manager's close", false},
    };
    for (const auto& c : cases) {
        record->setPreviousPos(KRVec2i(100, 80));
        QWidget* widget = openShown();
        ASSERT_NE(widget, nullptr) << c.how;
        ASSERT_TRUE(record->getWinStateParam()->getValue()) << c.how;
        const KRTopWindow* opened = record->getWindow();
        frame->setPosition(KRVec2i(140, 90));
        if (c.byButton) {
            clickCloseButton(widget);
        } else {
            closeFromWindowManager(widget);
        }
        EXPECT_EQ(openFrames(), 0) << c.how;
        EXPECT_FALSE(record->getWinStateParam()->getValue()) << c.how;
        EXPECT_EQ(record->getWindow(), nullptr) << c.how;
        EXPECT_EQ(record->getPreviousPos(), KRVec2i(140, 90)) << c.how;
        record->rememberWhetherOpen();
        EXPECT_FALSE(record->getOpenAtQuitParam()->getValue()) << c.how;

        ASSERT_NE(openShown(), nullptr) << c.how << ": opened again";
        EXPECT_EQ(openFrames(), 1) << c.how;
        EXPECT_NE(record->getWindow(), opened) << c.how;
        EXPECT_TRUE(record->getWinStateParam()->getValue()) << c.how;
        record->closeTopWindow(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window that refuses its close button's close refuses the window
// manager's too, and Qt does not hide it behind the program's back.
TEST_F(KRTopWindowContainerQtTest, AWindowThatRefusesItsCloseButtonStaysOpenAtTheWindowManagersClose) {
    record = KRTopWindow::buildTopWindowClassForSingleton(*RefusingWindow::getClassTypeStatic(), KRStringC("refuse"));
    QWidget* widget = openShown();
    ASSERT_NE(widget, nullptr);
    closeFromWindowManager(widget);
    EXPECT_EQ(openFrames(), 1);
    EXPECT_TRUE(record->getWinStateParam()->getValue());
    EXPECT_NE(record->getWindow(), nullptr);
    EXPECT_TRUE(widget->isVisible());
}

}  // namespace
