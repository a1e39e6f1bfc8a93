#pragma once

#include "framework/core/KRStringW.h"

// An exclusive advisory lock (flock) on a lock file beside a file that
// several processes rewrite, held from construction to destruction: the
// preference files of two copies of the desktop program. The lock file is
// the file's path followed by ".lock"; it is made when missing (mode 0600),
// never through a symbolic link, and stays there.
//
// Waiting is bounded: another holder keeps the lock only for the moment of a
// save, so after the wait the caller goes on without it (isHeld() false)
// rather than hanging.
class KRFileLock {
public:
    explicit KRFileLock(const KRStringW& path, int waitMs = 2000);
    ~KRFileLock();
    KRFileLock(const KRFileLock&) = delete;
    KRFileLock& operator=(const KRFileLock&) = delete;

    bool isHeld() const { return m_fd >= 0; }

    static KRStringW lockPathOf(const KRStringW& path) { return path + L".lock"; }

private:
    int m_fd = -1;
};
