/*
 * Turns framework drawing calls into QPainter calls, with images, lines, rectangles and text
 * shifted from component to window coordinates by componentToSysWin first. Pen, brush, font and
 * clip live in the painter, while the fill colour is m_color in the base driver, so a colour
 * change has to reach both. A painter must be set before drawing, since m_painter is dereferenced
 * directly. Saved fonts are heap copies that this driver owns until they are popped or it is
 * destroyed.
 */
#include "framework/ui/KRPaintDriver_Qt.h"

#include "framework/app/KRImage.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRImagePaintCache.h"
#include "framework/ui/KRQtServer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

QPoint toQt(const KRVec2i& p) { return QPoint(p.x, p.y); }

QColor toQt(const KRColor4ub& c) { return QColor(c.r, c.g, c.b, c.a); }

QRect targetRect(const KRVec2i& sysWinPos, const KRPixSize& size) {
    return QRect(sysWinPos.x, sysWinPos.y, size.width, size.height);
}

}  // namespace

KRPaintDriver_Qt::~KRPaintDriver_Qt() {
    for (QFont* font : m_fontStack) {
        delete font;
    }
}

void KRPaintDriver_Qt::eraseBackGround(const KRColor4ub& c) {
    const KRColor4ub previous = m_color;
    // fillRectangle takes its colour from m_color, so the erase colour is lent to it and the old
    // one put back afterwards. Assigning the field instead of calling setColor leaves the
    // painter's pen alone. With m_xMin 20 and m_xMax 120 the fill is 100 pixels wide, starting at
    // the component's own origin.
    m_color = c;
    fillRectangle(KRVec2i(0, 0), KRPixSize(m_rectRelativeToDC.m_xMax - m_rectRelativeToDC.m_xMin,
                                           m_rectRelativeToDC.m_yMax - m_rectRelativeToDC.m_yMin));
    m_color = previous;
}

void KRPaintDriver_Qt::drawImage(const KRImage& img, const KRVec2i& pos) {
    // Must outlive image: for RGBA and BGR sources the QImage refers to the pixels held here
    // instead of owning a copy.
    KRImage converted;
    const QImage image = KRQtServer::kr2qtImg(img, converted);
    if (!image.isNull()) {
        m_painter->drawImage(toQt(componentToSysWin(pos)), image);
    }
}

void KRPaintDriver_Qt::drawTileImage(const KRImage& img, const KRVec2i& pos, const KRPixSize& size) {
    KRImage converted;
    const QImage image = KRQtServer::kr2qtImg(img, converted);
    if (!image.isNull()) {
        // The whole image is scaled to the target rather than repeated: a 16x16 image drawn at
        // size 64x32 is stretched four times across and twice down.
        m_painter->drawImage(targetRect(componentToSysWin(pos), size), image, image.rect());
    }
}

void KRPaintDriver_Qt::drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) {
    if (const QPixmap* pixmap = cache.getQtPixmap()) {
        m_painter->drawPixmap(toQt(componentToSysWin(pos)), *pixmap);
    }
}

void KRPaintDriver_Qt::drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) {
    if (const QPixmap* pixmap = cache.getQtPixmap()) {
        m_painter->drawPixmap(targetRect(componentToSysWin(pos), size), *pixmap, pixmap->rect());
    }
}

void KRPaintDriver_Qt::drawLine(const KRVec2i& a, const KRVec2i& b) {
    m_painter->drawLine(toQt(componentToSysWin(a)), toQt(componentToSysWin(b)));
}

void KRPaintDriver_Qt::drawRectangle(const KRVec2i& pos, const KRPixSize& size) {
    // A one-pixel pen outlines one pixel beyond the rectangle's width, so the
    // corners pos and pos + size - 2 cover exactly size pixels.
    const KRVec2i p = componentToSysWin(pos);
    // fillPolygon leaves its brush on the painter, and drawRect would fill the inside with it.
    m_painter->setBrush(Qt::NoBrush);
    // QRect's two-point constructor takes inclusive corners. With p.x 5 and width 10 the corners
    // are 5 and 13, and the outline covers columns 5 to 14.
    m_painter->drawRect(QRect(toQt(p), QPoint(p.x + size.width - 2, p.y + size.height - 2)));
}

