/*
 * Does the integer arithmetic of pixel rectangles: filling, growing, intersecting them and fitting
 * a window into one. Both addNoEmptyTest forms work on the corners alone, so a rectangle needs a
 * first fill, otherwise its initial 0 corners become part of the result. The other operations look
 * at the empty flag first, since the corners of an empty rectangle may be left over from an
 * earlier fill.
 */
#include "framework/app/KRPixRect.h"

#include <algorithm>
#include <climits>

namespace {

// pos + extent without leaving the int range (extent is positive here).
int addClamped(int pos, int extent) {
    // The sum is made in 64 bits because int overflow is undefined: 2147483640 + 10 gives
    // 2147483647.
    const long long sum = static_cast<long long>(pos) + extent;
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

}  // namespace

void KRPixRect::set(const KRPixRect& other) { *this = other; }

void KRPixRect::set(int x, int y) {
    m_isEmpty = false;
    m_xMin = m_xMax = x;
    m_yMin = m_yMax = y;
}

void KRPixRect::set(const KRVec2i& pos, const KRPixSize& size) {
    if (size.width <= 0 || size.height <= 0) {
        m_isEmpty = true;
        return;
    }
    m_isEmpty = false;
    m_xMin = pos.x;
    m_yMin = pos.y;
    m_xMax = addClamped(pos.x, size.width);
    m_yMax = addClamped(pos.y, size.height);
}

void KRPixRect::addNoEmptyTest(const KRPixRect& other) {
    m_xMin = std::min(m_xMin, other.m_xMin);
    m_yMin = std::min(m_yMin, other.m_yMin);
    m_xMax = std::max(m_xMax, other.m_xMax);
    m_yMax = std::max(m_yMax, other.m_yMax);
}

void KRPixRect::addNoEmptyTest(int x, int y) {
    // One else-if per axis is enough while min <= max: a value below the min cannot also be above
    // the max.
    if (x < m_xMin) {
        m_xMin = x;
    } else if (x > m_xMax) {
        m_xMax = x;
    }
    if (y < m_yMin) {
        m_yMin = y;
    } else if (y > m_yMax) {
        m_yMax = y;
    }
}

KRPixRect KRPixRect::intersectWith(const KRPixRect& other) const {
    KRPixRect result;
    if (m_isEmpty || other.m_isEmpty) {
        result.m_isEmpty = true;
        return result;
    }
    result.m_xMin = std::max(m_xMin, other.m_xMin);
    result.m_yMin = std::max(m_yMin, other.m_yMin);
    result.m_xMax = std::min(m_xMax, other.m_xMax);
    result.m_yMax = std::min(m_yMax, other.m_yMax);
    result.m_isEmpty = result.m_xMin > result.m_xMax || result.m_yMin > result.m_yMax;
    return result;
}

int KRPixRect::testIntersection(const KRPixRect& a, const KRPixRect& b) {
    if (a.m_isEmpty || b.m_isEmpty) {
        return 0;
    }
    if (a.m_xMin > b.m_xMax || a.m_yMin > b.m_yMax || b.m_xMin > a.m_xMax || b.m_yMin > a.m_yMax) {
        return 0;
    }
    // With a at 0..10 and b at 5..15 on both axes, b starts and ends further right, so the result
    // is 1. With b at 2..8 no term holds and the last line gives 3; with a and b swapped, 2.
    const bool partial = (b.m_xMax < a.m_xMax && a.m_xMin > b.m_xMin) || (a.m_yMin > b.m_yMin && b.m_yMax < a.m_yMax) ||
                         (b.m_xMax > a.m_xMax && a.m_xMin < b.m_xMin) || (a.m_yMin < b.m_yMin && b.m_yMax > a.m_yMax);
    if (partial) {
        return 1;
    }
    return a.m_xMin <= b.m_xMin ? 3 : 2;
}

bool KRPixRect::contains(const KRPixRect&) const { return false; }

namespace {

// Moves the start of a span back so that the span ends by high, and never
// before low.
int keptInside(int start, int extent, int low, int high) {
    if (start + extent > high) {
        start = high - extent;
    }
    return start < low ? low : start;
}

}  // namespace

void KRPixRect::keepWhollyInside(KRVec2i& pos, KRPixSize& size) const {
    if (m_isEmpty) {
        return;
    }
    // The size is cut first so that keptInside can satisfy both bounds. In 0..100, a start of 90
    // with an extent of 30 moves back to 70.
    size.width = std::min(size.width, m_xMax - m_xMin);
    size.height = std::min(size.height, m_yMax - m_yMin);
    pos = KRVec2i(keptInside(pos.x, size.width, m_xMin, m_xMax), keptInside(pos.y, size.height, m_yMin, m_yMax));
}
