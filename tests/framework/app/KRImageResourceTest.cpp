/*
 * Checks that copying an image resource gives the copy the same id, its own pixel buffer and a
 * fresh reference count.
 */
#include "framework/app/KRImageResource.h"

#include "KRStringTestSupport.h"
#include "framework/core/KRCountedPtr.h"

#include <gtest/gtest.h>

namespace {

TEST(KRImageResourceTest, CopyCopiesImageAndStartsUncounted) {
    KRCountedPtr<KRImageResource> source(new KRImageResource(KRStringC("icon")));
    source->getImage().init(KRPixSize(1, 1), KRImagePacking_RGB);
    source->getImage().fillWithColor(KRColor3ub(1, 2, 3));

    KRCountedPtr<KRImageResource> copy(new KRImageResource(*source));
    // The one reference is the new pointer's; a count copied from the source would make it 2.
    EXPECT_EQ(copy->getRefCount(), 1);
    EXPECT_EQ(copy->getId(), KRStringC("icon"));
    EXPECT_NE(copy->getImage().getPixels(), source->getImage().getPixels());
    EXPECT_EQ(copy->getImage().getPixels()[2], 3);
}

}  // namespace
