/*
 * Holds a pixel buffer with its size and packing, and copies, turns, mirrors, converts, crops and
 * fills it. Rows follow each other without padding, so pixel (x, y) starts at byte (y * width + x)
 * * depth. Operations that produce a new image build it in a local one and swap it into the
 * destination; source and destination may therefore be the same object, and the local's destructor
 * frees the old buffer if it was owned. Filling and mixing instead write in place, even into a
 * buffer that is not owned, and do nothing for packings other than the four colour ones.
 */
#include "framework/app/KRImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

// Bytes per pixel, indexed by the numeric value of the packing, so the order must follow the
// enumeration. getDepthFromPacking answers 0 for values outside the table.
const int KRImage::m_depthFromPacking[8] = {4, 3, 4, 3, 1, 4, 2, 1};

namespace {

int nonNegative(int v) { return v < 0 ? 0 : v; }

size_t byteCountOf(int width, int height, _KRImagePacking packing) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // Widened before multiplying: 40000 by 20000 pixels at depth 4 take 3200000000 bytes, more
    // than a 32-bit int holds. A packing of depth 0 gives 0 bytes, hence no buffer.
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(KRImage::getDepthFromPacking(packing));
}

bool isColourPacking(_KRImagePacking p) {
    return p == KRImagePacking_RGBA || p == KRImagePacking_RGB || p == KRImagePacking_BGRA || p == KRImagePacking_BGR;
}

bool isBgrOrder(_KRImagePacking p) { return p == KRImagePacking_BGRA || p == KRImagePacking_BGR; }

bool hasAlpha(_KRImagePacking p) { return p == KRImagePacking_RGBA || p == KRImagePacking_BGRA; }

// Writes one pixel of a colour packing.
void writePixel(unsigned char* px, _KRImagePacking p, unsigned char r, unsigned char g, unsigned char b,
                unsigned char a) {
    px[0] = isBgrOrder(p) ? b : r;
    px[1] = g;
    px[2] = isBgrOrder(p) ? r : b;
    // Without this test the alpha byte of a three-byte pixel would land in the next pixel, or past
    // the end of the buffer after the last one.
    if (hasAlpha(p)) {
        px[3] = a;
    }
}

// One pixel from a source packing to a target packing; false for the pairs
// that have no conversion (the target pixel is then left as it is).
bool convertPixel(const unsigned char* s, _KRImagePacking from, unsigned char* d, _KRImagePacking to) {
    if (!isColourPacking(to)) {
        return false;
    }
    // Grey spreads its single byte over all three colours and becomes opaque.
    if (from == KRImagePacking_Grey) {
        writePixel(d, to, s[0], s[0], s[0], 255);
        return true;
    }
    if (!isColourPacking(from)) {
        return false;
    }
    // Red and blue are read by the source's order and written by the target's. The BGR bytes 10,
    // 20, 30 give r = 30 and b = 10, and are written to RGB as 30, 20, 10.
    const unsigned char r = isBgrOrder(from) ? s[2] : s[0];
    const unsigned char b = isBgrOrder(from) ? s[0] : s[2];
    writePixel(d, to, r, s[1], b, hasAlpha(from) ? s[3] : 255);
    return true;
}

// The half-open range [lo, hi) of [0, limit) covered by [from, to).
struct Span {
    int lo = 0;
    int hi = 0;
    // Clipping can leave hi below lo, so equality alone would not detect an empty range.
    bool empty() const { return lo >= hi; }
};

// Takes long long so that a caller can pass an end beyond the int range. With limit 10, [-3, 4)
// becomes [0, 4), while [12, 15) becomes lo 12 and hi 10, which counts as empty.
Span clipSpan(long long from, long long to, int limit) {
    Span s;
    s.lo = static_cast<int>(std::max<long long>(from, 0));
    s.hi = static_cast<int>(std::min<long long>(to, limit));
    return s;
}

}  // namespace

int KRImage::getDepthFromPacking(_KRImagePacking packing) {
    const int index = static_cast<int>(packing);
    return index >= 0 && index < 8 ? m_depthFromPacking[index] : 0;
}

KRImage::~KRImage() { freeOwned(); }

KRImage::KRImage(const KRImage& other) { copy(other, false); }

