/*
 * Checks a reader and writer of text settings with one token=value pair on a line. Parsing reports
 * each pair to onTokenRead, and the buffered forms also keep the pairs for the get functions,
 * replaceToken and writeBufferedTokens. The get functions answer whether a usable value was found
 * and leave the caller's variable alone otherwise, so tests start from a marker such as -7 or
 * "kept". Writing goes through open, the write functions and close, apart from
 * writeBufferedTokens, which takes a path itself.
 */
#include "framework/core/KRTokenValueFile.h"

#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>
#include <utility>
#include <vector>

namespace {

// A list and not a map, so that the order of the pairs and repeated tokens count in a comparison.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Records the pairs the parser reports.
class RecordingFile : public KRTokenValueFile {
public:
    // The parser calls this for each pair; converting to UTF-8 lets the tests compare with plain
    // byte strings.
    void onTokenRead(KRStringW const& token, KRStringW const& value) override {
        reported.emplace_back(token.toUtf8(), value.toUtf8());
    }
    Pairs reported;
};

class KRTokenValueFileTest : public LoftanTempEnvTest {
protected:
    // Only forms the path; the file need not exist, which the tests for missing files and new
    // output rely on.
    KRStringW pathW(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }

    // The name is the same on each call, so a test has one settings file at a time.
    KRStringW settingsFile(const std::string& bytes) const {
        return KRStringW(KRStringC(writeTempFile("settings.txt", bytes)));
    }
};

// Sets LC_ALL to a locale whose decimal separator is a comma for the life of
// the object, when the system has one.
class CommaLocale {
public:
    // setlocale returns a pointer to text that a later call may overwrite, so the name is copied
    // before the locale changes.
    CommaLocale() : m_saved(std::setlocale(LC_ALL, nullptr)) {
        // Systems spell the locale's name in two ways, and the second is tried only if the first
        // is refused. A null result means the locale is unchanged.
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    }
    // Runs on a skipped or failed test too, so the comma does not leak into later tests.
    ~CommaLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};

}  // namespace

