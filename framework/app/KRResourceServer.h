#pragma once

#include "framework/app/KRImageResource.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

// The process-wide registry of text and image resources, in the order in
// which they were added, and the resource folder with its subfolders.
//
// Lookups compare ids by length and bytes and take the first match in
// registry order; nothing prevents two resources with the same id.
//
// Text tables ("*.txt.csv"): lines separated by a line feed, carriage returns
// dropped wherever they occur, fields separated by ";" with no quoting and no
// escapes. The first line is a header the reader ignores (the writer writes
// "id;english;"); every further line is an id, ";", the text in UTF-8, and
// optionally ";" and fields that are ignored. A line without ";", with an
// empty id, or whose id begins with "--*--" (a comment) is skipped. Neither
// field is trimmed.
//
// Everything here is used from the application's main thread only.
class KRResourceServer {
public:
    KRResourceServer() = delete;

    // ---- Registry and folders --------------------------------------------
    static KRArray<KRCountedPtr<KRTextResource>> m_stringResources;
    static KRArray<KRCountedPtr<KRImageResource>> m_imageResources;
    // The resource folder without a final separator, then the same followed
    // by "/" (the WFS forms), and its "GLShaders" and "images" subfolders.
    static KRStringW m_resourceFolder;
    static KRStringW m_resourceFolderWFS;
    static KRStringW m_GLShadersFolder;
    static KRStringW m_GLShadersFolderWFS;
    static KRStringW m_imagesFolder;
    static KRStringW m_imagesFolderWFS;
    // The id registered last through the addTextRsc_PRIVATE family: code that
    // declares a parameter or a command reads it back as its label's id.
    static KRStringC s_lastTextRscId_PRIVATE;

    // ---- Lookups (the registry keeps its reference; a caller that keeps a
    // resource takes its own) ------------------------------------------------

    // Null for an empty id, else the first text resource with this id or null.
    static KRTextResource* findTextRsc(const KRStringC& id);
    // The first image resource with this id or null; an empty id matches an
    // image resource whose id is empty.
    static KRImageResource* findImageRsc(const KRStringC& id);
    // Null for an empty id; the existing resource, or a new one with this id
    // and an empty text, registered.
    static KRTextResource* findOrCreateTextRsc(const KRStringC& id);
    // The same; a new resource gets the text, an existing one keeps its own.
    static KRTextResource* findOrCreateTextRsc(const KRStringC& id, const KRStringW& text);
    // Null for an empty id; the existing resource gets the text, or a new one
    // with the id and the text is registered.
    static KRTextResource* addOrReplaceTextRsc(const KRStringC& id, const KRStringW& text);

    // ---- Registration (appends without looking for the id) --------------

    // Append the resource, taking a reference. A null resource is refused:
    // false, nothing appended.
    static bool addTextRsc(KRTextResource* rsc);
    static bool addImageRsc(KRImageResource* rsc);
    // The addTextRsc_PRIVATE family remembers the id in
    // s_lastTextRscId_PRIVATE and registers a new text resource; true.
    // The text is converted from UTF-8.
    static bool addTextRsc_PRIVATE(const KRStringC& id, const char* text);
    // A null id is an empty id.
    static bool addTextRsc_PRIVATE(const char* id, const char* text);
    // The text is the id itself.
    static bool addTextRsc_PRIVATE(const char* id);
    static bool addTextRsc_PRIVATE(const KRStringC& id, const KRStringW& text);
    // Registers a new text resource with the id and the text and returns it;
    // s_lastTextRscId_PRIVATE is not changed and no file is written. For help
    // texts created on demand.
    static KRTextResource* createRscAndAddInUndefinedTextResourceCSVFile(const KRStringC& id, const KRStringW& text);

    // ---- Image duplicates (not registered; the caller takes the first
    // reference) ----------------------------------------------------------------

    // Null when source is null, or when uniqueId is set and an image resource
    // with newId is registered; otherwise a new resource with a copy of the
    // source's image and the id newId.
    static KRImageResource* duplicateImgRsc(KRImageResource* source, const KRStringC& newId, bool uniqueId);
    // The source found by id (null when there is none), then as above.
    static KRImageResource* duplicateImgRsc(const KRStringC& sourceId, const KRStringC& newId, bool uniqueId);
    // Engine build: reads no image files, returns null. Desktop build: a
    // resource with the id, its image read from the images folder followed
    // by file, registered; null, registering nothing, when it cannot be
    // read.
    static KRImageResource* loadAndAddImageRsc_PNG(const KRStringC& id, const KRStringW& file);

    // ---- Tables -----------------------------------------------------------

    // Reads a table and registers its resources in file order. False, the
    // registry unchanged, when the path is empty, the file cannot be opened,
    // a read fails or memory runs out; malformed lines are skipped silently.
    static bool loadTextResourceFile_CSV(const KRStringW& path);
    // Writes the header line and one line per registered text resource, in
    // registry order: its id, ";", its text in UTF-8. Texts holding ";" or
    // line breaks are written as they stand and do not read back the same.
    // False when the path is empty or the file cannot be opened, written or
    // closed.
    static bool saveTextResourceFile_CSV(const KRStringW& path);

    // ---- Folders ------------------------------------------------------------

    // Sets the six folder strings from the folder (plain concatenation).
    static void setResourceFolder(const KRStringW& folder);
    // The first existing one of appFolder + "/resources" (taken as it
    // stands), appFolder + "/../../resources" and appFolder +
    // "/../../../resources" (both cleaned with KRDiskServer::cleanPath)
    // becomes the resource folder: true. None: false, folders unchanged.
    static bool autoSetResourceFolderFromAppPath(const KRStringW& appFolder);

    // ---- Release ----------------------------------------------------------

    // Drop the registry's reference to every resource and empty the array.
    static void releaseAllTextRsc();
    static void releaseAllImgRsc();
    // Empties the six folder strings and s_lastTextRscId_PRIVATE.
    static void releaseFoldersMemory();
};
