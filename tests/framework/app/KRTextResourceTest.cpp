/*
 * Checks how a text resource gets its id: an empty id is replaced by the text in UTF-8, so the
 * last letter of the sample word becomes the two bytes C3 A9.
 */
#include "framework/app/KRTextResource.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(KRTextResourceTest, EmptyIdTakesTheTextAsId) {
    const KRTextResource none;
    EXPECT_TRUE(none.getId().empty());
    EXPECT_TRUE(none.getText().empty());

    const KRTextResource named(KRStringC("lbl"), KRStringW(L"Label"));
    EXPECT_EQ(named.getId(), KRStringC("lbl"));
    EXPECT_EQ(named.getText(), KRStringW(L"Label"));

    const KRTextResource fromText(KRStringC(), KRStringW(L"Caf\u00e9"));
    EXPECT_EQ(fromText.getId(), KRStringC("Caf\xc3\xa9"));
    EXPECT_EQ(fromText.getText(), KRStringW(L"Caf\u00e9"));
}

}  // namespace
