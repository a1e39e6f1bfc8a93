/*
 * Computes the points and triangles of a rounded bar split by a horizontal band. buildDatas
 * derives the arc centres from the options, runs three outlines around those same centres, then
 * indexes triangles into the first outline followed by six inner points, so the triangle lists
 * depend on the exact order in which points are appended. The pixel copies are not part of that
 * rebuild: each update method converts its outline as it stands and has to run after buildDatas.
 */
#include "framework/ui/KRCapsuleData.h"

#include <cmath>

namespace {

// Each part is two corner fans of three triangles and four quads of two: 2 * 3 + 4 * 2 = 14.
constexpr int kTrianglesPerPart = 14;

struct Centres {
    KRVec2f topRight, topLeft, bottomLeft, bottomRight;
};

// The -1 makes right and bottom the last pixel inside the frame: x 10, width 100 and radius 5 give
// centres at 15 and 104, and the arc then reaches 109.
Centres arcCentres(const KRDrawCapsuleOptions& o) {
    const float left = static_cast<float>(o.x + o.radius);
    const float right = static_cast<float>(o.x + o.width - 1 - o.radius);
    const float top = static_cast<float>(o.y + o.radius);
    const float bottom = static_cast<float>(o.y + o.height - 1 - o.radius);
    return {{right, top}, {left, top}, {left, bottom}, {right, bottom}};
}

// Four points of a quarter arc from firstAngle (degrees) in 30-degree steps;
// y grows downwards, so the angles turn anticlockwise on screen.
void addArc(KRArray<KRVec2f>& out, const KRVec2f& centre, float radius, int firstAngle) {
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    for (int step = 0; step < 4; ++step) {
        const float angle = static_cast<float>(firstAngle + 30 * step) * kDegToRad;
        out.push_back(KRVec2f(centre.x + radius * std::cos(angle), centre.y - radius * std::sin(angle)));
    }
}

// The 18 outline points at radius; the two side points sit sideInset pixels
// inside the edge (1 for the inner outline, -1 for the outer one).
void buildOutline(KRArray<KRVec2f>& out, const KRDrawCapsuleOptions& o, float radius, int sideInset) {
    const Centres c = arcCentres(o);
    const float band = static_cast<float>(o.y + o.barHeight);
    out.clear();
    out.reserve(KRCapsuleData::kOutlinePoints);
    addArc(out, c.topRight, radius, 0);
    addArc(out, c.topLeft, radius, 90);
    out.push_back(KRVec2f(static_cast<float>(o.x + sideInset), band));
    addArc(out, c.bottomLeft, radius, 180);
    addArc(out, c.bottomRight, radius, 270);
    out.push_back(KRVec2f(static_cast<float>(o.x + o.width - 1 - sideInset), band));
}

void addTriangle(KRArray<int>& tris, int a, int b, int c) {
    tris.push_back(a);
    tris.push_back(b);
    tris.push_back(c);
}

// A fan over the four consecutive arc points starting at first.
void addQuarterRound(KRArray<int>& tris, int center, int first) {
    addTriangle(tris, center, first, first + 1);
    addTriangle(tris, center, first + 1, first + 2);
    addTriangle(tris, center, first + 2, first + 3);
}

// Split along the diagonal a-c, so the corners must be given in order around the quad.
void addQuad(KRArray<int>& tris, int a, int b, int c, int d) {
    addTriangle(tris, a, b, c);
    addTriangle(tris, a, c, d);
}

void toPixels(KRArray<KRVec2i>& out, const KRArray<KRVec2f>& points) {
    out.clear();
    out.reserve(points.size());
    for (const KRVec2f& p : points) {
        out.push_back(KRVec2i(static_cast<int>(p.x), static_cast<int>(p.y)));
    }
}

}  // namespace

KRCapsuleData::KRCapsuleData() {
    topTriangles.reserve(3 * kTrianglesPerPart);
    bottomTriangles.reserve(3 * kTrianglesPerPart);
}

void KRCapsuleData::buildDatas(const KRDrawCapsuleOptions& o) {
    options = o;
    const float r = static_cast<float>(o.radius);
    buildOutline(outline, o, r, 0);
    buildOutline(innerOutline, o, r - 1, 1);
    buildOutline(outerOutline, o, r + 1, -1);

    const Centres c = arcCentres(o);
    const float band = static_cast<float>(o.y + o.barHeight);
    points = outline;
    // Outline indices: 0-3 top right arc, 4-7 top left, 8 left band point, 9-12 bottom left, 13-16
    // bottom right, 17 right band point. The inner points follow from n in the order pushed here,
    // n + 2 and n + 5 being the band's left and right ends.
    const int n = kOutlinePoints;
    points.push_back(c.topRight);
    points.push_back(c.topLeft);
    points.push_back(KRVec2f(c.topLeft.x, band));
    points.push_back(c.bottomLeft);
    points.push_back(c.bottomRight);
    points.push_back(KRVec2f(c.topRight.x, band));

    topTriangles.clear();
    addQuarterRound(topTriangles, n, 0);
    addQuad(topTriangles, 3, 4, n + 1, n);
    addQuarterRound(topTriangles, n + 1, 4);
    addQuad(topTriangles, 7, 8, n + 2, n + 1);
    addQuad(topTriangles, n, n + 1, n + 2, n + 5);
    addQuad(topTriangles, 17, 0, n, n + 5);

    bottomTriangles.clear();
    addQuad(bottomTriangles, 8, 9, n + 3, n + 2);
    addQuad(bottomTriangles, n + 2, n + 3, n + 4, n + 5);
    addQuad(bottomTriangles, 16, 17, n + 5, n + 4);
    addQuarterRound(bottomTriangles, n + 3, 9);
    addQuad(bottomTriangles, 12, 13, n + 4, n + 3);
    addQuarterRound(bottomTriangles, n + 4, 13);
}

void KRCapsuleData::updateOutline_PixPos() { toPixels(outlinePix, outline); }

void KRCapsuleData::updateOutline_InnerOffset_PixPos() { toPixels(innerOutlinePix, innerOutline); }

void KRCapsuleData::updateOutline_OutterOffset_PixPos() { toPixels(outerOutlinePix, outerOutline); }
