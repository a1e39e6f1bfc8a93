/*
 * Shows a string parameter as a label followed by a one-line text entry, and keeps the entry and
 * the parameter in step. The entry is a child component made at the first paint, so everything
 * that uses it first tests that it exists. Parameter changes reach the entry through
 * onValueChanged and showParamValue, while forceUpdateParamValue carries the entry's text the
 * other way. Both directions go through two free functions that hide whether the parameter stores
 * wide or 8-bit text.
 */
#include "framework/ui/widgets/KRStringParamWidget.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/widgets/KRStringParamWidgetTextEdit.h"

KR_TYPED_DEFINE(KRStringParamWidget, KRParamWidget);

// Both sizes stay at -1 until initStringWidgetStaticValues has run, so no widget should be
// measured before then.
int KRStringParamWidget::s_StringWidget_HEIGHT = -1;
int KRStringParamWidget::s_StringWidget_MIN_WIDTH_CONSTANT = -1;

namespace {

// Initialising this constant registers the function during static initialisation; the sizes
// themselves are computed later, ahead of the start-up step that builds the top window classes.
const bool s_registered = [] {
    KRApplication::addStaticInitFunc(&KRStringParamWidget::initStringWidgetStaticValues,
                                     kKRAppInitStepBuildTopWindowClasses, kKRAppInitBeforeStep);
    return true;
}();

}  // namespace

// 8-bit text parameters hold UTF-8, so any text typed comes back unchanged.
KRStringW getTextFromParam(KRParam* param) {
    if (auto* wide = dynamic_cast<KRStringParam*>(param)) {
        return wide->getValue();
    }
    // A null parameter or one of another kind fails both casts and gives the text as constructed
    // here.
    KRStringW text;
    if (auto* bytes = dynamic_cast<KRStringCParam*>(param)) {
        KRStringW::fromUtf8(text, bytes->getValue());
    }
    return text;
}

// Does nothing for a null parameter or one that is neither string kind.
void __updateParamValue(KRParam* param, const KRStringW& text) {
    if (auto* wide = dynamic_cast<KRStringParam*>(param)) {
        wide->setValue(text, nullptr);
        return;
    }
    if (auto* bytes = dynamic_cast<KRStringCParam*>(param)) {
        bytes->setValue(text.toUtf8());
    }
}

void KRStringParamWidget::initStringWidgetStaticValues() {
    s_StringWidget_HEIGHT = KRUIComponentsInternal::scaledPixels(18);
    s_StringWidget_MIN_WIDTH_CONSTANT = KRUIComponentsInternal::scaledPixels(30);
}

KRStringParamWidget::KRStringParamWidget() = default;

KRStringParamWidget::KRStringParamWidget(KRParam* param) { setParam(param, kNoObjectId); }

