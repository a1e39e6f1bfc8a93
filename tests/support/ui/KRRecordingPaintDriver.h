#pragma once

#include "framework/ui/KRPaintDriver.h"

#include <string>

class KRPaintEvent;
class KRUIComponent;

// A paint driver that draws nothing and logs to KRUITestLog what a real back
// end would draw, in system-window coordinates: "line:x0,y0-x1,y1",
// "text:x,y:<utf-8>", "image:x,y", "fill:x,y,wxh". A component can log the
// driver's state at its paint with logPaint: "paint:<who> rect=... clip=...
// dirty=...".
class KRRecordingPaintDriver : public KRPaintDriver {
public:
    // The driver on a whole window of size (no clip).
    explicit KRRecordingPaintDriver(const KRPixSize& windowSize);

    using KRPaintDriver::drawImage;
    using KRPaintDriver::drawText;
    void drawLine(const KRVec2i& a, const KRVec2i& b) override;
    void drawText(const KRStringW& text, const KRVec2i& pos) override;
    void drawText(const KRStringC& text, const KRVec2i& pos) override;
    void drawImage(const KRImage& image, const KRVec2i& pos) override;
    void fillRectangle(const KRVec2i& pos, const KRPixSize& size) override;

    // "x0,y0-x1,y1", or "empty".
    static std::string describe(const KRPixRect& rect);
    void logPaint(const KRUIComponent& component, const KRPaintEvent& event) const;
};
