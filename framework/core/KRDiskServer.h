#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <cstddef>
#include <cstdio>

class KRDateTime;

// Static path, file-name and file services.
//
// Name side (KRDiskServerNames.cpp): operations on text alone; they never
// touch the file system. Grammar shared by every one of them:
// - '/' and '\' are both separators; a join inserts '/'.
// - The extension dot is the last '.' of the text. The splitting operations
//   (getFileNameComponents, getFileNameExtension and what is built on them)
//   count it only after the last separator; removeExtension, changeExtension
//   and addSuffixToFileName take the last '.' wherever it lies.
// - A "dotted extension" is an extension argument that begins with '.' used
//   as it is, or any other extension with a '.' put in front of it.
// - Nothing else is interpreted: no drive letters, no collapsing of repeated
//   separators (absolutePath alone resolves leading "./" and "../").
// - Positions count bytes in KRStringC and 32-bit characters in KRStringW.
//
// File side (KRDiskServer.cpp): C library streams and POSIX calls. A wide
// path reaches the C library as UTF-8; an 8-bit path is passed unchanged. An
// empty path, or one holding a NUL character (which the C library would cut
// short and so name another file), is refused. Failures are reported by
// false, 0 or the null stream; no operation writes a message. Some services
// do not exist on this platform and return their fixed failure value.
class KRDiskServer {
public:
    KRDiskServer() = delete;

    // ---- Comparison, separators and cleaning --------------------------

    // True when both names are equal once every '\' is read as '/'
    // (case-sensitive).
    static bool compareFileName(KRStringC const& a, KRStringC const& b);
    static bool compareFileName(KRStringW const& a, KRStringW const& b);
    // In place: every '\' becomes '/', then the name is lower-cased.
    static void compareFileName_prepare(KRStringW& name);
    // Compares a name already prepared by compareFileName_prepare with a
    // prepared copy of other.
    static bool compareFileName_prepared1(KRStringW const& prepared, KRStringW const& other);

    // In place: every '\' becomes '/'.
    static void unixifyFileName(KRStringC& path);
    static void unixifyFileName(KRStringW& path);
    static KRStringC getUnixifiedFileName(KRStringC const& path);
    static KRStringW getUnixifiedFileName(KRStringW const& path);
    // In place: every '/' becomes '\'.
    static void windowsifyFileName(KRStringC& path);
    static void windowsifyFileName(KRStringW& path);
    static KRStringC getWindowsifiedFileName(KRStringC const& path);
    static KRStringW getWindowsifiedFileName(KRStringW const& path);

    // The name without the characters \ / : * ? " < > | (other characters
    // keep their order; the wide form passes non-ASCII characters through).
    static KRStringC removeFilenameInvalidChars(KRStringC const& name);
    static KRStringW removeFilenameInvalidChars(KRStringW const& name);
    // An unchanged copy: this platform does no path normalisation.
    static KRStringC cleanPath(KRStringC const& path);
    static KRStringW cleanPath(KRStringW const& path);
    // True only when the first character is '.'.
    static bool isRelativePath(KRStringC const& path);
    static bool isRelativePath(KRStringW const& path);
    // No effect on this platform.
    static void makeUniqueFileName(KRStringC& name);
    static void makeUniqueFileName(KRStringW& name);

    // ---- Extensions -----------------------------------------------------

    // Appends the dotted extension unless the name already ends with it
    // (case-insensitive); true when it was appended.
    static bool makeFilenameWithExt(KRStringC& name, KRStringC const& ext);
    // Not available for wide names: always false, name unchanged.
    static bool makeFilenameWithExt(KRStringW& name, KRStringW const& ext);
    // Removes the dotted extension from the end of the name when it ends
    // with it (case-insensitive); true when removed.
    static bool makeFilenameWithoutExt(KRStringC& name, KRStringC const& ext);
    // Whether the name ends with the dotted extension (case-insensitive);
    // false for an empty extension.
    static bool fileNameHasExtension(KRStringC const& name, KRStringC const& ext);
    static bool fileNameHasExtension(KRStringW const& name, KRStringW const& ext);
    static bool fileNameHasExtension(KRStringW const& name, KRStringC const& ext);
    // Removes the text from the last '.' on, then makeFilenameWithExt; its
    // result is returned. ext may carry its dot or not.
    static bool changeExtension(KRStringC& name, KRStringC const& ext);
    // Keeps the text up to and including the last '.' (appends '.' when
    // there is none), then appends ext unchanged: ext is given without its
    // dot. Always true.
    static bool changeExtension(KRStringW& name, KRStringW const& ext);
    // Removes the text from the last '.' on; false and unchanged without '.'.
    static bool removeExtension(KRStringC& name);
    static bool removeExtension(KRStringW& name);
    // Inserts the suffix just before the last '.' ("mesh.obj" + "_retopo"
    // gives "mesh_retopo.obj"); a name without '.' gets the suffix at its end.
    static KRStringC addSuffixToFileName(KRStringC const& name, KRStringC const& suffix);
    static KRStringW addSuffixToFileName(KRStringW const& name, KRStringW const& suffix);
    // The text after the last '.' when that '.' lies after the last
    // separator; empty otherwise.
    static KRStringC getFileNameExtension(KRStringC const& path);
    static KRStringW getFileNameExtension(KRStringW const& path);

