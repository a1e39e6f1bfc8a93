/*
 * Keeps the text and image resources in two static arrays that hold counted references, and
 * searches them from the front, so the first resource registered under an id hides later ones.
 * Text resources enter one at a time, through the find-or-create calls, or in bulk from a
 * semicolon-separated table that can also be written back. The folder paths are all derived from
 * one root in setResourceFolder, which autoSetResourceFolderFromAppPath calls once it finds an
 * existing folder. Lookups return plain pointers, which stay valid while the registry or another
 * counted pointer holds the resource.
 */
#include "framework/app/KRResourceServer.h"

#include "framework/core/KRDiskServer.h"

#include <cstdio>
#include <new>

KRArray<KRCountedPtr<KRTextResource>> KRResourceServer::m_stringResources;
KRArray<KRCountedPtr<KRImageResource>> KRResourceServer::m_imageResources;
KRStringW KRResourceServer::m_resourceFolder;
KRStringW KRResourceServer::m_resourceFolderWFS;
KRStringW KRResourceServer::m_GLShadersFolder;
KRStringW KRResourceServer::m_GLShadersFolderWFS;
KRStringW KRResourceServer::m_imagesFolder;
KRStringW KRResourceServer::m_imagesFolderWFS;
KRStringC KRResourceServer::s_lastTextRscId_PRIVATE;

namespace {

const char kCommentPrefix[] = "--*--";

// Closes the stream on every way out of a table operation.
class StreamCloser {
public:
    explicit StreamCloser(FILE* file) : m_file(file) {}
    // Not copyable, since two closers of one stream would close it twice.
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;
    ~StreamCloser() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    // Closes now; false when the close reports an error.
    bool close() {
        FILE* file = m_file;
        // Cleared before the fclose so that the destructor does not close the stream again. For
        // the same reason close() may be called once at most: a second call would hand null to
        // fclose.
        m_file = nullptr;
        return std::fclose(file) == 0;
    }

private:
    FILE* m_file;
};

// The resource of one table line after the header; null for a line that is
// skipped.
KRTextResource* parseTableLine(const KRStringC& line) {
    // For "ok;Yes;more" idEnd is 2 and textEnd is 6, so the text has 6 - 2 - 1 = 3 characters,
    // "Yes", and the rest is ignored. A line with no semicolon or an empty id is skipped.
    const size_t idEnd = line.find(';');
    if (idEnd == KRStringC::npos || idEnd == 0) {
        return nullptr;
    }
    const KRStringC id(line.substr(0, idEnd));
    if (id.startsWith(KRStringC(kCommentPrefix), true)) {
        return nullptr;
    }
    const size_t textEnd = line.find(';', idEnd + 1);
    // With no second semicolon the text runs to the end of the line, which is the form
    // saveTextResourceFile_CSV writes for its entries.
    const size_t textLength = textEnd == KRStringC::npos ? KRStringC::npos : textEnd - idEnd - 1;
    const KRStringC text(line.substr(idEnd + 1, textLength));
    return new KRTextResource(id, KRStringW(text));
}

// Reads every line after the header into resources; false on a read error.
bool readTable(FILE* file, KRArray<KRCountedPtr<KRTextResource>>& read) {
    KRStringC line;
    // Reads the header line, whose content is discarded.
    KRDiskServer::readTextLine(file, line);
    // The end is tested before each read, not after it, so a last line without a line end is still
    // parsed.
    while (!std::feof(file) && !std::ferror(file)) {
        KRDiskServer::readTextLine(file, line);
        // A line cut short by a read error must not be parsed as if it were complete.
        if (std::ferror(file)) {
            break;
        }
        if (KRTextResource* rsc = parseTableLine(line)) {
            read.push_back(KRCountedPtr<KRTextResource>(rsc));
        }
    }
    return !std::ferror(file);
}

bool writeLine(FILE* file, const KRStringC& line) { return KRDiskServer::writeTextLine(file, line, true); }

}  // namespace

// ---- Lookups ------------------------------------------------------------------

