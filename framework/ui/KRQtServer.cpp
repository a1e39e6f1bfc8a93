/*
 * Converts images and rectangles between the framework and Qt, copying pixels only where the
 * layouts differ or the caller asks for it. Channel order and row length decide this: framework
 * rows are packed, while Qt may pad its own to 4 bytes. Where pixels are shared, the source has to
 * outlive the result.
 */
#include "framework/ui/KRQtServer.h"

#include "framework/app/KRImage.h"
#include "framework/app/KRPixRect.h"

#include <cstring>

namespace {

QImage wrap(const KRImage& img, QImage::Format format) {
    if (!img.hasPixels()) {
        return QImage();
    }
    // KRImage rows are packed; Qt assumes rows padded to 4 bytes unless told.
    return QImage(img.getPixels(), img.getWidth(), img.getHeight(), img.getWidth() * img.getDepth(), format);
}

// Copies the platform image's rows (padded to 4 bytes by Qt) into dst's
// packed rows.
void copyRows(KRImage& dst, const QImage& src, _KRImagePacking packing) {
    dst.init(KRPixSize(src.width(), src.height()), packing);
    if (!dst.hasPixels()) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(src.width()) * dst.getDepth();
    for (int y = 0; y < src.height(); ++y) {
        std::memcpy(dst.getPixels() + rowBytes * y, src.constScanLine(y), rowBytes);
    }
}

}  // namespace

QImage KRQtServer::kr2qtImg(const KRImage& img, KRImage& tmp) {
    switch (img.getPacking()) {
        case KRImagePacking_BGRA:
            return wrap(img, QImage::Format_ARGB32);
        case KRImagePacking_RGBA:
            img.convertPacking(tmp, KRImagePacking_BGRA);
            return wrap(tmp, QImage::Format_ARGB32);
        case KRImagePacking_RGB:
            return wrap(img, QImage::Format_RGB888);
        case KRImagePacking_BGR:
            img.convertPacking(tmp, KRImagePacking_RGB);
            return wrap(tmp, QImage::Format_RGB888);
        default:
            return QImage();
    }
}

bool KRQtServer::qt2krImg(KRImage& dst, QImage& src, int mode) {
    // A null image has no format to read: converting it would give another.
    if (mode == 1 || src.isNull()) {
        return false;
    }
    _KRImagePacking packing;
    switch (src.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            packing = KRImagePacking_BGRA;
            break;
        case QImage::Format_RGB888:
            packing = KRImagePacking_RGB;
            break;
        default: {
            // The recursion ends after one step, since ARGB32 has a case of its own. Mode 0 forces
            // a copy because argb is local, and borrowed pixels would dangle on return.
            QImage argb = src.convertToFormat(QImage::Format_ARGB32);
            return qt2krImg(dst, argb, 0);
        }
    }
    const KRPixSize size(src.width(), src.height());
    // In RGB888 a row 4 pixels wide takes 12 bytes in both layouts, but one of 5 takes 15 bytes
    // packed and 16 in a padded Qt row, so it is copied row by row even in mode 2.
    const bool packedRows = src.bytesPerLine() == src.width() * KRImage::getDepthFromPacking(packing);
    if (!packedRows) {
        copyRows(dst, src, packing);
        return true;
    }
    if (mode == 2) {
        // bits() detaches src from other QImages sharing its data, so the borrowed buffer is src's
        // own.
        dst.setPixels(src.bits(), size, packing, true);
    } else {
        dst.copyPixels(src.constBits(), size, packing);
    }
    return true;
}

// QRect counts its right and bottom edges as inside: 10 to 30 becomes 21 columns, which is why
// setClipSysWin takes one off.
void KRQtServer::kr2qtRect(QRect& out, const KRPixRect& r) { out.setCoords(r.m_xMin, r.m_yMin, r.m_xMax, r.m_yMax); }

void KRQtServer::qt2krRect(KRPixRect& out, const QRect& r) {
    out.m_xMin = r.left();
    out.m_yMin = r.top();
    out.m_xMax = r.right();
    out.m_yMax = r.bottom();
}
