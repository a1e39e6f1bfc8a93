// 3D windows on a real display (Xvfb with Mesa's software OpenGL): their
// OpenGL widgets and contexts, frames painted and read back, objects shared
// in a group that outlives its members, the frame-rate text, and the
// Qt-over-OpenGL driver's 2D over 3D with the OpenGL state it keeps.

#include "KRTestGLContext.h"
#include "KRUITestEnv.h"
#include "framework/app/KRImage.h"
#include "framework/core/KRTimeServer.h"
#include "framework/native/Qt/KRWindow3D_NO.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRDrawCapsuleServer.h"
#include "framework/ui/KRFPSCounter.h"
#include "framework/ui/KRImagePaintCache.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRPaintDriver_Qt_GL.h"
#include "framework/ui/KRWindow3D.h"
#include "framework/ui/KRWindow3DMgr.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGLWidget>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Pixel = std::array<unsigned char, 4>;

// Clears its view to its colour and reads the centre pixel back within the
// frame, before the buffers are swapped.
class ClearingWindow : public KRWindow3D {
public:
    // The colour's alpha is kept only for comparison: the frame is cleared with alpha 1.0, so a
    // test that expects its colour back has to pass 255 as the fourth value.
    explicit ClearingWindow(Pixel colour) : m_colour(colour) {}

