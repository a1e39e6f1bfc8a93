#include "LoftanTestEnv.h"
#include "framework/core/KRBinaryFile.h"
#include "framework3d/io/KRAtomicFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

class KRAtomicFileWriterTest : public LoftanTempEnvTest {
protected:
    // The target and whatever was written beside it.
    int filesNamedLikeTheTarget() const {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tempDir())) {
            n += entry.path().filename().string().rfind("out.bin", 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(KRAtomicFileWriterTest, CommittedWriteReplacesTheTargetAndKeepsItsPermissions) {
    const std::string target = writeTempFile("out.bin", "former content");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    KRAtomicFileWriter out(KRStringW(target.c_str()));
    KRBinaryFile file;
    ASSERT_TRUE(out.open(file));
    EXPECT_NE(out.getTemporaryPath(), KRStringW(target.c_str()));
    EXPECT_EQ(readFileBytes(target), "former content") << "the target is untouched while writing";
    ASSERT_TRUE(file.writeInt(0x30313233));
    ASSERT_TRUE(file.close());
    EXPECT_TRUE(out.commit(true));
    EXPECT_EQ(readFileBytes(target), "3210");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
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
        EXPECT_FALSE(out.commit(false));
    }
    {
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
        KRAtomicFileWriter::setCommitCheck([allowed] { return allowed; });
        KRAtomicFileWriter out(KRStringW(target.c_str()));
        FILE* stream = out.openStream();
        ASSERT_NE(stream, nullptr);
        std::fputs("whole", stream);
        std::fclose(stream);
        EXPECT_EQ(out.commit(true), allowed);
        KRAtomicFileWriter::setCommitCheck(nullptr);
        EXPECT_EQ(readFileBytes(target), allowed ? "whole" : "keep me");
        EXPECT_EQ(filesNamedLikeTheTarget(), 1);
    }
}

TEST_F(KRAtomicFileWriterTest, UnwritableTargetsAreRefusedBeforeAnythingIsWritten) {
    std::filesystem::create_directory(tempPath("folder"));
    for (const std::string& path : {tempPath("folder"), tempPath("missing/out.bin"), std::string()}) {
        KRAtomicFileWriter out(KRStringW(path.c_str()));
        KRBinaryFile file;
        EXPECT_FALSE(out.open(file)) << path;
        EXPECT_EQ(out.openStream(), nullptr) << path;
        EXPECT_FALSE(out.commit(true)) << path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(tempPath("folder")));
}

}  // namespace
