#pragma once

#include "framework/ui/widgets/KRTextEdit.h"

class KRSlider;

// The single-line entry in which a slider's value is typed: a child of the
// slider over the right end of the row under the pointer, 70 by at most 18
// pixels, opened empty by a plain left click on the value text. Return sets
// the typed number through the slider's command path (no replay line, no new
// undo step) and closes the entry; ending the edit any other way closes it
// without a change. The number is bare: a percent parameter takes 50 for
// 0.5, a degrees parameter takes degrees; a text the number parser refuses
// sets nothing. The parameter clamps values outside its range.
class KRSliderTextEdit : public virtual KRTextEdit {
    KR_TYPED_DECLARE();

    KRSliderTextEdit() = default;
    KRSliderTextEdit(const KRSliderTextEdit& other);
    ~KRSliderTextEdit() override = default;

    // Opens a new entry on the slider (the current one is re-pointed) and
    // gives it the focus.
    static void openFor(KRSlider& slider);

    void onEditingFinished() override;
    void onReturnPressed() override;

private:
    KRSlider* slider() const;
    void close();
};
