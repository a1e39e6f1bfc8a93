/*
 * Passes each edit of the entry on to the parameter of the string widget that is its parent. The
 * parent is looked up again at each call, so an entry without such a parent changes no parameter.
 * Return repeats the write and then fires the end event.
 */
#include "framework/ui/widgets/KRStringParamWidgetTextEdit.h"

#include "framework/params/KRParam.h"
#include "framework/params/KRParamStartEndValueChangeEvent.h"
#include "framework/ui/widgets/KRStringParamWidget.h"

KR_TYPED_DEFINE(KRStringParamWidgetTextEdit, KRTextEdit, KRDropTargetHandler);

KRStringParamWidgetTextEdit::KRStringParamWidgetTextEdit(const KRStringParamWidgetTextEdit& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRTextEdit(other),
      KRDropTargetHandler(other) {}

KRStringParamWidget* KRStringParamWidgetTextEdit::stringWidget() const {
    return dynamic_cast<KRStringParamWidget*>(getParent());
}

int KRStringParamWidgetTextEdit::onDrop() {
    if (auto* handler = dynamic_cast<KRDropTargetHandler*>(getParent())) {
        return handler->onDrop();
    }
    return -1;
}

void KRStringParamWidgetTextEdit::onTextChanged() {
    KRStringParamWidget* widget = stringWidget();
    // Text the widget itself is showing came from the parameter, so writing it back would only
    // echo the value.
    if (!widget || widget->isShowingParamValue()) {
        return;
    }
    KRStringW text;
    getText(text);
    __updateParamValue(widget->getParam(), text);
}

void KRStringParamWidgetTextEdit::onReturnPressed() {
    // Written before the end event, so listeners find the final text in the parameter.
    onTextChanged();
    KRStringParamWidget* widget = stringWidget();
    KRParam* param = widget ? widget->getParam() : nullptr;
    if (!param) {
        return;
    }
    KRParamStartEndValueChangeEvent end(false, param);
    end.setSource(this);
    param->fireStartEndValueChangeEvent(end);
}
