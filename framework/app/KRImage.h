#pragma once

#include "framework/app/KRPixRect.h"
#include "framework/app/KRPixSize.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec2i.h"

#include <cstddef>

// The number and order of the bytes of one pixel.
enum _KRImagePacking : int {
    KRImagePacking_RGBA = 0,       // 4 bytes: red, green, blue, alpha
    KRImagePacking_RGB = 1,        // 3 bytes: red, green, blue
    KRImagePacking_BGRA = 2,       // 4 bytes: blue, green, red, alpha
    KRImagePacking_BGR = 3,        // 3 bytes: blue, green, red
    KRImagePacking_Raw1Byte = 4,   // 1 byte, not interpreted here
    KRImagePacking_Raw4Bytes = 5,  // 4 bytes, not interpreted here
    KRImagePacking_Raw2Bytes = 6,  // 2 bytes, not interpreted here
    KRImagePacking_Grey = 7        // 1 byte: one grey value
};

// A pixel buffer: width, height, packing and the bytes, which the image
// either owns or borrows. Rows follow each other from the first to the last
// with no padding; each row holds width pixels of getDepth() bytes, so the
// buffer holds width x height x depth bytes.
//
// Ownership: an image frees the buffer it owns when it is destroyed, cleared
// or given another buffer by any operation. Borrowed bytes (setPixels with
// notOwned) are never freed. A copy of an image with owned bytes gets its own
// copy of the bytes; a copy of an image with borrowed bytes borrows the same
// bytes.
//
// Sizes: a negative width or height given to an operation counts as 0. An
// image whose width x height is 0, or whose packing is outside 0 to 7, is
// given no buffer by init, the conversions, the turns, the mirror and the
// sub-image. Every operation that reads or writes pixels does nothing to an
// image without a buffer.
//
// Memory: an operation that needs a new buffer allocates it before changing
// anything; when the allocation fails std::bad_alloc propagates and the
// images are left as they were.
class KRImage {
public:
    // Bytes per pixel, indexed by the packing.
    static const int m_depthFromPacking[8];
    // Bytes per pixel of a packing; 0 for a value outside 0 to 7.
    static int getDepthFromPacking(_KRImagePacking packing);

    // No pixels, 0 by 0, packing 0, owning its (absent) buffer.
    KRImage() = default;
    ~KRImage();
    KRImage(const KRImage& other);
    // Assigning an image to itself changes nothing.
    KRImage& operator=(const KRImage& other);
    // Takes the width, height, packing and ownership flag of from; owned
    // bytes are duplicated (no buffer when width x height is 0), borrowed
    // bytes shared. The flag is not consulted.
    void copy(const KRImage& from, bool unused);

    // Frees owned bytes; no pixels, width and height 0; the packing and the
    // ownership flag stay.
    void clear();
    // Exchanges all fields.
    void swap(KRImage& other);

    // Takes the pointer as the image's bytes with the size and packing given;
    // with notOwned false the image owns them from then on and frees them
    // with delete[], so they must come from new unsigned char[]. Passing the
    // image's current buffer keeps it (it is not freed).
    void setPixels(unsigned char* pixels, const KRPixSize& size, _KRImagePacking packing, bool notOwned);
    // Copies width x height x depth bytes from pixels into a new owned
    // buffer. A null source gives the size and packing with no buffer.
    void copyPixels(const unsigned char* pixels, const KRPixSize& size, _KRImagePacking packing);
    // A new owned buffer of that size and packing, every byte 0.
    void init(const KRPixSize& size, _KRImagePacking packing);
    // Does nothing.
    void scale(const KRPixSize& size);

    // A quarter turn into dst (height by width, same packing, owned). With
    // clockwise the pixel at column x, row y goes to column H - 1 - y, row x
    // (clockwise when the first row is the top row); without it to column y,
    // row W - 1 - x. dst may be this image.
    void rotate90(KRImage& dst, bool clockwise) const;
    // The same in place; the result is owned.
    void rotate90(bool clockwise);

