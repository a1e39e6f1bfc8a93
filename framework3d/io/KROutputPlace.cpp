/*
 * Finds out whether an output path can be written, and makes or removes the folders it needs.
 * findFolders climbs from the file's folder to the nearest existing one; check then tries a probe
 * file there, while makeFolders creates the missing folders and records them in m_made.
 * removeMadeFolders works from that record, so it has to be called on the object that made the
 * folders.
 */
#include "framework3d/io/KROutputPlace.h"

#include "framework3d/io/KRAtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of a path: "." for a bare name, "/" for a file at the root.
KRStringC parentOf(const KRStringC& path) {
    const size_t slash = path.rfind('/');
    if (slash == KRStringC::npos) {
        return KRStringC(".");
    }
    return slash == 0 ? KRStringC("/") : KRStringC(path.substr(0, slash));
}

KRStringC nameOf(const KRStringC& path) {
    const size_t slash = path.rfind('/');
    return slash == KRStringC::npos ? path : KRStringC(path.substr(slash + 1));
}

KRStringC systemReason(int error) { return KRStringC(std::strerror(error)); }

}  // namespace

KROutputPlace::KROutputPlace(const KRStringW& file) : m_file(file) {}

bool KROutputPlace::findFolders(KRArray<KRStringC>& missing, KRStringC& existing, KRStringC& whyNot) const {
    KRStringC folder = parentOf(m_file.toUtf8());
    for (;;) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                whyNot = systemReason(ENOTDIR);
                return false;
            }
            existing = folder;
            return true;
        }
        // Only a missing folder lets the climb go on; any other error ends it with its reason. "/"
        // and "." are their own parents in parentOf, so stopping at them prevents an endless loop.
        if (errno != ENOENT || folder == "/" || folder == ".") {
            whyNot = systemReason(errno);
            return false;
        }
        missing.push_back(folder);
        folder = parentOf(folder);
    }
}

bool KROutputPlace::check(KRStringC& whyNot) const {
    const KRStringC path = m_file.toUtf8();
    if (path.empty()) {
        whyNot = "no file is named";
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        whyNot = systemReason(EISDIR);
        return false;
    }
    KRArray<KRStringC> missing;
    KRStringC existing;
    if (!findFolders(missing, existing, whyNot)) {
        return false;
    }
    // Where the first missing folder would be made, a file of the output's
    // name stands in for it: both need the same right on that folder.
    KRAtomicFileWriter probe(KRStringW(existing + "/" + nameOf(path)));
    FILE* stream = probe.openStream();
    if (stream == nullptr) {
        whyNot = probe.getFailure();
        return false;
    }
    std::fclose(stream);
    return true;
}

bool KROutputPlace::makeFolders(KRStringC& whyNot) {
    KRArray<KRStringC> missing;
    KRStringC existing;
    if (!findFolders(missing, existing, whyNot)) {
        return false;
    }
    // findFolders lists innermost first, so the walk runs backwards: for "out/a/b.obj" it makes
    // "out" before "out/a".
    for (long long i = missing.size() - 1; i >= 0; --i) {
        if (::mkdir(missing[i].c_str(), 0777) != 0 && errno != EEXIST) {
            whyNot = systemReason(errno);
            removeMadeFolders();
            return false;
        }
        m_made.push_back(missing[i]);
    }
    return true;
}

void KROutputPlace::removeMadeFolders() {
    // rmdir refuses a folder that still holds something, so inner folders go first and folders
    // holding other files stay.
    for (long long i = m_made.size() - 1; i >= 0; --i) {
        ::rmdir(m_made[i].c_str());
    }
    m_made.clear();
}

bool KROutputPlace::isSameFile(const KRStringW& a, const KRStringW& b) {
    struct stat first {};
    struct stat second {};
    // An inode number is unique only within its device, so both are compared; a path that cannot
    // be looked up makes the result false.
    return ::stat(a.toUtf8().c_str(), &first) == 0 && ::stat(b.toUtf8().c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
