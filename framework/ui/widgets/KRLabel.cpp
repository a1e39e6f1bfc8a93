/*
 * Draws a text of one or more lines over an optional image. shownText alone decides what to show,
 * and both onPaint and computeKeySize go through it, so drawing and size start from the same text.
 * A bound string parameter comes first, then a byte-string parameter, whose value gives way to a
 * fixed label, then the fixed label by itself. Changes of the label, the image or the bound
 * parameter's value invalidate the preferred size.
 */
#include "framework/ui/widgets/KRLabel.h"

#include "framework/core/KRStringServer.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRPaintDriver.h"

KR_TYPED_DEFINE(KRLabel, KRWidget);

KRLabel::KRLabel() { setUseChildWindow(false); }

KRLabel::KRLabel(const KRLabel& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      m_text(other.m_text),
      m_multiLine(other.m_multiLine),
      m_image(other.m_image),
      m_param(other.m_param),
      m_textColor(other.m_textColor),
      m_alignment(other.m_alignment) {}

// Takes the label off the parameter's listeners, which would otherwise be left with a pointer to a
// destroyed object.
KRLabel::~KRLabel() { setLabelParam(nullptr); }

void KRLabel::setLabel(const KRTextResource* text, bool multiLine) {
    if (text == m_text.get()) {
        return;
    }
    // Resources are shared read-only; the count is all the label changes.
    m_text = const_cast<KRTextResource*>(text);
    m_multiLine = multiLine;
    invalidateKeySize(kKRKeySize_Preferred);
}

bool KRLabel::rebindParam(KRCountedPtr<KRParam>& slot, const KRParam* param, KRParamListener* listener) {
    // Binding the same parameter again must not add the listener twice; the result tells the
    // caller whether the binding changed.
    if (param == slot.get()) {
        return false;
    }
    if (slot) {
        // Comes before the assignment below, which may release the last reference to the old
        // parameter.
        slot->removeListener(listener);
    }
    // Shown, never changed: the count and the listeners are all a label
    // touches.
    slot = const_cast<KRParam*>(param);
    if (slot) {
        slot->addListener(listener, false);
    }
    return true;
}

void KRLabel::setLabelParam(const KRParam* param) { rebindParam(m_param, param, this); }

void KRLabel::setImage(const KRImageResource* image) {
    if (image == m_image.get()) {
        return;
    }
    m_image = const_cast<KRImageResource*>(image);
    invalidateKeySize(kKRKeySize_Preferred);
}

bool KRLabel::paramIsMultiLine(const KRParam& param) { return (param.getFlags() & KRParam::kDisplayHint) != 0; }

bool KRLabel::showsMultiLine() const { return m_param ? paramIsMultiLine(*m_param) : m_multiLine; }

KRLabel::Shown KRLabel::shownText() const {
    Shown shown;
    if (auto* stringParam = dynamic_cast<KRStringParam*>(m_param.get())) {
        shown.present = true;
        shown.multiLine = paramIsMultiLine(*stringParam);
        shown.wide = stringParam->getValue();
        return shown;
    }
    if (auto* bytesParam = dynamic_cast<KRStringCParam*>(m_param.get())) {
        shown.present = true;
        shown.multiLine = paramIsMultiLine(*bytesParam);
        // The fixed label replaces the parameter's value here, but the choice between one line and
        // several still comes from the parameter.
        if (m_text) {
            shown.wide = m_text->getText();
        } else {
            // Only a single line is drawn straight from the bytes. The wide form is filled in
            // either way, since computeKeySize measures it and several lines are split from it.
            shown.narrow = !shown.multiLine;
            shown.bytes = bytesParam->getValue();
            shown.wide = KRStringW(bytesParam->getValue());
        }
        return shown;
    }
    // Also reached with a parameter of another kind. Without a label, present stays false: no text
    // is drawn and the base answers the key size.
    if (!m_text) {
        return shown;
    }
    shown.present = true;
    shown.multiLine = m_multiLine;
    shown.wide = m_text->getText();
    return shown;
}

void KRLabel::onValueChanged(KRParamValueChangedEvent& event) {
    if (!m_param || event.getParam() != m_param.get()) {
        return;
    }
    // A single line is kLineHeight high whatever its text, so only its width, dimension 0, is
    // invalidated; with several lines the number of lines, and so the height, may change too.
    if (paramIsMultiLine(*m_param)) {
        invalidateKeySize(kKRKeySize_Preferred);
    } else {
        invalidateKeySize(kKRKeySize_Preferred, 0);
    }
}

void KRLabel::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    // The image goes first so that the text lies on top of it.
    if (m_image) {
        driver.drawImage(m_image->getImage(), KRVec2i(0, 0));
    }
    driver.enter2DMode();
    // A nearly transparent dot first: it sets the driver's state up for
    // the text colour that follows.
    driver.setColor(KRColor4ub(m_textColor.r, m_textColor.g, m_textColor.b, 1));
    driver.drawLine(KRVec2i(0, 0), KRVec2i(1, 0));
    driver.setColor(m_textColor);
    const Shown shown = shownText();
    if (!shown.present) {
        return;
    }
    if (!shown.multiLine) {
        if (shown.narrow) {
            driver.drawText(shown.bytes, KRVec2i(2, 3));
        } else {
            driver.drawText(shown.wide, KRVec2i(2, 3));
        }
        return;
    }
    KRArray<KRStringW> lines;
    KRStringServer::splitMultiLine(lines, shown.wide);
    const int width = getSize().width;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (m_alignment == kAlignLeft) {
            driver.drawText(lines[i], KRVec2i(2, kLineHeight * i + 2));
            continue;
        }
        KRPixSize lineSize;
        getTextRectSize(lineSize, lines[i]);
        driver.drawText(lines[i], KRVec2i(width - lineSize.width - 2, kLineHeight * i + 3));
    }
}

bool KRLabel::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    // Only the preferred size follows the text. For the other kinds a default Shown is not
    // present, so the test below sends them to the base as well.
    const Shown shown = kind == kKRKeySize_Preferred ? shownText() : Shown();
    if (!shown.present) {
        return KRWidget::computeKeySize(out, kind, dimensions);
    }
    if (!shown.multiLine) {
        KRPixSize textSize;
        getTextRectSize(textSize, shown.wide);
        // The 4 leaves 2 pixels on either side of the text, which onPaint draws at x = 2.
        out = KRPixSize(textSize.width + 4, kLineHeight);
        return true;
    }
    KRArray<KRStringW> lines;
    KRStringServer::splitMultiLine(lines, shown.wide);
    int widest = 0;
    for (const KRStringW& line : lines) {
        KRPixSize lineSize;
        getTextRectSize(lineSize, line);
        widest = std::max(widest, lineSize.width);
    }
    out = KRPixSize(widest, kLineHeight * static_cast<int>(lines.size()));
    return true;
}
