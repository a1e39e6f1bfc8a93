/*
 * Runs the KRStringServer helpers on byte text (KRStringC) and wide text (KRStringW) and compares
 * the results with fixed expectations. Most tests loop over a table of local Case rows written as
 * UTF-8: a row goes through the byte overload first, then wide() decodes the same row for the wide
 * overload, so both overloads have to agree. The words() helpers turn either kind of array into
 * plain UTF-8 strings, so one expected list serves both. The wide checks therefore depend on the
 * two conversions tested first. The shared element format and the C locale are process-wide state,
 * and the tests that change them put them back.
 */
#include "framework/core/KRStringServer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

Words words(const KRArray<KRStringC>& array) { return Words(array.begin(), array.end()); }

// Each element is encoded as UTF-8, whatever the name toAscii suggests, so expected lists can
// spell é as the bytes C3 A9 for both array types.
Words words(const KRArray<KRStringW>& array) {
    Words out;
    for (const KRStringW& w : array) {
        out.push_back(KRStringServer::toAscii(w));
    }
    return out;
}

// Wide inputs and wide expectations in the tables both pass through this decoder, so it is checked
// against literal code points in the first test below.
KRStringW wide(const std::string& utf8) { return KRStringServer::fromNonUnicode(KRStringC(utf8)); }

// Stand-ins with the component layout of the math library's vectors.
struct Vec3f {
    float x, y, z;
};
struct Vec3d {
    double x, y, z;
};
struct Vec2f {
    float x, y;
};
// The integer case: vecAsStr is called on it without an element format, while the float and double
// vectors get one.
struct Vec2i {
    int x, y;
};

}  // namespace

