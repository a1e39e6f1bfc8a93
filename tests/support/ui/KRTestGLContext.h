#pragma once

#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;

// An OpenGL context made current for a test, with the extension loader
// initialised. The display-less platform gives one only over an X display
// with GLX (scripts/test runs the tests under Xvfb with Mesa's software
// renderer); without one, ok() is false and why() says what was missing, so
// the test skips instead of failing.
class KRTestGLContext {
public:
    KRTestGLContext();
    ~KRTestGLContext();
    KRTestGLContext(const KRTestGLContext&) = delete;
    KRTestGLContext& operator=(const KRTestGLContext&) = delete;

    bool ok() const { return m_why.empty(); }
    const std::string& why() const { return m_why; }

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::string m_why;
};

// In a test body: skips the test with the reason when no context is had.
#define KR_REQUIRE_GL_CONTEXT(gl)                          \
    KRTestGLContext gl;                                    \
    if (!gl.ok()) {                                        \
        GTEST_SKIP() << "no OpenGL context: " << gl.why(); \
    }                                                      \
    static_assert(true, "")
