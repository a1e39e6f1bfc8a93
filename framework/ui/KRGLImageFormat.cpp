/*
 * Translates an image packing into the format and component count OpenGL expects, and uses that
 * same table to decide whether an image can be drawn.
 */
#include "framework/ui/KRGLImageFormat.h"

#include <GL/glew.h>

bool KRGLImageFormat::ofPacking(_KRImagePacking packing, KRGLImageFormat& out) {
    switch (packing) {
        case KRImagePacking_RGBA:
            out = {GL_RGBA, 4};
            return true;
        case KRImagePacking_RGB:
            out = {GL_RGB, 3};
            return true;
        case KRImagePacking_BGRA:
            out = {GL_BGRA, 4};
            return true;
        case KRImagePacking_BGR:
            out = {GL_BGR, 3};
            return true;
        case KRImagePacking_Grey:
            out = {GL_LUMINANCE, 1};
            return true;
        default:
            // The caller's struct is left untouched here, so check the result before using it.
            return false;
    }
}

bool KRGLImageFormat::isDrawable(const KRImage& image) {
    KRGLImageFormat format;
    // Only the yes or no matters; the looked-up format is dropped.
    return image.hasPixels() && ofPacking(image.getPacking(), format);
}
