#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRCriticalSection.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRColor3ub;

// The framework's static logging service.
//
// One output is live: the user log, a text file to which every message is
// appended as one line "<seconds>s: <message>\n", the seconds being the
// application time (KRTimeServer::getAppTimeInS) with three decimals, always
// with '.' as the decimal separator. Each message opens, appends, flushes and
// closes the file, so the file is complete after every line. The user log
// never reports failure: a path that cannot be opened drops the message.
//
// userLog may be called from any thread: one message is written under one
// process-wide mutex, so lines never interleave. Every other setting is
// changed without a lock, by start-up and shutdown code.
//
// Numbered channels 0..599 (a bit set, sized by init) switch groups of
// diagnostics on and off. The log-window, log-file and beta-log operations
// keep their settings or do nothing: neither deliverable has those outputs.
class KRLogServer {
public:
    static constexpr int s_channelCount = 600;

    // ---- Life cycle ----

    // Does nothing when already initialised. Otherwise: 600 channels all off
    // but channel 0, and the user-log mutex ready (it is never initialised
    // twice). The argument is not used.
    static void init(bool unused = false);
    // Does nothing when not initialised. Otherwise: no channels, user and beta
    // logs off with empty paths, window title "KRLogWindow", time prefix on,
    // no handler, bloc depth 0. The user-log mutex stays usable, so init may
    // follow again.
    static void uninit();
    static bool isInitialized() { return m_initialized; }

    // ---- User log ----

    // The user-log path becomes `name` when `isFullPath`, else `name` in the
    // folder of the running executable. With `clearNow` and a non-empty path
    // the file is created when missing and this process claims it (a shared
    // flock on an opening kept until the path changes or uninit): it is
    // truncated only when no other process claims it, so a second copy of a
    // program starting beside the first appends to the log the first is
    // writing instead of emptying it. Also while the log is off. Does not
    // switch the log on. The file is never opened through a symbolic link:
    // a link in its place drops the messages.
    static void setUserLogFile(const KRStringW& name, bool clearNow, bool isFullPath);
    static const KRStringW& getUserLogFile() { return m_UserLog_filepath; }
    static void enableUserLog(bool on) { m_UserLog_enabled = on; }
    static bool isUserLogEnabled() { return m_UserLog_enabled; }
    // Appends one line when the user log is on; the message is written as
    // its bytes, up to its first NUL byte, and ends the line itself when it
    // ends with a line feed. Costs one test when the log is off.
    static void userLog(const KRStringC& message);
    // Formats with KRStringC::printf (cut at 2,047 bytes) and appends the
    // text when the user log is on; formats nothing when it is off. The
    // format must be the caller's literal: log outside text with "%s".
    static void userLog(const char* format, ...) KR_PRINTF_FORMAT(1, 2);

    // While one lives, the user-log lines of the thread that made it are
    // appended to `lines`, each with its time prefix taken when it was
    // logged, instead of being written: work running beside other threads
    // keeps its lines for its caller to write in an order of its own
    // (writeUserLogLines). Captures nest; each belongs to its thread.
    class ThreadCapture {
    public:
        explicit ThreadCapture(KRArray<KRStringC>& lines);
        ~ThreadCapture();
        ThreadCapture(const ThreadCapture&) = delete;
        ThreadCapture& operator=(const ThreadCapture&) = delete;

    private:
        KRArray<KRStringC>* m_saved;
    };
    // Appends lines a capture kept, in their order, as one write; nothing
    // when the user log is off (on the calling thread's capture, if any).
    static void writeUserLogLines(const KRArray<KRStringC>& lines);

    // ---- Channels ----

    // Sets or clears the channel's bit; a number outside the set (any number
    // before init) changes nothing.
    static void enableChannel(int channel, bool on);
    // False for numbers outside the set.
    static bool isChannelEnabled(int channel);
    static KRBoolArray& getEnabledChannelArray() { return m_enabledChannels; }

    // ---- Blocs (indentation of log output) ----

    // One level deeper; the margin becomes two spaces per level.
    static void startBloc();
    // One level less, never below 0; the margin follows.
    static void endBloc();
    static int getBlocsDepth() { return m_blocsDepth; }
    static const KRStringW& getMarginOffsetString() { return m_marginOffsetString; }

    // ---- Window and time prefix ----

    static void setAddTimeInLog(bool on) { m_addTimeInLog = on; }
    static bool getAddTimeInLog() { return m_addTimeInLog; }
    static void setLogWindowTitle(const KRStringW& title) { m_logWindowTitle = title; }
    static const KRStringW& getLogWindowTitle() { return m_logWindowTitle; }
    // The entry point of window lines: composes the line (composeWindowLine)
    // and hands it to no output, as there is no log window. Level, channel
    // and colour are not used.
    static void genericLog(int level, int channel, const KRColor3ub& colour, const KRStringW& text);
    // The window line of `text`: "<seconds>s: " (application time, two
    // decimals) followed by the text when the time prefix is on, else the
    // text alone.
    static KRStringW composeWindowLine(const KRStringW& text);
    static void showLogWindow(bool) {}
    static void enableLogInWindow(bool) {}
    static void setTopMostWindow(bool) {}
    static bool isLogWindowVisible() { return false; }
    static bool isLogInWindowEnabled() { return false; }

    // ---- Log file, beta log and the rest: no effect ----

    static void setLogFile(const KRStringW&) {}
    static void enableLogInFile(bool) {}
    static void setLogFile_BesideApp(const KRStringW&) {}
    static bool isLogInFileEnabled() { return false; }
    static KRStringW getLogFile() { return KRStringW(); }
    static void setBetaLogFile(const KRStringW&, bool, bool) {}
    // Stores the switch only: the beta log is never written.
    static void enableBetaLog(bool on) { m_BetaLog_enabled = on; }
    static bool isBetaLogEnabled() { return m_BetaLog_enabled; }
    static void betaLog(const char* format, ...) KR_PRINTF_FORMAT(1, 2);
    static void betaLog(const KRStringC&) {}
    static void logCallStack() {}
    static void releaseOtherThreadBuffer() {}
    static void clear() {}

private:
    static void rebuildMargin();
    static void writeLines(const KRArray<KRStringC>& lines);

    static bool m_initialized;
    static bool m_UserLog_enabled;
    static KRStringW m_UserLog_filepath;
    // The opening that holds this process's claim on the user log, -1 when
    // there is none.
    static int s_userLogClaimFd;
    static void claimUserLog(const KRStringW& path);
    static void releaseUserLogClaim();
    static bool m_BetaLog_enabled;
    static KRStringW m_BetaLog_filepath;
    static bool m_addTimeInLog;
    static KRStringW m_logWindowTitle;
    static int m_blocsDepth;
    static KRStringW m_marginOffsetString;
    // An external handler slot: nothing sets or calls it.
    static void* m_logHandler;
    static KRBoolArray m_enabledChannels;
    static KRCriticalSection s_userLogCS;

    // Buffers for text coming from worker threads; nothing fills them, as no
    // window shows log lines.
    static KRArray<KRStringW> s_otherThreadTextBuffer;
    static KRArray<int> s_otherThreadTextChannelBuffer;
    static KRArray<int> s_otherThreadTextLevelBuffer;
    static bool s_otherThreadTextBufferModified;
    static KRCriticalSection s_otherThreadTextBufferCS;
};

// The folder of the running executable, without a trailing separator
// (KRProcessServer::getCurrentAppFolder).
KRStringW getFolderBesideApp();
