/*
 * Maps a path's ending to an image type through one table, and supplies the save for both builds
 * and the load for the build without a decoder. That load only answers whether a type is known,
 * given or found from the path.
 */
#include "framework/app/KRImageIO.h"

#include "framework/core/KRDiskServer.h"

namespace {

struct ExtensionType {
    const char* extension;
    _KRImageFileType type;
};

// In the order in which the endings are tried.
const ExtensionType kExtensionTypes[] = {
    {"jpg", KRImageFileType_JPEG},  {"jpeg", KRImageFileType_JPEG}, {"tga", KRImageFileType_TGA},
    {"png", KRImageFileType_PNG},   {"bmp", KRImageFileType_BMP},   {"tif", KRImageFileType_TIFF},
    {"tiff", KRImageFileType_TIFF}, {"gif", KRImageFileType_GIF},
};

}  // namespace

_KRImageFileType KRImageIO::getFileTypeFromExtension(const KRStringW& path) {
    for (const ExtensionType& entry : kExtensionTypes) {
        if (KRDiskServer::fileNameHasExtension(path, KRStringC(entry.extension))) {
            return entry.type;
        }
    }
    return KRImageFileType_Unknown;
}

#if !LOFTAN_DESKTOP
// A given type wins over the path: with PNG passed, even a path with no known ending answers true.
bool KRImageIO::loadImage(const KRStringW& path, KRImage&, _KRImageFileType type) {
    if (type != KRImageFileType_Unknown) {
        return true;
    }
    return getFileTypeFromExtension(path) != KRImageFileType_Unknown;
}
#endif

bool KRImageIO::saveImage(const KRStringW&, const KRImage&, _KRImageFileType) { return false; }
