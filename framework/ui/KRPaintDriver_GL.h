#pragma once

#include "framework/ui/KRPaintDriver_3D.h"

// The paint driver that draws the 2D primitives and images of an OpenGL view
// with fixed-function OpenGL in immediate mode, with the view's context
// current. Callers keep the top-left origin of the rest of the UI: a
// system-window point (x, y) becomes the vertex (x, H - y), H being the
// window height, under an orthographic projection offset by half a pixel so
// that integer vertices sit on pixel centres (lines); filled and textured
// quads are sent by their pixel corners. The first drawing operation
// enters 2D mode (projection, viewport, no depth test, no lighting), stacked
// on the OpenGL state; the driver's creator leaves it before the context is
// used for 3D drawing again or the frame ends.
//
// Images are drawn as textured quads (multiplied with imageColor) or, when
// the UI switch "driverGL-blit-img-mode" selects the pixel transfers at
// construction, written as pixels; both put the first image row at the top
// and draw exactly the same pixels. A whole image stretched is smoothed as a
// quad; a sub-image is not, so that it shows nothing of the pixels around
// its source rectangle. Images of a packing OpenGL has no format for (the
// raw packings) are not drawn. Horizontal and vertical lines cover both end
// pixels; other lines are OpenGL segments between the centres of their end
// pixels, whose end pixels follow the rasteriser's rule for segments. This back end draws no text and
// measures every text as 0 x 0; clips are recorded but do not clip.
class KRPaintDriver_GL : public KRPaintDriver_3D {
    KR_TYPED_DECLARE();

    // Reads the image transfer mode from the UI switches.
    KRPaintDriver_GL();
    // The GL flag, the image transfer mode and the 2D flag.
    KRPaintDriver_GL(const KRPaintDriver_GL& other);
    KRPaintDriver_GL& operator=(const KRPaintDriver_GL&) = delete;
    ~KRPaintDriver_GL() override = default;

    using KRPaintDriver::getStringSize;

    void enter2DMode() override;
    void leave2DMode() override;
    bool isIn2DMode() override { return m_in2DMode; }
    // Clears colour and depth of the whole drawable, whatever the clip.
    void eraseBackGround(const KRColor4ub& c) override;
    void drawImage(const KRImage& img, const KRVec2i& pos) override;
    void drawTileImage(const KRImage& img, const KRVec2i& pos, const KRPixSize& size) override;
    void drawTileSubImage(const KRImage& img, const KRPixRect& src, const KRVec2i& pos, const KRPixSize& size) override;
    // Through the cache's texture or pixel buffer of the view's render
    // context, made on first use and kept.
    void drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) override;
    void drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) override;
    void drawTileSubImage(const KRImagePaintCache& cache, const KRPixRect& src, const KRVec2i& pos,
                          const KRPixSize& size) override;
    void drawLine(const KRVec2i& a, const KRVec2i& b) override;
    void drawRectangle(const KRVec2i& pos, const KRPixSize& size) override;
    void fillRectangle(const KRVec2i& pos, const KRPixSize& size) override;
    void drawText(const KRStringW&, const KRVec2i&) override {}
    void drawText(const KRStringC& text, const KRVec2i& pos) override;
    void drawText(const KRTextResource* resource, const KRVec2i& pos) override;
    void getStringSize(KRPixSize& out, const KRStringW&) override;
    void getStringSize(KRPixSize& out, const KRStringC&) override;

    bool blitsWithDrawPixels() const { return m_blitWithDrawPixels; }
    void setBlitWithDrawPixels(bool drawPixels) { m_blitWithDrawPixels = drawPixels; }
    // The height of the view recorded by the last enter2DMode.
    float getViewHeight2D() const { return m_viewHeight2D; }

protected:
    float m_viewHeight2D = 0;
    bool m_blitWithDrawPixels = false;
    bool m_in2DMode = false;

private:
    // One image operation: the part src of the image at pos, size pixels
    // large, from the cache's OpenGL objects when cache is given; a
    // temporary texture is smoothed (linear filtering) when asked.
    void blit(const KRImage& img, const KRImagePaintCache* cache, const KRPixRect& src, const KRVec2i& pos,
              const KRPixSize& size, bool smoothed);
    void drawTexturedQuad(const KRImage& img, const KRImagePaintCache* cache, const KRPixRect& src,
                          const KRVec2i& sysWinPos, const KRPixSize& size, bool smoothed);
    void transferPixels(const KRImage& img, const KRImagePaintCache* cache, const KRPixRect& src,
                        const KRVec2i& sysWinPos, const KRPixSize& size);
    void sendColor(const KRColor4ub& c) const;
    // The vertex of the centre of the system-window pixel (x, y): slanted
    // lines and outlines.
    void sendVertex(int x, int y) const;
    // The vertex of the top-left corner of the system-window pixel (x, y):
    // filled and textured quads, whose edges then lie between pixels, so
    // that they cover the same pixels whatever the rasteriser's rule for
    // edges through pixel centres, and texels are sampled at their centres.
    void sendCorner(int x, int y) const;
};
