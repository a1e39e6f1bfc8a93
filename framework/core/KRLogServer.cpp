#include "KRLogServer.h"

#include "KRDiskServer.h"
#include "KRProcessServer.h"
#include "KRTimeServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

bool KRLogServer::m_initialized = false;
bool KRLogServer::m_UserLog_enabled = false;
KRStringW KRLogServer::m_UserLog_filepath;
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
FILE* openUserLogFile(const KRStringW& path, bool truncate) {
    if (path.empty())
        return nullptr;
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.toUtf8().c_str(), flags, 0644);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, truncate ? "w" : "a");
    if (!file)
        ::close(fd);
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
    m_UserLog_filepath =
        isFullPath ? name : KRDiskServer::concatPathAndFileName(KRProcessServer::getCurrentAppFolder(), name);
    if (!clearNow || m_UserLog_filepath.empty()) {
        return;
    }
    if (FILE* file = openUserLogFile(m_UserLog_filepath, true)) {
        fclose(file);
    }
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

    // Before init the mutex is not ready and the write is not serialised;
    // init runs at start-up, before any other thread exists.
    KRCriticalSectionLock lock(s_userLogCS);
    FILE* file = openUserLogFile(m_UserLog_filepath, false);
    if (file == nullptr) {
        return;
    }
    fwrite(line.data(), 1, line.size(), file);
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

void KRLogServer::genericLog(int, int, const KRColor3ub&, const KRStringW& text) {
    composeWindowLine(text);
}

KRStringW KRLogServer::composeWindowLine(const KRStringW& text) {
    if (!m_addTimeInLog) {
        return text;
    }
    return KRStringW(secondsPrefix(KRTimeServer::getAppTimeInS(), 2)) + text;
}

void KRLogServer::betaLog(const char*, ...) {}

KRStringW getFolderBesideApp() {
    return KRProcessServer::getCurrentAppFolder();
}
