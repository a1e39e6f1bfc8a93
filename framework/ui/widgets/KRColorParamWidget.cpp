/*
 * Shows a colour parameter as a swatch with a label and leaves the editing to a KRColorPicker in a
 * pop-up. The parameter is read afresh at each paint, so a value change needs no more than a
 * repaint request. Mouse events lead to startPopUpWindow, which builds the picker, binds it to the
 * same parameter and object id, and places its frame by the picker's marker. The swatch dimensions
 * are static, set by a registered start-up function, and shared by measuring and painting.
 */
#include "framework/ui/widgets/KRColorParamWidget.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRImage.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParamBase.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRColorPicker.h"

KR_TYPED_DEFINE(KRColorParamWidget, KRParamWidget);

int KRColorParamWidget::COLOR_RECT_SIZE_X = 30;
int KRColorParamWidget::COLOR_RECT_SIZE_Y = 16;

namespace {

const bool s_registered = [] {
    KRApplication::addStaticInitFunc(&KRColorParamWidget::initColorParamStaticPaintValues,
                                     kKRAppInitStepBuildTopWindowClasses, kKRAppInitBeforeStep);
    return true;
}();

// The label as shown after the swatch; "[A]" marks an RGBA colour.
KRStringW labelOf(const KRColorParamBase& param) {
    KRStringW label = param.getTextRsc() ? param.getTextRsc()->getText() : KRStringW();
    if (dynamic_cast<const KRColor4Param*>(&param)) {
        return KRStringW("[A]") + label;
    }
    return label;
}

// Disabled wins over the skin. An enabled label takes the skin's normal-state colour, index 0, or
// a light grey when there is no skin or that slot is null.
KRColor4ub textColor(bool enabled) {
    if (!enabled) {
        return KRColor4ub(128, 128, 128, 255);
    }
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    KRColor3ub c(200, 200, 205);
    if (style && style->textColors[0]) {
        c = style->textColors[0]->getColor3ub();
    }
    return KRColor4ub(c.r, c.g, c.b, 255);
}

}  // namespace

void KRColorParamWidget::initColorParamStaticPaintValues() {
    COLOR_RECT_SIZE_X = KRUIComponentsInternal::scaledPixels(30);
    COLOR_RECT_SIZE_Y = KRUIComponentsInternal::scaledPixels(16);
}

KRColorParamWidget::KRColorParamWidget() { setFlag(kFlagAutoMouseCapture, false); }

KRColorParamWidget::KRColorParamWidget(KRParam* param) : KRColorParamWidget() { setParam(param, kNoObjectId); }

// The indirect bases named here are virtual, so the most derived class constructs them itself; one
// left out would be default-constructed instead of copied.
KRColorParamWidget::KRColorParamWidget(const KRColorParamWidget& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRParamWidget(other) {}

KRColorParamWidget::~KRColorParamWidget() { setParam(nullptr, kNoObjectId); }

bool KRColorParamWidget::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    if (kind != kKRKeySize_Preferred) {
        return KRWidget::computeKeySize(out, kind, dimensions);
    }
    int extra = 0;
    // The cast gives null for a missing parameter and for one of another type; the preferred size
    // is then the swatch alone.
    if (const auto* param = dynamic_cast<const KRColorParamBase*>(getParam())) {
        KRPixSize text;
        getTextRectSize(text, labelOf(*param));
        extra = text.width + 2;
    }
    out = KRPixSize(COLOR_RECT_SIZE_X + extra, COLOR_RECT_SIZE_Y);
    return true;
}

void KRColorParamWidget::onValueChanged(KRParamValueChangedEvent&) { askRepaint(); }

void KRColorParamWidget::onMouseButtonEvent(KRMouseEvent& event) {
    if (event.getType() == kKRMouseEvent_Click) {
        startPopUpWindow(false, true, event.getPosition());
    } else if (event.getType() == kKRMouseEvent_DragStart) {
        // Capture is given up before the pop-up opens, so that the rest of the gesture can go to
        // the picker. The press position is passed, not the current one, so the marker is lined up
        // with the point where the button went down.
        releaseMouseCapture(true, KRCaptureMouseCaseEnum(2));
        startPopUpWindow(true, true, event.getPressPosition());
    }
}

void KRColorParamWidget::startPopUpWindow(bool startDragMode, bool, KRVec2i pos) {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!mgr) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    KRVec2i rel(0, 0);
    computeRelativePos(rel, mgr->getRootComponent());
    // This counted pointer holds a reference until the function returns, so the picker is still
    // there for getKeySize below.
    KRCountedPtr<KRColorPicker> picker(new KRColorPicker());
    picker->setDebugString(KRStringC("ColorPicker"));
    picker->setParam(getParam(), getObjectId());
    picker->setStartDragMode(startDragMode);
    // Read after setParam, which loads the parameter's colour; earlier, the picker would still
    // hold the white of its constructor.
    const KRVec2i marker = picker->getCurColorWinPos();
    KRFrame* frame = mgr->addInPopUpWindow(picker.get());
    if (!frame) {
        return;
    }
    frame->setDebugString(KRStringC("ColorParamPopUpWin"));
    // rel moves pos from this widget's coordinates to the root's. With pos (10, 8), rel (300, 200)
    // and marker (76, 76) the frame goes to (234, 132).
    frame->setPosition(KRVec2i(pos.x + rel.x - marker.x, pos.y + rel.y - marker.y));
    frame->setSize(KRPixSize(200, 200));
    frame->setVisible(true);
    frame->setSize(picker->getKeySize(kKRKeySize_Preferred));
    // Ended by hand so that the tree changes are closed before the pop-up starts.
    bracket.endItNow();
    frame->startPopUp();
}

void KRColorParamWidget::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    driver.setColor(KRColor3ub::s_BLACK);
    driver.drawRectangle(KRVec2i(0, 0), KRPixSize(COLOR_RECT_SIZE_X, COLOR_RECT_SIZE_Y));
    const auto* param = dynamic_cast<const KRColorParamBase*>(getParam());
    if (!param) {
        return;
    }
    if (dynamic_cast<const KRColor4Param*>(param)) {
        // Built anew at each paint. With a 30 by 16 swatch the image is 28 by 14: two rows of four
        // squares, 7 pixels a side, inside the black outline.
        KRImage swatch;
        KRColorPicker::buildAimg_NoGradient(swatch, COLOR_RECT_SIZE_X - 2, COLOR_RECT_SIZE_Y - 2, param->getColor4ub());
        driver.drawImage(swatch, KRVec2i(1, 1));
    } else {
        driver.setColor(param->getColor3ub());
        driver.fillRectangle(KRVec2i(1, 1), KRPixSize(COLOR_RECT_SIZE_X - 1, COLOR_RECT_SIZE_Y - 1));
    }
    driver.setColor(textColor(isEnabled()));
    const KRStringW label = param->getTextRsc() ? param->getTextRsc()->getText() : KRStringW();
    driver.drawText(label, KRVec2i(COLOR_RECT_SIZE_X + 3, 2));
}
