#pragma once

#include "framework/app/KRImage.h"

// How OpenGL reads the pixels of a KRImage packing: the pixel format of
// transfers and texture uploads, and the texture's component count (the
// values are OpenGL enumerants; this header stays free of OpenGL's headers).
// Only the packings whose pixel layout OpenGL knows have one: an image of
// another packing (the raw ones) is not handed to OpenGL at all, since any
// format it were sent as could read past its pixels.
struct KRGLImageFormat {
    unsigned int format = 0;
    int components = 0;

    // False for the packings OpenGL is not given.
    static bool ofPacking(_KRImagePacking packing, KRGLImageFormat& out);
    // The image has pixels of a packing OpenGL reads.
    static bool isDrawable(const KRImage& image);
};
