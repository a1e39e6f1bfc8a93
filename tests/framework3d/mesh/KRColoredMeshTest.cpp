/*
 * Checks which notices KRColoredMesh sends around changes to its colours, and in which order. A
 * subclass logs each notice as a letter, and the tests compare the log with an expected string.
 * Changes of the colour count go through the array notices, and overwriting in place goes through
 * the value notices. The last test covers copying, swapping and memory figures instead.
 */
#include "framework3d/mesh/KRColoredMesh.h"

#include <gtest/gtest.h>

namespace {

// Logs A and a before and after an array change, and w after a value change. Before a value change
// it logs V for a null list, meaning no positions are named, and v when a list is given.
class KRRecordingColors : public KRColoredMesh {
public:
    void onBeforeColorsValueModif(const KRArray<int>* changed) override {
        notices.push_back(changed == nullptr ? 'V' : 'v');
    }
    void onAfterColorsValueModif(const KRArray<int>*) override { notices.push_back('w'); }
    void onBeforeColorsArrayModif() override { notices.push_back('A'); }
    void onAfterColorsArrayModif() override { notices.push_back('a'); }

    KRArray<char> notices;
};

KRArray<char> chars(const char* text) {
    KRArray<char> out;
    for (; *text != '\0'; ++text) {
        out.push_back(*text);
    }
    return out;
}

}  // namespace

TEST(KRColoredMeshTest, ClearSendsNothingWhenAlreadyEmpty) {
    KRRecordingColors colors;
    colors.clearColors();
    EXPECT_TRUE(colors.notices.empty());
    colors.allocColorsArray(2, KRColor4ub());
    colors.clearColors();
    // One pair comes from the allocation and one from the second clear; the first clear found
    // nothing to drop.
    EXPECT_EQ(chars("AaAa"), colors.notices);
    EXPECT_TRUE(colors.getColors().empty());
}

TEST(KRColoredMeshTest, WholeReplacementPicksTheNoticeKindBySize) {
    KRRecordingColors colors;
    KRArray<KRColor4ub> two(2);
    KRArray<int> none;
    colors.swapAllColors(two, none, true);
    EXPECT_TRUE(colors.areColorsPerFace());
    KRArray<KRColor4ub> alsoTwo(2, KRColor4ub(1, 2, 3, 4));
    colors.swapAllColors(alsoTwo, none, false);
    EXPECT_EQ(2, alsoTwo.size()) << "the caller receives the previous colours";
    KRArray<KRColor4ub> three(3);
    colors.swapAllColors(three, none, false);
    // Growing from 0 to 2 and from 2 to 3 changes the count and gives Aa. Going from 2 to 2 gives
    // Vw, with the capital because the empty index list reaches the hook as null.
    EXPECT_EQ(chars("AaVwAa"), colors.notices);
}

TEST(KRColoredMeshTest, SetAllColorsOnNoColoursIsANoOp) {
    KRRecordingColors colors;
    colors.setAllColors(KRArray<KRColor4ub>(), KRArray<int>(), true);
    EXPECT_TRUE(colors.notices.empty());
    // The flag passed as true is dropped along with the empty colours, so the early exit comes
    // before any state is touched.
    EXPECT_FALSE(colors.areColorsPerFace());
}

TEST(KRColoredMeshTest, PartialWritesNameTheirPositions) {
    KRRecordingColors colors;
    colors.allocColorsArray(3, KRColor4ub(9, 9, 9, 9));
    colors.allocColorsArray(3, KRColor4ub());
    EXPECT_EQ(9, colors.getColors()[0].r) << "same count keeps the values";
    colors.notices.clear();
    const KRColor4ub red(255, 0, 0, 255);
    const KRColor4ub blue(0, 0, 255, 255);
    // Colours and positions pair up by order: red goes to 2 and blue to 0, while position 1 is not
    // named.
    colors.setSomeColors({red, blue}, {2, 0});
    EXPECT_EQ(red, colors.getColors()[2]);
    EXPECT_EQ(blue, colors.getColors()[0]);
    EXPECT_EQ(chars("vw"), colors.notices);
}

TEST(KRColoredMeshTest, CopySwapAndMemory) {
    KRRecordingColors a;
    a.allocColorsArray(4, KRColor4ub());
    KRRecordingColors b;
    b.copy(a);
    EXPECT_EQ(4, b.getColors().size());
    KRRecordingColors c;
    c.swap(b);
    EXPECT_EQ(4, c.getColors().size());
    EXPECT_TRUE(b.getColors().empty());
    // The fixed part is the size of the base class, so the log array added by the subclass is not
    // counted.
    EXPECT_EQ(c.getDynMemoryUsed() + static_cast<long long>(sizeof(KRColoredMesh)), c.getMemoryUsed());
    c.releaseMemory();
    EXPECT_EQ(0, c.getDynMemoryUsed());
}