    // Results are stored in members instead of being asserted here, because the paint runs inside
    // the event loop and the test looks at them once the frame is over.
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override {
        ++paints;
        hadDirtyRect = event.hasDirtyRect();
        contextWasCurrent = KRWindow3DMgr::m_mgr.getCurrentContextWindow3D() == this;
        glClearColor(m_colour[0] / 255.0f, m_colour[1] / 255.0f, m_colour[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // For a 40 x 30 view this reads pixel (20, 15). OpenGL counts rows from the bottom, which
        // makes no difference here since the whole view has one colour.
        const KRPixRect& device = driver.getRectRelativeToDC();
        glReadPixels((device.m_xMax - device.m_xMin) / 2, (device.m_yMax - device.m_yMin) / 2, 1, 1, GL_RGBA,
                     GL_UNSIGNED_BYTE, centre.data());
        // Runs with this window's context current and after the centre was read, so the hook may
        // issue OpenGL calls without changing the recorded pixel.
        if (onFrame) {
            onFrame();
        }
    }

    // Counted at the start of a paint; paintNow() compares it before and after a request.
    int paints = 0;
    bool contextWasCurrent = false;
    // Starts as true, the opposite of what the test expects, so that a paint that never ran cannot
    // pass for one without a dirty rectangle.
    bool hadDirtyRect = true;
    Pixel centre{};
    std::function<void()> onFrame;

private:
    Pixel m_colour;
};

// Base fixture: each test builds its windows inside frames below root() and drives real paints
// through the Qt event loop. Tests can read the native widgets right after addFrameWith(), but
// must paint through paintNow() and be ready for a platform without a usable context.
class KRWindow3D_NOTest : public KRQtPeerTest {
protected:
    void SetUp() override {
        KRQtPeerTest::SetUp();
        // Frames are timed on the application clock, as in the program.
        KRTimeServer::InitTimeServer();
        // A skip here returns from this SetUp() only. GoogleTest then leaves out the test body but
        // still runs TearDown(), and a derived SetUp() has to ask IsSkipped() itself before it
        // goes on.
        if (!m_gl.ok()) {
            GTEST_SKIP() << "no OpenGL context: " << m_gl.why();
        }
    }
    void TearDown() override {
        // The manager is shared by the tests of the program, so its note of the current window is
        // cleared; otherwise the next test could start with a pointer to a window that is gone.
        KRWindow3DMgr::m_mgr.declCurrentContextWindow3D_internal(nullptr);
        KRQtPeerTest::TearDown();
    }

    // A frameless floating frame holding the window at (x, y) of the frame.
    KRCountedPtr<KRFloatingFrame> addFrameWith(KRWindow3D& window, KRVec2i at = KRVec2i(4, 6),
                                               KRPixSize size = KRPixSize(40, 30)) {
        // Declared before the bracket, so the bracket closes first when the function returns. By
        // then the whole subtree is in place, and callers can ask for the widgets straight away.
        KRCountedPtr<KRFloatingFrame> frame(new KRFloatingFrame());
        frame->setFrameStyle(0x06);
        KRAutoStartEndComponentTreeModif bracket;
        frame->setPosition(KRVec2i(20, 20));
        // Leaves a margin of 10 to the right and below: a 40 x 30 window at (4, 6) gives a frame
        // of 54 x 46, so the window is not cut off by its parent.
        frame->setSize(KRPixSize(size.width + at.x + 10, size.height + at.y + 10));
        window.setIsFree(true);
        window.setPosition(at);
        window.setSize(size);
        frame->addChild(&window, -1);
        root().addChild(frame.get(), -1);
        return frame;
    }

    static QGLWidget* glWidgetOf(KRWindow3D& window) {
        // Gives null both when the window has no widget and when the widget is of another class,
        // which is why callers check the result before using it.
        return qobject_cast<QGLWidget*>(window.getNativeObject()->getQtWidget());
    }

    // Has the window painted once more (a native child window paints when
    // its platform window is exposed); false when the platform gave its
    // widget no OpenGL context.
    static bool paintNow(ClearingWindow& window) {
        QGLWidget* widget = glWidgetOf(window);
        if (!widget || !widget->isValid()) {
            return false;
        }
        // Qt ignores update() on a widget that is not visible, so the request must wait until the
        // widget is shown.
        processUntil([widget] { return widget->isVisible(); });
        // Taken after the wait, so that paints caused by showing the widget are not mistaken for
        // the requested one.
        const int before = window.paints;
        widget->update();
        processUntil([&window, before] { return window.paints > before; });
        // Exactly one more paint is demanded: starting from 3, only 4 passes. A request that led
        // to no paint, or to two, gives false as well.
        return window.paints == before + 1;
    }

    // Objects given to deleteLater() stay alive until their deferred-delete event is delivered,
    // which ordinary event processing may put off. Sending these events here makes the deletion
    // happen at a known point.
    static void deleteLetGoWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private:
    // A member, so the context is tried before SetUp() runs and stays until after TearDown().
    KRTestGLContext m_gl;
};

// A macro and not a function, because GTEST_SKIP() returns from the function it stands in, and
// that must be the test body. The closing static_assert only takes up the semicolon written after
// the macro.
#define KR_REQUIRE_PAINT(window)                                                 \
    if (!paintNow(window)) {                                                     \
        GTEST_SKIP() << "the platform gave the OpenGL widget no usable context"; \
    }                                                                            \
    static_assert(true, "")

// Checks come in three stages: the widget's place and settings, which need no working context; one
// real frame; and the context made current by hand outside a frame.
TEST_F(KRWindow3D_NOTest, AWindowOpensClearsToAColourAndReadsItBack) {
    KRCountedPtr<ClearingWindow> window(new ClearingWindow({20, 200, 90, 255}));
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*window);
    QGLWidget* widget = glWidgetOf(*window);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(window->getNativeObject()->getClassType()->getName(), "KRWindow3D_NO_Qt");
    EXPECT_EQ(widget->parentWidget(), frame->getNativeObject()->getQtWidget());
    EXPECT_FALSE(widget->isWindow());
    EXPECT_EQ(widget->pos(), QPoint(4, 6));
    EXPECT_EQ(widget->size(), QSize(40, 30));
    EXPECT_TRUE(widget->hasMouseTracking());
    EXPECT_TRUE(widget->acceptDrops());
    EXPECT_EQ(widget->focusPolicy(), Qt::WheelFocus);
    // Ids count from 0; -1 stands for a window without a context, as the tests below show.
    EXPECT_GE(window->getRenderContextId(), 0);
    EXPECT_FALSE(window->hasFlag(KRUIComponent::kFlagPeerUpdatePending));

    // A skip here comes after the widget checks above, so these count even where OpenGL cannot be
    // used.
    KR_REQUIRE_PAINT(*window);
    EXPECT_TRUE(KRWindow3D_NO::isGlewInitialized());
    EXPECT_TRUE(window->contextWasCurrent);
    EXPECT_FALSE(window->hadDirtyRect) << "a paint of the whole widget";
    EXPECT_EQ(window->centre, (Pixel{20, 200, 90, 255}));
    EXPECT_EQ(QGLContext::currentContext(), nullptr) << "the context is released after the frame";
    EXPECT_EQ(KRWindow3DMgr::m_mgr.getCurrentContextWindow3D(), nullptr);
    EXPECT_FALSE(window->getFPSCounter().isPainting());
    EXPECT_GT(window->getFPSCounter().getLastPaintDuration(), 0.0f);

    auto* peer = dynamic_cast<KRWindow3D_NO*>(window->getNativeObject());
    ASSERT_NE(peer, nullptr);
    // Outside a frame nobody else releases the context, so the test that makes it current also has
    // to call doneCurrent() at its end.
    EXPECT_TRUE(peer->makeCurrentGLContext());
    EXPECT_TRUE(peer->isCurrentGLContext());
    EXPECT_EQ(peer->getQGLContextPtr_DEBUG(), widget->context());
    widget->doneCurrent();
}

// A native update replaces the widget instead of adjusting it. The test follows the id through two
// updates and then makes sure that nothing of the former widgets stays behind.
TEST_F(KRWindow3D_NOTest, EveryUpdateMakesOneNewWidgetWithANewContextId) {
    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*window);
    QWidget* holder = frame->getNativeObject()->getQtWidget();
    const int first = window->getRenderContextId();
    // Two updates that kept their former ids would raise this number by two. One more is allowed,
    // since a new context may take its id before the former one is given back.
    const unsigned int ids = KRWindow3DMgr::m_mgr.getNumRenderContextIds();
    window->getNativeObject()->update();
    const int second = window->getRenderContextId();
    window->getNativeObject()->update();
    EXPECT_NE(second, first);
    // Compared with the id just before it only; the first id may be handed out again by now.
    EXPECT_NE(window->getRenderContextId(), second);
    EXPECT_LE(KRWindow3DMgr::m_mgr.getNumRenderContextIds(), ids + 1) << "the ids of former contexts are given back";
    // Replaced widgets may still be waiting for their deferred deletion and would be counted among
    // the children, so they are deleted first.
    deleteLetGoWidgets();
    EXPECT_EQ(holder->findChildren<QGLWidget*>().size(), 1);
    EXPECT_EQ(holder->findChild<QGLWidget*>(), glWidgetOf(*window));
}

