#pragma once

#include "framework/core/KRStringC.h"

// The replay-script lines that parameter widgets write for the user's
// gestures, through the program's replay recorder. The parameter id is
// quoted with the script writer's quoting, so it reads back unchanged.
namespace KRWidgetReplay {

// True while the recorder exists and records.
bool isRecording();
// Adds call + the quoted id + tail ("kr.MoveSliderParamValue(" + "'size'" +
// ", 1, 2)"); nothing while not recording.
void addLine(const char* call, const KRStringC& id, const KRStringC& tail);
// "kr.DefineNewUndoStep()"; nothing while not recording.
void addNewUndoStep();

}  // namespace KRWidgetReplay
