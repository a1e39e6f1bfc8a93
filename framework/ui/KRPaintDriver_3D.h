#pragma once

#include "framework/ui/KRPaintDriver.h"

#include <functional>

class KRWindow3D;

// The paint driver of an OpenGL view (a 3D window): it knows the view it
// paints, whose render-context id selects the OpenGL objects of image
// caches, and the height of the view's drawable, against which the OpenGL
// back ends flip every y coordinate (OpenGL's y points up). It draws nothing
// itself. A copy takes the view and the height and is otherwise a new
// driver.
class KRPaintDriver_3D : public KRPaintDriver {
    KR_TYPED_DECLARE();

    KRPaintDriver_3D();
    KRPaintDriver_3D(const KRPaintDriver_3D& other);
    KRPaintDriver_3D& operator=(const KRPaintDriver_3D&) = delete;
    ~KRPaintDriver_3D() override = default;

    // Not owned; set by the creator.
    void setWindow3D(KRWindow3D* window) { m_window3D = window; }
    KRWindow3D* getWindow3D() const { return m_window3D; }
    // Pixels; set by the creator.
    void setWindowHeight(int height) { m_windowHeight = height; }
    int getWindowHeight() const { return m_windowHeight; }
    // The render-context id of the view; -1 without view or context.
    int getRenderContextId() const;
    // Runs raw OpenGL drawing in pixel coordinates flipped against the
    // window height. Here the caller has the 2D set-up in force already; a
    // driver that shares the context with another painter brackets it.
    virtual void drawWithOpenGL(const std::function<void()>& draw) { draw(); }

protected:
    KRWindow3D* m_window3D = nullptr;
    int m_windowHeight = 0;
};
