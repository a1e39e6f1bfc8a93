/*
 * Checks the file name helpers of the disk server, which work on the text of a name: splitting,
 * joining, changing extensions, resolving leading dot steps and comparing. Most cases sit in
 * tables and run through both the narrow and the wide overloads, which are expected to agree
 * except where a table has a column for each. Slash and backslash both count as separators. The
 * helpers do not all treat a dot in a folder name alike, so the tables include names such as
 * a.b/readme.
 */
#include "framework/core/KRDiskServer.h"

#include <gtest/gtest.h>

namespace {

// Makes the wide form of a table entry, so that one table can serve both kinds of overload.
KRStringW W(const char* utf8) { return KRStringW(utf8); }

struct ComponentsCase {
    const char* full;
    const char* path;
    const char* name;
    const char* ext;
};

// The path ends with the last separator, which it keeps, and only what follows is split at its
// last dot. So a.b/readme has no extension, while .profile has an empty name and the extension
// profile.
const ComponentsCase kComponents[] = {
    {"/a/b.c.d", "/a/", "b.c", "d"}, {"a.b/readme", "a.b/", "readme", ""},
    {"readme", "", "readme", ""},    {"C:\\dir\\f.txt", "C:\\dir\\", "f", "txt"},
    {".profile", "", "", "profile"}, {"dir/file.", "dir/", "file", ""},
    {"dir/", "dir/", "", ""},        {"", "", "", ""},
    {"d\\x/y.z", "d\\x/", "y", "z"},
};

}  // namespace

TEST(KRDiskServerNamesTest, getFileNameComponentsSplitsBothForms) {
    for (const ComponentsCase& c : kComponents) {
        SCOPED_TRACE(c.full);
        // The old text shows that a part which is empty is also written, and not left as it was.
        KRStringC path = "old", name = "old", ext = "old";
        KRDiskServer::getFileNameComponents(path, name, ext, KRStringC(c.full));
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(ext, c.ext);
        EXPECT_EQ(KRDiskServer::getFileNamePath(KRStringC(c.full)), c.path);
        EXPECT_EQ(KRDiskServer::getFileNameName(KRStringC(c.full)), c.name);
        EXPECT_EQ(KRDiskServer::getFileNameExtension(KRStringC(c.full)), c.ext);

        KRStringW pathW, nameW, extW;
        KRDiskServer::getFileNameComponents(pathW, nameW, extW, W(c.full));
        EXPECT_EQ(pathW, W(c.path));
        EXPECT_EQ(nameW, W(c.name));
        EXPECT_EQ(extW, W(c.ext));
        EXPECT_EQ(KRDiskServer::getFileNameExtension(W(c.full)), W(c.ext));
    }
}

TEST(KRDiskServerNamesTest, getFileNameComponentsAcceptsAnOutputAsInput) {
    KRStringC text = "/a/b.c";
    KRStringC name, ext;
    // text is both the input and the path output. The name and extension must come from the full
    // /a/b.c, so writing the path first and then reading on from text would lose them.
    KRDiskServer::getFileNameComponents(text, name, ext, text);
    EXPECT_EQ(text, "/a/");
    EXPECT_EQ(name, "b");
    EXPECT_EQ(ext, "c");
}

TEST(KRDiskServerNamesTest, wideComponentsCountCharactersNotBytes) {
    KRStringW path, name, ext;
    // Each accented letter is one wide character but two bytes in UTF-8, so positions counted in
    // bytes would cut in the wrong places.
    KRDiskServer::getFileNameComponents(path, name, ext, KRStringW(L"/d\u00e9j\u00e0/f\u00e9e.\u00e9"));
    EXPECT_EQ(path, KRStringW(L"/d\u00e9j\u00e0/"));
    EXPECT_EQ(name, KRStringW(L"f\u00e9e"));
    EXPECT_EQ(ext, KRStringW(L"\u00e9"));
}