    // The rows in reverse order, in place; the result is owned. An image of
    // height 0 is left with no pixels, width 0 and packing 0.
    void mirrorVertically();
    // The rows in reverse order into dst (same size and packing, owned). An
    // image of height 0 leaves dst untouched.
    void mirrorVertically(KRImage& dst) const;

    // dst gets this image's size, the target packing and a new owned buffer
    // with every pixel converted: between the RGB and BGR orders the red and
    // blue bytes are exchanged, a 3-byte source gets alpha 255 in a 4-byte
    // target, a 4-byte source loses its alpha in a 3-byte target, and a grey
    // source (7) becomes g g g (and alpha 255) in packings 0 to 3. Any other
    // pair (packings 4 to 6, 7 as a target) gives zero bytes. The same
    // packing gives a plain copy, borrowed bytes staying shared. dst may be
    // this image.
    void convertPacking(KRImage& dst, _KRImagePacking packing) const;
    // The same in place; the same packing leaves the image as it is.
    void convertPacking(_KRImagePacking packing);

    // dst becomes an owned image of the given size and this image's packing;
    // the part of the rectangle (pos, size) that lies inside this image is
    // copied (the pixel at column pos.x + i, row pos.y + j goes to column i,
    // row j). The rectangle may stick out on any side; the pixels of dst
    // outside this image are 0. dst may be this image.
    void getSubImage(KRImage& dst, const KRVec2i& pos, const KRPixSize& size) const;

    // Fills and blends act on packings 0 to 3 only; any other packing leaves
    // the pixels unchanged. Rectangles are clipped to the image; their empty
    // flag is not consulted.

    // Every pixel gets c in the packing's byte order, alpha 255.
    void fillWithColor(const KRColor3ub& c);
    // The same with the given alpha (ignored by the 3-byte packings).
    void fillWithColor(const KRColor3ub& c, unsigned char alpha);
    // The pixels of r that lie in the image get c (alpha for the 4-byte
    // packings).
    void fillRectWithColor(const KRPixRect& r, const KRColor4ub& c);
    // A vertical gradient over the rows of r: with n = m_yMax - m_yMin - 1,
    // row m_yMin + k gets, per channel, (top x (n - k) + bottom x k) / n
    // truncated, so the first row is top and the last bottom. A rectangle of
    // one row gets top. The colours follow r as given; only the pixels that
    // lie in the image are written.
    void fillRectWithVGradient(const KRPixRect& r, const KRColor4ub& top, const KRColor4ub& bottom);
    // The same over the whole image; nothing when it has no area.
    void fillWithVGradient(const KRColor4ub& top, const KRColor4ub& bottom);
    // Every colour byte v becomes (channel x amount + v x (255 - amount)) >> 8,
    // the channel of c chosen by the packing's order; alpha bytes are kept.
    // The shift divides by 256, so even amount 0 turns 255 into 254.
    void mixWithColor(const KRColor3ub& c, unsigned char amount);

    unsigned char* getPixels() { return m_pixels; }
    const unsigned char* getPixels() const { return m_pixels; }
    bool hasPixels() const { return m_pixels != nullptr && getByteCount() > 0; }
    bool isNotOwned() const { return m_notOwned; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    KRPixSize getSize() const { return KRPixSize(m_width, m_height); }
    _KRImagePacking getPacking() const { return m_packing; }
    // Bytes per pixel of the image's packing.
    int getDepth() const { return getDepthFromPacking(m_packing); }
    // width x height x depth.
    size_t getByteCount() const;

private:
    void freeOwned();
    // Replaces the buffer by a new owned one of that size, every byte 0 (no
    // buffer when the size has no bytes).
    void allocateOwned(int width, int height, _KRImagePacking packing);

    unsigned char* m_pixels = nullptr;
    bool m_notOwned = false;
    int m_width = 0;
    int m_height = 0;
    _KRImagePacking m_packing = KRImagePacking_RGBA;
};
