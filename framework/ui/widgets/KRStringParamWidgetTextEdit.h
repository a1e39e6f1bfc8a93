#pragma once

#include "framework/ui/KRDropTargetHandler.h"
#include "framework/ui/widgets/KRTextEdit.h"

class KRStringParamWidget;

// The one-line entry of a KRStringParamWidget: its changes go to the
// widget's parameter. It acts only as the child of such a widget.
class KRStringParamWidgetTextEdit : public virtual KRTextEdit, public virtual KRDropTargetHandler {
    KR_TYPED_DECLARE();

    KRStringParamWidgetTextEdit() = default;
    // The component and widget state and the text-edit flags.
    KRStringParamWidgetTextEdit(const KRStringParamWidgetTextEdit& other);
    ~KRStringParamWidgetTextEdit() override = default;

    // A widget that also takes drops gets them; a plain one takes every drop
    // and inserts nothing (-1).
    int onDrop() override;
    // Losing the focus commits nothing more: typing already wrote the text.
    void onEditingFinished() override {}
    // The text goes into the parameter, then the end of the interactive
    // change is announced.
    void onReturnPressed() override;
    // Every change of the text goes into the parameter.
    void onTextChanged() override;

private:
    KRStringParamWidget* stringWidget() const;
};