// The inner window switches between being drawn in the outer view and having a widget of its own,
// depending on whether the outer one draws with OpenGL. After each switch of the outer window the
// test updates the inner peer, and that update settles the choice.
TEST_F(KRWindow3D_NOTest, AWindowDrawnInAnOpenGLViewGetsNoWidget) {
    KRCountedPtr<KRWindow3D> outer(new KRWindow3D());
    KRCountedPtr<KRWindow3D> inner(new KRWindow3D());
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*outer);
    {
        KRAutoStartEndComponentTreeModif bracket;
        inner->setIsFree(true);
        inner->setPosition(KRVec2i(2, 3));
        inner->setSize(KRPixSize(10, 10));
        outer->addChild(inner.get(), -1);
    }
    EXPECT_EQ(inner->getNativeObject()->getQtWidget(), nullptr);
    // The flag stays set because the peer has no widget to update yet, in contrast to a window
    // that did get one.
    EXPECT_TRUE(inner->hasFlag(KRUIComponent::kFlagPeerUpdatePending));
    EXPECT_EQ(inner->getRenderContextId(), -1);

    // A view that stops drawing with OpenGL holds child OpenGL widgets.
    outer->useOpengGL(false);
    inner->getNativeObject()->update();
    QGLWidget* widget = glWidgetOf(*inner);
    ASSERT_NE(widget, nullptr);
    // The child widget hangs below the outer window's own widget, so its position (2, 3) is
    // relative to that and not to the frame.
    EXPECT_EQ(widget->parentWidget(), glWidgetOf(*outer));
    EXPECT_EQ(widget->pos(), QPoint(2, 3));

    // Drawn in the view again: the widget and its context go.
    outer->useOpengGL(true);
    inner->getNativeObject()->update();
    EXPECT_EQ(inner->getNativeObject()->getQtWidget(), nullptr);
    EXPECT_EQ(inner->getRenderContextId(), -1);
}

// Looks only at the bookkeeping of waiting repaints, with no frame painted: a child's request is
// noted as a rectangle in the window's coordinates, and a request for the whole window takes the
// place of such rectangles.
TEST_F(KRWindow3D_NOTest, RepaintRequestsTellTheWindowWhatWaits) {
    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*window);
    KRCountedPtr<KRUIComponent> inside(new KRUIComponent());
    {
        KRAutoStartEndComponentTreeModif bracket;
        inside->setIsFree(true);
        inside->setPosition(KRVec2i(5, 7));
        inside->setSize(KRPixSize(8, 9));
        window->addChild(inside.get(), -1);
    }
    // Empties what building the tree left waiting, so that the single rectangle found below can
    // only come from the child.
    window->invalidate_StartRedraw();
    inside->askRepaint();
    ASSERT_EQ(window->getInvalidRects().size(), 1);
    // A reference into the window's list, to be read before askRepaint() below empties that list.
    const KRPixRect& waiting = window->getInvalidRects()[0];
    EXPECT_EQ(waiting.m_xMin, 5);
    EXPECT_EQ(waiting.m_yMin, 7);
    // The upper bounds lie one past the last pixel: 5 + 8 = 13 across and 7 + 9 = 16 down.
    EXPECT_EQ(waiting.m_xMax, 13);
    EXPECT_EQ(waiting.m_yMax, 16);
    window->askRepaint();
    EXPECT_TRUE(window->isWholeWindowInvalid());
    EXPECT_TRUE(window->getInvalidRects().empty());
}

// Two ways to have no widget: placed directly below the root, with no window in between, and taken
// out of the tree after a widget existed.
TEST_F(KRWindow3D_NOTest, AWindowWithoutAncestorWindowOrOutOfTheTreeHasNoWidget) {
    KRCountedPtr<KRWindow3D> underRoot(new KRWindow3D());
    {
        KRAutoStartEndComponentTreeModif bracket;
        underRoot->setSize(KRPixSize(10, 10));
        root().addChild(underRoot.get(), -1);
    }
    EXPECT_EQ(underRoot->getNativeObject()->getQtWidget(), nullptr);
    // Unlike a window inside an OpenGL view, this one has no update left waiting.
    EXPECT_FALSE(underRoot->hasFlag(KRUIComponent::kFlagPeerUpdatePending));

    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*window);
    ASSERT_NE(glWidgetOf(*window), nullptr);
    {
        KRAutoStartEndComponentTreeModif bracket;
        // The test still holds the window, so this takes away the widget and its context but not
        // the component, which can be asked about both afterwards.
        frame->removeChild(window.get());
    }
    EXPECT_EQ(window->getNativeObject()->getQtWidget(), nullptr);
    EXPECT_EQ(window->getRenderContextId(), -1) << "the context went with the widget";
}

