// Fonts measured with the platform's font database on the display-less
// platform (the DejaVu fonts are installed), and the font manager.

#include "KRUITestEnv.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRFontMgr.h"

#include <gtest/gtest.h>

namespace {

const KRStringW kFamily(L"DejaVu Sans");

TEST(KRFont, PixelSizeAndMetrics) {
    ensureQtApplication();
    KRFont font(kFamily, 10, 50, false);
    EXPECT_EQ(font.getPointSize(), 10);
    EXPECT_EQ(font.getPixelSize(), -1);
    const KRFont before(font);
    font.setPixelSize(-3);
    EXPECT_TRUE(font == before);

    font.setPixelSize(14);
    EXPECT_EQ(font.getPixelSize(), 14);
    EXPECT_FALSE(font == before);
    EXPECT_EQ(font.getHeight(), font.getAscent() + font.getDescent() + 1);
    // DejaVu Sans at 14 pixels: an ascent of about 13, a descent of about 3.
    EXPECT_GE(font.getAscent(), 11);
    EXPECT_LE(font.getAscent(), 15);
    EXPECT_GE(font.getDescent(), 2);
    EXPECT_LE(font.getDescent(), 5);

    KRFont big(font);
    big.setPixelSize(28);
    EXPECT_GT(big.getAscent(), font.getAscent() * 3 / 2);
    EXPECT_EQ(font.getPixelSize(), 14) << "a copy owns its own platform font";
}

TEST(KRFont, EqualityFollowsFamilySizeWeightAndItalic) {
    ensureQtApplication();
    KRFont a(kFamily, 11, 75, true);
    const KRFont b(kFamily, 11, 75, true);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.getFamily(), kFamily);
    a.setFamily(KRStringW(L"DejaVu Serif"));
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.getFamily(), KRStringW(L"DejaVu Serif"));
    EXPECT_FALSE(KRFont(kFamily, 11, 50, true) == b);
    EXPECT_FALSE(KRFont(kFamily, 11, 75, false) == b);
    KRFont assigned;
    assigned = b;
    EXPECT_TRUE(assigned == b);
}

TEST(KRFontMgr, HoldsACurrentFontItDoesNotOwn) {
    EXPECT_STREQ(KRFontMgr::getClassTypeStatic()->getName(), "KRFontMgr");
    KRFont font;
    auto* mgr = new KRFontMgr();
    EXPECT_EQ(mgr->getCurrentFont(), nullptr);
    EXPECT_EQ(mgr->getNativeObject(), nullptr);
    EXPECT_TRUE(mgr->loadFonts());
    EXPECT_TRUE(mgr->setCurrentFont(&font));
    EXPECT_EQ(mgr->getCurrentFont(), &font);
    // The sanitizer build reports a bad free if the manager deletes it.
    delete mgr;
    KRFontMgr other;
    EXPECT_TRUE(other.setCurrentFont(nullptr));
    EXPECT_EQ(other.getCurrentFont(), nullptr);
}

}  // namespace
