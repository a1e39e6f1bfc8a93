#pragma once

#include "framework/ui/widgets/KRTextEdit.h"

// The replay-script window's one-line command edit: Return runs the typed
// line as "Run" does (the recorder's "exec-cmd-line"), so the edit answers
// in the window's message area either way.
class KRReplayCommandEdit : public virtual KRTextEdit {
    KR_TYPED_DECLARE();

    // Editable, one line.
    KRReplayCommandEdit();
    KRReplayCommandEdit(const KRReplayCommandEdit& other) = default;
    ~KRReplayCommandEdit() override = default;

    void onReturnPressed() override;
};