KRTextResource* KRResourceServer::findTextRsc(const KRStringC& id) {
    // An empty id finds nothing, even if a resource was registered with one. findImageRsc makes no
    // such exception.
    if (id.empty()) {
        return nullptr;
    }
    for (const KRCountedPtr<KRTextResource>& rsc : m_stringResources) {
        if (rsc->getId() == id) {
            return rsc.get();
        }
    }
    return nullptr;
}

KRImageResource* KRResourceServer::findImageRsc(const KRStringC& id) {
    for (const KRCountedPtr<KRImageResource>& rsc : m_imageResources) {
        if (rsc->getId() == id) {
            return rsc.get();
        }
    }
    return nullptr;
}

KRTextResource* KRResourceServer::findOrCreateTextRsc(const KRStringC& id) {
    return findOrCreateTextRsc(id, KRStringW());
}

// The text is used just for a resource created here; one that is found keeps its own text, unlike
// in addOrReplaceTextRsc.
KRTextResource* KRResourceServer::findOrCreateTextRsc(const KRStringC& id, const KRStringW& text) {
    if (id.empty()) {
        return nullptr;
    }
    if (KRTextResource* found = findTextRsc(id)) {
        return found;
    }
    return createRscAndAddInUndefinedTextResourceCSVFile(id, text);
}

KRTextResource* KRResourceServer::addOrReplaceTextRsc(const KRStringC& id, const KRStringW& text) {
    if (id.empty()) {
        return nullptr;
    }
    if (KRTextResource* found = findTextRsc(id)) {
        // Changes the registered object in place, so everyone who already holds it sees the new
        // text.
        found->setText(text);
        return found;
    }
    return createRscAndAddInUndefinedTextResourceCSVFile(id, text);
}

// ---- Registration ---------------------------------------------------------------

bool KRResourceServer::addTextRsc(KRTextResource* rsc) {
    if (rsc == nullptr) {
        return false;
    }
    // Duplicate ids are not checked: a second resource with the same id is stored, but findTextRsc
    // keeps returning the first.
    m_stringResources.push_back(KRCountedPtr<KRTextResource>(rsc));
    return true;
}

bool KRResourceServer::addImageRsc(KRImageResource* rsc) {
    if (rsc == nullptr) {
        return false;
    }
    m_imageResources.push_back(KRCountedPtr<KRImageResource>(rsc));
    return true;
}

bool KRResourceServer::addTextRsc_PRIVATE(const KRStringC& id, const char* text) {
    return addTextRsc_PRIVATE(id, KRStringW(text));
}

bool KRResourceServer::addTextRsc_PRIVATE(const char* id, const char* text) {
    return addTextRsc_PRIVATE(KRStringC(id), KRStringW(text));
}

// The id serves as its own text.
bool KRResourceServer::addTextRsc_PRIVATE(const char* id) { return addTextRsc_PRIVATE(KRStringC(id), KRStringW(id)); }

bool KRResourceServer::addTextRsc_PRIVATE(const KRStringC& id, const KRStringW& text) {
    // The local pointer owns the new object until addTextRsc has stored a second reference, which
    // then keeps it alive after this method returns.
    KRCountedPtr<KRTextResource> rsc(new KRTextResource(id, text));
    s_lastTextRscId_PRIVATE = id;
    return addTextRsc(rsc.get());
}

KRTextResource* KRResourceServer::createRscAndAddInUndefinedTextResourceCSVFile(const KRStringC& id,
                                                                                const KRStringW& text) {
    // Registers the resource in memory and writes no file. The returned plain pointer outlives the
    // local one because the registry holds its own reference.
    KRCountedPtr<KRTextResource> rsc(new KRTextResource(id, text));
    addTextRsc(rsc.get());
    return rsc.get();
}

// ---- Image duplicates -------------------------------------------------------------

KRImageResource* KRResourceServer::duplicateImgRsc(KRImageResource* source, const KRStringC& newId, bool uniqueId) {
    if (source == nullptr) {
        return nullptr;
    }
    // The new id is checked against the registered images on request; without uniqueId the copy
    // may share an existing id.
    if (uniqueId && findImageRsc(newId) != nullptr) {
        return nullptr;
    }
    // The copy is neither registered nor held by a counted pointer, so the caller has to take it
    // over, for instance by passing it to addImageRsc.
    KRImageResource* copy = new KRImageResource(*source);
    copy->setId(newId);
    return copy;
}

