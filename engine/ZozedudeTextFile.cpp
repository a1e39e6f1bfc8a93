/*
 * Replaces a file's whole text through KRAtomicFileWriter.
 */
#include "engine/ZozedudeTextFile.h"

#include "framework3d/io/KRAtomicFileWriter.h"

#include <cstdio>

bool ZozedudeTextFile::replaceWith(const KRStringW& path, const KRStringC& text) {
    KRAtomicFileWriter out(path);
    FILE* file = out.openStream();
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closed even after a short write; buffered bytes may fail only at this flush.
    ok = std::fclose(file) == 0 && ok;
    return out.commit(ok);
}
