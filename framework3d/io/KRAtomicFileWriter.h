#pragma once

#include "framework/core/KRStringC.h"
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
//
// Every failure keeps the system's reason (getFailure), so that the user is
// told why the file is not there ("No space left on device").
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
    // Closes the stream of openStream: true when writesOk and the close
    // succeeded, the answer to hand to commit. When not, the failure is the
    // system's error of the failed write (read at once, before the close).
    bool closeStream(FILE* stream, bool writesOk);
    // Two files that belong together (an OBJ file and its material file),
    // each written to its temporary file: with writeOk both replace their
    // targets, or, when the second cannot, the first target is put back as
    // it was. A failure leaves both targets as they were and no temporary
    // file; the failure is kept by the writer that failed.
    static bool commitPair(KRAtomicFileWriter& first, KRAtomicFileWriter& second, bool writeOk);

    // Why the last open or commit failed, as the system said it; empty
    // after a success.
    const KRStringC& getFailure() const { return m_failure; }

    // A check every commit asks last, just before the target is replaced
    // (null: none): its false leaves the target as it was, as a failed write
    // does. A run that is asked to stop while its output is written so
    // leaves no output. Process-wide; set while one run writes.
    static void setCommitCheck(std::function<bool()> check);
    // Opens the temporary file for openStream in place of the default (null:
    // the default), which must create it exclusively or fail with errno set.
    // Tests let the writes of one file fail as on a full disk.
    // Process-wide.
    static void setStreamOpener(std::function<FILE*(const KRStringW& temporary)> opener);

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
    // Whether the commit may go ahead: a whole write the commit check allows.
    bool mayCommit(bool writeOk);
    // Renames the temporary file over the target (taking its permission
    // bits); false, the temporary file removed, when it cannot.
    bool replaceTarget();
    // A hard link to the former target under a fresh name, to put it back
    // with; empty when there is no former target or no link can be made.
    KRStringW keepFormerTarget();
    void fail(int error);

    KRStringW m_target;
    KRStringW m_temporary;
    KRStringC m_failure;
};
