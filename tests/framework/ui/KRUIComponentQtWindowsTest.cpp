// Component trees under the root on Qt's display-less platform: the peers
// make, move, size, hide, re-parent and drop real widgets, and the
// components manager's peer answers about the screen.

#include "KRUITestEnv.h"
#include "framework/app/KRTextResource.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRUIRootComponent.h"
#include "framework/ui/KRUIRootComponent_NO.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Keeps handling events for at least the given time, so that a late or surplus event can arrive
// before a test counts what it has recorded.
void processFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Records the paint events a widget receives.
class PaintRecorder : public QObject {
public:
    // An event filter sees each event before the widget does. Qt drops the filter when either
    // object is destroyed, so the recorder may go before or after the widget.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        }
        // False lets the event go on to the widget, which paints as usual while being watched.
        return false;
    }
    std::vector<QRect> rects;
};

// Fixture for trees with real widgets. Its helpers return with the bracket closed, so a test can
// look at the widget straight away.
class KRUIComponentQtWindows : public KRQtPeerTest {
protected:
    // A floating frame under the root, placed and sized, inside a bracket.
    KRCountedPtr<KRFloatingFrame> addFrame(KRVec2i position, KRPixSize size, int style = 0) {
        KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
        frame->setFrameStyle(style);
        // Declared after the frame, the bracket closes first, while the frame is still held. Peers
        // are updated at that close, when position, size and parent are all set.
        KRAutoStartEndComponentTreeModif bracket;
        frame->setPosition(position);
        frame->setSize(size);
        root().addChild(frame.get(), -1);
        return frame;
    }

    // A plain component placed and sized in the parent, inside a bracket.
    static Ptr addInside(KRUIComponent& parent, KRVec2i position, KRPixSize size) {
        Ptr child(new KRUIComponent());
        KRAutoStartEndComponentTreeModif bracket;
        child->setPosition(position);
        child->setSize(size);
        parent.addChild(child, -1);
        return child;
    }
};

TEST_F(KRUIComponentQtWindows, ATreeUnderTheRootGetsWindowsThatFollowIt) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(40, 30), KRPixSize(300, 200));
    Ptr inside = addInside(*frame, KRVec2i(10, 20), KRPixSize(50, 60));
    QWidget* window = widgetOf(*frame);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->testAttribute(Qt::WA_MouseTracking));
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_EQ(window->pos(), QPoint(40, 30));
    EXPECT_EQ(window->size(), QSize(300, 200));
    EXPECT_FALSE(frame->hasFlag(KRUIComponent::kFlagPeerUpdatePending));
    // Drawn in its frame's window: no widget of its own.
    EXPECT_EQ(widgetOf(*inside), nullptr);
    // The frame has a window of its own, so a paint pass coming from above has to stop at it. That
    // window has no parent window, hence the false on the next line.
    EXPECT_TRUE(frame->getNativeObject()->mustStopRecursivePainting());
    EXPECT_FALSE(frame->getNativeObject()->isUsingChildWindow());

    // Outside a bracket a change reaches the widget within the call: no events are processed
    // between the setter and the check.
    frame->setPosition(KRVec2i(70, 90));
    EXPECT_EQ(window->pos(), QPoint(70, 90));
    frame->setSize(KRPixSize(120, 80));
    EXPECT_EQ(window->size(), QSize(120, 80));
    frame->setVisible(false);
    EXPECT_TRUE(window->isHidden());
    frame->setVisible(true);
    EXPECT_TRUE(window->isVisible());

    // Directly under the root a plain component gets a plain window.
    {
        KRAutoStartEndComponentTreeModif bracket;
        // Between the two calls the component has no parent, and the test's own pointer keeps it
        // alive.
        frame->removeChild(inside.get());
        root().addChild(inside, -1);
    }
    QWidget* own = widgetOf(*inside);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isWindow());
    // The position itself has not changed. It is now relative to the root, so (10, 20) is a place
    // on the screen instead of an offset in the frame.
    EXPECT_EQ(own->pos(), QPoint(10, 20));
    EXPECT_EQ(own->size(), QSize(50, 60));

    // Out of the tree: no widget any more.
    {
        KRAutoStartEndComponentTreeModif bracket;
        // The widget goes when the bracket closes, so the window pointer taken at the top must not
        // be used after this block.
        root().removeChild(frame.get());
    }
    EXPECT_EQ(widgetOf(*frame), nullptr);
    EXPECT_FALSE(frame->hasFlag(KRUIComponent::kFlagAttachedToRoot));
}

