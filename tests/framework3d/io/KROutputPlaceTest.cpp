/*
 * Runs KROutputPlace against real files and folders, because its answers depend on what the file
 * system holds. One test asks check() whether a path could be written, one makes missing folders
 * with makeFolders() and takes them back with removeMadeFolders(), and one compares pairs of paths
 * with isSameFile(). A KROutputPlace knows which folders it made, so making and removing go
 * through the same object.
 */
#include "LoftanTestEnv.h"
#include "framework3d/io/KROutputPlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class KROutputPlaceTest : public LoftanTempEnvTest {
protected:
    KRStringW path(const std::string& name) const { return KRStringW(tempPath(name).c_str()); }
    // Looks at the top level of the temporary folder only: exactly one entry, with this name. A
    // folder left behind counts as an entry even when it is empty.
    bool nothingBut(const std::string& name) const {
        auto entries = std::filesystem::directory_iterator(tempDir());
        int n = 0;
        bool found = false;
        for (const auto& entry : entries) {
            ++n;
            found = found || entry.path().filename() == name;
        }
        return n == 1 && found;
    }
};

// The check meets what the write will, and leaves nothing behind: a missing
// folder is not made by it.
TEST_F(KROutputPlaceTest, TheCheckTellsWhyAFileCannotBeWritten) {
    writeTempFile("plain", "a file");
    std::filesystem::create_directory(tempPath("folder.obj"));
    struct Case {
        std::string file;
        bool writable;
        const char* reason;
    };
    const Case cases[] = {{tempPath("out.obj"), true, ""},
                          {tempPath("missing/deeper/out.obj"), true, ""},
                          {tempPath("plain"), true, ""},
                          {tempPath("folder.obj"), false, "Is a directory"},
                          {tempPath("plain/out.obj"), false, "Not a directory"},
                          {tempPath("plain/sub/out.obj"), false, "Not a directory"},
                          {"/proc/loftan-output.obj", false, ""},
                          {"/proc/self/loftan/out.obj", false, ""},
                          {std::string(), false, "no file is named"}};
    for (const Case& c : cases) {
        KRStringC whyNot;
        EXPECT_EQ(KROutputPlace(KRStringW(c.file.c_str())).check(whyNot), c.writable) << c.file;
        EXPECT_EQ(whyNot.empty(), c.writable) << c.file << ": " << whyNot;
        // An empty reason is found at position 0 of any text, so this line asks nothing of the
        // /proc rows; for them the line before still demands some message.
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << c.file << ": " << whyNot;
    }
    EXPECT_FALSE(std::filesystem::exists(tempPath("missing")));
    EXPECT_EQ(readFileBytes(tempPath("plain")), "a file");
    // Has to go before the count below, which would otherwise see two entries.
    std::filesystem::remove_all(tempPath("folder.obj"));
    EXPECT_TRUE(nothingBut("plain"));
}

// The folders made for a file go again, innermost first, and only those:
// a folder that was there, or that holds something by then, stays.
TEST_F(KROutputPlaceTest, MadeFoldersAreRemovedAgain) {
    std::filesystem::create_directory(tempPath("kept"));
    KROutputPlace place(path("kept/a/b/out.fbx"));
    KRStringC whyNot;
    ASSERT_TRUE(place.makeFolders(whyNot)) << whyNot;
    EXPECT_TRUE(std::filesystem::is_directory(tempPath("kept/a/b")));
    place.removeMadeFolders();
    EXPECT_FALSE(std::filesystem::exists(tempPath("kept/a")));
    EXPECT_TRUE(std::filesystem::is_directory(tempPath("kept")));

    KROutputPlace busy(path("kept/a/b/out.fbx"));
    ASSERT_TRUE(busy.makeFolders(whyNot));
    // The first removal took kept/a away, so busy made both a and b itself. This file now keeps a
    // in place, while the empty b inside it can still go.
    writeTempFile("kept/a/other", "");
    busy.removeMadeFolders();
    EXPECT_FALSE(std::filesystem::exists(tempPath("kept/a/b")));
    EXPECT_TRUE(std::filesystem::exists(tempPath("kept/a/other")));

    writeTempFile("plain", "");
    KROutputPlace blocked(path("plain/a/out.fbx"));
    EXPECT_FALSE(blocked.makeFolders(whyNot));
    EXPECT_EQ(whyNot, "Not a directory");
}

TEST_F(KROutputPlaceTest, OneFileIsKnownByAnyPathToIt) {
    const std::string input = writeTempFile("in.obj", "v 0 0 0\n");
    // Holds the same bytes as in.obj, so comparing contents would wrongly call the two one file.
    writeTempFile("other.obj", "v 0 0 0\n");
    std::filesystem::create_directory(tempPath("sub"));
    std::filesystem::create_symlink(input, tempPath("link.obj"));
    // A hard link has a path of its own that resolves to no other, so only the identity of the
    // file on disk can match it.
    std::filesystem::create_hard_link(input, tempPath("hard.obj"));
    struct Case {
        std::string other;
        bool same;
    };
    const Case cases[] = {{input, true},
                          {tempPath("sub/../in.obj"), true},
                          {tempPath("./in.obj"), true},
                          {tempPath("link.obj"), true},
                          {tempPath("hard.obj"), true},
                          {tempPath("other.obj"), false},
                          {tempPath("missing.obj"), false},
                          {std::string(), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(KROutputPlace::isSameFile(KRStringW(input.c_str()), KRStringW(c.other.c_str())), c.same) << c.other;
    }
}

}  // namespace
