// Conversions between the framework's images and rectangles and Qt's.

#include "framework/app/KRImage.h"
#include "framework/app/KRPixRect.h"
#include "framework/ui/KRQtServer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A width x height image whose bytes count up from 1.
KRImage countingImage(int width, int height, _KRImagePacking packing) {
    KRImage image;
    image.init(KRPixSize(width, height), packing);
    // The largest image here has 5 x 3 x 4 = 60 bytes, so the values do not wrap and every byte is
    // distinct.
    for (size_t i = 0; i < image.getByteCount(); ++i) {
        image.getPixels()[i] = static_cast<unsigned char>(i + 1);
    }
    return image;
}

TEST(KRQtServer, FrameworkImagesByPacking) {
    // The format expected for a packing, and whether the QImage points into the framework image
    // itself or into the temporary one.
    struct Case {
        _KRImagePacking packing;
        QImage::Format format;
        bool sharesPixels;
    };
    // Format_ARGB32 lies in memory as B, G, R, A on little-endian machines, so BGRA can be shared
    // while RGBA has to be reordered; likewise RGB fits RGB888 and BGR does not. Packings without
    // a counterpart give a null image.
    const Case cases[] = {
        {KRImagePacking_RGBA, QImage::Format_ARGB32, false},
        {KRImagePacking_RGB, QImage::Format_RGB888, true},
        {KRImagePacking_BGRA, QImage::Format_ARGB32, true},
        {KRImagePacking_BGR, QImage::Format_RGB888, false},
        {KRImagePacking_Raw1Byte, QImage::Format_Invalid, false},
        {KRImagePacking_Raw4Bytes, QImage::Format_Invalid, false},
        {KRImagePacking_Raw2Bytes, QImage::Format_Invalid, false},
        {KRImagePacking_Grey, QImage::Format_Invalid, false},
    };
    for (const Case& c : cases) {
        // 5 pixels of 3 bytes make rows Qt would otherwise pad to 16 bytes.
        const KRImage image = countingImage(5, 3, c.packing);
        // Holds the converted pixels that the QImage points to, so it must live at least as long.
        // Declared first, it is destroyed last.
        KRImage tmp;
        const QImage q = KRQtServer::kr2qtImg(image, tmp);
        EXPECT_EQ(q.format(), c.format) << c.packing;
        if (c.format == QImage::Format_Invalid) {
            EXPECT_TRUE(q.isNull());
            continue;
        }
        EXPECT_EQ(q.width(), 5);
        EXPECT_EQ(q.height(), 3);
        // constBits() does not detach, so the address tells whether pixels are shared.
        EXPECT_EQ(q.constBits() == image.getPixels(), c.sharesPixels) << c.packing;
        const KRImage& source = c.sharesPixels ? image : tmp;
        for (int y = 0; y < 3; ++y) {
            // Comparing addresses shows both that nothing was copied and that rows are unpadded:
            // with 3 bytes per pixel row 1 starts at 15, not at 16.
            EXPECT_EQ(q.constScanLine(y), source.getPixels() + y * 5 * source.getDepth()) << c.packing << " row " << y;
        }
    }
    KRImage empty, tmp;
    EXPECT_TRUE(KRQtServer::kr2qtImg(empty, tmp).isNull());
}

TEST(KRQtServer, PlatformImagesByFormatAndMode) {
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(1, 2, 3, 4));
    KRImage untouched = countingImage(1, 1, KRImagePacking_RGB);
    // Mode 1 is refused for this image, and the target must keep its old content.
    EXPECT_FALSE(KRQtServer::qt2krImg(untouched, argb, 1));
    EXPECT_EQ(untouched.getWidth(), 1);

    KRImage shared;
    // Mode 2 borrows the pixels where the layout allows it: the result does not own them and is
    // valid only as long as argb is. Mode 0 below makes a copy of its own.
    ASSERT_TRUE(KRQtServer::qt2krImg(shared, argb, 2));
    EXPECT_TRUE(shared.isNotOwned());
    EXPECT_EQ(shared.getPacking(), KRImagePacking_BGRA);
    EXPECT_EQ(shared.getPixels(), argb.constBits());

    KRImage copied;
    ASSERT_TRUE(KRQtServer::qt2krImg(copied, argb, 0));
    EXPECT_FALSE(copied.isNotOwned());
    // qRgba(1, 2, 3, 4) is red 1, green 2, blue 3, alpha 4, stored with blue first.
    const unsigned char bgra[4] = {3, 2, 1, 4};
    EXPECT_EQ(std::memcmp(copied.getPixels(), bgra, 4), 0);

    // Qt pads these rows to 12 bytes; the framework's rows are 9 bytes.
    QImage rgb(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            rgb.setPixel(x, y, qRgb(10 * x, 100 + y, 7));
        }
    }
    // Because of the padding, rows have to be packed even in mode 2. Byte 9 + 6 is the red of
    // pixel (2, 1), which is 20; with Qt's 12-byte rows the same offset would hit pixel (1, 1) and
    // read 10.
    for (int mode : {0, 2}) {
        KRImage out;
        ASSERT_TRUE(KRQtServer::qt2krImg(out, rgb, mode));
        EXPECT_EQ(out.getPacking(), KRImagePacking_RGB);
        const unsigned char* row1 = out.getPixels() + 9;
        EXPECT_EQ(row1[3 * 2 + 0], 20) << mode;
        EXPECT_EQ(row1[3 * 2 + 1], 101) << mode;
        EXPECT_EQ(row1[3 * 2 + 2], 7) << mode;
    }

    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.fill(90);
    KRImage fromGrey;
    ASSERT_TRUE(KRQtServer::qt2krImg(fromGrey, grey, 2));
    // Greyscale is converted to BGRA first, so the result owns its pixels even in mode 2. The grey
    // value goes into the colour bytes and alpha becomes 255.
    EXPECT_EQ(fromGrey.getPacking(), KRImagePacking_BGRA);
    EXPECT_FALSE(fromGrey.isNotOwned());
    EXPECT_EQ(fromGrey.getPixels()[0], 90);
    EXPECT_EQ(fromGrey.getPixels()[3], 255);

    QImage null;
    // A null image fails without touching the target, which still has the grey image's width.
    EXPECT_FALSE(KRQtServer::qt2krImg(fromGrey, null, 0));
    EXPECT_EQ(fromGrey.getWidth(), 2);
}

TEST(KRQtServer, RectanglesKeepTheirCorners) {
    KRPixRect r;
    r.set(KRVec2i(2, 3), KRPixSize(4, 5));
    QRect q;
    KRQtServer::kr2qtRect(q, r);
    // Corners are carried over as they are: 2 + 4 = 6 and 3 + 5 = 8. As QRect counts its right and
    // bottom edges in, q.width() is 5, not 4.
    EXPECT_EQ(q, QRect(QPoint(2, 3), QPoint(6, 8)));
    KRPixRect back;
    KRQtServer::qt2krRect(back, QRect(QPoint(-1, 2), QPoint(7, 9)));
    EXPECT_TRUE(back.m_isEmpty) << "the empty flag is left as it was";
    EXPECT_EQ(back.m_xMin, -1);
    EXPECT_EQ(back.m_yMin, 2);
    EXPECT_EQ(back.m_xMax, 7);
    EXPECT_EQ(back.m_yMax, 9);
}

}  // namespace
