/*
 * Checks KRImage byte by byte: ownership, rotation, mirroring, packing conversion, cutting out,
 * filling, gradients and mixing. Small helpers build images from byte lists or running numbers and
 * turn results back into vectors, so a test can compare whole buffers and see a misplaced byte.
 * Two rules run through the cases: an image either owns its buffer or borrows one it must not
 * free, and an image without a buffer must survive the pixel operations. Several operations come
 * in two forms, one writing to a destination image and one working in place.
 */
#include "framework/app/KRImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

KRImage makeImage(int w, int h, _KRImagePacking packing, const Bytes& bytes) {
    KRImage img;
    // The bytes are copied, so the caller may pass a temporary vector, as the tests do.
    img.copyPixels(bytes.data(), KRPixSize(w, h), packing);
    return img;
}

// Each pixel's first byte is its index, the others follow it: every pixel
// and every byte can be told apart.
KRImage makeNumbered(int w, int h, _KRImagePacking packing) {
    KRImage img;
    img.init(KRPixSize(w, h), packing);
    // Byte i holds i, cut to 8 bits, so pixel n begins with n times the depth: pixel 1 of an RGB
    // image is 3, 4, 5.
    for (size_t i = 0; i < img.getByteCount(); ++i) {
        img.getPixels()[i] = static_cast<unsigned char>(i);
    }
    return img;
}

Bytes bytesOf(const KRImage& img) {
    if (!img.hasPixels()) {
        return Bytes();
    }
    return Bytes(img.getPixels(), img.getPixels() + img.getByteCount());
}

Bytes pixelAt(const KRImage& img, int x, int y) {
    const int d = img.getDepth();
    // Rows follow each other without padding. Pixel (2, 1) of a 4 wide RGB image starts at (1 * 4
    // + 2) * 3 = 18. Nothing checks the position, so it must lie inside an image that has pixels.
    const unsigned char* p = img.getPixels() + (static_cast<size_t>(y) * img.getWidth() + x) * d;
    return Bytes(p, p + d);
}

void expectShape(const KRImage& img, int w, int h, _KRImagePacking packing) {
    EXPECT_EQ(img.getWidth(), w);
    EXPECT_EQ(img.getHeight(), h);
    EXPECT_EQ(img.getPacking(), packing);
}

TEST(KRImageTest, DepthTableAndDefaults) {
    // The position in the table is the packing's numeric value, so reordering the enum breaks it.
    const int depths[8] = {4, 3, 4, 3, 1, 4, 2, 1};
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(KRImage::getDepthFromPacking(static_cast<_KRImagePacking>(p)), depths[p]) << p;
    }
    // One past the end and one before the start: both give depth 0 instead of reading outside the
    // known packings.
    EXPECT_EQ(KRImage::getDepthFromPacking(static_cast<_KRImagePacking>(8)), 0);
    EXPECT_EQ(KRImage::getDepthFromPacking(static_cast<_KRImagePacking>(-1)), 0);

    KRImage img;
    expectShape(img, 0, 0, KRImagePacking_RGBA);
    EXPECT_EQ(img.getPixels(), nullptr);
    EXPECT_FALSE(img.isNotOwned());
}

TEST(KRImageTest, InitAllocatesZeroedBufferOrNone) {
    KRImage img;
    img.init(KRPixSize(3, 2), KRImagePacking_BGR);
    expectShape(img, 3, 2, KRImagePacking_BGR);
    EXPECT_EQ(bytesOf(img), Bytes(18, 0));

    struct Case {
        const char* name;
        KRPixSize size;
        _KRImagePacking packing;
        int w, h;
    };
    // A negative side is stored as 0, while the valid side and even an unknown packing are kept as
    // given.
    const Case noBuffer[] = {
        {"no width", KRPixSize(0, 5), KRImagePacking_RGBA, 0, 5},
        {"negative height", KRPixSize(4, -3), KRImagePacking_RGBA, 4, 0},
        {"unknown packing", KRPixSize(4, 4), static_cast<_KRImagePacking>(42), 4, 4},
    };
    for (const Case& c : noBuffer) {
        SCOPED_TRACE(c.name);
        // The same image is used again, so init() must also drop an earlier buffer: the first case
        // follows the 18 bytes above.
        img.init(c.size, c.packing);
        EXPECT_EQ(img.getPixels(), nullptr);
        expectShape(img, c.w, c.h, c.packing);
        // Nothing that touches pixels may reach into the missing buffer.
        img.fillWithColor(KRColor3ub::s_RED);
        img.mixWithColor(KRColor3ub::s_RED, 10);
        img.rotate90(true);
        img.mirrorVertically();
        KRImage sub;
        img.getSubImage(sub, KRVec2i(0, 0), KRPixSize(2, 2));
    }
}

