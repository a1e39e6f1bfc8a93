#pragma once

#include "framework/core/KRStringW.h"

#include <cstdio>
#include <functional>

class KRBinaryFile;

// Writes an output file by way of a temporary file in the target's folder,
// renamed over the target only once everything was written and closed: a
// write that fails or stops half-way never leaves a truncated file where the
// user's file was, and the user's file is replaced in one step.
//
// The temporary file is created exclusively under a fresh name (it never
// opens an existing file or follows a link planted in its place), and takes
// the permission bits of the file it replaces. The caller writes it, closes
// it, checks every write and the close, and hands the result to commit.
//
// Use:
//     KRAtomicFileWriter out(path);
//     if (!out.open(file)) return false;
//     bool ok = ...writes...;
//     ok = file.close() && ok;
//     return out.commit(ok);
class KRAtomicFileWriter {
public:
    explicit KRAtomicFileWriter(const KRStringW& target);
    KRAtomicFileWriter(const KRAtomicFileWriter&) = delete;
    KRAtomicFileWriter& operator=(const KRAtomicFileWriter&) = delete;
    // Removes the temporary file when it was not committed.
    ~KRAtomicFileWriter();

    // Creates the temporary file and opens it for writing. False, nothing
    // created, for an empty target, a target that is a folder, or a folder
    // that cannot be written.
    bool open(KRBinaryFile& file);
    // The same as a C stream, which the caller closes; null on failure.
    FILE* openStream();
    // With writeOk the temporary file replaces the target: true when it did.
    // Without, or when the replacement fails, the temporary file is removed,
    // the target is left as it was and the answer is false.
    bool commit(bool writeOk);

    // A check every commit asks last, just before the target is replaced
    // (null: none): its false leaves the target as it was, as a failed write
    // does. A run that is asked to stop while its output is written so
    // leaves no output. Process-wide; set while one run writes.
    static void setCommitCheck(std::function<bool()> check);

    const KRStringW& getTargetPath() const { return m_target; }
    // Empty until a temporary file was created.
    const KRStringW& getTemporaryPath() const { return m_temporary; }

private:
    bool targetIsFolder() const;
    // Opens fresh candidate names with openCandidate until one is created
    // (a name that exists is passed over).
    template <typename OpenCandidate>
    bool createTemporary(OpenCandidate openCandidate);
    KRStringW nextCandidate() const;
    void removeTemporary();

    KRStringW m_target;
    KRStringW m_temporary;
};
