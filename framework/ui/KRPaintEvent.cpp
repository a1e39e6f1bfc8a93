#include "framework/ui/KRPaintEvent.h"

KR_TYPED_DEFINE(KRPaintEvent, KRUIEvent);

// Into the child's coordinates: a point at p in the parent is at
// p - childPosition in the child.
KRPixRect KRPaintEvent::modifyDirtyRectForChild(const KRVec2i& childPosition) {
    const KRPixRect previous = m_dirtyRect;
    if (m_dirtyRect.m_isEmpty) {
        return previous;
    }
    m_dirtyRect.m_xMin -= childPosition.x;
    m_dirtyRect.m_xMax -= childPosition.x;
    m_dirtyRect.m_yMin -= childPosition.y;
    m_dirtyRect.m_yMax -= childPosition.y;
    m_dirtyRect.m_isEmpty = m_dirtyRect.m_xMax <= m_dirtyRect.m_xMin || m_dirtyRect.m_yMax <= m_dirtyRect.m_yMin;
    return previous;
}
