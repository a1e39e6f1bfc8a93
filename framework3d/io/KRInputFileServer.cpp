/*
 * Tests and opens files by path, accepting regular files only. A path is first turned into UTF-8
 * bytes, and openRegularFile judges the descriptor it has already opened, not the name.
 */
#include "framework3d/io/KRInputFileServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool KRInputFileServer::isRegularFile(const KRStringC& path) {
    struct stat info {};
    // A path with an embedded zero byte is refused because the system call would stop there and
    // test a shorter name.
    return !path.empty() && path.find('\0') == KRStringC::npos && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool KRInputFileServer::isRegularFile(const KRStringW& path) { return isRegularFile(path.toUtf8()); }

FILE* KRInputFileServer::openRegularFile(const KRStringW& path, KRStringC& whyNot) {
    const KRStringC bytes = path.toUtf8();
    if (bytes.empty() || bytes.find('\0') != KRStringC::npos) {
        whyNot = "cannot be opened";
        return nullptr;
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before its type can
    // be checked.
    const int fd = ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        whyNot = "cannot be opened";
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        whyNot = (S_ISDIR(info.st_mode)) ? "is a folder" : "is not a regular file";
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait; the flag is dropped all the same so
    // that the stream behaves as an ordinary one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
    // by hand.
    FILE* file = ::fdopen(fd, "r");
    if (!file) {
        whyNot = "cannot be opened";
        ::close(fd);
    }
    return file;
}
