/*
 * Checks KRDiskServer's static file calls against a real temporary folder, comparing their results
 * with what stat, stdio and plain byte reads see. Tests prepare files with the base fixture's
 * helpers, call the narrow or the wide overload, then look at the return value and at the disk.
 * Many failure cases also assert that nothing was created, changed or lost. In the stream tests
 * the test itself opens and closes the FILE, and the calls under test work on it in between.
 */
#include "framework/core/KRDiskServer.h"

#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class KRDiskServerTest : public LoftanTempEnvTest {
protected:
    KRStringC pathC(const std::string& name) const { return KRStringC(tempPath(name)); }
    KRStringW pathW(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }

    // Asks stat directly instead of KRDiskServer, so a wrong answer from the class under test
    // cannot hide itself. It is true for folders as well as files.
    bool exists(const std::string& name) const {
        struct stat info;
        return ::stat(tempPath(name).c_str(), &info) == 0;
    }

    // Bytes an open-stream operation writes, read back after the stream is
    // closed.
    template <typename Write>
    std::string bytesWrittenBy(Write write) const {
        const std::string path = tempPath("stream.bin");
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        write(file);
        std::fclose(file);
        return readFileBytes(path);
    }

    // The caller owns the returned stream and must fclose it.
    FILE* openForReading(const std::string& name, const std::string& bytes) const {
        return std::fopen(writeTempFile(name, bytes).c_str(), "rb");
    }
};

}  // namespace

