// The labels without a platform: which text they show, their preferred
// sizes, what a value change invalidates, and their painting through the
// recording driver.

#include "KRUITestEnv.h"

#include "KRRecordingPaintDriver.h"
#include "KRUITestLog.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRPaintEvent.h"
#include "framework/ui/widgets/KRLabel.h"
#include "framework/ui/widgets/KRLabelLeftRight.h"

namespace {

// Measures with the component's own function, so the expected positions follow the fonts of the
// machine instead of fixed pixel numbers.
int textWidth(const char* text) {
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, KRStringW(text));
    return size.width;
}

// Callers pass get() of this temporary to setLabel(). The temporary dies at the end of that
// statement, so the label must hold its own reference.
KRCountedPtr<KRTextResource> resource(const char* text) {
    return KRCountedPtr<KRTextResource>(new KRTextResource(KRStringC("label"), KRStringW(text)));
}

// The log is shared, so it is cleared first and the result covers this one paint only. Lines other
// than text, such as the drawn line of an empty label, are filtered out.
std::vector<std::string> textsDrawn(KRUIComponent& label) {
    KRUITestLog::clear();
    KRRecordingPaintDriver driver(KRPixSize(400, 100));
    KRPaintEvent event;
    label.onPaint(driver, event);
    return KRUITestLog::withPrefix("text:");
}

// Builds a line in the recording driver's format: textAt(2, 3, "ready") gives "text:2,3:ready".
std::string textAt(int x, int y, const char* text) {
    return "text:" + std::to_string(x) + "," + std::to_string(y) + ":" + text;
}

// Text widths come from the platform's font metrics.
class KRLabelTest : public KRUITest {
protected:
    void SetUp() override {
        ensureQtApplication();
        KRUITest::SetUp();
    }
};

TEST_F(KRLabelTest, AStringParamShowsItsValueOverTheTextResource) {
    KRCountedPtr<KRStringParam> param(new KRStringParam(KRStringC("status"), KRStringW("ready")));
    KRCountedPtr<KRLabel> label(new KRLabel());
    EXPECT_FALSE(label->getUseChildWindow());
    label->setLabel(resource("resource text").get(), false);
    label->setLabelParam(param.get());
    EXPECT_EQ(textsDrawn(*label), std::vector<std::string>{textAt(2, 3, "ready")});
    // The 4 is a margin of 2 pixels on each side, matching the text's x of 2. One line is 20
    // pixels high.
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred), KRPixSize(textWidth("ready") + 4, 20));

    // Single line: a value change invalidates the preferred width only.
    param->setValue(KRStringW("working hard"), nullptr);
    // Index 0 is the width and index 1 the height. A single line keeps its height whatever it
    // says, so only the width has to be measured again.
    EXPECT_FALSE(label->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_TRUE(label->isKeySizeValid(kKRKeySize_Preferred, 1));
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred, 0), textWidth("working hard") + 4);

    // With this flag on the parameter its text is laid out in lines, so the height now depends on
    // the value: two lines of 20 make 40.
    param->addFlags(KRParam::kDisplayHint);
    param->setValue(KRStringW("one\ntwo"), nullptr);
    EXPECT_FALSE(label->isKeySizeValid(kKRKeySize_Preferred, 1));
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred, 1), 40);

    // Unbinding must also remove the listener, or the parameter would keep notifying a label that
    // no longer shows it.
    label->setLabelParam(nullptr);
    EXPECT_EQ(param->getListeners().size(), 0);
}

TEST_F(KRLabelTest, ABytesParamShowsTheTextResourceWhenThereIsOne) {
    KRCountedPtr<KRStringCParam> param(new KRStringCParam(KRStringC("path"), KRStringC("/tmp/a")));
    KRCountedPtr<KRLabel> label(new KRLabel());
    label->setLabelParam(param.get());
    EXPECT_EQ(textsDrawn(*label), std::vector<std::string>{textAt(2, 3, "/tmp/a")});

    // The precedence is the reverse of a KRStringParam's: here the resource wins and the value is
    // only the fallback.
    label->setLabel(resource("first\nsecond").get(), false);
    // The flag on the parameter splits the resource's text into lines too, although setLabel() was
    // given false.
    param->addFlags(KRParam::kDisplayHint);
    EXPECT_EQ(textsDrawn(*label), (std::vector<std::string>{textAt(2, 2, "first"), textAt(2, 22, "second")}));
}