KRImageResource* KRResourceServer::duplicateImgRsc(const KRStringC& sourceId, const KRStringC& newId, bool uniqueId) {
    return duplicateImgRsc(findImageRsc(sourceId), newId, uniqueId);
}

#if !LOFTAN_DESKTOP
KRImageResource* KRResourceServer::loadAndAddImageRsc_PNG(const KRStringC&, const KRStringW&) { return nullptr; }
#endif

// ---- Tables -------------------------------------------------------------------------

bool KRResourceServer::loadTextResourceFile_CSV(const KRStringW& path) {
    FILE* file = KRDiskServer::fileOpen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    StreamCloser closer(file);
    // The table is read whole before anything is registered, so a failed read
    // leaves the registry as it was.
    try {
        KRArray<KRCountedPtr<KRTextResource>> read;
        if (!readTable(file, read)) {
            return false;
        }
        // Making room first puts the allocation that can fail ahead of the first insertion, so the
        // table is added whole or not at all.
        m_stringResources.reserve(m_stringResources.size() + read.size());
        for (const KRCountedPtr<KRTextResource>& rsc : read) {
            m_stringResources.push_back(rsc);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool KRResourceServer::saveTextResourceFile_CSV(const KRStringW& path) {
    FILE* file = KRDiskServer::fileOpen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    StreamCloser closer(file);
    // The loader drops the first line of a table, so this header must be written even when there
    // are no resources.
    bool written = writeLine(file, KRStringC("id;english;"));
    for (const KRCountedPtr<KRTextResource>& rsc : m_stringResources) {
        if (!written) {
            break;
        }
        KRStringC line(rsc->getId());
        line += ';';
        line += rsc->getText().toUtf8();
        written = writeLine(file, line);
    }
    // Closing flushes the buffered output, so a full disk may show up just here. It is done before
    // the results are combined, so the stream is closed after a failed write too.
    const bool closed = closer.close();
    return written && closed;
}

// ---- Folders ----------------------------------------------------------------------

void KRResourceServer::setResourceFolder(const KRStringW& folder) {
    // Derives all six paths together so they cannot disagree: "/app/resources" gives
    // "/app/resources/images" and, in the WFS form, "/app/resources/images/". The folder is
    // expected without a final slash, which would be doubled.
    m_resourceFolder = folder;
    m_resourceFolderWFS = folder + L"/";
    m_GLShadersFolder = folder + L"/GLShaders";
    m_GLShadersFolderWFS = m_GLShadersFolder + L"/";
    m_imagesFolder = folder + L"/images";
    m_imagesFolderWFS = m_imagesFolder + L"/";
}

bool KRResourceServer::autoSetResourceFolderFromAppPath(const KRStringW& appFolder) {
    // The folder beside the application comes first, then those two and three levels up; the first
    // that exists wins. When none does, the current folders stay as they are.
    const KRStringW direct = appFolder + L"/resources";
    if (KRDiskServer::folderExists(direct)) {
        setResourceFolder(direct);
        return true;
    }
    // For "/work/out/bin" the first candidate, "/work/out/bin/../../resources", means
    // "/work/resources".
    for (const wchar_t* relative : {L"/../../resources", L"/../../../resources"}) {
        const KRStringW candidate = appFolder + relative;
        if (KRDiskServer::folderExists(candidate)) {
            setResourceFolder(KRDiskServer::cleanPath(candidate));
            return true;
        }
    }
    return false;
}

// ---- Release ----------------------------------------------------------------------

void KRResourceServer::releaseAllTextRsc() { m_stringResources.clear(); }

// Drops the registry's references: an image still held elsewhere survives, while plain pointers
// from findImageRsc to the others become invalid.
void KRResourceServer::releaseAllImgRsc() { m_imageResources.clear(); }

// Leaves every folder path empty until setResourceFolder is called again.
void KRResourceServer::releaseFoldersMemory() {
    m_resourceFolder.clear();
    m_resourceFolderWFS.clear();
    m_GLShadersFolder.clear();
    m_GLShadersFolderWFS.clear();
    m_imagesFolder.clear();
    m_imagesFolderWFS.clear();
    s_lastTextRscId_PRIVATE.clear();
}
