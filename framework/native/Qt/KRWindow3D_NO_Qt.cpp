#include "KRWindow3D_NO.h"

#include "KRWindow3D.h"

#include <QGLWidget>

KR_TYPED_DEFINE_NAMED(KRWindow3D_NO, "KRWindow3D_NO_Qt", KRUIComponent_NO);

namespace {

QGLWidget* glWidget(const KRUIComponent_NO& peer) {
    return qobject_cast<QGLWidget*>(peer.getQtWidget());
}

}  // namespace

KRWindow3D_NO::KRWindow3D_NO(KRWindow3D* window) : KRUIComponent_NO(window) {}

bool KRWindow3D_NO::makeCurrentGLContext() {
    QGLWidget* widget = glWidget(*this);
    if (widget == nullptr || !widget->context()->isValid())
        return false;
    widget->makeCurrent();
    return true;
}

bool KRWindow3D_NO::isCurrentGLContext() {
    QGLWidget* widget = glWidget(*this);
    return widget != nullptr && QGLContext::currentContext() == widget->context();
}
