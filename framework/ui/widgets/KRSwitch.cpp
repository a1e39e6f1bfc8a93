/*
 * Paints a bool parameter as a toggle button or a check box and turns a mouse release into a
 * change of its value. The parameter is fetched and cast again at each use, so a switch bound to
 * something else paints nothing and ignores clicks. A click goes from the mouse handler to
 * setParamValue, which writes the replay lines, runs the modification command and then, for an
 * undo-sensitive parameter, the command that opens a new undo step. The value is read from the
 * parameter at each paint, with no copy kept here.
 */
#include "framework/ui/widgets/KRSwitch.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandServer.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRFmkCommands.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/widgets/KRButtonBase.h"
#include "framework/ui/widgets/KRWidgetReplay.h"

KR_TYPED_DEFINE(KRSwitch, KRParamWidget);

namespace {

// Marks the command as coming from a widget and names the switch as its source; both commands run
// by setParamValue start from such an event.
KRExecuteCommandEvent widgetEvent(KRTyped* source) {
    KRExecuteCommandEvent event;
    event.setSource(source);
    event.setSourceType(KRExecuteCommandEvent::kSourceWidget);
    return event;
}

}  // namespace

KRSwitch::KRSwitch() = default;

KRSwitch::KRSwitch(KRParam* param) { setParam(param, kNoObjectId); }

KRSwitch::KRSwitch(const KRSwitch& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRParamWidget(other) {}

// Unbinding here, while the switch is still whole, drops the parameter before the base parts are
// destroyed.
KRSwitch::~KRSwitch() { setParam(nullptr, kNoObjectId); }

KRBoolParam* KRSwitch::getBoolParam() const { return dynamic_cast<KRBoolParam*>(getParam()); }

bool KRSwitch::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    const KRBoolParam* param = getBoolParam();
    if (!param) {
        return KRWidget::computeKeySize(out, kind, dimensions);
    }
    if (param->isButtonStyle()) {
        return KRButtonBase::computeKeySize(out, kind, param->getTextRsc());
    }
    // A check box without a label gets this fixed width. With one, the width is the label's offset
    // plus its measured width: where scaledPixels(20) gives 20, a label 50 pixels wide makes 70.
    // The offset must match the x at which paintCheckBox draws the label.
    int width = KRUIComponentsInternal::scaledPixels(40);
    if (const KRTextResource* label = param->getTextRsc()) {
        KRPixSize text;
        getTextRectSize(text, label->getText());
        width = KRUIComponentsInternal::scaledPixels(20) + text.width;
    }
    out = KRPixSize(width, KRUIComponentsInternal::scaledPixels(18));
    return true;
}

// The order of the tests sets the priority: disabled wins over the value, and the value wins over
// the mouse. An enabled switch that is on and under the mouse gives 2, not 1. The result indexes
// both the image and the colour tables of the style manager, so each needs entries 0 to 4.
int KRSwitch::checkBoxState() const {
    const KRBoolParam* param = getBoolParam();
    const bool value = param && param->getValue();
    if (!isEnabled()) {
        return value ? 4 : 3;
    }
    if (value) {
        return 2;
    }
    return (m_widgetFlags & kFlagMouseOver) != 0 ? 1 : 0;
}

void KRSwitch::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    const KRBoolParam* param = getBoolParam();
    if (!param) {
        return;
    }
    if (!param->isButtonStyle()) {
        paintCheckBox(driver, *param);
        return;
    }
    // A button without a label paints nothing, whereas a check box still shows its box.
    if (!param->getTextRsc()) {
        return;
    }
    KRButtonBase::paintButton(driver, KRVec2i(0, 0), getSize(), param->getTextRsc(),
                              (m_widgetFlags & kFlagMouseOver) != 0, param->getValue(), !isEnabled(),
                              (m_widgetFlags & kFlagCenteredText) != 0, nullptr, nullptr);
}

