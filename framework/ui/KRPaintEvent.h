#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/ui/KRUIEvent.h"

// Passed down the component tree during one paint. The dirty rectangle is
// the part to repaint, in the coordinates of the component being painted;
// without a dirty rectangle the whole window is painted.
class KRPaintEvent : public virtual KRUIEvent {
    KR_TYPED_DECLARE();

    KRPaintEvent() = default;
    KRPaintEvent(const KRPaintEvent& other) = default;
    KRPaintEvent& operator=(const KRPaintEvent& other) = default;
    ~KRPaintEvent() override = default;

    bool hasDirtyRect() const { return m_hasDirtyRect; }
    void setHasDirtyRect(bool has) { m_hasDirtyRect = has; }
    const KRPixRect& getDirtyRect() const { return m_dirtyRect; }
    KRPixRect& getDirtyRectForModif() { return m_dirtyRect; }
    void setDirtyRect(const KRPixRect& rect) { m_dirtyRect = rect; }

    // Moves the dirty rectangle into the coordinates of a child placed at
    // `childPosition` in the component being painted (both corners shifted
    // by minus the position; empty when a max does not exceed its min, and
    // an empty rectangle stays empty). Answers the rectangle as it was, for
    // the caller to put back with setDirtyRect after painting the child.
    KRPixRect modifyDirtyRectForChild(const KRVec2i& childPosition);

private:
    bool m_hasDirtyRect = false;
    KRPixRect m_dirtyRect;
};