TEST_F(KRWindow3D_NOTest, WindowsOfAShareGroupSeeOneTextureThatOutlivesAMember) {
    KRCountedPtr<ClearingWindow> first(new ClearingWindow({255, 0, 0, 255}));
    KRCountedPtr<ClearingWindow> second(new ClearingWindow({0, 0, 255, 255}));
    // Sharing is fixed when an OpenGL context is created, so the link is set before either window
    // enters the tree. The first window is then placed first, so that its context exists when the
    // second one's is made.
    second->shareObjectsWithWindow(first.get());
    KRCountedPtr<KRFloatingFrame> firstFrame = addFrameWith(*first);
    KRCountedPtr<KRFloatingFrame> secondFrame = addFrameWith(*second);
    KR_REQUIRE_PAINT(*first);
    ASSERT_TRUE(QGLContext::areSharing(glWidgetOf(*first)->context(), glWidgetOf(*second)->context()));

    const unsigned char texels[4 * 4] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    GLuint texture = 0;
    // Outside a frame no context is current, and the texture calls below would have nothing to act
    // on without this.
    ASSERT_TRUE(KRWindow3DMgr::m_mgr.makeCurrentContextWindow3D(first.get()));
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are read without padding: 2 texels of 4 bytes make 8 bytes per row, 16 in all, the size
    // of the array.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // Commands of one context need not be finished when another one looks at the shared object, so
    // the upload is completed before the second window reads it.
    glFinish();

    // Read from the other context of the group, in one of its frames.
    unsigned char seen[4 * 4] = {};
    bool isTexture = false;
    // The hook refers to locals of this test, so it is only valid for frames painted while the
    // test body runs.
    second->onFrame = [&] {
        isTexture = glIsTexture(texture) == GL_TRUE;
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, seen);
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    ASSERT_TRUE(paintNow(*second));
    EXPECT_TRUE(isTexture);
    EXPECT_EQ(0, std::memcmp(seen, texels, sizeof seen));

    // The group's root goes; the other window keeps painting and sharing.
    {
        KRAutoStartEndComponentTreeModif bracket;
        // Leaving the tree alone does not destroy the window. The references are dropped next, and
        // the waiting widget deletions are carried out after that, so that the context is really
        // gone before the second window paints.
        root().removeChild(firstFrame.get());
    }
    firstFrame = nullptr;
    first = nullptr;
    deleteLetGoWidgets();
    // The surviving window must not keep a pointer to the member that is gone.
    EXPECT_EQ(second->getSharedObjectsWindow(), nullptr);
    // Wiped so that the bytes of the earlier frame cannot make the comparison pass; isTexture
    // needs no reset because every frame assigns it anew.
    std::memset(seen, 0, sizeof seen);
    ASSERT_TRUE(paintNow(*second));
    EXPECT_EQ(second->centre, (Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(isTexture);
    EXPECT_EQ(0, std::memcmp(seen, texels, sizeof seen));
}

// The window to share with never enters the tree and so has no context. The widget is created all
// the same, and the link between the two windows is kept.
TEST_F(KRWindow3D_NOTest, SharingWithAWindowWithoutWidgetGivesAContextOfItsOwn) {
    KRCountedPtr<KRWindow3D> lonely(new KRWindow3D());
    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    window->shareObjectsWithWindow(lonely.get());
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*window);
    QGLWidget* widget = glWidgetOf(*window);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(window->getSharedObjectsWindow(), lonely.get());
    if (widget->isValid()) {
        EXPECT_TRUE(widget->context()->isValid());
    }
}

TEST_F(KRWindow3D_NOTest, AWidgetDestroyedByQtTakesTheContextIdWithIt) {
    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*window);
    ASSERT_GE(window->getRenderContextId(), 0);
    // Qt deletes child widgets together with their parent, so the OpenGL widget goes without its
    // peer asking for it. The peer has to notice, or it would hold on to a deleted widget and keep
    // the context id.
    delete frame->getNativeObject()->getQtWidget();
    EXPECT_EQ(window->getNativeObject()->getQtWidget(), nullptr);
    EXPECT_EQ(window->getRenderContextId(), -1);
}

