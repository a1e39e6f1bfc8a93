/*
 * Keeps a 3D window's sharing group, render-context id and waiting redraw areas consistent. Groups
 * are flat: a root lists its sharers and each sharer points straight at it, so joining and leaving
 * must update both sides. Context ids come from the 3D-window manager when the peer's context is
 * created and go back when the context or the window goes. The peer is made on first request and
 * supplies the size conversion.
 */
#include "framework/ui/KRWindow3D.h"

#include "framework/native/Qt/KRWindow3D_NO.h"
#include "framework/ui/KRFPSCounter.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/KRWindow3DMgr.h"

#include <algorithm>

KR_TYPED_DEFINE(KRWindow3D, KRUIComponent);

namespace {

void removeWindow(KRArray<KRWindow3D*>& windows, KRWindow3D* window) {
    // std::remove only moves the kept entries forward; erase then cuts the tail. A window that
    // isn't listed leaves the array as it was.
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

}  // namespace

KRWindow3D::KRWindow3D() : m_fpsCounter(new KRFPSCounter()) { setFlag(kFlagInWindow3D, true); }

KRWindow3D::KRWindow3D(const KRWindow3D& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      m_fpsCounter(new KRFPSCounter()),
      m_usingOpenGL(other.m_usingOpenGL),
      m_invalidRects(other.m_invalidRects),
      m_wholeWindowInvalid(other.m_wholeWindowInvalid),
      m_qtToGLScaleX(other.m_qtToGLScaleX),
      m_qtToGLScaleY(other.m_qtToGLScaleY),
      m_scaleNeedsUpdate(other.m_scaleNeedsUpdate),
      m_realSize(other.m_realSize) {
    // The copy starts with no sharing links of its own, so it joins through the normal path, which
    // also enters it in the root's list. That changes the original's group, hence the const_cast.
    if (other.m_sharedObjectsWindow || !other.m_sharingWindows.empty()) {
        shareObjectsWithWindow(const_cast<KRWindow3D*>(&other));
    }
}

KRWindow3D::~KRWindow3D() {
    // Must run while the sharing list still exists, since the other windows hold raw pointers to
    // this one.
    leaveSharingGroup();
    onGLContextDeleted();
    KRWindow3DMgr::m_mgr.onWindow3DDestroyed(this);
}

bool KRWindow3D::setUseChildWindow(bool) { return false; }

KRWindow3D* KRWindow3D::sharingRoot() {
    KRWindow3D* root = this;
    // Takes at most one step while groups stay flat.
    while (root->m_sharedObjectsWindow) {
        root = root->m_sharedObjectsWindow;
    }
    return root;
}

void KRWindow3D::shareObjectsWithWindow(KRWindow3D* other) {
    if (!other) {
        return;
    }
    KRWindow3D* root = other->sharingRoot();
    // When root is this window, other is the window itself or one of its sharers; going on would
    // make it point at itself and sharingRoot() would never end.
    if (root == this || root == m_sharedObjectsWindow) {
        return;
    }
    // A window that is a sharer has no sharers of its own, so it moves alone and its former group
    // stays together.
    if (m_sharedObjectsWindow) {
        removeWindow(m_sharedObjectsWindow->m_sharingWindows, this);
    }
    // A root brings its sharers along to keep the new group flat: when A with sharers B and C
    // joins D, D's list gains B, C and then A.
    for (KRWindow3D* sharer : m_sharingWindows) {
        sharer->m_sharedObjectsWindow = root;
        root->m_sharingWindows.push_back(sharer);
    }
    m_sharingWindows.clear();
    m_sharedObjectsWindow = root;
    root->m_sharingWindows.push_back(this);
}

// The group's first other window takes over as root, so the windows left
// still share with one another and a window joining later finds them.
void KRWindow3D::leaveSharingGroup() {
    if (m_sharedObjectsWindow) {
        removeWindow(m_sharedObjectsWindow->m_sharingWindows, this);
        m_sharedObjectsWindow = nullptr;
    }
    if (m_sharingWindows.empty()) {
        return;
    }
    // With A leaving sharers B, C and D, B becomes root with a null pointer, and C and D are
    // pointed at B and listed there.
    KRWindow3D* newRoot = m_sharingWindows[0];
    newRoot->m_sharedObjectsWindow = nullptr;
    for (long long i = 1; i < m_sharingWindows.size(); ++i) {
        m_sharingWindows[i]->m_sharedObjectsWindow = newRoot;
        newRoot->m_sharingWindows.push_back(m_sharingWindows[i]);
    }
    m_sharingWindows.clear();
}

KRUIComponent_NO* KRWindow3D::getNativeObject() {
    if (KRNativeObject* held = getHeldNativeObject()) {
        return static_cast<KRUIComponent_NO*>(held);
    }
    KRUIComponent_NO* peer = KRNativePeerFactory::current().createWindow3DPeer(this);
    if (!peer) {
        return nullptr;
    }
    // Held before the update runs, so a request for the peer during the update finds this one
    // instead of making a second.
    takeNativeObject(peer);
    updateNOIfNeeded();
    return peer;
}

void KRWindow3D::useOpengGL(bool on) {
    if (on == m_usingOpenGL) {
        return;
    }
    m_usingOpenGL = on;
    setFlag(kFlagInWindow3D, on);
    setFlagOnAllChildren_Rec(kFlagInWindow3D, on, true);
}

void KRWindow3D::onGLContextCreated() {
    const int previous = m_renderContextId;
    m_renderContextId = static_cast<int>(KRWindow3DMgr::m_mgr.getRenderContextIds().getNewUId());
    // -1 means no former context and must not reach the cast, which would turn it into a huge id.
    if (previous != -1) {
        KRWindow3DMgr::m_mgr.getRenderContextIds().releaseUId(static_cast<unsigned int>(previous));
    }
}

void KRWindow3D::onGLContextDeleted() {
    // Makes a second call harmless: the destructor calls this even when the context was already
    // reported deleted.
    if (m_renderContextId == -1) {
        return;
    }
    KRWindow3DMgr::m_mgr.getRenderContextIds().releaseUId(static_cast<unsigned int>(m_renderContextId));
    m_renderContextId = -1;
}

void KRWindow3D::onStartDrawing() { m_fpsCounter->startPaintView(); }

void KRWindow3D::onEndDrawing() { m_fpsCounter->stopPaintView(); }

const KRPixSize& KRWindow3D::getRealSize() {
    // Starts again from the component's size on each call, so a conversion never scales an already
    // scaled value. The conversion is asked for until setQtToGLScale clears the flag.
    m_realSize = getSize();
    if (m_scaleNeedsUpdate) {
        KRWindow3D_NO::qtSizeToOpenGL_Update(this);
    }
    return m_realSize;
}

void KRWindow3D::setQtToGLScale(float x, float y) {
    m_qtToGLScaleX = x;
    m_qtToGLScaleY = y;
    m_scaleNeedsUpdate = false;
}

void KRWindow3D::clearInvalidAreas() {
    m_wholeWindowInvalid = false;
    m_invalidRects.clear();
}

void KRWindow3D::invalidateWholeWindow() {
    // The rectangle list stays empty while this flag is set, because invalidateRect then adds
    // nothing.
    m_wholeWindowInvalid = true;
    m_invalidRects.clear();
}

void KRWindow3D::invalidateRect(const KRVec2i& pos, const KRPixSize& size) {
    if (m_wholeWindowInvalid) {
        return;
    }
    KRPixRect rect;
    rect.set(pos, size);
    m_invalidRects.push_back(rect);
}

void KRWindow3D::invalidate_StartRedraw() { clearInvalidAreas(); }

void KRWindow3D::invalidate_EndRedraw() { clearInvalidAreas(); }
