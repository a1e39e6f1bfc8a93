#pragma once

#include "framework/app/KRScriptMgr.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

// What a window that ran script lines tells its user (a console's message
// area, the replay-script window's): how many lines ran (blank ones do not
// count), or how many did not, each with its number, why and its text.
class KRScriptRunReport {
public:
    KRScriptRunReport() = delete;

    static KRStringW describe(const KRArray<KRStringW>& lines, const KRArray<KRScriptMgr::LineFailure>& failures);
    // Runs the text through the script manager, line by line (at each line
    // feed), and describes the run; says so when there is no manager.
    static KRStringW runLines(const KRStringW& text);
    // The same for the replay script played back from its file.
    static KRStringW describePlayback(const KRArray<KRScriptMgr::LineFailure>& failures);
};
