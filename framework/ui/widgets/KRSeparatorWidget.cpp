#include "KRSeparatorWidget.h"

#include "KRBoolParam.h"
#include "KRCollapseStateParam.h"

KR_TYPED_DEFINE(KRSeparatorWidget, KRUIComponent);

KRSeparatorWidget::KRSeparatorWidget(int size) {
    setKeySize(kKRKeySize_Preferred, KRPixSize(size, size), true, true);
}

void KRSeparatorWidget::setCollapsable(bool collapsable) {
    m_separatorFlags = collapsable ? (m_separatorFlags | kFlagCollapsable) : (m_separatorFlags & ~kFlagCollapsable);
}

void KRSeparatorWidget::setCollapsed(bool collapsed) {
    if (collapsed == isCollapsed())
        return;
    m_separatorFlags = collapsed ? (m_separatorFlags | kFlagCollapsed) : (m_separatorFlags & ~kFlagCollapsed);
    if (m_collapseParam)
        m_collapseParam->setValue(collapsed, nullptr);
    if (KRUIComponent* parent = getParent()) {
        parent->invalidateKeySize(kKRKeySize_All, 1);
        parent->invalidateLayout();
    }
}

void KRSeparatorWidget::setTitle(KRTextResource* title) {
    m_separatorFlags = title ? (m_separatorFlags | kFlagHasTitle) : (m_separatorFlags & ~kFlagHasTitle);
    m_title = title;
}

void KRSeparatorWidget::setAutoSaveCollapsed(const KRStringC& paramId, bool defaultCollapsed) {
    if (paramId.empty() || m_collapseParam)
        return;
    m_collapseParam = KRCollapseStateParam::findOrCreate(paramId, defaultCollapsed);
    if (m_collapseParam)
        setCollapsed(m_collapseParam->getValue());
}
