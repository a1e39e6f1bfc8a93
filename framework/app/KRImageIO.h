#pragma once

#include "framework/app/KRImage.h"
#include "framework/core/KRStringW.h"

// Image file types, chosen from a file's extension.
enum _KRImageFileType : int {
    KRImageFileType_Unknown = 0,
    KRImageFileType_JPEG = 1,
    KRImageFileType_PNG = 3,
    KRImageFileType_BMP = 5,
    KRImageFileType_TGA = 6,
    KRImageFileType_TIFF = 8,
    KRImageFileType_GIF = 9
};

// Image file services. This build has no image reader or writer: textures
// and image resources keep the images their callers give them.
class KRImageIO {
public:
    KRImageIO() = delete;

    // The type named by the path's extension (ASCII letter case ignored):
    // "jpg" and "jpeg" JPEG, "tga" TGA, "png" PNG, "bmp" BMP, "tif" and
    // "tiff" TIFF, "gif" GIF; any other ending gives KRImageFileType_Unknown.
    static _KRImageFileType getFileTypeFromExtension(const KRStringW& path);

    // Engine build: reads no file and leaves the image untouched; answers
    // true for a type other than Unknown, with Unknown whether the path's
    // extension names a known type.
    // Desktop build: with Unknown the type comes from the extension (none of
    // the known ones: false, no file read); JPEG, TIFF and GIF first make
    // sure the platform's decoder plug-in is loaded; the file is decoded by
    // the platform (format detected from the content) into an RGBA image.
    // False when it cannot be read; the image is then untouched.
    static bool loadImage(const KRStringW& path, KRImage& image, _KRImageFileType type);

    // Writes nothing and answers false.
    static bool saveImage(const KRStringW& path, const KRImage& image, _KRImageFileType type);
};