TEST_F(KRWindow3D_NOTest, ScaleFactorsComeFromThePhysicalResolution) {
    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    KRCountedPtr<KRFloatingFrame> frame = addFrameWith(*window, KRVec2i(0, 0), KRPixSize(50, 40));
    QGLWidget* widget = glWidgetOf(*window);
    ASSERT_NE(widget, nullptr);
    // Asked for first, since the test then expects that the scale factors no longer wait for an
    // update.
    const KRPixSize real = window->getRealSize();
    const int dpiX = widget->physicalDpiX();
    const int dpiY = widget->physicalDpiY();
    ASSERT_GT(dpiX, 0);
    ASSERT_GT(dpiY, 0);
    EXPECT_FALSE(window->getScaleNeedsUpdate());
    // The factors depend on the display, so they are worked out from its resolution. At 142 dots
    // per inch across the factor is 284 / 142 = 2, and at 95 down it is 285 / 95 = 3.
    EXPECT_FLOAT_EQ(window->getQtToGLScaleX(), 284.0f / static_cast<float>(dpiX));
    EXPECT_FLOAT_EQ(window->getQtToGLScaleY(), 285.0f / static_cast<float>(dpiY));
    // The real size is cut to whole pixels, not rounded. With factors 2 and 3 the 50 x 40 window
    // measures 100 x 120.
    EXPECT_EQ(real.width, static_cast<int>(window->getQtToGLScaleX() * 50.0f));
    EXPECT_EQ(real.height, static_cast<int>(window->getQtToGLScaleY() * 40.0f));
    // This conversion does not apply the factors; the size comes back as it went in.
    EXPECT_EQ(KRWindow3D_NO::qtSizeToOpenGLSize(QSize(7, 9)), QSize(7, 9));
}

// "A fps (BPC:B fps)" with both rates whole numbers from 0 to a million.
bool sensibleReport(const KRStringW& value) {
    const KRStringC text = value.toUtf8();
    // Negative start values fail the range check if nothing is read into them.
    int fps = -1, bpc = -1;
    char tail = 0;
    // Three conversions are needed, the last being the character after the second "fps". "12 fps
    // (BPC:30 fps)" gives 12, 30 and ')'. A text cut off before the bracket yields only two, and
    // "12.5 fps" stops after the first, so fractions are refused too.
    return std::sscanf(text.c_str(), "%d fps (BPC:%d fps%c", &fps, &bpc, &tail) == 3 && tail == ')' && fps >= 0 &&
           bpc >= 0 && fps <= 1000000 && bpc <= 1000000;
}

TEST_F(KRWindow3D_NOTest, TheFrameRateTextOfIdleAndBusyWindowsMakesSense) {
    // Must exist before the parameter is created. Each way out of this test has to release it,
    // including the skip below, which returns early.
    KRParamMgr::initSingleton();
    KRStringParam* fps = KRParamMgr::s_mgr->getMainPool().createStringParam(nullptr, KRStringC("fps-param"));
    KRCountedPtr<ClearingWindow> busy(new ClearingWindow({1, 2, 3, 255}));
    KRCountedPtr<ClearingWindow> idle(new ClearingWindow({4, 5, 6, 255}));
    KRCountedPtr<KRFloatingFrame> busyFrame = addFrameWith(*busy);
    KRCountedPtr<KRFloatingFrame> idleFrame = addFrameWith(*idle);
    if (!paintNow(*busy) || !paintNow(*idle)) {
        KRParamMgr::releaseSingleton();
        GTEST_SKIP() << "the platform gave the OpenGL widget no usable context";
    }
    int reports = 0;
    QElapsedTimer clock;
    clock.start();
    // Paints for one and a half seconds, long enough for at least one report to fall due. A report
    // counts only when the text differs from the one before the frame.
    while (clock.elapsed() < 1500) {
        KRStringW before = fps->getValue();
        paintNow(*busy);
        if (fps->getValue() != before) {
            ++reports;
            EXPECT_TRUE(sensibleReport(fps->getValue()));
        }
    }
    EXPECT_GE(reports, 1);
    // Long after its last frame, the idle window reports its next one.
    fps->setValue(KRStringW(), nullptr);
    // The idle window has not painted during the whole busy loop. The text was reset just before,
    // so whatever is found now was written by this one frame.
    paintNow(*idle);
    EXPECT_TRUE(sensibleReport(fps->getValue()));
    KRParamMgr::releaseSingleton();
}

// ---- Qt over OpenGL ------------------------------------------------------------

