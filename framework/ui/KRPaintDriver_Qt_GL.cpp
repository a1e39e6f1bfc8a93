/*
 * Shares one OpenGL widget between direct OpenGL drawing and a QPainter within a frame. Two flags
 * steer it: m_painterActive tells whether the painter has been begun, and m_in2DMode which side
 * currently has the context. A drawing call goes through drawEither, or straight to one side where
 * there is no choice, and the mode is switched on the way. Painter work is delegated to
 * m_painterOps, a separate driver object with its own colour, rectangle and font stack, which
 * therefore has to be kept in step with this one.
 */
#include "framework/ui/KRPaintDriver_Qt_GL.h"

#include "framework/ui/KRImagePaintCache.h"

#include <QGLWidget>
#include <QPainter>

KR_TYPED_DEFINE(KRPaintDriver_Qt_GL, KRPaintDriver_GL);

namespace {

// What OpenGL drawing between the painter's operations may change.
constexpr GLbitfield kNativeStateBits =
    GL_STENCIL_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT;

}  // namespace

// Starting outside 2D mode makes the first enter2DMode do its work and begin the painter instead
// of returning early.
KRPaintDriver_Qt_GL::KRPaintDriver_Qt_GL() { m_in2DMode = false; }

// KRTyped is a virtual base, so this class has to pass other to it itself. The painter, the widget
// and m_painterOps are left to their default initializers; the Qt driver cannot be copied anyway.
KRPaintDriver_Qt_GL::KRPaintDriver_Qt_GL(const KRPaintDriver_Qt_GL& other)
    : KRTyped(other),
      KRPaintDriver_GL(other),
      m_painterActive(other.m_painterActive),
      m_useQtPainter(other.m_useQtPainter) {}

void KRPaintDriver_Qt_GL::setPainter(QPainter* painter) {
    m_painter = painter;
    // Both drivers need the same painter: this one begins and ends it, and m_painterOps draws with
    // it.
    m_painterOps.setPainter(painter);
}

void KRPaintDriver_Qt_GL::beginQtPainter() {
    if (m_painterActive || !m_painter) {
        return;
    }
    m_painterActive = true;
    m_painter->begin(m_glWidget);
    m_painter->setBackgroundMode(Qt::TransparentMode);
    // A newly begun painter has no native bracket open and no attributes pushed, so the flag is
    // set directly instead of through enter2DMode, which could try to pop them.
    m_in2DMode = true;
}

void KRPaintDriver_Qt_GL::endQtPainter() {
    if (!m_painterActive) {
        return;
    }
    // Has to come while m_painterActive is still true: with the flag cleared, enter2DMode would
    // begin the painter again instead of popping the attributes and closing the bracket.
    enter2DMode();
    m_painter->end();
    m_painterActive = false;
}

void KRPaintDriver_Qt_GL::ensurePainter() { beginQtPainter(); }

void KRPaintDriver_Qt_GL::enter2DMode() {
    if (m_in2DMode) {
        return;
    }
    m_in2DMode = true;
    glDisable(GL_CULL_FACE);
    // Without an active painter leave2DMode pushed nothing, so this path must return before
    // glPopAttrib.
    if (!m_painterActive) {
        beginQtPainter();
        return;
    }
    // Undoes leave2DMode in reverse order. The pop also restores the enable flags, face culling
    // among them, to their values at the push.
    glPopAttrib();
    m_painter->endNativePainting();
}

void KRPaintDriver_Qt_GL::leave2DMode() {
    if (!m_in2DMode) {
        return;
    }
    // Cleared even without an active painter, so that the next enter2DMode does not return early.
    m_in2DMode = false;
    if (!m_painterActive) {
        return;
    }
    m_painter->beginNativePainting();
    // Pushed after beginNativePainting, so the pop in enter2DMode comes before endNativePainting
    // and the two pairs stay nested.
    glPushAttrib(kNativeStateBits);
}

KRPaintDriver_Qt& KRPaintDriver_Qt_GL::painterOps() {
    // Copied on each use because m_painterOps has its own rectangle, which would otherwise still
    // be that of an earlier component.
    m_painterOps.setRectRelativeToDC(m_rectRelativeToDC);
    return m_painterOps;
}

// The OpenGL driver's operations enter its own 2D set-up, which they find in
// force (so this driver's enter2DMode is not called from them).
void KRPaintDriver_Qt_GL::drawWithOpenGL(const std::function<void()>& draw) {
    // The native bracket is not closed at the end of this method; the next enter2DMode does that,
    // so consecutive OpenGL operations need not reopen it.
    leave2DMode();
    KRPaintDriver_GL::enter2DMode();
    draw();
    KRPaintDriver_GL::leave2DMode();
}

void KRPaintDriver_Qt_GL::drawEither(const std::function<void()>& withOpenGL,
                                     const std::function<void(KRPaintDriver_Qt&)>& withPainter) {
    if (!m_useQtPainter) {
        drawWithOpenGL(withOpenGL);
        return;
    }
    enter2DMode();
    withPainter(painterOps());
}

void KRPaintDriver_Qt_GL::eraseBackGround(const KRColor4ub& c) {
    if (!m_useQtPainter) {
        KRPaintDriver_GL::eraseBackGround(c);
        return;
    }
    ensurePainter();
    painterOps().eraseBackGround(c);
}

