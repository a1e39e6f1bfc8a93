#include "framework/core/KRLogServer.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRProcessServer.h"
#include "framework/core/KRTimeServer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

bool KRLogServer::m_initialized = false;
bool KRLogServer::m_UserLog_enabled = false;
KRStringW KRLogServer::m_UserLog_filepath;
int KRLogServer::s_userLogClaimFd = -1;
bool KRLogServer::m_BetaLog_enabled = false;
KRStringW KRLogServer::m_BetaLog_filepath;
bool KRLogServer::m_addTimeInLog = true;
KRStringW KRLogServer::m_logWindowTitle(L"KRLogWindow");
int KRLogServer::m_blocsDepth = 0;
KRStringW KRLogServer::m_marginOffsetString;
void* KRLogServer::m_logHandler = nullptr;
KRBoolArray KRLogServer::m_enabledChannels;
KRCriticalSection KRLogServer::s_userLogCS;
KRArray<KRStringW> KRLogServer::s_otherThreadTextBuffer;
KRArray<int> KRLogServer::s_otherThreadTextChannelBuffer;
KRArray<int> KRLogServer::s_otherThreadTextLevelBuffer;
bool KRLogServer::s_otherThreadTextBufferModified = false;
KRCriticalSection KRLogServer::s_otherThreadTextBufferCS(true);

namespace {

// The user log lies in a folder other users may write to (beside the
// program): a symbolic link planted there must not redirect the log's
// writes to a file of the user's choosing, so the last path component is
// never followed.
FILE* openUserLogFile(const KRStringW& path) {
    if (path.empty()) {
        return nullptr;
    }
    const int fd = ::open(path.toUtf8().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0644);
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = fdopen(fd, "a");
    if (!file) {
        ::close(fd);
    }
    return file;
}

// "<seconds>s: " with a fixed number of decimals. Printed by to_chars, which
// ignores the process locale: a host's LC_NUMERIC must not turn the point
// into a comma.
KRStringC secondsPrefix(double seconds, int decimals) {
    char buffer[64];
    const std::to_chars_result printed =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, decimals);
    KRStringC prefix;
    if (printed.ec == std::errc()) {
        prefix.assign(buffer, printed.ptr);
    }
    prefix += "s: ";
    return prefix;
}

// The lines of the calling thread's capture; null when its lines are
// written.
thread_local KRArray<KRStringC>* t_capturedLines = nullptr;

}  // namespace

void KRLogServer::init(bool) {
    if (m_initialized) {
        return;
    }
    m_initialized = true;
    if (m_enabledChannels.size() == s_channelCount) {
        m_enabledChannels.clearAll();
    } else {
        m_enabledChannels.assign(s_channelCount, false);
    }
    m_enabledChannels.setBit(0);
    s_userLogCS.init();
}

void KRLogServer::uninit() {
    if (!m_initialized) {
        return;
    }
    m_initialized = false;
    m_enabledChannels.releaseMemory();
    m_UserLog_enabled = false;
    releaseUserLogClaim();
    m_UserLog_filepath.clear();
    m_BetaLog_enabled = false;
    m_BetaLog_filepath.clear();
    m_logWindowTitle = L"KRLogWindow";
    m_addTimeInLog = true;
    m_logHandler = nullptr;
    m_blocsDepth = 0;
    m_marginOffsetString.clear();
}

void KRLogServer::setUserLogFile(const KRStringW& name, bool clearNow, bool isFullPath) {
    const KRStringW path =
        isFullPath ? name : KRDiskServer::concatPathAndFileName(KRProcessServer::getCurrentAppFolder(), name);
    if (path != m_UserLog_filepath || clearNow) {
        releaseUserLogClaim();
    }
    m_UserLog_filepath = path;
    if (clearNow && !path.empty()) {
        claimUserLog(path);
    }
}