TEST_F(KRTokenValueFileTest, parsesLinesIntoPairs) {
    struct Case {
        const char* what;
        std::string bytes;
        Pairs expected;
    };
    // A line loses the blanks at both its ends and is then split at its first '='; blanks beside
    // that sign stay. So "B = x=y " gives "B " and " x=y". CR and LF both end a line and runs of
    // them add no pairs. The text with a NUL is built with its length of 13, as the constructor
    // would otherwise stop at that byte.
    const Case cases[] = {
        {"spaces beside '=' stay", "A=1\r\n\r\nB = x=y \n", {{"A", "1"}, {"B ", " x=y"}}},
        {"last line without a line end", "A=1", {{"A", "1"}}},
        {"lines without '=' are skipped", "   \n# note\nC=\n", {{"C", ""}}},
        {"no comment syntax", "#K=v\n", {{"#K", "v"}}},
        {"tabs and spaces trimmed", "\t  K\t= v \t\r", {{"K\t", " v"}}},
        {"carriage returns alone end lines", "A=1\rB=2\r\r\rC=3", {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
        {"empty token", "=v\n", {{"", "v"}}},
        {"leading line ends", "\n\n\rA=1\n", {{"A", "1"}}},
        {"quotes kept", "P=\"a b\"\n", {{"P", "\"a b\""}}},
        {"a NUL byte ends the text", std::string("A=1\nB=2\0\nC=3\n", 13), {{"A", "1"}, {"B", "2"}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parser for each case, because the list of reported pairs only grows.
        RecordingFile file;
        EXPECT_TRUE(file.bufferedParseFile(settingsFile(c.bytes)));
        EXPECT_EQ(file.reported, c.expected);
        // No token repeats within a case, so looking up the first occurrence gives back the very
        // value listed, also for the empty token.
        for (const auto& pair : c.expected) {
            KRStringC value;
            EXPECT_TRUE(file.getStringC(pair.first.c_str(), value));
            EXPECT_EQ(value, pair.second);
        }
    }
}

TEST_F(KRTokenValueFileTest, parsesTheWholeOfALargeFile) {
    std::string bytes = "First=1\n";
    // Each filler line has 98 bytes, so some 2000 of them lie between the first and last pair. A
    // read that stopped early would lose Last.
    while (bytes.size() < 200000) {
        bytes += "Filler=" + std::string(90, 'x') + "\n";
    }
    bytes += "Last=end";
    KRTokenValueFile file;
    ASSERT_TRUE(file.bufferedParseFile(settingsFile(bytes)));
    KRStringC value;
    EXPECT_TRUE(file.getStringC("Last", value));
    EXPECT_EQ(value, "end");
    EXPECT_TRUE(file.getStringC("First", value));
    EXPECT_EQ(value, "1");
}

TEST_F(KRTokenValueFileTest, unbufferedParsingOnlyReports) {
    RecordingFile file;
    EXPECT_TRUE(file.parseFile(settingsFile("A=1\n")));
    EXPECT_EQ(file.reported, (Pairs{{"A", "1"}}));
    // The pair was reported but not kept, so the lookup fails and the marker has to survive.
    KRStringC value = "kept";
    EXPECT_FALSE(file.getStringC("A", value));
    EXPECT_EQ(value, "kept");
}

TEST_F(KRTokenValueFileTest, missingFilesLeaveTheListsAlone) {
    RecordingFile file;
    ASSERT_TRUE(file.bufferedParseFile(settingsFile("A=1\n")));
    // A file that cannot be opened must not empty the pairs kept from the earlier parse; an empty
    // path fails in the same way.
    EXPECT_FALSE(file.bufferedParseFile(pathW("missing.txt")));
    EXPECT_FALSE(file.parseFile(KRStringW()));
    EXPECT_EQ(file.reported.size(), 1u);
    KRStringC value;
    EXPECT_TRUE(file.getStringC("A", value));
}

TEST_F(KRTokenValueFileTest, lookupsFindTheFirstOccurrenceAndKeepDefaults) {
    KRTokenValueFile file;
    // K appears twice to show that the first one wins. Huge is larger than an int can hold.
    ASSERT_TRUE(file.bufferedParseFile(settingsFile("K=1\nK=2\nNum=12abc\nBad=abc\nF=0.25\nHuge=99999999999\n")));
    int i = -7;
    EXPECT_TRUE(file.getInt("K", i));
    EXPECT_EQ(i, 1);

    // The lower-case "k" is in the list because tokens are matched with regard to case.
    for (const char* token : {"Num", "Bad", "Huge", "Missing", "k"}) {
        SCOPED_TRACE(token);
        int n = -7;
        EXPECT_FALSE(file.getInt(token, n));
        EXPECT_EQ(n, -7);
    }
    // Huge is not in this list, as a float can hold a number of that size.
    for (const char* token : {"Bad", "Missing"}) {
        SCOPED_TRACE(token);
        float f = -7.0f;
        EXPECT_FALSE(file.getFloat(token, f));
        EXPECT_EQ(f, -7.0f);
    }
    float f = 0.0f;
    EXPECT_TRUE(file.getFloat("F", f));
    EXPECT_EQ(f, 0.25f);
    bool b = true;
    // The result tells only whether the token was found; the value is in b, which keeps its
    // default of true.
    EXPECT_FALSE(file.getBool("Missing", b));
    EXPECT_TRUE(b);
    KRStringW w(L"kept");
    EXPECT_FALSE(file.getStringW("Missing", w));
    EXPECT_EQ(w, KRStringW(L"kept"));
    KRStringC c = "kept";
    EXPECT_FALSE(file.getStringC(nullptr, c));
    EXPECT_EQ(c, "kept");
}

// A number is the whole value: read from its first digits only, "600abc"
// or "0,5" would run as another value than the one written.
TEST_F(KRTokenValueFileTest, aNumberIsTheWholeValue) {
    // Where a flag is false the number beside it is unused, because the caller's variable must
    // then keep its marker.
    struct Case {
        const char* value;
        bool isInt;
        int asInt;
        bool isFloat;
        float asFloat;
    };
    // An int may be written with a point or exponent if its value is whole and in range: 6e2 is
    // 600, but 600.5 is not an int. 2147483648 is one more than INT_MAX and so is only a float.
    // The largest float is about 3.4e38, so 1e38 passes and 1e39 does not. Hex, inf and nan are
    // refused, although strtod would accept them.
    const Case cases[] = {
        {"600", true, 600, true, 600.0f},
        {" -42 ", true, -42, true, -42.0f},
        {"+7", true, 7, true, 7.0f},
        {"1e+06", true, 1000000, true, 1e6f},
        {"6e2", true, 600, true, 600.0f},
        {"600.0", true, 600, true, 600.0f},
        {"2147483647", true, INT_MAX, true, 2147483647.0f},
        {"0.5", false, 0, true, 0.5f},
        {".5", false, 0, true, 0.5f},
        {"5.", true, 5, true, 5.0f},
        {"1e-3", false, 0, true, 1e-3f},
        {"600.5", false, 0, true, 600.5f},
        {"1e38", false, 0, true, 1e38f},
        {"2147483648", false, 0, true, 2147483648.0f},
        {"600abc", false, 0, false, 0.0f},
        {"0,5", false, 0, false, 0.0f},
        {"0x258", false, 0, false, 0.0f},
        {"inf", false, 0, false, 0.0f},
        {"nan", false, 0, false, 0.0f},
        {"1e39", false, 0, false, 0.0f},
        {"1e", false, 0, false, 0.0f},
        {".", false, 0, false, 0.0f},
        {"-", false, 0, false, 0.0f},
        {"1 2", false, 0, false, 0.0f},
        {"", false, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KRTokenValueFile file;
        // Parses from memory, which keeps pairs just as a file does.
        file.bufferedParseText(KRStringC("K=") + c.value + "\n");
        int i = -7;
        EXPECT_EQ(file.getInt("K", i), c.isInt);
        // A refused value must leave -7 in place and not a partly read number such as 600 from
        // 600abc.
        EXPECT_EQ(i, c.isInt ? c.asInt : -7);
        float f = -7.0f;
        EXPECT_EQ(file.getFloat("K", f), c.isFloat);
        EXPECT_EQ(f, c.isFloat ? c.asFloat : -7.0f);
    }
}

TEST_F(KRTokenValueFileTest, getBoolReadsTheFalseWords) {
    KRTokenValueFile file;
    // The words no, false, 0 and #f mean false in either case of letters. Other values mean true,
    // including the empty h and "nope", which merely begins like "no".
    ASSERT_TRUE(file.bufferedParseFile(settingsFile("a=no\nb=FALSE\nc=0\nd=#F\ne=TRUE\nf=yes\ng=1\nh=\ni=nope\n")));
    const std::pair<const char*, bool> cases[] = {{"a", false}, {"b", false}, {"c", false}, {"d", false}, {"e", true},
                                                  {"f", true},  {"g", true},  {"h", true},  {"i", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Starts as the opposite of what is expected, so a call that wrote nothing would fail the
        // check.
        bool value = !c.second;
        EXPECT_TRUE(file.getBool(c.first, value));
        EXPECT_EQ(value, c.second);
    }
    EXPECT_FALSE(KRTokenValueFile::paramToBool("fAlSe"));
    // Null counts as true, in line with the rule that only the listed words mean false.
    EXPECT_TRUE(KRTokenValueFile::paramToBool(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(KRTokenValueFile::paramToBool(KRStringW(L"NO")));
}

TEST_F(KRTokenValueFileTest, wideTokensFindNonAsciiTokens) {
    KRTokenValueFile file;
    // The literals are broken up because a hex escape takes in every hex digit after it: the e
    // would join \x9f and the 5 would join \xac.
    ASSERT_TRUE(
        file.bufferedParseFile(settingsFile("Gr\xc3\xb6\xc3\x9f"
                                            "e=\xe2\x82\xac"
                                            "5\n")));
    KRStringW value;
    // The file holds UTF-8 and the token is wide, so one must be converted before they can match:
    // U+00F6 is C3 B6 and U+00DF is C3 9F.
    EXPECT_TRUE(file.getStringW(KRStringW(L"Gr\u00f6\u00dfe"), value));
    EXPECT_EQ(value, KRStringW(L"\u20ac5"));
    KRStringC bytes;
    EXPECT_TRUE(
        file.getStringC("Gr\xc3\xb6\xc3\x9f"
                        "e",
                        bytes));
    EXPECT_EQ(bytes,
              "\xe2\x82\xac"
              "5");
    // The letter U+00DF is not treated as "ss", so this spelling finds nothing.
    EXPECT_FALSE(file.getStringW(KRStringW(L"Grosse"), value));
}

TEST_F(KRTokenValueFileTest, numbersAreReadTheSameUnderAnyLocale) {
    CommaLocale comma;
    // Without such a locale the checks would run with a decimal point and prove nothing.
    if (!comma.active()) {
        GTEST_SKIP() << "no comma locale installed";
    }
    KRTokenValueFile file;
    ASSERT_TRUE(file.bufferedParseFile(settingsFile("F=0.5\n")));
    float f = 0.0f;
    // strtod under this locale would stop at the point and read 0.
    EXPECT_TRUE(file.getFloat("F", f));
    EXPECT_EQ(f, 0.5f);
    // The comma of the locale makes no number of a settings value.
    KRTokenValueFile withComma;
    withComma.bufferedParseText("F=0,5\n");
    EXPECT_FALSE(withComma.getFloat("F", f));
    EXPECT_EQ(KRTokenValueFile::paramToFloat("2.75"), 2.75f);
    ASSERT_TRUE(file.open(pathW("out.txt"), "w"));
    // Writing has to ignore the locale as well: printf would put 0,25 here, which the reader
    // refuses.
    EXPECT_TRUE(file.writeFloat("F", 0.25f));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFileBytes(tempPath("out.txt")), "F=0.25\n");
}

TEST_F(KRTokenValueFileTest, textNumberConversions) {
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    };
    // These conversions take the number at the start of the text, unlike the get functions, which
    // want the whole value: "  7xyz" is 7. Ints are cut towards zero, so -2.9 gives -2, and stop
    // at INT_MAX or INT_MIN when too large. Text without a number gives 0.
    const Case cases[] = {
        {"2.9", 2, 2.9f}, {"-2.9", -2, -2.9f},      {"  7xyz", 7, 7.0f},        {"abc", 0, 0.0f},
        {"", 0, 0.0f},    {"1e20", INT_MAX, 1e20f}, {"-1e20", INT_MIN, -1e20f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KRTokenValueFile::paramToInt(c.text), c.asInt);
        EXPECT_EQ(KRTokenValueFile::paramToFloat(c.text), c.asFloat);
    }
    // Not a number has no int value and gives 0, as null does.
    EXPECT_EQ(KRTokenValueFile::paramToInt("nan"), 0);
    EXPECT_EQ(KRTokenValueFile::paramToInt(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(KRTokenValueFile::paramToInt(KRStringW(L"42")), 42);
    EXPECT_EQ(KRTokenValueFile::paramToInt(KRStringW(L"4.2")), 4);
    EXPECT_EQ(KRTokenValueFile::paramToFloat(KRStringW(L"0.5")), 0.5f);
}

TEST_F(KRTokenValueFileTest, paramToStringStripsDoubleQuotes) {
    // All double quotes at both ends go, even if their numbers differ: three before and two after
    // a b leave a b. Quotes inside the text and single quotes stay.
    const std::pair<const char*, const char*> cases[] = {{"\"ab\"", "ab"}, {"\"\"", ""},   {"\"\"\"a b\"\"", "a b"},
                                                         {"a\"b", "a\"b"}, {"'x'", "'x'"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(KRTokenValueFile::paramToString(c.first), c.second);
    }
    EXPECT_EQ(KRTokenValueFile::paramToString(nullptr), "");
}

TEST_F(KRTokenValueFileTest, writersProduceOneLinePerPair) {
    KRTokenValueFile file;
    ASSERT_TRUE(file.open(pathW("out.txt"), "w"));
    EXPECT_TRUE(file.write("S", "text with spaces"));
    // The percent sign has to reach the file as it is, so the value must not be used as a format.
    EXPECT_TRUE(file.writeStringC("C", KRStringC("100%d")));
    EXPECT_TRUE(file.writeStringW(KRStringC("W"), KRStringW(L"\u00e9")));
    EXPECT_TRUE(file.writeStringW(KRStringW(L"\u00e9"), KRStringW(L"x")));
    EXPECT_TRUE(file.writeInt("I", -5));
    EXPECT_TRUE(file.writeFloat("F", 0.25f));
    EXPECT_TRUE(file.writeBool("T", true));
    EXPECT_TRUE(file.writeBool("B", false));
    // A null value writes an empty one, "N=", while a null token is refused and leaves no line in
    // the file.
    EXPECT_TRUE(file.write("N", nullptr));
    EXPECT_FALSE(file.write(nullptr, "v"));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFileBytes(tempPath("out.txt")),
              "S=text with spaces\nC=100%d\nW=\xc3\xa9\n\xc3\xa9=x\nI=-5\nF=0.25\nT=TRUE\nB=FALSE\nN=\n");
}

TEST_F(KRTokenValueFileTest, writersNeedAnOpenWritableFile) {
    KRTokenValueFile file;
    // Nothing has been opened yet, so the write has to fail and not touch a null file.
    EXPECT_FALSE(file.writeInt("I", 1));
    EXPECT_FALSE(file.open(KRStringW(), "w"));
    EXPECT_FALSE(file.open(pathW("no/folder/out.txt"), "w"));
    EXPECT_FALSE(file.open(pathW("out.txt"), ""));
    // After three failed opens there is still no file, so writing fails as it did at first.
    EXPECT_FALSE(file.writeBool("B", true));

    writeTempFile("ro.txt", "A=1\n");
    // The file opens, but for reading only, so the failure has to come from the write itself; the
    // bytes are compared afterwards.
    ASSERT_TRUE(file.open(KRStringC(tempPath("ro.txt")), "r"));
    EXPECT_FALSE(file.writeInt("I", 1));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(readFileBytes(tempPath("ro.txt")), "A=1\n");
}

TEST_F(KRTokenValueFileTest, closeReportsALostFlush) {
    KRTokenValueFile file;
    // /dev/full refuses written data as a full disk would, which lets the test produce the error
    // at will.
    if (!file.open(KRStringC("/dev/full"), "w")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The result is not checked, because a short line may sit in the buffer and seem written; the
    // error then appears when close flushes it.
    file.writeInt("I", 1);
    EXPECT_FALSE(file.close());
    // The failed close still gave up the file, so a second close finds nothing to do and succeeds.
    EXPECT_TRUE(file.close());
}

TEST_F(KRTokenValueFileTest, openClosesThePreviousFile) {
    {
        // The inner block ends the object's life before second.txt is read.
        KRTokenValueFile file;
        ASSERT_TRUE(file.open(pathW("first.txt"), "w"));
        EXPECT_TRUE(file.writeInt("A", 1));
        ASSERT_TRUE(file.open(pathW("second.txt"), "w"));
        // Readable in full only if the second open flushed and closed the first file.
        EXPECT_EQ(readFileBytes(tempPath("first.txt")), "A=1\n");
        EXPECT_TRUE(file.writeInt("B", 2));
    }
    // The destructor closes a file left open.
    EXPECT_EQ(readFileBytes(tempPath("second.txt")), "B=2\n");
}

TEST_F(KRTokenValueFileTest, replaceTokenAndWriteBack) {
    KRTokenValueFile file;
    ASSERT_TRUE(file.bufferedParseFile(settingsFile("FileIn=a.obj\nK=1\nK=2\n")));
    // Changes the first K only, the one that lookups find. The next call names a token that is
    // absent, so its pair is added at the end.
    file.replaceToken("K", KRStringW(L"3"));
    file.replaceToken("New", KRStringW(L"\u00e9"));
    KRStringC bytes;
    KRStringW text;
    // Both the narrow and the wide lookup have to see the new value, whichever form it was given
    // in.
    EXPECT_TRUE(file.getStringC("New", bytes));
    EXPECT_EQ(bytes, "\xc3\xa9");
    EXPECT_TRUE(file.getStringW("New", text));
    EXPECT_EQ(text, KRStringW(L"\u00e9"));
    EXPECT_TRUE(file.getStringW(KRStringW(L"New"), text));

    ASSERT_TRUE(file.writeBufferedTokens(pathW("back.txt")));
    // Pairs come back in their order, with the second K kept: replacing does not remove
    // duplicates.
    EXPECT_EQ(readFileBytes(tempPath("back.txt")), "FileIn=a.obj\nK=3\nK=2\nNew=\xc3\xa9\n");
    EXPECT_FALSE(file.writeBufferedTokens(pathW("no/folder/back.txt")));

    KRTokenValueFile reread;
    // Reading the written file again shows that the replaced value is the one found first.
    ASSERT_TRUE(reread.bufferedParseFile(pathW("back.txt")));
    int k = 0;
    EXPECT_TRUE(reread.getInt("K", k));
    EXPECT_EQ(k, 3);
}

TEST(KRTokenValueFileLineTest, lineEndSearches) {
    // The line end begins at index 2 and the next text at 5: the search for the next line passes
    // the whole run of CR and LF, so the empty line is left out.
    char text[] = "ab\r\n\ncd";
    EXPECT_EQ(KRTokenValueFile::findEndOfLine(text), text + 2);
    EXPECT_EQ(KRTokenValueFile::findNextLine(text), text + 5);
    EXPECT_EQ(KRTokenValueFile::findEndOfLine(text + 5), nullptr);
    EXPECT_EQ(KRTokenValueFile::findNextLine(text + 5), nullptr);
    // Only line ends follow the text, so there is no next line and the answer is null, not a
    // pointer to the end of the text.
    char trailing[] = "ab\n\r";
    EXPECT_EQ(KRTokenValueFile::findNextLine(trailing), nullptr);
    EXPECT_EQ(KRTokenValueFile::findEndOfLine(nullptr), nullptr);
    EXPECT_EQ(KRTokenValueFile::findNextLine(nullptr), nullptr);

    RecordingFile file;
    // True does not mean that a pair was found: lines without '=' and null lines succeed too but
    // report nothing.
    EXPECT_TRUE(file.parseLine("no equals"));
    EXPECT_TRUE(file.parseLine(nullptr));
    EXPECT_TRUE(file.parseLine("a=b=c"));
    // Only the first '=' separates, so the rest of the line, "b=c", is the value.
    EXPECT_EQ(file.reported, (Pairs{{"a", "b=c"}}));
}
