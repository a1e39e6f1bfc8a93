/*
 * Gives a 3D window its OpenGL widget and drives what happens on it. An update replaces the widget
 * and then tells the window about the new context; the widget's handlers pass Qt events on to the
 * peer, and a paint event becomes one frame in which native OpenGL and QPainter drawing use the
 * same context. The widget is looked up through the peer and cast at each use, so code here has to
 * expect null. Whether the extension loader is ready is one flag shared by all peers.
 */
#include "framework/native/Qt/KRWindow3D_NO.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/app/KRPixRect.h"
#include "framework/native/Qt/myQGLWidget.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRGLBufferMgr.h"
#include "framework/ui/KRPaintDriver_Qt_GL.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRWindow3D.h"
#include "framework/ui/KRWindow3DMgr.h"

#include <QGLWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QSize>

KR_TYPED_DEFINE_NAMED(KRWindow3D_NO, "KRWindow3D_NO_Qt", KRUIComponent_NO);

bool KRWindow3D_NO::s_glewInitialized = false;

namespace {

QGLWidget* glWidget(const KRUIComponent_NO& peer) { return qobject_cast<QGLWidget*>(peer.getQtWidget()); }

// Null when the window is null, when what it holds is not a component peer, or when that peer's
// widget is not an OpenGL one.
QGLWidget* glWidgetOf(KRWindow3D* window) {
    KRNativeObject* held = window ? window->getHeldNativeObject() : nullptr;
    auto* peer = dynamic_cast<KRUIComponent_NO*>(held);
    return peer ? glWidget(*peer) : nullptr;
}

// Qt's focus policy with tab, click and wheel focus.
constexpr Qt::FocusPolicy kWheelFocus = Qt::WheelFocus;

}  // namespace

// ---- The OpenGL widget ------------------------------------------------------------

myQGLWidget::myQGLWidget(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget)
    : myQWidgetEvents<QGLWidget, false>(format, parent, shareWidget) {
    // ProcessPaintEvent_GL swaps the buffers itself after the whole tree is painted. With Qt's
    // automatic swap left on, ending the painter would swap too, and the frame would be swapped
    // twice.
    setAutoBufferSwap(false);
}

void myQGLWidget::mouseMoveEvent(QMouseEvent* event) {
    if (KRUIComponent_NO* peer = getPeer()) {
        KRMouseEvent move;
        peer->ProcessMouseMoveEvent(event, move);
    }
}

void myQGLWidget::wheelEvent(QWheelEvent* event) {
    if (KRUIComponent_NO* peer = getPeer()) {
        peer->ProcessWheelEvent(event);
    }
}

void myQGLWidget::paintEvent(QPaintEvent* event) {
    if (auto* peer = dynamic_cast<KRWindow3D_NO*>(getPeer())) {
        peer->ProcessPaintEvent_GL(event);
        return;
    }
    // Reached when no 3D-window peer is attached: only then does Qt's own paint handling run.
    QGLWidget::paintEvent(event);
}

void myQGLWidget::initializeGL() {
    if (auto* peer = dynamic_cast<KRWindow3D_NO*>(getPeer())) {
        peer->ProcessInitializeGLEvent();
    }
}

void myQGLWidget::resizeGL(int width, int height) {
    if (auto* peer = dynamic_cast<KRWindow3D_NO*>(getPeer())) {
        peer->ProcessResizeGLEvent(width, height);
    }
}

// ---- The peer --------------------------------------------------------------------

KRWindow3D_NO::KRWindow3D_NO(KRWindow3D* window) : KRUIComponent_NO(window) {}

KRWindow3D* KRWindow3D_NO::getWindow() const { return dynamic_cast<KRWindow3D*>(getComponent()); }

