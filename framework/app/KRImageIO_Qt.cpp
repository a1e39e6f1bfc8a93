// The desktop build reads images through the platform's decoders.
#if LOFTAN_DESKTOP

#include "framework/app/KRImageIO.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRImage.h"
#include "framework/core/KRStringW_Qt.h"

#include <QImage>

#include <cstring>

namespace {

void ensureDecoder(_KRImageFileType type) {
    // Only these three types ask for a plug-in; with PNG, BMP or TGA nothing is requested.
    if (type == KRImageFileType_JPEG) {
        KRApplication::needJpegPluginLoaded();
    } else if (type == KRImageFileType_TIFF) {
        KRApplication::needTiffPluginLoaded();
    } else if (type == KRImageFileType_GIF) {
        KRApplication::needGifPluginLoaded();
    }
}

void copyToImage(const QImage& decoded, KRImage& image) {
    // Converting first fixes four bytes per pixel in the order of KRImagePacking_RGBA, whatever
    // format the decoder gave.
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    image.init(KRPixSize(rgba.width(), rgba.height()), KRImagePacking_RGBA);
    const size_t rowBytes = static_cast<size_t>(rgba.width()) * 4;
    for (int y = 0; y < rgba.height(); ++y) {
        // The target rows are packed, so row 2 of an image 10 pixels wide starts at byte 2 x 40 =
        // 80.
        std::memcpy(image.getPixels() + rowBytes * static_cast<size_t>(y), rgba.constScanLine(y), rowBytes);
    }
}

}  // namespace

bool KRImageIO::loadImage(const KRStringW& path, KRImage& image, _KRImageFileType type) {
    if (type == KRImageFileType_Unknown) {
        type = getFileTypeFromExtension(path);
    }
    if (type == KRImageFileType_Unknown) {
        return false;
    }
    ensureDecoder(type);
    // Decoding into a local keeps the caller's image unchanged when the load fails.
    QImage decoded;
    if (!decoded.load(krToQString(path)) || decoded.isNull()) {
        return false;
    }
    copyToImage(decoded, image);
    return true;
}

#endif
