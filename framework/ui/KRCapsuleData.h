#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/KRDrawCapsuleServer.h"

// The geometry of a capsule: 18 outline points (a quarter arc of four points
// at each corner, and a point on each side at the height of the band), at
// the corner radius and one pixel inside and outside it; 6 inner points (the
// arc centres and the band's ends inset by the radius); the triangles of the
// band and of the body as indices into points (the outline followed by the
// inner points); and pixel copies of the outlines.
class KRCapsuleData {
public:
    static constexpr int kOutlinePoints = 18;

    KRCapsuleData();

    // Copies the options and rebuilds every point and triangle.
    void buildDatas(const KRDrawCapsuleOptions& options);
    // The pixel copies of the outlines, each coordinate truncated toward
    // zero.
    void updateOutline_PixPos();
    void updateOutline_InnerOffset_PixPos();
    void updateOutline_OutterOffset_PixPos();

    KRArray<int> topTriangles;
    KRArray<int> bottomTriangles;
    KRArray<KRVec2f> points;
    KRArray<KRVec2f> outline;
    KRArray<KRVec2f> innerOutline;
    KRArray<KRVec2f> outerOutline;
    KRArray<KRVec2i> outlinePix;
    KRArray<KRVec2i> innerOutlinePix;
    KRArray<KRVec2i> outerOutlinePix;
    // The options the data was last built from.
    KRDrawCapsuleOptions options;
};
