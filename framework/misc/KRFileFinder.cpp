/*
 * Walks a folder's entries one name at a time from a snapshot taken on demand. The setters record
 * folder, pattern and flags and mark the snapshot stale; the next findNext() reads the directory
 * through QDir, and later calls step through the stored names. Changing a setting midway therefore
 * starts again at the first entry, and changes on disk stay unseen until a restart.
 */
#include "framework/misc/KRFileFinder.h"

#include "framework/core/KRStringW_Qt.h"

#include <QDir>
#include <QStringList>

struct KRFileFinder::Listing {
    bool scanned = false;
    QStringList names;
    int next = 0;
};

namespace {

// The platform filter of the finder's flags: bit for bit, except that the
// first two (files, folders) are swapped in the platform's numbering.
QDir::Filters platformFilter(int flags) {
    const struct {
        int bit;
        QDir::Filter filter;
    } table[] = {
        {KRFileFinder::kFiles, QDir::Files},           {KRFileFinder::kFolders, QDir::Dirs},
        {KRFileFinder::kDrives, QDir::Drives},         {KRFileFinder::kNoSymLinks, QDir::NoSymLinks},
        {KRFileFinder::kReadable, QDir::Readable},     {KRFileFinder::kWritable, QDir::Writable},
        {KRFileFinder::kExecutable, QDir::Executable}, {KRFileFinder::kModified, QDir::Modified},
        {KRFileFinder::kHidden, QDir::Hidden},         {KRFileFinder::kSystem, QDir::System},
        {KRFileFinder::kNoDot, QDir::NoDot},           {KRFileFinder::kNoDotDot, QDir::NoDotDot},
    };
    QDir::Filters filter;
    for (const auto& entry : table) {
        if ((flags & entry.bit) != 0) {
            filter |= entry.filter;
        }
    }
    return filter;
}

}  // namespace

KRFileFinder::KRFileFinder() : m_listing(new Listing()) {}

KRFileFinder::~KRFileFinder() = default;

void KRFileFinder::restart() { m_listing->scanned = false; }

void KRFileFinder::setFolder(const KRStringW& folder) {
    m_folder = folder;
    restart();
}

void KRFileFinder::setFileSpec(const KRStringW& spec) {
    m_specs.clear();
    m_specs.push_back(spec);
    restart();
}

// bits may combine several flags, and the others keep their state: with flags 6, switching 2 off
// leaves 4.
void KRFileFinder::setFlag(int bits, bool on) {
    m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
    restart();
}

void KRFileFinder::scan() {
    m_listing->scanned = true;
    m_listing->next = 0;
    QStringList patterns;
    for (const KRStringW& spec : m_specs) {
        patterns.push_back(krToQString(spec));
    }
    // An empty folder means the process's current directory at scan time, not at the time of the
    // setter call.
    QDir folder(m_folder.empty() ? QDir::currentPath() : krToQString(m_folder));
    folder.setNameFilters(patterns);
    folder.setFilter(platformFilter(m_flags));
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    // entryList() gives bare names without the folder path.
    m_listing->names = folder.entryList();
}

bool KRFileFinder::findNext(KRStringW& name) {
    if (!m_listing->scanned) {
        scan();
    }
    // At the end name keeps its old value, and further calls return false until a restart.
    if (m_listing->next >= m_listing->names.size()) {
        return false;
    }
    name = krFromQString(m_listing->names[m_listing->next++]);
    return true;
}

// Signals the end by an empty name, since the flag is dropped.
KRStringW KRFileFinder::findNext() {
    KRStringW name;
    findNext(name);
    return name;
}