// Clears to blue with OpenGL; its children may draw through the driver; the
// pixels are read back with OpenGL once the children are drawn.
class LayeredWindow : public KRWindow3D {
public:
    void onPaint(KRPaintDriver& driver, KRPaintEvent&) override {
        // The window can also be reached by a paint with another driver. Such a paint is counted
        // and otherwise ignored, since it has no OpenGL frame to draw into.
        auto* painting = dynamic_cast<KRPaintDriver_Qt_GL*>(&driver);
        if (!painting) {
            ++paintsByOtherDrivers;
            return;
        }
        KRPaintDriver_Qt_GL& qtGL = *painting;
        // Noted before any drawing, to show in which mode the driver hands the frame over: OpenGL
        // in charge while the painter is already active.
        startedOutOf2D = !qtGL.isIn2DMode() && qtGL.isPainterActive();
        // The depths at the start of a frame reveal what earlier frames left behind: one push
        // without its pop would make the next frame start one deeper.
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attribDepth);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelViewDepth);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Runs after the clear and before the children are painted, so a test can draw here and
        // find the result in the pixels read at the end.
        if (during) {
            during(qtGL);
        }
    }
    void onAfterPaintChildren(KRPaintDriver& driver) override {
        if (!dynamic_cast<KRPaintDriver_Qt_GL*>(&driver)) {
            return;
        }
        // The last child may have left the painter in charge, and reading pixels with OpenGL needs
        // the driver out of 2D mode again.
        driver.leave2DMode();
        glReadPixels(0, 0, getSize().width, getSize().height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        // Counted last, unlike in ClearingWindow: once the number has risen, the pixels of that
        // frame are complete.
        ++paints;
    }
    // The pixel at (x, y) from the top-left.
    Pixel at(int x, int y) const {
        // OpenGL delivers the bottom row first, so rows are turned round. In the 40 x 30 window,
        // at(2, 2) reads row 27 and starts at byte 4 * (27 * 40 + 2) = 4328.
        const int row = getSize().height - 1 - y;
        const unsigned char* p = frame.data() + 4 * (row * getSize().width + x);
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    int paints = 0;
    int paintsByOtherDrivers = 0;
    bool startedOutOf2D = false;
    GLint attribDepth = -1;
    GLint modelViewDepth = -1;
    // Holds 4 bytes for each pixel of a 40 x 30 window, the default size in addFrameWith(). A
    // larger window would make glReadPixels() write past the end, so both sizes have to change
    // together.
    std::vector<unsigned char> frame = std::vector<unsigned char>(4 * 40 * 30);
    std::function<void(KRPaintDriver_Qt_GL&)> during;
};

// Fills itself in red through the driver while `drawing`.
class RedBox : public KRUIComponent {
public:
    void onPaint(KRPaintDriver& driver, KRPaintEvent&) override {
        if (!drawing) {
            return;
        }
        // The box does not enter 2D mode itself; drawing through the driver does that when needed.
        driver.setColor(KRColor4ub(255, 0, 0, 255));
        driver.fillRectangle(KRVec2i(0, 0), getSize());
    }
    bool drawing = true;
};

const Pixel kBlue{0, 0, 255, 255};
const Pixel kRed{255, 0, 0, 255};

// Each test gets a 3D window with a box at (10, 12). A test sets `during` or changes the box, has
// a frame painted, and then looks at single pixels with at().
class KRPaintDriver_Qt_GLFrames : public KRWindow3D_NOTest {
protected:
    void SetUp() override {
        KRWindow3D_NOTest::SetUp();
        // The base may have skipped, but its return does not end this function, and no window
        // should be built without OpenGL.
        if (IsSkipped()) {
            return;
        }
        window = new LayeredWindow();
        box = new RedBox();
        frame = addFrameWith(*window);
        KRAutoStartEndComponentTreeModif bracket;
        box->setIsFree(true);
        box->setPosition(KRVec2i(10, 12));
        box->setSize(KRPixSize(6, 5));
        window->addChild(box.get(), -1);
    }
    void TearDown() override {
        // Members would live until the fixture is destroyed. They are released here so that the
        // windows are gone before the base fixture cleans up.
        frame = nullptr;
        box = nullptr;
        window = nullptr;
        KRWindow3D_NOTest::TearDown();
    }

    // Has the window painted once more.
    bool frameNow() {
        QGLWidget* widget = glWidgetOf(*window);
        if (!widget || !widget->isValid()) {
            return false;
        }
        const int before = window->paints;
        widget->update();
        // Any new frame will do, also one caused by the widget being shown for the first time, so
        // there is no wait for visibility as in paintNow().
        return processUntil([this, before] { return window->paints > before; });
    }

    KRCountedPtr<LayeredWindow> window;
    KRCountedPtr<RedBox> box;
    KRCountedPtr<KRFloatingFrame> frame;
};

#define KR_REQUIRE_FRAME()                                                       \
    if (!frameNow()) {                                                           \
        GTEST_SKIP() << "the platform gave the OpenGL widget no usable context"; \
    }                                                                            \
    static_assert(true, "")

// The 6 x 5 box at (10, 12) covers columns 10 to 15 and rows 12 to 16. Its first and last pixels
// must be red, and the neighbours one to the right and one below must still show the blue clear.
TEST_F(KRPaintDriver_Qt_GLFrames, ThePainterDrawsOverTheOpenGLContent) {
    KR_REQUIRE_FRAME();
    EXPECT_TRUE(window->startedOutOf2D) << "OpenGL belongs to the components first";
    EXPECT_EQ(window->paintsByOtherDrivers, 0) << "the paint of the frame's window stops at the 3D window";
    EXPECT_EQ(window->at(2, 2), kBlue);
    EXPECT_EQ(window->at(10, 12), kRed);
    EXPECT_EQ(window->at(15, 16), kRed);
    EXPECT_EQ(window->at(16, 16), kBlue);
    EXPECT_EQ(window->at(15, 17), kBlue);
    EXPECT_EQ(QGLContext::currentContext(), nullptr);
}

TEST_F(KRPaintDriver_Qt_GLFrames, AHundredFramesKeepTheOpenGLStacksAsTheyWere) {
    KR_REQUIRE_FRAME();
    const GLint attribDepth = window->attribDepth;
    const GLint modelViewDepth = window->modelViewDepth;
    // Frames without 2D come both before and after those with it, so that anything the painter
    // leaves on the stacks also shows in the plain frames that follow.
    for (bool drawing : {false, true, false}) {
        box->drawing = drawing;
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(frameNow());
            ASSERT_EQ(window->attribDepth, attribDepth) << "frame " << i << (drawing ? " with" : " without") << " 2D";
            ASSERT_EQ(window->modelViewDepth, modelViewDepth);
        }
        EXPECT_EQ(window->at(10, 12), drawing ? kRed : kBlue);
    }
}

