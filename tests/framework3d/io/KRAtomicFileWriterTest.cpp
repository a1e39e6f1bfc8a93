/*
 * Checks that a file is replaced as a whole or left alone, with real files in a temporary folder.
 * A writer opens a temporary file through open() or openStream(), the test fills and closes it,
 * and commit() puts it in the target's place or drops it. The outcome is judged from the folder:
 * the target's bytes and the names left there. The commit check is static and shared by all
 * writers, so a test that sets it has to clear it again.
 */
#include "KRTestFullDisk.h"
#include "LoftanTestEnv.h"
#include "framework/core/KRBinaryFile.h"
#include "framework3d/io/KRAtomicFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Tests here use the target name "out.bin" where they count files, since the helper below looks
// for that name.
class KRAtomicFileWriterTest : public LoftanTempEnvTest {
protected:
    // The target and whatever was written beside it.
    int filesNamedLikeTheTarget() const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tempDir())) {
            // rfind() with position 0 tests whether the name begins with "out.bin", so a temporary
            // file whose name extends the target's is counted too. A result of 1 means the target
            // alone.
            n += entry.path().filename().string().rfind("out.bin", 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(KRAtomicFileWriterTest, CommittedWriteReplacesTheTargetAndKeepsItsPermissions) {
    const std::string target = writeTempFile("out.bin", "former content");
    // Differs from the modes new files usually get, such as 0644, so a replacement with default
    // permissions would be noticed.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    KRAtomicFileWriter out(KRStringW(target.c_str()));
    KRBinaryFile file;
    ASSERT_TRUE(out.open(file));
    EXPECT_NE(out.getTemporaryPath(), KRStringW(target.c_str()));
    EXPECT_EQ(readFileBytes(target), "former content") << "the target is untouched while writing";
    // Written with the low byte first: 0x33, 0x32, 0x31, 0x30, which read as the text "3210".
    ASSERT_TRUE(file.writeInt(0x30313233));
    // Closed before the commit, so that buffered bytes are in the temporary file when it takes the
    // target's place.
    ASSERT_TRUE(file.close());
    EXPECT_TRUE(out.commit(true));
    EXPECT_EQ(readFileBytes(target), "3210");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the bits for the file type and keeps only the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(filesNamedLikeTheTarget(), 1) << "no temporary file left";
}

TEST_F(KRAtomicFileWriterTest, FailedOrAbandonedWriteLeavesTheTargetAsItWas) {
    const std::string target = writeTempFile("out.bin", "keep me");
    {
        KRAtomicFileWriter out(KRStringW(target.c_str()));
        KRBinaryFile file;
        ASSERT_TRUE(out.open(file));
        file.writeInt(1);
        file.close();
        // Passing false reports that the writing failed: the temporary file is dropped and the
        // commit itself counts as failed.
        EXPECT_FALSE(out.commit(false));
    }
    {
        // Never committed: leaving this block destroys the writer, and that has to remove the
        // half-written file.
        KRAtomicFileWriter out(KRStringW(target.c_str()));
        FILE* stream = out.openStream();
        ASSERT_NE(stream, nullptr);
        std::fputs("half", stream);
        std::fclose(stream);
    }
    EXPECT_EQ(readFileBytes(target), "keep me");
    EXPECT_EQ(filesNamedLikeTheTarget(), 1);

    // A whole write that the commit check refuses at the last moment (a run
    // asked to stop) is dropped as well; once the check is gone commits go
    // through again.
    for (const bool allowed : {false, true}) {
        // The refusing round comes first. In the other order the target would already hold the new
        // content, and a refused commit could not be told from a successful one.
        KRAtomicFileWriter::setCommitCheck([allowed] { return allowed; });
        KRAtomicFileWriter out(KRStringW(target.c_str()));
        FILE* stream = out.openStream();
        ASSERT_NE(stream, nullptr);
        std::fputs("whole", stream);
        std::fclose(stream);
        EXPECT_EQ(out.commit(true), allowed);
        // Cleared in each round, because the check would otherwise apply to every later writer of
        // the program.
        KRAtomicFileWriter::setCommitCheck(nullptr);
        EXPECT_EQ(readFileBytes(target), allowed ? "whole" : "keep me");
        EXPECT_EQ(filesNamedLikeTheTarget(), 1);
    }
}

TEST_F(KRAtomicFileWriterTest, UnwritableTargetsAreRefusedBeforeAnythingIsWritten) {
    std::filesystem::create_directory(tempPath("folder"));
    writeTempFile("plain", "a file");
    struct Case {
        std::string path;
        const char* failure;
    };
    // The first three reasons are the system's own texts for a failed file operation; the last is
    // the writer's, as an empty path is refused with a message of its own.
    const Case cases[] = {{tempPath("folder"), "Is a directory"},
                          {tempPath("missing/out.bin"), "No such file or directory"},
                          {tempPath("plain/out.bin"), "Not a directory"},
                          {std::string(), "the path is empty"}};
    for (const Case& c : cases) {
        KRAtomicFileWriter out(KRStringW(c.path.c_str()));
        KRBinaryFile file;
        EXPECT_FALSE(out.open(file)) << c.path;
        EXPECT_EQ(out.getFailure(), c.failure) << c.path;
        // A second try through the other way of opening must fail for the same reason, not with a
        // leftover or emptied message.
        EXPECT_EQ(out.openStream(), nullptr) << c.path;
        EXPECT_EQ(out.getFailure(), c.failure) << c.path;
        // Even when the caller reports success there is nothing to put in place, so the commit
        // fails.
        EXPECT_FALSE(out.commit(true)) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(tempPath("folder")));
}

// A write to a full disk fails with the system's reason, and the former
// file stays.
TEST_F(KRAtomicFileWriterTest, AFailedWriteKeepsTheSystemsReason) {
    const std::string target = writeTempFile("out.bin", "former content");
    KRTestFullDisk full("out.bin");
    KRAtomicFileWriter out(KRStringW(target.c_str()));
    FILE* stream = out.openStream();
    ASSERT_NE(stream, nullptr);
    // 65536 bytes, more than the usual buffer of a stream, so that data is likely to reach the
    // disk during the write already.
    const std::string bytes(1 << 16, 'x');
    // The error may show here or only when the buffer is flushed on closing, so the result is
    // handed on to closeStream(), which reports both.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    EXPECT_FALSE(out.closeStream(stream, written));
    EXPECT_FALSE(out.commit(false));
    // Read after the commit, since dropping the temporary file must not overwrite the reason of
    // the first failure.
    EXPECT_EQ(out.getFailure(), "No space left on device");
    EXPECT_EQ(readFileBytes(target), "former content");
    EXPECT_EQ(filesNamedLikeTheTarget(), 1);
}

// Two files written as one: both replace their targets, or neither does,
// whichever fails (a write of either, or the replacement of the second,
// after the first was replaced), with or without former files.
TEST_F(KRAtomicFileWriterTest, APairReplacesBothTargetsOrNeither) {
    enum class Failure { kNone, kFirstWrite, kSecondWrite, kSecondReplacement };
    struct Case {
        Failure failure;
        bool former;
    };
    const Case cases[] = {{Failure::kNone, true},
                          {Failure::kNone, false},
                          {Failure::kFirstWrite, true},
                          {Failure::kSecondWrite, true},
                          {Failure::kSecondWrite, false},
                          {Failure::kSecondReplacement, true},
                          {Failure::kSecondReplacement, false}};
    for (const Case& c : cases) {
        // Each case starts with an empty folder, because the names found at the end are compared
        // as a whole.
        std::filesystem::remove_all(tempPath("pair"));
        std::filesystem::create_directory(tempPath("pair"));
        const std::string first = tempPath("pair/out.mtl");
        const std::string second = tempPath("pair/out.obj");
        if (c.former) {
            writeTempFile("pair/out.mtl", "former mtl");
            writeTempFile("pair/out.obj", "former obj");
        }
        KRAtomicFileWriter firstFile(KRStringW(first.c_str()));
        KRAtomicFileWriter secondFile(KRStringW(second.c_str()));
        bool ok = true;
        for (KRAtomicFileWriter* file : {&firstFile, &secondFile}) {
            FILE* stream = file->openStream();
            ASSERT_NE(stream, nullptr);
            std::fputs(file == &firstFile ? "new mtl" : "new obj", stream);
            const bool fails = (file == &firstFile && c.failure == Failure::kFirstWrite) ||
                               (file == &secondFile && c.failure == Failure::kSecondWrite);
            // The call stands before "&& ok" so that the second stream is closed even when the
            // first one failed.
            ok = file->closeStream(stream, !fails) && ok;
        }
        if (c.failure == Failure::kSecondReplacement) {
            // A folder holding a file cannot be replaced by a file.
            std::filesystem::remove(second);
            std::filesystem::create_directory(second);
            writeTempFile("pair/out.obj/inside", "");
        }
        // Both temporary files are complete or marked as failed by now. For the blocked second
        // target, the first one has already been replaced when the failure appears and must be put
        // back.
        const bool committed = KRAtomicFileWriter::commitPair(firstFile, secondFile, ok);
        EXPECT_EQ(committed, c.failure == Failure::kNone);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tempPath("pair"))) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        if (c.failure == Failure::kNone) {
            EXPECT_EQ(readFileBytes(first), "new mtl");
            EXPECT_EQ(readFileBytes(second), "new obj");
        } else if (c.failure == Failure::kSecondReplacement) {
            // The first target is back as it was (gone when there was none);
            // the folder in the second's place stays.
            EXPECT_EQ(names, c.former ? (std::vector<std::string>{"out.mtl", "out.obj"})
                                      : (std::vector<std::string>{"out.obj"}));
            if (c.former) {
                EXPECT_EQ(readFileBytes(first), "former mtl");
            }
            // The reason is found at the writer whose replacement failed.
            EXPECT_FALSE(secondFile.getFailure().empty());
        } else {
            // Comparing all the names also reveals a temporary file left behind; without former
            // files the folder must be empty again.
            EXPECT_EQ(names, c.former ? (std::vector<std::string>{"out.mtl", "out.obj"}) : std::vector<std::string>());
            if (c.former) {
                EXPECT_EQ(readFileBytes(first), "former mtl");
                EXPECT_EQ(readFileBytes(second), "former obj");
            }
        }
    }
}

}  // namespace