TEST_F(KRUIComponentQtWindows, ComponentsUnderOtherParentsGetNoWidget) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(0, 0), KRPixSize(100, 100));
    Ptr middle(new KRUIComponent());
    Ptr deep(new KRUIComponent());
    {
        KRAutoStartEndComponentTreeModif bracket;
        frame->addChild(middle, -1);
        middle->addChild(deep, -1);
    }
    EXPECT_EQ(widgetOf(*middle), nullptr);
    EXPECT_EQ(widgetOf(*deep), nullptr);
    // The search climbs from deep through middle, neither of which has a widget, and stops at the
    // frame whose window shows them both.
    EXPECT_EQ(deep->getNativeObject()->findThisOrFirstParentComponentWithWindow(), frame.get());
}

TEST_F(KRUIComponentQtWindows, WindowFlagsFromTheFrameStyle) {
    struct Case {
        int style;
        int popUpMode;
        bool topMost;
        int flags;
    };
    // Rows with the same style show what the other settings add. Style 0x04 goes from 0x2000001 to
    // 0x2000801 in pop-up mode 2, which is Qt's FramelessWindowHint, 0x800. Style 0x18 goes from
    // 0x1, plain Qt::Window, to 0x40001 when top-most, which is WindowStaysOnTopHint.
    const Case cases[] = {{0x26, 0, false, 0x2000801}, {0x04, 0, false, 0x2000001}, {0x04, 2, false, 0x2000801},
                          {0x00, 0, false, 0xC001},    {0x18, 0, false, 0x1},       {0x20, 0, false, 0xC10B},
                          {0x00, 1, false, 0xC801},    {0x26, 0, true, 0x2040801},  {0x18, 0, true, 0x40001}};
    for (const Case& c : cases) {
        KRFloatingFrame frame;
        frame.setFrameStyle(c.style);
        frame.setIsTopMost(c.topMost);
        if (c.popUpMode != 0) {
            frame.setPopUpMode(c.popUpMode);
        }
        // The flags are worked out from the frame's settings by a static function, so the table
        // needs neither a tree nor a shown window.
        EXPECT_EQ(KRUIComponent_NO::windowFlagsOfFloatingFrame(frame), c.flags) << c.style << " " << c.popUpMode;
        frame.setPopUpMode(0);
    }

    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    // With top-most this is the 0x2040801 row of the table. The three flags read back from the
    // widget are its 0x800, 0x40000 and 0x2000000 bits.
    frame->setFrameStyle(0x26);
    frame->setIsTopMost(true);
    {
        KRAutoStartEndComponentTreeModif bracket;
        root().addChild(frame.get(), -1);
    }
    EXPECT_TRUE(frame->getQtWindowFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(frame->getQtWindowFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(frame->getQtWindowFlag(Qt::CustomizeWindowHint));
    frame->setQtWindowFlag(Qt::WindowStaysOnTopHint, false);
    EXPECT_FALSE(frame->getQtWindowFlag(Qt::WindowStaysOnTopHint));
    frame->setQtWindowAttribute(Qt::WA_NoSystemBackground, true);
    EXPECT_TRUE(frame->getQtWindowAttribute(Qt::WA_NoSystemBackground));
    // This replaces the whole set instead of adding to it: CustomizeWindowHint is not in the new
    // value, so it is gone.
    frame->setQtWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    EXPECT_FALSE(frame->getQtWindowFlag(Qt::CustomizeWindowHint));
}

TEST_F(KRUIComponentQtWindows, AFrameOnTopOfAnotherIsAWindowAboveItsWindow) {
    KRCountedPtr<KRFloatingFrame> main = addFrame(KRVec2i(0, 0), KRPixSize(200, 200));
    KRCountedPtr<KRFloatingFrame> tool = addFrame(KRVec2i(10, 10), KRPixSize(50, 50));
    QWidget* above = widgetOf(*tool);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->parentWidget(), nullptr);
    // Told later, with the same window flags: a new parent keeps it a window.
    tool->setOnTopOf(main.get());
    // Outside a bracket the request leaves the peer pending, and updateNOIfNeeded does the work.
    // Its true says that an update was run.
    tool->requestNativeObjectUpdate();
    EXPECT_TRUE(tool->updateNOIfNeeded());
    // The same widget is kept and given a parent, so pointers to it stay good. Qt hides a widget
    // when its parent changes and makes it an embedded child unless the window flags are passed
    // along, which is why isWindow and isVisible are checked again.
    EXPECT_EQ(widgetOf(*tool), above);
    EXPECT_EQ(above->parentWidget(), widgetOf(*main));
    EXPECT_TRUE(above->isWindow());
    EXPECT_TRUE(above->isVisible());
    EXPECT_TRUE(tool->getNativeObject()->isUsingChildWindow());
    // A tool window: X makes it transient for its parent's window, which
    // keeps it above that one.
    EXPECT_EQ(above->windowType(), Qt::Tool);
    EXPECT_EQ(widgetOf(*main)->windowType(), Qt::Window);
}

TEST_F(KRUIComponentQtWindows, AFrameWindowHasItsTitleAndItsMinimumSize) {
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    KRCountedPtr<KRTextResource> title(new KRTextResource(KRStringC("frame-title"), KRStringW(L"Panel \u00e9")));
    frame->setTitle(title.get());
    frame->setFrameStyle(0x26);
    frame->setPosition(KRVec2i(10, 10));
    frame->setSize(KRPixSize(300, 200));
    Ptr content(new KRUIComponent());
    // The frame is given no minimum itself; the one found on its window below comes from this
    // content.
    content->setKeySize(kKRKeySize_Minimum, KRPixSize(120, 80), true, false);
    {
        KRAutoStartEndComponentTreeModif bracket;
        frame->addChild(content, -1);
        root().addChild(frame.get(), -1);
    }
    QWidget* window = widgetOf(*frame);
    ASSERT_NE(window, nullptr);
    // A frameless frame keeps its title: the platform window is named by it.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Panel \u00e9"));
    EXPECT_EQ(window->minimumSize(), QSize(120, 80));
    // The hint follows the content, and never exceeds the frame's size
    // (it would resize the window).
    content->setKeySize(kKRKeySize_Minimum, KRPixSize(150, 400), true, false);
    frame->setSize(KRPixSize(320, 210));
    // The content asks for 150 by 400 in a frame of 320 by 210. The width is kept and the height
    // is cut to 210, giving 150 by 210.
    EXPECT_EQ(window->minimumSize(), QSize(150, 210));
    EXPECT_EQ(window->size(), QSize(320, 210));
}

TEST_F(KRUIComponentQtWindows, AModalFrameGetsADialogThatStays) {
    KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
    frame->setModal(true);
    // Hidden, the dialog is made but not shown. Qt applies modality when a widget is shown, so no
    // other window is blocked during the test.
    frame->setVisible(false);
    {
        KRAutoStartEndComponentTreeModif bracket;
        root().addChild(frame.get(), -1);
    }
    QWidget* dialog = widgetOf(*frame);
    ASSERT_NE(qobject_cast<QDialog*>(dialog), nullptr);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_ShowModal));
    frame->setModal(false);
    frame->requestNativeObjectUpdate();
    EXPECT_TRUE(frame->updateNOIfNeeded());
    // The kind of widget is settled when it is made. An update after the modal setting is cleared
    // works on the existing dialog and does not swap it for a plain widget.
    EXPECT_EQ(widgetOf(*frame), dialog);
}

