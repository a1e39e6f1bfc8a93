#include "framework/ui/layouts/KRScrollArea.h"

#include "framework/native/Qt/KRScrollArea_NO.h"
#include "framework/params/KRColor4Param.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <algorithm>

KR_TYPED_DEFINE(KRScrollArea, KRUIComponent);

namespace {

// The least of the content a view keeps showing, in unscaled pixels: four
// lines of text.
constexpr float kLeastViewHeight = 80.0f;

int atLeastZero(int value) { return std::max(0, value); }

}  // namespace

int KRScrollArea::margin() { return KRUIComponentsInternal::scaledPixels(2.0f); }

int KRScrollArea::barExtent() { return KRScrollArea_NO::platformBarExtent(); }

KRPixSize KRScrollArea::getViewSize() const {
    const KRPixSize& size = getSize();
    const int around = 2 * margin();
    return KRPixSize(atLeastZero(size.width - around - (m_showsBar ? barExtent() : 0)),
                     atLeastZero(size.height - around));
}

int KRScrollArea::getMaxScrollPos() const { return atLeastZero(m_contentHeight - getViewSize().height); }

void KRScrollArea::scrollTo(int pos) {
    m_scrollPos = std::clamp(pos, 0, getMaxScrollPos());
    syncPeer();
}

int KRScrollArea::contentHeight() {
    KRUIComponent* content = getContent();
    if (!content) {
        return 0;
    }
    return std::max(content->getKeySize(kKRKeySize_Preferred, 1), content->getKeySize(kKRKeySize_Minimum, 1));
}

bool KRScrollArea::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int) {
    KRUIComponent* content = getContent();
    const int around = 2 * margin();
    if (kind == kKRKeySize_Maximum || !content) {
        out = KRPixSize(-1, -1);
        return true;
    }
    const int height = contentHeight();
    if (kind == kKRKeySize_Minimum) {
        const int least = KRUIComponentsInternal::scaledPixels(kLeastViewHeight);
        out = KRPixSize(atLeastZero(content->getKeySize(kKRKeySize_Minimum, 0)) + around + barExtent(),
                        std::min(height, least) + around);
        return true;
    }
    const int width = content->getKeySize(kKRKeySize_Preferred, 0);
    out = KRPixSize(width < 0 ? -1 : width + around, height + around);
    return true;
}

void KRScrollArea::layout() {
    m_contentHeight = contentHeight();
    m_showsBar = m_contentHeight > atLeastZero(getSize().height - 2 * margin());
    const KRPixSize view = getViewSize();
    m_scrollPos = std::clamp(m_scrollPos, 0, getMaxScrollPos());
    KRUIComponent* content = getContent();
    if (content && !content->isFree()) {
        content->setPosition_internal(KRVec2i(0, 0), 0);
        content->setSize_internal(KRPixSize(view.width, std::max(m_contentHeight, view.height)), 0);
    }
    syncPeer();
}

void KRScrollArea::syncPeer() {
    if (auto* peer = dynamic_cast<KRScrollArea_NO*>(getHeldNativeObject())) {
        peer->onViewChanged();
    }
}

void KRScrollArea::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (style && style->backColorParam) {
        driver.eraseBackGround(style->backColorParam->getValue());
    }
}

KRUIComponent_NO* KRScrollArea::getNativeObject() {
    if (!getHeldNativeObject()) {
        takeNativeObject(KRNativePeerFactory::current().createScrollAreaPeer(this));
        updateNOIfNeeded();
    }
    return static_cast<KRUIComponent_NO*>(getHeldNativeObject());
}
