#include "KRWindow3D.h"

#include "KRWindow3DMgr.h"

KR_TYPED_DEFINE(KRWindow3D, KRUIComponent);

KRWindow3D::KRWindow3D() {
    setFlag(kFlagInWindow3D, true);
}

KRWindow3D::KRWindow3D(const KRWindow3D& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other) {}

KRWindow3D::~KRWindow3D() {
    onGLContextDeleted();
    KRWindow3DMgr::m_mgr.onWindow3DDestroyed(this);
}

void KRWindow3D::onGLContextCreated() {
    m_renderContextId = static_cast<int>(KRWindow3DMgr::m_mgr.getRenderContextIds().getNewUId());
}

void KRWindow3D::onGLContextDeleted() {
    if (m_renderContextId == -1)
        return;
    KRWindow3DMgr::m_mgr.getRenderContextIds().releaseUId(static_cast<unsigned int>(m_renderContextId));
    m_renderContextId = -1;
}