void KRPaintDriver_Qt_GL::drawImage(const KRImage& img, const KRVec2i& pos) {
    // The base class is named explicitly because a plain drawImage call would be virtual and come
    // back here without end. The same holds for the other operations passed to drawEither.
    drawEither([&] { KRPaintDriver_GL::drawImage(img, pos); },
               [&](KRPaintDriver_Qt& painter) { painter.drawImage(img, pos); });
}

void KRPaintDriver_Qt_GL::drawTileImage(const KRImage& img, const KRVec2i& pos, const KRPixSize& size) {
    drawEither([&] { KRPaintDriver_GL::drawTileImage(img, pos, size); },
               [&](KRPaintDriver_Qt& painter) { painter.drawTileImage(img, pos, size); });
}

void KRPaintDriver_Qt_GL::drawTileSubImage(const KRImage& img, const KRPixRect& src, const KRVec2i& pos,
                                           const KRPixSize& size) {
    drawWithOpenGL([&] { KRPaintDriver_GL::drawTileSubImage(img, src, pos, size); });
}

void KRPaintDriver_Qt_GL::drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) {
    drawEither([&] { KRPaintDriver_GL::drawImage(cache, pos); },
               [&](KRPaintDriver_Qt& painter) { painter.drawImage(cache, pos); });
}

void KRPaintDriver_Qt_GL::drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) {
    drawEither([&] { KRPaintDriver_GL::drawTileImage(cache, pos, size); },
               [&](KRPaintDriver_Qt& painter) { painter.drawTileImage(cache, pos, size); });
}

void KRPaintDriver_Qt_GL::drawTileSubImage(const KRImagePaintCache& cache, const KRPixRect& src, const KRVec2i& pos,
                                           const KRPixSize& size) {
    // A cache without an image draws nothing and leaves the mode unchanged.
    if (const KRImage* img = cache.getImage()) {
        drawTileSubImage(*img, src, pos, size);
    }
}

void KRPaintDriver_Qt_GL::drawLine(const KRVec2i& a, const KRVec2i& b) {
    drawEither([&] { KRPaintDriver_GL::drawLine(a, b); }, [&](KRPaintDriver_Qt& painter) { painter.drawLine(a, b); });
}

void KRPaintDriver_Qt_GL::drawRectangle(const KRVec2i& pos, const KRPixSize& size) {
    drawEither([&] { KRPaintDriver_GL::drawRectangle(pos, size); },
               [&](KRPaintDriver_Qt& painter) { painter.drawRectangle(pos, size); });
}

void KRPaintDriver_Qt_GL::fillRectangle(const KRVec2i& pos, const KRPixSize& size) {
    drawEither([&] { KRPaintDriver_GL::fillRectangle(pos, size); },
               [&](KRPaintDriver_Qt& painter) { painter.fillRectangle(pos, size); });
}

void KRPaintDriver_Qt_GL::drawText(const KRStringW& text, const KRVec2i& pos) {
    // Tested before enter2DMode, so a call that draws nothing neither begins the painter nor
    // switches modes.
    if (text.empty() || !m_useQtPainter) {
        return;
    }
    enter2DMode();
    painterOps().drawText(text, pos);
}

void KRPaintDriver_Qt_GL::setFont(const KRFont& font) {
    m_painterOps.setFont(font);
    // m_painterOps has done this for itself only; this driver is a separate object and needs its
    // own update.
    updateCurFontBaseLineOffset();
}

void KRPaintDriver_Qt_GL::pushCurFont() { m_painterOps.pushCurFont(); }

void KRPaintDriver_Qt_GL::popCurFont() {
    m_painterOps.popCurFont();
    updateCurFontBaseLineOffset();
}

// m_painterOps would dereference the painter, hence the null test here.
QFont* KRPaintDriver_Qt_GL::getQFont() { return m_painter ? m_painterOps.getQFont() : nullptr; }

void KRPaintDriver_Qt_GL::getStringSize(KRPixSize& out, const KRStringW& text) {
    ensurePainter();
    m_painterOps.getStringSize(out, text);
}

void KRPaintDriver_Qt_GL::getStringSize(KRPixSize& out, const KRStringC& text) { getStringSize(out, KRStringW(text)); }

void KRPaintDriver_Qt_GL::setClipSysWin(const KRPixRect& r) {
    KRPaintDriver::setClipSysWin(r);
    // QPainter::begin resets the painter's state, so a clip has to be set after it. The setColor
    // methods begin the painter first for the same reason.
    ensurePainter();
    m_painterOps.setClipSysWin(r);
}

void KRPaintDriver_Qt_GL::removeClip() {
    KRPaintDriver::removeClip();
    // A painter that has not been begun has no clip to remove, so it is not begun for this.
    if (m_painterActive) {
        m_painterOps.removeClip();
    }
}

void KRPaintDriver_Qt_GL::setColor(const KRColor4ub& c) {
    ensurePainter();
    // Sets the pen and the colour m_painterOps fills with; the base call below sets this driver's
    // own copy.
    m_painterOps.setColor(c);
    KRPaintDriver::setColor(c);
}

void KRPaintDriver_Qt_GL::setColor(const KRColor3ub& c) {
    ensurePainter();
    m_painterOps.setColor(c);
    KRPaintDriver::setColor(c);
}