void KRSwitch::paintCheckBox(KRPaintDriver& driver, const KRBoolParam& param) {
    const int state = checkBoxState();
    const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    const float s = KRUIComponentsInternal::s_UIScalingFactor;
    // The style manager and each of its images may be missing; the label is then still drawn,
    // without the box.
    if (style && style->checkBoxImages[state]) {
        const KRImage& image = style->checkBoxImages[state]->getImage();
        // At factor 1 the image is drawn at its own size; at other factors its offset and its size
        // are both scaled.
        if (s == 1.0f) {
            driver.drawImage(image, KRVec2i(1, 2));
        } else {
            driver.drawTileImage(
                image, KRVec2i(KRUIComponentsInternal::scaledPixels(1), KRUIComponentsInternal::scaledPixels(2)),
                KRPixSize(KRUIComponentsInternal::scaledPixels(static_cast<float>(image.getWidth())),
                          KRUIComponentsInternal::scaledPixels(static_cast<float>(image.getHeight()))));
        }
    }
    const KRTextResource* label = param.getTextRsc();
    if (!label) {
        return;
    }
    // Without a colour for this state the label is drawn in whatever colour the driver already
    // has.
    if (style && style->radioTextColors[state]) {
        driver.setColor(style->radioTextColors[state]->getColor3ub());
    }
    driver.drawText(label, KRVec2i(KRUIComponentsInternal::scaledPixels(20), KRUIComponentsInternal::scaledPixels(3)));
}

void KRSwitch::onMouseButtonEvent(KRMouseEvent& event) {
    if (!isEnabled()) {
        return;
    }
    const KRBoolParam* param = getBoolParam();
    if (!param) {
        return;
    }
    if ((param->getFlags() & KRParam::kDocumentLockSensitive) != 0 && documentIsLocked()) {
        return;
    }
    // Pressing and releasing both arrive here; reacting to the release alone makes one click flip
    // the value once.
    if (event.getType() != kKRMouseEvent_Released) {
        return;
    }
    setParamValue(!param->getValue());
    KRUIComponentsInternal::setCanCloseCurPopUpAtLeaveAfterComponentModif(this);
    // Parameters with this flag affect what the document views show, so those are redrawn once the
    // new value is in.
    if ((param->getFlags() & KRParam::kRedrawViews) != 0 && KRApplication::s_app) {
        KRApplication::s_app->redrawAllDocumentViews();
    }
    askRepaint();
}

// Writes the lines that replay a click: move to the component, set the value, and for an
// undo-sensitive parameter open an undo step, the same order in which setParamValue acts. For true
// the second line is built from "kr.SetParamValue(", the id and ", 1)".
void KRSwitch::recordChange(const KRBoolParam& param, bool value) const {
    KRWidgetReplay::addLine("kr.MoveMouseToUIComp(", param.getId(), KRStringC(")"));
    KRWidgetReplay::addLine("kr.SetParamValue(", param.getId(), KRStringC(value ? ", 1)" : ", 0)"));
    if ((param.getFlags() & KRParam::kUndoSensitive) != 0) {
        KRWidgetReplay::addNewUndoStep();
    }
}

void KRSwitch::setParamValue(bool value) {
    KRBoolParam* param = getBoolParam();
    if (!param) {
        return;
    }
    // The replay lines name the parameter by its id, so without one nothing is recorded: the value
    // is set with no command and no undo step.
    if (param->getId().empty()) {
        param->setValue(value, nullptr);
        return;
    }
    recordChange(*param, value);
    {
        KRExecuteCommandEvent event = widgetEvent(this);
        // Only the value change is offered for repeating; the undo step below uses a fresh event
        // without this mark.
        event.setRememberAsRepeatLast(true);
        KRCommandServer::executeBoolParamModifCommand(param, value, event);
    }
    // The step is opened after the value command has run, and skipped when the parameter is not
    // undo-sensitive or the command table does not exist.
    if ((param->getFlags() & KRParam::kUndoSensitive) == 0 || !KRFmkCommands::m_fmkCmds) {
        return;
    }
    if (const KRCommand* newStep = KRFmkCommands::m_fmkCmds->getCommand(KRFmkCommands::kDefineNewUndoStep)) {
        KRExecuteCommandEvent event = widgetEvent(this);
        newStep->execute(event);
    }
}

void KRSwitch::onValueChanged(KRParamValueChangedEvent&) { askRepaint(); }
