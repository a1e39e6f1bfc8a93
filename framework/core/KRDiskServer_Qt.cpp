// The desktop build's forms of the disk services, through Qt's file classes.
#if LOFTAN_DESKTOP

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringW_Qt.h"

#include <QDir>
#include <QFile>

namespace {

// A zero element would end the path early for the system: such a path names
// another file than the caller's, so it is refused.
bool usablePath(KRStringW const& path) { return path.find(char16_t(0)) == KRStringW::npos; }

bool usablePath(KRStringC const& path) { return path.find('\0') == KRStringC::npos; }

}  // namespace

// QDir of an empty path is the current folder; a path naming a file is no
// folder.
bool KRDiskServer::folderExists(KRStringW const& path) { return usablePath(path) && QDir(krToQString(path)).exists(); }

bool KRDiskServer::folderExists(KRStringC const& path) { return usablePath(path) && folderExists(KRStringW(path)); }

bool KRDiskServer::copyFile(KRStringW const& from, KRStringW const& to) {
    return usablePath(from) && usablePath(to) && QFile::copy(krToQString(from), krToQString(to));
}

bool KRDiskServer::copyFile(KRStringC const& from, KRStringC const& to) {
    return usablePath(from) && usablePath(to) && copyFile(KRStringW(from), KRStringW(to));
}

bool KRDiskServer::setCurrentPath(KRStringW const& path) {
    return usablePath(path) && QDir::setCurrent(krToQString(path));
}

bool KRDiskServer::setCurrentPath(KRStringC const& path) { return usablePath(path) && setCurrentPath(KRStringW(path)); }

#endif  // LOFTAN_DESKTOP
