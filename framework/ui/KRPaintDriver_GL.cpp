#include "framework/ui/KRPaintDriver_GL.h"

#include "framework/app/KRImage.h"
#include "framework/app/KRTextResource.h"
#include "framework/ui/KRGLImageFormat.h"
#include "framework/ui/KRImagePaintCache.h"
#include "framework/ui/KRUIPrefs.h"
#include "framework/ui/KRWindow3D.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>

KR_TYPED_DEFINE(KRPaintDriver_GL, KRPaintDriver_3D);

namespace {

KRPixRect wholeImage(const KRImage& img) {
    KRPixRect r;
    r.set(KRVec2i(0, 0), KRPixSize(img.getWidth(), img.getHeight()));
    return r;
}

bool insideImage(const KRPixRect& src, const KRImage& img) {
    return !src.m_isEmpty && src.m_xMin >= 0 && src.m_yMin >= 0 && src.m_xMax <= img.getWidth() &&
           src.m_yMax <= img.getHeight() && src.m_xMin < src.m_xMax && src.m_yMin < src.m_yMax;
}

// Moves the raster position to exactly the window point (x, y), a pixel
// corner. A raster position given as a vertex lands on a pixel centre under
// the half-pixel projection, where implementations round either way; moving
// it with an empty bitmap from a valid position is exact and also reaches
// points outside the view. False when no valid position can be had.
bool placeRasterAtWindowPoint(float x, float y, int windowHeight) {
    // The vertex of the view's top-left pixel.
    glRasterPos2i(0, windowHeight);
    GLboolean valid = GL_FALSE;
    glGetBooleanv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (valid == GL_FALSE) {
        return false;
    }
    GLfloat at[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, at);
    glBitmap(0, 0, 0, 0, x - at[0], y - at[1], nullptr);
    return true;
}

}  // namespace

KRPaintDriver_GL::KRPaintDriver_GL() : m_blitWithDrawPixels(KRUIPrefs::blitImagesWithDrawPixels()) {}

KRPaintDriver_GL::KRPaintDriver_GL(const KRPaintDriver_GL& other) : KRPaintDriver_GL() {
    m_isGLDriver = other.m_isGLDriver;
    m_blitWithDrawPixels = other.m_blitWithDrawPixels;
    m_in2DMode = other.m_in2DMode;
}

void KRPaintDriver_GL::enter2DMode() {
    if (m_in2DMode) {
        return;
    }
    m_in2DMode = true;
    KRPixSize view(m_rectRelativeToDC.m_xMax - m_rectRelativeToDC.m_xMin,
                   m_rectRelativeToDC.m_yMax - m_rectRelativeToDC.m_yMin);
    if (m_window3D != nullptr) {
        view = m_window3D->getSize();
    }
    m_viewHeight2D = static_cast<float>(view.height);
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, view.width, view.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-0.5, view.width - 0.5, 0.5, view.height + 0.5, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
}

void KRPaintDriver_GL::leave2DMode() {
    if (!m_in2DMode) {
        return;
    }
    m_in2DMode = false;
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
}

void KRPaintDriver_GL::eraseBackGround(const KRColor4ub& c) {
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void KRPaintDriver_GL::sendColor(const KRColor4ub& c) const { glColor4ub(c.r, c.g, c.b, c.a); }

void KRPaintDriver_GL::sendVertex(int x, int y) const { glVertex2i(x, m_windowHeight - y); }

void KRPaintDriver_GL::sendCorner(int x, int y) const {
    glVertex2f(static_cast<float>(x) - 0.5f, static_cast<float>(m_windowHeight - y) + 0.5f);
}

void KRPaintDriver_GL::drawLine(const KRVec2i& a, const KRVec2i& b) {
    // A horizontal or vertical line covers both its end pixels, as with the
    // Qt painter: as the quad of its pixels, since rasterisers differ on
    // which end pixel of a segment they leave out.
    if (a.x == b.x || a.y == b.y) {
        const KRVec2i from(std::min(a.x, b.x), std::min(a.y, b.y));
        fillRectangle(from, KRPixSize(std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1));
        return;
    }
    enter2DMode();
    const KRVec2i p = componentToSysWin(a);
    const KRVec2i q = componentToSysWin(b);
    sendColor(m_color);
    glBegin(GL_LINES);
    sendVertex(p.x, p.y);
    sendVertex(q.x, q.y);
    glEnd();
}

void KRPaintDriver_GL::drawRectangle(const KRVec2i& pos, const KRPixSize& size) {
    // Without an inside the outline is all the rectangle's pixels; as a
    // loop it would lose pixels (a 1 x 1 loop has no length at all).
    if (size.width <= 2 || size.height <= 2) {
        fillRectangle(pos, size);
        return;
    }
    enter2DMode();
    const KRVec2i p = componentToSysWin(pos);
    const int right = p.x + size.width - 1;
    const int bottom = p.y + size.height - 1;
    sendColor(m_color);
    glBegin(GL_LINE_LOOP);
    sendVertex(p.x, p.y);
    sendVertex(p.x, bottom);
    sendVertex(right, bottom);
    sendVertex(right, p.y);
    glEnd();
}

void KRPaintDriver_GL::fillRectangle(const KRVec2i& pos, const KRPixSize& size) {
    enter2DMode();
    const KRVec2i p = componentToSysWin(pos);
    sendColor(m_color);
    glBegin(GL_QUADS);
    sendCorner(p.x, p.y);
    sendCorner(p.x, p.y + size.height);
    sendCorner(p.x + size.width, p.y + size.height);
    sendCorner(p.x + size.width, p.y);
    glEnd();
}

void KRPaintDriver_GL::drawText(const KRStringC& text, const KRVec2i& pos) { drawText(KRStringW(text), pos); }

void KRPaintDriver_GL::drawText(const KRTextResource* resource, const KRVec2i& pos) {
    if (resource != nullptr) {
        drawText(resource->getText(), pos);
    }
}

void KRPaintDriver_GL::getStringSize(KRPixSize& out, const KRStringW&) { out = KRPixSize(0, 0); }

void KRPaintDriver_GL::getStringSize(KRPixSize& out, const KRStringC&) { out = KRPixSize(0, 0); }

void KRPaintDriver_GL::drawImage(const KRImage& img, const KRVec2i& pos) {
    blit(img, nullptr, wholeImage(img), pos, KRPixSize(img.getWidth(), img.getHeight()), false);
}

void KRPaintDriver_GL::drawTileImage(const KRImage& img, const KRVec2i& pos, const KRPixSize& size) {
    blit(img, nullptr, wholeImage(img), pos, size, true);
}

void KRPaintDriver_GL::drawTileSubImage(const KRImage& img, const KRPixRect& src, const KRVec2i& pos,
                                        const KRPixSize& size) {
    // Not smoothed: a filtered texel at the edge of the source rectangle
    // would take in its neighbours outside it.
    blit(img, nullptr, src, pos, size, false);
}

void KRPaintDriver_GL::drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) {
    if (const KRImage* img = cache.getImage()) {
        blit(*img, &cache, wholeImage(*img), pos, KRPixSize(img->getWidth(), img->getHeight()), false);
    }
}