KRImage& KRImage::operator=(const KRImage& other) {
    copy(other, false);
    return *this;
}

// The copy takes over the ownership mode: pixels that are not owned are shared by pointer and must
// outlive both images, owned ones are duplicated. The bool has no effect. As the copy is built
// aside, a failed allocation leaves this image unchanged.
void KRImage::copy(const KRImage& from, bool) {
    if (&from == this) {
        return;
    }
    KRImage made;
    made.m_width = from.m_width;
    made.m_height = from.m_height;
    made.m_packing = from.m_packing;
    made.m_notOwned = from.m_notOwned;
    if (from.m_notOwned) {
        made.m_pixels = from.m_pixels;
    } else if (from.hasPixels()) {
        made.m_pixels = new unsigned char[from.getByteCount()];
        std::memcpy(made.m_pixels, from.m_pixels, from.getByteCount());
    }
    swap(made);
}

void KRImage::clear() {
    freeOwned();
    m_width = 0;
    m_height = 0;
}

void KRImage::swap(KRImage& other) {
    std::swap(m_pixels, other.m_pixels);
    std::swap(m_notOwned, other.m_notOwned);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_packing, other.m_packing);
}

// Drops the buffer, deleting it only when owned. Size, packing and the ownership flag stay as they
// were, so callers set whatever has to change.
void KRImage::freeOwned() {
    if (!m_notOwned) {
        delete[] m_pixels;
    }
    m_pixels = nullptr;
}

void KRImage::allocateOwned(int width, int height, _KRImagePacking packing) {
    width = nonNegative(width);
    height = nonNegative(height);
    const size_t bytes = byteCountOf(width, height, packing);
    // The trailing parentheses zero the buffer; getSubImage and convertPacking rely on that for
    // pixels they never write. Allocating before freeOwned keeps the old image intact if the
    // allocation throws.
    unsigned char* fresh = bytes > 0 ? new unsigned char[bytes]() : nullptr;
    freeOwned();
    m_pixels = fresh;
    m_notOwned = false;
    m_width = width;
    m_height = height;
    m_packing = packing;
}

size_t KRImage::getByteCount() const { return byteCountOf(m_width, m_height, m_packing); }

void KRImage::setPixels(unsigned char* pixels, const KRPixSize& size, _KRImagePacking packing, bool notOwned) {
    // Passing the buffer already held must not free it; such a call only changes its size, packing
    // or ownership.
    if (pixels != m_pixels) {
        freeOwned();
    }
    m_pixels = pixels;
    m_notOwned = notOwned;
    m_width = nonNegative(size.width);
    m_height = nonNegative(size.height);
    m_packing = packing;
}

void KRImage::copyPixels(const unsigned char* pixels, const KRPixSize& size, _KRImagePacking packing) {
    KRImage made;
    // Null pixels still record the size and packing, leaving an image without a buffer.
    if (pixels == nullptr) {
        made.m_width = nonNegative(size.width);
        made.m_height = nonNegative(size.height);
        made.m_packing = packing;
    } else {
        made.allocateOwned(size.width, size.height, packing);
        if (made.m_pixels != nullptr) {
            std::memcpy(made.m_pixels, pixels, made.getByteCount());
        }
    }
    // The old buffer is released only after the copy, so the source may lie inside this image's
    // own pixels.
    swap(made);
}

void KRImage::init(const KRPixSize& size, _KRImagePacking packing) { allocateOwned(size.width, size.height, packing); }

void KRImage::scale(const KRPixSize&) {}

void KRImage::rotate90(KRImage& dst, bool clockwise) const {
    KRImage made;
    // Width and height trade places.
    made.allocateOwned(m_height, m_width, m_packing);
    if (hasPixels() && made.m_pixels != nullptr) {
        const size_t depth = static_cast<size_t>(getDepth());
        const size_t w = static_cast<size_t>(m_width);
        const size_t h = static_cast<size_t>(m_height);
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                // The turned image is h pixels wide.
                const size_t col = clockwise ? h - 1 - y : y;
                const size_t row = clockwise ? x : w - 1 - x;
                std::memcpy(made.m_pixels + (row * h + col) * depth, m_pixels + (y * w + x) * depth, depth);
            }
        }
    }
    dst.swap(made);
}

