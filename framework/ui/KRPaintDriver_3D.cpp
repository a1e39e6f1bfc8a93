#include "framework/ui/KRPaintDriver_3D.h"

#include "framework/ui/KRWindow3D.h"

KR_TYPED_DEFINE(KRPaintDriver_3D, KRPaintDriver);

KRPaintDriver_3D::KRPaintDriver_3D() { m_isGLDriver = true; }

KRPaintDriver_3D::KRPaintDriver_3D(const KRPaintDriver_3D& other) : KRPaintDriver_3D() {
    m_window3D = other.m_window3D;
    m_windowHeight = other.m_windowHeight;
}

int KRPaintDriver_3D::getRenderContextId() const {
    return m_window3D != nullptr ? m_window3D->getRenderContextId() : -1;
}
