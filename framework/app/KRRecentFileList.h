#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

// The files saved or loaded lately, newest first, each with its string
// flags (any text; "Locked" keeps an entry from being dropped), at most six
// unless every older entry is locked. A path is listed once at most
// (compared exactly).
//
// The list file: UTF-16 little-endian lines, no byte-order mark, each ended
// by the unit 0x000A; one line per entry, newest first: the path, then each
// flag in its order between "[" and "]". Within the path and the flags a
// backslash escapes "\", "[", "]" and the line ends ("\n", "\r"), so that
// any path or flag reads back as it was saved; a backslash before any other
// character stands for itself. On reading, only the well-formed bracket
// groups that end the line are flags: "a[1].obj" is a path. The file ends at
// its end or at an empty line.
//
// The owner decides when to load and save: nothing happens implicitly.
// Main thread only.
class KRRecentFileList {
public:
    KRRecentFileList() = default;

    void setListFileName(const KRStringW& path) { m_listFileName = path; }
    const KRStringW& getListFileName() const { return m_listFileName; }

    // Replaces the list file (through a temporary file, so a failed save
    // leaves the former one); clears modified. False, modified kept, for no
    // list file name or a failed write.
    bool saveList() const;
    // Replaces the list by the file's entries; modified is not changed.
    // False, the list empty, for no list file name, a file that cannot be
    // read, or one too large to be a list (logged).
    bool loadList();

    // Puts the path at the front with these flags (a listed path moves there
    // and loses its old flags). Nothing at all when it is the newest entry
    // already, or when the path is empty. Past the maximum, the oldest entry
    // not flagged "Locked" is dropped.
    void addFileName(const KRStringW& path, const KRArray<KRStringW>& flags);
    void setLastSavedFile(const KRStringW& path, const KRArray<KRStringW>& flags) { addFileName(path, flags); }
    void setLastLoadedFile(const KRStringW& path, const KRArray<KRStringW>& flags) { addFileName(path, flags); }
    // Nothing when the path is not listed.
    void removeFileName(const KRStringW& path);

    // The index forms answer false, and change nothing, for an index that
    // names no entry; the path forms for a path that is not listed.
    bool hasStrFlag(int index, const KRStringW& flag) const;
    bool hasStrFlag(const KRStringW& path, const KRStringW& flag) const;
    // Appends the flag (on) or removes it (off) when that changes the entry.
    void setStrFlag(int index, const KRStringW& flag, bool on);
    void setStrFlag(const KRStringW& path, const KRStringW& flag, bool on);
    // Sets the flag when absent, removes it when present; the new state.
    bool switchStrFlag(int index, const KRStringW& flag);
    bool switchStrFlag(const KRStringW& path, const KRStringW& flag);

    int getCount() const { return static_cast<int>(m_paths.size()); }
    // -1 when the path is not listed.
    int findFileName(const KRStringW& path) const;
    const KRArray<KRStringW>& getPaths() const { return m_paths; }
    // The flags of entry index; empty for an index that names no entry.
    const KRArray<KRStringW>& getFlags(int index) const;
    int getMaxCount() const { return m_maxCount; }
    bool isModified() const { return m_modified; }

    static const KRStringW s_lockedFlag;  // "Locked"

private:
    bool isIndex(int index) const { return index >= 0 && index < m_paths.size(); }
    void removeAt(int index);
    void dropOldestUnlocked();

    KRArray<KRStringW> m_paths;
    KRArray<KRArray<KRStringW>> m_flags;
    int m_maxCount = 6;
    KRStringW m_listFileName;
    mutable bool m_modified = false;
};
