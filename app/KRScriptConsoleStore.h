#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

// Where the script consoles keep their text from one start to the next, so
// that closing a console (its close button, the window manager's close, the
// end of the program) loses nothing: each open console holds one numbered
// file of the folder ("script-console-<n>.py", UTF-8), writes its text there
// when it goes, and a console that opens takes over a kept file no open
// console holds, or a fresh number. Two copies of the program share the
// folder: a number is held under an advisory lock on its lock file
// (KRFileLock, "script-console-<n>.py.lock"), so that a number one copy holds
// is skipped by the other, and the lock goes with the console or with the
// process. Without a folder nothing is kept. Main thread only.
class KRScriptConsoleStore {
public:
    KRScriptConsoleStore() = delete;

    // Empty: nothing is kept (the state of tests and of a program without a
    // data folder).
    static void setFolder(const KRStringW& folder);
    // The file of a number; empty without a folder.
    static KRStringW pathOf(int slot);
    // Holds the lowest number whose file exists and no open console of any
    // copy holds, with its text, or else the lowest free number with an
    // empty text. 0 without a folder. Where no lock file can be made (a
    // folder not writable) a number is held in this copy only.
    static int claim(KRStringW& keptText);
    // Writes the text to the number's file (replacing it whole), then lets
    // the number and its lock go; a failed write is logged. Nothing for 0.
    static void keep(int slot, const KRStringW& text);

private:
    static bool isHeld(int slot);
    static void release(int slot);
};
