#include "framework/ui/layouts/KRUIGroup.h"

#include "framework/app/KRApplication.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColorServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/ui/KRCollapseStateParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <algorithm>

KR_TYPED_DEFINE(KRUIGroup, KRLayout);

int KRUIGroup::TOP_BAR_HEIGHT = -1;
int KRUIGroup::SEPARATOR_BAR_HEIGHT = 0;
int KRUIGroup::TOP_MARGIN = 0;
int KRUIGroup::SEPARATOR_LINE_XMARGIN = 0;
int KRUIGroup::KRUIGroup_BORDER_MARGIN = 0;
int KRUIGroup::KRUIGroup_BOTTOM_MARGIN = 0;
int KRUIGroup::COLLAPSED_YSIZE = 0;
int KRUIGroup::SEPARATOR_TOP_MARGIN = 0;
int KRUIGroup::SEPARATOR_BOTTOM_MARGIN = 0;
int KRUIGroup::SEPARATOR_COLLAPSED_YSIZE = 0;

namespace {

const bool s_registered = [] {
    KRApplication::addStaticInitFunc(&KRUIGroup::initUIGroupStaticPaintValues, kKRAppInitStepBuildTopWindowClasses,
                                     kKRAppInitBeforeStep);
    return true;
}();

const KRColor3ub kTitleColor(210, 210, 210);

KRColor3ub backColor() {
    if (KRGUIStyleMgr::s_mgr && KRGUIStyleMgr::s_mgr->backColorParam) {
        return KRGUIStyleMgr::s_mgr->backColorParam->getColor3ub();
    }
    return KRColor3ub(36, 36, 36);
}

void drawLine(KRPaintDriver& driver, int x0, int y0, int x1, int y1) {
    driver.drawLine(KRVec2i(x0, y0), KRVec2i(x1, y1));
}

}  // namespace

void KRUIGroup::initUIGroupStaticPaintValues() {
    TOP_BAR_HEIGHT = KRUIComponentsInternal::scaledPixels(15);
    SEPARATOR_BAR_HEIGHT = KRUIComponentsInternal::scaledPixels(15);
    TOP_MARGIN = KRUIComponentsInternal::scaledPixels(4);
    SEPARATOR_LINE_XMARGIN = KRUIComponentsInternal::scaledPixels(4);
    KRUIGroup_BORDER_MARGIN = KRUIComponentsInternal::scaledPixels(11);
    KRUIGroup_BOTTOM_MARGIN = KRUIComponentsInternal::scaledPixels(9);
    COLLAPSED_YSIZE = KRUIComponentsInternal::scaledPixels(16);
    SEPARATOR_TOP_MARGIN = KRUIComponentsInternal::scaledPixels(1);
    SEPARATOR_BOTTOM_MARGIN = KRUIComponentsInternal::scaledPixels(1);
    SEPARATOR_COLLAPSED_YSIZE = KRUIComponentsInternal::scaledPixels(14);
}

void KRUIGroup::setCollapsable(bool collapsable) { setGroupFlag(kFlagCollapsable, collapsable); }

void KRUIGroup::setCollapsed(bool collapsed) {
    if (collapsed == isCollapsed()) {
        return;
    }
    setGroupFlag(kFlagCollapsed, collapsed);
    if (m_collapseParam) {
        m_collapseParam->setValue(collapsed, nullptr);
    }
    // A hidden content still counts as folded: shown now, the group answers
    // its open height at the next layout pass instead of one pass later,
    // after its own layout has shown the content.
    if (!collapsed) {
        if (KRUIComponent* content = getMainComponent()) {
            content->setVisible(true);
        }
    }
    invalidateKeySize(kKRKeySize_Minimum, 1);
    invalidateKeySize(kKRKeySize_Preferred, 1);
    invalidateLayout();
}

void KRUIGroup::setGroupName(KRTextResource* title) { m_title = title; }

