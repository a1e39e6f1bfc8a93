// The file side of KRDiskServer: streams, whole files, folders.

#include "framework/core/KRDiskServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The wide writeTextLine and readTextLine both move whole char32_t units, so the size of this type
// is part of the file format.
static_assert(sizeof(char32_t) == 4, "wide text lines are written as 32-bit code points");

// Must stay null: the stream functions below detect a stream that is not open with a plain !file
// test.
FILE* const KRDiskServer::s_invalidFile = nullptr;

namespace {

constexpr size_t kCopyChunkBytes = 1048576;
constexpr size_t kCurrentPathBytes = 2048;
// Beyond this a current folder is not a path any caller could use.
constexpr size_t kCurrentPathMaxBytes = 1 << 20;

// A path the C library reads as the caller meant it: not empty, and without a
// NUL byte that would silently end it early.
bool usablePath(KRStringC const& path) { return !path.empty() && path.find('\0') == KRStringC::npos; }

KRStringC utf8(KRStringW const& path) { return path.toUtf8(); }

// The check comes before fopen because c_str() ends at the first zero byte: "a", NUL, "b" would
// otherwise open the file "a".
FILE* openPath(KRStringC const& path, const char* mode) {
    if (!usablePath(path)) {
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

// info is filled only when the result is true; callers must not read it otherwise.
bool statPath(KRStringC const& path, struct stat& info) { return usablePath(path) && ::stat(path.c_str(), &info) == 0; }

// Compares device and inode rather than text, so two spellings, a symbolic link or a hard link to
// one file all match. A path that cannot be examined gives false, which lets a copy to a new
// destination go ahead.
bool sameFile(KRStringC const& a, KRStringC const& b) {
    struct stat infoA, infoB;
    return statPath(a, infoA) && statPath(b, infoB) && infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

// Closes a stream that was written to; false when the final flush failed.
bool closeWritten(FILE* file) { return std::fclose(file) == 0; }

bool writeBytes(FILE* file, const void* data, size_t byteCount) {
    return byteCount == 0 || std::fwrite(data, 1, byteCount, file) == byteCount;
}

// Writes the bytes as the whole new content of the file, or appends them.
bool writeWholeFile(KRStringC const& path, const char* mode, KRStringC const& bytes) {
    FILE* file = openPath(path, mode);
    if (!file) {
        return false;
    }
    const bool written = writeBytes(file, bytes.data(), bytes.size());
    // The close runs even after a failed write, so the stream is not leaked. Its result counts
    // too, because buffered bytes may reach the disk only here and a full disk may show up only
    // now.
    const bool closed = closeWritten(file);
    return written && closed;
}

// Reads up to limit bytes (no limit when negative) from the current position
// to the end, for streams whose size is unknown. False on a read error.
bool readToEnd(FILE* file, KRStringC& content, long long limit) {
    content.clear();
    char chunk[65536];
    // With a limit of 100000 the first pass asks for 65536 bytes and the second for 34464, then
    // the loop ends. A limit of 0 reads nothing and succeeds.
    while (limit < 0 || static_cast<long long>(content.size()) < limit) {
        size_t want = sizeof(chunk);
        if (limit >= 0) {
            want = std::min(want, static_cast<size_t>(limit - static_cast<long long>(content.size())));
        }
        const size_t got = std::fread(chunk, 1, want, file);
        content.append(chunk, got);
        // A short fread means either the end of the stream or an error, and only ferror tells them
        // apart.
        if (got < want) {
            return !std::ferror(file);
        }
    }
    return true;
}

// The size of a seekable stream, rewound to its start; -1 when it has none.
long long streamSize(FILE* file) {
    // Seeking fails on a pipe, which sends the caller to readToEnd instead.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        return -1;
    }
    return size;
}

bool readFileBytes(KRStringC const& path, KRStringC& content, int maxBytes) {
    FILE* file = openPath(path, "rb");
    if (!file) {
        content.clear();
        return false;
    }
    const long long size = streamSize(file);
    bool complete = false;
    // Pipes have no size and files of /proc report 0: both are read to their
    // end.
    if (size <= 0) {
        complete = readToEnd(file, content, maxBytes);
    } else {
        const long long wanted = (maxBytes >= 0 && maxBytes < size) ? maxBytes : size;
        const size_t n = static_cast<size_t>(wanted);
        // The extra byte keeps &content[0] valid when maxBytes is 0 and so n is 0. The second
        // resize cuts the string to what was really read.
        content.resize(n + 1);
        const size_t got = std::fread(&content[0], 1, n, file);
        content.resize(got);
        // A file that shrank after it was measured ends here with false, while content keeps the
        // bytes that did arrive.
        complete = got == n;
    }
    std::fclose(file);
    return complete;
}

#if !LOFTAN_DESKTOP
bool copyBytes(KRStringC const& from, KRStringC const& to) {
    // The source is opened first, so a missing source fails before any destination is created or
    // truncated.
    FILE* source = openPath(from, "rb");
    if (!source) {
        return false;
    }
    // Opening the destination would truncate the source before it is read.
    if (sameFile(from, to)) {
        std::fclose(source);
        return false;
    }
    FILE* destination = openPath(to, "wb");
    if (!destination) {
        std::fclose(source);
        return false;
    }
    // Only a regular file made by this copy is removed when the copy fails,
    // never a device or pipe given as the destination.
    struct stat destinationInfo;
    // Asks the open stream rather than the path, so the answer is about the very file being
    // written. If fstat fails the destination counts as not regular and is left in place.
    const bool regularDestination =
        ::fstat(fileno(destination), &destinationInfo) == 0 && S_ISREG(destinationInfo.st_mode);
    std::vector<char> buffer(kCopyChunkBytes);
    bool ok = true;
    for (;;) {
        // A file of 2.5 MiB takes two full chunks and a half one, and the short read ends the
        // loop. A file of exactly 2 MiB needs a third read that returns 0.
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), source);
        if (got > 0 && std::fwrite(buffer.data(), 1, got, destination) != got) {
            ok = false;
            break;
        }
        if (got < buffer.size()) {
            // This assignment cannot hide a failed write, since that case has already left the
            // loop.
            ok = !std::ferror(source);
            break;
        }
    }
    std::fclose(source);
    // closeWritten stands on the left of && so that it runs even when ok is already false; the
    // other way round the stream would stay open.
    ok = closeWritten(destination) && ok;
    if (!ok && regularDestination) {
        std::remove(to.c_str());
    }
    return ok;
}
#endif  // !LOFTAN_DESKTOP

}  // namespace

