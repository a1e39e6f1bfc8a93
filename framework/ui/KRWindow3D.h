#pragma once

#include "KRUIComponent.h"

// A UI component that shows OpenGL content in a platform window of its own.
// It carries the render-context id of its peer's OpenGL context while that
// context exists (-1 otherwise): the peer calls onGLContextCreated when it
// has made its OpenGL widget and onGLContextDeleted when the widget goes.
class KRWindow3D : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    // No context yet; the component is flagged as drawn with OpenGL.
    KRWindow3D();
    // Without render-context id: an id names one context, which has one
    // window (the copy has no peer).
    KRWindow3D(const KRWindow3D& other);
    KRWindow3D& operator=(const KRWindow3D&) = delete;
    // Gives its id back; the 3D-window manager forgets it (main window,
    // current context).
    ~KRWindow3D() override;

    int getRenderContextId() const { return m_renderContextId; }
    // A new id from the 3D-window manager.
    void onGLContextCreated();
    // Gives the id back (nothing without one).
    void onGLContextDeleted();

private:
    int m_renderContextId = -1;
};
