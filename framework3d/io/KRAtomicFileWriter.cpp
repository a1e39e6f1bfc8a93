#include "framework3d/io/KRAtomicFileWriter.h"

#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringC.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exclusive creation ("x"): fails with EEXIST rather than open a file that
// is already there.
constexpr const char* kExclusiveWriteMode = "wbx";
constexpr int kMaxAttempts = 64;

std::string utf8(const KRStringW& path) { return path.toUtf8(); }

std::function<bool()>& commitCheck() {
    static std::function<bool()> check;
    return check;
}

}  // namespace

KRAtomicFileWriter::KRAtomicFileWriter(const KRStringW& target) : m_target(target) {}

KRAtomicFileWriter::~KRAtomicFileWriter() { removeTemporary(); }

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
    const KRStringC suffix = KRStringC::SPrintf(".%d-%llx-%llx.tmp", static_cast<int>(::getpid()), n, ticks);
    return m_target + KRStringW(suffix);
}

template <typename OpenCandidate>
bool KRAtomicFileWriter::createTemporary(OpenCandidate openCandidate) {
    removeTemporary();
    if (m_target.empty() || targetIsFolder()) {
        return false;
    }
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const KRStringW candidate = nextCandidate();
        if (openCandidate(candidate)) {
            m_temporary = candidate;
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool KRAtomicFileWriter::open(KRBinaryFile& file) {
    return createTemporary([&file](const KRStringW& candidate) { return file.open(candidate, kExclusiveWriteMode); });
}

FILE* KRAtomicFileWriter::openStream() {
    FILE* stream = nullptr;
    createTemporary([&stream](const KRStringW& candidate) {
        stream = KRDiskServer::fileOpen(candidate, KRStringC(kExclusiveWriteMode));
        return stream != nullptr;
    });
    return stream;
}

void KRAtomicFileWriter::setCommitCheck(std::function<bool()> check) { commitCheck() = std::move(check); }

bool KRAtomicFileWriter::commit(bool writeOk) {
    if (m_temporary.empty()) {
        return false;
    }
    if (!writeOk || (commitCheck() && !commitCheck()())) {
        removeTemporary();
        return false;
    }
    const std::string target = utf8(m_target);
    const std::string temporary = utf8(m_temporary);
    struct stat former {};
    if (::stat(target.c_str(), &former) == 0 && S_ISREG(former.st_mode)) {
        ::chmod(temporary.c_str(), former.st_mode & 07777);
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        removeTemporary();
        return false;
    }
    m_temporary.clear();
    return true;
}

void KRAtomicFileWriter::removeTemporary() {
    if (!m_temporary.empty()) {
        std::remove(utf8(m_temporary).c_str());
        m_temporary.clear();
    }
}
