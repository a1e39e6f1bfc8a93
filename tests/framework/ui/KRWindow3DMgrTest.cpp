// The 3D-window manager: the main window, the window whose OpenGL context
// is current, and render-context ids.

#include "KRTestGLContext.h"
#include "KRUITestEnv.h"
#include "framework/native/Qt/KRWindow3D_NO.h"
#include "framework/ui/KRWindow3D.h"
#include "framework/ui/KRWindow3DMgr.h"

#include <QGLWidget>

#include <gtest/gtest.h>

namespace {

// Drives the one shared manager with windows that are told by hand that a context was created or
// deleted, which is enough to take and return ids without OpenGL. Since the manager outlives each
// test, TearDown clears its main and current window, so that no test starts with another's. The
// last test alone uses a real OpenGL widget, to check that the peer and the manager agree on what
// is current.
class KRWindow3DMgrTest : public KRUITest {
protected:
    void TearDown() override {
        KRWindow3DMgr::m_mgr.setMainWindow3D(nullptr);
        // Declared directly, because makeCurrentContextWindow3D(nullptr) leaves the current window
        // in place.
        KRWindow3DMgr::m_mgr.declCurrentContextWindow3D_internal(nullptr);
        KRUITest::TearDown();
    }
    KRWindow3DMgr& mgr3D() { return KRWindow3DMgr::m_mgr; }
};

TEST_F(KRWindow3DMgrTest, CurrentContextWindowAndItsRenderContext) {
    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    EXPECT_TRUE(window->hasFlag(KRUIComponent::kFlagInWindow3D));
    EXPECT_EQ(window->getRenderContextId(), -1);
    EXPECT_TRUE(mgr3D().makeCurrentContextWindow3D(nullptr));
    EXPECT_EQ(mgr3D().getCurrentContextWindow3D(), nullptr);
    EXPECT_FALSE(mgr3D().isCurrentContext_RCId(0)) << "no window is current";
    // A window without a context has id -1, so -1 must not pass for a current context.
    EXPECT_FALSE(mgr3D().isCurrentContext_RCId(-1));

    // A recording peer is no 3D-window peer.
    EXPECT_FALSE(mgr3D().makeCurrentContextWindow3D(window.get()));
    EXPECT_EQ(mgr3D().getCurrentContextWindow3D(), nullptr);

    window->onGLContextCreated();
    const int id = window->getRenderContextId();
    EXPECT_GE(id, 0);
    // The recording peer cannot make a context current, so the window is declared current by hand.
    mgr3D().declCurrentContextWindow3D_internal(window.get());
    EXPECT_EQ(mgr3D().getCurrentContextWindow3D(), window.get());
    EXPECT_TRUE(mgr3D().isCurrentContext_RCId(id));
    EXPECT_TRUE(mgr3D().isCurrentContext_ShObjRCId(id));
    EXPECT_FALSE(mgr3D().isCurrentContext_RCId(id + 1));
    EXPECT_TRUE(mgr3D().makeCurrentContextWindow3D(nullptr));
    EXPECT_EQ(mgr3D().getCurrentContextWindow3D(), window.get()) << "null leaves the current window";
}

TEST_F(KRWindow3DMgrTest, RenderContextIdsAreReusedAndCounted) {
    KRCountedPtr<KRWindow3D> a(new KRWindow3D());
    KRCountedPtr<KRWindow3D> b(new KRWindow3D());
    const unsigned int before = mgr3D().getNumRenderContextIds();
    a->onGLContextCreated();
    b->onGLContextCreated();
    // If a has id n, b gets n + 1; once a has given n back, c receives n and not n + 2.
    EXPECT_EQ(b->getRenderContextId(), a->getRenderContextId() + 1);
    EXPECT_GE(mgr3D().getNumRenderContextIds(), before + 2);
    const int idOfA = a->getRenderContextId();
    a->onGLContextDeleted();
    EXPECT_EQ(a->getRenderContextId(), -1);
    // A second deletion finds the id already -1 and must return nothing, or the same id could be
    // handed out twice.
    a->onGLContextDeleted();
    KRCountedPtr<KRWindow3D> c(new KRWindow3D());
    c->onGLContextCreated();
    EXPECT_EQ(c->getRenderContextId(), idOfA) << "the id given back is handed out first";
    // A copy has no context of its own.
    KRCountedPtr<KRWindow3D> copy(new KRWindow3D(*c));
    EXPECT_EQ(copy->getRenderContextId(), -1);
    b->onGLContextDeleted();
    c->onGLContextDeleted();
    EXPECT_EQ(mgr3D().getNumRenderContextIds(), before);
}

TEST_F(KRWindow3DMgrTest, ADestroyedWindowIsForgotten) {
    KRWindow3D* window = new KRWindow3D();
    // This counted pointer keeps the window alive, so clearing it below runs the destructor
    // although the manager still points at the window.
    KRCountedPtr<KRWindow3D> held(window);
    mgr3D().setMainWindow3D(window);
    mgr3D().declCurrentContextWindow3D_internal(window);
    EXPECT_EQ(mgr3D().getMainWindow3D(), window);
    held = nullptr;
    EXPECT_EQ(mgr3D().getMainWindow3D(), nullptr);
    EXPECT_EQ(mgr3D().getCurrentContextWindow3D(), nullptr);
}

TEST_F(KRWindow3DMgrTest, APeerWithAnOpenGLWidgetMakesItsContextCurrent) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRCountedPtr<KRWindow3D> window(new KRWindow3D());
    auto* peer = new KRWindow3D_NO(window.get());
    window->takeNativeObject(peer);
    EXPECT_FALSE(peer->makeCurrentGLContext()) << "no widget yet";
    auto* widget = new QGLWidget();
    peer->setQtWidget(widget);
    widget->resize(16, 16);
    widget->show();
    // Checked after show, since the checks below need a widget with a working context.
    if (!widget->isValid()) {
        GTEST_SKIP() << "the platform gave the OpenGL widget no context";
    }
    EXPECT_TRUE(mgr3D().makeCurrentContextWindow3D(window.get()));
    EXPECT_EQ(mgr3D().getCurrentContextWindow3D(), window.get());
    EXPECT_TRUE(peer->isCurrentGLContext());
    // Releases the context through Qt, without telling the manager; the peer's answer still
    // changes, so it follows the real state and not the manager's record.
    widget->doneCurrent();
    EXPECT_FALSE(peer->isCurrentGLContext());
}

}  // namespace