void KRUIGroup::setAutoSaveCollapsed(const KRStringC& paramId, bool defaultCollapsed) {
    if (paramId.empty() || m_collapseParam) {
        return;
    }
    m_collapseParam = KRCollapseStateParam::findOrCreate(paramId, defaultCollapsed);
    if (m_collapseParam) {
        setCollapsed(m_collapseParam->getValue());
    }
}

bool KRUIGroup::findAndCollapseGroup(const KRStringC&, KRUIComponent*, bool) { return false; }

int KRUIGroup::titleBarHeight() const {
    return m_style == kKRUIGroupStyle_Separator ? SEPARATOR_BAR_HEIGHT : TOP_BAR_HEIGHT;
}

bool KRUIGroup::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int) {
    if (kind == kKRKeySize_Maximum) {
        out = KRPixSize(-1, -1);
        return true;
    }
    const int frameHeight = TOP_MARGIN + TOP_BAR_HEIGHT + KRUIGroup_BOTTOM_MARGIN;
    const int separatorHeight = SEPARATOR_TOP_MARGIN + SEPARATOR_BAR_HEIGHT + SEPARATOR_BOTTOM_MARGIN;
    KRUIComponent* content = getMainComponent();
    if (!content) {
        out = KRPixSize(2 * KRUIGroup_BORDER_MARGIN, m_style == kKRUIGroupStyle_Frame ? frameHeight : separatorHeight);
        return true;
    }
    if (m_style != kKRUIGroupStyle_Frame && m_style != kKRUIGroupStyle_Separator) {
        return true;
    }
    const bool folded = !content->isVisible() || isCollapsed();
    const KRPixSize inner = content->getKeySize(kind);
    const bool frame = m_style == kKRUIGroupStyle_Frame;
    out.width = inner.width == -1 || !frame ? inner.width : inner.width + 2 * KRUIGroup_BORDER_MARGIN;
    out.height = inner.height == -1 ? -1 : inner.height + (frame ? frameHeight : separatorHeight);
    if (folded) {
        out.height = COLLAPSED_YSIZE;
    }
    if (kind == kKRKeySize_Preferred) {
        out.width = -1;
    }
    return true;
}

void KRUIGroup::layout() {
    KRCountedPtr<KRUIComponent> content(getMainComponent());
    if (!content) {
        return;
    }
    if (isCollapsed()) {
        content->setSize_internal(KRPixSize(0, 0), 0);
        content->setVisible(false);
        return;
    }
    content->setVisible(true);
    const KRPixSize& size = getSize();
    if (m_style != kKRUIGroupStyle_Frame) {
        const int top = SEPARATOR_TOP_MARGIN + SEPARATOR_BAR_HEIGHT;
        content->setPosition_internal(KRVec2i(0, top), 0);
        content->setSize_internal(KRPixSize(size.width, size.height - top - SEPARATOR_BOTTOM_MARGIN), 0);
        return;
    }
    const int top = TOP_MARGIN + TOP_BAR_HEIGHT;
    content->setPosition_internal(KRVec2i(KRUIGroup_BORDER_MARGIN, top), 0);
    content->setSize_internal(
        KRPixSize(size.width - 2 * KRUIGroup_BORDER_MARGIN, size.height - top - KRUIGroup_BOTTOM_MARGIN), 0);
}

void KRUIGroup::onMouseMoveEvent(KRMouseEvent& event) {
    if (isCollapsable()) {
        setGroupFlag(kFlagMouseOverTitleBar, event.getPosition().y < titleBarHeight());
    }
}

void KRUIGroup::onMouseButtonEvent(KRMouseEvent& event) {
    const bool plainLeftClick = event.getType() == kKRMouseEvent_Click && event.getButton() == kKRMouseButton_Left &&
                                (event.getPressModifiers() & 0xFF) == 0;
    if (plainLeftClick && (m_groupFlags & kFlagMouseOverTitleBar) != 0) {
        setCollapsed(!isCollapsed());
    }
}

