/*
 * Pins down how an image's file type is found from its path, and that loading answers by type
 * alone, without reading a file or touching the image, while saving a PNG fails.
 */
#include "framework/app/KRImageIO.h"

#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(KRImageIOTest, FileTypeFromExtension) {
    struct Case {
        const wchar_t* path;
        _KRImageFileType expected;
    };
    // Case does not matter and the last extension decides, so archive.png.zip is unknown; png
    // without a dot has no extension at all.
    const Case cases[] = {
        {L"a/photo.jpg", KRImageFileType_JPEG}, {L"photo.JPEG", KRImageFileType_JPEG},
        {L"x.tga", KRImageFileType_TGA},        {L"icon.PNG", KRImageFileType_PNG},
        {L"b.bmp", KRImageFileType_BMP},        {L"scan.tif", KRImageFileType_TIFF},
        {L"scan.tiff", KRImageFileType_TIFF},   {L"anim.Gif", KRImageFileType_GIF},
        {L"pic.webp", KRImageFileType_Unknown}, {L"png", KRImageFileType_Unknown},
        {L"", KRImageFileType_Unknown},         {L"archive.png.zip", KRImageFileType_Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringW(c.path).toUtf8());
        EXPECT_EQ(KRImageIO::getFileTypeFromExtension(KRStringW(c.path)), c.expected);
    }
}

using KRImageIOFileTest = LoftanTempEnvTest;

TEST_F(KRImageIOFileTest, LoadReadsNothingAndAnswersByType) {
    const std::string bytes = "\x89PNG not really";
    const KRStringW real(writeTempFile("real.png", bytes).c_str());
    const KRStringW missing(tempPath("x.png").c_str());
    const KRStringW unknown(tempPath("x.webp").c_str());

    KRImage image;
    image.init(KRPixSize(2, 2), KRImagePacking_RGB);
    const unsigned char* before = image.getPixels();

    // An Unknown argument lets the extension decide, while an explicit type overrides it: x.webp
    // passes as PNG and fails without a type. Whether the file exists makes no difference.
    EXPECT_TRUE(KRImageIO::loadImage(missing, image, KRImageFileType_Unknown));
    EXPECT_TRUE(KRImageIO::loadImage(real, image, KRImageFileType_Unknown));
    EXPECT_TRUE(KRImageIO::loadImage(unknown, image, KRImageFileType_PNG));
    EXPECT_FALSE(KRImageIO::loadImage(unknown, image, KRImageFileType_Unknown));
    EXPECT_EQ(image.getPixels(), before);
    EXPECT_EQ(image.getWidth(), 2);

    KRImage empty;
    // A true result does not mean that pixels are there: the empty image stays empty.
    EXPECT_TRUE(KRImageIO::loadImage(missing, empty, KRImageFileType_Unknown));
    EXPECT_FALSE(empty.hasPixels());

    EXPECT_FALSE(KRImageIO::saveImage(KRStringW(tempPath("out.png").c_str()), image, KRImageFileType_PNG));
    EXPECT_TRUE(readFileBytes(tempPath("out.png")).empty());
}

}  // namespace
