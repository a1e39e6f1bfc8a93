#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

// The place of an output file: checked before any work, so that a run whose
// output cannot be written says so at once rather than after the work, and
// made when the file is written. A missing folder is made, whatever the
// file's format; folders made for a file that is then not written are
// removed again, so a failed write leaves nothing behind.
class KROutputPlace {
public:
    explicit KROutputPlace(const KRStringW& file);

    // True when the file can be written: it is no folder, and its folder
    // exists or can be made, and a file can be created there (a temporary
    // file is made and removed, the way KRAtomicFileWriter writes, so the
    // check meets what the write will: permissions, read-only or special
    // file systems, a name too long). False, with the system's reason in
    // whyNot, otherwise.
    bool check(KRStringC& whyNot) const;
    // Makes the file's missing folders, outermost first: false, with the
    // system's reason in whyNot, when one cannot be made.
    bool makeFolders(KRStringC& whyNot);
    // Removes the folders makeFolders made, innermost first, each only when
    // it is empty.
    void removeMadeFolders();

    // True when both paths name one existing file, however they are written
    // (links, "..", other spellings): the same device and inode.
    static bool isSameFile(const KRStringW& a, const KRStringW& b);

private:
    // The folders of the file that do not exist, innermost first, and the
    // nearest one that does (existing): false, with the reason, when a
    // folder above cannot be looked at or is no folder.
    bool findFolders(KRArray<KRStringC>& missing, KRStringC& existing, KRStringC& whyNot) const;

    KRStringW m_file;
    KRArray<KRStringC> m_made;
};
