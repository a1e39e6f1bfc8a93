// The paint cache holds the image it draws, owned or borrowed.

#include "KRImage.h"
#include "KRImagePaintCache.h"

#include <gtest/gtest.h>

namespace {

// The sanitizer build reports a leak or a double free if ownership goes
// wrong.
TEST(KRImagePaintCacheTest, AnOwnedImageIsFreedWhenReplacedOrReleased) {
    KRImage borrowed;
    KRImagePaintCache cache;
    EXPECT_FALSE(cache.hasImage());
    cache.setImagePtr(new KRImage(), true);
    cache.setImagePtr(&borrowed, false);
    EXPECT_EQ(cache.getImage(), &borrowed);
    cache.setImagePtr(&borrowed, false);
    cache.releaseCache();
    EXPECT_FALSE(cache.hasImage());
    {
        KRImagePaintCache owner;
        owner.setImagePtr(new KRImage(), true);
    }
    KRImage* same = new KRImage();
    cache.setImagePtr(same, true);
    cache.setImagePtr(same, true);
    EXPECT_EQ(cache.getImage(), same);
}

}  // namespace