// ---- Opening and raw reading ----------------------------------------------------

FILE* KRDiskServer::fileOpen(KRStringW const& path, KRStringC const& mode) {
    if (path.empty()) {
        return s_invalidFile;
    }
    FILE* file = openPath(utf8(path), mode.c_str());
    return file ? file : s_invalidFile;
}

// A count below byteCount can mean the end of the stream or an error; the caller tells them apart
// with feof or ferror.
size_t KRDiskServer::fileRead(FILE* file, void* buffer, size_t byteCount) {
    if (!file || !buffer) {
        return 0;
    }
    return std::fread(buffer, 1, byteCount, file);
}

// ---- Existence, removal, renaming, copying, folders -----------------------------

bool KRDiskServer::fileExists(KRStringC const& path) {
    // stat follows symbolic links, so a link whose target is gone is reported as not existing.
    struct stat info;
    return statPath(path, info);
}

bool KRDiskServer::fileExists(KRStringW const& path) { return fileExists(utf8(path)); }

#if !LOFTAN_DESKTOP

bool KRDiskServer::folderExists(KRStringC const& path) { return fileExists(path); }

bool KRDiskServer::folderExists(KRStringW const& path) { return fileExists(path); }

#endif  // !LOFTAN_DESKTOP

// std::remove on POSIX also removes an empty folder, so this is not limited to regular files.
bool KRDiskServer::deleteFile(KRStringC const& path) { return usablePath(path) && std::remove(path.c_str()) == 0; }

bool KRDiskServer::deleteFile(KRStringW const& path) { return deleteFile(utf8(path)); }

bool KRDiskServer::deleteFolder(KRStringC const&) { return false; }

bool KRDiskServer::deleteFolder(KRStringW const&) { return false; }

bool KRDiskServer::deleteMultipleFiles(KRStringC const&, KRStringC const&) { return false; }

bool KRDiskServer::deleteMultipleFiles(KRStringW const&, KRStringW const&) { return false; }