TEST_F(KRLabelTest, AParamOfAnotherTypeLeavesTheTextResourceButStillInvalidates) {
    KRCountedPtr<KRIntParam> param(new KRIntParam(KRStringC("count"), 3));
    KRCountedPtr<KRLabel> label(new KRLabel());
    label->setLabel(resource("Count").get(), false);
    label->setLabelParam(param.get());
    EXPECT_EQ(textsDrawn(*label), std::vector<std::string>{textAt(2, 3, "Count")});
    // Asking for the size computes and stores it. Only then can the checks below tell that the
    // change invalidated the width.
    label->getKeySize(kKRKeySize_Preferred);
    param->setValue(4, nullptr);
    EXPECT_FALSE(label->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_TRUE(label->isKeySizeValid(kKRKeySize_Preferred, 1));
}

TEST_F(KRLabelTest, MultiLineTextIsLaidOutTwentyPixelsApartOnEitherSide) {
    KRCountedPtr<KRLabel> label(new KRLabel());
    label->setLabel(resource("ab\nlonger line").get(), true);
    label->setSize(KRPixSize(300, 40));
    EXPECT_EQ(textsDrawn(*label), (std::vector<std::string>{textAt(2, 2, "ab"), textAt(2, 22, "longer line")}));
    // In the multi-line layout the preferred width is that of the widest line, without the 4
    // pixels of margin a single line gets.
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred), KRPixSize(textWidth("longer line"), 40));

    // No repaint is asked, but the next paint right-aligns.
    label->setAlignment(0);
    // Each line is placed on its own at 300 - width - 2, so the right ends line up. The lines also
    // sit one pixel lower than on the left side, at 3 and 23.
    EXPECT_EQ(textsDrawn(*label),
              (std::vector<std::string>{textAt(300 - textWidth("ab") - 2, 3, "ab"),
                                        textAt(300 - textWidth("longer line") - 2, 23, "longer line")}));
}

TEST_F(KRLabelTest, TheHeldResourceWithAnotherFlagChangesNothing) {
    KRCountedPtr<KRTextResource> text = resource("a\nb");
    KRCountedPtr<KRLabel> label(new KRLabel());
    label->setLabel(text.get(), false);
    // With the flag false the line break does not split the text: it is measured as one string, 20
    // pixels high.
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred), KRPixSize(textWidth("a\nb") + 4, 20));
    // Passing the resource already held returns without looking at the flag, so the stored size
    // stays valid and the text is still drawn in one piece.
    label->setLabel(text.get(), true);
    EXPECT_TRUE(label->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_EQ(textsDrawn(*label).size(), 1u);
}

TEST_F(KRLabelTest, PaintingSetsTheColourUpAndStopsWithoutText) {
    KRCountedPtr<KRLabel> label(new KRLabel());
    KRUITestLog::clear();
    KRRecordingPaintDriver driver(KRPixSize(100, 30));
    KRPaintEvent event;
    label->onPaint(driver, event);
    // The colour is set and one line is logged before the missing text ends the paint, so an empty
    // label still touches the driver.
    EXPECT_EQ(KRUITestLog::lines(), std::vector<std::string>{"line:0,0-1,0"});
    EXPECT_EQ(driver.getColor(), KRColor4ub(210, 210, 220, 255));
    // Without text the preferred size is the stored one.
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred), KRPixSize(-1, -1));
}

TEST_F(KRLabelTest, ACopySharesTheBindingWithoutListening) {
    KRCountedPtr<KRStringParam> param(new KRStringParam(KRStringC("status"), KRStringW("x")));
    KRCountedPtr<KRLabel> label(new KRLabel());
    label->setLabelParam(param.get());
    label->setAlignment(7);
    {
        // The copy takes the parameter and the alignment but does not register itself, so a value
        // change does not reach it. Its destruction must likewise leave the original's
        // registration in place, which the last check confirms.
        KRCountedPtr<KRLabel> copy(new KRLabel(*label));
        EXPECT_EQ(copy->getLabelParam(), param.get());
        EXPECT_EQ(copy->getAlignment(), 7);
        EXPECT_EQ(param->getListeners().size(), 1);
    }
    EXPECT_EQ(param->getListeners().size(), 1);
}

