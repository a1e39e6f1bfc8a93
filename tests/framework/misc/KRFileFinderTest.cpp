/*
 * Checks folder listing against a small tree built anew for each test: two matching files, a dot
 * file, a plain text file, a subfolder and a symbolic link. Each test sets a folder, a pattern or
 * flags and then reads names until the finder reports the end. Changing a setting starts the
 * listing over, which lets one finder serve several expectations in a row.
 */
#include "framework/misc/KRFileFinder.h"

#include "LoftanTestEnv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

class KRFileFinderTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        // The base set-up goes first, since the tree is built with the helpers of the base class.
        LoftanTempEnvTest::SetUp();
        m_tree = tempPath("tree");
        mkdir(m_tree.c_str(), 0700);
        mkdir((m_tree + "/plugins").c_str(), 0700);
        writeTempFile("tree/b.txt.csv", "b");
        writeTempFile("tree/A.TXT.CSV", "a");
        writeTempFile("tree/.hidden.txt.csv", "h");
        writeTempFile("tree/notes.txt", "n");
        // The link's name matches the same pattern as its target, so only the link flag can keep
        // it out.
        symlink((m_tree + "/b.txt.csv").c_str(), (m_tree + "/link.txt.csv").c_str());
    }

    // An empty name marks the end. A second call on the same finder needs a setter in between, or
    // it returns nothing.
    std::vector<std::string> listAll(KRFileFinder& finder) {
        std::vector<std::string> names;
        for (KRStringW name = finder.findNext(); !name.empty(); name = finder.findNext()) {
            names.push_back(name.toUtf8());
        }
        return names;
    }

    KRStringW tree() const { return KRStringW(m_tree.c_str()); }
    std::string m_tree;
};

TEST_F(KRFileFinderTest, ASpecMatchesWithoutCaseInNameOrderSkippingHiddenAndLinks) {
    KRFileFinder finder;
    finder.setFolder(tree());
    finder.setFileSpec(KRStringW("*.txt.csv"));
    EXPECT_EQ(listAll(finder), (std::vector<std::string>{"A.TXT.CSV", "b.txt.csv"}));

    finder.setFlag(KRFileFinder::kHidden, true);
    EXPECT_EQ(listAll(finder), (std::vector<std::string>{".hidden.txt.csv", "A.TXT.CSV", "b.txt.csv"}));

    finder.setFlag(KRFileFinder::kHidden, false);
    finder.setFlag(KRFileFinder::kNoSymLinks, false);
    EXPECT_EQ(listAll(finder), (std::vector<std::string>{"A.TXT.CSV", "b.txt.csv", "link.txt.csv"}));
}

TEST_F(KRFileFinderTest, TheDefaultFlagsListFoldersAndFilesButNotDotEntries) {
    KRFileFinder finder;
    EXPECT_EQ(finder.getFlags(), 0x62FB);
    finder.setFolder(tree());
    EXPECT_EQ(listAll(finder), (std::vector<std::string>{"A.TXT.CSV", "b.txt.csv", "notes.txt", "plugins"}));
    finder.setFlag(KRFileFinder::kFolders, false);
    EXPECT_EQ(listAll(finder), (std::vector<std::string>{"A.TXT.CSV", "b.txt.csv", "notes.txt"}));
    finder.setFlag(KRFileFinder::kFolders | KRFileFinder::kNoDot | KRFileFinder::kNoDotDot, true);
    // kNoDot was set just above and is cleared here, so \".\" appears while \"..\" stays out.
    // Clearing kFiles leaves the subfolder as the only other entry.
    finder.setFlag(KRFileFinder::kFiles | KRFileFinder::kNoDot, false);
    EXPECT_EQ(listAll(finder), (std::vector<std::string>{".", "plugins"}));
}

TEST_F(KRFileFinderTest, AnExhaustedListingRestartsOnlyAfterASetter) {
    KRFileFinder finder;
    finder.setFolder(tree());
    finder.setFileSpec(KRStringW("b*"));
    KRStringW name("kept");
    EXPECT_TRUE(finder.findNext(name));
    EXPECT_EQ(name.toUtf8(), "b.txt.csv");
    // On failure the output string is not touched: it still holds the last name found.
    EXPECT_FALSE(finder.findNext(name));
    EXPECT_EQ(name.toUtf8(), "b.txt.csv");
    EXPECT_FALSE(finder.findNext(name));
    // Setting the same folder again is enough to restart; the value need not change.
    finder.setFolder(tree());
    EXPECT_TRUE(finder.findNext(name));
}

TEST_F(KRFileFinderTest, AMissingFolderListsNothingAndAnEmptyFolderIsTheWorkingOne) {
    KRFileFinder missing;
    missing.setFolder(KRStringW((m_tree + "/absent").c_str()));
    EXPECT_TRUE(missing.findNext().empty());

    // The fixture made the test's folder the working folder.
    KRFileFinder here;
    here.setFileSpec(KRStringW("tr*"));
    EXPECT_EQ(listAll(here), std::vector<std::string>{"tree"});
}

}  // namespace
