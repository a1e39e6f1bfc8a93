/*
 * Draws a two-tone groove, optionally split by a title, and turns mouse events into a collapsed
 * state. Hot, collapsed, collapsible and titled are bits of one flag word. A move sets the hot
 * bit, a click needs it to toggle, and leaving clears it. setCollapsed is the one path that
 * changes the state, so the bound parameter and the parent's layout follow each change.
 */
#include "framework/ui/widgets/KRSeparatorWidget.h"

#include "framework/math/KRColorServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/ui/KRCollapseStateParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"

KR_TYPED_DEFINE(KRSeparatorWidget, KRWidget);

namespace {

// The style manager or its colour may be absent; the fixed dark grey then stands in, so painting
// needs neither.
KRColor3ub baseColor() {
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (style && style->backColorParam) {
        return style->backColorParam->getColor3ub();
    }
    return KRColor3ub(36, 36, 36);
}

void drawPair(KRPaintDriver& driver, const KRColor3ub& dark, const KRColor3ub& light, int y, int x0, int x1) {
    driver.setColor(dark);
    driver.drawLine(KRVec2i(x0, y), KRVec2i(x1, y));
    driver.setColor(light);
    driver.drawLine(KRVec2i(x0, y + 1), KRVec2i(x1, y + 1));
}

}  // namespace

KRSeparatorWidget::KRSeparatorWidget(int size) { setKeySize(kKRKeySize_Preferred, KRPixSize(size, size), true, true); }

KRSeparatorWidget::KRSeparatorWidget(const KRSeparatorWidget& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      m_lineInset(other.m_lineInset),
      m_separatorFlags(other.m_separatorFlags),
      m_title(other.m_title),
      m_collapseParam(other.m_collapseParam) {}

void KRSeparatorWidget::setFlag(int bit, bool on) {
    m_separatorFlags = on ? (m_separatorFlags | bit) : (m_separatorFlags & ~bit);
}

void KRSeparatorWidget::setCollapsable(bool collapsable) { setFlag(kFlagCollapsable, collapsable); }

// Does not look at isCollapsable: only the mouse path tests that, so code can fold a separator the
// user cannot.
void KRSeparatorWidget::setCollapsed(bool collapsed) {
    if (collapsed == isCollapsed()) {
        return;
    }
    setFlag(kFlagCollapsed, collapsed);
    if (m_collapseParam) {
        m_collapseParam->setValue(collapsed, nullptr);
    }
    if (KRUIComponent* parent = getParent()) {
        parent->invalidateKeySize(kKRKeySize_All, 1);
        parent->invalidateLayout();
    }
}

void KRSeparatorWidget::setTitle(KRTextResource* title) {
    // The bit and the pointer change together, since onPaint draws the title only when both are
    // there.
    setFlag(kFlagHasTitle, title != nullptr);
    m_title = title;
}

void KRSeparatorWidget::setAutoSaveCollapsed(const KRStringC& paramId, bool defaultCollapsed) {
    if (paramId.empty() || m_collapseParam) {
        return;
    }
    m_collapseParam = KRCollapseStateParam::findOrCreate(paramId, defaultCollapsed);
    if (m_collapseParam) {
        // The default counts only when the parameter is made here. Going through setCollapsed
        // makes the parent lay out again when the stored state differs from the current one.
        setCollapsed(m_collapseParam->getValue());
    }
}

void KRSeparatorWidget::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    const KRColor3ub base = baseColor();
    const bool hot = isHot();
    const KRColor3ub dark = KRColorServer::getScaledL(base, hot ? 0.9f : 0.7f);
    const KRColor3ub light = KRColorServer::getScaledL(base, hot ? 1.45f : 1.35f);
    const int w = getSize().width;
    const int y = getSize().height / 2 + 1;
    const int m = m_lineInset;
    if (!m_title || (m_separatorFlags & kFlagHasTitle) == 0) {
        drawPair(driver, dark, light, y, m, w - m - 1);
        return;
    }
    KRPixSize titleSize;
    driver.getStringSize(titleSize, m_title.get());
    const int c = w / 2;
    const int t = titleSize.width / 2;
    // The gap leaves 5 pixels on each side of the title. For a width of 200, an inset of 3 and a
    // title 40 wide, the lines run from 3 to 75 and from 125 to 196, with the title at 80.
    drawPair(driver, dark, light, y, m, c - t - 5);
    drawPair(driver, dark, light, y, c + t + 5, w - m - 1);
    const unsigned char grey = hot ? 210 : 170;
    driver.setColor(KRColor3ub(grey, grey, grey));
    driver.drawText(m_title.get(), KRVec2i(c - t, 0));
}

void KRSeparatorWidget::onMouseButtonEvent(KRMouseEvent& event) {
    if (event.getType() != kKRMouseEvent_Click || event.getButton() != kKRMouseButton_Left) {
        return;
    }
    // Modifiers are those held at the press, so a key pressed or let go before the release does
    // not change the outcome.
    const int held = event.getPressModifiers() & (kKRModifierShift | kKRModifierAlt | kKRModifierControl);
    if (held != 0 || !isHot() || !isCollapsable()) {
        return;
    }
    setCollapsed(!isCollapsed());
}

void KRSeparatorWidget::onMouseMoveEvent(KRMouseEvent&) {
    if (!isCollapsable()) {
        return;
    }
    setFlag(kFlagHot, true);
    askRepaint();
}

void KRSeparatorWidget::onMouseEvent(KRMouseEvent& event) {
    if (event.getType() != kKRMouseEvent_Leave) {
        return;
    }
    setFlag(kFlagHot, false);
    askRepaint();
}
