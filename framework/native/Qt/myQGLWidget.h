#pragma once

#include "framework/native/Qt/myQWidgetEvents.h"

#include <QGLWidget>

// The OpenGL widget of a 3D window. Mouse buttons, moves, wheel and tablet
// events stop at the peer: Qt's handlers would ignore them and pass them on
// to the window around. The peer paints whole frames itself (it makes the
// context current, swaps the buffers and releases the context), so Qt's own
// paint runs only for a widget whose peer has let it go. Automatic buffer
// swapping is off.
class myQGLWidget : public myQWidgetEvents<QGLWidget, false> {
public:
    myQGLWidget(const QGLFormat& format, QWidget* parent, const QGLWidget* shareWidget);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
};