    // ---- Folders and file names -------------------------------------------

    // Splits full into the folder (with its trailing separator, empty when
    // there is none), the name and the extension (neither holds the dot).
    // The outputs are overwritten and may be full itself.
    static void getFileNameComponents(KRStringC& path, KRStringC& name, KRStringC& ext, KRStringC const& full);
    static void getFileNameComponents(KRStringW& path, KRStringW& name, KRStringW& ext, KRStringW const& full);
    static KRStringC getFileNamePath(KRStringC const& full);
    static KRStringW getFileNamePath(KRStringW const& full);
    static KRStringC getFileNameName(KRStringC const& full);
    static KRStringW getFileNameName(KRStringW const& full);
    // Splits at the last separator: folder before it (with it when
    // keepSeparator), last after it. Without a separator folder is empty and
    // last is full.
    static void getPathComponents(KRStringC& folder, KRStringC& last, KRStringC const& full, bool keepSeparator);
    static void getPathComponents(KRStringW& folder, KRStringW& last, KRStringW const& full, bool keepSeparator);
    // Removes everything up to and including the last separator; always true.
    static bool removePathFromFilename(KRStringC& path);
    static bool removePathFromFilename(KRStringW& path);
    // out = in cut after (keepSeparator) or before the last separator; false
    // with out = in when there is no separator.
    static bool extractPathFromFilename(KRStringC& out, KRStringC const& in, bool keepSeparator);
    static bool extractPathFromFilename(KRStringW& out, KRStringW const& in, bool keepSeparator);
    static bool extractPathFromFilename(KRStringC& path, bool keepSeparator);
    static bool extractPathFromFilename(KRStringW& path, bool keepSeparator);
    // folder, '/' unless folder ends with a separator, file. An empty folder
    // gives '/' followed by file.
    static KRStringC concatPathAndFileName(KRStringC const& folder, KRStringC const& file);
    static KRStringW concatPathAndFileName(KRStringW const& folder, KRStringW const& file);
    static KRStringW concatPathAndFileName(KRStringC const& folder, KRStringW const& file);
    static KRStringW concatPathAndFileName(KRStringW const& folder, KRStringC const& file);
    // The folder of full joined with newName; newName alone when full has no
    // separator.
    static KRStringC changeFileNameInPath(KRStringC const& full, KRStringC const& newName);
    static KRStringW changeFileNameInPath(KRStringW const& full, KRStringW const& newName);
    // The next name of a numbered series: a trailing number of the name
    // grows by one, a name without one gets 1 ("mesh9.obj" gives
    // "mesh10.obj", "mesh.obj" gives "mesh1.obj"). The extension dot is
    // written only when the name had one ("notes" gives "notes1").
    static KRStringC incrementFileName(KRStringC const& full);
    static KRStringW incrementFileName(KRStringW const& full);
    // Resolves a path that begins with "./" or "../" (or is "." or "..")
    // against a folder: base itself, or the folder of base when baseIsFile
    // (the current folder "." for a base file without a folder, and for an
    // empty base). Each leading "./" is dropped and each leading "../" goes
    // up one folder: "./m.obj" against "/d/run" gives "/d/run/m.obj",
    // "../m.obj" gives "/d/m.obj". Any other path, ".hidden" and the empty
    // path included, is returned unchanged.
    static KRStringW absolutePath(KRStringW const& path, KRStringW const& base, bool baseIsFile);
    static KRStringC absolutePath(KRStringC const& path, KRStringC const& base, bool baseIsFile);

    // ---- Opening and raw reading -----------------------------------------

    // The stream value that stands for a stream that is not open.
    static FILE* const s_invalidFile;

    // fopen of the UTF-8 path with the mode; s_invalidFile for an empty path
    // or when the file cannot be opened.
    static FILE* fileOpen(KRStringW const& path, KRStringC const& mode);
    // The byte count one fread delivers; 0 for a null stream or buffer.
    static size_t fileRead(FILE* file, void* buffer, size_t byteCount);

    // ---- Existence, removal, renaming, copying, folders -------------------

