/*
 * Polls for an flock on the lock file in the constructor and drops it in the destructor; m_fd
 * stays -1 after an empty path, a failed open or an expired wait.
 */
#include "framework/core/KRFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

KRFileLock::KRFileLock(const KRStringW& path, int waitMs) {
    if (path.empty()) {
        return;
    }
    const int fd = ::open(lockPathOf(path).toUtf8().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        // Another holder or a signal leads to a retry until waitMs is used up; other errors end
        // the attempt at once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs) {
            break;
        }
        ::usleep(kStepMs * 1000);
    }
    ::close(fd);
}

KRFileLock::~KRFileLock() {
    if (m_fd < 0) {
        return;
    }
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}
