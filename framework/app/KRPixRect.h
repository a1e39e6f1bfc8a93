#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/math/KRVec2i.h"

// An integer rectangle of pixels with an empty flag. The fills of KRImage
// cover the columns m_xMin <= x < m_xMax and the rows m_yMin <= y < m_yMax;
// the union and the intersection below treat both bounds as part of the
// rectangle. Built without values it is empty with all corners 0.
class KRPixRect {
public:
    bool m_isEmpty = true;
    int m_xMin = 0;
    int m_yMin = 0;
    int m_xMax = 0;
    int m_yMax = 0;

    KRPixRect() = default;

    // Copies all five fields.
    void set(const KRPixRect& other);
    // A one-point rectangle at (x, y), not empty.
    void set(int x, int y);
    // With a width or a height of 0 or less: only marks the rectangle empty,
    // the corners stay as they were. Otherwise not empty, min = pos and
    // max = pos + size; a max beyond the int range is held at INT_MAX.
    void set(const KRVec2i& pos, const KRPixSize& size);

    // Grows this rectangle to the bounding rectangle of both (minimum of the
    // mins, maximum of the maxes). Neither empty flag is read or changed.
    void addNoEmptyTest(const KRPixRect& other);
    // Grows this rectangle to take in the point: x below m_xMin lowers
    // m_xMin, else x above m_xMax raises m_xMax; the same for y. The empty
    // flag is not read or changed.
    void addNoEmptyTest(int x, int y);

    // Empty with all corners 0 when either rectangle is empty. Otherwise the
    // maximum of the mins and the minimum of the maxes, marked empty when a
    // min ends above its max; rectangles that only touch give a non-empty
    // result of width or height 0.
    KRPixRect intersectWith(const KRPixRect& other) const;

    // How a and b meet:
    //   0  either is empty, or they do not meet;
    //   1  a partial overlap: on some axis each sticks out of the other on a
    //      different side;
    //   3  otherwise, when a.m_xMin <= b.m_xMin;
    //   2  otherwise.
    static int testIntersection(const KRPixRect& a, const KRPixRect& b);

    // A window's place on a screen this rectangle stands for: the size no
    // larger than the rectangle, then the position moved the least that puts
    // pos .. pos + size wholly inside it (m_xMax and m_yMax excluded). An
    // empty rectangle (a platform that knows no screen yet) changes nothing.
    void keepWhollyInside(KRVec2i& pos, KRPixSize& size) const;

    // Not available: always false.
    bool contains(const KRPixRect& other) const;
};