// Binds a string parameter to each side, so a test starts with both texts showing and both
// parameters listened to.
class KRLabelLeftRightTest : public KRLabelTest {
protected:
    void SetUp() override {
        KRLabelTest::SetUp();
        left = new KRStringParam(KRStringC("left"), KRStringW("name"));
        right = new KRStringParam(KRStringC("right"), KRStringW("12 ms"));
        label = new KRLabelLeftRight();
        label->setLeftLabelParam(left.get());
        label->setRightLabelParam(right.get());
    }
    KRCountedPtr<KRStringParam> left;
    KRCountedPtr<KRStringParam> right;
    KRCountedPtr<KRLabelLeftRight> label;
};

TEST_F(KRLabelLeftRightTest, TheRightTextEndsAtTheEdgeOrFollowsTheLeftOne) {
    const int lw = textWidth("name");
    const int rw = textWidth("12 ms");
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred), KRPixSize(lw + rw + 4, 20));

    label->setSize(KRPixSize(300, 20));
    EXPECT_EQ(textsDrawn(*label), (std::vector<std::string>{textAt(2, 2, "name"), textAt(300 - rw - 2, 2, "12 ms")}));
    // Aligned to the edge, the right text would start at lw + 3, one pixel after the left one ends
    // at lw + 2. It is placed at lw + 6 instead, which keeps a gap of 4 pixels even if the text
    // then passes the edge.
    label->setSize(KRPixSize(lw + rw + 5, 20));
    EXPECT_EQ(textsDrawn(*label), (std::vector<std::string>{textAt(2, 2, "name"), textAt(lw + 6, 2, "12 ms")}));
}

// A figure shows its value as a text does (the computer-information
// window's memory figures and thread count are int params).
TEST_F(KRLabelLeftRightTest, AFigureShowsItsValue) {
    // KRLabel ignores an int parameter and keeps its resource text, whereas this class prints the
    // number.
    KRCountedPtr<KRIntParam> threads(new KRIntParam(KRStringC("threads"), 8));
    label->setRightLabelParam(threads.get());
    label->setSize(KRPixSize(300, 20));
    EXPECT_EQ(textsDrawn(*label),
              (std::vector<std::string>{textAt(2, 2, "name"), textAt(300 - textWidth("8") - 2, 2, "8")}));
}

TEST_F(KRLabelLeftRightTest, ChangesInvalidateThePreferredSize) {
    label->getKeySize(kKRKeySize_Preferred);
    right->setValue(KRStringW("1234 ms"), nullptr);
    // Both dimensions are invalidated here, while a single-line KRLabel keeps its height.
    EXPECT_FALSE(label->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_FALSE(label->isKeySizeValid(kKRKeySize_Preferred, 1));

    label->getKeySize(kKRKeySize_Preferred);
    // Removing one side invalidates the size as a value change does. The width then falls back to
    // the remaining text plus the margins, and only that text is drawn.
    label->setLeftLabelParam(nullptr);
    EXPECT_FALSE(label->isKeySizeValid(kKRKeySize_Preferred, 0));
    EXPECT_EQ(label->getKeySize(kKRKeySize_Preferred, 0), textWidth("1234 ms") + 4);
    EXPECT_EQ(left->getListeners().size(), 0);
    EXPECT_EQ(textsDrawn(*label).size(), 1u);
}

TEST_F(KRLabelLeftRightTest, TheClassFontIsACopyThatCallersCanChange) {
    KRFont font(KRStringW("DejaVu Sans"), 14, 50, false);
    // The class stores a copy, so enlarging the local font to 20 afterwards leaves the class font
    // at 14.
    KRLabelLeftRight::setFontByClass(font);
    font.setPointSize(20);
    EXPECT_EQ(KRLabelLeftRight::getFontByClass().getPointSize(), 14);
    // This accessor gives access to the stored font itself, so the change shows up in
    // getFontByClass().
    KRLabelLeftRight::getFontByClassForModif().setPointSize(10);
    EXPECT_EQ(KRLabelLeftRight::getFontByClass().getPointSize(), 10);
    // The font belongs to the class and outlives this test, so a default one is put back to keep
    // the size of 10 from reaching other labels.
    KRLabelLeftRight::setFontByClass(KRFont());
}

}  // namespace
