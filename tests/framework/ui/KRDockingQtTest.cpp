// Docking with real windows (on the display-less platform here; the same
// test passes on an X server): mouse events of the platform, QTest's window
// events with Ctrl and Alt held, go through the advanced events manager to a
// component of the main frame, which is dragged out into a floating window
// of its own and back into its column, where the ghost shows its place
// until the drop.

#include "KRTestCursorPeers.h"
#include "KRUITestEnv.h"
#include "framework/ui/KRAdvancedEventsMgr.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRDoDockEvent.h"
#include "framework/ui/KRMovingDockEvent.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/KRStartMoveDockedCompEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRDockingContext.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/layouts/KRMainFrame.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Lets its children go, shows the ghost before the child whose top is
// near the mouse, and takes the moving component there at the drop.
class Column : public KRUIComponent {
public:
    void onStartMoveDockedComp(KRStartMoveDockedCompEvent& event) override { event.setAccept(true); }
    void onMovingDockComp(KRMovingDockEvent& event) override {
        KRUIComponent* ghost = event.getDockingContext()->m_ghostComp.get();
        for (int i = 0; i < getNumChildren(); ++i) {
            KRUIComponent* child = getChild(i);
            if (child != ghost && std::abs(child->getPosition().y - event.getMousePos().y) <= 14) {
                KRAutoStartEndComponentTreeModif bracket;
                addChild(ghost, i);
                ghost->setIsFree(true);
                ghost->setPosition(child->getPosition());
                event.setHandled(true);
                event.setPlaced(true);
                return;
            }
        }
    }
    void onDoDockComp(KRDoDockEvent& event) override { event.getDockingContext()->replaceGhostCompByMovingComp(); }
};

class KRDockingQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        m_previousFactory = KRNativePeerFactory::install(&m_factory);
        m_mgr = new KRUIComponentsMgr();
        KRUIComponentsMgr::s_mgr = m_mgr;
        KRAdvancedEventsMgr::initMgr();
        KRAutoStartEndComponentTreeModif bracket;
        main = new KRMainFrame();
        main->setPosition(KRVec2i(50, 60));
        main->setSize(KRPixSize(400, 300));
        m_mgr->getRootComponent()->addChild(main.get(), -1);
        m_mgr->setMainFrame(main.get());
        column = makeColumn();
        column->setIsFree(true);
        column->setSize(KRPixSize(300, 300));
        main->addChild(column.get(), -1);
        a = addItem(20);
        b = addItem(100);
    }
    void TearDown() override {
        delete KRUIComponentsInternal::s_dockingContext;
        KRUIComponentsInternal::s_dockingContext = nullptr;
        KRAdvancedEventsMgr::releaseMgr();
        KRUIComponentsInternal::s_mouseCaptureComp = nullptr;
        KRUIComponentsInternal::s_lastMouseMoveComponent = nullptr;
        a = b = column = nullptr;
        main = nullptr;
        delete m_mgr;
        KRUIComponentsMgr::s_mgr = nullptr;
        KRNativePeerFactory::install(m_previousFactory);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    virtual Ptr makeColumn() { return new Column(); }

    Ptr addItem(int y) {
        Ptr item = new KRUIComponent();
        item->setIsFree(true);
        item->setPosition(KRVec2i(10, y));
        item->setSize(KRPixSize(120, 40));
        column->addChild(item.get(), -1);
        return item;
    }

    QWidget* mainWindow() { return main->getNativeObject()->getQtWidget(); }

    // One mouse event of the platform at the screen point, through the
    // main window (which keeps the pointer from the press to the release,
    // as the platform does), with Ctrl and Alt held.
    void send(QTest::MouseAction action, KRVec2i screen) {
        static_cast<KRTestCursorMgrPeer*>(m_mgr->getNativeObject())->cursor = screen;
        QWindow* window = mainWindow()->windowHandle();
        const QPoint local = window->mapFromGlobal(QPoint(screen.x, screen.y));
        const Qt::MouseButton button = action == QTest::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QTest::mouseEvent(action, window, button, Qt::ControlModifier | Qt::AltModifier, local);
    }
    // Shows the main window, presses on b and moves past the drag
    // threshold; false when the window did not show or no drag started.
    bool startDraggingB() {
        if (!mainWindow()) {
            return false;
        }
        mainWindow()->show();
        if (!QTest::qWaitForWindowExposed(mainWindow(), 5000)) {
            return false;
        }
        const KRVec2i press = onScreen(*b, KRVec2i(5, 5));
        send(QTest::MousePress, press);
        send(QTest::MouseMove, press + KRVec2i(30, 0));
        return KRUIComponent::isInMovingContext();
    }
    // The release over the ghost standing before a: b takes its place, the
    // floating window and the capture go.
    void dropBeforeA(KRVec2i over) {
        send(QTest::MouseRelease, over);
        EXPECT_FALSE(KRUIComponent::isInMovingContext());
        ASSERT_EQ(column->getNumChildren(), 2);
        EXPECT_EQ(column->getChild(0), b.get());
        EXPECT_EQ(column->getChild(1), a.get());
        EXPECT_EQ(m_mgr->getRootComponent()->getNumChildren(), 1);
        EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), nullptr);
    }
    KRVec2i onScreen(KRUIComponent& c, KRVec2i pos) { return m_mgr->getNativeObject()->componentToScreenPos(&c, pos); }
    KRUIComponent* ghost() const {
        KRDockingContext* context = KRUIComponentsInternal::s_dockingContext;
        return context ? context->m_ghostComp.get() : nullptr;
    }

    KRCountedPtr<KRMainFrame> main;
    Ptr column;
    Ptr a;
    Ptr b;
    KRUIComponentsMgr* m_mgr = nullptr;