TEST_F(KRUIComponentQtWindows, PeersWithoutWidgetAnswerTheirDefaults) {
    Ptr loose(new KRUIComponent());
    KRUIComponent_NO* peer = loose->getNativeObject();
    // Without a widget the flags read -1, and setting them, as on the next line, does not change
    // that answer.
    EXPECT_EQ(loose->getQtWindowFlags(), -1);
    loose->setQtWindowFlags(Qt::Window);
    EXPECT_EQ(peer->getQtWindowFlags(), -1);
    // The missing widget has to be noticed before a bit is tested: -1 has every bit set, so
    // testing it would report every flag as present.
    EXPECT_FALSE(peer->getQtWindowFlag(Qt::Window));
    EXPECT_FALSE(peer->getQtWindowAttribute(Qt::WA_ShowModal));
    EXPECT_EQ(peer->onExec(), -1);
    EXPECT_FALSE(peer->hasFocus());
    EXPECT_FALSE(peer->onAskPartialRepaint(KRPixRect()));

    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(0, 0), KRPixSize(10, 10));
    // Having a widget is not enough for onExec: this frame is not modal and still gives -1, while
    // its window flags are now real ones.
    EXPECT_EQ(frame->getNativeObject()->onExec(), -1);
    EXPECT_NE(frame->getNativeObject()->getQtWindowFlags(), -1);
}

