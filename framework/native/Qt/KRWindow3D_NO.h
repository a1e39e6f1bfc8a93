#pragma once

#include "KRUIComponent_NO.h"

class KRWindow3D;

// The native peer of a 3D window: its widget, when it has one, is an OpenGL
// widget whose context the 3D-window manager makes current.
class KRWindow3D_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    KRWindow3D_NO() = default;
    explicit KRWindow3D_NO(KRWindow3D* window);
    KRWindow3D_NO(const KRWindow3D_NO& other) = default;
    KRWindow3D_NO& operator=(const KRWindow3D_NO&) = delete;
    ~KRWindow3D_NO() override = default;

    // Makes the OpenGL widget's context current: false without one.
    virtual bool makeCurrentGLContext();
    // The widget is an OpenGL widget whose context is the current one.
    virtual bool isCurrentGLContext();
};
