// The recent-file list: order, limit and locked entries, the flag
// operations, and its file: the exact bytes, a save-load round trip of any
// path and flag, hand-written files, and saves that fail.

#include "framework/app/KRRecentFileList.h"

#include "KRTestFileSizeLimit.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRApplication.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Flags = KRArray<KRStringW>;

KRStringW w(const char* utf8) { return KRStringW(utf8); }

// Gives the paths as UTF-8 in list order, so index 0 is the newest entry and a whole list can be
// compared with a literal in one expectation.
std::vector<std::string> pathsOf(const KRRecentFileList& list) {
    std::vector<std::string> paths;
    for (const KRStringW& path : list.getPaths()) {
        paths.push_back(path.toUtf8());
    }
    return paths;
}

// UTF-16 little-endian bytes of ASCII text.
std::string utf16(const std::string& ascii) {
    // Each character becomes its own byte followed by a zero high byte, so "ab" gives 61 00 62 00.
    // That holds for ASCII alone, and no byte order mark is put in front.
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

class KRRecentFileListTest : public LoftanTempEnvTest {
protected:
    // Only the file name is set. The file need not exist yet, and nothing is read until a test
    // calls loadList.
    KRRecentFileList listWithFile(const std::string& name) const {
        KRRecentFileList list;
        list.setListFileName(KRStringW(tempPath(name).c_str()));
        return list;
    }
    KRRecentFileList loadedFrom(const std::string& name, const std::string& bytes) const {
        writeTempFile(name, bytes);
        KRRecentFileList list = listWithFile(name);
        // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that
        // returns a value. A failed load is still reported, and the list is returned either way.
        EXPECT_TRUE(list.loadList());
        return list;
    }
};

TEST_F(KRRecentFileListTest, NewestFirstAtMostSixAndLockedEntriesStay) {
    KRRecentFileList list;
    EXPECT_EQ(list.getMaxCount(), 6);
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        list.addFileName(w(name), Flags());
    }
    EXPECT_TRUE(list.isModified());
    // The seventh unlocked entry exceeds the limit of six, so the oldest one, "A", drops off the
    // end.
    list.addFileName(w("G"), Flags());
    EXPECT_EQ(pathsOf(list), (std::vector<std::string>{"G", "F", "E", "D", "C", "B"}));

    KRRecentFileList locked;
    // "A" is the oldest when "G" arrives, but it is locked, so the next oldest unlocked entry,
    // "B", goes instead and "A" keeps its last place.
    locked.addFileName(w("A"), Flags{KRRecentFileList::s_lockedFlag});
    for (const char* name : {"B", "C", "D", "E", "F", "G"}) {
        locked.addFileName(w(name), Flags());
    }
    EXPECT_EQ(pathsOf(locked), (std::vector<std::string>{"G", "F", "E", "D", "C", "A"}));

    KRRecentFileList allLocked;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) {
        allLocked.addFileName(w(name), Flags{KRRecentFileList::s_lockedFlag});
    }
    // With each entry locked there is nothing to drop, so the list grows past its limit to seven.
    EXPECT_EQ(allLocked.getCount(), 7);
}