    // True when stat succeeds (a folder counts as a file and the reverse).
    static bool fileExists(KRStringC const& path);
    static bool fileExists(KRStringW const& path);
    // Engine build: as fileExists. Desktop build: true only for an existing
    // folder (the empty path is the current folder).
    static bool folderExists(KRStringC const& path);
    static bool folderExists(KRStringW const& path);
    // True when the file was removed; false for an empty path, a missing
    // file or a failed removal.
    static bool deleteFile(KRStringC const& path);
    static bool deleteFile(KRStringW const& path);
    // Not available on this platform: false, nothing removed.
    static bool deleteFolder(KRStringC const& path);
    static bool deleteFolder(KRStringW const& path);
    static bool deleteMultipleFiles(KRStringC const& folder, KRStringC const& pattern);
    static bool deleteMultipleFiles(KRStringW const& folder, KRStringW const& pattern);
    // rename; true on success.
    static bool renameFile(KRStringC const& from, KRStringC const& to);
    static bool renameFile(KRStringW const& from, KRStringW const& to);
    // Not available on this platform: nothing moves, false.
    static bool moveFile(KRStringC const& from, KRStringC const& to);
    static bool moveFile(KRStringW const& from, KRStringW const& to);
    // Engine build: byte copy in 1 MiB steps, creating or truncating to.
    // False when from cannot be opened (no destination is created), when to
    // cannot be created, when both name the same file, or when a read, a
    // write or the closing of to fails (the partial destination is then
    // removed).
    // Desktop build: Qt's file copy, which overwrites nothing: false when to
    // exists (both files stay as they were) or from cannot be read; the copy
    // gets the permissions of from.
    static bool copyFile(KRStringC const& from, KRStringC const& to);
    static bool copyFile(KRStringW const& from, KRStringW const& to);
    // Removes an existing to first, then copyFile. Copying a file onto
    // itself is refused before anything is removed.
    static bool copyFile_override(KRStringC const& from, KRStringC const& to);
    static bool copyFile_override(KRStringW const& from, KRStringW const& to);
    // mkdir of one level, permissions 0777 under the umask; false when the
    // folder exists already or its parent is missing.
    static bool createFolder(KRStringC const& path);
    static bool createFolder(KRStringW const& path);
    // Not available on this platform: false, nothing created.
    static bool createPath(KRStringC const& path);
    static bool createPath(KRStringW const& path);
    // Not available on this platform: false, the three values untouched.
    static bool getFileDates(KRStringC const& path, KRDateTime* created, KRDateTime* modified, KRDateTime* accessed);
    static bool getFileDates(KRStringW const& path, KRDateTime* created, KRDateTime* modified, KRDateTime* accessed);
    // Not available on this platform: 0.
    static long long getFileSize(KRStringC const& path);
    static long long getFileSize(KRStringW const& path);

    // ---- Whole files ------------------------------------------------------

    // The file's bytes, at most maxBytes of them when maxBytes >= 0. True
    // when every byte asked for was read; content then holds them. When the
    // file cannot be opened, content is emptied and the result is false.
    // Streams whose size cannot be found (pipes, devices) are read to their
    // end.
    static bool readFileAsString(KRStringW const& path, KRStringC& content, int maxBytes);
    // The path is decoded from UTF-8, then the form above runs.
    static bool readFileAsString(KRStringC const& path, KRStringC& content, int maxBytes);
    // The bytes decoded from UTF-8; on false content is left untouched.
    static bool readFileAsString(KRStringW const& path, KRStringW& content, int maxBytes);
    // Replaces the file by the bytes of content; true when every byte was
    // written and the file closed cleanly. The wide content is written as
    // UTF-8 without a byte-order mark.
    static bool writeFileFromString(KRStringC const& path, KRStringC const& content);
    static bool writeFileFromString(KRStringW const& path, KRStringW const& content);
    static bool writeFileFromString(KRStringW const& path, KRStringC const& content);
    // Appends the text literally (no line end added), creating the file when
    // missing; true when it was written and the file closed cleanly.
    static bool addTextToFile(KRStringC const& path, KRStringC const& text);
    // Formats as KRStringC::printf does (cut at 2,047 bytes), then appends.
    static bool addTextToFile(KRStringC const& path, char const* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- Text lines and strings on an open stream --------------------------

    // The text's bytes, then '\n' when endLine; true when everything was
    // written, false for a null stream or a short write.
    static bool writeTextLine(FILE* file, KRStringC const& text, bool endLine);
    // The text's raw 32-bit characters (machine byte order), then the
    // character 10 when endLine; same result rules.
    static bool writeTextLine(FILE* file, KRStringW const& text, bool endLine);
    // The text's bytes and its terminating zero byte; true when all of them
    // were written.
    static bool writeCString(FILE* file, KRStringC const& text);
    // One line of bytes: '\r' bytes are dropped, '\n' or the end of the
    // stream ends the line. True for any open stream (test feof to tell the
    // end of the stream from an empty line); false and line untouched for a
    // null stream.
    static bool readTextLine(FILE* file, KRStringC& line);
    // One line of 32-bit characters: the characters 10 and 13 each end the
    // line, as does a read of fewer than four bytes. False for a null stream.
    static bool readTextLine(FILE* file, KRStringW& line);
    // One zero-terminated string (or everything up to the end of the
    // stream). work, when given, is the reused scratch array and keeps the
    // bytes read. False for a null stream.
    static bool readCString(FILE* file, KRStringC& text, KRArray<char>* work);

    // ---- Current folder -----------------------------------------------------

    // The current folder decoded from UTF-8; empty when it cannot be read.
    static KRStringW getCurrentPathW();
    static KRStringC getCurrentPath();
    // Engine build: not available, false, the current folder stays.
    // Desktop build: changes the process's working folder; true on success.
    static bool setCurrentPath(KRStringC const& path);
    static bool setCurrentPath(KRStringW const& path);
};
