#pragma once

#include "framework/app/KRUIdGenerator.h"

class KRWindow3D;

// Knows the main 3D window and the 3D window whose OpenGL context is
// current, and hands out render-context ids: small integers from 0 naming
// the groups of OpenGL contexts that share their objects, so that
// per-context data lives in arrays indexed by them. One instance, m_mgr, for
// the whole run. Windows are not owned; a 3D window that goes tells the
// manager. Main thread only.
class KRWindow3DMgr {
public:
    static KRWindow3DMgr m_mgr;

    KRWindow3DMgr() = default;
    KRWindow3DMgr(const KRWindow3DMgr&) = delete;
    KRWindow3DMgr& operator=(const KRWindow3DMgr&) = delete;

    void setMainWindow3D(KRWindow3D* window) { m_mainWindow3D = window; }
    KRWindow3D* getMainWindow3D() const { return m_mainWindow3D; }

    // Makes the window's OpenGL context current through its peer and
    // records the window. Null: true, nothing changes. False when the window
    // has no 3D-window peer or the peer cannot make its context current.
    bool makeCurrentContextWindow3D(KRWindow3D* window);
    // Records the window whose context the caller made current (null when
    // done), without touching OpenGL.
    void declCurrentContextWindow3D_internal(KRWindow3D* window) { m_currentContextWindow3D = window; }
    KRWindow3D* getCurrentContextWindow3D() const { return m_currentContextWindow3D; }
    // False while no window is current; else whether its render-context id
    // is id.
    bool isCurrentContext_RCId(int id) const;
    // Render-context ids are the ids of the shared-object groups.
    bool isCurrentContext_ShObjRCId(int id) const { return isCurrentContext_RCId(id); }

    KRUIdGenerator& getRenderContextIds() { return m_renderContextIds; }
    // A per-context array of this length has room for every id in use.
    unsigned int getNumRenderContextIds() const { return m_renderContextIds.getUIDMaxCount(); }

    // A 3D window is going: the manager forgets it wherever it is held.
    void onWindow3DDestroyed(KRWindow3D* window);

private:
    KRWindow3D* m_mainWindow3D = nullptr;
    KRWindow3D* m_currentContextWindow3D = nullptr;
    KRUIdGenerator m_renderContextIds;
};
