/*
 * Swaps the function that shows message boxes for a recording lambda, then checks the requests
 * built from wide strings, UTF-8 strings and a call with button flags.
 */
#include "framework/ui/KRMessageBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The boxes are answered through the seam: no modal loop runs.
TEST(KRMessageBox, BoxesGoThroughTheInstalledShower) {
    std::vector<KRMessageBox::Request> asked;
    KRMessageBox::Shower previous = KRMessageBox::setShower([&](const KRMessageBox::Request& request) {
        asked.push_back(request);
        return 0x400;
    });
    EXPECT_EQ(KRMessageBox::messageBox(KRStringW(L"Title"), KRStringW(L"Text")), 0x400);
    EXPECT_EQ(KRMessageBox::messageBox(KRStringC("\xC3\xA9t\xC3\xA9"), KRStringC("caf\xC3\xA9")), 0x400);
    EXPECT_EQ(KRMessageBox::messageBox(KRStringW(L"Q"), KRStringW(L"Sure?"), 0x4000 | 0x10000, 4, 1), 0x400);
    // The lambda holds a reference to the local vector, so the previous shower has to be back
    // before this scope ends.
    KRMessageBox::setShower(previous);

    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].title, KRStringW(L"Title"));
    EXPECT_FALSE(asked[0].stayOnTop);
    EXPECT_EQ(asked[0].buttons, 0);
    EXPECT_EQ(asked[1].title, KRStringW(L"\u00E9t\u00E9"));
    EXPECT_EQ(asked[1].text, KRStringW(L"caf\u00E9"));
    EXPECT_FALSE(asked[1].stayOnTop);
    EXPECT_TRUE(asked[2].stayOnTop);
    // 0x4000 | 0x10000 is 0x14000, so the flags arrive whole even though stayOnTop is set as well.
    EXPECT_EQ(asked[2].buttons, 0x14000);
    EXPECT_EQ(asked[2].icon, 4);
    EXPECT_EQ(asked[2].textFormat, 1);
}

}  // namespace
