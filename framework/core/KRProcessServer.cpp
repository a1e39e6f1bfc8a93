#include "framework/core/KRProcessServer.h"

#include "framework/core/KRDiskServer.h"

#include <unistd.h>

#include <vector>

KRStringW KRProcessServer::s_argv0_FullPath;

namespace {

// The target of a symbolic link, whatever its length; empty when the link
// cannot be read. The buffer grows until the target fits, so a long path is
// never cut into a wrong one.
KRStringC readLinkTarget(const char* link) {
    constexpr size_t s_maxTargetBytes = 1 << 20;
    for (size_t size = 2048; size <= s_maxTargetBytes; size *= 2) {
        std::vector<char> buffer(size);
        const ssize_t length = readlink(link, buffer.data(), buffer.size());
        if (length < 0) {
            return KRStringC();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return KRStringC(buffer.data(), static_cast<size_t>(length));
        }
    }
    return KRStringC();
}

}  // namespace

int KRProcessServer::getCurrentProcessID() { return static_cast<int>(getpid()); }

KRStringW KRProcessServer::getCurrentProcessFileName() {
    if (s_argv0_FullPath.empty()) {
        s_argv0_FullPath = KRStringW(readLinkTarget("/proc/self/exe"));
    }
    return s_argv0_FullPath;
}

KRStringW KRProcessServer::getCurrentProcessFolder() {
    KRStringW folder;
    KRDiskServer::extractPathFromFilename(folder, getCurrentProcessFileName(), false);
    return folder;
}

KRStringW KRProcessServer::getCurrentAppFolder() { return getCurrentProcessFolder(); }

void KRProcessServer::setProcessPathFromArgv0(char*) {}

int KRProcessServer::findRunningProcessID(const KRStringW&, bool, KRStringW*) { return 0; }

void KRProcessServer::findAllRunningProcessIDs(KRArray<int>&, const KRStringW&, bool) {}

bool KRProcessServer::sendTextMessageToProcess(const KRStringW&, const KRStringW&, bool) { return false; }

bool KRProcessServer::sendTextMessageToProcess(int, const KRStringW&, bool) { return false; }
