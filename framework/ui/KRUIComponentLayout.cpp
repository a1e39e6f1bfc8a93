// Key sizes, fit, layout and the layout and relative-position passes of a UI
// component, and the text measuring its key sizes are computed with.

#include "framework/ui/KRUIComponent.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/ui/KRFont.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <QFont>
#include <QFontMetrics>

namespace {

// The valid bits of the kinds numbered 0 to 2 fill bits 0 to 5 of m_keySizeState. Kind 1 with
// dimension 1 (height) gives bit 2 * 1 + 1 = 3, mask 8.
std::uint16_t validBit(int kind, int dimension) { return static_cast<std::uint16_t>(1u << (2 * kind + dimension)); }

// Same numbering moved up by 6, so the fixed bits sit above the valid ones: kind 1, dimension 1 is
// bit 9, mask 512. A further kind would make the two groups overlap.
std::uint16_t fixedBit(int kind, int dimension) { return static_cast<std::uint16_t>(1u << (2 * kind + dimension + 6)); }

int& dimensionOf(KRPixSize& size, int dimension) { return dimension == 0 ? size.width : size.height; }

// Zero and negative values pass unscaled, which keeps the -1 that fit() reads as "no size given".
// Positive ones round to the nearest pixel: 5 at a factor of 1.5 is 7.5, plus 0.5 is 8.
int scaled(int value, bool scale) {
    if (!scale || value <= 0) {
        return value;
    }
    return static_cast<int>(value * KRUIComponentsInternal::s_UIScalingFactor + 0.5);
}

}  // namespace

bool KRUIComponent::isKeySizeValid(KRKeySizeTypesEnum kind, int dimension) const {
    return (m_keySizeState & validBit(kind, dimension)) != 0;
}

bool KRUIComponent::isKeySizeFixed(KRKeySizeTypesEnum kind, int dimension) const {
    return (m_keySizeState & fixedBit(kind, dimension)) != 0;
}

// Stores a computed value unless the dimension is fixed, sets its valid bit;
// answers whether the stored value changed.
bool KRUIComponent::storeComputedDimension(KRKeySizeTypesEnum kind, int dimension, int value) {
    bool changed = false;
    // A fixed value wins over the computed one, yet the dimension still becomes valid below, so
    // later reads take it from the cache.
    if (!isKeySizeFixed(kind, dimension)) {
        int& stored = dimensionOf(m_keySizes[kind], dimension);
        changed = stored != value;
        stored = value;
    }
    m_keySizeState |= validBit(kind, dimension);
    return changed;
}

void KRUIComponent::tellParentKeySizeChanged(KRKeySizeTypesEnum kind, int dimension) {
    if (KRUIComponent* parent = getParent()) {
        parent->onChildKeySizeChanged(this, kind, dimension);
    }
}

// Answers from the cache when both dimensions are valid, otherwise computes what is missing. The
// result refers to the stored size, so a later change of the key size shows through it; copy it,
// as fit() does, to keep or alter it.
const KRPixSize& KRUIComponent::getKeySize(KRKeySizeTypesEnum kind) {
    if (isKeySizeValid(kind, 0) && isKeySizeValid(kind, 1)) {
        return m_keySizes[kind];
    }
    bool changed[2] = {false, false};
    if (isVisible()) {
        const bool need[2] = {!isKeySizeValid(kind, 0) && !isKeySizeFixed(kind, 0),
                              !isKeySizeValid(kind, 1) && !isKeySizeFixed(kind, 1)};
        // A bit mask for computeKeySize: 1 asks for the width, 2 for the height, 3 for both.
        const int dimensions = (need[0] ? 1 : 0) | (need[1] ? 2 : 0);
        KRPixSize candidate(-2, -2);
        // On failure the valid bits stay as they were, so the caller gets the last stored size and
        // the next call tries again.
        if (!computeKeySize(candidate, kind, dimensions)) {
            return m_keySizes[kind];
        }
        for (int d = 0; d < 2; ++d) {
            if (need[d]) {
                changed[d] = storeComputedDimension(kind, d, dimensionOf(candidate, d));
            }
        }
    } else {
        // A hidden component takes no room: both dimensions become 0, save a fixed one, which
        // keeps its value.
        for (int d = 0; d < 2; ++d) {
            changed[d] = storeComputedDimension(kind, d, 0);
        }
    }
    // The parent is told only once both dimensions are stored, so a parent that reads this size in
    // its handler does not find one half new and the other old.
    for (int d = 0; d < 2; ++d) {
        if (changed[d]) {
            tellParentKeySizeChanged(kind, d);
        }
    }
    return m_keySizes[kind];
}