TEST_F(KRRecentFileListTest, AddingAgainMovesToTheFrontExceptTheNewestWhichStaysAsItIs) {
    KRRecentFileList list = listWithFile("recent.txt");
    list.addFileName(w("old"), Flags{w("x")});
    list.addFileName(w("new"), Flags{w("y")});
    // Saving clears the modified mark, which lets the next steps tell an add that changed
    // something from one that did not.
    ASSERT_TRUE(list.saveList());
    EXPECT_FALSE(list.isModified());

    // The path is already at the front, so the call changes nothing: the flag "y" stays, "other"
    // is not taken over and the list still counts as saved.
    list.addFileName(w("new"), Flags{w("other")});
    EXPECT_FALSE(list.isModified());
    EXPECT_TRUE(list.hasStrFlag(0, w("y")));
    EXPECT_FALSE(list.hasStrFlag(0, w("other")));

    // An older path is moved, not added twice, and its flags are replaced: "x" is gone and only
    // "z" is left.
    list.setLastLoadedFile(w("old"), Flags{w("z")});
    EXPECT_TRUE(list.isModified());
    EXPECT_EQ(pathsOf(list), (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(list.getFlags(0), Flags{w("z")});

    // An empty path is not recorded, and removing a path the list does not hold has no effect, so
    // both entries remain.
    list.setLastSavedFile(KRStringW(), Flags());
    list.removeFileName(w("missing"));
    EXPECT_EQ(list.getCount(), 2);
    list.removeFileName(w("new"));
    EXPECT_EQ(pathsOf(list), (std::vector<std::string>{"old"}));
}

TEST_F(KRRecentFileListTest, FlagsBySetAndSwitchAndIndicesOrPathsThatNameNoEntry) {
    KRRecentFileList list;
    list.addFileName(w("a"), Flags());
    // Path and flag differ in case on purpose: "a" is the path, "A" the flag. The calls by index
    // and by path reach the same entry.
    list.setStrFlag(0, w("A"), true);
    list.setStrFlag(w("a"), w("B"), true);
    EXPECT_EQ(list.getFlags(0), (Flags{w("A"), w("B")}));
    // The switch answers the new state. The first call takes "A" away and gives false. The second
    // gives true and puts "A" at the end, so the order turns from A, B into B, A.
    EXPECT_FALSE(list.switchStrFlag(0, w("A")));
    EXPECT_TRUE(list.switchStrFlag(w("a"), w("A")));
    EXPECT_EQ(list.getFlags(0), (Flags{w("B"), w("A")}));

    EXPECT_FALSE(list.saveList());  // no file name
    // A copy to compare with after the calls below, none of which may change an entry or add one.
    KRRecentFileList unchanged = list;
    // With a single entry, -1 lies just below the range, 1 just past it and 1000 far outside.
    for (int index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(list.hasStrFlag(index, w("A")));
        list.setStrFlag(index, w("A"), true);
        EXPECT_FALSE(list.switchStrFlag(index, w("C")));
        EXPECT_TRUE(list.getFlags(index).empty());
    }
    EXPECT_FALSE(list.hasStrFlag(w("b"), w("A")));
    EXPECT_FALSE(list.switchStrFlag(w("b"), w("A")));
    // Setting a flag on an unknown path must not create an entry for it.
    list.setStrFlag(w("b"), w("A"), true);
    EXPECT_EQ(list.getPaths(), unchanged.getPaths());
    EXPECT_EQ(list.getFlags(0), unchanged.getFlags(0));
}

TEST_F(KRRecentFileListTest, TheFileHoldsUtf16LinesWithTheFlagsInOrder) {
    KRRecentFileList list = listWithFile("recent.txt");
    // Added first, so it ends up on the second line: the file is written newest first, each flag
    // in brackets after its path and a line feed after each entry.
    list.addFileName(w("/m/b.obj"), Flags());
    list.addFileName(w("/m/a.obj"), Flags{w("A"), w("B")});
    ASSERT_TRUE(list.saveList());
    EXPECT_EQ(readFileBytes(tempPath("recent.txt")), utf16("/m/a.obj[A][B]\n/m/b.obj\n"));
}

// Whatever a path or a flag holds, it comes back as it was saved.
TEST_F(KRRecentFileListTest, ASaveAndLoadGivesBackEveryPathAndFlagInOrder) {
    struct Entry {
        const char* path;
        std::vector<const char*> flags;
    };
    // Each entry holds characters that also have a meaning in the file: brackets, backslashes and
    // line ends. "/m/odd[x]" appears with and without a flag, because its own "[x]" must not come
    // back as a flag. The last entry adds an empty flag and characters beyond ASCII, one of which
    // needs two UTF-16 units.
    const std::vector<Entry> entries{
        {"/m/part[1].obj", {}},
        {"/m/odd[x]", {}},
        {"/m/odd[x]", {"Locked"}},
        {"/m/[a][b]", {"A", "B"}},
        {"/m/back\\slash\\[n].fbx", {"C:\\dir\\", "[", "]", "a]b[c"}},
        {"/m/line\nfeed\rreturn", {"two\nlines"}},
        {"/m/caf\xc3\xa9 \xf0\x9f\x98\x80.obj", {"", "\xc3\xa9"}},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.path);
        KRRecentFileList list = listWithFile("recent.txt");
        Flags flags;
        for (const char* flag : entry.flags) {
            flags.push_back(w(flag));
        }
        // Added first, so it is written on the line after the entry under test. If that entry's
        // line were split or ran on, this one would come back wrong as well.
        list.addFileName(w("/m/other.obj"), Flags{w("z")});
        list.addFileName(w(entry.path), flags);
        ASSERT_TRUE(list.saveList());
        // A second list does the loading, so what it holds can come only from the file.
        KRRecentFileList loaded = listWithFile("recent.txt");
        ASSERT_TRUE(loaded.loadList());
        EXPECT_EQ(loaded.getPaths(), list.getPaths());
        EXPECT_EQ(loaded.getFlags(0), flags);
        EXPECT_EQ(loaded.getFlags(1), Flags{w("z")});
        // Loading fills the list without marking it as modified.
        EXPECT_FALSE(loaded.isModified());
    }
}

TEST_F(KRRecentFileListTest, HandWrittenFilesAreReadUpToTheirFirstEmptyLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> paths;
        Flags firstFlags;
    };
    // CR LF has to count as one line end: taken as two, it would make an empty line after "a" and
    // end the list there. A line with flags but no path is passed over without ending the list, an
    // odd last byte is dropped, and of two lines with the same path the first one stays, with its
    // flag "1".
    const std::vector<Case> cases{
        {"empty line ends the list", utf16("a\nb\n\nc\n"), {"a", "b"}, Flags()},
        {"CR LF line ends", utf16("a[x]\r\nb\r\n"), {"a", "b"}, Flags{w("x")}},
        {"CR alone ends a line", utf16("a\rb"), {"a", "b"}, Flags()},
        {"no final line feed", utf16("a\nb[y]"), {"a", "b"}, Flags()},
        {"unit cut short", utf16("a\nb") + "x", {"a", "b"}, Flags()},
        {"bracket not closing the line", utf16("name[1].obj\n"), {"name[1].obj"}, Flags()},
        {"unbalanced groups", utf16("p]q[f]\n"), {"p]q"}, Flags{w("f")}},
        {"twice the same path", utf16("a[1]\na[2]\n"), {"a"}, Flags{w("1")}},
        {"flags without a path", utf16("[f]\nb\n"), {"b"}, Flags()},
        {"empty file", "", {}, Flags()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KRRecentFileList list = loadedFrom("hand.txt", c.bytes);
        EXPECT_EQ(pathsOf(list), c.paths);
        // An empty list has no entry 0 whose flags could be compared.
        if (!c.paths.empty()) {
            EXPECT_EQ(list.getFlags(0), c.firstFlags);
        }
    }
}

TEST_F(KRRecentFileListTest, AMissingOrOversizedFileLeavesTheListEmpty) {
    KRRecentFileList list = listWithFile("missing.txt");
    // The entry is there so that the failed load can be seen to empty the list rather than leave
    // it as it was.
    list.addFileName(w("a"), Flags());
    EXPECT_FALSE(list.loadList());
    EXPECT_EQ(list.getCount(), 0);

    KRRecentFileList unnamed;
    unnamed.addFileName(w("a"), Flags());
    EXPECT_FALSE(unnamed.loadList());
    EXPECT_EQ(unnamed.getCount(), 0);

    // 2 << 20 is 2,097,152 bytes, which is more than loadList accepts.
    writeTempFile("huge.txt", std::string(2 << 20, 'a'));
    KRRecentFileList huge = listWithFile("huge.txt");
    EXPECT_FALSE(huge.loadList());
    EXPECT_EQ(huge.getCount(), 0);
}

// A save that cannot be completed says so, keeps the former file and leaves
// no temporary file behind.
TEST_F(KRRecentFileListTest, AFailedSaveKeepsTheFormerFile) {
    KRRecentFileList list;
    // A long path makes the saved text large: 4096 letters and a line feed take 8194 bytes in
    // UTF-16, far above the limit of 100 bytes set below.
    list.addFileName(w(std::string(4096, 'p').c_str()), Flags());
    writeTempFile("not-a-folder", "x");
    // Three targets that cannot be written: a folder that does not exist, a parent that is a plain
    // file, and a path that is itself a folder.
    std::vector<std::string> targets{tempPath("missing/recent.txt"), tempPath("not-a-folder/recent.txt"), tempDir()};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        list.setListFileName(KRStringW(target.c_str()));
        EXPECT_FALSE(list.saveList());
        EXPECT_TRUE(list.isModified());
    }

    const std::string former = writeTempFile("recent.txt", utf16("former\n"));
    list.setListFileName(KRStringW(former.c_str()));
    // A write that fails half-way, as on a full disk: the file size limit
    // holds for every user, the super-user too.
    bool savedWhileFull = true;
    {
        KRTestFileSizeLimit full(100);
        ASSERT_TRUE(full.isActive());
        // The result is kept and checked after the block, once the limit object is gone.
        savedWhileFull = list.saveList();
    }
    EXPECT_FALSE(savedWhileFull);
    EXPECT_EQ(readFileBytes(former), utf16("former\n"));
    // Counts the names that begin with "recent.txt". The former file gives 1, and a temporary file
    // left next to it under a longer name would make it 2.
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(tempDir())) {
        files += item.path().filename().string().rfind("recent.txt", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 1);

    // Permission bits do not stop the super-user, so the save would succeed there and this part is
    // left out.
    if (geteuid() != 0) {
        const std::string folder = tempPath("locked");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string inLocked = writeTempFile("locked/recent.txt", "keep");
        // Without write permission on the folder no file can be created or renamed in it, even
        // though recent.txt itself stays writable.
        chmod(folder.c_str(), 0555);
        list.setListFileName(KRStringW(inLocked.c_str()));
        EXPECT_FALSE(list.saveList());
        // The permissions are given back before the checks, so that the folder can be emptied and
        // removed afterwards.
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(readFileBytes(inLocked), "keep");
    }
}

TEST_F(KRRecentFileListTest, TheApplicationRecordsEachFileItHearsOf) {
    KRApplication app;
    // The second argument separates a loaded file (false) from a saved one (true). Both go to the
    // front of the same list, so the loaded path, heard of first, ends at index 1 with its flag.
    app.signalNewRecentFileName(w("/m/loaded.obj"), false, Flags{w("L")});
    app.signalNewRecentFileName(w("/m/saved.obj"), true, Flags());
    EXPECT_EQ(pathsOf(app.getRecentFileList()), (std::vector<std::string>{"/m/saved.obj", "/m/loaded.obj"}));
    EXPECT_TRUE(app.getRecentFileList().hasStrFlag(1, w("L")));
}

}  // namespace
