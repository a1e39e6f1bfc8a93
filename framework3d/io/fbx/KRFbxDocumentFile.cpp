#include "framework3d/io/fbx/KRFbxDocumentFile.h"

#include "framework/core/KRLargeBlockHint.h"
#include "framework/core/KRParallelServer.h"
#include "framework/core/KRStringC.h"
#include "framework3d/io/KRAtomicFileWriter.h"
#include "framework3d/io/KRInputFileServer.h"
#include "framework3d/io/fbx/KRFbxAsciiReader.h"
#include "framework3d/io/fbx/KRFbxAsciiWriter.h"
#include "framework3d/io/fbx/KRFbxBinaryReader.h"
#include "framework3d/io/fbx/KRFbxBinaryWriter.h"
#include "framework3d/io/fbx/KRFbxDocument.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// The bytes of the file's start that tell its form.
constexpr size_t kFormBytes = 4096;

// Why the first bytes are no FBX file; empty when they may be one. A binary
// file whose bytes a text conversion changed (NUL bytes made spaces, line
// ends rewritten) keeps its name but not its header; a file with a NUL byte
// and no binary magic is not text, so not the ASCII form either.
std::string whyNotFbx(const char* data, size_t size) {
    if (KRFbxBinaryReader::hasBinaryMagic(data, size)) {
        return std::string();
    }
    static const char kBinaryName[] = "Kaydara FBX Binary";
    if (size >= sizeof kBinaryName - 1 && std::memcmp(data, kBinaryName, sizeof kBinaryName - 1) == 0) {
        return "binary FBX: the header after \"Kaydara FBX Binary\" is damaged (its NUL bytes were changed, as a "
               "text conversion does)";
    }
    const void* nul = std::memchr(data, '\0', std::min(size, kFormBytes));
    if (nul != nullptr) {
        return KRStringC::SPrintf(
            "it is no FBX file: it has no binary FBX header and byte %zu is a NUL byte, so it "
            "is not the text form either",
            static_cast<size_t>(static_cast<const char*>(nul) - data));
    }
    return std::string();
}

// The file's size, the stream left at its start; negative when it cannot
// be told.
long fileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long size = std::ftell(file);
    return size >= 0 && std::fseek(file, 0, SEEK_SET) == 0 ? size : -1;
}

// Reads bytes [from, to) of the file, the stream at from.
bool readInto(FILE* file, char* bytes, size_t from, size_t to) {
    return from == to || std::fread(bytes + from, 1, to - from, file) == to - from;
}

// Below this many bytes a thread costs more than its share of the copy.
constexpr size_t kBytesPerReader = size_t{1} << 20;

// Reads bytes [from, to) of the file in pieces that the team reads side by
// side, each at its own offset: a large file is mostly in the system's
// cache, and the copy out of it, with the first touch of every page of the
// fresh buffer, would otherwise be a pass the calling thread makes alone.
bool readOnTeam(FILE* file, char* bytes, size_t from, size_t to) {
    const int fd = ::fileno(file);
    const long long pieces = static_cast<long long>((to - from + kBytesPerReader - 1) / kBytesPerReader);
    std::atomic<bool> failed{false};
    const int threads = KRParallelServer::threadCountFor(static_cast<long long>(to - from), kBytesPerReader);
    KRParallelServer::forEach(pieces, threads, [&](long long piece, int) {
        size_t at = from + static_cast<size_t>(piece) * kBytesPerReader;
        const size_t end = std::min(to, at + kBytesPerReader);
        while (at < end && !failed.load()) {
            const ssize_t got = ::pread(fd, bytes + at, end - at, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // A file cut short since its size was taken reads as unreadable.
            if (got <= 0) {
                failed.store(true);
                return;
            }
            at += static_cast<size_t>(got);
        }
    });
    return !failed.load();
}

}  // namespace

bool KRFbxDocumentFile::readBytes(const char* data, size_t size, KRFbxDocument& document, std::string& message) {
    message = whyNotFbx(data, size);
    if (!message.empty()) {
        return false;
    }
    if (KRFbxBinaryReader::hasBinaryMagic(data, size)) {
        return KRFbxBinaryReader().read(data, size, document, message);
    }
    return KRFbxAsciiReader().read(data, size, document, message);
}

// The form is checked on the first bytes before the rest is read, so that a
// large file that is no FBX (a disk image, a sparse file of zeros) is refused
// at once.
bool KRFbxDocumentFile::read(const KRStringW& path, KRFbxDocument& document, std::string& message) {
    const KRStringC shown = path.toUtf8();
    KRStringC whyNot;
    FILE* file = KRInputFileServer::openRegularFile(path, whyNot);
    if (!file) {
        message = KRStringC::SPrintf("FBX file \"%s\" refused: it %s", shown.c_str(), whyNot.c_str());
        return false;
    }
    // The head alone first: nothing as large as the file is allocated for a
    // file that is no FBX.
    const long size = fileSize(file);
    if (size == 0) {
        std::fclose(file);
        message = KRStringC::SPrintf("FBX file \"%s\" refused: the file is empty", shown.c_str());
        return false;
    }
    const size_t total = size > 0 ? static_cast<size_t>(size) : 0;
    const size_t head = std::min(total, kFormBytes);
    // The buffers are not zeroed first: the file's bytes fill them whole,
    // and zeroing a file's worth of fresh memory is a pass over it as long
    // as the read's own copy.
    std::unique_ptr<char[]> bytes(new char[std::max<size_t>(head, 1)]);
    bool read = size >= 0 && readInto(file, bytes.get(), 0, head);
    std::string why = read ? whyNotFbx(bytes.get(), head) : std::string();
    if (read && why.empty() && total > head) {
        std::unique_ptr<char[]> whole(new char[total]);
        KRLargeBlockHint::adviseHugePages(whole.get(), total);
        std::memcpy(whole.get(), bytes.get(), head);
        bytes = std::move(whole);
        read = readOnTeam(file, bytes.get(), head, total);
    }
    std::fclose(file);
    if (!read) {
        message = KRStringC::SPrintf("FBX file \"%s\" refused: it cannot be read", shown.c_str());
        return false;
    }
    if (why.empty() && readBytes(bytes.get(), total, document, why)) {
        return true;
    }
    message = KRStringC::SPrintf("FBX file \"%s\" refused: %s", shown.c_str(), why.c_str());
    return false;
}

bool KRFbxDocumentFile::encode(const KRFbxDocument& document, std::string& out, std::string& message) {
    if (document.isBinary()) {
        return KRFbxBinaryWriter().write(document, out, message);
    }
    KRFbxAsciiWriter().write(document, out);
    return true;
}

bool KRFbxDocumentFile::write(const KRStringW& path, const KRFbxDocument& document, std::string& message) {
    std::string bytes;
    if (!encode(document, bytes, message)) {
        return false;
    }
    KRAtomicFileWriter writer(path);
    FILE* file = writer.openStream();
    bool ok = file != nullptr;
    if (ok) {
        ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        ok = writer.closeStream(file, ok);
    }
    if (!writer.commit(ok)) {
        message = KRStringC::SPrintf("cannot write \"%s\": %s", path.toUtf8().c_str(), writer.getFailure().c_str());
        return false;
    }
    return true;
}
