/*
 * Checks a process-wide registry of text and image resources: lookup by id, adding and replacing,
 * copying images, reading and writing the text table, and finding the resource folder. The
 * registry keeps counted pointers in the order they were added, and a lookup returns the first
 * match, so many tests compare the full ordered list. Tables are written as raw bytes into a
 * temporary folder, loaded, and compared with the expected id and text pairs. Since the registry
 * is static, the fixture moves its contents aside before a test and puts them back afterwards,
 * which the tests rely on for starting empty.
 */
#include "framework/app/KRResourceServer.h"

#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using IdText = std::pair<std::string, std::wstring>;
using IdTexts = std::vector<IdText>;

// Runs each test on an empty registry in a temporary folder and puts the
// process-wide registry and folders back afterwards.
class KRResourceServerTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        m_texts.swap(KRResourceServer::m_stringResources);
        m_images.swap(KRResourceServer::m_imageResources);
        m_folders = {KRResourceServer::m_resourceFolder,  KRResourceServer::m_resourceFolderWFS,
                     KRResourceServer::m_GLShadersFolder, KRResourceServer::m_GLShadersFolderWFS,
                     KRResourceServer::m_imagesFolder,    KRResourceServer::m_imagesFolderWFS};
        m_lastId = KRResourceServer::s_lastTextRscId_PRIVATE;
        // Runs last because it empties the folders and the last id, which have to be saved first.
        KRResourceServer::releaseFoldersMemory();
    }
    void TearDown() override {
        // The second swap hands the test's own resources to the members, which drop them with the
        // fixture. The folder indexes below have to follow the order in which SetUp filled the
        // vector.
        KRResourceServer::m_stringResources.swap(m_texts);
        KRResourceServer::m_imageResources.swap(m_images);
        KRResourceServer::m_resourceFolder = m_folders[0];
        KRResourceServer::m_resourceFolderWFS = m_folders[1];
        KRResourceServer::m_GLShadersFolder = m_folders[2];
        KRResourceServer::m_GLShadersFolderWFS = m_folders[3];
        KRResourceServer::m_imagesFolder = m_folders[4];
        KRResourceServer::m_imagesFolderWFS = m_folders[5];
        KRResourceServer::s_lastTextRscId_PRIVATE = m_lastId;
        LoftanTempEnvTest::TearDown();
    }

    KRStringW wpath(const std::string& name) const { return KRStringW(tempPath(name).c_str()); }

    // Gives the ids and texts in registry order, duplicates included. Both parts are
    // length-counted strings, so entries with embedded NUL characters compare in full.
    static IdTexts registered() {
        IdTexts out;
        for (const KRCountedPtr<KRTextResource>& rsc : KRResourceServer::m_stringResources) {
            out.emplace_back(rsc->getId(), rsc->getText());
        }
        return out;
    }

private:
    KRArray<KRCountedPtr<KRTextResource>> m_texts;
    KRArray<KRCountedPtr<KRImageResource>> m_images;
    std::vector<KRStringW> m_folders;
    KRStringC m_lastId;
};

TEST_F(KRResourceServerTest, FindTakesFirstExactMatch) {
    KRResourceServer::addTextRsc(new KRTextResource(KRStringC("a"), KRStringW(L"first")));
    KRResourceServer::addTextRsc(new KRTextResource(KRStringC("A"), KRStringW(L"upper")));
    KRResourceServer::addTextRsc(new KRTextResource(KRStringC("a"), KRStringW(L"second")));
    // A resource with an empty id: the empty text keeps the id empty.
    KRResourceServer::addTextRsc(new KRTextResource(KRStringC(), KRStringW()));

    // Two resources share the id "a"; the search runs from the front, so the older one wins. Case
    // and trailing spaces count, and an empty id finds no text although a resource with an empty
    // id is registered.
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("a"))->getText(), KRStringW(L"first"));
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("A"))->getText(), KRStringW(L"upper"));
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("a ")), nullptr);
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC()), nullptr);

    KRImageResource* unnamed = new KRImageResource();
    KRResourceServer::addImageRsc(new KRImageResource(KRStringC("icon")));
    KRResourceServer::addImageRsc(unnamed);
    // Images differ from texts here: an empty id does find the image registered without one.
    EXPECT_EQ(KRResourceServer::findImageRsc(KRStringC()), unnamed);
    EXPECT_EQ(KRResourceServer::findImageRsc(KRStringC("icon"))->getId(), KRStringC("icon"));
    EXPECT_EQ(KRResourceServer::findImageRsc(KRStringC("ICON")), nullptr);

    EXPECT_FALSE(KRResourceServer::addTextRsc(nullptr));
    EXPECT_FALSE(KRResourceServer::addImageRsc(nullptr));
    EXPECT_EQ(KRResourceServer::m_stringResources.size(), 4);
    EXPECT_EQ(KRResourceServer::m_imageResources.size(), 2);
}

