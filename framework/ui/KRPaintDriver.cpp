#include "framework/ui/KRPaintDriver.h"

#include "framework/app/KRTextResource.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringServer.h"
#include "framework/ui/KRImagePaintCache.h"

#include <QFont>
#include <QFontMetrics>

KR_TYPED_DEFINE(KRPaintDriver, KRTyped);

namespace {

constexpr int kMultiLinePitch = 20;

// A rectangle of the same size moved by offset; an empty one gets size 0.
KRPixRect moved(const KRPixRect& r, const KRVec2i& offset) {
    KRPixRect out;
    if (r.m_isEmpty) {
        out.m_xMin = out.m_xMax = r.m_xMin + offset.x;
        out.m_yMin = out.m_yMax = r.m_yMin + offset.y;
        return out;
    }
    out.m_isEmpty = false;
    out.m_xMin = r.m_xMin + offset.x;
    out.m_yMin = r.m_yMin + offset.y;
    out.m_xMax = r.m_xMax + offset.x;
    out.m_yMax = r.m_yMax + offset.y;
    return out;
}

KRVec2i origin(const KRPixRect& r) { return KRVec2i(r.m_xMin, r.m_yMin); }

}  // namespace

KRPaintDriver::KRPaintDriver(const KRPaintDriver& other)
    : KRTyped(other),
      imageColor(other.imageColor),
      m_rectRelativeToDC(other.m_rectRelativeToDC),
      m_color(other.m_color),
      m_isGLDriver(other.m_isGLDriver) {}

void KRPaintDriver::drawImage(const KRImagePaintCache& cache, const KRVec2i& pos) {
    if (const KRImage* image = cache.getImage()) {
        drawImage(*image, pos);
    }
}

void KRPaintDriver::drawTileImage(const KRImagePaintCache& cache, const KRVec2i& pos, const KRPixSize& size) {
    if (const KRImage* image = cache.getImage()) {
        drawTileImage(*image, pos, size);
    }
}

void KRPaintDriver::drawTileSubImage(const KRImagePaintCache& cache, const KRPixRect& src, const KRVec2i& pos,
                                     const KRPixSize& size) {
    if (const KRImage* image = cache.getImage()) {
        drawTileSubImage(*image, src, pos, size);
    }
}

void KRPaintDriver::drawText(const KRTextResource* resource, const KRVec2i& pos) {
    if (resource) {
        drawText(resource->getText(), pos);
    }
}

void KRPaintDriver::drawMultiLineText(const KRStringW& text, const KRVec2i& pos) {
    KRArray<KRStringW> lines;
    KRStringServer::splitMultiLine(lines, text);
    // splitMultiLine drops an empty last part; a text ending with a line
    // break still draws its empty last line.
    if (!text.empty() && text.back() == '\n') {
        lines.push_back(KRStringW());
    }
    for (long long i = 0; i < lines.size(); ++i) {
        drawText(lines[i], KRVec2i(pos.x, pos.y + kMultiLinePitch * static_cast<int>(i)));
    }
}

void KRPaintDriver::drawMultiLineText(const KRStringC& text, const KRVec2i& pos) {
    drawMultiLineText(KRStringW(text), pos);
}

void KRPaintDriver::getStringSize(KRPixSize& out, const KRTextResource* resource) {
    if (resource) {
        getStringSize(out, resource->getText());
    }
}

void KRPaintDriver::setClip(const KRPixRect& rect) { setClipSysWin(moved(rect, origin(m_rectRelativeToDC))); }

void KRPaintDriver::setClipSysWin(const KRPixRect& rect) {
    m_curClipSysWin = rect;
    m_clipEnabled = true;
}

void KRPaintDriver::removeClip() {
    m_clipEnabled = false;
    m_curClipSysWin.m_isEmpty = true;
}

void KRPaintDriver::setColor(const KRColor3ub& color) { m_color = KRColor4ub(color.r, color.g, color.b, m_color.a); }

KRPixRect KRPaintDriver::modifyRectRelativeToDcForChild(const KRVec2i& childPos, const KRPixSize& childSize) {
    const KRPixRect previous = m_rectRelativeToDC;
    m_rectRelativeToDC.m_xMin += childPos.x;
    m_rectRelativeToDC.m_yMin += childPos.y;
    m_rectRelativeToDC.m_xMax = m_rectRelativeToDC.m_xMin + childSize.width;
    m_rectRelativeToDC.m_yMax = m_rectRelativeToDC.m_yMin + childSize.height;
    m_rectRelativeToDC.m_isEmpty = m_rectRelativeToDC.m_xMax <= m_rectRelativeToDC.m_xMin ||
                                   m_rectRelativeToDC.m_yMax <= m_rectRelativeToDC.m_yMin;
    return previous;
}

KRPixRect KRPaintDriver::getCurClip() const {
    KRPixRect out;
    out.m_isEmpty = false;
    out.m_xMin = m_curClipSysWin.m_xMin - m_rectRelativeToDC.m_xMin;
    out.m_yMin = m_curClipSysWin.m_yMin - m_rectRelativeToDC.m_yMin;
    out.m_xMax = m_curClipSysWin.m_xMax - m_rectRelativeToDC.m_xMin;
    out.m_yMax = m_curClipSysWin.m_yMax - m_rectRelativeToDC.m_yMin;
    return out;
}

KRVec2i KRPaintDriver::componentToSysWin(const KRVec2i& p) const { return p + origin(m_rectRelativeToDC); }

KRPixRect KRPaintDriver::componentToSysWin(const KRPixRect& r) const { return moved(r, origin(m_rectRelativeToDC)); }

KRVec2i KRPaintDriver::sysWinToComponent(const KRVec2i& p) const { return p - origin(m_rectRelativeToDC); }

KRPixRect KRPaintDriver::sysWinToComponent(const KRPixRect& r) const { return moved(r, -origin(m_rectRelativeToDC)); }

void KRPaintDriver::updateCurFontBaseLineOffset() {
    if (QFont* font = getQFont()) {
        m_curFontBaseLineOffset = QFontMetrics(*font).ascent();
    }
}
