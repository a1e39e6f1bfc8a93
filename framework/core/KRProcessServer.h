#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

// Static services about the running process: its id and the path and folder
// of its executable (the logs and the engine's data live beside it). Process
// search and messaging are not provided on this platform: those services
// answer their fixed failure value.
class KRProcessServer {
public:
    static int getCurrentProcessID();

    // The full path of the running executable, the target of /proc/self/exe.
    // Read once, at the first call that succeeds (during start-up, before any
    // worker thread exists), and answered from a cache afterwards. When the
    // link cannot be read the answer is empty and nothing is cached.
    static KRStringW getCurrentProcessFileName();
    // The folder of that path without its trailing separator.
    static KRStringW getCurrentProcessFolder();
    // The same folder as getCurrentProcessFolder on this platform.
    static KRStringW getCurrentAppFolder();
    // No effect on this platform: the path comes from /proc/self/exe.
    static void setProcessPathFromArgv0(char* argv0);

    // For tests: replaces the cached executable path; an empty path empties
    // the cache, so that the next call reads the link again.
    static void setCachedProcessFileName(const KRStringW& path) { s_argv0_FullPath = path; }

    // No process search on this platform: 0, and `path` is not written.
    static int findRunningProcessID(const KRStringW& name, bool, KRStringW* path);
    // No effect: `ids` is left unchanged.
    static void findAllRunningProcessIDs(KRArray<int>& ids, const KRStringW& name, bool);
    // No messaging on this platform: false.
    static bool sendTextMessageToProcess(const KRStringW& name, const KRStringW& text, bool);
    static bool sendTextMessageToProcess(int processId, const KRStringW& text, bool);

private:
    static KRStringW s_argv0_FullPath;
};