TEST_F(KRResourceServerTest, FindOrCreateAndAddOrReplace) {
    KRTextResource* made = KRResourceServer::findOrCreateTextRsc(KRStringC("k"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->getText().empty());
    // The registry holds the single reference, so the returned pointer is borrowed and lasts as
    // long as the entry does.
    EXPECT_EQ(made->getRefCount(), 1);
    EXPECT_EQ(KRResourceServer::findOrCreateTextRsc(KRStringC("k"), KRStringW(L"ignored")), made);
    EXPECT_TRUE(made->getText().empty());

    KRTextResource* withText = KRResourceServer::findOrCreateTextRsc(KRStringC("t"), KRStringW(L"text"));
    EXPECT_EQ(withText->getText(), KRStringW(L"text"));

    // Replacing changes the text inside the existing object, so pointers handed out earlier stay
    // valid and see the new text.
    EXPECT_EQ(KRResourceServer::addOrReplaceTextRsc(KRStringC("t"), KRStringW(L"new")), withText);
    EXPECT_EQ(withText->getText(), KRStringW(L"new"));
    KRTextResource* added = KRResourceServer::addOrReplaceTextRsc(KRStringC("u"), KRStringW(L"u text"));
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("u")), added);

    EXPECT_EQ(KRResourceServer::findOrCreateTextRsc(KRStringC()), nullptr);
    EXPECT_EQ(KRResourceServer::findOrCreateTextRsc(KRStringC(), KRStringW(L"x")), nullptr);
    EXPECT_EQ(KRResourceServer::addOrReplaceTextRsc(KRStringC(), KRStringW(L"x")), nullptr);
    EXPECT_EQ(registered(), (IdTexts{{"k", L""}, {"t", L"new"}, {"u", L"u text"}}));
}

TEST_F(KRResourceServerTest, PrivateRegistrationRemembersTheLastId) {
    EXPECT_TRUE(KRResourceServer::addTextRsc_PRIVATE(KRStringC("p1"), "Caf\xc3\xa9"));
    EXPECT_EQ(KRResourceServer::s_lastTextRscId_PRIVATE, KRStringC("p1"));
    EXPECT_TRUE(KRResourceServer::addTextRsc_PRIVATE("p2", "two"));
    // Without a text argument the id doubles as the text, hence the pair p3 and p3 in the list.
    EXPECT_TRUE(KRResourceServer::addTextRsc_PRIVATE("p3"));
    EXPECT_TRUE(KRResourceServer::addTextRsc_PRIVATE(KRStringC("p4"), KRStringW(L"four")));
    EXPECT_EQ(KRResourceServer::s_lastTextRscId_PRIVATE, KRStringC("p4"));
    // A null id is an empty id: the text then names the resource.
    EXPECT_TRUE(KRResourceServer::addTextRsc_PRIVATE(nullptr, "orphan"));
    // The remembered id is the one passed in, so it turns empty although the resource ended up
    // named orphan.
    EXPECT_TRUE(KRResourceServer::s_lastTextRscId_PRIVATE.empty());

    KRTextResource* help =
        KRResourceServer::createRscAndAddInUndefinedTextResourceCSVFile(KRStringC("h-hlp"), KRStringW(L"help"));
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("h-hlp")), help);
    // This way of adding registers the resource but leaves the remembered id alone; otherwise it
    // would now be h-hlp.
    EXPECT_TRUE(KRResourceServer::s_lastTextRscId_PRIVATE.empty());

    EXPECT_EQ(registered(), (IdTexts{{"p1", L"Caf\u00e9"},
                                     {"p2", L"two"},
                                     {"p3", L"p3"},
                                     {"p4", L"four"},
                                     {"orphan", L"orphan"},
                                     {"h-hlp", L"help"}}));
}