TEST(KRImageTest, CopyDuplicatesOwnedAndSharesBorrowedBytes) {
    KRImage owned = makeNumbered(2, 2, KRImagePacking_RGB);
    KRImage ownedCopy(owned);
    EXPECT_NE(ownedCopy.getPixels(), owned.getPixels());
    EXPECT_EQ(bytesOf(ownedCopy), bytesOf(owned));
    EXPECT_FALSE(ownedCopy.isNotOwned());

    unsigned char outside[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    KRImage borrowed;
    borrowed.setPixels(outside, KRPixSize(2, 1), KRImagePacking_BGRA, true);
    {
        // The inner scope destroys the copy before the bytes outside are looked at again.
        KRImage borrowedCopy;
        borrowedCopy = borrowed;
        EXPECT_EQ(borrowedCopy.getPixels(), outside);
        EXPECT_TRUE(borrowedCopy.isNotOwned());
        expectShape(borrowedCopy, 2, 1, KRImagePacking_BGRA);
        // Assigning an owned image over a borrowing one frees nothing of the
        // borrowed bytes.
        borrowedCopy = owned;
        EXPECT_FALSE(borrowedCopy.isNotOwned());
    }
    // clear() forgets the borrowed pointer without freeing it; the array lives on the stack and
    // must not be deleted.
    borrowed.clear();
    EXPECT_EQ(outside[7], 8);

    KRImage& self = owned;
    // Assignment to itself must not free the buffer before copying from it.
    owned = self;
    EXPECT_EQ(bytesOf(owned), bytesOf(ownedCopy));
}

TEST(KRImageTest, ClearKeepsPackingAndFlagSwapExchangesAll) {
    unsigned char outside[3] = {9, 9, 9};
    KRImage a;
    a.setPixels(outside, KRPixSize(1, 1), KRImagePacking_BGR, true);
    KRImage b = makeNumbered(2, 3, KRImagePacking_Grey);
    // Swapping moves the ownership flag along with the pointer; otherwise b would free the array
    // on the stack and a would leak its buffer.
    a.swap(b);
    expectShape(a, 2, 3, KRImagePacking_Grey);
    EXPECT_FALSE(a.isNotOwned());
    EXPECT_EQ(b.getPixels(), outside);
    EXPECT_TRUE(b.isNotOwned());

    b.clear();
    expectShape(b, 0, 0, KRImagePacking_BGR);
    // The flag stays set although nothing is borrowed any more, so isNotOwned() does not tell
    // whether there are pixels.
    EXPECT_TRUE(b.isNotOwned());
    EXPECT_EQ(b.getPixels(), nullptr);
}

TEST(KRImageTest, SetPixelsTakesOwnershipAndKeepsItsOwnBuffer) {
    KRImage img;
    // With false as the last argument the image takes over the buffer, so the test does not delete
    // it.
    img.setPixels(new unsigned char[4]{1, 2, 3, 4}, KRPixSize(1, 1), KRImagePacking_RGBA, false);
    EXPECT_FALSE(img.isNotOwned());
    // Handing the image its own buffer again must not free it.
    img.setPixels(img.getPixels(), KRPixSize(1, 1), KRImagePacking_RGBA, false);
    EXPECT_EQ(bytesOf(img), (Bytes{1, 2, 3, 4}));
    // The owned buffer is freed when another one replaces it.
    img.setPixels(new unsigned char[3]{5, 6, 7}, KRPixSize(1, 1), KRImagePacking_RGB, false);
    EXPECT_EQ(bytesOf(img), (Bytes{5, 6, 7}));

    // A null source still sets the size and packing but leaves the image without pixels.
    img.copyPixels(nullptr, KRPixSize(2, 2), KRImagePacking_RGB);
    expectShape(img, 2, 2, KRImagePacking_RGB);
    EXPECT_FALSE(img.hasPixels());
}

TEST(KRImageTest, Rotate90) {
    // 2 by 1: p then q.
    const KRImage pq = makeImage(2, 1, KRImagePacking_Grey, Bytes{'p', 'q'});
    KRImage dst;
    pq.rotate90(dst, true);
    expectShape(dst, 1, 2, KRImagePacking_Grey);
    EXPECT_EQ(bytesOf(dst), (Bytes{'p', 'q'}));
    pq.rotate90(dst, false);
    EXPECT_EQ(bytesOf(dst), (Bytes{'q', 'p'}));

    // 3 by 2: a b c / d e f.
    const KRImage six = makeImage(3, 2, KRImagePacking_Grey, Bytes{'a', 'b', 'c', 'd', 'e', 'f'});
    // Clockwise: the target pixel (x, y) comes from column y and row height - 1 - x, so (0, 0)
    // takes column 0 of row 1, which is d.
    six.rotate90(dst, true);
    expectShape(dst, 2, 3, KRImagePacking_Grey);
    EXPECT_EQ(bytesOf(dst), (Bytes{'d', 'a', 'e', 'b', 'f', 'c'}));
    // Counterclockwise: (x, y) comes from column width - 1 - y and row x, so (0, 0) takes c, the
    // end of the first row.
    six.rotate90(dst, false);
    EXPECT_EQ(bytesOf(dst), (Bytes{'c', 'f', 'b', 'e', 'a', 'd'}));

    // Multi-byte pixels move whole; four turns give the image back, in place.
    KRImage img = makeNumbered(3, 2, KRImagePacking_RGB);
    const Bytes start = bytesOf(img);
    for (int i = 0; i < 4; ++i) {
        img.rotate90(true);
    }
    expectShape(img, 3, 2, KRImagePacking_RGB);
    EXPECT_EQ(bytesOf(img), start);
    img.rotate90(dst, true);
    dst.rotate90(false);
    EXPECT_EQ(bytesOf(dst), start);
}

TEST(KRImageTest, MirrorVertically) {
    KRImage img = makeImage(2, 3, KRImagePacking_Grey, Bytes{1, 2, 3, 4, 5, 6});
    KRImage dst;
    // Rows change places and keep their inner order; the middle one of three stays where it is.
    img.mirrorVertically(dst);
    EXPECT_EQ(bytesOf(dst), (Bytes{5, 6, 3, 4, 1, 2}));
    img.mirrorVertically();
    EXPECT_EQ(bytesOf(img), (Bytes{5, 6, 3, 4, 1, 2}));

    // Borrowed bytes are not changed by the in-place form: it makes its own.
    unsigned char outside[2] = {1, 2};
    KRImage borrowed;
    borrowed.setPixels(outside, KRPixSize(1, 2), KRImagePacking_Grey, true);
    borrowed.mirrorVertically();
    EXPECT_FALSE(borrowed.isNotOwned());
    EXPECT_EQ(bytesOf(borrowed), (Bytes{2, 1}));
    EXPECT_EQ(outside[0], 1);

    KRImage flat;
    flat.init(KRPixSize(4, 0), KRImagePacking_BGR);
    KRImage untouched = makeNumbered(1, 1, KRImagePacking_RGB);
    flat.mirrorVertically(untouched);
    expectShape(untouched, 1, 1, KRImagePacking_RGB);
    // With no rows to mirror, the form above leaves its destination alone, but this one ends in
    // the state of a new image: the width of 4 and the BGR packing are lost.
    flat.mirrorVertically();
    expectShape(flat, 0, 0, KRImagePacking_RGBA);
}

TEST(KRImageTest, ConvertPackingPerPixel) {
    struct Case {
        _KRImagePacking from;
        Bytes source;
        _KRImagePacking to;
        Bytes expected;
    };
    // In a supported conversion a missing alpha becomes 255 and an existing one is kept or
    // dropped. Red and blue change places when the order differs, and grey is repeated for the
    // three colours.
    const Case cases[] = {
        {KRImagePacking_RGB, {10, 20, 30}, KRImagePacking_RGBA, {10, 20, 30, 255}},
        {KRImagePacking_BGR, {10, 20, 30}, KRImagePacking_BGRA, {10, 20, 30, 255}},
        {KRImagePacking_RGBA, {10, 20, 30, 40}, KRImagePacking_RGB, {10, 20, 30}},
        {KRImagePacking_BGRA, {10, 20, 30, 40}, KRImagePacking_BGR, {10, 20, 30}},
        {KRImagePacking_RGB, {10, 20, 30}, KRImagePacking_BGR, {30, 20, 10}},
        {KRImagePacking_BGR, {10, 20, 30}, KRImagePacking_RGB, {30, 20, 10}},
        {KRImagePacking_RGBA, {10, 20, 30, 40}, KRImagePacking_BGRA, {30, 20, 10, 40}},
        {KRImagePacking_BGRA, {10, 20, 30, 40}, KRImagePacking_RGBA, {30, 20, 10, 40}},
        {KRImagePacking_RGBA, {10, 20, 30, 40}, KRImagePacking_BGR, {30, 20, 10}},
        {KRImagePacking_BGRA, {10, 20, 30, 40}, KRImagePacking_RGB, {30, 20, 10}},
        {KRImagePacking_RGB, {10, 20, 30}, KRImagePacking_BGRA, {30, 20, 10, 255}},
        {KRImagePacking_BGR, {10, 20, 30}, KRImagePacking_RGBA, {30, 20, 10, 255}},
        {KRImagePacking_Grey, {77}, KRImagePacking_RGBA, {77, 77, 77, 255}},
        {KRImagePacking_Grey, {77}, KRImagePacking_BGRA, {77, 77, 77, 255}},
        {KRImagePacking_Grey, {77}, KRImagePacking_RGB, {77, 77, 77}},
        {KRImagePacking_Grey, {77}, KRImagePacking_BGR, {77, 77, 77}},
        // Pairs without a conversion give the target's size with zero bytes.
        {KRImagePacking_Raw2Bytes, {1, 2}, KRImagePacking_RGBA, {0, 0, 0, 0}},
        {KRImagePacking_RGB, {1, 2, 3}, KRImagePacking_Grey, {0}},
        {KRImagePacking_RGBA, {1, 2, 3, 4}, KRImagePacking_Raw4Bytes, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Two identical pixels: the second shows the pixel stride is right.
        Bytes twice = c.source;
        twice.insert(twice.end(), c.source.begin(), c.source.end());
        const KRImage src = makeImage(2, 1, c.from, twice);
        KRImage dst;
        src.convertPacking(dst, c.to);
        expectShape(dst, 2, 1, c.to);
        Bytes expected = c.expected;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(bytesOf(dst), expected);
    }
}

TEST(KRImageTest, ConvertPackingRoundTripsAndSamePacking) {
    KRImage img = makeNumbered(3, 2, KRImagePacking_RGBA);
    const Bytes start = bytesOf(img);
    // Turning RGBA into BGRA exchanges bytes 0 and 2 of a pixel, and the way back does the same: 0
    // 1 2 3 gives 2 1 0 3 and then 0 1 2 3 again.
    img.convertPacking(KRImagePacking_BGRA);
    EXPECT_NE(bytesOf(img), start);
    img.convertPacking(KRImagePacking_RGBA);
    EXPECT_EQ(bytesOf(img), start);

    unsigned char outside[3] = {1, 2, 3};
    KRImage borrowed;
    borrowed.setPixels(outside, KRPixSize(1, 1), KRImagePacking_RGB, true);
    KRImage dst;
    // With equal packings the result follows the copy rules: a borrowed source gives a destination
    // that points at the same array and depends on its life.
    borrowed.convertPacking(dst, KRImagePacking_RGB);
    EXPECT_EQ(dst.getPixels(), outside);
    EXPECT_TRUE(dst.isNotOwned());
    borrowed.convertPacking(KRImagePacking_RGB);
    EXPECT_EQ(borrowed.getPixels(), outside);
}

TEST(KRImageTest, SubImageCopiesOnlyThePartInside) {
    // 3 by 2 grey image: 1 2 3 / 4 5 6.
    const KRImage img = makeImage(3, 2, KRImagePacking_Grey, Bytes{1, 2, 3, 4, 5, 6});
    struct Case {
        const char* name;
        KRVec2i pos;
        KRPixSize size;
        Bytes expected;
    };
    // pos is where the part's top left corner lies in the source, and pixels from outside the
    // source are 0. At (-1, -1) with width 5, source pixel (0, 0) lands at (1, 1), index 1 * 5 + 1
    // = 6. In the last case the width 3 minus the x position no longer fits in a 32-bit int.
    const Case cases[] = {
        {"inside", KRVec2i(1, 0), KRPixSize(2, 2), {2, 3, 5, 6}},
        {"sticks out right", KRVec2i(2, 0), KRPixSize(2, 1), {3, 0}},
        {"sticks out on every side", KRVec2i(-1, -1), KRPixSize(5, 4), {0, 0, 0, 0, 0, 0, 1, 2, 3, 0,
                                                                        0, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        {"entirely outside", KRVec2i(10, 10), KRPixSize(1, 1), {0}},
        {"far outside, no overflow", KRVec2i(-2147483647, 2147483000), KRPixSize(2, 2), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRImage dst;
        img.getSubImage(dst, c.pos, c.size);
        expectShape(dst, c.size.width, c.size.height, KRImagePacking_Grey);
        EXPECT_FALSE(dst.isNotOwned());
        EXPECT_EQ(bytesOf(dst), c.expected);
    }

    KRImage self = makeNumbered(4, 4, KRImagePacking_RGB);
    const Bytes expectedPixel = pixelAt(self, 2, 1);
    // Source and destination are the same image, so the part must be read before the old buffer
    // goes.
    self.getSubImage(self, KRVec2i(2, 1), KRPixSize(1, 1));
    EXPECT_EQ(bytesOf(self), expectedPixel);

    KRImage negative;
    img.getSubImage(negative, KRVec2i(0, 0), KRPixSize(-2, 3));
    expectShape(negative, 0, 3, KRImagePacking_Grey);
    EXPECT_FALSE(negative.hasPixels());
}

TEST(KRImageTest, FillWithColorFollowsPackingOrder) {
    const KRColor3ub c(10, 20, 30);
    struct Case {
        _KRImagePacking packing;
        Bytes plain;
        Bytes withAlpha;
    };
    const Case cases[] = {
        {KRImagePacking_RGBA, {10, 20, 30, 255}, {10, 20, 30, 7}},
        {KRImagePacking_RGB, {10, 20, 30}, {10, 20, 30}},
        {KRImagePacking_BGRA, {30, 20, 10, 255}, {30, 20, 10, 7}},
        {KRImagePacking_BGR, {30, 20, 10}, {30, 20, 10}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.packing);
        KRImage img;
        img.init(KRPixSize(2, 2), k.packing);
        img.fillWithColor(c);
        // Without an alpha argument the fill writes 255; the 3-byte packings ignore an alpha that
        // is given.
        EXPECT_EQ(pixelAt(img, 1, 1), k.plain);
        img.fillWithColor(c, 7);
        EXPECT_EQ(pixelAt(img, 0, 0), k.withAlpha);
        EXPECT_EQ(pixelAt(img, 1, 1), k.withAlpha);
    }

    // A grey image is left as it is by the fills, the gradient and the mix.
    KRImage grey = makeNumbered(2, 2, KRImagePacking_Grey);
    const Bytes before = bytesOf(grey);
    grey.fillWithColor(c);
    grey.fillRectWithColor(KRPixRect(), KRColor4ub::s_RED);
    grey.fillWithVGradient(KRColor4ub::s_RED, KRColor4ub::s_BLUE);
    grey.mixWithColor(c, 100);
    EXPECT_EQ(bytesOf(grey), before);
}

KRPixRect rect(int xMin, int yMin, int xMax, int yMax) {
    KRPixRect r;
    // The fields are set directly, so a rectangle with min above max can be built too; the empty
    // flag has to be cleared by hand.
    r.m_isEmpty = false;
    r.m_xMin = xMin;
    r.m_yMin = yMin;
    r.m_xMax = xMax;
    r.m_yMax = yMax;
    return r;
}

// The grey values of a one-channel view: the red byte of every pixel.
Bytes redPlane(const KRImage& img) {
    Bytes out;
    for (int y = 0; y < img.getHeight(); ++y) {
        for (int x = 0; x < img.getWidth(); ++x) {
            // Byte 0 is red in the RGB and RGBA orders; in BGR and BGRA it would be blue.
            out.push_back(pixelAt(img, x, y)[0]);
        }
    }
    return out;
}

TEST(KRImageTest, FillRectIsClippedToTheImage) {
    struct Case {
        const char* name;
        KRPixRect r;
        Bytes expected;  // red bytes of a 3 by 2 image
    };
    // (2, 1) to (50, 50) is cut to the single pixel (2, 1), index 1 * 3 + 2 = 5. A min above max
    // writes nothing.
    const Case cases[] = {
        {"inside, max exclusive", rect(1, 0, 2, 2), {0, 9, 0, 0, 9, 0}},
        {"sticks out right and below", rect(2, 1, 50, 50), {0, 0, 0, 0, 0, 9}},
        {"sticks out left and above", rect(-5, -5, 1, 1), {9, 0, 0, 0, 0, 0}},
        {"covers more than the image", rect(-100, -100, 100, 100), {9, 9, 9, 9, 9, 9}},
        {"entirely outside", rect(5, 5, 8, 8), {0, 0, 0, 0, 0, 0}},
        {"min above max", rect(2, 2, 0, 0), {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRImage img;
        img.init(KRPixSize(3, 2), KRImagePacking_RGBA);
        img.fillRectWithColor(c.r, KRColor4ub(9, 8, 7, 6));
        EXPECT_EQ(redPlane(img), c.expected);
    }

    KRImage img;
    img.init(KRPixSize(1, 1), KRImagePacking_BGRA);
    img.fillRectWithColor(rect(0, 0, 1, 1), KRColor4ub(9, 8, 7, 6));
    EXPECT_EQ(bytesOf(img), (Bytes{7, 8, 9, 6}));
}

TEST(KRImageTest, VerticalGradient) {
    KRImage img;
    img.init(KRPixSize(2, 3), KRImagePacking_RGBA);
    img.fillWithVGradient(KRColor4ub(0, 100, 255, 255), KRColor4ub(100, 0, 0, 55));
    EXPECT_EQ(pixelAt(img, 0, 0), (Bytes{0, 100, 255, 255}));
    // Row 1 of 3 is halfway: blue falls from 255 to 127.5, cut to 127, and alpha from 255 to 155.
    EXPECT_EQ(pixelAt(img, 1, 1), (Bytes{50, 50, 127, 155}));
    EXPECT_EQ(pixelAt(img, 1, 2), (Bytes{100, 0, 0, 55}));

    // One row gets the top colour.
    img.fillRectWithVGradient(rect(0, 1, 2, 2), KRColor4ub(1, 2, 3, 4), KRColor4ub(9, 9, 9, 9));
    // A step computed over rows - 1 would divide by 0 here, hence the separate rule.
    EXPECT_EQ(pixelAt(img, 0, 1), (Bytes{1, 2, 3, 4}));

    // The colours follow the rectangle as given; only its rows inside the
    // image are written. Rows -2 to 2 of red 0 to 200: rows 0 to 2 get
    // 100, 150, 200.
    KRImage grad;
    grad.init(KRPixSize(1, 4), KRImagePacking_RGB);
    grad.fillRectWithVGradient(rect(-3, -2, 9, 3), KRColor4ub(0, 0, 0, 0), KRColor4ub(200, 0, 0, 0));
    // The maximum is exclusive, so row 3 lies below the rectangle and keeps its 0.
    EXPECT_EQ(redPlane(grad), (Bytes{100, 150, 200, 0}));

    KRImage flat;
    flat.init(KRPixSize(3, 0), KRImagePacking_RGBA);
    flat.fillWithVGradient(KRColor4ub::s_RED, KRColor4ub::s_BLUE);
    EXPECT_FALSE(flat.hasPixels());
}

TEST(KRImageTest, MixWithColorDividesBy256AndKeepsAlpha) {
    KRImage img = makeImage(2, 1, KRImagePacking_BGRA, Bytes{255, 1, 100, 42, 0, 0, 0, 42});
    img.mixWithColor(KRColor3ub(0, 0, 0), 0);
    // At weight 0 the old value still counts only 255 parts of 256, so even mixing in nothing
    // darkens: 100 * 255 / 256 is cut to 99, and 1 becomes 0.
    EXPECT_EQ(pixelAt(img, 0, 0), (Bytes{254, 0, 99, 42}));

    // The channel of the colour follows the packing's order: blue first here.
    img.mixWithColor(KRColor3ub(10, 20, 255), 255);
    // The old value was 0, so this is the colour alone at 255 parts of 256: 20 gives 19.9, cut to
    // 19, and 10 gives 9.
    EXPECT_EQ(pixelAt(img, 1, 0), (Bytes{254, 19, 9, 42}));
}

}  // namespace
