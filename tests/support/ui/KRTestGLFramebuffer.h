#pragma once

#include "framework/math/KRColor4ub.h"

#include <vector>

// An offscreen colour and depth buffer of the given size, bound as the draw
// and read target for as long as it lives, with the viewport on it; the
// current context's extension loader must be initialised (KRTestGLContext).
// pixel() reads back in the UI's convention: (0, 0) is the top-left pixel.
class KRTestGLFramebuffer {
public:
    KRTestGLFramebuffer(int width, int height);
    ~KRTestGLFramebuffer();
    KRTestGLFramebuffer(const KRTestGLFramebuffer&) = delete;
    KRTestGLFramebuffer& operator=(const KRTestGLFramebuffer&) = delete;

    bool ok() const { return m_ok; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Clears to the colour (and the depth to 1).
    void clear(const KRColor4ub& color);
    // Reads the whole buffer; pixel() then answers from that copy.
    void readBack();
    KRColor4ub pixel(int x, int y) const;

private:
    int m_width;
    int m_height;
    bool m_ok = false;
    unsigned int m_framebuffer = 0;
    unsigned int m_colorBuffer = 0;
    unsigned int m_depthBuffer = 0;
    std::vector<unsigned char> m_pixels;
};