private:
    KRTestCursorPeerFactory m_factory;
    KRNativePeerFactory* m_previousFactory = nullptr;
};

TEST_F(KRDockingQtTest, DragOutIntoAFloatingWindowAndBackIntoTheColumn) {
    // Past the drag threshold, still over b's own place: the drag starts,
    // the column shows the ghost in b's slot.
    ASSERT_TRUE(startDraggingB());
    EXPECT_EQ(KRUIComponentsInternal::s_mouseCaptureComp.get(), b.get());
    EXPECT_EQ(b->getParent(), column.get());

    // Far outside the main window: b floats in a window of its own that
    // follows the mouse, its grabbed point under it.
    const KRVec2i far = onScreen(*main, KRVec2i(600, 400));
    send(QTest::MouseMove, far);
    KRUIComponent* frame = b->getParent();
    ASSERT_NE(dynamic_cast<KRFloatingFrame*>(frame), nullptr);
    EXPECT_EQ(m_mgr->getRootComponent()->getNumChildren(), 2);
    EXPECT_EQ(ghost()->getParent(), nullptr) << "it left the column with the mouse";
    EXPECT_EQ(column->getNumChildren(), 1);
    QWidget* floating = frame->getNativeObject()->getQtWidget();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->isWindow());
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(floating->size(), QSize(120, 40));
    EXPECT_EQ(onScreen(*b, KRVec2i(5, 5)), far) << "the grabbed point stays under the mouse";

    // Back over the column, near a's top: the ghost shows the place.
    const KRVec2i over = onScreen(*column, KRVec2i(50, 25));
    send(QTest::MouseMove, over);
    ASSERT_NE(ghost(), nullptr);
    EXPECT_EQ(ghost()->getParent(), column.get());
    EXPECT_EQ(column->findChild(ghost()), 0);
    EXPECT_TRUE(ghost()->isVisible());

    // The drop: b takes the ghost's place, its window goes, the ghost too.
    dropBeforeA(over);
}

// The same drag into a user-resizable flow layout: the component floats as
// soon as the drag starts, and the layout's ghost takes the slot before the
// child near the mouse until the drop.
class KRFlowLayoutDockingQtTest : public KRDockingQtTest {
protected:
    Ptr makeColumn() override {
        KRCountedPtr<KRFlowLayout> flow = new KRFlowLayout();
        flow->setOrientation(1);
        flow->setFlowLayoutMode(kKRFlowLayout_UserResizable);
        return flow.get();
    }
};

TEST_F(KRFlowLayoutDockingQtTest, DragOutFloatsAtOnceAndDocksBeforeTheChildNearTheMouse) {
    ASSERT_TRUE(startDraggingB());
    ASSERT_NE(dynamic_cast<KRFloatingFrame*>(b->getParent()), nullptr);
    // Below the last child left: the ghost waits at the end.
    ASSERT_NE(ghost(), nullptr);
    EXPECT_EQ(column->findChild(ghost()), 1);

    const KRVec2i over = onScreen(*column, KRVec2i(50, a->getPosition().y + 5));
    send(QTest::MouseMove, over);
    ASSERT_NE(ghost(), nullptr);
    EXPECT_EQ(ghost()->getParent(), column.get());
    EXPECT_EQ(column->findChild(ghost()), 0);

    dropBeforeA(over);
}

}  // namespace