int KRUIComponent::getKeySize(KRKeySizeTypesEnum kind, int dimension) {
    int& stored = dimensionOf(m_keySizes[kind], dimension);
    if (isKeySizeValid(kind, dimension)) {
        return stored;
    }
    int value = 0;
    if (isVisible()) {
        if (isKeySizeFixed(kind, dimension)) {
            m_keySizeState |= validBit(kind, dimension);
            return stored;
        }
        KRPixSize candidate(-2, -2);
        // Adding 1 turns the dimension index into the mask computeKeySize takes: 0 becomes 1
        // (width), 1 becomes 2 (height).
        if (!computeKeySize(candidate, kind, dimension + 1)) {
            return stored;
        }
        value = dimensionOf(candidate, dimension);
    }
    const int before = stored;
    storeComputedDimension(kind, dimension, value);
    if (stored != before) {
        tellParentKeySizeChanged(kind, dimension);
    }
    return stored;
}

// By default a single child passes its key size on. With no child or several, there is no
// preferred size to give, and the minimum and maximum come out as -1. The mask is ignored and both
// dimensions are filled; the callers pick out the ones they asked for.
bool KRUIComponent::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int) {
    if (getNumChildren() == 1) {
        out = getChild(0)->getKeySize(kind);
        return true;
    }
    if (kind == kKRKeySize_Preferred) {
        return false;
    }
    out = KRPixSize(-1, -1);
    return true;
}

void KRUIComponent::setKeySize(KRKeySizeTypesEnum kind, const KRPixSize& size, bool fix, bool scale) {
    const KRPixSize value(scaled(size.width, scale), scaled(size.height, scale));
    KRPixSize& stored = m_keySizes[kind];
    const bool changed[2] = {stored.width != value.width, stored.height != value.height};
    // The fixed bits are set before the comparison, so fixing a size at the value it already has
    // still takes effect. Passing false for fix does not lift an earlier fix.
    if (fix) {
        m_keySizeState |= fixedBit(kind, 0) | fixedBit(kind, 1);
    }
    if (!changed[0] && !changed[1]) {
        return;
    }
    // An explicit size replaces even a fixed one; being fixed only keeps out computed values and
    // invalidation.
    stored = value;
    m_keySizeState |= validBit(kind, 0) | validBit(kind, 1);
    for (int d = 0; d < 2; ++d) {
        if (changed[d]) {
            tellParentKeySizeChanged(kind, d);
        }
    }
}

void KRUIComponent::setKeySize(KRKeySizeTypesEnum kind, int dimension, int value, bool fix, bool scale) {
    const int wanted = scaled(value, scale);
    int& stored = dimensionOf(m_keySizes[kind], dimension);
    if (fix) {
        m_keySizeState |= fixedBit(kind, dimension);
    }
    if (stored == wanted) {
        return;
    }
    stored = wanted;
    m_keySizeState |= validBit(kind, dimension);
    tellParentKeySizeChanged(kind, dimension);
}

void KRUIComponent::invalidateKeySize(KRKeySizeTypesEnum kind) {
    if (kind == kKRKeySize_All) {
        invalidateKeySize(kKRKeySize_Minimum);
        invalidateKeySize(kKRKeySize_Maximum);
        invalidateKeySize(kKRKeySize_Preferred);
        return;
    }
    if (isKeySizeFixed(kind, 0) && isKeySizeFixed(kind, 1)) {
        return;
    }
    // The parent must hear of it before the bits are cleared, since only dimensions still valid
    // are reported. That test also ends the climb at an ancestor whose own size is already
    // invalid.
    if (KRUIComponent* parent = getParent()) {
        for (int d = 0; d < 2; ++d) {
            if (isKeySizeValid(kind, d)) {
                parent->onChildKeySizeInvalidated(this, kind, d);
            }
        }
    }
    // When just one dimension is fixed, its valid bit goes too, but its stored value stays.
    m_keySizeState &= static_cast<std::uint16_t>(~(validBit(kind, 0) | validBit(kind, 1)));
}

void KRUIComponent::invalidateKeySize(KRKeySizeTypesEnum kind, int dimension) {
    if (kind == kKRKeySize_All) {
        invalidateKeySize(kKRKeySize_Preferred, dimension);
        invalidateKeySize(kKRKeySize_Minimum, dimension);
        invalidateKeySize(kKRKeySize_Maximum, dimension);
        return;
    }
    if (isKeySizeFixed(kind, dimension)) {
        return;
    }
    KRUIComponent* parent = getParent();
    if (parent && isKeySizeValid(kind, dimension)) {
        parent->onChildKeySizeInvalidated(this, kind, dimension);
    }
    m_keySizeState &= static_cast<std::uint16_t>(~validBit(kind, dimension));
}

