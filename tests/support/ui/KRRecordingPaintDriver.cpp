/*
 * Turns paint calls into text entries in KRUITestLog. Positions pass through componentToSysWin
 * first, so entries from different components share one coordinate system, while sizes are logged
 * as given. logPaint records the driver's own state beside the event's dirty rectangle.
 */
#include "KRRecordingPaintDriver.h"

#include "KRUITestLog.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/KRUIComponent.h"

namespace {

std::string point(const KRVec2i& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

}  // namespace

KRRecordingPaintDriver::KRRecordingPaintDriver(const KRPixSize& windowSize) {
    KRPixRect whole;
    whole.set(KRVec2i(0, 0), windowSize);
    setRectRelativeToDC(whole);
}

void KRRecordingPaintDriver::drawLine(const KRVec2i& a, const KRVec2i& b) {
    KRUITestLog::add("line:" + point(componentToSysWin(a)) + "-" + point(componentToSysWin(b)));
}

void KRRecordingPaintDriver::drawText(const KRStringW& text, const KRVec2i& pos) {
    KRUITestLog::add("text:" + point(componentToSysWin(pos)) + ":" + text.toUtf8());
}

// Forwards to the wide-string overload, so both kinds of string give the same form of entry.
void KRRecordingPaintDriver::drawText(const KRStringC& text, const KRVec2i& pos) { drawText(KRStringW(text), pos); }

void KRRecordingPaintDriver::drawImage(const KRImage&, const KRVec2i& pos) {
    KRUITestLog::add("image:" + point(componentToSysWin(pos)));
}

// A 30 by 5 fill whose corner maps to (10, 20) in the window is logged as "fill:10,20,30x5".
void KRRecordingPaintDriver::fillRectangle(const KRVec2i& pos, const KRPixSize& size) {
    KRUITestLog::add("fill:" + point(componentToSysWin(pos)) + "," + std::to_string(size.width) + "x" +
                     std::to_string(size.height));
}

// The empty flag is tested first, so the bounds of an empty rectangle never reach the log.
std::string KRRecordingPaintDriver::describe(const KRPixRect& rect) {
    if (rect.m_isEmpty) {
        return "empty";
    }
    return std::to_string(rect.m_xMin) + "," + std::to_string(rect.m_yMin) + "-" + std::to_string(rect.m_xMax) + "," +
           std::to_string(rect.m_yMax);
}

// For clip and dirty, "none" means that no rectangle is set, while "empty" means that one is set
// but covers nothing. Each is read only after its has... check succeeds.
void KRRecordingPaintDriver::logPaint(const KRUIComponent& component, const KRPaintEvent& event) const {
    KRUITestLog::add("paint:" + component.getDebugString() + " rect=" + describe(getRectRelativeToDC()) +
                     " clip=" + (hasClip() ? describe(getCurClipSysWin()) : std::string("none")) +
                     " dirty=" + (event.hasDirtyRect() ? describe(event.getDirtyRect()) : std::string("none")));
}
