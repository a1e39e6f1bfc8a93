#pragma once

#include "framework/app/KRPixSize.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRVec2i.h"
#include "framework/ui/KRUIComponent.h"

class KRPaintDriver;
class KRTextResource;

// Sizes and paints a skin button: a left cap, a stretched middle and a right
// cap from the style manager's images, with an optional text. The button,
// the switch and the enumeration widget all draw through it. Stateless.
//
// Button states (the index of the skin images and text colours): 0 normal,
// 1 highlighted, 2 selected, 3 disabled.
class KRButtonBase : public virtual KRTyped {
    KR_TYPED_DECLARE();

    static constexpr int kCapWidth = 4;

    // The width of a button without text, and the height a text is centred
    // with: -1 until initButtonBaseStaticValues runs (once, when the
    // top-window classes are built, after the scaling factor and the default
    // font exist).
    static int WIDTH_NO_TEXT;
    static int TEXT_HEIGHT;
    static void initButtonBaseStaticValues();

    // Minimum and preferred: the text's width in the default font plus 10
    // (WIDTH_NO_TEXT without text) by the skin's button height; maximum:
    // unbounded by the button height. False, untouched, for another kind.
    static bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, const KRTextResource* text);
    // The same with a text that always counts.
    static bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, const KRStringW& text);

    // The state's caps and middle at pos and size, then the text (null: none)
    // in the given colour, or the state's skin text colour without one. The
    // opacity byte (else 200 over a 3D view) applies to the images only.
    static void paintButton(KRPaintDriver& driver, const KRVec2i& pos, const KRPixSize& size,
                            const KRTextResource* text, bool highlighted, bool selected, bool disabled, bool centered,
                            const unsigned char* imageOpacity, const KRColor4ub* textColor);
    // Only the text, in the driver's colour and font, where a button of that
    // place puts it.
    static void paintButtonText(KRPaintDriver& driver, const KRVec2i& pos, const KRPixSize& size, const KRStringW& text,
                                bool centered);

    // 3 disabled, else 2 selected, else 1 highlighted, else 0.
    static int stateIndex(bool highlighted, bool selected, bool disabled);
    // The skin's button height (0 without a skin).
    static int buttonHeight();

    KRButtonBase() = default;
    ~KRButtonBase() override = default;

private:
    static bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int width);
};
