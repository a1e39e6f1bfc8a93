#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

#include <memory>

// Lists the entries of one folder whose names match any of a set of wildcard
// patterns (case ignored; no pattern: every name), one name per call, sorted
// by name with case ignored. The flags choose which entries count (bits
// below). Any setter restarts the listing, which is made on the next
// findNext. A folder that cannot be read lists nothing. One thread at a time.
class KRFileFinder {
public:
    enum Flags : int {
        kFiles = 0x1,
        kFolders = 0x2,
        kDrives = 0x4,
        kNoSymLinks = 0x8,
        kReadable = 0x10,
        kWritable = 0x20,
        kExecutable = 0x40,
        kModified = 0x80,
        kHidden = 0x100,
        kSystem = 0x200,
        kNoDot = 0x2000,
        kNoDotDot = 0x4000,
    };
    // Regular files and folders, no symbolic links, no hidden entries, no
    // "." or "..", system entries included, no permission test (the three
    // permission bits all set test nothing).
    static constexpr int s_defaultFlags = 0x62FB;

    KRFileFinder();
    KRFileFinder(const KRFileFinder&) = delete;
    KRFileFinder& operator=(const KRFileFinder&) = delete;
    ~KRFileFinder();

    // Empty: the current working folder.
    void setFolder(const KRStringW& folder);
    // The patterns become exactly this one.
    void setFileSpec(const KRStringW& spec);
    // Sets (on) or clears the bits.
    void setFlag(int bits, bool on);
    int getFlags() const { return m_flags; }

    // The next entry's name (no path) and true; false, name unchanged, when
    // every entry was returned.
    bool findNext(KRStringW& name);
    // The next name; empty once the listing is exhausted.
    KRStringW findNext();

private:
    struct Listing;
    void restart();
    void scan();

    KRStringW m_folder;
    KRArray<KRStringW> m_specs;
    int m_flags = s_defaultFlags;
    std::unique_ptr<Listing> m_listing;
};
