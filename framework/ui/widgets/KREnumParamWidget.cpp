#include "KREnumParamWidget.h"

#include "KREnumParam.h"
#include "KREnumParamWidget_NO.h"
#include "KRGUIStyleMgr.h"
#include "KRMouseEvent.h"
#include "KRNativePeerFactory.h"
#include "KRPaintDriver.h"
#include "KRUIComponentsInternal.h"

#include <algorithm>

KR_TYPED_DEFINE(KREnumParamWidget, KRParamWidget);

namespace {

int scaled(int pixels) {
    return static_cast<int>(pixels * KRUIComponentsInternal::s_UIScalingFactor + 0.5f);
}

int textWidth(const KRTextResource* text) {
    if (!text)
        return 0;
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, text->getText());
    return size.width;
}

// The label with the gap after it; 0 without a label or for an empty one.
int labelTerm(const KREnumParam& param) {
    const int width = textWidth(param.getTextRsc());
    return width != 0 ? width + 5 : 0;
}

bool holds(const KRPixRect& rect, const KRVec2i& p) {
    return p.x >= rect.m_xMin && p.x < rect.m_xMax && p.y >= rect.m_yMin && p.y < rect.m_yMax;
}

}  // namespace

KREnumParamWidget::KREnumParamWidget() {
    m_widgetFlags &= ~kFlagRepaintOnEnterLeave;
}

KREnumParamWidget::KREnumParamWidget(const KREnumParamWidget& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRParamWidget(other),
      m_entryRects(other.m_entryRects),
      m_highlightedItem(other.m_highlightedItem),
      m_gap(other.m_gap),
      m_marginX(other.m_marginX),
      m_marginY(other.m_marginY) {}

KREnumParamWidget::~KREnumParamWidget() {
    setParam(nullptr, kNoObjectId);
}

KREnumParam* KREnumParamWidget::getEnumParam() const {
    return dynamic_cast<KREnumParam*>(getParam());
}

KRUIComponent_NO* KREnumParamWidget::getNativeObject() {
    if (KRUIComponent_NO* held = heldPeer())
        return held;
    return adoptPeer(KRNativePeerFactory::current().createEnumWidgetPeer(this));
}

void KREnumParamWidget::setHighlightedItem(int index) {
    if (index == m_highlightedItem)
        return;
    m_highlightedItem = index;
    askRepaint();
}

int KREnumParamWidget::pickItem(const KRVec2i& point) const {
    for (long long i = 0; i < m_entryRects.size(); ++i) {
        if (holds(m_entryRects[i], point))
            return static_cast<int>(i);
    }
    return -1;
}

KRVec2i KREnumParamWidget::getMousePosForItem(const KRStringC& id) const {
    const KREnumParam* param = getEnumParam();
    const int index = param ? param->findItemIndexFromId(id) : -1;
    if (index < 0 || index >= m_entryRects.size())
        return KRVec2i(0, 0);
    const KRPixRect& rect = m_entryRects[index];
    if (rect.m_isEmpty)
        return KRVec2i(rect.m_xMin, rect.m_yMin);
    return KRVec2i(rect.m_xMin + (rect.m_xMax - rect.m_xMin) * 3 / 10, rect.m_yMin + (rect.m_yMax - rect.m_yMin) / 2);
}

// Without items there is no shortest text: its term is 0, not the search's
// starting value.
void KREnumParamWidget::setUserKeySizeFromParam_ComboBox(KRKeySizeTypesEnum type, int which, float ratio) {
    const KREnumParam* param = getEnumParam();
    if (!param)
        return;
    int shortest = 0;
    int longest = 0;
    for (long long i = 0; i < param->getItems().size(); ++i) {
        const int width = textWidth(param->getItems()[i].textRsc.get());
        shortest = i == 0 ? width : std::min(shortest, width);
        longest = std::max(longest, width);
    }
    int width = labelTerm(*param) + 26;
    if (which == 0)
        width += shortest;
    else if (which == 1)
        width += longest;
    else
        width += static_cast<int>(longest * ratio + (1.0f - ratio) * shortest);
    setKeySize(type, 0, width, true, true);
}

bool KREnumParamWidget::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    const KREnumParam* param = getEnumParam();
    if (!param) {
        out = KRPixSize(0, 0);
        return true;
    }
    if (param->getWidgetStyle() != 0)
        return KRWidget::computeKeySize(out, kind, dimensions);
    if (kind == kKRKeySize_Maximum) {
        if ((dimensions & 1) != 0)
            out.width = -1;
        if ((dimensions & 2) != 0)
            out.height = -1;
        return true;
    }
    if ((dimensions & 1) != 0)
        out.width = scaled(60) + labelTerm(*param);
    if ((dimensions & 2) != 0)
        out.height = scaled(20);
    return true;
}

void KREnumParamWidget::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    KREnumParam* param = getEnumParam();
    if (!param)
        return;
    param->validate();
    if (param->getWidgetStyle() != 0)
        return;
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (style && style->textColors[0])
        driver.setColor(style->textColors[0]->getColor3ub());
    if (const KRTextResource* label = param->getTextRsc())
        driver.drawText(label, KRVec2i(0, 3));
}

void KREnumParamWidget::onMouseMoveEvent(KRMouseEvent& event) {
    setHighlightedItem(pickItem(event.getPosition()));
}

void KREnumParamWidget::onMouseEvent(KRMouseEvent& event) {
    if (event.getType() != kKRMouseEvent_Enter && m_highlightedItem != -1)
        setHighlightedItem(-1);
    KRWidget::onMouseEvent(event);
}

void KREnumParamWidget::onValueChanged(KRParamValueChangedEvent&) {
    if (auto* peer = dynamic_cast<KREnumParamWidget_NO*>(getNativeObject()))
        peer->onCurrentIndexChanged_FromKR(getEnumParam() ? getEnumParam()->getSelectedItemIndex() : -1);
    askRepaint();
}

void KREnumParamWidget::onGlobalParamModif(KREvent&) {
    invalidateKeySize(kKRKeySize_Preferred);
    invalidateKeySize(kKRKeySize_Minimum);
    invalidateKeySize(kKRKeySize_Maximum);
    invalidateLayout();
    if (auto* peer = dynamic_cast<KREnumParamWidget_NO*>(getNativeObject()))
        peer->update();
    askRepaint();
}