TEST(KRStringServerTest, ConvertsBetweenUtf8AndWideText) {
    // The casts give the null a pointer type, which selects the overload for char or wchar_t
    // pointers. A null pointer must convert to an empty string.
    EXPECT_EQ(KRStringServer::fromNonUnicode(static_cast<const char*>(nullptr)), KRStringW());
    EXPECT_EQ(KRStringServer::toAscii(static_cast<const wchar_t*>(nullptr)), KRStringC());
    const KRStringW decoded = KRStringServer::fromNonUnicode("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(decoded, KRStringW(L"\u00E9t\u00E9"));
    EXPECT_EQ(KRStringServer::toAscii(L"\u20AC"), KRStringC("\xE2\x82\xAC"));
    // One code point beyond U+FFFF must become a single four-byte sequence, F0 9F 98 80, and not
    // two separately encoded halves.
    EXPECT_EQ(KRStringServer::toAscii(KRStringW(L"\U0001F600")), KRStringC("\xF0\x9F\x98\x80"));
}

TEST(KRStringServerTest, ArrayConversionsReplaceTheOutputWithOneElementPerInput) {
    // Three old elements against two inputs: the result must shrink to two, which shows that the
    // old content is replaced and not overwritten slot by slot.
    KRArray<KRStringW> out{KRStringW(L"old"), KRStringW(L"older"), KRStringW(L"oldest")};
    KRStringServer::toUnicode(out, KRArray<KRStringC>{"a", "\xC3\xA9"});
    EXPECT_EQ(words(out), (Words{"a", "\xC3\xA9"}));

    // This array form writes wide text into a wide array. The é survives, so nothing is reduced to
    // ASCII here.
    KRStringServer::toAscii(out, KRArray<KRStringW>{KRStringW(L"x\u00E9")});
    EXPECT_EQ(words(out), Words{"x\xC3\xA9"});

    // The output may be the input itself.
    KRStringServer::toAscii(out, out);
    // Clearing the output before reading the input would leave an empty list here, because both
    // are the same array.
    EXPECT_EQ(words(out), Words{"x\xC3\xA9"});
}

TEST(KRStringServerTest, ProgramArgumentsGiveExactlyArgcElements) {
    char prog[] = "loftan";
    char arg[] = "\xC3\xA9t\xC3\xA9";
    // The null in the middle must become an empty string and not end the list, since the count
    // alone decides how many elements come out.
    char* argv[] = {prog, nullptr, arg};
    KRArray<KRStringW> wideArgs{KRStringW(L"stale")};
    KRStringServer::extractCmdLineArgs(wideArgs, 3, argv);
    EXPECT_EQ(words(wideArgs), (Words{"loftan", "", "\xC3\xA9t\xC3\xA9"}));

    KRArray<KRStringC> bytes;
    KRStringServer::extractCmdLineArgs(bytes, 3, argv);
    EXPECT_EQ(words(bytes), (Words{"loftan", "", "\xC3\xA9t\xC3\xA9"}));

    // The array still holds three elements from the first call, so getting exactly two shows that
    // the wchar_t overload replaces as well.
    wchar_t wprog[] = L"w";
    wchar_t* wargv[] = {wprog, nullptr};
    KRStringServer::extractCmdLineArgs(wideArgs, 2, wargv);
    EXPECT_EQ(words(wideArgs), (Words{"w", ""}));

    // Nonsense counts and a missing vector give no crash.
    KRStringServer::extractCmdLineArgs(bytes, -4, argv);
    // A negative count acts as zero and still clears the three elements left from the call above.
    EXPECT_TRUE(bytes.empty());
    KRStringServer::extractCmdLineArgs(bytes, 2, static_cast<char**>(nullptr));
    // With no vector to read, the count still holds: two elements, both empty.
    EXPECT_EQ(words(bytes), (Words{"", ""}));
}

TEST(KRStringServerTest, ExtractNextPartWalksTheText) {
    struct Case {
        const char* text;
        const char* separator;
        // Cursor passed in, counted in elements of the text. The call overwrites it with the start
        // of the following part, or with -1 when there is none, so a caller can loop until it
        // turns negative. In "a;b;c" from 2, the part is "b", the separator is at 3 and the cursor
        // becomes 4.
        int pos;
        const char* part;
        int next;
    };
    const Case cases[] = {
        {"a;b;c", ";", 0, "a", 2},  {"a;b;c", ";", 2, "b", 4},
        {"a;b;c", ";", 4, "c", -1}, {"a;b;c", ";", 5, "", -1},  // at the end
        {"a;b;c", ";", 50, "", -1},                             // past the end
        {"a;b;c", ";", -3, "", -1},                             // negative cursor: no further part
        {";x", ";", 0, "", 1},                                  // empty part
        {"a::b", "::", 0, "a", 3},                              // the cursor moves past the whole separator
        {"a::b", "::", 3, "b", -1}, {"a:b", "::", 0, "a:b", -1},
        {"a;b", "", 0, "a;b", -1},  // an empty separator is never found
    };
    for (const Case& c : cases) {
        // A non-empty start value proves that the output is overwritten even when the part found
        // is empty.
        KRStringC part = "junk";
        int pos = c.pos;
        // Only a one-character separator can be passed to the overloads taking a single character.
        // The empty and the two-character ones run through the string overload alone.
        if (std::string(c.separator).size() == 1) {
            KRStringServer::extractNextPart(part, KRStringC(c.text), pos, c.separator[0]);
            EXPECT_EQ(part, c.part) << c.text << " from " << c.pos;
            EXPECT_EQ(pos, c.next) << c.text << " from " << c.pos;

            KRStringW widePart;
            int widePos = c.pos;
            KRStringServer::extractNextPart(widePart, wide(c.text), widePos, static_cast<wchar_t>(c.separator[0]));
            EXPECT_EQ(widePart, wide(c.part)) << c.text << " from " << c.pos;
            EXPECT_EQ(widePos, c.next) << c.text << " from " << c.pos;
            // The calls above changed both variables, so they are reset before the same row runs
            // through the string separator overload.
            part = "junk";
            pos = c.pos;
        }
        KRStringServer::extractNextPart(part, KRStringC(c.text), pos, KRStringC(c.separator));
        EXPECT_EQ(part, c.part) << c.text << " sep " << c.separator << " from " << c.pos;
        EXPECT_EQ(pos, c.next) << c.text << " sep " << c.separator << " from " << c.pos;
    }
}

TEST(KRStringServerTest, ExtractNextPartMayWriteIntoItsOwnText) {
    KRStringC text = "head;tail";
    int pos = 0;
    // Input and output are the same object, so the input must not be read after the part has been
    // written.
    KRStringServer::extractNextPart(text, text, pos, ';');
    EXPECT_EQ(text, "head");
    // The cursor refers to the old text: "head" ends at 4 and the separator adds 1. It lies beyond
    // the four characters now in text, so it cannot be used to continue there.
    EXPECT_EQ(pos, 5);
}

TEST(KRStringServerTest, SplitPartsKeepsInnerEmptyPartsAndDropsAnEmptyLastOne) {
    struct Case {
        const char* text;
        // A negative value means no limit. Otherwise splitting takes one more part once the array
        // size has reached the limit, then drops the rest: "a,b,c,d" with 2 gives "a" and "b",
        // then "c", and "d" is lost. A limit of 0 gives the same two parts as 1.
        int limit;
        Words parts;
    };
    const Case cases[] = {
        {"a,b,c", -1, {"a", "b", "c"}},
        {"a,,b", -1, {"a", "", "b"}},
        {",a", -1, {"", "a"}},
        {"a,b,", -1, {"a", "b"}},
        {",", -1, {""}},
        {"", -1, {}},
        {"abc", -1, {"abc"}},
        {"a,b,c,d", 2, {"a", "b", "c"}},
        {"a,b,c,d", 1, {"a", "b"}},
        {"a,b,c,d", 0, {"a", "b"}},
        {"a,b,c,d", 9, {"a", "b", "c", "d"}},
        {"a,b,c,", 2, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        KRArray<KRStringC> narrow;
        KRStringServer::splitParts(narrow, KRStringC(c.text), ',', c.limit);
        EXPECT_EQ(words(narrow), c.parts) << c.text << " limit " << c.limit;

        // The one-character separator given as a string must split exactly as the character
        // overload does, limit included.
        KRArray<KRStringC> byText;
        KRStringServer::splitParts(byText, KRStringC(c.text), KRStringC(","), c.limit);
        EXPECT_EQ(words(byText), c.parts) << c.text << " limit " << c.limit;

        KRArray<KRStringW> wideParts;
        KRStringServer::splitParts(wideParts, wide(c.text), L',', c.limit);
        EXPECT_EQ(words(wideParts), c.parts) << c.text << " limit " << c.limit;
    }
}

TEST(KRStringServerTest, SplitPartsAppendsAndCountsEarlierElementsAgainstTheLimit) {
    KRArray<KRStringC> out;
    // The array is not cleared, so the second, identical call adds its two parts behind the first
    // two.
    KRStringServer::splitParts(out, "a,b", ',', -1);
    KRStringServer::splitParts(out, "a,b", ',', -1);
    EXPECT_EQ(words(out), (Words{"a", "b", "a", "b"}));

    // Four elements already: the limit is reached after the first part.
    KRStringServer::splitParts(out, "x,y,z", ',', 3);
    // With "x" the array holds five elements, which is already over 3, so "y" is the one extra
    // part and "z" is dropped.
    EXPECT_EQ(words(out), (Words{"a", "b", "a", "b", "x", "y"}));

    KRArray<KRStringC> multi;
    KRStringServer::splitParts(multi, "1<>2<><>3", KRStringC("<>"), -1);
    // Two separators in a row enclose an empty part, which is kept because it is not the last one.
    EXPECT_EQ(words(multi), (Words{"1", "2", "", "3"}));
}

// Only the line feed separates. Text from files with CR LF line ends therefore yields lines that
// still end in a carriage return, which callers have to strip themselves.
TEST(KRStringServerTest, SplitMultiLineKeepsCarriageReturns) {
    KRArray<KRStringC> lines;
    KRStringServer::splitMultiLine(lines, "one\r\ntwo\r\n\nlast");
    EXPECT_EQ(words(lines), (Words{"one\r", "two\r", "", "last"}));

    KRArray<KRStringW> wideLines;
    KRStringServer::splitMultiLine(wideLines, KRStringW(L"a\r\nb\r\n"));
    // The text ends with a line feed, and the empty piece after it is dropped, so two lines come
    // out and not three.
    EXPECT_EQ(words(wideLines), (Words{"a\r", "b\r"}));
}

// A double quote switches grouping on or off wherever it stands, even inside a word, and stays in
// the argument: x"a b"y is one argument with both quotes kept. Runs of spaces produce no empty
// arguments, but a quoted empty pair does count as one.
TEST(KRStringServerTest, SplitCmdLineArgsGroupsDoubleQuotedSpaces) {
    struct Case {
        const char* line;
        Words args;
    };
    const Case cases[] = {
        {"-s \"my file.txt\"  -v", {"-s", "\"my file.txt\"", "-v"}},
        {"a \"b c", {"a", "\"b c"}},  // an unmatched quote keeps the rest together
        {"\"", {"\""}},
        {"", {}},
        {"    ", {}},
        {"  lead trail  ", {"lead", "trail"}},
        {"a\tb c", {"a\tb", "c"}},  // only the space separates
        {"x\"a b\"y z", {"x\"a b\"y", "z"}},
        {"\"\" \"\"", {"\"\"", "\"\""}},
        {"one \"two  three\" \"four", {"one", "\"two  three\"", "\"four"}},
    };
    for (const Case& c : cases) {
        KRArray<KRStringC> narrow;
        KRStringServer::splitCmdLineArgs(narrow, KRStringC(c.line));
        EXPECT_EQ(words(narrow), c.args) << c.line;

        KRArray<KRStringW> wideArgs;
        KRStringServer::splitCmdLineArgs(wideArgs, wide(c.line));
        EXPECT_EQ(words(wideArgs), c.args) << c.line;
    }
}

// Unlike extractCmdLineArgs, which replaces its output, this call keeps what the array already
// holds, so a program name can be put in first.
TEST(KRStringServerTest, SplitCmdLineArgsAppends) {
    KRArray<KRStringW> args{KRStringW(L"prog")};
    KRStringServer::splitCmdLineArgs(args, KRStringW(L"-a \"b c\""));
    EXPECT_EQ(words(args), (Words{"prog", "-a", "\"b c\""}));
}

TEST(KRStringServerTest, RemoveSurroundingQuotes) {
    struct Case {
        const char* text;
        // Flags in call order: repeat strips further layers until none fits, and the other two
        // enable each kind of quote. With repeat, "'x'" in double quotes loses both layers if both
        // kinds are enabled, and stays whole if only single quotes are.
        bool repeat, single, dbl;
        // Whether anything was removed. A lone quote counts as both the opening and the closing
        // one, so it gives true and empty text, while empty input gives false.
        bool answer;
        const char* result;
    };
    const Case cases[] = {
        {"\"x\"", false, true, true, true, "x"},
        {"'x'", false, true, true, true, "x"},
        {"\"x'", false, true, true, false, "\"x'"},
        {"\"\"x\"\"", false, true, true, true, "\"x\""},
        {"\"\"x\"\"", true, true, true, true, "x"},
        {"\"'x'\"", true, true, true, true, "x"},
        {"\"'x'\"", true, true, false, false, "\"'x'\""},
        {"\"x\"", false, true, false, false, "\"x\""},
        {"'x'", false, false, true, false, "'x'"},
        {"\"'x'", false, true, true, false, "\"'x'"},  // double first: single not tried
        {"\"", false, true, true, true, ""},
        {"'", false, true, true, true, ""},
        {"\"\"\"", true, true, true, true, ""},
        {"", false, true, true, false, ""},
        {"x", true, true, true, false, "x"},
    };
    for (const Case& c : cases) {
        KRStringC narrow = c.text;
        EXPECT_EQ(KRStringServer::removeSurroundingQuotes(narrow, c.repeat, c.single, c.dbl), c.answer) << c.text;
        EXPECT_EQ(narrow, c.result) << c.text;

        KRStringW w = wide(c.text);
        EXPECT_EQ(KRStringServer::removeSurroundingQuotes(w, c.repeat, c.single, c.dbl), c.answer) << c.text;
        EXPECT_EQ(w, wide(c.result)) << c.text;
    }
}

// Spaces on one side are enough for a true answer, and inner spaces stay. Tabs are not stripped.
// Text made only of spaces is left as it is and answers false, so callers cannot rely on it
// becoming empty.
TEST(KRStringServerTest, RemoveSurroundingSpaces) {
    struct Case {
        const char* text;
        bool answer;
        const char* result;
    };
    const Case cases[] = {
        {"  ab ", true, "ab"}, {"   ", false, "   "}, {"ab", false, "ab"},
        {"", false, ""},       {" a b", true, "a b"}, {"\tab\t", false, "\tab\t"},
    };
    for (const Case& c : cases) {
        KRStringC narrow = c.text;
        EXPECT_EQ(KRStringServer::removeSurroundingSpaces(narrow), c.answer) << c.text;
        EXPECT_EQ(narrow, c.result) << c.text;

        KRStringW w = wide(c.text);
        EXPECT_EQ(KRStringServer::removeSurroundingSpaces(w), c.answer) << c.text;
        EXPECT_EQ(w, wide(c.result)) << c.text;
    }
}

TEST(KRStringServerTest, MakeWithQuotes) {
    struct Case {
        const char* text;
        // When set, surrounding quotes of the other kind are taken off first, so 'abc' becomes
        // "abc" and not "'abc'".
        bool convert;
        // Tells whether quotes were added, not whether the text changed: '"abc"' with convert on
        // loses its single quotes, is then found already quoted, and answers false.
        bool answer;
        const char* result;
    };
    const Case doubles[] = {
        {"abc", true, true, "\"abc\""},
        {"'abc'", true, true, "\"abc\""},
        {"'abc'", false, true, "\"'abc'\""},
        {"\"abc\"", true, false, "\"abc\""},
        {"\"abc", true, true, "\"\"abc\""},     // nothing is escaped
        {"'\"abc\"'", true, false, "\"abc\""},  // unwrapped, then already quoted
        {"\"", true, false, "\""},              // one quote starts and ends the text
        {"", true, true, "\"\""},
    };
    for (const Case& c : doubles) {
        KRStringC narrow = c.text;
        EXPECT_EQ(KRStringServer::makeWithDoubleQuotes(narrow, c.convert), c.answer) << c.text;
        EXPECT_EQ(narrow, c.result) << c.text;

        KRStringW w = wide(c.text);
        EXPECT_EQ(KRStringServer::makeWithDoubleQuotes(w, c.convert), c.answer) << c.text;
        EXPECT_EQ(w, wide(c.result)) << c.text;
    }
    // The same rules with the two kinds of quote swapped. A quote at the start alone does not
    // count as quoted, so 'abc gets a full pair and becomes ''abc'.
    const Case singles[] = {
        {"abc", true, true, "'abc'"},
        {"\"abc\"", true, true, "'abc'"},
        {"'abc'", true, false, "'abc'"},
        {"'abc", false, true, "''abc'"},
    };
    for (const Case& c : singles) {
        KRStringC narrow = c.text;
        EXPECT_EQ(KRStringServer::makeWithSingleQuotes(narrow, c.convert), c.answer) << c.text;
        EXPECT_EQ(narrow, c.result) << c.text;

        KRStringW w = wide(c.text);
        EXPECT_EQ(KRStringServer::makeWithSingleQuotes(w, c.convert), c.answer) << c.text;
        EXPECT_EQ(w, wide(c.result)) << c.text;
    }
}

// The results are lengths, bounded by the shortest text: "ab", "abc" and "abd" share a prefix of
// 2. An empty list gives 0, and a single text counts in full both ways. The rows are ASCII, so
// byte and code point counts coincide and one number serves both overloads.
TEST(KRStringServerTest, BiggestCommonPrefixAndSuffix) {
    struct Case {
        Words texts;
        int prefix;
        int suffix;
    };
    const Case cases[] = {
        {{"mesh_a", "mesh_b", "me"}, 2, 0},
        {{"abc", "xbc"}, 0, 2},
        {{}, 0, 0},
        {{"alone"}, 5, 5},
        {{"abc", "abc"}, 3, 3},
        {{"abc", ""}, 0, 0},
        {{"ab", "abc", "abd"}, 2, 0},
        {{"xyz", "yz", "z"}, 0, 1},
    };
    for (const Case& c : cases) {
        KRArray<KRStringC> narrow;
        KRArray<KRStringW> wideTexts;
        for (const std::string& t : c.texts) {
            narrow.push_back(KRStringC(t));
            wideTexts.push_back(wide(t));
        }
        EXPECT_EQ(KRStringServer::computeBiggestCommonPrefix(narrow), c.prefix);
        EXPECT_EQ(KRStringServer::computeBiggestCommonSuffix(narrow), c.suffix);
        EXPECT_EQ(KRStringServer::computeBiggestCommonPrefix(wideTexts), c.prefix);
        EXPECT_EQ(KRStringServer::computeBiggestCommonSuffix(wideTexts), c.suffix);
    }
}

// Without trailing digits both outputs must stay untouched, which the start values "unchanged" and
// -5 reveal. The digits are returned as written, with leading zeros. A number too large for an int
// still counts as found and its digits are returned, but the value is 0.
TEST(KRStringServerTest, ExtractNumberSuffix) {
    struct Case {
        const char* text;
        bool found;
        const char* digits;
        int value;
    };
    const Case cases[] = {
        {"Box12", true, "12", 12},
        {"123", true, "123", 123},
        {"Box007", true, "007", 7},
        {"Box", false, "unchanged", -5},
        {"", false, "unchanged", -5},
        {"12Box", false, "unchanged", -5},
        {"Box99999999999", true, "99999999999", 0},  // too long for an int
    };
    for (const Case& c : cases) {
        KRStringC digits = "unchanged";
        int value = -5;
        EXPECT_EQ(KRStringServer::extractNumberSuffix(KRStringC(c.text), digits, &value), c.found) << c.text;
        EXPECT_EQ(digits, c.digits) << c.text;
        EXPECT_EQ(value, c.value) << c.text;

        KRStringW wideDigits = KRStringW(L"unchanged");
        int wideValue = -5;
        EXPECT_EQ(KRStringServer::extractNumberSuffix(wide(c.text), wideDigits, &wideValue), c.found) << c.text;
        EXPECT_EQ(wideDigits, wide(c.digits)) << c.text;
        EXPECT_EQ(wideValue, c.value) << c.text;
    }
    KRStringC digits;
    // The value pointer is optional: with null, only the digits are delivered.
    EXPECT_TRUE(KRStringServer::extractNumberSuffix(KRStringC("v2"), digits, nullptr));
    EXPECT_EQ(digits, "2");
}

// Old digits are removed only when the new suffix is itself a number: "Box12" with "7" gives
// "Box7", but with "x" it gives "Box12x". An empty suffix is no number, so "Box12" stays as it is,
// and the call still returns true.
TEST(KRStringServerTest, ReplaceOrAddNumberSuffix) {
    struct Case {
        const char* text;
        const char* suffix;
        const char* result;
    };
    const Case cases[] = {
        {"Box12", "7", "Box7"}, {"Box", "7", "Box7"},   {"Box12", "x", "Box12x"},
        {"12", "3", "3"},       {"Box12", "", "Box12"},
    };
    for (const Case& c : cases) {
        KRStringC narrow = c.text;
        EXPECT_TRUE(KRStringServer::replaceOrAddNumberSuffix(narrow, KRStringC(c.suffix)));
        EXPECT_EQ(narrow, c.result) << c.text << " + " << c.suffix;

        KRStringW w = wide(c.text);
        EXPECT_TRUE(KRStringServer::replaceOrAddNumberSuffix(w, wide(c.suffix)));
        EXPECT_EQ(w, wide(c.result)) << c.text << " + " << c.suffix;
    }
}

// Text without a number gets first appended and the increment is ignored, so "Box" with increment
// 1 and first 0 becomes "Box0". Otherwise the number is rewritten without padding: 007 plus 1
// gives 8. The sum must be formed in a type wider than int, or 2147483647 plus 1 would overflow.
// In the last row the literal is split because "2" would otherwise be read as part of the hex
// escape.
TEST(KRStringServerTest, IncrementSuffix) {
    struct Case {
        const char* text;
        int increment;
        int first;
        const char* result;
    };
    const Case cases[] = {
        {"Box9", 1, 1, "Box10"},
        {"Box", 1, 1, "Box1"},
        {"Box007", 1, 1, "Box8"},
        {"Box9", 5, 1, "Box14"},
        {"Box", 1, 0, "Box0"},
        {"Box3", -5, 1, "Box-2"},
        {"n2147483647", 1, 1, "n2147483648"},  // no wrap-around
        {"n99999999999", 1, 1, "n1"},          // too long for an int: counts as 0
        {"\xC3\xA9t\xC3\xA9", 1, 2,
         "\xC3\xA9t\xC3\xA9"
         "2"},
    };
    for (const Case& c : cases) {
        KRStringC narrow = c.text;
        KRStringServer::incrementSuffix(narrow, c.increment, c.first);
        EXPECT_EQ(narrow, c.result) << c.text;

        KRStringW w = wide(c.text);
        KRStringServer::incrementSuffix(w, c.increment, c.first);
        EXPECT_EQ(w, wide(c.result)) << c.text;
    }
}

TEST(KRStringServerTest, VectorTexts) {
    EXPECT_EQ(KRStringServer::vecAsStr(Vec3f{1, 2, 3}, "%f"), "(1.000000, 2.000000, 3.000000)");
    EXPECT_EQ(KRStringServer::vecAsStr(Vec3d{0.5, -1.25, 1e10}, "%g"), "(0.5, -1.25, 1e+10)");
    EXPECT_EQ(KRStringServer::vecAsStr(Vec2f{1.5f, 2}, "%.1f"), "(1.5, 2.0)");
    // The whole format is applied to each component, literal text included: width 5 pads 1.00 with
    // one space and %% prints a single percent sign.
    EXPECT_EQ(KRStringServer::vecAsStr(Vec2f{1, 2}, "[%5.2f%%]"), "([ 1.00%], [ 2.00%])");
    EXPECT_EQ(KRStringServer::vecAsStr(Vec2i{3, 4}), "(3, 4)");
    // The lowest int is written as a difference because 2147483648 itself does not fit an int.
    EXPECT_EQ(KRStringServer::vecAsStr(Vec2i{-2147483647 - 1, 0}), "(-2147483648, 0)");
}

// The format is used with one double as its argument, so it must consume exactly that. A star
// would take an extra int, %Lf expects a long double, and %s and %n expect pointers; each would be
// undefined behaviour. Literal text and %% consume nothing and are allowed.
TEST(KRStringServerTest, OnlyOneDoubleConversionIsAcceptedAsElementFormat) {
    struct Case {
        const char* format;
        bool accepted;
    };
    const Case cases[] = {
        {"%f", true},     {"%.3g", true},  {"%+08.2e", true}, {"x=%lf!", true}, {"%A", true},
        {"%%%G%%", true}, {"%s", false},   {"%n", false},     {"%d", false},    {"%f %f", false},
        {"%*f", false},   {"%.*f", false}, {"%Lf", false},    {"plain", false}, {"", false},
        {"%", false},     {"%f%", false},  {"%1234f", false}, {"%%", false},    {"%hf", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRStringServer::isFloatFormat(c.format), c.accepted) << c.format;
    }
    // The explicit length keeps the bytes behind the NUL in the string. A check that stopped at
    // the NUL would see only "%f" and accept it.
    EXPECT_FALSE(KRStringServer::isFloatFormat(KRStringC("%f\0%s", 5)));
    // A refused format is never handed to the formatter: "%f" stands in.
    EXPECT_EQ(KRStringServer::vecAsStr(Vec2f{1, 2}, "%s%n"), "(1.000000, 2.000000)");
}

TEST(KRStringServerTest, SharedElementFormatStartsAsPercentF) {
    // This holds only if nothing in the same process has left another format set, which is why the
    // last line of the test restores "%f".
    EXPECT_EQ(KRStringServer::asStrFloatFormat(), "%f");
    EXPECT_TRUE(KRStringServer::setAsStrFloatFormat("%.2f"));
    EXPECT_EQ(KRStringServer::asStrFloatFormat(), "%.2f");
    EXPECT_EQ(KRStringServer::vecAsStr(Vec3f{1, 2, 3}, KRStringServer::asStrFloatFormat()), "(1.00, 2.00, 3.00)");
    EXPECT_FALSE(KRStringServer::setAsStrFloatFormat("%s"));
    // A refused format must leave the previous one in force and not fall back to "%f".
    EXPECT_EQ(KRStringServer::asStrFloatFormat(), "%.2f");
    EXPECT_TRUE(KRStringServer::setAsStrFloatFormat("%f"));
}

TEST(KRStringServerTest, VectorTextsIgnoreTheProcessLocale) {
    // A null locale argument only queries. The result is copied because a later setlocale call may
    // overwrite the returned buffer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the test can be skipped without restoring anything.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // The text has to be made while the German locale is active. Its decimal comma would turn the
    // result into "(0,5, 1,5)" if the locale were used.
    const KRStringC text = KRStringServer::vecAsStr(Vec2f{0.5f, 1.5f}, "%.1f");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "(0.5, 1.5)");
}

TEST(KRStringServerTest, RetCodeTexts) {
    struct Case {
        // A plain int, so that the rows can also pass values such as 7 and -1 that match no known
        // code and must yield the fixed fallback text.
        int code;
        const char* text;
    };
    const Case cases[] = {
        {RC_OK, "RC_OK"},
        {RC_FAILED, "RC_FAILED"},
        {RC_BAD_INPUT, "RC_BAD_INPUT"},
        {RC_ABORTED, "RC_ABORTED"},
        {RC_FILE_ACCESS_ERROR, "RC_FILE_ACCESS_ERROR"},
        {RC_FILE_CONTENT_ERROR, "RC_FILE_CONTENT_ERROR"},
        {RC_FILE_DO_NOT_EXIST, "RC_FILE_DO_NOT_EXIST"},
        {7, "UNKNOWN RET CODE"},
        {-1, "UNKNOWN RET CODE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRStringServer::retCodeAsString(c.code), c.text) << c.code;
    }
}
