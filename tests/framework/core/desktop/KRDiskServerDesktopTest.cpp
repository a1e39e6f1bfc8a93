// The desktop build's disk operations that answer differently from the
// engine's, and the file records of wide text, which both builds share.

#include "LoftanTestEnv.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRDiskServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Every path in these tests lies under the base class's temporary folder.
class KRDiskServerDesktop : public LoftanTempEnvTest {
protected:
    // The name is decoded from 8-bit text, and that decoding ends at a zero byte. A test that
    // wants a zero inside a path therefore has to append it to the result.
    KRStringW widePath(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }
};

TEST_F(KRDiskServerDesktop, FolderExistsOnlyForFolders) {
    writeTempFile("file.txt", "x");
    ASSERT_EQ(::mkdir(tempPath("sub").c_str(), 0755), 0);
    EXPECT_TRUE(KRDiskServer::folderExists(widePath("sub")));
    EXPECT_FALSE(KRDiskServer::folderExists(widePath("file.txt")));
    EXPECT_FALSE(KRDiskServer::folderExists(widePath("missing")));
    // The empty path is the current folder.
    EXPECT_TRUE(KRDiskServer::folderExists(KRStringW()));
    // The 8-bit overload is a separate entry point, so it has to tell a folder from a file as
    // well.
    EXPECT_TRUE(KRDiskServer::folderExists(KRStringC(tempPath("sub"))));
    EXPECT_FALSE(KRDiskServer::folderExists(KRStringC(tempPath("file.txt"))));
}

TEST_F(KRDiskServerDesktop, CopyFileNeverOverwrites) {
    const std::string source = writeTempFile("source.bin", "new content");
    const std::string target = writeTempFile("target.bin", "old");
    // The target exists, so the copy must fail before it touches either file. Both are read back,
    // because a false result alone would not show that the target kept its old bytes.
    EXPECT_FALSE(KRDiskServer::copyFile(widePath("source.bin"), widePath("target.bin")));
    EXPECT_EQ(readFileBytes(target), "old");
    EXPECT_EQ(readFileBytes(source), "new content");
    // A file copied onto itself meets the same rule: its target already exists.
    EXPECT_FALSE(KRDiskServer::copyFile(widePath("source.bin"), widePath("source.bin")));
    // A missing source must fail without leaving an empty target behind, which the next check
    // confirms.
    EXPECT_FALSE(KRDiskServer::copyFile(widePath("missing"), widePath("copy.bin")));
    EXPECT_FALSE(KRDiskServer::fileExists(widePath("copy.bin")));
}

TEST_F(KRDiskServerDesktop, CopyFileKeepsContentAndPermissions) {
    // The count of 15 is ten bytes up to the newline, the zero and the four of "tail". Without it
    // the string would end at the zero, and a copy that stopped there would go unnoticed.
    const std::string source = writeTempFile("script.sh", std::string("#!/bin/sh\n\0tail", 15));
    // The mode is set explicitly because the one a new file gets depends on the process's umask.
    ASSERT_EQ(::chmod(source.c_str(), 0750), 0);
    ASSERT_TRUE(KRDiskServer::copyFile(widePath("script.sh"), widePath("copy.sh")));
    EXPECT_EQ(readFileBytes(tempPath("copy.sh")), readFileBytes(source));
    struct stat info;
    ASSERT_EQ(::stat(tempPath("copy.sh").c_str(), &info), 0);
    // st_mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    ASSERT_TRUE(KRDiskServer::copyFile(KRStringC(source), KRStringC(tempPath("copy2.sh"))));
    EXPECT_EQ(readFileBytes(tempPath("copy2.sh")), readFileBytes(source));
}