void KRWindow3D_NO::update() {
    KRWindow3D* window = getWindow();
    if (!window) {
        destroyQtWidget(true);
        return;
    }
    if (!window->hasFlag(KRUIComponent::kFlagAttachedToRoot)) {
        // A detached window needs no widget, so once the old one is dropped nothing is left to do
        // and the pending flag can be cleared.
        dropContext(*window);
        window->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
        return;
    }
    if (isDrawnInAnotherView(*window)) {
        dropContext(*window);
        return;
    }
    KRVec2i offset;
    // The offset given to this search later places the new widget inside the holder's widget.
    KRUIComponent* holder = window->findFirstParentComponentWithSystemWindow(offset, false);
    // dropContext is for a widget let go without a successor. Here the window is told of a new
    // context further down instead.
    destroyQtWidget(true);
    KRUIComponent_NO* holderPeer = holder ? holder->getNativeObject() : nullptr;
    QWidget* parent = holderPeer ? holderPeer->getQtWidget() : nullptr;
    if (parent) {
        // A QGLWidget takes its sharing partner at construction, so the partner is looked up
        // first. If the sharing root has no OpenGL widget, null is passed and the new context
        // shares with nobody.
        QGLWidget* shareWidget = glWidgetOf(window->getSharedObjectsWindow());
        auto* widget = new myQGLWidget(QGLFormat::defaultFormat(), parent, shareWidget);
        widget->setAutoFillBackground(false);
        widget->setMouseTracking(true);
        widget->setAcceptDrops(true);
        widget->setFocusPolicy(kWheelFocus);
        // The peer must hold the widget before initGlewWithWidget is called, because that method
        // looks it up through the peer.
        setQtWidget(widget);
        myResizeQtWidget(widget, window->getSize().width, window->getSize().height);
        widget->move(offset.x, offset.y);
        widget->setVisible(window->isVisible());
        initGlewWithWidget();
    }
    window->onGLContextCreated();
    window->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

bool KRWindow3D_NO::mustStopRecursivePainting() {
    KRWindow3D* window = getWindow();
    if (getQtWidget() || !window) {
        // Reached with a widget (true) or with no component left (false). The ancestor search
        // below needs the window, so both cases are settled first.
        return getQtWidget() != nullptr;
    }
    return !isDrawnInAnotherView(*window);
}

bool KRWindow3D_NO::isDrawnInAnotherView(KRWindow3D& window) {
    // A holder that is not a 3D window becomes null in the cast and answers false, just like no
    // holder at all.
    auto* holder = dynamic_cast<KRWindow3D*>(window.findFirstParentComponentWithSystemWindow(false));
    return holder && holder->isUsingOpenGL();
}

// The widget let go here is deleted later without telling anybody: its
// context, and the window's id for it, end now.
void KRWindow3D_NO::dropContext(KRWindow3D& window) {
    // Without a widget there is no context to end, so the window is not told of one.
    if (!getQtWidget()) {
        return;
    }
    destroyQtWidget(true);
    window.onGLContextDeleted();
}

void KRWindow3D_NO::onVisibilityChanged(bool visible) {
    KRUIComponent_NO::onVisibilityChanged(visible);
    if (visible) {
        initGlewWithWidget();
    }
}

bool KRWindow3D_NO::onQWidgetDestroyed() {
    if (KRWindow3D* window = getWindow()) {
        window->onGLContextDeleted();
    }
    return KRUIComponent_NO::onQWidgetDestroyed();
}

void KRWindow3D_NO::initGlewWithWidget() {
    QGLWidget* widget = glWidget(*this);
    // An invalid widget has no usable context, and the loader would have nothing to work with.
    if (s_glewInitialized || !widget || !widget->isValid()) {
        return;
    }
    widget->makeCurrent();
    updateInitGlew();
    // No context is current after this, whichever was current on entry. A caller that is in the
    // middle of drawing must make its own current again.
    widget->doneCurrent();
}

bool KRWindow3D_NO::updateInitGlew() {
    // A failure leaves the flag false, so initGlewWithWidget tries again with the next widget or
    // showing.
    s_glewInitialized = KRGLBufferMgr::initExtensionLoader();
    return s_glewInitialized;
}

bool KRWindow3D_NO::makeCurrentGLContext() {
    QGLWidget* widget = glWidget(*this);
    if (widget == nullptr || !widget->context()->isValid()) {
        return false;
    }
    widget->makeCurrent();
    return true;
}

bool KRWindow3D_NO::isCurrentGLContext() {
    QGLWidget* widget = glWidget(*this);
    // Compares the contexts themselves: one that merely shares objects with this widget's context
    // does not count.
    return widget != nullptr && QGLContext::currentContext() == widget->context();
}

QGLContext* KRWindow3D_NO::getQGLContextPtr_DEBUG() const {
    QGLWidget* widget = glWidget(*this);
    return widget ? widget->context() : nullptr;
}

// OpenGL belongs to the components from the start of the frame (native
// painting); the first 2D operation hands the context to the painter, and
// ending the painter closes whatever bracket is still open.
void KRWindow3D_NO::ProcessPaintEvent_GL(QPaintEvent* qtEvent) {
    KRWindow3D* window = getWindow();
    QGLWidget* widget = glWidget(*this);
    if (!window || !widget || !qtEvent) {
        return;
    }
    // Component code runs during the painting and the window is still used after it, so it is held
    // until the function returns.
    KRAutoProtectFromDelete hold(window);
    QPainter painter;
    KRPaintDriver_Qt_GL driver;
    driver.setPainter(&painter);
    driver.setGLWidget(widget);
    const QSize size = qtSizeToOpenGLSize(widget->size());
    const KRPixRect device = deviceRect(size.width(), size.height());
    driver.setRectRelativeToDC(device);
    driver.setWindow3D(window);
    driver.setWindowHeight(size.height());
    KRPaintEvent paint;
    initPaintEvent(paint, *qtEvent, device);

    // The context has to be current before the painter begins on the widget and before components
    // issue OpenGL calls of their own.
    widget->makeCurrent();
    KRWindow3DMgr::m_mgr.declCurrentContextWindow3D_internal(window);
    driver.beginQtPainter();
    driver.leave2DMode();
    if (KRUIComponentsInternal::s_defaultFont) {
        painter.setFont(KRUIComponentsInternal::s_defaultFont->getQFont());
    }
    driver.updateCurFontBaseLineOffset();
    window->onStartDrawing();
    paintComponentTree(*window, driver, paint);
    // The order matters: ending the painter flushes its drawing into the back buffer, the swap
    // then shows it, and the context is released only after onEndDrawing, which can therefore
    // still use OpenGL.
    driver.endQtPainter();
    widget->swapBuffers();
    window->onEndDrawing();
    widget->doneCurrent();
    KRWindow3DMgr::m_mgr.declCurrentContextWindow3D_internal(nullptr);
}

QSize KRWindow3D_NO::qtSizeToOpenGLSize(const QSize& size) { return size; }

void KRWindow3D_NO::qtSizeToOpenGL_Update(KRWindow3D* window) { qtSizeToOpenGL_Update(glWidgetOf(window), window); }

void KRWindow3D_NO::qtSizeToOpenGL_Update(QWidget* widget, KRWindow3D* window) {
    auto* gl = qobject_cast<QGLWidget*>(widget);
    if (!gl || !window) {
        return;
    }
    const int dpiX = gl->physicalDpiX();
    const int dpiY = gl->physicalDpiY();
    // At 96 dpi in both directions the factors are 284 / 96 = 2.958 and 285 / 96 = 2.969, so a
    // component of 100 x 100 gets a real size of 295 x 296 after truncation.
    const float scaleX = dpiX > 0 ? 284.0f / static_cast<float>(dpiX) : 1.0f;
    const float scaleY = dpiY > 0 ? 285.0f / static_cast<float>(dpiY) : 1.0f;
    window->setQtToGLScale(scaleX, scaleY);
    const KRPixSize& size = window->getSize();
    window->setRealSize(KRPixSize(static_cast<int>(scaleX * static_cast<float>(size.width)),
                                  static_cast<int>(scaleY * static_cast<float>(size.height))));
}
