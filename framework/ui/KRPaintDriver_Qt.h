#pragma once

#include "framework/core/KRArray.h"
#include "framework/ui/KRPaintDriver.h"

class QPainter;

// The paint driver of ordinary Qt widgets: draws with the QPainter of one
// paint event, opened by the native peer on its widget with the default font
// set. Lines, outlines and text use the painter's pen, which only setColor
// changes; fills take their colour from getColor() at the time of the fill.
// Text positions are the top-left of the line: the ascent of the painter's
// font reaches the baseline. Sub-images are not drawn.
class KRPaintDriver_Qt : public KRPaintDriver {
public:
    KRPaintDriver_Qt() { m_fontStack.reserve(2); }
    // On that painter (not owned; it outlives the driver).
    explicit KRPaintDriver_Qt(QPainter* painter) : KRPaintDriver_Qt() { m_painter = painter; }
    KRPaintDriver_Qt(const KRPaintDriver_Qt&) = delete;
    KRPaintDriver_Qt& operator=(const KRPaintDriver_Qt&) = delete;
    // Frees the fonts still pushed.
    ~KRPaintDriver_Qt() override;

    void setPainter(QPainter* painter) { m_painter = painter; }
    QPainter* getPainter() const { return m_painter; }

    using KRPaintDriver::drawText;
    using KRPaintDriver::getStringSize;

    void eraseBackGround(const KRColor4ub& c) override;
    void drawImage(const KRImage& img, const KRVec2i& pos) override;
    void drawTileImage(const KRImage& img, const KRVec2i& pos, const KRPixSize& size) override;
    void drawTileSubImage(const KRImage&, const KRPixRect&, const KRVec2i&, const KRPixSize&) override {}
    void drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) override;
    void drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) override;
    void drawTileSubImage(const KRImagePaintCache&, const KRPixRect&, const KRVec2i&, const KRPixSize&) override {}
    void drawLine(const KRVec2i& a, const KRVec2i& b) override;
    void drawRectangle(const KRVec2i& pos, const KRPixSize& size) override;
    void fillRectangle(const KRVec2i& pos, const KRPixSize& size) override;
    // The pen's one-pixel line through the points, both ends covered.
    void drawPolyline(const KRArray<KRVec2i>& points) override;
    // Odd-even rule; the brush stays set afterwards and the pen draws the
    // outline.
    void fillPolygon(const KRArray<KRVec2i>& points) override;
    void drawText(const KRStringW& text, const KRVec2i& pos) override;
    void drawText(const KRStringC& text, const KRVec2i& pos) override;
    void setFont(const KRFont& font) override;
    void pushCurFont() override;
    void popCurFont() override;
    // The painter's font, to read: change it through setFont.
    QFont* getQFont() override;
    // The text's bounding rectangle in the painter's font, corners inclusive.
    void getStringSize(KRPixSize& out, const KRStringW& text) override;
    void getStringSize(KRPixSize& out, const KRStringC& text) override;
    // The painter clips to exactly the pixels of the rectangle (max corner
    // excluded, as the paint recursion builds it).
    void setClipSysWin(const KRPixRect& r) override;
    void removeClip() override;
    void setColor(const KRColor4ub& c) override;
    // Pen in that colour, opaque; getColor() keeps its alpha for the fills.
    void setColor(const KRColor3ub& c) override;

private:
    QPainter* m_painter = nullptr;
    KRArray<QFont*> m_fontStack;
};