void KRPaintDriver_GL::drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) {
    if (const KRImage* img = cache.getImage()) {
        blit(*img, &cache, wholeImage(*img), pos, size, true);
    }
}

void KRPaintDriver_GL::drawTileSubImage(const KRImagePaintCache& cache, const KRPixRect& src, const KRVec2i& pos,
                                        const KRPixSize& size) {
    const KRImage* img = cache.getImage();
    if (img == nullptr) {
        return;
    }
    // The pixel buffer holds the whole image: a part of it is transferred
    // from the image itself.
    blit(*img, m_blitWithDrawPixels ? nullptr : &cache, src, pos, size, false);
}

void KRPaintDriver_GL::blit(const KRImage& img, const KRImagePaintCache* cache, const KRPixRect& src,
                            const KRVec2i& pos, const KRPixSize& size, bool smoothed) {
    if (!KRGLImageFormat::isDrawable(img) || size.width <= 0 || size.height <= 0) {
        return;
    }
    enter2DMode();
    glEnable(GL_BLEND);
    const KRVec2i at = componentToSysWin(pos);
    if (m_blitWithDrawPixels) {
        transferPixels(img, cache, src, at, size);
    } else {
        drawTexturedQuad(img, cache, src, at, size, smoothed);
    }
}

void KRPaintDriver_GL::drawTexturedQuad(const KRImage& img, const KRImagePaintCache* cache, const KRPixRect& src,
                                        const KRVec2i& at, const KRPixSize& size, bool smoothed) {
    KRGLImageFormat format;
    KRGLImageFormat::ofPacking(img.getPacking(), format);
    GLuint texture = cache != nullptr ? cache->getTextureId(getRenderContextId()) : 0;
    const bool temporary = texture == 0;
    if (temporary) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // KRImage rows are packed, whatever the caller left in the unpack
        // settings.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, format.components, img.getWidth(), img.getHeight(), 0, format.format,
                     GL_UNSIGNED_BYTE, img.getPixels());
        glPopClientAttrib();
        const GLint filter = smoothed ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // A smoothed edge texel would otherwise be mixed with the opposite
        // edge of the image.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    const float s0 = static_cast<float>(src.m_xMin) / img.getWidth();
    const float s1 = static_cast<float>(src.m_xMax) / img.getWidth();
    const float t0 = static_cast<float>(src.m_yMin) / img.getHeight();
    const float t1 = static_cast<float>(src.m_yMax) / img.getHeight();
    glEnable(GL_TEXTURE_2D);
    sendColor(imageColor);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    sendCorner(at.x, at.y);
    glTexCoord2f(s0, t1);
    sendCorner(at.x, at.y + size.height);
    glTexCoord2f(s1, t1);
    sendCorner(at.x + size.width, at.y + size.height);
    glTexCoord2f(s1, t0);
    sendCorner(at.x + size.width, at.y);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (temporary) {
        glDeleteTextures(1, &texture);
    }
}

void KRPaintDriver_GL::transferPixels(const KRImage& img, const KRImagePaintCache* cache, const KRPixRect& src,
                                      const KRVec2i& at, const KRPixSize& size) {
    // The unpack settings read only the source rectangle: one reaching out
    // of the image would read past its pixels.
    if (!insideImage(src, img)) {
        return;
    }
    // Rows go down from the top-left corner, so the first image row is at
    // the top, as in the textured quads.
    if (!placeRasterAtWindowPoint(static_cast<float>(at.x), static_cast<float>(m_windowHeight - at.y),
                                  m_windowHeight)) {
        return;
    }
    KRGLImageFormat format;
    KRGLImageFormat::ofPacking(img.getPacking(), format);
    const int width = src.m_xMax - src.m_xMin;
    const int height = src.m_yMax - src.m_yMin;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, img.getWidth());
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, src.m_xMin);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, src.m_yMin);
    glPixelZoom(static_cast<float>(size.width) / width, -static_cast<float>(size.height) / height);
    const GLuint pbo = cache != nullptr ? cache->getPBOId(getRenderContextId()) : 0;
    if (pbo != 0) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo);
        glDrawPixels(width, height, format.format, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    } else {
        glDrawPixels(width, height, format.format, GL_UNSIGNED_BYTE, img.getPixels());
    }
    glPixelZoom(1, 1);
    glPopClientAttrib();
}