TEST_F(KRUIComponentQtWindows, AWidgetDestroyedByQtIsForgottenAndALetGoWidgetCallsNobody) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(0, 0), KRPixSize(10, 10));
    KRUIComponent_NO* peer = frame->getNativeObject();
    // Deletes the widget without telling the peer, as happens when Qt destroys a parent widget
    // with its children. The peer must forget it, or getQtWidget would return freed memory.
    delete peer->getQtWidget();
    EXPECT_EQ(peer->getQtWidget(), nullptr);
    frame->requestNativeObjectUpdate();
    // An update after such a loss makes a new widget, so the component is not left without a
    // window.
    frame->updateNOIfNeeded();
    ASSERT_NE(peer->getQtWidget(), nullptr);

    // Replaced: the former widget no longer points back.
    QWidget* former = peer->getQtWidget();
    QWidget* plain = new QWidget();
    peer->setQtWidget(plain);
    // Setting the new widget left the old one to the caller, who deletes it here. Its end must not
    // make the peer forget the widget that replaced it.
    delete former;
    EXPECT_EQ(peer->getQtWidget(), plain);
    peer->destroyQtWidget(false);
    EXPECT_EQ(peer->getQtWidget(), nullptr);
}

TEST_F(KRUIComponentQtWindows, RepaintRequestsReachTheWidgetOncePerGuard) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(0, 0), KRPixSize(200, 150));
    Ptr inside = addInside(*frame, KRVec2i(100, 50), KRPixSize(30, 30));
    QWidget* window = widgetOf(*frame);
    ASSERT_NE(window, nullptr);
    PaintRecorder recorder(window);
    // Showing the window causes paints of its own. The test waits for the first one and then a
    // little longer, so that none of them is taken for an answer to the requests below.
    ASSERT_TRUE(processUntil([&] { return !recorder.rects.empty(); }));
    processFor(50);

    recorder.rects.clear();
    frame->askRepaint();
    frame->askRepaint();
    // This component has no widget, so its request goes to the frame's window and is merged with
    // the two before it. Three requests give one paint event.
    inside->askRepaint();
    ASSERT_TRUE(processUntil([&] { return !recorder.rects.empty(); }));
    processFor(50);
    EXPECT_EQ(recorder.rects.size(), 1u);

    recorder.rects.clear();
    KRPixRect part;
    part.set(KRVec2i(2, 3), KRPixSize(10, 5));
    EXPECT_TRUE(inside->getNativeObject()->onAskPartialRepaint(part));
    ASSERT_TRUE(processUntil([&] { return !recorder.rects.empty(); }));
    // The part is given in the component's coordinates and arrives in the window's: 100 + 2 and 50
    // + 3, with the size unchanged.
    EXPECT_EQ(recorder.rects.front(), QRect(102, 53, 10, 5));

    recorder.rects.clear();
    EXPECT_TRUE(inside->getNativeObject()->onPaintImmediatly());
    // No events are processed since the call, so the paint must have happened inside it, over the
    // component's whole rectangle.
    ASSERT_EQ(recorder.rects.size(), 1u);
    EXPECT_EQ(recorder.rects.front(), QRect(100, 50, 30, 30));
}

