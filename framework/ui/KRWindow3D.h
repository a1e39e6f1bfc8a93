#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/app/KRPixSize.h"
#include "framework/core/KRArray.h"
#include "framework/ui/KRUIComponent.h"

#include <memory>

class KRFPSCounter;

// A UI component that shows OpenGL content in a platform window of its own
// (an OpenGL widget made by its peer, KRWindow3D_NO). It carries the
// render-context id of that widget's OpenGL context while the context
// exists (-1 otherwise), records the parts of itself waiting to be redrawn,
// times its frames, and can share its OpenGL objects with other 3D windows.
//
// Sharing groups: every window of a group points straight at one root
// window (sharedObjectsWindow), whose OpenGL widget the peers pass as the
// share widget when they make their own; the root lists the windows that
// point at it (sharingWindows). A window that goes leaves its group: when
// it was the root, its first sharer becomes the root of the others, so no
// pointer of the group ever dangles.
//
// Registered as "KRWindow3D" and made by that name. Main thread only.
class KRWindow3D : public virtual KRUIComponent {
    KR_TYPED_DECLARE();

    // No context yet; the component is flagged as drawn with OpenGL.
    KRWindow3D();
    // The component and the fields, with a frame-rate counter of its own and
    // without render-context id (an id names one context, and the copy has
    // no peer). A copy of a window in a sharing group joins that group; the
    // original's sharers stay the original's.
    KRWindow3D(const KRWindow3D& other);
    KRWindow3D& operator=(const KRWindow3D&) = delete;
    // Leaves its sharing group, gives its id back; the 3D-window manager
    // forgets it (main window, current context).
    ~KRWindow3D() override;

    // ---- Overrides and own virtual operations (slot order) ----

    // A 3D window always has its own platform window: the request is
    // ignored (false).
    bool setUseChildWindow(bool use) override;
    bool canBeDrawnInWindow3D() const override { return false; }
    // Joins the sharing group of other (not null): this window and the
    // windows that shared with it point at the group's root from now on.
    // Sharing with itself, or with a window of its own group, changes
    // nothing.
    virtual void shareObjectsWithWindow(KRWindow3D* other);
    // The peer, made through KRNativePeerFactory::createWindow3DPeer on
    // first use (its pending update is run at once).
    KRUIComponent_NO* getNativeObject() override;

    // ---- OpenGL use ----

    // Sets or clears the OpenGL-use flag on the window and its subtree;
    // nothing when on is what it already is.
    void useOpengGL(bool on);
    bool isUsingOpenGL() const { return m_usingOpenGL; }

    // ---- Render context ----

    int getRenderContextId() const { return m_renderContextId; }
    // A new id from the 3D-window manager. An id held from a former context
    // is given back once the new one is taken, so the new context never has
    // the number of the one it replaces and no id is lost.
    void onGLContextCreated();
    // Gives the id back (nothing without one).
    void onGLContextDeleted();

    // ---- Frames ----

    // Frame timing around the peer's paint.
    void onStartDrawing();
    void onEndDrawing();
    KRFPSCounter& getFPSCounter() { return *m_fpsCounter; }

    // The component's size, the first time (and until the peer has a widget
    // to ask) scaled by the peer's conversion factors.
    const KRPixSize& getRealSize();
    // Written by the peer's size conversion.
    void setQtToGLScale(float x, float y);
    float getQtToGLScaleX() const { return m_qtToGLScaleX; }
    float getQtToGLScaleY() const { return m_qtToGLScaleY; }
    bool getScaleNeedsUpdate() const { return m_scaleNeedsUpdate; }
    void setRealSize(const KRPixSize& size) { m_realSize = size; }

    // ---- Areas to redraw ----

    // The whole window waits; the rectangle list is dropped.
    void invalidateWholeWindow();
    // Appends the rectangle (flagged empty when a size is not positive);
    // nothing while the whole window waits.
    void invalidateRect(const KRVec2i& pos, const KRPixSize& size);
    // Both: nothing waits any more.
    void invalidate_StartRedraw();
    void invalidate_EndRedraw();
    bool isWholeWindowInvalid() const { return m_wholeWindowInvalid; }
    const KRArray<KRPixRect>& getInvalidRects() const { return m_invalidRects; }

    // ---- Sharing ----

    KRWindow3D* getSharedObjectsWindow() const { return m_sharedObjectsWindow; }
    const KRArray<KRWindow3D*>& getSharingWindows() const { return m_sharingWindows; }

private:
    void clearInvalidAreas();
    void leaveSharingGroup();
    KRWindow3D* sharingRoot();

    std::unique_ptr<KRFPSCounter> m_fpsCounter;
    bool m_usingOpenGL = true;
    KRArray<KRPixRect> m_invalidRects;
    bool m_wholeWindowInvalid = false;
    KRWindow3D* m_sharedObjectsWindow = nullptr;
    KRArray<KRWindow3D*> m_sharingWindows;
    int m_renderContextId = -1;
    float m_qtToGLScaleX = 1.0f;
    float m_qtToGLScaleY = 1.0f;
    bool m_scaleNeedsUpdate = true;
    KRPixSize m_realSize;
};
