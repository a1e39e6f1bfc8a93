/*
 * Writes bytes to a temporary file beside the target and renames it into place. Staying in the
 * same folder keeps both names on one file system, which rename needs. Each step reports failure
 * to replaceFile, which then removes the temporary.
 */
#include "framework/app/KRFileReplacer.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name no other save uses at the same time: the process id and a counter.
int openFreshTemporary(const std::string& target, std::string& temporary) {
    static unsigned s_counter = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already in use is worth another try with the next counter value; other
        // errors end the search at once.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool writeAll(int fd, const KRStringC& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so each round continues after those already
        // done.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

void keepTargetPermissions(int fd, const std::string& target) {
    struct stat info;
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::fchmod(fd, info.st_mode & 07777);
    }
}

}  // namespace

bool KRFileReplacer::replaceFile(const KRStringW& target, const KRStringC& bytes) {
    const std::string path = target.toUtf8();
    // c_str() ends at a NUL, so such a path would name a different file.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    std::string temporary;
    const int fd = openFreshTemporary(path, temporary);
    if (fd < 0) {
        return false;
    }
    keepTargetPermissions(fd, path);
    // The bytes are flushed to disk before the rename makes them the target's content.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // A statement of its own, so the descriptor is closed even after a failed write.
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}
