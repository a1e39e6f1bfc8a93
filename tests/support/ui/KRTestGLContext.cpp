/*
 * Makes an offscreen OpenGL context current step by step; the first step that fails leaves its
 * reason in the string that ok() and why() read.
 */
#include "KRTestGLContext.h"

#include "KRUITestEnv.h"
#include "framework/ui/KRGLBufferMgr.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cstdlib>

KRTestGLContext::KRTestGLContext() {
    if (std::getenv("DISPLAY") == nullptr) {
        m_why = "no X display (run under xvfb-run)";
        return;
    }
    ensureQtApplication();
    m_context = std::make_unique<QOpenGLContext>();
    if (!m_context->create()) {
        m_why = "the platform made no OpenGL context";
        return;
    }
    m_surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the created context's actual format, since makeCurrent() needs the two to
    // be compatible.
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_context->makeCurrent(m_surface.get())) {
        m_why = "the OpenGL context could not be made current";
        return;
    }
    // GLEW is a GLX build: a context of another kind gives no entry points.
    if (!KRGLBufferMgr::initExtensionLoader()) {
        m_why = "the OpenGL extension loader found no GLX context";
    }
}

KRTestGLContext::~KRTestGLContext() {
    if (m_context && m_surface) {
        // The context is released while its surface still exists; the members then go in reverse
        // order, context before surface.
        m_context->doneCurrent();
    }
}
