/*
 * Writes a file by way of a temporary one beside it, which is renamed over the target only when
 * everything succeeded, so the target keeps its former content until then. The order is open or
 * openStream, write, close, then commit with the outcome of the writes; closing comes first
 * because commit does not flush. m_temporary is empty whenever there is no pending file, and the
 * other methods rely on that. commitPair does the same for two files that belong together and
 * undoes the first when the second cannot be put in place. The commit check and the stream opener
 * are shared by all writers in the process.
 */
#include "framework3d/io/KRAtomicFileWriter.h"

#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRDiskServer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exclusive creation ("x"): fails with EEXIST rather than open a file that
// is already there.
constexpr const char* kExclusiveWriteMode = "wbx";
constexpr int kMaxAttempts = 64;

std::string utf8(const KRStringW& path) { return path.toUtf8(); }

// A static inside a function is built on first use, so a setter may run during the start-up of
// other static objects. The reference lets the setter assign to it.
std::function<bool()>& commitCheck() {
    static std::function<bool()> check;
    return check;
}

std::function<FILE*(const KRStringW&)>& streamOpener() {
    static std::function<FILE*(const KRStringW&)> opener;
    return opener;
}

FILE* openExclusively(const KRStringW& candidate) {
    if (streamOpener()) {
        return streamOpener()(candidate);
    }
    return KRDiskServer::fileOpen(candidate, KRStringC(kExclusiveWriteMode));
}

}  // namespace

KRAtomicFileWriter::KRAtomicFileWriter(const KRStringW& target) : m_target(target) {}

KRAtomicFileWriter::~KRAtomicFileWriter() { removeTemporary(); }

