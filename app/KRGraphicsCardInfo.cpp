/*
 * Asks the OpenGL driver for its identification texts through a throwaway context; a step that
 * fails returns the result still empty.
 */
#include "app/KRGraphicsCardInfo.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

KRStringC glText(QOpenGLFunctions& gl, GLenum name) {
    const GLubyte* text = gl.glGetString(name);
    return text ? KRStringC(reinterpret_cast<const char*>(text)) : KRStringC();
}

}  // namespace

KRGraphicsCardInfo KRGraphicsCardInfo::read() {
    KRGraphicsCardInfo info;
    // The cast also fails for a null or a non-GUI application object.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return info;
    }
    QOpenGLContext context;
    if (!context.create()) {
        return info;
    }
    QOffscreenSurface surface;
    // The surface takes the context's format, because makeCurrent needs the two to be compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        return info;
    }
    QOpenGLFunctions* gl = context.functions();
    info.vendor = glText(*gl, GL_VENDOR);
    info.renderer = glText(*gl, GL_RENDERER);
    info.version = glText(*gl, GL_VERSION);
    info.shadingLanguageVersion = glText(*gl, GL_SHADING_LANGUAGE_VERSION);
    // Released by hand, as the surface is destroyed before the context.
    context.doneCurrent();
    return info;
}
