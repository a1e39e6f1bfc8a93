#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#if LOFTAN_DESKTOP
struct ifaddrs;
#endif

// Static services about the machine: environment variables, the host name,
// the hardware thread count, shell commands, opening documents, launching
// programs and memory figures. Holds no state and takes no lock.
//
// Programs given as a path and arguments (openFile, launchApplication,
// runProgram) are started without a shell, from an argument vector, so no
// character of a path or argument can change what is run. Only systemCmd
// hands a line to the shell.
//
// Memory figures: the engine's build provides none (every output is 0); the
// desktop build reads them from the system (sysinfo, /proc/meminfo,
// /proc/self/status).
class KRSystemServer {
public:
    // ---- Environment and machine ----

    // The variable's value decoded from UTF-8; empty when it is not set (or
    // set to the empty text) and for a null name.
    static KRStringW getEnvVar(const char* name);
    static KRStringW getEnvVar(const KRStringW& name);
    // "USER"; when it is not set or empty, the name of the process's user in
    // the password database (empty when it has none).
    static KRStringW getUserName();
    // "TMPDIR"; empty when it is not set (there is no default folder).
    static KRStringW getTempFolder();
    // The host name decoded from UTF-8; empty when it cannot be read.
    static KRStringW getComputerName();
    // Always "/usr/local/share"; when that folder is missing a warning line
    // goes to the user log, and the path is answered all the same.
    static KRStringW getPublicDocumentsFolder();
    // Always empty on this platform.
    static KRStringW getCurrentModuleFileName();
    // The hardware thread count, as read at the first call; never below 1.
    static int idealThreadCount();

    // ---- Shell commands ----
    // The line is handed to the shell as it stands. It must be formed by the
    // calling code alone: no caller may put outside text (a path, a name, a
    // setting, user input) into `command` or `arguments`; run such programs
    // with launchApplication or runProgram instead.

    // `command`, then one blank and `arguments` when `arguments` is not
    // empty, then " &" when not waiting (the shell starts it in the
    // background and returns at once).
    static KRStringC makeShellCommandLine(const KRStringC& command, const KRStringC& arguments, bool wait);
    // system() of the line; its status (-1 when no shell could be started).
    static int systemCmd(const KRStringC& command, bool wait);
    // The same with an argument text; the fourth argument has no effect.
    static int systemCmd(const KRStringC& command, const KRStringC& arguments, bool wait, bool);

    // ---- Programs started from an argument vector ----

    // Starts argv[0] (searched in PATH when it holds no '/') with the
    // arguments argv[0..n-1], without a shell. With `wait` the call returns
    // the program's wait status as waitpid gives it (the form system()
    // answers); without, it returns 0 once the program has started, and the
    // program runs detached: it is not a child of this process, so it never
    // lingers as a zombie and no signal handler is needed. -1 when the
    // program could not be started (empty vector, not found, not
    // executable, no process available).
    static int runProgram(const KRArray<KRStringC>& argv, bool wait);

    // The argument vector that opens a document with the desktop's opener:
    // "xdg-open" and the path. A path beginning with '-' is given as "./"
    // and the path, so that the opener cannot read it as an option.
    static KRArray<KRStringC> makeOpenFileArguments(const KRStringC& path);
    // Opens the document in the background: 0 once the opener has started,
    // -1 when it could not be started or the path is empty.
    static int openFile(const KRStringC& path);

    // The argument vector of launchApplication: the application path (one
    // pair of surrounding double quotes removed when the caller quoted it),
    // then the words of `arguments` split as a command line (runs of spaces
    // outside double quotes separate words; the double quotes that group a
    // word are removed).
    static KRArray<KRStringC> makeLaunchArguments(const KRStringC& application, const KRStringC& arguments);
    // Runs the application with its arguments, waiting for its end when
    // `wait`, else detached. Always -1: no process id is reported.
    static long long launchApplication(const KRStringC& application, const KRStringC& arguments, bool wait);
    // Both texts encoded to UTF-8, then the 8-bit form.
    static long long launchApplication(const KRStringW& application, const KRStringW& arguments, bool wait);
    // Not available in this build: nothing is launched, -1.
    static long long launchApplication(const KRStringC& application, const KRArray<KRStringC>& arguments, bool wait);
    static long long launchApplication(const KRStringW& application, const KRArray<KRStringW>& arguments, bool wait);

#if LOFTAN_DESKTOP
    // ---- Network hardware (desktop build only) ----

    // Appends the link-layer address of every network interface, in the
    // system's order, as one group of its first bytes (at most 6) each; a
    // group of zero bytes only (the loopback interface) is left out. The
    // array is not cleared; when the interface list cannot be read it stays
    // as it was.
    static void getMACAddresses(KRArray<unsigned char>& addresses);
    // The same over an interface list already read (as getifaddrs gives
    // it); a null list adds nothing.
    static void appendMACAddresses(KRArray<unsigned char>& addresses, const ifaddrs* list);
#endif

    // ---- Memory figures, in bytes (0 in the engine's build) ----

    // Four byte counts of the machine's memory; the engine's callers read the
    // third as the physical memory available. The desktop build gives, in
    // order: total virtual (RAM and swap), available virtual (available RAM
    // and free swap), total physical, available physical (the kernel's
    // "MemAvailable", the free RAM when it has none); a figure the system
    // does not report is 0.
    static void getGlobalMemoryInfo(unsigned long long& a, unsigned long long& b, unsigned long long& c,
                                    unsigned long long& d);
    // The process's virtual size and resident size (desktop build).
    static void getCurrentProcessMemoryUsage(unsigned long long& a, unsigned long long& b);
    // The resident size alone.
    static unsigned long long getCurrentProcessMemoryUsage();
    // The peaks of both (desktop build).
    static void getCurrentProcessPeakMemoryUsage(unsigned long long& a, unsigned long long& b);
    static unsigned long long getCurrentProcessPeakMemoryUsage();
#if LOFTAN_DESKTOP
    // The figure of a "<key>: <number> kB" line of a /proc text (meminfo,
    // status) in bytes; 0 when the key is missing or its number unreadable,
    // the largest count when it would not fit.
    static unsigned long long procFigure(const KRStringC& text, const char* key);
#endif
};
