#pragma once

#include "framework/math/KRVec2i.h"
#include "framework/ui/widgets/KRParamWidget.h"

class KRParam;
class KRParamValueChangedEvent;

// The widget of a colour parameter (RGB or RGBA): a small swatch of the
// current colour (an RGBA colour over a checkerboard, mixed by its alpha)
// followed by the parameter's label. A click with any button opens the
// colour picker in a pop-up placed so that the picker's marker of the
// current colour lies under the pointer; a drag that starts on the swatch
// opens it in start-drag mode, where the same gesture goes on choosing and
// its end closes the picker. The swatch itself never changes the parameter.
class KRColorParamWidget : public virtual KRParamWidget {
    KR_TYPED_DECLARE();

    // Swatch size at the UI scaling factor (initColorParamStaticPaintValues).
    static int COLOR_RECT_SIZE_X;
    static int COLOR_RECT_SIZE_Y;

    // No automatic mouse capture between a press and its release.
    KRColorParamWidget();
    explicit KRColorParamWidget(KRParam* param);
    KRColorParamWidget(const KRColorParamWidget& other);
    // Stops listening to the parameter.
    ~KRColorParamWidget() override;

    // Preferred: the swatch plus the label's width and 2 ("[A]" before the
    // label of an RGBA parameter), by the swatch height. Other kinds: the
    // widget's own sizes.
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    void onMouseButtonEvent(KRMouseEvent& event) override;
    void onValueChanged(KRParamValueChangedEvent& event) override;

    // Opens a picker for the parameter and object id in a new pop-up frame;
    // pos is the pointer in the swatch's coordinates. The second argument is
    // not used.
    void startPopUpWindow(bool startDragMode, bool, KRVec2i pos);

    static void initColorParamStaticPaintValues();
};