KRStringParamWidget::KRStringParamWidget(const KRStringParamWidget& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRParamWidget(other),
      m_labelRsc(other.m_labelRsc),
      m_labelSize(other.m_labelSize),
      m_textEdit(other.m_textEdit) {}

KRStringParamWidget::~KRStringParamWidget() {
    setParam(nullptr, kNoObjectId);
    m_textEdit = nullptr;
}

void KRStringParamWidget::setLabelFromParam() {
    if (KRParam* param = getParam()) {
        setLabelRsc(KRResourceServer::findTextRsc(param->getId()));
    }
}

void KRStringParamWidget::setLabelRsc(const KRTextResource* label) {
    m_labelRsc = label;
    // A width of -1 marks the label as unmeasured, so the next updateLabelSizeCache measures the
    // new text instead of keeping the old size.
    m_labelSize.width = -1;
}

void KRStringParamWidget::updateLabelSizeCache() {
    if (m_labelSize.width != -1 || !m_labelRsc) {
        return;
    }
    KRUIComponent::getTextRectSize(m_labelSize, m_labelRsc->getText());
}

void KRStringParamWidget::updateTextEdit() {
    if (m_textEdit) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    m_textEdit = new KRStringParamWidgetTextEdit();
    m_textEdit->setEditableFlag(true);
    m_textEdit->setMultiLineFlag(false);
    addChild(m_textEdit.get(), -1);
    // The tree change ends before the entry is filled and placed. Both calls below work through
    // m_textEdit, so it must be set by then; layout is called here because any earlier pass found
    // no entry and returned.
    bracket.endItNow();
    showParamValue(getParam());
    layout();
}

void KRStringParamWidget::forceUpdateParamValue() {
    // Before the first paint there is no typed text, and the parameter keeps its value.
    if (!m_textEdit) {
        return;
    }
    KRStringW text;
    m_textEdit->getText(text);
    __updateParamValue(getParam(), text);
}

bool KRStringParamWidget::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int) {
    switch (kind) {
        case kKRKeySize_Preferred:
            out = KRPixSize(-1, s_StringWidget_HEIGHT);
            return true;
        case kKRKeySize_Maximum:
            out = KRPixSize(-1, -1);
            return true;
        case kKRKeySize_Minimum:
            updateLabelSizeCache();
            // Room for the label plus a fixed minimum for the entry. With no label the width is
            // still -1, so a constant of 30 gives 29.
            out = KRPixSize(m_labelSize.width + s_StringWidget_MIN_WIDTH_CONSTANT, s_StringWidget_HEIGHT);
            return true;
        default:
            return false;
    }
}

// Without a label the unmeasured width (-1) puts the entry at 2.
int KRStringParamWidget::entryX() {
    updateLabelSizeCache();
    return m_labelSize.width + 3;
}

void KRStringParamWidget::layout() {
    if (!m_textEdit) {
        return;
    }
    // The entry takes all the width right of the label: in a widget 200 wide, a label of 40 puts
    // it at 43 with a width of 157.
    const int x = entryX();
    m_textEdit->setPosition(KRVec2i(x, 0));
    m_textEdit->setSize(KRPixSize(getSize().width - x, getSize().height));
}

void KRStringParamWidget::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    // Must come before the label test, or a widget without a label would never get its entry.
    updateTextEdit();
    if (!m_labelRsc) {
        return;
    }
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (!isEnabled()) {
        driver.setColor(KRColor4ub(128, 128, 128, 255));
    } else if (style && style->textColors[0]) {
        driver.setColor(style->textColors[0]->getColor3ub());
    }
    driver.drawText(m_labelRsc->getText(), KRVec2i(1, 0));
}

// Calls KRUIComponent directly, so a move handler in KRWidget or KRParamWidget would not run for
// this widget.
void KRStringParamWidget::onMouseMoveEvent(KRMouseEvent& event) { KRUIComponent::onMouseMoveEvent(event); }

void KRStringParamWidget::onMouseEvent(KRMouseEvent& event) { KRWidget::onMouseEvent(event); }

KRExecutiveLayerObject* KRStringParamWidget::getExecutiveLayerObject() const { return getParam(); }

// The entry's own typing comes back here through the parameter: it is
// already shown.
void KRStringParamWidget::onValueChanged(KRParamValueChangedEvent& event) {
    // A change that arrives before the entry exists is not lost, since updateTextEdit reads the
    // parameter when it makes the entry.
    if (!m_textEdit || m_textEdit->isInCallback()) {
        return;
    }
    showParamValue(event.getParam());
    askRepaint();
}

// The entry reports the emptied and the refilled text like typing: the
// parameter must not take them back meanwhile.
void KRStringParamWidget::showParamValue(KRParam* param) {
    // Needs an existing entry: updateTextEdit has just made one and onValueChanged has tested for
    // it.
    m_showingParamValue = true;
    m_textEdit->clearText();
    m_textEdit->addText(getTextFromParam(param));
    m_showingParamValue = false;
}