// Alone (the exclusive lock granted), the process starts a fresh log; then
// it keeps a shared lock, which tells a process starting later that the log
// is in use. A process that finds the log claimed waits for the shared lock,
// so that its lines come after a starter's truncation; the wait is bounded
// (a claim is exclusive only for that moment), and the log is appended to
// whatever happens.
void KRLogServer::claimUserLog(const KRStringW& path) {
    const int fd = ::open(path.toUtf8().c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    s_userLogClaimFd = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A log that cannot be emptied keeps its former lines.
        const bool emptied = ::ftruncate(fd, 0) == 0;
        static_cast<void>(emptied);
        ::flock(fd, LOCK_SH);
        return;
    }
    constexpr int kStepMs = 5;
    constexpr int kWaitMs = 1000;
    for (int waited = 0; waited < kWaitMs; waited += kStepMs) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) {
            return;
        }
        ::usleep(kStepMs * 1000);
    }
}

void KRLogServer::releaseUserLogClaim() {
    if (s_userLogClaimFd < 0) {
        return;
    }
    ::close(s_userLogClaimFd);
    s_userLogClaimFd = -1;
}

void KRLogServer::userLog(const KRStringC& message) {
    if (!m_UserLog_enabled) {
        return;
    }
    KRStringC line = secondsPrefix(KRTimeServer::getAppTimeInS(), 3);
    const size_t length = strlen(message.c_str());
    line.append(message.c_str(), length);
    // A message that ends its own line is not followed by an empty one.
    if (length == 0 || message.c_str()[length - 1] != '\n') {
        line += '\n';
    }

    if (t_capturedLines != nullptr) {
        t_capturedLines->push_back(line);
        return;
    }
    writeLines(KRArray<KRStringC>(1, line));
}

KRLogServer::ThreadCapture::ThreadCapture(KRArray<KRStringC>& lines) : m_saved(t_capturedLines) {
    t_capturedLines = &lines;
}

KRLogServer::ThreadCapture::~ThreadCapture() { t_capturedLines = m_saved; }

void KRLogServer::writeUserLogLines(const KRArray<KRStringC>& lines) {
    if (!m_UserLog_enabled || lines.empty()) {
        return;
    }
    if (t_capturedLines != nullptr) {
        for (const KRStringC& line : lines) {
            t_capturedLines->push_back(line);
        }
        return;
    }
    writeLines(lines);
}

void KRLogServer::writeLines(const KRArray<KRStringC>& lines) {
    // Before init the mutex is not ready and the write is not serialised;
    // init runs at start-up, before any other thread exists.
    KRCriticalSectionLock lock(s_userLogCS);
    FILE* file = openUserLogFile(m_UserLog_filepath);
    if (file == nullptr) {
        return;
    }
    for (const KRStringC& line : lines) {
        fwrite(line.data(), 1, line.size(), file);
    }
    fflush(file);
    fclose(file);
}

void KRLogServer::userLog(const char* format, ...) {
    if (!m_UserLog_enabled) {
        return;
    }
    KRStringC message;
    va_list args;
    va_start(args, format);
    message.printf_(format, args);
    va_end(args);
    userLog(message);
}

void KRLogServer::enableChannel(int channel, bool on) {
    if (channel < 0 || channel >= m_enabledChannels.size()) {
        return;
    }
    if (on) {
        m_enabledChannels.setBit(channel);
    } else {
        m_enabledChannels.clearBit(channel);
    }
}

bool KRLogServer::isChannelEnabled(int channel) {
    return channel >= 0 && channel < m_enabledChannels.size() && m_enabledChannels.getBit(channel);
}

void KRLogServer::startBloc() {
    ++m_blocsDepth;
    rebuildMargin();
}

void KRLogServer::endBloc() {
    if (m_blocsDepth > 0) {
        --m_blocsDepth;
    }
    rebuildMargin();
}

void KRLogServer::rebuildMargin() {
    m_marginOffsetString.clear();
    m_marginOffsetString.appendPattern(m_blocsDepth, L"  ");
}

void KRLogServer::genericLog(int, int, const KRColor3ub&, const KRStringW& text) { composeWindowLine(text); }

KRStringW KRLogServer::composeWindowLine(const KRStringW& text) {
    if (!m_addTimeInLog) {
        return text;
    }
    return KRStringW(secondsPrefix(KRTimeServer::getAppTimeInS(), 2)) + text;
}

void KRLogServer::betaLog(const char*, ...) {}

KRStringW getFolderBesideApp() { return KRProcessServer::getCurrentAppFolder(); }