// POSIX rename replaces an existing destination file, and it fails when the two paths lie on
// different file systems.
bool KRDiskServer::renameFile(KRStringC const& from, KRStringC const& to) {
    return usablePath(from) && usablePath(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool KRDiskServer::renameFile(KRStringW const& from, KRStringW const& to) { return renameFile(utf8(from), utf8(to)); }

bool KRDiskServer::moveFile(KRStringC const&, KRStringC const&) { return false; }

bool KRDiskServer::moveFile(KRStringW const&, KRStringW const&) { return false; }

#if !LOFTAN_DESKTOP

bool KRDiskServer::copyFile(KRStringC const& from, KRStringC const& to) { return copyBytes(from, to); }

bool KRDiskServer::copyFile(KRStringW const& from, KRStringW const& to) { return copyBytes(utf8(from), utf8(to)); }

#endif  // !LOFTAN_DESKTOP

bool KRDiskServer::copyFile_override(KRStringC const& from, KRStringC const& to) {
    // Has to precede the removal: if both paths name one file, removing the destination would
    // destroy the source.
    if (sameFile(from, to)) {
        return false;
    }
    if (fileExists(to)) {
        // The result is not checked here; whether the copy succeeds is left to copyFile. The
        // removal matters for the desktop copyFile, which refuses an existing destination.
        std::remove(to.c_str());
    }
    return copyFile(from, to);
}

bool KRDiskServer::copyFile_override(KRStringW const& from, KRStringW const& to) {
    return copyFile_override(utf8(from), utf8(to));
}

bool KRDiskServer::createFolder(KRStringC const& path) { return usablePath(path) && ::mkdir(path.c_str(), 0777) == 0; }

bool KRDiskServer::createFolder(KRStringW const& path) { return createFolder(utf8(path)); }

// Nested folders have to be made with createFolder, one level at a time from the outermost.
bool KRDiskServer::createPath(KRStringC const&) { return false; }

bool KRDiskServer::createPath(KRStringW const&) { return false; }

bool KRDiskServer::getFileDates(KRStringC const&, KRDateTime*, KRDateTime*, KRDateTime*) { return false; }

bool KRDiskServer::getFileDates(KRStringW const&, KRDateTime*, KRDateTime*, KRDateTime*) { return false; }

// The 0 cannot be told from the size of an empty file, so it must not be used to decide whether a
// file has content.
long long KRDiskServer::getFileSize(KRStringC const&) { return 0; }

long long KRDiskServer::getFileSize(KRStringW const&) { return 0; }

// ---- Whole files ------------------------------------------------------------------

bool KRDiskServer::readFileAsString(KRStringW const& path, KRStringC& content, int maxBytes) {
    if (path.empty()) {
        content.clear();
        return false;
    }
    return readFileBytes(utf8(path), content, maxBytes);
}

bool KRDiskServer::readFileAsString(KRStringC const& path, KRStringC& content, int maxBytes) {
    return readFileAsString(KRStringW(path), content, maxBytes);
}

bool KRDiskServer::readFileAsString(KRStringW const& path, KRStringW& content, int maxBytes) {
    KRStringC bytes;
    // Reading into a separate string is what keeps content untouched on failure. A partial read is
    // therefore dropped here, whereas the 8-bit form hands back the bytes it got.
    if (!readFileAsString(path, bytes, maxBytes)) {
        return false;
    }
    KRStringW::fromUtf8(content, bytes);
    return true;
}

// Mode "w" empties the file as it is opened, so a write that fails later does not leave the old
// content behind.
bool KRDiskServer::writeFileFromString(KRStringC const& path, KRStringC const& content) {
    return writeWholeFile(path, "w", content);
}

bool KRDiskServer::writeFileFromString(KRStringW const& path, KRStringW const& content) {
    return writeWholeFile(utf8(path), "w", content.toUtf8());
}

bool KRDiskServer::writeFileFromString(KRStringW const& path, KRStringC const& content) {
    return writeWholeFile(utf8(path), "w", content);
}

bool KRDiskServer::addTextToFile(KRStringC const& path, KRStringC const& text) {
    return writeWholeFile(path, "a", text);
}

// A string literal or char pointer as second argument selects this overload, not the KRStringC
// one, so a percent sign in it is read as a format. Literal text must be passed as a KRStringC.
bool KRDiskServer::addTextToFile(KRStringC const& path, char const* format, ...) {
    if (!format) {
        return false;
    }
    KRStringC text;
    va_list args;
    va_start(args, format);
    text.printf_(format, args);
    va_end(args);
    // The formatted text goes to the KRStringC overload, so percent signs that came in through the
    // arguments are not formatted a second time.
    return addTextToFile(path, text);
}

// ---- Text lines and strings on an open stream ---------------------------------------

bool KRDiskServer::writeTextLine(FILE* file, KRStringC const& text, bool endLine) {
    if (!file) {
        return false;
    }
    if (!writeBytes(file, text.data(), text.size())) {
        return false;
    }
    return !endLine || std::fputc('\n', file) != EOF;
}

bool KRDiskServer::writeTextLine(FILE* file, KRStringW const& text, bool endLine) {
    if (!file) {
        return false;
    }
    // Code points in both builds, so that a file does not depend on the
    // build's wide element.
    const std::u32string codePoints = text.toCodePoints();
    // Each character takes four bytes: "ab" with a line end is written as 12 bytes.
    if (!writeBytes(file, codePoints.data(), codePoints.size() * sizeof(char32_t))) {
        return false;
    }
    // The line end is a full 32-bit unit as well; a single '\n' byte would shift every later
    // character for the wide readTextLine.
    const char32_t lineEnd = 10;
    return !endLine || writeBytes(file, &lineEnd, sizeof(lineEnd));
}

bool KRDiskServer::writeCString(FILE* file, KRStringC const& text) {
    if (!file) {
        return false;
    }
    // The added 1 takes in the terminator behind c_str(). A zero byte inside the text is written
    // too, and readCString will stop there: "a", NUL, "b" comes back as "a" and then "b".
    return writeBytes(file, text.c_str(), text.size() + 1);
}

bool KRDiskServer::readTextLine(FILE* file, KRStringC& line) {
    if (!file) {
        return false;
    }
    KRStringC collected;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
        // Drops '\r' anywhere in the line, not just before '\n': "a\rb\r\n" gives "ab".
        if (c != '\r') {
            collected.push_back(static_cast<char>(c));
        }
    }
    line.swap(collected);
    return true;
}

bool KRDiskServer::readTextLine(FILE* file, KRStringW& line) {
    if (!file) {
        return false;
    }
    std::u32string collected;
    char32_t c = 0;
    // Since 13 and 10 each end a line, a 13, 10 pair yields the line and then an empty one. One to
    // three leftover bytes at the end of the stream are consumed and discarded.
    while (std::fread(&c, 1, sizeof(c), file) == sizeof(c) && c != 10 && c != 13) {
        collected.push_back(c);
    }
    line = KRStringW::fromCodePoints(collected);
    return true;
}

bool KRDiskServer::readCString(FILE* file, KRStringC& text, KRArray<char>* work) {
    if (!file) {
        return false;
    }
    KRArray<char> local;
    // Binds to the caller's array when there is one, so its former content is lost at the clear
    // below.
    KRArray<char>& bytes = work ? *work : local;
    bytes.clear();
    if (bytes.capacity() < 20) {
        bytes.reserve(20);
    }
    for (int c = std::fgetc(file); c != EOF && c != 0; c = std::fgetc(file)) {
        bytes.push_back(static_cast<char>(c));
    }
    // The terminating zero is not stored in bytes, so the length has to be passed along.
    text.assign(bytes.data(), static_cast<size_t>(bytes.size()));
    return true;
}

// ---- Current folder -----------------------------------------------------------------

KRStringW KRDiskServer::getCurrentPathW() {
    // A current folder longer than the usual buffer is still read: the buffer
    // grows while getcwd answers that it is too small.
    for (size_t size = kCurrentPathBytes; size <= kCurrentPathMaxBytes; size *= 2) {
        std::vector<char> buffer(size);
        if (::getcwd(buffer.data(), buffer.size())) {
            return KRStringW(KRStringC(buffer.data()));
        }
        // Only ERANGE means the buffer was too small. Any other error, such as a current folder
        // that has been deleted, would come back at every size.
        if (errno != ERANGE) {
            break;
        }
    }
    return KRStringW();
}

KRStringC KRDiskServer::getCurrentPath() { return getCurrentPathW().toUtf8(); }

#if !LOFTAN_DESKTOP

bool KRDiskServer::setCurrentPath(KRStringC const&) { return false; }

bool KRDiskServer::setCurrentPath(KRStringW const&) { return false; }

#endif  // !LOFTAN_DESKTOP