// An error of 0 means that no system reason is known and gives the general text.
void KRAtomicFileWriter::fail(int error) {
    m_failure = error != 0 ? KRStringC(std::strerror(error)) : KRStringC("the write failed");
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool KRAtomicFileWriter::targetIsFolder() const {
    struct stat info {};
    return ::stat(utf8(m_target).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

KRStringW KRAtomicFileWriter::nextCandidate() const {
    // Unique within the process by the counter, across processes by the pid
    // and the clock; exclusive creation settles any remaining clash.
    static std::atomic<unsigned long long> counter{0};
    const unsigned long long ticks =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long n = counter.fetch_add(1);
    // For the target out.bin, process 321, counter 10 and clock 255 this gives
    // out.bin.321-a-ff.tmp. Adding to the full path keeps the file in the target's folder, as
    // rename cannot cross file systems.
    const KRStringC suffix = KRStringC::SPrintf(".%d-%llx-%llx.tmp", static_cast<int>(::getpid()), n, ticks);
    return m_target + KRStringW(suffix);
}

template <typename OpenCandidate>
bool KRAtomicFileWriter::createTemporary(OpenCandidate openCandidate) {
    // Opening again drops the unfinished file and the failure text of an earlier attempt.
    removeTemporary();
    m_failure.clear();
    if (m_target.empty()) {
        m_failure = "the path is empty";
        return false;
    }
    // Refused at the start, because the final rename could not put a file over a folder and the
    // writing would be wasted.
    if (targetIsFolder()) {
        fail(EISDIR);
        return false;
    }
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const KRStringW candidate = nextCandidate();
        // Cleared so that an EEXIST left by an earlier call is not taken for a name clash. Only a
        // real clash leads to another name; other errors end the loop at once.
        errno = 0;
        if (openCandidate(candidate)) {
            m_temporary = candidate;
            return true;
        }
        if (errno != EEXIST) {
            fail(errno);
            return false;
        }
    }
    fail(EEXIST);
    return false;
}

bool KRAtomicFileWriter::open(KRBinaryFile& file) {
    return createTemporary([&file](const KRStringW& candidate) { return file.open(candidate, kExclusiveWriteMode); });
}

FILE* KRAtomicFileWriter::openStream() {
    FILE* stream = nullptr;
    // The result can be ignored because the stream carries it: it stays null when the target is
    // refused or no candidate opens.
    createTemporary([&stream](const KRStringW& candidate) {
        stream = openExclusively(candidate);
        return stream != nullptr;
    });
    return stream;
}

void KRAtomicFileWriter::setCommitCheck(std::function<bool()> check) { commitCheck() = std::move(check); }

void KRAtomicFileWriter::setStreamOpener(std::function<FILE*(const KRStringW&)> opener) {
    streamOpener() = std::move(opener);
}

// When this refuses, the temporary file is gone. The commit check is asked only after a good
// write, and an earlier, more exact failure text is kept over the general one.
bool KRAtomicFileWriter::mayCommit(bool writeOk) {
    if (m_temporary.empty()) {
        return false;
    }
    if (!writeOk) {
        if (m_failure.empty()) {
            fail(0);
        }
    } else if (commitCheck() && !commitCheck()()) {
        m_failure = "the run was asked to stop";
    } else {
        return true;
    }
    removeTemporary();
    return false;
}

bool KRAtomicFileWriter::replaceTarget() {
    const std::string target = utf8(m_target);
    const std::string temporary = utf8(m_temporary);
    struct stat former {};
    // The renamed file would otherwise bring its own permissions along. The mask drops the file
    // type: 0100644 becomes 0644. This has to come before the rename, while the former file can
    // still be read.
    if (::stat(target.c_str(), &former) == 0 && S_ISREG(former.st_mode)) {
        ::chmod(temporary.c_str(), former.st_mode & 07777);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        // The error is recorded first because removing the file may change errno.
        fail(errno);
        removeTemporary();
        return false;
    }
    // The name no longer exists after the rename; clearing it leaves the destructor nothing to
    // remove.
    m_temporary.clear();
    return true;
}

bool KRAtomicFileWriter::commit(bool writeOk) {
    if (!mayCommit(writeOk)) {
        return false;
    }
    return replaceTarget();
}

// Closes the stream in either case, so the caller must not use it again. After a failed write it
// should be called at once, while errno still holds that error.
bool KRAtomicFileWriter::closeStream(FILE* stream, bool writesOk) {
    if (!writesOk) {
        fail(errno);
    }
    errno = 0;
    // The close writes out buffered data, so a full disk may show only here. A failure of an
    // earlier write keeps its own text.
    if (std::fclose(stream) != 0 && writesOk) {
        fail(errno);
        return false;
    }
    return writesOk;
}

// Gives the former file a second name by a hard link, without copying, so its content outlives the
// rename over the target. An empty result means nothing was kept: no regular file there, or no
// link could be made.
KRStringW KRAtomicFileWriter::keepFormerTarget() {
    const std::string target = utf8(m_target);
    struct stat former {};
    if (::lstat(target.c_str(), &former) != 0 || !S_ISREG(former.st_mode)) {
        return KRStringW();
    }
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const KRStringW candidate = nextCandidate();
        if (::link(target.c_str(), utf8(candidate).c_str()) == 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            return KRStringW();
        }
    }
    return KRStringW();
}

bool KRAtomicFileWriter::commitPair(KRAtomicFileWriter& first, KRAtomicFileWriter& second, bool writeOk) {
    // The failure of a write is the failed writer's own: the other one, whole,
    // is only dropped with it.
    if (!writeOk || first.m_temporary.empty() || second.m_temporary.empty() || !first.mayCommit(true)) {
        first.removeTemporary();
        second.removeTemporary();
        return false;
    }
    // Read before the first rename, after which a file is there either way. It tells a path that
    // had no file from one whose file could not be kept; only the former allows the new file to be
    // removed again.
    const bool hadFormer = KRDiskServer::fileExists(first.m_target);
    const KRStringW kept = first.keepFormerTarget();
    // A failed replaceTarget has already dropped its own temporary file, so only the partner's and
    // the extra link remain to be removed.
    if (!first.replaceTarget()) {
        second.removeTemporary();
        if (!kept.empty()) {
            std::remove(utf8(kept).c_str());
        }
        return false;
    }
    if (second.replaceTarget()) {
        if (!kept.empty()) {
            std::remove(utf8(kept).c_str());
        }
        return true;
    }
    // The first file must not stay without its partner: the former one goes
    // back, or, when there was none, the new one goes.
    if (!kept.empty()) {
        // The rename restores the former file and uses up its extra name in one step.
        std::rename(utf8(kept).c_str(), utf8(first.m_target).c_str());
    } else if (!hadFormer) {
        std::remove(utf8(first.m_target).c_str());
    }
    return false;
}

// Does nothing once the name is cleared, so it can be called repeatedly and from the destructor.
void KRAtomicFileWriter::removeTemporary() {
    if (!m_temporary.empty()) {
        std::remove(utf8(m_temporary).c_str());
        m_temporary.clear();
    }
}