TEST_F(KRResourceServerTest, DuplicateImageResource) {
    KRImageResource* source = new KRImageResource(KRStringC("src"));
    source->getImage().init(KRPixSize(2, 1), KRImagePacking_Grey);
    KRResourceServer::addImageRsc(source);
    KRResourceServer::addImageRsc(new KRImageResource(KRStringC("taken")));

    // With true as the last argument an id already in the registry is refused; with false, further
    // down, the same id is accepted.
    EXPECT_EQ(KRResourceServer::duplicateImgRsc(source, KRStringC("taken"), true), nullptr);
    EXPECT_EQ(KRResourceServer::duplicateImgRsc(static_cast<KRImageResource*>(nullptr), KRStringC("n"), false),
              nullptr);
    EXPECT_EQ(KRResourceServer::duplicateImgRsc(KRStringC("missing"), KRStringC("n"), false), nullptr);

    // The copies are not registered, so the caller has to hold them; without these counted
    // pointers nothing would own them.
    KRCountedPtr<KRImageResource> byPtr(KRResourceServer::duplicateImgRsc(source, KRStringC("taken"), false));
    KRCountedPtr<KRImageResource> byId(KRResourceServer::duplicateImgRsc(KRStringC("src"), KRStringC("new"), true));
    ASSERT_TRUE(byPtr && byId);
    EXPECT_EQ(byPtr->getId(), KRStringC("taken"));
    EXPECT_EQ(byId->getId(), KRStringC("new"));
    EXPECT_EQ(byId->getRefCount(), 1);
    EXPECT_NE(byId->getImage().getPixels(), source->getImage().getPixels());
    EXPECT_EQ(byId->getImage().getWidth(), 2);
    // Neither duplicate is registered.
    EXPECT_EQ(KRResourceServer::m_imageResources.size(), 2);
    EXPECT_EQ(KRResourceServer::findImageRsc(KRStringC("new")), nullptr);

    EXPECT_EQ(KRResourceServer::loadAndAddImageRsc_PNG(KRStringC("png"), KRStringW(L"icon.png")), nullptr);
    EXPECT_EQ(KRResourceServer::m_imageResources.size(), 2);
}