void KRUIGroup::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    const bool hasTitle = m_title && (m_groupFlags & kFlagTitleShown) != 0;
    int titleWidth = 0;
    if (hasTitle) {
        KRPixSize textSize(0, 0);
        driver.getStringSize(textSize, m_title.get());
        titleWidth = textSize.width;
    }
    if (m_style == kKRUIGroupStyle_Frame) {
        paintFrame(driver, hasTitle, titleWidth);
    } else if (m_style == kKRUIGroupStyle_Separator) {
        paintSeparator(driver, hasTitle, titleWidth);
    }
}

void KRUIGroup::paintFrame(KRPaintDriver& driver, bool hasTitle, int titleWidth) const {
    const KRColor3ub back = backColor();
    const KRColor3ub dark = KRColorServer::getScaledL(back, 0.7f);
    const int w = getSize().width;
    const int h = getSize().height;
    // A narrow group centres its title as if it were 60 pixels wide.
    const int centringWidth = w > 20 ? w : 60;
    const int boxWidth = hasTitle ? titleWidth + 16 : 56;
    const int m = KRUIGroup_BORDER_MARGIN / 3;
    const int gap = std::max(0, (centringWidth - boxWidth) / 2 - m);
    const int right = w - 1 - m;
    const int y0 = TOP_BAR_HEIGHT / 2 - 1;
    const int bottom = h - 1 - KRUIGroup_BOTTOM_MARGIN / 3 - (isCollapsed() ? 1 : 0);
    driver.setColor(dark);
    drawLine(driver, m, y0, m + gap, y0);
    drawLine(driver, right - gap, y0, right, y0);
    drawLine(driver, m, y0, m, bottom);
    drawLine(driver, m, bottom, right, bottom);
    drawLine(driver, right, bottom, right, y0);
    driver.setColor(KRColorServer::getScaledL(back, 1.23f));
    driver.fillRectangle(KRVec2i(m + gap + 1, 1), KRPixSize(boxWidth - 1, TOP_BAR_HEIGHT - 1));
    driver.setColor(dark);
    driver.drawRectangle(KRVec2i(m + gap, 0), KRPixSize(boxWidth, TOP_BAR_HEIGHT));
    driver.setColor(kTitleColor);
    const KRVec2i textPos(m + gap + 6, 0);
    if (hasTitle) {
        driver.drawText(m_title.get(), textPos);
    } else {
        driver.drawText(KRStringC("group"), textPos);
    }
}

void KRUIGroup::paintSeparator(KRPaintDriver& driver, bool hasTitle, int titleWidth) const {
    const KRColor3ub back = backColor();
    const KRColor3ub dark = KRColorServer::getScaledL(back, 0.7f);
    const int w = getSize().width;
    const int centringWidth = w > 20 ? w : 60;
    const int x0 = SEPARATOR_LINE_XMARGIN;
    const int right = w - 1 - x0;
    const int half = SEPARATOR_BAR_HEIGHT / 2;
    const int y0 = half - 1;
    driver.setColor(dark);
    if (hasTitle) {
        const int gap = std::max(0, (centringWidth - (titleWidth + 12)) / 2 - x0);
        drawLine(driver, x0, y0, x0 + gap, y0);
        drawLine(driver, right - gap, y0, right, y0);
        driver.setColor(kTitleColor);
        driver.drawText(m_title.get(), KRVec2i(gap + x0 + 6, 0));
    } else {
        drawLine(driver, x0, y0, right, y0);
        driver.setColor(KRColorServer::getScaledL(back, 1.55f));
        drawLine(driver, 0, half, right, half);
    }
    if (!isCollapsed()) {
        return;
    }
    const int yc = SEPARATOR_COLLAPSED_YSIZE - 1;
    driver.setColor(dark);
    drawLine(driver, x0, yc, right, yc);
    drawLine(driver, x0, y0, x0, yc);
    drawLine(driver, right, yc, right, y0);
}