TEST_F(KRDiskServerDesktop, SetCurrentPathChangesTheWorkingFolder) {
    ASSERT_EQ(::mkdir(tempPath("work").c_str(), 0755), 0);
    ASSERT_TRUE(KRDiskServer::setCurrentPath(widePath("work")));
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof(buffer)), nullptr);
    // getcwd gives an absolute path with symbolic links resolved, so this equality needs the
    // temporary folder's path to be in that form.
    EXPECT_EQ(std::string(buffer), tempPath("work"));
    // A failed change must leave the process in the folder set before, not in some default one.
    EXPECT_FALSE(KRDiskServer::setCurrentPath(widePath("missing")));
    ASSERT_NE(::getcwd(buffer, sizeof(buffer)), nullptr);
    EXPECT_EQ(std::string(buffer), tempPath("work"));
}

// A zero element would make the system read a shorter path: another file
// than the caller named.
TEST_F(KRDiskServerDesktop, PathsHoldingAZeroAreRefused) {
    writeTempFile("a", "x");
    ASSERT_EQ(::mkdir(tempPath("d").c_str(), 0755), 0);
    KRStringW folder = widePath("d");
    folder.push_back(0);
    // The part before the zero names a folder that exists, so a call that cut the path there would
    // succeed.
    folder.append(KRStringW(L"/x"));
    EXPECT_FALSE(KRDiskServer::folderExists(folder));
    EXPECT_FALSE(KRDiskServer::setCurrentPath(folder));
    // The count of 3 covers the zero, the slash and the x.
    const KRStringC eightBit(tempPath("d") + std::string("\0/x", 3));
    EXPECT_FALSE(KRDiskServer::folderExists(eightBit));
    KRStringW target = widePath("b");
    target.push_back(0);
    EXPECT_FALSE(KRDiskServer::copyFile(widePath("a"), target));
    // A path cut at its zero would have created "b".
    EXPECT_FALSE(KRDiskServer::fileExists(widePath("b")));
}

// The records of wide text hold code points, as the engine's build writes
// them, so each build reads the other's files.
TEST_F(KRDiskServerDesktop, WideTextRecordsAreCodePoints) {
    // Three code points but four UTF-16 units, since the last one takes a surrogate pair. A record
    // that counted units would store 4.
    const KRStringW text(L"a\u00E9\U0001F600");
    {
        // The inner block ends the writer's life before the bytes are read back.
        KRBinaryFile file;
        ASSERT_TRUE(file.open(widePath("w.bin"), "wb"));
        file.setStringWMode(2);
        ASSERT_TRUE(file.writeStringW(text));
        ASSERT_TRUE(file.close());
    }
    const std::string stored = readFileBytes(tempPath("w.bin"));
    const int count = 3;
    const char32_t codePoints[] = {U'a', U'\u00E9', U'\U0001F600'};
    // The expected record is the count as an int, then one 32-bit value for each code point, all
    // in the machine's own byte order.
    std::string expected(reinterpret_cast<const char*>(&count), sizeof(count));
    expected.append(reinterpret_cast<const char*>(codePoints), sizeof(codePoints));
    EXPECT_EQ(stored, expected);
    KRBinaryFile file;
    ASSERT_TRUE(file.open(widePath("w.bin"), "rb"));
    file.setStringWMode(2);
    KRStringW read;
    ASSERT_TRUE(file.readStringW(read));
    EXPECT_EQ(read, text);

    FILE* lines = KRDiskServer::fileOpen(widePath("lines.bin"), KRStringC("wb"));
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(KRDiskServer::writeTextLine(lines, text, true));
    std::fclose(lines);
    // A text line carries no count: it is the code points followed by a newline of the same width.
    const char32_t lineUnits[] = {U'a', U'\u00E9', U'\U0001F600', U'\n'};
    EXPECT_EQ(readFileBytes(tempPath("lines.bin")),
              std::string(reinterpret_cast<const char*>(lineUnits), sizeof(lineUnits)));
    lines = KRDiskServer::fileOpen(widePath("lines.bin"), KRStringC("rb"));
    ASSERT_NE(lines, nullptr);
    KRStringW line;
    ASSERT_TRUE(KRDiskServer::readTextLine(lines, line));
    std::fclose(lines);
    // The newline ends the line but is not part of the text handed back.
    EXPECT_EQ(line, text);
}

}  // namespace