TEST_F(KRDiskServerTest, fileOpenAndFileReadRefuseWhatIsNotThere) {
    EXPECT_EQ(KRDiskServer::fileOpen(KRStringW(), "rb"), KRDiskServer::s_invalidFile);
    EXPECT_EQ(KRDiskServer::fileOpen(pathW("missing"), "rb"), KRDiskServer::s_invalidFile);
    char buffer[4];
    EXPECT_EQ(KRDiskServer::fileRead(nullptr, buffer, sizeof buffer), 0u);

    writeTempFile("f.txt", "abcdef");
    FILE* file = KRDiskServer::fileOpen(pathW("f.txt"), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(KRDiskServer::fileRead(file, buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(KRDiskServer::fileRead(file, buffer, sizeof buffer), 2u);
    std::fclose(file);
}

TEST_F(KRDiskServerTest, pathsReachTheFileSystemAsUtf8) {
    const KRStringW name(L"\u00e9t\u00e9 \u20ac.txt");
    // Appending to pathW("") keeps the name wide until the call, so the conversion to UTF-8
    // happens inside KRDiskServer. U+00E9 must arrive on disk as C3 A9 and U+20AC as E2 82 AC.
    ASSERT_TRUE(KRDiskServer::writeFileFromString(pathW("") + name, KRStringC("x")));
    EXPECT_TRUE(exists("\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt"));
    EXPECT_TRUE(KRDiskServer::fileExists(pathW("") + name));
}

TEST_F(KRDiskServerTest, pathsWithANulCharacterAreRefused) {
    writeTempFile("a", "content");
    // The explicit length keeps the NUL, giving a path that ends in a, NUL, b. Read as a C string
    // it would stop at the NUL and name the existing file a, so that file must survive both the
    // delete and the write.
    const KRStringC withNul = pathC("a") + KRStringC("\0b", 2);
    EXPECT_FALSE(KRDiskServer::fileExists(withNul));
    EXPECT_FALSE(KRDiskServer::deleteFile(withNul));
    EXPECT_TRUE(exists("a"));
    EXPECT_FALSE(KRDiskServer::writeFileFromString(withNul, KRStringC("x")));
    EXPECT_EQ(readFileBytes(tempPath("a")), "content");
}

TEST_F(KRDiskServerTest, existenceTestsAcceptFilesAndFolders) {
    writeTempFile("file", "x");
    ASSERT_EQ(::mkdir(tempPath("folder").c_str(), 0777), 0);
    // Both calls answer true for both kinds, so neither can tell a file from a folder.
    for (const char* name : {"file", "folder"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(KRDiskServer::fileExists(pathC(name)));
        EXPECT_TRUE(KRDiskServer::folderExists(pathC(name)));
        EXPECT_TRUE(KRDiskServer::fileExists(pathW(name)));
        EXPECT_TRUE(KRDiskServer::folderExists(pathW(name)));
    }
    EXPECT_FALSE(KRDiskServer::fileExists(pathC("missing")));
    EXPECT_FALSE(KRDiskServer::folderExists(pathW("missing")));
    EXPECT_FALSE(KRDiskServer::fileExists(KRStringC()));
}

TEST_F(KRDiskServerTest, deleteFileReportsWhetherAFileWasRemoved) {
    writeTempFile("a", "x");
    EXPECT_TRUE(KRDiskServer::deleteFile(pathC("a")));
    EXPECT_FALSE(exists("a"));
    EXPECT_FALSE(KRDiskServer::deleteFile(pathC("a")));
    EXPECT_FALSE(KRDiskServer::deleteFile(KRStringC()));
    writeTempFile("b", "x");
    EXPECT_TRUE(KRDiskServer::deleteFile(pathW("b")));
    EXPECT_FALSE(KRDiskServer::deleteFile(KRStringW()));
}

TEST_F(KRDiskServerTest, renameFile) {
    writeTempFile("a", "data");
    EXPECT_TRUE(KRDiskServer::renameFile(pathW("a"), pathW("b")));
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ(readFileBytes(tempPath("b")), "data");
    EXPECT_FALSE(KRDiskServer::renameFile(pathC("a"), pathC("c")));
    EXPECT_FALSE(KRDiskServer::renameFile(pathC("b"), KRStringC()));
}

TEST_F(KRDiskServerTest, copyFileCopiesEveryByteAcrossChunks) {
    // One MiB plus three bytes, so a copy that works in power-of-two chunks, from 4 bytes up to 1
    // MiB, ends with a partial chunk of three bytes.
    std::string big(1048576 + 3, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // The i * 7 term alone repeats every 256 bytes; i / 4096 shifts the pattern by one per
        // 4096-byte block. Byte 0 is 0 and byte 4096 is 1 (28672 + 1, cut to eight bits), so
        // swapped neighbouring blocks show up.
        big[i] = static_cast<char>(i * 7 + i / 4096);
    }
    writeTempFile("big", big);
    EXPECT_TRUE(KRDiskServer::copyFile(pathC("big"), pathC("copy")));
    EXPECT_EQ(readFileBytes(tempPath("copy")), big);

    writeTempFile("empty", "");
    EXPECT_TRUE(KRDiskServer::copyFile(pathW("empty"), pathW("emptyCopy")));
    EXPECT_TRUE(exists("emptyCopy"));
    EXPECT_EQ(readFileBytes(tempPath("emptyCopy")), "");
}

TEST_F(KRDiskServerTest, copyFileFailuresLeaveNoDestination) {
    EXPECT_FALSE(KRDiskServer::copyFile(pathC("missing"), pathC("dest")));
    EXPECT_FALSE(exists("dest"));
    EXPECT_FALSE(KRDiskServer::copyFile(KRStringC(), pathC("dest")));
    writeTempFile("src", "abc");
    EXPECT_FALSE(KRDiskServer::copyFile(pathC("src"), KRStringC()));
    EXPECT_FALSE(KRDiskServer::copyFile(pathC("src"), pathC("no/such/folder/dest")));

    // A folder opens as a stream but cannot be read: a read error, not an
    // empty source.
    ASSERT_EQ(::mkdir(tempPath("folder").c_str(), 0777), 0);
    EXPECT_FALSE(KRDiskServer::copyFile(pathC("folder"), pathC("dest")));
    EXPECT_FALSE(exists("dest"));
}

TEST_F(KRDiskServerTest, copyFileOntoItselfKeepsTheFile) {
    writeTempFile("self", "keep me");
    EXPECT_FALSE(KRDiskServer::copyFile(pathC("self"), pathC("self")));
    // This path has a different text but names the same file, so comparing strings is not enough
    // to spot it. Opening the destination for writing would truncate the source before a byte was
    // read.
    EXPECT_FALSE(KRDiskServer::copyFile(pathC("self"), pathC("./self")));
    EXPECT_FALSE(KRDiskServer::copyFile_override(pathW("self"), pathW("self")));
    EXPECT_EQ(readFileBytes(tempPath("self")), "keep me");
}

TEST_F(KRDiskServerTest, copyFileOverrideReplacesTheDestination) {
    writeTempFile("src", "new");
    // The old content is longer than the new, so a copy that did not truncate would leave its tail
    // behind.
    writeTempFile("dest", "old and longer");
    EXPECT_TRUE(KRDiskServer::copyFile_override(pathC("src"), pathC("dest")));
    EXPECT_EQ(readFileBytes(tempPath("dest")), "new");
    EXPECT_TRUE(KRDiskServer::copyFile_override(pathW("src"), pathW("fresh")));
    EXPECT_EQ(readFileBytes(tempPath("fresh")), "new");
}

TEST_F(KRDiskServerTest, createFolderMakesOneLevel) {
    EXPECT_TRUE(KRDiskServer::createFolder(pathC("one")));
    EXPECT_TRUE(KRDiskServer::folderExists(pathC("one")));
    EXPECT_FALSE(KRDiskServer::createFolder(pathC("one")));
    EXPECT_FALSE(KRDiskServer::createFolder(pathW("missing/two")));
    EXPECT_FALSE(exists("missing"));
    EXPECT_FALSE(KRDiskServer::createFolder(KRStringW()));
}

// Pins calls that report failure here: they return false, or 0 for a size, although a and d exist.
// The disk and the working directory must stay as they were.
TEST_F(KRDiskServerTest, servicesMissingOnThisPlatformFailWithoutEffect) {
    writeTempFile("a", "x");
    ASSERT_EQ(::mkdir(tempPath("d").c_str(), 0777), 0);
    EXPECT_FALSE(KRDiskServer::deleteFolder(pathC("d")));
    EXPECT_FALSE(KRDiskServer::deleteFolder(pathW("d")));
    EXPECT_FALSE(KRDiskServer::deleteMultipleFiles(pathC(""), KRStringC("*")));
    EXPECT_FALSE(KRDiskServer::deleteMultipleFiles(pathW(""), KRStringW(L"*")));
    EXPECT_FALSE(KRDiskServer::moveFile(pathC("a"), pathC("b")));
    EXPECT_FALSE(KRDiskServer::moveFile(pathW("a"), pathW("b")));
    EXPECT_FALSE(KRDiskServer::createPath(pathC("p/q")));
    EXPECT_FALSE(KRDiskServer::createPath(pathW("p/q")));
    EXPECT_FALSE(KRDiskServer::getFileDates(pathC("a"), nullptr, nullptr, nullptr));
    EXPECT_FALSE(KRDiskServer::getFileDates(pathW("a"), nullptr, nullptr, nullptr));
    EXPECT_EQ(KRDiskServer::getFileSize(pathC("a")), 0);
    EXPECT_EQ(KRDiskServer::getFileSize(pathW("a")), 0);
    EXPECT_FALSE(KRDiskServer::setCurrentPath(pathC("d")));
    EXPECT_FALSE(KRDiskServer::setCurrentPath(pathW("d")));
    EXPECT_TRUE(exists("a"));
    EXPECT_TRUE(exists("d"));
    EXPECT_FALSE(exists("b"));
    EXPECT_FALSE(exists("p"));
    EXPECT_EQ(KRDiskServer::getCurrentPath(), KRStringC(tempDir()));
}

TEST_F(KRDiskServerTest, readFileAsStringHonoursMaxBytes) {
    writeTempFile("f", "hello");
    struct Case {
        int maxBytes;
        const char* expected;
    };
    // A negative limit reads the whole file, 0 gives an empty string, 3 cuts hello to hel, and 99,
    // beyond the five bytes, stops at the end of the file.
    const Case cases[] = {{-1, "hello"}, {0, ""}, {3, "hel"}, {5, "hello"}, {99, "hello"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBytes);
        KRStringC content = "stale";
        EXPECT_TRUE(KRDiskServer::readFileAsString(pathW("f"), content, c.maxBytes));
        EXPECT_EQ(content, c.expected);
        EXPECT_TRUE(KRDiskServer::readFileAsString(pathC("f"), content, c.maxBytes));
        EXPECT_EQ(content, c.expected);
    }
}

// The overloads differ on failure: the byte version empties its output, while the wide one leaves
// the old text in place. A caller must check the return value rather than look for an empty
// string.
TEST_F(KRDiskServerTest, readFileAsStringOnAMissingFile) {
    KRStringC bytes = "stale";
    EXPECT_FALSE(KRDiskServer::readFileAsString(pathW("missing"), bytes, -1));
    EXPECT_EQ(bytes, "");
    bytes = "stale";
    EXPECT_FALSE(KRDiskServer::readFileAsString(KRStringW(), bytes, -1));
    EXPECT_EQ(bytes, "");
    KRStringW text(L"stale");
    EXPECT_FALSE(KRDiskServer::readFileAsString(pathW("missing"), text, -1));
    EXPECT_EQ(text, KRStringW(L"stale"));
}

TEST_F(KRDiskServerTest, readFileAsStringDecodesWideContent) {
    writeTempFile("u", "\xc3\xa9\xe2\x82\xac\x00z");
    KRStringW text;
    EXPECT_TRUE(KRDiskServer::readFileAsString(pathW("u"), text, -1));
    EXPECT_EQ(text, KRStringW(L"\u00e9\u20ac"));
    writeTempFile("nul", std::string("a\0b", 3));
    KRStringC bytes;
    EXPECT_TRUE(KRDiskServer::readFileAsString(pathW("nul"), bytes, -1));
    EXPECT_EQ(bytes, std::string("a\0b", 3));
}

TEST_F(KRDiskServerTest, readFileAsStringReadsStreamsWithoutASize) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string data = "from a pipe";
    // One thread both writes and reads: the 11 bytes fit in the pipe's buffer, so write does not
    // block. The write end is closed next, as the reader would otherwise wait for more data
    // instead of meeting the end.
    ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
    KRStringC content;
    EXPECT_TRUE(KRDiskServer::readFileAsString(KRStringC("/dev/fd/" + std::to_string(fds[0])), content, -1));
    EXPECT_EQ(content, data);
    ::close(fds[0]);
}

TEST_F(KRDiskServerTest, writeFileFromStringReplacesTheFile) {
    writeTempFile("f", "previous content");
    EXPECT_TRUE(KRDiskServer::writeFileFromString(pathC("f"), KRStringC("")));
    EXPECT_TRUE(exists("f"));
    EXPECT_EQ(readFileBytes(tempPath("f")), "");
    EXPECT_TRUE(KRDiskServer::writeFileFromString(pathW("w"), KRStringW(L"\u00e9")));
    EXPECT_EQ(readFileBytes(tempPath("w")), "\xc3\xa9");
    // FF is never valid in UTF-8, so this shows that a byte string is written as it is, while the
    // wide text above was encoded.
    EXPECT_TRUE(KRDiskServer::writeFileFromString(pathW("c"), KRStringC("\xff raw")));
    EXPECT_EQ(readFileBytes(tempPath("c")), "\xff raw");
    EXPECT_FALSE(KRDiskServer::writeFileFromString(KRStringC(), KRStringC("x")));
    EXPECT_FALSE(KRDiskServer::writeFileFromString(pathW("no/folder"), KRStringW(L"x")));
}

TEST_F(KRDiskServerTest, writesThatCannotReachTheDiskAreReported) {
    if (!KRDiskServer::fileExists(KRStringC("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Writes to /dev/full fail for lack of space. Four bytes fit in a stdio buffer, so such a
    // failure may first appear on flush or close, whose result then matters too.
    EXPECT_FALSE(KRDiskServer::writeFileFromString(KRStringC("/dev/full"), KRStringC("data")));
    EXPECT_FALSE(KRDiskServer::addTextToFile(KRStringC("/dev/full"), KRStringC("data")));
    EXPECT_TRUE(KRDiskServer::fileExists(KRStringC("/dev/full")));
}

TEST_F(KRDiskServerTest, addTextToFileAppendsLiterally) {
    // The string overload must not treat its text as a format, so the % signs stay. The next call
    // does take a format, turning 7 and x into |7:x| at the end of the same file.
    EXPECT_TRUE(KRDiskServer::addTextToFile(pathC("log"), KRStringC("100% %s")));
    EXPECT_TRUE(KRDiskServer::addTextToFile(pathC("log"), "|%d:%s|", 7, "x"));
    EXPECT_EQ(readFileBytes(tempPath("log")), "100% %s|7:x|");
    EXPECT_FALSE(KRDiskServer::addTextToFile(KRStringC(), KRStringC("x")));
    EXPECT_FALSE(KRDiskServer::addTextToFile(pathC("no/folder/log"), KRStringC("x")));
}

TEST_F(KRDiskServerTest, writeTextLineWritesBytesOrWideCharacters) {
    EXPECT_EQ(bytesWrittenBy([](FILE* f) {
                  EXPECT_TRUE(KRDiskServer::writeTextLine(f, KRStringC("ab"), true));
                  EXPECT_TRUE(KRDiskServer::writeTextLine(f, KRStringC("c"), false));
              }),
              "ab\nc");
    // Wide text is written as raw wchar_t values, not as UTF-8. With four-byte little-endian
    // characters, A and the line feed take eight bytes.
    EXPECT_EQ(bytesWrittenBy([](FILE* f) { EXPECT_TRUE(KRDiskServer::writeTextLine(f, KRStringW(L"A"), true)); }),
              std::string("A\0\0\0\x0a\0\0\0", 8));
    EXPECT_FALSE(KRDiskServer::writeTextLine(nullptr, KRStringC("x"), true));
    EXPECT_FALSE(KRDiskServer::writeTextLine(nullptr, KRStringW(L"x"), true));
}

TEST_F(KRDiskServerTest, writesOnAStreamOpenForReadingFail) {
    FILE* file = openForReading("ro", "content");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(KRDiskServer::writeTextLine(file, KRStringC("x"), true));
    EXPECT_FALSE(KRDiskServer::writeTextLine(file, KRStringW(L"x"), false));
    EXPECT_FALSE(KRDiskServer::writeCString(file, KRStringC("x")));
    std::fclose(file);
    EXPECT_EQ(readFileBytes(tempPath("ro")), "content");
}

TEST_F(KRDiskServerTest, readTextLineSplitsByteLines) {
    // Line feeds end lines and carriage returns are dropped wherever they stand: CR LF gives a,
    // the doubled line feed gives an empty line, and c CR d joins to cd.
    FILE* file = openForReading("lines", std::string("a\r\nb\n\nc\rd"));
    ASSERT_NE(file, nullptr);
    KRStringC line;
    for (const char* expected : {"a", "b", "", "cd"}) {
        EXPECT_TRUE(KRDiskServer::readTextLine(file, line));
        EXPECT_EQ(line, expected);
    }
    // The last line has no line feed, so reading it runs into the end of the file. A further read
    // still returns true with an empty line, so a loop over lines has to test feof, not the return
    // value.
    EXPECT_TRUE(std::feof(file));
    line = "stale";
    EXPECT_TRUE(KRDiskServer::readTextLine(file, line));
    EXPECT_EQ(line, "");
    std::fclose(file);
    line = "kept";
    EXPECT_FALSE(KRDiskServer::readTextLine(nullptr, line));
    EXPECT_EQ(line, "kept");
}

TEST_F(KRDiskServerTest, readTextLineSplitsWideLines) {
    // Unlike the byte reader, the wide one ends a line at 13 as well as at 10, so the pair yields
    // a and then an empty line. The two bytes xy are too few for a four-byte wchar_t and are left
    // out of the last line.
    const wchar_t chars[] = {L'a', 13, 10, L'\u00e9', 10, L'z'};
    FILE* file = openForReading("wide", std::string(reinterpret_cast<const char*>(chars), sizeof chars) + "xy");
    ASSERT_NE(file, nullptr);
    KRStringW line;
    for (const wchar_t* expected : {L"a", L"", L"\u00e9", L"z"}) {
        EXPECT_TRUE(KRDiskServer::readTextLine(file, line));
        EXPECT_EQ(line, KRStringW(expected));
    }
    std::fclose(file);
    EXPECT_FALSE(KRDiskServer::readTextLine(nullptr, line));
}

TEST_F(KRDiskServerTest, zeroTerminatedStringsRoundTrip) {
    const std::string bytes = bytesWrittenBy([](FILE* f) {
        EXPECT_TRUE(KRDiskServer::writeCString(f, KRStringC("")));
        EXPECT_TRUE(KRDiskServer::writeCString(f, KRStringC("first")));
        EXPECT_TRUE(KRDiskServer::writeCString(f, KRStringC("a longer second string")));
    });
    // The terminators are part of the output: 1 + 6 + 23 bytes make 30.
    ASSERT_EQ(bytes, std::string("\0first\0a longer second string\0", 30));
    EXPECT_FALSE(KRDiskServer::writeCString(nullptr, KRStringC("x")));

    // The final tail has no terminator, so the end of the file ends that string.
    FILE* file = openForReading("strings", bytes + "tail");
    ASSERT_NE(file, nullptr);
    KRArray<char> work;
    KRStringC text;
    for (const char* expected : {"", "first", "a longer second string", "tail"}) {
        EXPECT_TRUE(KRDiskServer::readCString(file, text, &work));
        EXPECT_EQ(text, expected);
        // The work array holds the characters without the terminator. Its size follows each
        // string, while room for at least 20 stays reserved even for the empty one.
        EXPECT_EQ(std::string(work.data(), static_cast<size_t>(work.size())), expected);
        EXPECT_GE(work.capacity(), 20);
    }
    std::fclose(file);
    EXPECT_FALSE(KRDiskServer::readCString(nullptr, text, nullptr));
}

TEST_F(KRDiskServerTest, readCStringWithoutAWorkArray) {
    FILE* file = openForReading("s", std::string("abc\0", 4));
    ASSERT_NE(file, nullptr);
    KRStringC text;
    EXPECT_TRUE(KRDiskServer::readCString(file, text, nullptr));
    EXPECT_EQ(text, "abc");
    std::fclose(file);
}

TEST_F(KRDiskServerTest, currentPathLongerThanTheUsualBuffer) {
    const std::string part(200, 'd');
    std::string expected = tempDir();
    // Each round adds 201 characters, a slash and 200 letters, until the path has at least 2500.
    // Entering one relative folder at a time keeps the names given to mkdir and chdir short, and
    // it needs the test to start in the temporary folder.
    while (expected.size() < 2500) {
        ASSERT_EQ(::mkdir(part.c_str(), 0777), 0);
        ASSERT_EQ(::chdir(part.c_str()), 0);
        expected += "/" + part;
    }
    EXPECT_EQ(KRDiskServer::getCurrentPath(), KRStringC(expected));
    EXPECT_EQ(KRDiskServer::getCurrentPathW(), KRStringW(KRStringC(expected)));
}