void KRPaintDriver_Qt::fillRectangle(const KRVec2i& pos, const KRPixSize& size) {
    m_painter->fillRect(targetRect(componentToSysWin(pos), size), toQt(m_color));
}

void KRPaintDriver_Qt::drawPolyline(const KRArray<KRVec2i>& points) {
    QPolygon polyline;
    polyline.reserve(static_cast<int>(points.size()));
    for (const KRVec2i& p : points) {
        polyline.append(toQt(componentToSysWin(p)));
    }
    // A line needs two points, so a single one is drawn as a dot; an empty array falls through to
    // drawPolyline and draws nothing.
    if (polyline.size() == 1) {
        m_painter->drawPoint(polyline[0]);
    } else {
        m_painter->drawPolyline(polyline);
    }
}

void KRPaintDriver_Qt::fillPolygon(const KRArray<KRVec2i>& points) {
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const KRVec2i& p : points) {
        polygon.append(toQt(p));
    }
    m_painter->setBrush(QBrush(toQt(m_color)));
    m_painter->drawPolygon(polygon, Qt::OddEvenFill);
}

void KRPaintDriver_Qt::drawText(const KRStringW& text, const KRVec2i& pos) {
    const KRVec2i p = componentToSysWin(pos);
    // QPainter expects the baseline here, so the ascent is added to the top: a top of 10 and an
    // ascent of 12 give 22.
    m_painter->drawText(p.x, p.y + m_painter->fontMetrics().ascent(), krToQString(text));
}

void KRPaintDriver_Qt::drawText(const KRStringC& text, const KRVec2i& pos) { drawText(KRStringW(text), pos); }

void KRPaintDriver_Qt::setFont(const KRFont& font) {
    m_painter->setFont(font.getQFont());
    updateCurFontBaseLineOffset();
}

void KRPaintDriver_Qt::pushCurFont() { m_fontStack.push_back(new QFont(m_painter->font())); }

void KRPaintDriver_Qt::popCurFont() {
    // A pop without a matching push leaves the current font in place.
    if (m_fontStack.empty()) {
        return;
    }
    QFont* font = m_fontStack.back();
    m_fontStack.pop_back();
    // The painter keeps its own copy of the font, so the saved one can be deleted right after.
    m_painter->setFont(*font);
    delete font;
    updateCurFontBaseLineOffset();
}

// Points at the painter's own font object, so the caller must not delete it.
QFont* KRPaintDriver_Qt::getQFont() { return const_cast<QFont*>(&m_painter->font()); }

void KRPaintDriver_Qt::getStringSize(KRPixSize& out, const KRStringW& text) {
    const QRect r = m_painter->fontMetrics().boundingRect(krToQString(text));
    out = KRPixSize(r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

void KRPaintDriver_Qt::getStringSize(KRPixSize& out, const KRStringC& text) { getStringSize(out, KRStringW(text)); }

void KRPaintDriver_Qt::setClipSysWin(const KRPixRect& r) {
    KRPaintDriver::setClipSysWin(r);
    // Qt's right and bottom are inclusive; the clip's max corner is not part
    // of it (min + size), so the painter gets one pixel less each way.
    QRect clip;
    // For an empty rectangle clip stays a null QRect while clipping is still switched on, so it is
    // not treated as having no clip. Otherwise, m_xMin 10 and m_xMax 30 become left 10 and right
    // 29, which is 20 columns.
    if (!r.m_isEmpty) {
        KRQtServer::kr2qtRect(clip, r);
        clip.adjust(0, 0, -1, -1);
    }
    m_painter->setClipping(true);
    m_painter->setClipRect(clip, Qt::ReplaceClip);
}

void KRPaintDriver_Qt::removeClip() {
    KRPaintDriver::removeClip();
    m_painter->setClipping(false);
}

void KRPaintDriver_Qt::setColor(const KRColor4ub& c) {
    m_painter->setPen(toQt(c));
    KRPaintDriver::setColor(c);
}

void KRPaintDriver_Qt::setColor(const KRColor3ub& c) {
    m_painter->setPen(QColor(c.r, c.g, c.b));
    KRPaintDriver::setColor(c);
}