// Follows the attribute stack through enter and leave calls. Being out of 2D mode means one pushed
// group more than being in it, and repeating a leave must not push another.
TEST_F(KRPaintDriver_Qt_GLFrames, NativePaintingBracketsNestOnce) {
    box->drawing = false;
    struct Seen {
        // A stack depth is never negative, so -1 marks a value that was not recorded.
        GLint out = -1, outTwice = -1, in = -1, outAgain = -1;
        bool emptyTextStaysOut = false, eraseStaysOut = false, in2DAfterLine = false;
        int textWidth = 0;
    } seen;
    window->during = [&seen](KRPaintDriver_Qt_GL& driver) {
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &seen.out);
        // An empty text draws nothing, so it must not hand the context to the painter either.
        driver.drawText(KRStringW(), KRVec2i(0, 0));
        seen.emptyTextStaysOut = !driver.isIn2DMode();
        // The frame starts out of 2D mode, so this leave has nothing to do and the depth must not
        // change.
        driver.leave2DMode();
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &seen.outTwice);
        driver.enter2DMode();
        // Entering takes the pushed group away: if the depth was 2 outside, it is 1 here and 2
        // again after leaving.
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &seen.in);
        driver.leave2DMode();
        driver.leave2DMode();
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &seen.outAgain);
        driver.eraseBackGround(KRColor4ub(0, 0, 255, 255));
        seen.eraseStaysOut = !driver.isIn2DMode();
        // Drawing a line needs the painter, so it enters 2D mode without being told, in contrast
        // to the erase before it.
        driver.drawLine(KRVec2i(0, 0), KRVec2i(3, 0));
        seen.in2DAfterLine = driver.isIn2DMode();
        driver.setUseQtPainter(false);
        KRPixSize size;
        driver.getStringSize(size, KRStringW("Hello"));
        seen.textWidth = size.width;
        // Switched back on, since the rest of the frame is drawn with the same driver.
        driver.setUseQtPainter(true);
    };
    KR_REQUIRE_FRAME();
    EXPECT_EQ(seen.outTwice, seen.out);
    EXPECT_EQ(seen.in, seen.out - 1);
    EXPECT_EQ(seen.outAgain, seen.out) << "two leaves push one group";
    EXPECT_TRUE(seen.emptyTextStaysOut);
    EXPECT_TRUE(seen.eraseStaysOut);
    EXPECT_TRUE(seen.in2DAfterLine);
    EXPECT_GT(seen.textWidth, 0) << "text is measured with the painter's font without the painter drawing";
}

