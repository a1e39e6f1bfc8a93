/*
 * Measures and paints a skin button through static functions that share one state index into the
 * style manager's images and text colours. Key sizes join a measured text, or a fixed width
 * without one, to the skin's button height. Painting puts down the caps and the middle first and
 * the text on top. The two static metrics are filled in by a start-up function registered with the
 * application, so sizes and offsets that use them mean something only after that step.
 */
#include "framework/ui/widgets/KRButtonBase.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRTextResource.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRPaintDriver_3D.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <algorithm>

KR_TYPED_DEFINE(KRButtonBase, KRTyped);

int KRButtonBase::WIDTH_NO_TEXT = -1;
int KRButtonBase::TEXT_HEIGHT = -1;

namespace {

// The flag exists for its initialiser, which registers the metrics function during static
// initialisation.
const bool s_registered = [] {
    KRApplication::addStaticInitFunc(&KRButtonBase::initButtonBaseStaticValues, kKRAppInitStepBuildTopWindowClasses,
                                     kKRAppInitBeforeStep);
    return true;
}();

// Over a 3D view the skin images let the scene show through a little.
constexpr unsigned char kOpacityOver3D = 200;
constexpr int kTextMargin = 10;

int textWidth(const KRStringW& text) {
    KRPixSize size;
    KRUIComponent::getTextRectSize(size, text);
    return size.width;
}

}  // namespace

void KRButtonBase::initButtonBaseStaticValues() {
    // Adding 0.5 before the cast rounds to the nearest pixel: a factor of 1.49 gives 59.6 + 0.5
    // and so 60.
    WIDTH_NO_TEXT = static_cast<int>(40.0f * KRUIComponentsInternal::s_UIScalingFactor + 0.5f);
    TEXT_HEIGHT = KRUIComponentsInternal::s_defaultFontHeight;
}

int KRButtonBase::buttonHeight() { return KRGUIStyleMgr::s_mgr ? KRGUIStyleMgr::s_mgr->buttonHeight : 0; }

int KRButtonBase::stateIndex(bool highlighted, bool selected, bool disabled) {
    if (disabled) {
        return 3;
    }
    if (selected) {
        return 2;
    }
    return highlighted ? 1 : 0;
}

bool KRButtonBase::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int width) {
    switch (kind) {
        case kKRKeySize_Minimum:
        case kKRKeySize_Preferred:
            out = KRPixSize(width, buttonHeight());
            return true;
        case kKRKeySize_Maximum:
            out = KRPixSize(-1, buttonHeight());
            return true;
        default:
            return false;
    }
}

bool KRButtonBase::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, const KRTextResource* text) {
    // Only a null resource takes WIDTH_NO_TEXT. A present one is measured, so a text 55 pixels
    // wide gives 65.
    return computeKeySize(out, kind, text ? textWidth(text->getText()) + kTextMargin : WIDTH_NO_TEXT);
}

bool KRButtonBase::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, const KRStringW& text) {
    return computeKeySize(out, kind, textWidth(text) + kTextMargin);
}

void KRButtonBase::paintButton(KRPaintDriver& driver, const KRVec2i& pos, const KRPixSize& size,
                               const KRTextResource* text, bool highlighted, bool selected, bool disabled,
                               bool centered, const unsigned char* imageOpacity, const KRColor4ub* textColor) {
    const int state = stateIndex(highlighted, selected, disabled);
    // A given opacity wins over the 3D default. With neither, the images keep the alpha the driver
    // already has.
    if (imageOpacity) {
        driver.imageColor.a = *imageOpacity;
    } else if (dynamic_cast<KRPaintDriver_3D*>(&driver)) {
        driver.imageColor.a = kOpacityOver3D;
    }
    // A button narrower than its two caps gets no middle; the caps overlap.
    if (const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr) {
        const KRGUIStyleImageSlot& left = style->buttonLeft[state];
        const KRGUIStyleImageSlot& right = style->buttonRight[state];
        // At width 100 the middle takes 92 pixels from 4 and the right cap starts at 96. At width
        // 6 the right cap starts at 2, and max() keeps the middle at 0 instead of -2.
        const KRVec2i rightPos(pos.x + size.width - kCapWidth, pos.y);
        // The left image's height decides for both caps, so the two cap images of a state need the
        // same height.
        const bool unscaled = size.height == left.image.getHeight();
        if (unscaled) {
            driver.drawImage(left.cache, pos);
        } else {
            driver.drawTileImage(left.cache, pos, KRPixSize(kCapWidth, size.height));
        }
        driver.drawTileImage(style->buttonMiddle[state].cache, KRVec2i(pos.x + kCapWidth, pos.y),
                             KRPixSize(std::max(0, size.width - 2 * kCapWidth), size.height));
        if (unscaled) {
            driver.drawImage(right.cache, rightPos);
        } else {
            driver.drawTileImage(right.cache, rightPos, KRPixSize(kCapWidth, size.height));
        }
    }
    // Reset ahead of the early return and the text, so that the image opacity does not carry over
    // into later drawing with this driver.
    driver.imageColor.a = 255;
    if (!text) {
        return;
    }
    // Without a given colour or a skin colour for the state, the text keeps the driver's current
    // colour.
    if (textColor) {
        driver.setColor(*textColor);
    } else if (KRGUIStyleMgr::s_mgr && KRGUIStyleMgr::s_mgr->textColors[state]) {
        driver.setColor(KRGUIStyleMgr::s_mgr->textColors[state]->getColor3ub());
    }
    KRVec2i at(pos.x + 5, pos.y + (size.height - TEXT_HEIGHT) / 2);
    if (centered) {
        KRPixSize textSize;
        driver.getStringSize(textSize, text);
        // A text 40 wide in a width of 100 starts at 29. One wider than the button starts left of
        // it, since the offset is not clamped.
        at = KRVec2i(pos.x + (size.width - textSize.width) / 2 - 1, pos.y + (size.height - textSize.height) / 2);
    }
    driver.drawText(text, at);
}

void KRButtonBase::paintButtonText(KRPaintDriver& driver, const KRVec2i& pos, const KRPixSize& size,
                                   const KRStringW& text, bool centered) {
    KRVec2i at(pos.x + 5, pos.y + 3);
    if (centered) {
        KRPixSize textSize;
        driver.getStringSize(textSize, text);
        at.x = pos.x + (size.width - textSize.width) / 2 - 1;
        // Heights up to 22 keep the fixed offset of 3; a height of 30 adds 4, so the text starts 7
        // below the top.
        if (size.height > 22) {
            at.y += (size.height - 22) / 2;
        }
    }
    driver.drawText(text, at);
}
