#pragma once

#include "framework/core/KRStringW.h"

// What the user is told of a load or save of the preference files: in a
// message box (KRMessageBox, which a test answers), under the title
// "Preferences", so that neither a damaged file nor a button of the
// preferences window passes without a word.
class KRPrefOutcome {
public:
    KRPrefOutcome() = delete;

    // Shows the notices of damaged files the preferences manager holds
    // (both paths named); false, nothing shown, when there is none.
    static bool tellDamagedFiles();
    // After the main file's load (a KRPrefMgr result code): the damage
    // notice when the file was damaged, otherwise what was read or why not.
    static void tellLoad(int result, const KRStringW& path);
    // After the main file's save: where it went, or that it failed.
    static void tellSave(int result, const KRStringW& path);
};