// A dimension of -1 stands for both; it must not reach validBit, which would pick a wrong bit. The
// component drops its own cached size of that kind, which carries the news further up, and then
// asks for a new layout.
void KRUIComponent::onChildKeySizeChanged(KRUIComponent*, KRKeySizeTypesEnum kind, int dimension) {
    if (dimension == -1) {
        invalidateKeySize(kind);
    } else {
        invalidateKeySize(kind, dimension);
    }
    markForLayout();
}

void KRUIComponent::onChildKeySizeInvalidated(KRUIComponent* child, KRKeySizeTypesEnum kind, int dimension) {
    // A hidden child counts as size 0, so losing its cached size changes nothing for the parent.
    if (child && child->isVisible()) {
        onChildKeySizeChanged(child, kind, dimension);
    }
}

void KRUIComponent::onChildVisibilityChanged(KRUIComponent*) {
    invalidateKeySize(kKRKeySize_Preferred);
    invalidateKeySize(kKRKeySize_Minimum);
    invalidateKeySize(kKRKeySize_Maximum);
}

// Each dimension falls back from the preferred size to the minimum and then to 1 pixel. A
// preferred size of 200 by -1 with a minimum height of -1 gives 200 by 1.
void KRUIComponent::fit() {
    KRPixSize size = getKeySize(kKRKeySize_Preferred);
    for (int d = 0; d < 2; ++d) {
        int& value = dimensionOf(size, d);
        if (value == -1) {
            value = getKeySize(kKRKeySize_Minimum, d);
        }
        if (value == -1) {
            value = 1;
        }
    }
    setSize_internal(size, 0);
}

// The first child fills the component and the others shrink to nothing. Free children keep their
// place and size, but a free first child still uses up the first turn, so the child after it gets
// 0 by 0.
void KRUIComponent::layout() {
    bool first = true;
    for (int i = 0; i < getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child(getChild(i));
        if (child->isFree()) {
            first = false;
            continue;
        }
        child->setPosition_internal(KRVec2i(0, 0), 0);
        child->setSize_internal(first ? m_size : KRPixSize(0, 0), 0);
        first = false;
    }
}

// Works from the top down, because a component's layout() sets the sizes its children then lay
// themselves out in. The holds on the component and on the current child keep them alive if a
// handler drops the last other reference.
void KRUIComponent::callLayouting_Rec(bool repaint) {
    KRAutoProtectFromDelete self(this);
    if (hasFlag(kFlagLayoutPending)) {
        layout();
        // Cleared after layout(), so setting the flag again from inside layout() does not last.
        setFlag(kFlagLayoutPending, false);
        if (repaint) {
            askRepaint();
        }
    }
    if (hasFlag(kFlagRelativePosPending)) {
        if (KRUIComponent_NO* peer = getNativeObject()) {
            peer->updateRelativePos();
        }
        // Cleared even without a peer, as there is then no native position to bring up to date.
        setFlag(kFlagRelativePosPending, false);
        if (repaint) {
            askRepaint();
        }
    }
    for (int i = 0; i < getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child(getChild(i));
        child->callLayouting_Rec(repaint);
    }
}

// The same walk for positions alone: pending layouts stay pending and no repaint is asked for.
void KRUIComponent::callUpdateRelativePos_Rec() {
    KRAutoProtectFromDelete self(this);
    if (hasFlag(kFlagRelativePosPending)) {
        if (KRUIComponent_NO* peer = getNativeObject()) {
            peer->updateRelativePos();
        }
        setFlag(kFlagRelativePosPending, false);
    }
    for (int i = 0; i < getNumChildren(); ++i) {
        KRCountedPtr<KRUIComponent> child(getChild(i));
        child->callUpdateRelativePos_Rec();
    }
}

// Measures the bounding box of the text on one line: Qt does not break lines at newlines here. The
// box can differ from the advance width, so it does not tell where a following text would start.
void KRUIComponent::getTextRectSize(KRPixSize& out, const KRStringW& text, const QFont& font) {
    const QRect box = QFontMetrics(font).boundingRect(krToQString(text));
    out = KRPixSize(box.width(), box.height());
}

void KRUIComponent::getTextRectSize(KRPixSize& out, const KRStringW& text, const KRFont& font) {
    getTextRectSize(out, text, font.getQFont());
}

void KRUIComponent::getTextRectSize(KRPixSize& out, const KRStringW& text) {
    if (KRUIComponentsInternal::s_defaultFont) {
        getTextRectSize(out, text, *KRUIComponentsInternal::s_defaultFont);
    } else {
        // A default-built QFont is the application's default font.
        getTextRectSize(out, text, QFont());
    }
}

// Uses the driver's current font, so that the measure matches what it draws with, and the default
// font when it has none.
void KRUIComponent::getTextRectSize(KRPixSize& out, const KRStringW& text, KRPaintDriver& driver) {
    if (QFont* font = driver.getQFont()) {
        getTextRectSize(out, text, *font);
    } else {
        getTextRectSize(out, text);
    }
}