TEST_F(KRUIComponentQtWindows, FocusRequestedAndReleased) {
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(0, 0), KRPixSize(50, 50));
    KRUIComponent_NO* peer = frame->getNativeObject();
    QWidget* window = peer->getQtWidget();
    ASSERT_NE(window, nullptr);
    window->setFocusPolicy(Qt::StrongFocus);
    peer->activateWindow();
    peer->raise();
    // The result is ignored on purpose, because the platform may not make the window active. Qt
    // gives keyboard focus within the active window, so gaining it is checked only in that case,
    // while losing it must hold in both.
    processUntil([&] { return window->isActiveWindow(); });
    peer->requestFocus();
    if (window->isActiveWindow()) {
        EXPECT_TRUE(peer->hasFocus());
    }
    peer->releaseFocus();
    EXPECT_FALSE(peer->hasFocus());
    EXPECT_FALSE(window->hasFocus());
}

TEST_F(KRUIComponentQtWindows, TheRootKeepsAPeerWithoutWidget) {
    KRUIComponent& r = root();
    ASSERT_NE(r.getComponentId(), nullptr);
    EXPECT_EQ(*r.getComponentId(), "root");
    // The id comes back as a pointer, null for a component without one, so it has to be tested
    // before it is followed.
    EXPECT_EQ(KRUIComponent().getComponentId(), nullptr);
    KRUIComponent_NO* peer = r.getNativeObject();
    EXPECT_NE(dynamic_cast<KRUIRootComponent_NO*>(peer), nullptr);
    EXPECT_EQ(r.getNativeObject(), peer);
    r.requestNativeObjectUpdate();
    // Updating the root's peer makes no widget but still has to clear the pending flag, or the
    // root would stay pending for good.
    peer->update();
    EXPECT_EQ(peer->getQtWidget(), nullptr);
    EXPECT_FALSE(r.hasFlag(KRUIComponent::kFlagPeerUpdatePending));
}

TEST_F(KRUIComponentQtWindows, PositionsBetweenComponentsAndTheScreen) {
    // Frameless: the display-less platform gives decorated windows a margin.
    KRCountedPtr<KRFloatingFrame> frame = addFrame(KRVec2i(100, 200), KRPixSize(300, 300), 0x26);
    Ptr inside = addInside(*frame, KRVec2i(30, 40), KRPixSize(20, 20));
    KRUIComponentsMgr_NO* screen = mgr().getNativeObject();
    ASSERT_NE(screen, nullptr);
    // The frame's screen position plus the component's position in it: 100 + 30 and 200 + 40. The
    // next check takes the same point back to (0, 0).
    EXPECT_EQ(screen->componentToScreenPos(inside.get(), KRVec2i(0, 0)), KRVec2i(130, 240));
    EXPECT_EQ(screen->screenToComponentPos(inside.get(), KRVec2i(130, 240)), KRVec2i(0, 0));
    EXPECT_EQ(screen->componentToScreenPos(frame.get(), KRVec2i(5, 6)), KRVec2i(105, 206));
    // Without a component, or with one that is in no window, both conversions give (0, 0). A
    // caller cannot tell that from a real origin.
    EXPECT_EQ(screen->componentToScreenPos(nullptr, KRVec2i(5, 6)), KRVec2i(0, 0));
    Ptr loose(new KRUIComponent());
    EXPECT_EQ(screen->componentToScreenPos(loose.get(), KRVec2i(5, 6)), KRVec2i(0, 0));
    EXPECT_EQ(screen->screenToComponentPos(loose.get(), KRVec2i(5, 6)), KRVec2i(0, 0));

    // The size compared with is Qt's available area, which leaves out space reserved by the
    // desktop, such as a task bar.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(screen->getScreenSize(), KRPixSize(area.width(), area.height()));
    EXPECT_EQ(screen->getVirtualScreenSize(), screen->getScreenSize());
    const KRPixRect rect = screen->getVirtualScreenRect();
    EXPECT_FALSE(rect.m_isEmpty);
    EXPECT_EQ(rect.m_xMin, area.x());
    // The maximum is exclusive, origin plus width. QRect::right() is one less, so it must not be
    // used in its place.
    EXPECT_EQ(rect.m_xMax, area.x() + area.width());
    EXPECT_EQ(rect.m_yMax, area.y() + area.height());
    EXPECT_EQ(screen->getNumMonitors(), QGuiApplication::screens().size());
    screen->setMouseScreenPos(KRVec2i(12, 34));
    EXPECT_EQ(screen->getMouseScreenPos(), KRVec2i(12, 34));
}

}  // namespace