TEST(KRDiskServerNamesTest, removeExtensionTakesTheLastDotAnywhere) {
    KRStringC name = "a.b/readme";
    // Unlike getFileNameComponents(), this does not stop at a separator. The only dot is in the
    // folder name, so the file name is cut off with it.
    EXPECT_TRUE(KRDiskServer::removeExtension(name));
    EXPECT_EQ(name, "a");
    KRStringC plain = "readme";
    EXPECT_FALSE(KRDiskServer::removeExtension(plain));
    EXPECT_EQ(plain, "readme");
    KRStringW wide = W("mesh.tar.gz");
    EXPECT_TRUE(KRDiskServer::removeExtension(wide));
    EXPECT_EQ(wide, W("mesh.tar"));
}

TEST(KRDiskServerNamesTest, fileNameHasExtensionIgnoresCaseAndTheDot) {
    struct Case {
        const char* name;
        const char* ext;
        bool expected;
    };
    // The dot is optional in the extension asked for but required in the name, so neither meshobj
    // nor obj has the extension obj. An empty extension never matches here.
    const Case cases[] = {
        {"mesh.OBJ", "obj", true}, {"mesh.obj", ".OBJ", true}, {"mesh.obj", "", false},
        {"meshobj", "obj", false}, {"mesh.fbx", "obj", false}, {"obj", "obj", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.ext);
        EXPECT_EQ(KRDiskServer::fileNameHasExtension(KRStringC(c.name), KRStringC(c.ext)), c.expected);
        EXPECT_EQ(KRDiskServer::fileNameHasExtension(W(c.name), W(c.ext)), c.expected);
        EXPECT_EQ(KRDiskServer::fileNameHasExtension(W(c.name), KRStringC(c.ext)), c.expected);
    }
}

TEST(KRDiskServerNamesTest, makeFilenameWithAndWithoutExt) {
    KRStringC name = "scene";
    EXPECT_TRUE(KRDiskServer::makeFilenameWithExt(name, "zmh"));
    EXPECT_EQ(name, "scene.zmh");
    // False means that nothing was added: the name already has this extension, whatever its case
    // and with or without the leading dot.
    EXPECT_FALSE(KRDiskServer::makeFilenameWithExt(name, ".ZMH"));
    EXPECT_EQ(name, "scene.zmh");

    KRStringC upper = "scene.ZMH";
    // An extension other than the one given is left in place, and the result is false.
    EXPECT_FALSE(KRDiskServer::makeFilenameWithoutExt(upper, "obj"));
    EXPECT_EQ(upper, "scene.ZMH");
    EXPECT_TRUE(KRDiskServer::makeFilenameWithoutExt(upper, "zmh"));
    EXPECT_EQ(upper, "scene");

    KRStringW wide = W("scene");
    EXPECT_FALSE(KRDiskServer::makeFilenameWithExt(wide, W("zmh")));
    EXPECT_EQ(wide, W("scene"));
}

