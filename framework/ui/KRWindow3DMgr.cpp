/*
 * Switches contexts through the window's peer and remembers which window is current, so that
 * context ids can be compared without asking OpenGL.
 */
#include "framework/ui/KRWindow3DMgr.h"

#include "framework/native/Qt/KRWindow3D_NO.h"
#include "framework/ui/KRWindow3D.h"

KRWindow3DMgr KRWindow3DMgr::m_mgr;

bool KRWindow3DMgr::makeCurrentContextWindow3D(KRWindow3D* window) {
    if (window == nullptr) {
        return true;
    }
    // Asking for the peer may create it. The cast gives null for a missing peer as well as for one
    // of another kind.
    auto* peer = dynamic_cast<KRWindow3D_NO*>(window->getNativeObject());
    if (peer == nullptr || !peer->makeCurrentGLContext()) {
        return false;
    }
    // Recorded only after success; a failed switch leaves the former window recorded.
    m_currentContextWindow3D = window;
    return true;
}

bool KRWindow3DMgr::isCurrentContext_RCId(int id) const {
    return m_currentContextWindow3D != nullptr && m_currentContextWindow3D->getRenderContextId() == id;
}

void KRWindow3DMgr::onWindow3DDestroyed(KRWindow3D* window) {
    if (m_mainWindow3D == window) {
        m_mainWindow3D = nullptr;
    }
    if (m_currentContextWindow3D == window) {
        m_currentContextWindow3D = nullptr;
    }
}