TEST_F(KRResourceServerTest, LoadTableLines) {
    struct Case {
        const char* name;
        std::string bytes;
        IdTexts expected;
    };
    // The first line is dropped whatever it holds. In the others the part before the first
    // separator is the id and what follows, up to the next separator, the text: a;b;c gives a and
    // b. Lines with an empty id, without a separator or starting with --*-- give no entry, while
    // --*-x is an ordinary id. Carriage returns vanish wherever they stand, even in the middle of
    // a word.
    const Case cases[] = {
        {"header only", "id;english;\n", {}},
        {"header without line feed", "id;english;", {}},
        {"empty file", "", {}},
        {"plain lines", "id;english;\nok;Fine\nyes;Sure\n", {{"ok", L"Fine"}, {"yes", L"Sure"}}},
        {"three fields", "h\na;b;c\n", {{"a", L"b"}}},
        {"ends after first separator", "h\na;\n", {{"a", L""}}},
        {"leading separator skipped", "h\n;text\n", {}},
        {"comment skipped", "h\n--*--note;text\n--*-x;kept\n", {{"--*-x", L"kept"}}},
        {"no separator skipped", "h\nnothing here\n\n", {}},
        {"last line without line feed", "h\na;1\nb;2", {{"a", L"1"}, {"b", L"2"}}},
        {"carriage returns dropped", "h\r\na;o\rne\r\n\rb;two\r\n", {{"a", L"one"}, {"b", L"two"}}},
        {"fields not trimmed", "h\n a ; b \n", {{" a ", L" b "}}},
        {"UTF-8 text", "h\nc;Caf\xc3\xa9 \xe2\x82\xac\n", {{"c", L"Caf\u00e9 \u20ac"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading appends to the registry, so the entries of the previous case have to go first.
        KRResourceServer::releaseAllTextRsc();
        writeTempFile("t.txt.csv", c.bytes);
        // A table without entries, even an empty file, still counts as loaded.
        EXPECT_TRUE(KRResourceServer::loadTextResourceFile_CSV(wpath("t.txt.csv")));
        EXPECT_EQ(registered(), c.expected);
    }
}

TEST_F(KRResourceServerTest, LoadSurvivesMalformedInput) {
    const std::string huge(4 << 20, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        IdTexts expected;
    };
    // The bytes FF and FE each become one U+FFFD, while a sequence cut off by the line end, such
    // as C3 or E2 82, is dropped. The cases with NUL bytes pass a length (10 and 12) because a
    // string built from the bare literal would end at the first NUL. In the noise case the last
    // line yields an id of one NUL character, which is not an empty id.
    const Case cases[] = {
        // The format has no quoting: quote characters are plain bytes.
        {"unterminated quote", "h\n\"abc;\"def\n", {{"\"abc", L"\"def"}}},
        {"quoted separator", "h\n\"a;b\";c\n", {{"\"a", L"b\""}}},
        {"invalid UTF-8", "h\nbad;\xff\xfe\xc3\n", {{"bad", L"\ufffd\ufffd"}}},
        {"truncated sequence at line end", "h\nt;ok\xe2\x82\n", {{"t", L"ok"}}},
        {"NUL bytes", std::string("h\nn\0l;a\0b\n", 10), {{std::string("n\0l", 3), std::wstring(L"a\0b", 3)}}},
        {"only separators", "h\n;;;;\n;\n", {}},
        {"only carriage returns", "\r\r\r\n\r\r", {}},
        {"huge text", "h\nbig;" + huge + "\n", {{"big", std::wstring(huge.begin(), huge.end())}}},
        {"huge id", "h\n" + huge + ";t", {{huge, L"t"}}},
        {"huge line without separator", "h\n" + huge, {}},
        {"binary noise",
         std::string("\x01\x02\n\x7f;\x80\x81;\n\x00;\n", 12),
         {{"\x7f", L"\ufffd\ufffd"}, {std::string(1, '\0'), L""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRResourceServer::releaseAllTextRsc();
        writeTempFile("bad.txt.csv", c.bytes);
        EXPECT_TRUE(KRResourceServer::loadTextResourceFile_CSV(wpath("bad.txt.csv")));
        EXPECT_EQ(registered(), c.expected);
    }
}

TEST_F(KRResourceServerTest, LoadFailuresLeaveTheRegistryUnchanged) {
    KRResourceServer::addTextRsc_PRIVATE("keep", "me");
    // A folder under the table's name exists but can't be read as a file, so this covers a path
    // that passes an existence check.
    ASSERT_EQ(mkdir(tempPath("folder.txt.csv").c_str(), 0700), 0);
    const KRStringW failing[] = {KRStringW(), wpath("missing.txt.csv"), wpath("folder.txt.csv")};
    for (const KRStringW& path : failing) {
        SCOPED_TRACE(path.toUtf8());
        EXPECT_FALSE(KRResourceServer::loadTextResourceFile_CSV(path));
        EXPECT_EQ(registered(), (IdTexts{{"keep", L"me"}}));
    }
}

TEST_F(KRResourceServerTest, LoadingTwiceRegistersTwiceFirstCopyWins) {
    writeTempFile("t.txt.csv", "id;english;\na;A\nb;B\n");
    ASSERT_TRUE(KRResourceServer::loadTextResourceFile_CSV(wpath("t.txt.csv")));
    ASSERT_TRUE(KRResourceServer::loadTextResourceFile_CSV(wpath("t.txt.csv")));
    ASSERT_EQ(KRResourceServer::m_stringResources.size(), 4);
    // Lookup returns entry 0 of a, b, a, b. Replacing therefore changes that first copy, and the
    // second keeps its old text A.
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("a")), KRResourceServer::m_stringResources[0].get());
    KRResourceServer::addOrReplaceTextRsc(KRStringC("a"), KRStringW(L"changed"));
    EXPECT_EQ(registered(), (IdTexts{{"a", L"changed"}, {"b", L"B"}, {"a", L"A"}, {"b", L"B"}}));
}

TEST_F(KRResourceServerTest, SaveWritesTheTableAndReadsBack) {
    KRResourceServer::addTextRsc_PRIVATE("first", "One");
    KRResourceServer::addTextRsc_PRIVATE(KRStringC("second"), KRStringW(L"Caf\u00e9"));
    KRResourceServer::addTextRsc_PRIVATE("empty", "");
    const IdTexts saved = registered();

    ASSERT_TRUE(KRResourceServer::saveTextResourceFile_CSV(wpath("out.txt.csv")));
    // The header ends with a separator but the entries don't: each is id, separator, text and line
    // feed, in registry order.
    EXPECT_EQ(readFileBytes(tempPath("out.txt.csv")), "id;english;\nfirst;One\nsecond;Caf\xc3\xa9\nempty;\n");

    KRResourceServer::releaseAllTextRsc();
    ASSERT_TRUE(KRResourceServer::loadTextResourceFile_CSV(wpath("out.txt.csv")));
    EXPECT_EQ(registered(), saved);

    // Saving truncates what the file held.
    KRResourceServer::releaseAllTextRsc();
    ASSERT_TRUE(KRResourceServer::saveTextResourceFile_CSV(wpath("out.txt.csv")));
    // With nothing registered the header alone is written, so the earlier lines would show up here
    // if the file were not truncated.
    EXPECT_EQ(readFileBytes(tempPath("out.txt.csv")), "id;english;\n");
}

TEST_F(KRResourceServerTest, SaveReportsFailure) {
    KRResourceServer::addTextRsc_PRIVATE("a", "b");
    ASSERT_EQ(mkdir(tempPath("folder").c_str(), 0700), 0);
    // An empty path, a parent folder that doesn't exist and a path that is itself a folder: three
    // ways in which opening fails.
    const KRStringW failing[] = {KRStringW(), wpath("no/such/folder/out.txt.csv"), wpath("folder")};
    for (const KRStringW& path : failing) {
        SCOPED_TRACE(path.toUtf8());
        EXPECT_FALSE(KRResourceServer::saveTextResourceFile_CSV(path));
    }
    struct stat info;
    // The device exists on Linux and rejects writes for lack of space; elsewhere the check is
    // skipped. Because output is buffered, the error surfaces at the flush, so success can't be
    // reported from the open alone.
    if (stat("/dev/full", &info) == 0) {
        // Opening succeeds; the write of the buffered lines fails.
        EXPECT_FALSE(KRResourceServer::saveTextResourceFile_CSV(KRStringW(L"/dev/full")));
    }
}

TEST_F(KRResourceServerTest, SetResourceFolder) {
    KRResourceServer::setResourceFolder(KRStringW(L"/opt/app/res"));
    EXPECT_EQ(KRResourceServer::m_resourceFolder, KRStringW(L"/opt/app/res"));
    EXPECT_EQ(KRResourceServer::m_resourceFolderWFS, KRStringW(L"/opt/app/res/"));
    EXPECT_EQ(KRResourceServer::m_GLShadersFolder, KRStringW(L"/opt/app/res/GLShaders"));
    EXPECT_EQ(KRResourceServer::m_GLShadersFolderWFS, KRStringW(L"/opt/app/res/GLShaders/"));
    EXPECT_EQ(KRResourceServer::m_imagesFolder, KRStringW(L"/opt/app/res/images"));
    EXPECT_EQ(KRResourceServer::m_imagesFolderWFS, KRStringW(L"/opt/app/res/images/"));

    // SetUp already emptied the last id, so it gets a value here to show that the release clears
    // it.
    KRResourceServer::s_lastTextRscId_PRIVATE = "x";
    KRResourceServer::releaseFoldersMemory();
    for (const KRStringW* folder : {&KRResourceServer::m_resourceFolder, &KRResourceServer::m_resourceFolderWFS,
                                    &KRResourceServer::m_GLShadersFolder, &KRResourceServer::m_GLShadersFolderWFS,
                                    &KRResourceServer::m_imagesFolder, &KRResourceServer::m_imagesFolderWFS}) {
        EXPECT_TRUE(folder->empty());
    }
    EXPECT_TRUE(KRResourceServer::s_lastTextRscId_PRIVATE.empty());
}

TEST_F(KRResourceServerTest, AutoSetResourceFolderFromAppPath) {
    // mkdir creates one level at a time, so parents come before their children in this list.
    for (const char* folder : {"app", "app/resources", "deep", "deep/a", "deep/a/b", "deep/a/b/c", "resources"}) {
        ASSERT_EQ(mkdir(tempPath(folder).c_str(), 0700), 0) << folder;
    }
    const KRStringW app = wpath("app");
    ASSERT_TRUE(KRResourceServer::autoSetResourceFolderFromAppPath(app));
    EXPECT_EQ(KRResourceServer::m_resourceFolder, app + L"/resources");
    EXPECT_EQ(KRResourceServer::m_imagesFolder, app + L"/resources/images");

    // From deep/a the second candidate reaches the temporary folder's
    // "resources", from deep/a/b the third one; from deep/a/b/c none does.
    // This platform does not clean paths, so the folder keeps its steps.
    const KRStringW fromB = wpath("deep/a/b");
    // Seen from deep/a, ../../resources is the temporary folder's own; from deep/a/b it would be
    // deep/resources, which doesn't exist, so the search goes on to ../../../resources. From
    // deep/a/b/c these two lead to deep/a/resources and deep/resources, and the call fails.
    ASSERT_TRUE(KRResourceServer::autoSetResourceFolderFromAppPath(wpath("deep/a")));
    EXPECT_EQ(KRResourceServer::m_resourceFolder, wpath("deep/a") + L"/../../resources");
    ASSERT_TRUE(KRResourceServer::autoSetResourceFolderFromAppPath(fromB));
    EXPECT_EQ(KRResourceServer::m_resourceFolder, fromB + L"/../../../resources");

    const KRStringW before = KRResourceServer::m_resourceFolder;
    EXPECT_FALSE(KRResourceServer::autoSetResourceFolderFromAppPath(wpath("deep/a/b/c")));
    EXPECT_EQ(KRResourceServer::m_resourceFolder, before);
}

TEST_F(KRResourceServerTest, ReleaseDropsOnlyTheRegistryReference) {
    KRCountedPtr<KRTextResource> kept(KRResourceServer::findOrCreateTextRsc(KRStringC("kept")));
    KRCountedPtr<KRImageResource> image(new KRImageResource(KRStringC("img")));
    KRResourceServer::addImageRsc(image.get());
    // One reference belongs to the registry and one to the test. Releasing drops the first, so the
    // objects live on with a count of 1 but can no longer be found by id.
    EXPECT_EQ(kept->getRefCount(), 2);
    EXPECT_EQ(image->getRefCount(), 2);

    KRResourceServer::releaseAllTextRsc();
    KRResourceServer::releaseAllImgRsc();
    EXPECT_TRUE(KRResourceServer::m_stringResources.empty());
    EXPECT_TRUE(KRResourceServer::m_imageResources.empty());
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_EQ(image->getRefCount(), 1);
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("kept")), nullptr);
}

}  // namespace
