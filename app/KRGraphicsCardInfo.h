#pragma once

#include "framework/core/KRStringC.h"

// What the OpenGL driver says of itself. The program draws no 3D window it
// could ask, so a context is made for the question (an offscreen surface,
// the platform's default format) and dropped again. Every text is empty when
// the platform gives no OpenGL context (no GUI application, a platform
// without OpenGL).
struct KRGraphicsCardInfo {
    KRStringC vendor;
    KRStringC renderer;
    KRStringC version;
    KRStringC shadingLanguageVersion;

    static KRGraphicsCardInfo read();
};
