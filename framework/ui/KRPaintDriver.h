#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/app/KRPixSize.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec2i.h"

template <typename T>
class KRArray;
class KRFont;
class KRImage;
class KRImagePaintCache;
class KRTextResource;
class QFont;

// The drawing interface a component receives in its paint handler. One
// driver carries the state of one paint pass through the component tree:
// where the component being painted lies in its system window (the platform
// window that receives the paint event), the clip, the colour and the font.
// The drawing primitives are virtual and draw nothing here: the back ends
// (Qt, OpenGL) draw.
//
// Coordinates: drawing operations take component coordinates (relative to the
// component being painted) and convert them with componentToSysWin; the clip
// and rectRelativeToDC are in system-window coordinates, y downwards. The one
// exception is fillPolygon, whose points are system-window coordinates.
//
// A copy takes the rectangle, both colours and the GL flag, and starts
// without a clip.
class KRPaintDriver : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRPaintDriver() = default;
    KRPaintDriver(const KRPaintDriver& other);
    KRPaintDriver& operator=(const KRPaintDriver&) = delete;
    ~KRPaintDriver() override = default;

    // ---- Back-end operations (nothing here unless said) ----

    virtual void enter2DMode() {}
    virtual void leave2DMode() {}
    virtual bool isIn2DMode() { return false; }
    virtual void eraseBackGround(const KRColor4ub&) {}
    // The image at its own size, top-left corner at pos.
    virtual void drawImage(const KRImage&, const KRVec2i&) {}
    // The whole image stretched to size.
    virtual void drawTileImage(const KRImage&, const KRVec2i&, const KRPixSize&) {}
    // The part src of the image (image pixels) stretched to size.
    virtual void drawTileSubImage(const KRImage&, const KRPixRect&, const KRVec2i&, const KRPixSize&) {}
    // The same for the image of a paint cache (nothing when it holds none);
    // the back ends draw the objects the cache keeps for them.
    virtual void drawImage(const KRImagePaintCache& cache, const KRVec2i& pos);
    virtual void drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size);
    virtual void drawTileSubImage(const KRImagePaintCache& cache, const KRPixRect& src, const KRVec2i& pos,
                                  const KRPixSize& size);
    virtual void drawLine(const KRVec2i&, const KRVec2i&) {}
    // One-pixel outline covering exactly size.width x size.height pixels.
    virtual void drawRectangle(const KRVec2i&, const KRPixSize&) {}
    virtual void fillRectangle(const KRVec2i&, const KRPixSize&) {}
    virtual void drawPolyline(const KRArray<KRVec2i>&) {}
    // Points in system-window coordinates.
    virtual void fillPolygon(const KRArray<KRVec2i>&) {}
    // One line; pos is the top-left of the text.
    virtual void drawText(const KRStringW&, const KRVec2i&) {}
    // Read as UTF-8.
    virtual void drawText(const KRStringC&, const KRVec2i&) {}
    // The resource's text; nothing for null.
    virtual void drawText(const KRTextResource* resource, const KRVec2i& pos);
    // Line i of the text (split at '\n') at (pos.x, pos.y + 20 i): a fixed
    // pitch whatever the font.
    virtual void drawMultiLineText(const KRStringW& text, const KRVec2i& pos);
    virtual void drawMultiLineText(const KRStringC& text, const KRVec2i& pos);
    virtual void setFont(const KRFont&) {}
    virtual void pushCurFont() {}
    virtual void popCurFont() {}
    // The painter's current font; null without one.
    virtual QFont* getQFont() { return nullptr; }
    // One line of text in the current font; out is left as it is here.
    virtual void getStringSize(KRPixSize&, const KRStringW&) {}
    virtual void getStringSize(KRPixSize&, const KRStringC&) {}
    // The resource's text; nothing for null.
    virtual void getStringSize(KRPixSize& out, const KRTextResource* resource);
    // A clip in component coordinates: moved by the component's origin, then
    // setClipSysWin.
    virtual void setClip(const KRPixRect& rect);
    // Every override calls these first.
    virtual void setClipSysWin(const KRPixRect& rect);
    virtual void removeClip();
    virtual void setColor(const KRColor4ub& color) { m_color = color; }
    // Red, green and blue; the alpha stays.
    virtual void setColor(const KRColor3ub& color);

    // ---- State ----

    const KRPixRect& getRectRelativeToDC() const { return m_rectRelativeToDC; }
    void setRectRelativeToDC(const KRPixRect& rect) { m_rectRelativeToDC = rect; }
    // Moves the driver onto a child at childPos of childSize (min corner
    // moved, max = min + size, empty when a size is 0 or less) and answers
    // the rectangle as it was, for the caller to put back.
    KRPixRect modifyRectRelativeToDcForChild(const KRVec2i& childPos, const KRPixSize& childSize);
    // The clip in component coordinates (never flagged empty).
    KRPixRect getCurClip() const;
    const KRPixRect& getCurClipSysWin() const { return m_curClipSysWin; }
    bool hasClip() const { return m_clipEnabled; }
    const KRColor4ub& getColor() const { return m_color; }
    // The driver draws through OpenGL (set by the OpenGL back ends).
    bool isGLDriver() const { return m_isGLDriver; }

    KRVec2i componentToSysWin(const KRVec2i& p) const;
    KRPixRect componentToSysWin(const KRPixRect& r) const;
    KRVec2i sysWinToComponent(const KRVec2i& p) const;
    KRPixRect sysWinToComponent(const KRPixRect& r) const;

    // The ascent of the platform font in force, when there is one.
    void updateCurFontBaseLineOffset();
    int getCurFontBaseLineOffset() const { return m_curFontBaseLineOffset; }

    // The colour images drawn as textured quads are multiplied with (read by
    // the OpenGL back end; callers set it directly).
    KRColor4ub imageColor{255, 255, 255, 255};

protected:
    KRPixRect m_rectRelativeToDC;
    KRPixRect m_curClipSysWin;
    bool m_clipEnabled = false;
    KRColor4ub m_color{0, 0, 0, 255};
    int m_curFontBaseLineOffset = 0;
    bool m_isGLDriver = false;
};