TEST(KRDiskServerNamesTest, changeExtensionOfBothForms) {
    struct Case {
        const char* name;
        const char* ext;
        const char* narrow;
        const char* wide;
    };
    // The old extension is cut at the last dot anywhere, as in removeExtension(), so a.b/readme
    // loses its file name and becomes a.txt.
    const Case cases[] = {
        {"mesh.obj", "fbx", "mesh.fbx", "mesh.fbx"},
        {"mesh.obj", ".fbx", "mesh.fbx", "mesh..fbx"},
        {"mesh", "txt", "mesh.txt", "mesh.txt"},
        {"a.b/readme", "txt", "a.txt", "a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.ext);
        KRStringC narrow = c.name;
        EXPECT_TRUE(KRDiskServer::changeExtension(narrow, KRStringC(c.ext)));
        EXPECT_EQ(narrow, c.narrow);
        KRStringW wide = W(c.name);
        EXPECT_TRUE(KRDiskServer::changeExtension(wide, W(c.ext)));
        EXPECT_EQ(wide, W(c.wide));
    }
    KRStringC same = "mesh.obj.obj";
    // False does not mean that the name is untouched: it goes from mesh.obj.obj to mesh.obj.
    EXPECT_FALSE(KRDiskServer::changeExtension(same, "obj"));
    EXPECT_EQ(same, "mesh.obj");
}

TEST(KRDiskServerNamesTest, addSuffixToFileNameGoesBeforeTheLastDot) {
    EXPECT_EQ(KRDiskServer::addSuffixToFileName(KRStringC("mesh.obj"), "_retopo"), "mesh_retopo.obj");
    // Only the last dot counts, so the suffix lands after m.a. A name without a dot, such as mesh
    // below, gets it at the end.
    EXPECT_EQ(KRDiskServer::addSuffixToFileName(W("/d/m.a.obj"), W("_2")), W("/d/m.a_2.obj"));
    EXPECT_EQ(KRDiskServer::addSuffixToFileName(KRStringC("mesh"), "_retopo"), "mesh_retopo");
}

TEST(KRDiskServerNamesTest, concatPathAndFileName) {
    struct Case {
        const char* folder;
        const char* file;
        const char* expected;
    };
    // A slash is added unless the folder already ends in either separator. An empty folder gets
    // one too, which turns the relative m.obj into /m.obj, so a caller with no folder must allow
    // for that.
    const Case cases[] = {
        {"/data", "m.obj", "/data/m.obj"},
        {"/data/", "m.obj", "/data/m.obj"},
        {"C:\\data\\", "m.obj", "C:\\data\\m.obj"},
        {"", "m.obj", "/m.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(KRDiskServer::concatPathAndFileName(KRStringC(c.folder), KRStringC(c.file)), c.expected);
        EXPECT_EQ(KRDiskServer::concatPathAndFileName(W(c.folder), W(c.file)), W(c.expected));
        // One wide argument on either side is enough to make the result wide.
        EXPECT_EQ(KRDiskServer::concatPathAndFileName(KRStringC(c.folder), W(c.file)), W(c.expected));
        EXPECT_EQ(KRDiskServer::concatPathAndFileName(W(c.folder), KRStringC(c.file)), W(c.expected));
    }
}

TEST(KRDiskServerNamesTest, changeFileNameInPath) {
    EXPECT_EQ(KRDiskServer::changeFileNameInPath(KRStringC("readme"), "notes"), "notes");
    EXPECT_EQ(KRDiskServer::changeFileNameInPath(KRStringC("/a/readme"), "notes"), "/a/notes");
    // Everything after the last separator is replaced, the old extension included, so the new name
    // has to bring its own.
    EXPECT_EQ(KRDiskServer::changeFileNameInPath(W("a\\b.txt"), W("c.txt")), W("a\\c.txt"));
}

TEST(KRDiskServerNamesTest, extractPathFromFilename) {
    struct Case {
        const char* in;
        bool keep;
        bool found;
        const char* out;
    };
    // keep decides whether the separator stays at the end of the path. With no separator the
    // result is false and the output is the whole input, not an empty text, so the return value
    // has to be looked at. For /file without its separator the path is empty, yet the result is
    // true.
    const Case cases[] = {
        {"readme", true, false, "readme"}, {"/a/b", true, true, "/a/"},    {"/a/b", false, true, "/a"},
        {"/file", false, true, ""},        {"a\\b/", false, true, "a\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        KRStringC out = "stale";
        EXPECT_EQ(KRDiskServer::extractPathFromFilename(out, KRStringC(c.in), c.keep), c.found);
        EXPECT_EQ(out, c.out);
        KRStringW inPlace = W(c.in);
        EXPECT_EQ(KRDiskServer::extractPathFromFilename(inPlace, c.keep), c.found);
        EXPECT_EQ(inPlace, W(c.out));
    }
}

TEST(KRDiskServerNamesTest, getPathComponentsAndRemovePath) {
    KRStringC folder = "x", last = "x";
    KRDiskServer::getPathComponents(folder, last, KRStringC("/a/b"), true);
    EXPECT_EQ(folder, "/a/");
    EXPECT_EQ(last, "b");
    // A trailing separator leaves the last part empty. last still holds b from the call before, so
    // this also shows that it is overwritten.
    KRDiskServer::getPathComponents(folder, last, KRStringC("/a/"), false);
    EXPECT_EQ(folder, "/a");
    EXPECT_EQ(last, "");
    KRStringW folderW, lastW;
    KRDiskServer::getPathComponents(folderW, lastW, W("file"), true);
    // With no separator the folder is empty here, whereas extractPathFromFilename() gives back the
    // whole text.
    EXPECT_EQ(folderW, W(""));
    EXPECT_EQ(lastW, W("file"));

    KRStringC path = "a\\b/c.txt";
    EXPECT_TRUE(KRDiskServer::removePathFromFilename(path));
    EXPECT_EQ(path, "c.txt");
    KRStringW bare = W("c.txt");
    // Having no path to remove still counts as success, unlike removeExtension(), which returns
    // false when there is no extension.
    EXPECT_TRUE(KRDiskServer::removePathFromFilename(bare));
    EXPECT_EQ(bare, W("c.txt"));
}

TEST(KRDiskServerNamesTest, incrementFileName) {
    struct Case {
        const char* full;
        const char* expected;
    };
    // The digits at the end of the name, before the extension, are read as a number and written
    // back plus one without leading zeros: Box007 becomes Box8. A name without digits gets a 1.
    // The dot in a.b/readme belongs to the folder, so the 1 goes at the very end.
    const Case cases[] = {
        {"mesh.obj", "mesh1.obj"}, {"mesh9.obj", "mesh10.obj"}, {"/d/Box007.zmh", "/d/Box8.zmh"},
        {"notes", "notes1"},       {"notes.", "notes1."},       {"a.b/readme", "a.b/readme1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full);
        EXPECT_EQ(KRDiskServer::incrementFileName(KRStringC(c.full)), c.expected);
        EXPECT_EQ(KRDiskServer::incrementFileName(W(c.full)), W(c.expected));
    }
}

TEST(KRDiskServerNamesTest, absolutePathResolvesLeadingDotSteps) {
    struct Case {
        const char* path;
        const char* base;
        bool baseIsFile;
        const char* expected;
    };
    // Only leading . and .. steps are resolved, and a step must end at a separator or at the end
    // of the text, so .hidden and ..hidden are plain names. When the base is a file its last part
    // is dropped first: /d/s.txt becomes /d. For ../../m.obj against /data/run/, the two steps
    // remove run and data and leave /m.obj. A third step changes nothing, since the root has no
    // parent.
    const Case cases[] = {
        {"./m.obj", "/d/s.txt", true, "/d/m.obj"},
        {"./m.obj", "/d/s.txt", false, "/d/s.txt/m.obj"},
        {"/abs/m.obj", "/d/s.txt", true, "/abs/m.obj"},
        {"m.obj", "/d", false, "m.obj"},
        {".hidden", "/d", false, ".hidden"},
        {"..hidden", "/d", false, "..hidden"},
        {"", "/d", false, ""},
        {"../m.obj", "/data/run", false, "/data/m.obj"},
        {"../../m.obj", "/data/run/", false, "/m.obj"},
        {"../../../m.obj", "/data/run", false, "/m.obj"},
        {"./../m.obj", "/data/run/s.txt", true, "/data/m.obj"},
        {"./.hidden", "/d", false, "/d/.hidden"},
        {".\\m.obj", "C:\\d", false, "C:\\d/m.obj"},
        {".//m.obj", "/d", false, "/d/m.obj"},
        {".", "/d", false, "/d"},
        {"..", "/d/e", false, "/d"},
        {"./m.obj", "s.txt", true, "./m.obj"},
        {"./m.obj", "/s.txt", true, "/m.obj"},
        {"./m.obj", "", false, "./m.obj"},
        {"../m.obj", "run", false, "./m.obj"},
        {"../m.obj", "", false, "../m.obj"},
        {"../../m.obj", "../up", false, "../../m.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " against " + c.base);
        // A relative base can run out. Against run, the one .. uses it up and ./m.obj remains;
        // against an empty base the path comes back as it was. Against ../up, the first step
        // cancels up and the second has to stay, which gives ../../m.obj.
        EXPECT_EQ(KRDiskServer::absolutePath(KRStringC(c.path), KRStringC(c.base), c.baseIsFile), c.expected);
        EXPECT_EQ(KRDiskServer::absolutePath(W(c.path), W(c.base), c.baseIsFile), W(c.expected));
    }
}

TEST(KRDiskServerNamesTest, compareFileNameReadsBothSeparatorsAlike) {
    EXPECT_TRUE(KRDiskServer::compareFileName(KRStringC("a\\b"), KRStringC("a/b")));
    // Case counts here, and so does a trailing separator in the next check.
    EXPECT_FALSE(KRDiskServer::compareFileName(KRStringC("A/b"), KRStringC("a/b")));
    EXPECT_FALSE(KRDiskServer::compareFileName(W("a/b"), W("a/b/")));
    EXPECT_TRUE(KRDiskServer::compareFileName(W("x\\y\\z"), W("x/y\\z")));

    KRStringW prepared = W("A\\B/c");
    KRDiskServer::compareFileName_prepare(prepared);
    EXPECT_EQ(prepared, W("a/b/c"));
    // Only the first name has to be prepared, as the second is given raw. Preparing also lowers
    // the case, so this comparison ignores case while compareFileName() does not.
    EXPECT_TRUE(KRDiskServer::compareFileName_prepared1(W("a/b"), W("A\\B")));
    EXPECT_FALSE(KRDiskServer::compareFileName_prepared1(W("a/b"), W("a/c")));
}

TEST(KRDiskServerNamesTest, separatorConversions) {
    KRStringC narrow = "a\\b/c";
    KRDiskServer::unixifyFileName(narrow);
    EXPECT_EQ(narrow, "a/b/c");
    // This form and unixifyFileName() change their argument, while the get forms below return a
    // new text and leave the source alone.
    KRDiskServer::windowsifyFileName(narrow);
    EXPECT_EQ(narrow, "a\\b\\c");
    EXPECT_EQ(KRDiskServer::getUnixifiedFileName(W("a\\b")), W("a/b"));
    EXPECT_EQ(KRDiskServer::getWindowsifiedFileName(KRStringC("a/b")), "a\\b");
    const KRStringW source = W("a/b");
    EXPECT_EQ(KRDiskServer::getWindowsifiedFileName(source), W("a\\b"));
    EXPECT_EQ(source, W("a/b"));
}

TEST(KRDiskServerNamesTest, removeFilenameInvalidChars) {
    // Both separators are among the nine characters dropped, so this is meant for a bare name: a
    // path would run together into one word.
    EXPECT_EQ(KRDiskServer::removeFilenameInvalidChars(KRStringC("\\/:*?\"<>|")), "");
    EXPECT_EQ(KRDiskServer::removeFilenameInvalidChars(KRStringC("a:b*c?.txt")), "abc.txt");
    EXPECT_EQ(KRDiskServer::removeFilenameInvalidChars(KRStringW(L"\u00e9t\u00e9<1>|\u20ac")),
              KRStringW(L"\u00e9t\u00e91\u20ac"));
}

TEST(KRDiskServerNamesTest, isRelativePathLooksAtTheFirstCharacterOnly) {
    // True means that the text starts with a dot, and nothing more. data/mesh.obj therefore gives
    // false although it has no root, and .hidden gives true.
    EXPECT_FALSE(KRDiskServer::isRelativePath(KRStringC("data/mesh.obj")));
    EXPECT_TRUE(KRDiskServer::isRelativePath(KRStringC(".hidden")));
    EXPECT_TRUE(KRDiskServer::isRelativePath(W("../x")));
    EXPECT_FALSE(KRDiskServer::isRelativePath(W("")));
}

TEST(KRDiskServerNamesTest, platformNoOpsLeaveNamesAlone) {
    KRStringC name = "a//b/../c";
    // The doubled slash and the .. both stay, so callers cannot count on cleanPath() to bring two
    // spellings of a path to one form.
    KRDiskServer::makeUniqueFileName(name);
    EXPECT_EQ(name, "a//b/../c");
    EXPECT_EQ(KRDiskServer::cleanPath(name), name);
    EXPECT_EQ(KRDiskServer::cleanPath(W("x//y")), W("x//y"));
}
