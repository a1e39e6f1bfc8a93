#pragma once

#include "framework/ui/KRPaintDriver_GL.h"
#include "framework/ui/KRPaintDriver_Qt.h"

#include <functional>

class QGLWidget;
class QPainter;

// The driver of an OpenGL view (a 3D window) for one paint event. A frame
// carries the 3D content, which components draw with OpenGL directly, and
// the 2D UI on top of it, drawn with a QPainter opened on the view's OpenGL
// widget. Qt's native-painting bracket switches between the two:
// leave2DMode hands the context to OpenGL, saving the stencil, viewport,
// transform, enable and colour-buffer state; enter2DMode restores that state
// and hands the context back to the painter. Every 2D drawing operation
// enters 2D mode first. The state is saved only while the painter is active,
// and ending the painter closes a bracket still open, so every frame leaves
// the OpenGL state stacks as it found them, with or without 2D drawing.
//
// The painter work is the Qt driver's, on the same painter (same pixels as
// in any other widget). What the painter does not draw is drawn by the
// OpenGL driver, with its own 2D set-up inside a native-painting bracket:
// sub-images always, and erasing, images, lines and rectangles with
// useQtPainter off (text is then not drawn, while fonts, text sizes,
// colours and clips still go to the painter).
class KRPaintDriver_Qt_GL : public KRPaintDriver_GL {
    KR_TYPED_DECLARE();

    // Out of 2D mode, without painter or widget.
    KRPaintDriver_Qt_GL();
    // The GL flag, the image transfer mode, the 2D and painter-active flags
    // and useQtPainter; no painter, no widget, no saved fonts.
    KRPaintDriver_Qt_GL(const KRPaintDriver_Qt_GL& other);
    KRPaintDriver_Qt_GL& operator=(const KRPaintDriver_Qt_GL&) = delete;
    ~KRPaintDriver_Qt_GL() override = default;

    // Not owned; the painter is begun on the widget by this driver.
    void setPainter(QPainter* painter);
    QPainter* getPainter() const { return m_painter; }
    void setGLWidget(QGLWidget* widget) { m_glWidget = widget; }
    QGLWidget* getGLWidget() const { return m_glWidget; }
    bool isPainterActive() const { return m_painterActive; }
    void setUseQtPainter(bool use) { m_useQtPainter = use; }
    bool getUseQtPainter() const { return m_useQtPainter; }

    // Begins the painter on the widget (transparent background) and enters
    // 2D mode; nothing while it is active.
    void beginQtPainter();
    // Ends an active painter, back in 2D mode first.
    void endQtPainter();

    using KRPaintDriver::getStringSize;

    void enter2DMode() override;
    void leave2DMode() override;
    // With the painter: fills the component's rectangle, in or out of 2D
    // mode; otherwise clears the whole drawable.
    void eraseBackGround(const KRColor4ub& c) override;
    void drawImage(const KRImage& img, const KRVec2i& pos) override;
    void drawTileImage(const KRImage& img, const KRVec2i& pos, const KRPixSize& size) override;
    void drawTileSubImage(const KRImage& img, const KRPixRect& src, const KRVec2i& pos, const KRPixSize& size) override;
    // The painter draws the cache's pixmap; OpenGL its texture or buffer.
    void drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) override;
    void drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) override;
    // With OpenGL, from the cache's image (a temporary texture).
    void drawTileSubImage(const KRImagePaintCache& cache, const KRPixRect& src, const KRVec2i& pos,
                          const KRPixSize& size) override;
    void drawLine(const KRVec2i& a, const KRVec2i& b) override;
    void drawRectangle(const KRVec2i& pos, const KRPixSize& size) override;
    void fillRectangle(const KRVec2i& pos, const KRPixSize& size) override;
    // Nothing for an empty text, or without the painter.
    void drawText(const KRStringW& text, const KRVec2i& pos) override;
    void setFont(const KRFont& font) override;
    void pushCurFont() override;
    void popCurFont() override;
    QFont* getQFont() override;
    // Measured with the painter's font, the painter begun if need be.
    void getStringSize(KRPixSize& out, const KRStringW& text) override;
    void getStringSize(KRPixSize& out, const KRStringC& text) override;
    void setClipSysWin(const KRPixRect& r) override;
    void removeClip() override;
    // The painter's pen and the drawing colour, the painter begun if need be.
    void setColor(const KRColor4ub& c) override;
    void setColor(const KRColor3ub& c) override;
    // In native painting with the OpenGL driver's 2D set-up, which is undone
    // afterwards.
    void drawWithOpenGL(const std::function<void()>& draw) override;

private:
    // The painter begun when it is not active.
    void ensurePainter();
    // The Qt driver's operations, on this driver's place in the window.
    KRPaintDriver_Qt& painterOps();
    // The OpenGL drawing with useQtPainter off, else the painter's in 2D
    // mode.
    void drawEither(const std::function<void()>& withOpenGL, const std::function<void(KRPaintDriver_Qt&)>& withPainter);

    QPainter* m_painter = nullptr;
    QGLWidget* m_glWidget = nullptr;
    bool m_painterActive = false;
    bool m_useQtPainter = true;
    // Holds the saved fonts.
    KRPaintDriver_Qt m_painterOps;
};
