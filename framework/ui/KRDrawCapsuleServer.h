#pragma once

#include "framework/math/KRColor4ub.h"

class KRCapsuleData;
class KRPaintDriver;

// Where and how a capsule is drawn: a bar with rounded corners whose upper
// band (the title bar, barHeight pixels from the top) and lower body take
// two colours, with a light outline along its edge and a dark one just
// outside it.
struct KRDrawCapsuleOptions {
    // Top-left corner in system-window coordinates, and size, in pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int radius = 5;
    int barHeight = 18;
    bool drawHighlight = true;
    bool drawShadow = true;
    // Not read by the drawer.
    bool extraFlag = false;
    // The band and body colours of the OpenGL drawing.
    KRColor4ub topColor{128, 128, 150, 96};
    KRColor4ub bottomColor{128, 128, 150, 96};
    KRColor4ub highlightColor{255, 255, 255, 64};
    KRColor4ub shadowColor{0, 0, 0, 192};
};

// The outline geometry of one capsule, built on its first draw and rebuilt
// when the capsule moves or changes size. The caller keeps one per capsule
// for as long as it draws it.
class KRDrawCapsuleCache {
public:
    KRDrawCapsuleCache() = default;
    KRDrawCapsuleCache(const KRDrawCapsuleCache&) = delete;
    KRDrawCapsuleCache& operator=(const KRDrawCapsuleCache&) = delete;
    ~KRDrawCapsuleCache();

    // Null until the first draw.
    KRCapsuleData* data = nullptr;
};

// Draws capsules. Through an OpenGL driver the band and body are triangles
// and the outlines line loops, sent as system-window points flipped against
// the driver's window height (the caller has the 2D set-up in force);
// through any other driver the band is drawn from the GUI style's three
// title-bar images and the outlines as polylines, in opaque colours composed
// over the style's background colour.
class KRDrawCapsuleServer {
public:
    KRDrawCapsuleServer() = delete;

    static void drawCapsule(KRPaintDriver& driver, const KRDrawCapsuleOptions& options, KRDrawCapsuleCache& cache);
};
