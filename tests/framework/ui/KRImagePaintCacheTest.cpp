// The paint cache: the image it draws (owned or borrowed), its platform
// pixmap and its per-context OpenGL objects (under Xvfb with Mesa's
// software OpenGL; skipped without a display).

#include "KRTestGLContext.h"
#include "KRUITestEnv.h"
#include "framework/app/KRImage.h"
#include "framework/ui/KRGLBufferMgr.h"
#include "framework/ui/KRImagePaintCache.h"

#include <GL/glew.h>

#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The sanitizer build reports a leak or a double free if ownership goes
// wrong.
TEST(KRImagePaintCacheTest, AnOwnedImageIsFreedWhenReplacedOrReleased) {
    // Declared before the cache, so it is destroyed after it and the borrowed pointer stays valid
    // for the cache's whole life.
    KRImage borrowed;
    KRImagePaintCache cache;
    EXPECT_FALSE(cache.hasImage());
    cache.setImagePtr(new KRImage(), true);
    // Replacing the image is what frees the owned one set just before.
    cache.setImagePtr(&borrowed, false);
    EXPECT_EQ(cache.getImage(), &borrowed);
    cache.setImagePtr(&borrowed, false);
    cache.releaseCache();
    EXPECT_EQ(cache.getImage(), &borrowed) << "a borrowed image stays";
    {
        // Leaving the scope checks the third way out: the destructor frees an owned image too.
        KRImagePaintCache owner;
        owner.setImagePtr(new KRImage(), true);
    }
    KRImage* same = new KRImage();
    cache.setImagePtr(same, true);
    // Setting the pointer already held must not free it first, or the cache would keep a dangling
    // image.
    cache.setImagePtr(same, true);
    EXPECT_EQ(cache.getImage(), same);
    // Unlike the borrowed image above, an owned one is freed and forgotten by releaseCache().
    cache.releaseCache();
    EXPECT_FALSE(cache.hasImage());
}

TEST(KRImagePaintCacheTest, ACopyDuplicatesAnOwnedImageAndBorrowsABorrowedOne) {
    KRImage borrowed;
    KRImagePaintCache lender;
    lender.setImagePtr(&borrowed, false);
    // The copy takes over the pointer but not any ownership, so the lent image has to outlive both
    // caches.
    const KRImagePaintCache borrower(lender);
    EXPECT_EQ(borrower.getImage(), &borrowed);
    EXPECT_FALSE(borrower.ownsImage());

    KRImage* image = new KRImage();
    image->init(KRPixSize(2, 2), KRImagePacking_RGB);
    KRImagePaintCache owner;
    owner.setImagePtr(image, true);
    const KRImagePaintCache copy(owner);
    ASSERT_TRUE(copy.hasImage());
    // Each cache must own a separate image, since both destructors free what they own. The width
    // check shows that the contents came along.
    EXPECT_NE(copy.getImage(), image);
    EXPECT_EQ(copy.getImage()->getWidth(), 2);
    EXPECT_EQ(copy.getNumPerContextEntries(), 0);
}

TEST(KRImagePaintCacheTest, ThePixmapIsMadeOnceAndForgottenWhenDestroyed) {
    // Qt requires a running GUI application before a QPixmap can be made.
    ensureQtApplication();
    KRImagePaintCache cache;
    EXPECT_EQ(cache.getQtPixmap(), nullptr);
    KRImage image;
    image.init(KRPixSize(3, 2), KRImagePacking_BGR);
    cache.setImagePtr(&image, false);
    QPixmap* pixmap = cache.getQtPixmap();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(3, 2));
    EXPECT_EQ(cache.getQtPixmap(), pixmap);
    // Ownership is claimed for a stack object only for the length of this check. The flag is set
    // back to false below before anything is released, as the cache would otherwise delete a local
    // variable.
    cache.setImagePtr(&image, true);
    EXPECT_EQ(cache.getQtPixmap(), pixmap) << "another ownership flag keeps the pixmap";
    cache.setImagePtr(&image, false);

    // Deleting the pixmap from outside must clear the cache's pointer, so the next request builds
    // a new one. The addresses are not compared, because the allocator may reuse the old one.
    delete pixmap;
    QPixmap* rebuilt = cache.getQtPixmap();
    ASSERT_NE(rebuilt, nullptr);

    // The cache drops its pointer without deleting the pixmap, which leaves the test to delete it
    // through "rebuilt".
    cache.releaseQtPixmap_MemoryLeak();
    QPixmap* fresh = cache.getQtPixmap();
    EXPECT_NE(fresh, nullptr);
    // The forgotten pixmap no longer knows the cache: freeing it leaves the
    // cache's own alone.
    delete rebuilt;
    EXPECT_EQ(cache.getQtPixmap(), fresh);

    KRImage other;
    other.init(KRPixSize(1, 1), KRImagePacking_RGBA);
    // A different image discards the pixmap of the previous one: the size goes from 3x2 to 1x1.
    cache.setImagePtr(&other, false);
    EXPECT_EQ(cache.getQtPixmap()->size(), QSize(1, 1));
    cache.releaseQtPixmap();
    cache.releaseCache();
}

