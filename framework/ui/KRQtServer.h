#pragma once

// Conversions between the framework's images and rectangles and Qt's, for
// the Qt paint back ends and the image paint cache. Static only.

#include <QImage>
#include <QRect>

class KRImage;
class KRPixRect;

class KRQtServer {
public:
    KRQtServer() = delete;

    // A platform image over the pixels of img, without copying where Qt reads
    // the packing directly: BGRA as 32-bit ARGB, RGB as 24-bit RGB, each row
    // width x depth bytes. RGBA and BGR are converted into tmp first (as BGRA
    // and RGB). img (or tmp) must outlive the result, which never writes to
    // them. Any other packing, or an image without pixels: a null image.
    static QImage kr2qtImg(const KRImage& img, KRImage& tmp);
    // dst from a platform image: 32-bit RGB and ARGB as BGRA, 24-bit RGB as
    // RGB; any other format through 32-bit ARGB. Mode 2 borrows the platform
    // image's pixels (not owned by dst; src must outlive it) where their rows
    // are packed, other modes copy. Mode 1 and a null image are refused: false,
    // dst untouched.
    static bool qt2krImg(KRImage& dst, QImage& src, int mode);
    // The four corners as they are; the empty flag is not carried.
    static void kr2qtRect(QRect& out, const KRPixRect& r);
    // The four corners; the empty flag of out stays as it was.
    static void qt2krRect(KRPixRect& out, const QRect& r);
};
