/*
 * Builds a framebuffer object from a colour and a depth renderbuffer, so a test can draw, copy the
 * result to memory and check single pixels. The order is clear(), drawing, readBack(), then
 * pixel(), which sees nothing drawn after the last copy.
 */
#include "KRTestGLFramebuffer.h"

#include <GL/glew.h>

KRTestGLFramebuffer::KRTestGLFramebuffer(int width, int height) : m_width(width), m_height(height) {
    // Without a loaded extension the entry points are null; returning here keeps ok() false and
    // the framebuffer name 0, for which the destructor makes no GL call.
    if (glGenFramebuffers == nullptr || glGenRenderbuffers == nullptr) {
        return;
    }
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glGenRenderbuffers(1, &m_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    glGenRenderbuffers(1, &m_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
    m_ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
}

KRTestGLFramebuffer::~KRTestGLFramebuffer() {
    if (m_framebuffer == 0) {
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &m_colorBuffer);
    glDeleteRenderbuffers(1, &m_depthBuffer);
    glDeleteFramebuffers(1, &m_framebuffer);
}

void KRTestGLFramebuffer::clear(const KRColor4ub& color) {
    glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void KRTestGLFramebuffer::readBack() {
    m_pixels.assign(static_cast<size_t>(m_width) * m_height * 4, 0);
    glFinish();
    // Rows must lie without padding for the offset computed in pixel().
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
}

KRColor4ub KRTestGLFramebuffer::pixel(int x, int y) const {
    // OpenGL's rows run bottom up, so y is flipped: in a 10 by 4 buffer, pixel (2, 0) is in row 3,
    // at byte (3 * 10 + 2) * 4 = 128. Needs an earlier readBack(), and x and y inside the buffer.
    const size_t at = (static_cast<size_t>(m_height - 1 - y) * m_width + x) * 4;
    return KRColor4ub(m_pixels[at], m_pixels[at + 1], m_pixels[at + 2], m_pixels[at + 3]);
}