TEST(KRImagePaintCacheTest, WithoutImageNoObjectIsMadeButTheArrayGrows) {
    KRImagePaintCache cache;
    // Asking for index 3 grows the array to 4 entries even though no texture results, and index 5
    // grows it to 6. Textures and pixel buffers share this one array. No OpenGL context is needed,
    // as nothing is created.
    EXPECT_EQ(cache.getTextureId(3), 0u);
    EXPECT_EQ(cache.getNumPerContextEntries(), 4);
    EXPECT_EQ(cache.getPBOId(5), 0u);
    EXPECT_EQ(cache.getNumPerContextEntries(), 6);
    EXPECT_EQ(cache.getTextureId(-1), 0u) << "a window without context has no entry";
    EXPECT_EQ(cache.getNumPerContextEntries(), 6);
    // Entry 2 exists but holds id 0 for both kinds, so releasing it has nothing to delete.
    cache.releaseTextureId(2);
    cache.releasePBOId(2);
}

// Rows of 3 bytes that OpenGL's default unpacking would read as padded.
KRImage oddRgbImage() {
    KRImage image;
    // Three pixels of 3 bytes give rows of 9 bytes. With the default alignment of 4, OpenGL would
    // step 12 bytes and read the second row from the wrong place.
    image.init(KRPixSize(3, 2), KRImagePacking_RGB);
    for (size_t i = 0; i < image.getByteCount(); ++i) {
        // The values run from 5 to 11 * 17 + 5 = 192 over the 18 bytes. They are all different and
        // fit a byte, so any shift shows up in a comparison.
        image.getPixels()[i] = static_cast<unsigned char>(11 * i + 5);
    }
    return image;
}

std::vector<unsigned char> bytesOf(const KRImage& image) {
    return std::vector<unsigned char>(image.getPixels(), image.getPixels() + image.getByteCount());
}

TEST(KRImagePaintCacheTest, TexturesPerRenderContextHoldThePixels) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRImage image = oddRgbImage();
    KRImagePaintCache cache;
    cache.setImagePtr(&image, false);
    const unsigned int texture = cache.getTextureId(3);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(cache.getNumPerContextEntries(), 4);
    // Growing to reach index 3 also creates entries 0 to 2, but a texture is made only for the
    // context that asked.
    for (int rc = 0; rc < 3; ++rc) {
        EXPECT_EQ(cache.getPerContextEntry(rc).textureId, 0u) << rc;
    }
    EXPECT_EQ(cache.getTextureId(3), texture);

    std::vector<unsigned char> read(image.getByteCount());
    // Without this, the read-back would pad each 9-byte row to 12 and write past the 18-byte
    // vector. The read below also relies on getTextureId() leaving the texture bound.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read, bytesOf(image));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4) << "the upload puts the unpacking back";

    cache.releaseTextureId(3);
    EXPECT_EQ(cache.getPerContextEntry(3).textureId, 0u);
    EXPECT_FALSE(glIsTexture(texture));
}

TEST(KRImagePaintCacheTest, PixelBuffersHoldThePixels) {
    KR_REQUIRE_GL_CONTEXT(gl);
    KRImage image = oddRgbImage();
    KRImagePaintCache cache;
    cache.setImagePtr(&image, false);
    const unsigned int buffer = cache.getPBOId(0);
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(cache.getPBOId(0), buffer);
    GLint bound = -1;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    // A buffer left bound here would make later texture uploads treat their pixel pointers as
    // offsets into it. Starting from -1 keeps a failed query from passing as 0.
    EXPECT_EQ(bound, 0);

    std::vector<unsigned char> read(image.getByteCount());
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glGetBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(read.size()), read.data());
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    EXPECT_EQ(read, bytesOf(image));

    cache.releasePBOId(0);
    EXPECT_EQ(cache.getPerContextEntry(0).pboId, 0u);
    EXPECT_FALSE(glIsBuffer(buffer));
}

TEST(KRGLBufferMgr, DeferredBuffersAreDeletedTogether) {
    // This part runs without an OpenGL context, since it only reserves room for ids.
    KRGLBufferMgr::onInitApp();
    EXPECT_GE(KRGLBufferMgr::getBuffersToRelease().capacity(), KRGLBufferMgr::kReservedBufferIds);
    KRGLBufferMgr::onReleaseApp();
    KR_REQUIRE_GL_CONTEXT(gl);
    unsigned int a = 0, b = 0;
    KRGLBufferMgr::glGenBuffer(&a);
    KRGLBufferMgr::glGenBuffer(&b);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, a);
    // A name is a buffer once bound.
    for (unsigned int id : {a, b}) {
        glBindBuffer(GL_ARRAY_BUFFER, id);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        EXPECT_TRUE(glIsBuffer(id));
    }
    KRGLBufferMgr::addBufferToRelease(a, 0);
    KRGLBufferMgr::addBufferToRelease(b, 7);
    EXPECT_EQ(KRGLBufferMgr::getBuffersToRelease().size(), 2);
    // Queued ids are deleted only by this call, which needs a current context. Both go at once,
    // although they were queued with different second arguments.
    KRGLBufferMgr::releaseBuffersToRelease();
    EXPECT_TRUE(KRGLBufferMgr::getBuffersToRelease().empty());
    EXPECT_FALSE(glIsBuffer(a));
    EXPECT_FALSE(glIsBuffer(b));
}

}  // namespace