void KRImage::rotate90(bool clockwise) { rotate90(*this, clockwise); }

void KRImage::mirrorVertically(KRImage& dst) const {
    if (m_height == 0) {
        return;
    }
    KRImage made;
    made.allocateOwned(m_width, m_height, m_packing);
    if (hasPixels() && made.m_pixels != nullptr) {
        const size_t rowBytes = static_cast<size_t>(m_width) * static_cast<size_t>(getDepth());
        const size_t h = static_cast<size_t>(m_height);
        for (size_t y = 0; y < h; ++y) {
            // Row y lands in row h - 1 - y: of three rows, 0 and 2 change places and 1 stays.
            std::memcpy(made.m_pixels + (h - 1 - y) * rowBytes, m_pixels + y * rowBytes, rowBytes);
        }
    }
    dst.swap(made);
}

void KRImage::mirrorVertically() {
    // The two-image form leaves its destination alone at height 0, so the in-place form handles
    // that case itself, resetting width and packing and dropping the buffer.
    if (m_height == 0) {
        freeOwned();
        m_notOwned = false;
        m_width = 0;
        m_packing = KRImagePacking_RGBA;
        return;
    }
    mirrorVertically(*this);
}

void KRImage::convertPacking(KRImage& dst, _KRImagePacking packing) const {
    if (packing == m_packing) {
        // With equal packings this is a plain copy, so pixels that are not owned stay shared
        // instead of getting a buffer of their own.
        dst.copy(*this, false);
        return;
    }
    KRImage made;
    made.allocateOwned(m_width, m_height, packing);
    if (hasPixels() && made.m_pixels != nullptr) {
        const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
        const size_t fromDepth = static_cast<size_t>(getDepth());
        const size_t toDepth = static_cast<size_t>(made.getDepth());
        for (size_t i = 0; i < count; ++i) {
            if (!convertPixel(m_pixels + i * fromDepth, m_packing, made.m_pixels + i * toDepth, packing)) {
                // Whether a conversion exists depends only on the two packings, so if the first
                // pixel fails all would. The result then keeps the requested size and packing with
                // zeroed pixels.
                break;
            }
        }
    }
    dst.swap(made);
}

void KRImage::convertPacking(_KRImagePacking packing) {
    if (packing != m_packing) {
        convertPacking(*this, packing);
    }
}

void KRImage::getSubImage(KRImage& dst, const KRVec2i& pos, const KRPixSize& size) const {
    KRImage made;
    made.allocateOwned(size.width, size.height, m_packing);
    if (hasPixels() && made.m_pixels != nullptr) {
        // The requested area may reach outside the image; only the overlap is copied and the rest
        // stays zero. With an image 10 wide, pos.x = -2 and width 5, cols is [0, 3) and dstCol is
        // 2, so three pixels go to columns 2 to 4. The sum is made in long long because pos.x plus
        // the width could overflow an int.
        const Span cols = clipSpan(pos.x, static_cast<long long>(pos.x) + made.m_width, m_width);
        const Span rows = clipSpan(pos.y, static_cast<long long>(pos.y) + made.m_height, m_height);
        if (!cols.empty() && !rows.empty()) {
            const size_t depth = static_cast<size_t>(getDepth());
            const size_t rowBytes = static_cast<size_t>(cols.hi - cols.lo) * depth;
            for (int y = rows.lo; y < rows.hi; ++y) {
                const long long dstCol = static_cast<long long>(cols.lo) - pos.x;
                const long long dstRow = static_cast<long long>(y) - pos.y;
                unsigned char* to =
                    made.m_pixels + (static_cast<size_t>(dstRow) * made.m_width + static_cast<size_t>(dstCol)) * depth;
                const unsigned char* from =
                    m_pixels + (static_cast<size_t>(y) * m_width + static_cast<size_t>(cols.lo)) * depth;
                std::memcpy(to, from, rowBytes);
            }
        }
    }
    dst.swap(made);
}

void KRImage::fillWithColor(const KRColor3ub& c) { fillWithColor(c, 255); }

