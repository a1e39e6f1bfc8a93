#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/native/Qt/KRUIComponent_NO.h"

class KRWindow3D;
class QGLContext;
class QSize;

// The native peer of a 3D window. Its widget, when it has one, is an OpenGL
// widget (myQGLWidget) inside the window of the 3D window's nearest ancestor
// that has one, with an OpenGL context of its own that shares objects with
// the widget of the window's sharing root. The peer paints the component
// tree into that widget, one whole frame per paint event, and makes its
// context current for the 3D-window manager. The OpenGL extension loader
// (GLEW) is initialised once per process, when the first OpenGL widget is
// made or shown.
class KRWindow3D_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    KRWindow3D_NO() = default;
    explicit KRWindow3D_NO(KRWindow3D* window);
    KRWindow3D_NO(const KRWindow3D_NO& other) = default;
    KRWindow3D_NO& operator=(const KRWindow3D_NO&) = delete;
    ~KRWindow3D_NO() override = default;

    // Makes a new OpenGL widget (and context) at every call: a window not
    // attached under the root, or with no ancestor window, gets none; one
    // inside another 3D window that draws with OpenGL is drawn in that
    // window's view and keeps its update pending. The window takes a new
    // render-context id whenever it is attached and not drawn in another
    // view; a widget let go for good takes the window's id with it.
    void update() override;
    // Shows or hides the widget; the first showing initialises the loader.
    void onVisibilityChanged(bool visible) override;
    // The window's OpenGL context is gone with the widget.
    bool onQWidgetDestroyed() override;
    // The window is painted in frames of its own widget, never by the paint
    // of the window around it (not even while its widget is being made),
    // unless it is drawn in the view of another 3D window.
    bool mustStopRecursivePainting() override;

    // Makes the OpenGL widget's context current: false without one.
    virtual bool makeCurrentGLContext();
    // The widget is an OpenGL widget whose context is the current one.
    virtual bool isCurrentGLContext();
    // The widget's OpenGL context, for developer displays; null without one.
    QGLContext* getQGLContextPtr_DEBUG() const;

    // One frame: the widget's context made current, the component tree
    // painted through a Qt-over-OpenGL driver, the buffers swapped once and
    // the context released.
    void ProcessPaintEvent_GL(QPaintEvent* qtEvent);
    // Hooks of the widget's OpenGL set-up and resizing: nothing to do.
    void ProcessInitializeGLEvent() {}
    void ProcessResizeGLEvent(int, int) {}

    // The OpenGL drawable has the widget's size.
    static KRPixSize qtSizeToOpenGLSize(const KRPixSize& size) { return size; }
    static QSize qtSizeToOpenGLSize(const QSize& size);
    static void qtSizeToOpenGLSize(int&, int&) {}
    // The window's factors from widget size to OpenGL size, 284 / dpi x and
    // 285 / dpi y of the physical resolution of its widget (or of the given
    // widget), and its real size (the component's size scaled by them,
    // truncated). Nothing without an OpenGL widget; a resolution that is not
    // positive counts as a factor of 1.
    static void qtSizeToOpenGL_Update(KRWindow3D* window);
    static void qtSizeToOpenGL_Update(QWidget* widget, KRWindow3D* window);

    // Initialises the loader once (a context must be current); true once
    // it has succeeded, a failure being tried again at the next call.
    static bool updateInitGlew();
    static bool isGlewInitialized() { return s_glewInitialized; }

private:
    KRWindow3D* getWindow() const;
    // The nearest ancestor with a window is a 3D window drawing with OpenGL.
    static bool isDrawnInAnotherView(KRWindow3D& window);
    // Lets the widget go with the window's render-context id.
    void dropContext(KRWindow3D& window);
    // The loader wants a current context: the widget's is made current for
    // it when it has one.
    void initGlewWithWidget();

    static bool s_glewInitialized;
};