TEST_F(KRPaintDriver_Qt_GLFrames, OpenGLDrawingLandsRightSideUpAtItsPixels) {
    box->drawing = false;
    // Red, green / blue, white: a 2 x 2 image drawn 4 x 4 as a sub-image
    // through its cache, and a yellow rectangle with the painter off.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    KRImage* image = new KRImage();
    image->copyPixels(pixels, KRPixSize(2, 2), KRImagePacking_RGBA);
    KRImagePaintCache cache;
    cache.setImagePtr(image, true);
    window->during = [&cache](KRPaintDriver_Qt_GL& driver) {
        KRPixRect src;
        src.set(KRVec2i(0, 0), KRPixSize(2, 2));
        // Doubled in size, each source pixel covers 2 x 2 pixels: red starts at (4, 4), green at
        // (6, 4), blue at (4, 6) and white at (6, 6). The test looks at the outer corners, away
        // from the seams where neighbouring colours could mix.
        driver.drawTileSubImage(cache, src, KRVec2i(4, 4), KRPixSize(4, 4));
        driver.setUseQtPainter(false);
        driver.setColor(KRColor4ub(255, 255, 0, 255));
        // Covers columns 20 to 22 and rows 10 to 11, so (23, 11) and (22, 12) are the first pixels
        // outside. A drawing turned upside down would land elsewhere in the 30 rows.
        driver.fillRectangle(KRVec2i(20, 10), KRPixSize(3, 2));
        driver.setUseQtPainter(true);
    };
    KR_REQUIRE_FRAME();
    EXPECT_EQ(window->at(4, 4), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(window->at(7, 4), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(window->at(4, 7), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(window->at(7, 7), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(window->at(3, 4), kBlue);
    EXPECT_EQ(window->at(8, 8), kBlue);
    EXPECT_EQ(window->at(20, 10), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(window->at(22, 11), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(window->at(23, 11), kBlue);
    EXPECT_EQ(window->at(22, 12), kBlue);
}

TEST_F(KRPaintDriver_Qt_GLFrames, ACapsuleDrawnThroughThePainterDriverLandsAtItsPixels) {
    box->drawing = false;
    // Kept outside the hook because drawCapsule() takes it by reference and a frame may be painted
    // more than once.
    KRDrawCapsuleCache cache;
    window->during = [&cache](KRPaintDriver_Qt_GL& driver) {
        KRDrawCapsuleOptions options;
        options.x = 4;
        options.y = 3;
        options.width = 24;
        options.height = 18;
        options.radius = 3;
        options.barHeight = 6;
        options.topColor = KRColor4ub(255, 0, 0, 255);
        options.bottomColor = KRColor4ub(0, 255, 0, 255);
        // Without highlight and shadow the areas have flat colours that can be compared exactly,
        // and nothing is drawn outside the capsule.
        options.drawHighlight = false;
        options.drawShadow = false;
        // The painter owns the context at this point of a frame.
        driver.enter2DMode();
        KRDrawCapsuleServer::drawCapsule(driver, options, cache);
    };
    KR_REQUIRE_FRAME();
    // The capsule spans rows 3 to 20, with the band in its first 6 rows, 3 to 8. Rows 5 and 15
    // therefore hit band and body, while 1 and 22 lie outside. Column 15 is far from the rounded
    // corners.
    EXPECT_EQ(window->at(15, 5), kRed) << "band";
    EXPECT_EQ(window->at(15, 15), (Pixel{0, 255, 0, 255})) << "body";
    EXPECT_EQ(window->at(15, 1), kBlue) << "above";
    EXPECT_EQ(window->at(15, 22), kBlue) << "below";
}

// Erases its rectangle in green and writes a white text over it.
class TextBox : public KRUIComponent {
public:
    void onPaint(KRPaintDriver& driver, KRPaintEvent&) override {
        // Limited to this component's own rectangle, although the window around it shares the same
        // OpenGL view.
        driver.eraseBackGround(KRColor4ub(0, 255, 0, 255));
        driver.setColor(KRColor4ub(255, 255, 255, 255));
        driver.drawText(KRStringW("WW"), KRVec2i(0, 0));
    }
};

TEST_F(KRPaintDriver_Qt_GLFrames, ErasingAndTextGoThroughThePainter) {
    box->drawing = false;
    KRCountedPtr<TextBox> text(new TextBox());
    {
        KRAutoStartEndComponentTreeModif bracket;
        text->setIsFree(true);
        text->setPosition(KRVec2i(2, 2));
        text->setSize(KRPixSize(30, 20));
        window->addChild(text.get(), -1);
    }
    KR_REQUIRE_FRAME();
    EXPECT_EQ(window->at(1, 1), kBlue);
    // The box at (2, 2) with 30 x 20 pixels ends at column 31 and row 21; one step further in
    // either direction must still be blue.
    EXPECT_EQ(window->at(31, 21), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(window->at(32, 21), kBlue);
    EXPECT_EQ(window->at(31, 22), kBlue);
    int green = 0, white = 0;
    for (int y = 2; y < 22; ++y) {
        for (int x = 2; x < 32; ++x) {
            const Pixel p = window->at(x, y);
            // Adds 1 for each match. Pure green has no red or blue, so it cannot count as white,
            // while smoothed edges of the letters count once they are more than half white.
            green += p == Pixel{0, 255, 0, 255};
            white += p[0] > 128 && p[2] > 128;
        }
    }
    // The box has 30 * 20 = 600 pixels. More than half must stay green and only a few need to be
    // white, as the shape of the letters depends on the installed font.
    EXPECT_GT(green, 300) << "the erased rectangle";
    EXPECT_GT(white, 5) << "the text";
}

TEST_F(KRPaintDriver_Qt_GLFrames, AColourBeginsAPainterThatIsNotActive) {
    // One normal frame first, to know that the widget's context works before a driver is set up by
    // hand.
    KR_REQUIRE_FRAME();
    QGLWidget* widget = glWidgetOf(*window);
    QPainter painter;
    // Declared after the painter, so it is destroyed first and never refers to a painter that is
    // gone.
    KRPaintDriver_Qt_GL driver;
    driver.setPainter(&painter);
    driver.setGLWidget(widget);
    EXPECT_FALSE(driver.isIn2DMode());
    // The painter was never begun on the widget. Setting a colour has to do that first, as a
    // painter that is not active has no pen to change.
    driver.setColor(KRColor4ub(1, 2, 3, 255));
    EXPECT_TRUE(driver.isPainterActive());
    EXPECT_TRUE(driver.isIn2DMode());
    EXPECT_TRUE(painter.isActive());
    EXPECT_EQ(painter.pen().color(), QColor(1, 2, 3));
    // A copy takes over the driver's state but not its pointers to painter and widget, so only the
    // original can end the painter.
    KRPaintDriver_Qt_GL copy(driver);
    EXPECT_TRUE(copy.isPainterActive());
    EXPECT_EQ(copy.getPainter(), nullptr);
    EXPECT_EQ(copy.getGLWidget(), nullptr);
    driver.endQtPainter();
    EXPECT_FALSE(painter.isActive());
    EXPECT_FALSE(driver.isPainterActive());
    // Painting was started outside a normal frame, so the test itself makes sure that no context
    // stays current.
    widget->doneCurrent();
}

}  // namespace