void KRImage::fillWithColor(const KRColor3ub& c, unsigned char alpha) {
    KRPixRect whole;
    whole.set(KRVec2i(0, 0), getSize());
    // The alpha takes effect only in packings that have an alpha byte; writePixel ignores it
    // otherwise.
    fillRectWithColor(whole, KRColor4ub(c.r, c.g, c.b, alpha));
}

void KRImage::fillRectWithColor(const KRPixRect& r, const KRColor4ub& c) {
    if (!hasPixels() || !isColourPacking(m_packing)) {
        return;
    }
    const Span cols = clipSpan(r.m_xMin, r.m_xMax, m_width);
    const Span rows = clipSpan(r.m_yMin, r.m_yMax, m_height);
    const size_t depth = static_cast<size_t>(getDepth());
    for (int y = rows.lo; y < rows.hi; ++y) {
        unsigned char* px = m_pixels + (static_cast<size_t>(y) * m_width + static_cast<size_t>(cols.lo)) * depth;
        for (int x = cols.lo; x < cols.hi; ++x, px += depth) {
            writePixel(px, m_packing, c.r, c.g, c.b, c.a);
        }
    }
}

void KRImage::fillRectWithVGradient(const KRPixRect& r, const KRColor4ub& top, const KRColor4ub& bottom) {
    if (!hasPixels() || !isColourPacking(m_packing)) {
        return;
    }
    // The number of steps between the first and last row, one less than the rectangle's height. It
    // is negative for a rectangle without rows.
    const long long n = static_cast<long long>(r.m_yMax) - r.m_yMin - 1;
    if (n < 0) {
        return;
    }
    auto channel = [n](unsigned char t, unsigned char b, long long k) {
        // A single row has no steps, so it takes the top colour and avoids a division by zero.
        // Otherwise the mix is linear: with n = 4, top 0 and bottom 200, row 1 gets (0 * 3 + 200 *
        // 1) / 4 = 50.
        return n == 0 ? t : static_cast<unsigned char>((t * (n - k) + b * k) / n);
    };
    const Span cols = clipSpan(r.m_xMin, r.m_xMax, m_width);
    const Span rows = clipSpan(r.m_yMin, r.m_yMax, m_height);
    const size_t depth = static_cast<size_t>(getDepth());
    for (int y = rows.lo; y < rows.hi; ++y) {
        // Counted from the rectangle's own top, not from the clipped one, so a rectangle partly
        // outside the image shows the matching part of its gradient.
        const long long k = static_cast<long long>(y) - r.m_yMin;
        const unsigned char cr = channel(top.r, bottom.r, k);
        const unsigned char cg = channel(top.g, bottom.g, k);
        const unsigned char cb = channel(top.b, bottom.b, k);
        const unsigned char ca = channel(top.a, bottom.a, k);
        unsigned char* px = m_pixels + (static_cast<size_t>(y) * m_width + static_cast<size_t>(cols.lo)) * depth;
        for (int x = cols.lo; x < cols.hi; ++x, px += depth) {
            writePixel(px, m_packing, cr, cg, cb, ca);
        }
    }
}

void KRImage::fillWithVGradient(const KRColor4ub& top, const KRColor4ub& bottom) {
    if (m_width <= 0 || m_height <= 0) {
        return;
    }
    KRPixRect whole;
    whole.set(KRVec2i(0, 0), getSize());
    fillRectWithVGradient(whole, top, bottom);
}

void KRImage::mixWithColor(const KRColor3ub& c, unsigned char amount) {
    if (!hasPixels() || !isColourPacking(m_packing)) {
        return;
    }
    // The colour is put into the buffer's byte order once, so that the loop can mix by position
    // without looking at the packing.
    const unsigned char first = isBgrOrder(m_packing) ? c.b : c.r;
    const unsigned char third = isBgrOrder(m_packing) ? c.r : c.b;
    const unsigned char order[3] = {first, c.g, third};
    const int keep = 255 - amount;
    const size_t depth = static_cast<size_t>(getDepth());
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    for (size_t i = 0; i < count; ++i) {
        unsigned char* px = m_pixels + i * depth;
        // Only the three colour bytes are mixed; an alpha byte keeps its value.
        for (int ch = 0; ch < 3; ++ch) {
            px[ch] = static_cast<unsigned char>((order[ch] * amount + px[ch] * keep) >> 8);
        }
    }
}
