/*
 * Binds a left and a right parameter and draws their values as one line of text. Binding goes
 * through KRLabel::rebindParam, which also makes the label a listener, so a later value change
 * reaches onValueChanged and drops the preferred size. valueText serves both the measuring in
 * computeKeySize and the drawing in onPaint. The font is one object for the whole class, so a
 * change to it shows in these labels from their next paint.
 */
#include "framework/ui/widgets/KRLabelLeftRight.h"

#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/widgets/KRLabel.h"

KR_TYPED_DEFINE(KRLabelLeftRight, KRWidget);

namespace {

// Made on first use rather than at load, so that the platform's default font
// is asked for once the platform is there; it lives to the exit.
KRFont& classFont() {
    static KRFont font;
    return font;
}

int textWidth(const KRStringW& text) {
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, text);
    return size.width;
}

int textWidth(const KRStringW& text, KRPaintDriver& driver) {
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, text, driver);
    return size.width;
}

}  // namespace

KRLabelLeftRight::KRLabelLeftRight() { setUseChildWindow(false); }

KRLabelLeftRight::KRLabelLeftRight(const KRLabelLeftRight& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      m_left(other.m_left),
      m_leftColor(other.m_leftColor),
      m_right(other.m_right),
      m_rightColor(other.m_rightColor) {}

KRLabelLeftRight::~KRLabelLeftRight() {
    // Unbinding with null takes the label out of both parameters' listeners, which would otherwise
    // go on notifying a destroyed object.
    setLeftLabelParam(nullptr);
    setRightLabelParam(nullptr);
}

void KRLabelLeftRight::setLeftLabelParam(const KRParam* param) {
    if (KRLabel::rebindParam(m_left, param, this)) {
        invalidateKeySize(kKRKeySize_Preferred);
    }
}

void KRLabelLeftRight::setRightLabelParam(const KRParam* param) {
    if (KRLabel::rebindParam(m_right, param, this)) {
        invalidateKeySize(kKRKeySize_Preferred);
    }
}

const KRFont& KRLabelLeftRight::getFontByClass() { return classFont(); }

KRFont& KRLabelLeftRight::getFontByClassForModif() { return classFont(); }

void KRLabelLeftRight::setFontByClass(const KRFont& font) { classFont() = font; }

// Figures (int, float and bool params) tell their value only as 8-bit text.
KRStringW KRLabelLeftRight::valueText(const KRParam* param) {
    KRStringW text;
    KRStringC bytes;
    // The 8-bit form is asked for only when the wide one fails. A null parameter gives an empty
    // string, so callers need no test.
    if (param && !param->getValueAsStringW(text) && param->getValueAsStringC(bytes)) {
        text = KRStringW(bytes);
    }
    return text;
}

void KRLabelLeftRight::onValueChanged(KRParamValueChangedEvent& event) {
    KRParam* param = event.getParam();
    // The null test matters: an unbound side is null too and would match an event without a
    // parameter.
    if (param && (param == m_left.get() || param == m_right.get())) {
        invalidateKeySize(kKRKeySize_Preferred);
    }
}

void KRLabelLeftRight::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    driver.enter2DMode();
    // Paired with popCurFont below, so the class font does not stay set for what is painted next.
    driver.pushCurFont();
    driver.setFont(classFont());
    int leftWidth = 0;
    if (m_left) {
        const KRStringW left = valueText(m_left.get());
        driver.setColor(m_leftColor);
        driver.drawText(left, KRVec2i(2, 2));
        leftWidth = textWidth(left, driver);
    }
    if (m_right) {
        const KRStringW right = valueText(m_right.get());
        const int rightWidth = textWidth(right, driver);
        const int width = getSize().width;
        driver.setColor(m_rightColor);
        // Too narrow for both: the right text follows the left one.
        const int x = leftWidth + rightWidth + 5 < width ? width - rightWidth - 2 : leftWidth + 6;
        // With texts 40 and 30 wide in 100 pixels, 75 < 100 puts the right one at 68. In 75 pixels
        // the test fails and it starts at 46.
        driver.drawText(right, KRVec2i(x, 2));
    }
    driver.popCurFont();
}

bool KRLabelLeftRight::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    if (kind != kKRKeySize_Preferred) {
        return KRWidget::computeKeySize(out, kind, dimensions);
    }
    // An unbound side is measured as empty text. Values 40 and 30 wide ask for 74 by 20.
    out = KRPixSize(textWidth(valueText(m_left.get())) + textWidth(valueText(m_right.get())) + 4, 20);
    return true;
}
