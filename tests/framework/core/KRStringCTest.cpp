/*
 * Checks the narrow string class, largely with tables of edge cases that a loop runs row by row.
 * Formatting cuts its output at fixed lengths, and numbers are written and read with a decimal
 * point whatever the locale. Parsing comes in two forms: one returns the value, gives 0 on failure
 * and reports through an optional flag, the other returns success and leaves its output alone on
 * failure. Null text counts as empty.
 */
#include "framework/core/KRStringC.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using KRStringCCommaLocaleTest = LoftanCommaLocaleTest;

}  // namespace

TEST(KRStringCTest, NullTextGivesEmptyString) {
    EXPECT_TRUE(KRStringC(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(KRStringC(nullptr, 5).empty());
    EXPECT_EQ(KRStringC("a\0b", 3).size(), 3u);
    EXPECT_TRUE(KRStringC::s_emptyString.empty());
}

TEST(KRStringCTest, ConcatenationKeepsTheFrameworkType) {
    KRStringC a("ab");
    KRStringC sum = a + KRStringC("cd") + "ef" + 'g' + std::string("h");
    EXPECT_EQ(sum, "abcdefgh");
    EXPECT_EQ("x" + a, "xab");
    std::unordered_set<KRStringC> set{a, sum};
    EXPECT_EQ(set.count(KRStringC("ab")), 1u);
}

TEST(KRStringCTest, FormattersCutLongOutput) {
    const std::string long3000(3000, 'x');
    struct Case {
        const char* name;
        KRStringC result;
        std::string expected;
    };
    // printf replaces the text, the others add to it. The formatted piece is cut at 2047
    // characters, and what was already there does not count: "ab" plus 2047 gives 2049.
    KRStringC replaced("old");
    replaced.printf("%s", long3000.c_str());
    KRStringC appended("ab");
    appended.appendPrintf("%s", long3000.c_str());
    KRStringC line("ab");
    line.appendLine("%s", long3000.c_str());
    KRStringC inserted("ab");
    inserted.insertPrintf(1, "%s", long3000.c_str());
    // SPrintf has a larger limit of 4095, so 3000 characters pass whole and twice 3000 are cut.
    const Case cases[] = {
        {"printf", replaced, std::string(2047, 'x')},
        {"appendPrintf", appended, "ab" + std::string(2047, 'x')},
        {"appendLine keeps its newline", line, "ab" + std::string(2047, 'x') + "\n"},
        {"insertPrintf", inserted, "a" + std::string(2047, 'x') + "b"},
        {"SPrintf", KRStringC::SPrintf("%s", long3000.c_str()), std::string(3000, 'x')},
        {"SPrintf of 5000", KRStringC::SPrintf("%s%s", long3000.c_str(), long3000.c_str()), std::string(4095, 'x')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.name;
    }
}

TEST(KRStringCTest, NulProducedByTheFormatEndsTheText) {
    KRStringC s;
    // %c with 0 writes a real NUL into the formatted text, and what follows it is dropped.
    s.printf("a%cb", 0);
    EXPECT_EQ(s, "a");
    EXPECT_EQ(KRStringC::SPrintf("x%cy", 0), "x");
}

TEST(KRStringCTest, FormattingOperations) {
    KRStringC line("a");
    line.appendLine("%s", "x");
    EXPECT_EQ(line, "ax\n");
    EXPECT_EQ(KRStringC::intStr(-5), "-5");
    EXPECT_EQ(KRStringC::intStr(INT_MIN), "-2147483648");
    EXPECT_EQ(KRStringC::doubleStr(0.5), "0.500000");
    EXPECT_EQ(KRStringC::SPrintf("%d-%s", 3, "z"), "3-z");
    EXPECT_EQ(KRStringC::SPrintf("%ls", L"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC");
}

TEST(KRStringCTest, FailedConversionGivesNoText) {
    // A lone surrogate has no UTF-8 form, so the formatter reports an error.
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    // Starts with old text to show that a failed format empties the string, keeping neither the
    // old text nor the "x" before the bad character.
    KRStringC s("old");
    s.printf("x%ls", surrogate);
    EXPECT_EQ(s, "");
    EXPECT_EQ(KRStringC::SPrintf("x%ls", surrogate), "");
}

TEST(KRStringCTest, InsertPrintfPositions) {
    struct Case {
        int pos;
        bool inserted;
        const char* expected;
    };
    // Position 2 is the end of "ab" and still allowed; 3 and -1 are refused and leave the text as
    // it was.
    for (const Case& c : {Case{0, true, "<1>ab"}, Case{1, true, "a<1>b"}, Case{2, true, "ab<1>"}, Case{3, false, "ab"},
                          Case{-1, false, "ab"}}) {
        KRStringC s("ab");
        EXPECT_EQ(s.insertPrintf(c.pos, "<%d>", 1), c.inserted) << c.pos;
        EXPECT_EQ(s, c.expected) << c.pos;
    }
}

TEST(KRStringCTest, FindFirstAndLastOf) {
    const KRStringC s("xbxa");
    struct Case {
        bool last;
        int start;
        int expected;
    };
    // The matches are b at 1 and a at 3. Searching forward, -1 stands for one past the last
    // character, so nothing is found, and -2 is index 3. Searching back, -1 takes in the whole
    // text, while -2 passes over the a and finds b. A start far below zero begins at the front
    // going forward and finds nothing going back.
    const Case cases[] = {
        {false, 0, 1}, {false, 2, 3}, {false, 4, -1}, {false, -1, -1}, {false, -2, 3}, {false, -9, 1},
        {true, -1, 3}, {true, -2, 1}, {true, 0, -1},  {true, 2, 1},    {true, 99, 3},  {true, -9, -1},
    };
    for (const Case& c : cases) {
        int found = c.last ? s.findLastOf('a', 'b', c.start) : s.findFirstOf('a', 'b', c.start);
        EXPECT_EQ(found, c.expected) << (c.last ? "last " : "first ") << c.start;
    }
    EXPECT_EQ(KRStringC("dir\\sub/file").findLastOf('/', '\\', -1), 7);
    EXPECT_EQ(KRStringC("").findFirstOf('a', 'b', 0), -1);
    EXPECT_EQ(KRStringC("").findLastOf('a', 'b', -1), -1);
}

TEST(KRStringCTest, ContainsAndCount) {
    EXPECT_TRUE(KRStringC("").contains(KRStringC("")));
    EXPECT_TRUE(KRStringC("abc").contains(KRStringC("")));
    EXPECT_TRUE(KRStringC("# OBJ written from Loftan").contains("OBJ written from "));
    EXPECT_FALSE(KRStringC("v 1 2 3").contains("OBJ written from "));
    EXPECT_TRUE(KRStringC("abc").contains('c'));
    EXPECT_FALSE(KRStringC("abc").contains('d'));
    // Matches do not overlap, so "aaaa" holds two of "aa", not three. The empty text counts 0,
    // although every string contains it.
    EXPECT_EQ(KRStringC("aaaa").count("aa"), 2);
    EXPECT_EQ(KRStringC("abc").count(""), 0);
    EXPECT_EQ(KRStringC("a/b/c").count('/'), 2);
}

TEST(KRStringCTest, PrefixAndSuffixTests) {
    struct Case {
        const char* text;
        const char* part;
        bool caseSensitive;
        bool starts;
        bool ends;
    };
    const Case cases[] = {
        {"abc", "", true, true, true},     {"", "", false, true, true},       {"ab", "abc", true, false, false},
        {"abc", "AB", false, true, false}, {"abc", "AB", true, false, false}, {"abc", "BC", false, false, true},
        {"abc", "bc", true, false, true},  {"abc", "abc", true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRStringC(c.text).startsWith(c.part, c.caseSensitive), c.starts) << c.text << " / " << c.part;
        EXPECT_EQ(KRStringC(c.text).endsWith(c.part, c.caseSensitive), c.ends) << c.text << " / " << c.part;
    }
}

TEST(KRStringCTest, ComparisonsIgnoreTheirLength) {
    EXPECT_EQ(KRStringC::cmpNoCase("ABC", "abc", 1), 0);
    // The sign '_' is 95, below 'a' at 97 but above 'A' at 65, so this order holds only if letters
    // are folded to lower case.
    EXPECT_LT(KRStringC::cmpNoCase("_", "a", 1), 0);
    // Comparing just two characters would find these equal; the length given is ignored.
    EXPECT_LT(KRStringC::cmp("abc", "abd", 2), 0);
    EXPECT_GT(KRStringC::cmp("b", nullptr, 0), 0);
    EXPECT_EQ(KRStringC::cmpNoCase(nullptr, "", 0), 0);
}

TEST(KRStringCTest, CaseMappingLeavesUtf8Bytes) {
    // The literal is split because \x takes as many hex digits as follow: in "\x9Fe" the e would
    // be read as part of the number.
    KRStringC s(
        "stra\xC3\x9F"
        "e-9");
    EXPECT_EQ(s.toUpperCopy(),
              "STRA\xC3\x9F"
              "E-9");
    EXPECT_EQ(s,
              "stra\xC3\x9F"
              "e-9");
    EXPECT_EQ(s.toUpper().toLower(),
              "stra\xC3\x9F"
              "e-9");
    EXPECT_EQ(KRStringC("MiX").toLowerCopy(), "mix");
}

TEST(KRStringCTest, IntegerParsing) {
    struct Case {
        const char* text;
        int base;
        bool ok;
        int value;
    };
    // Leading blanks and trailing text are allowed, but a number has to come first. 2147483648 is
    // one past INT_MAX and fails instead of wrapping, while -2147483648 just fits. Base 0 goes by
    // the prefix: 0x1F is 31, and 017 is octal, 1 * 8 + 7 = 15. Bases 1 and 37 lie just outside
    // the valid 2 to 36.
    const Case cases[] = {
        {"  42", 10, true, 42},
        {"12abc", 10, true, 12},
        {"abc", 10, false, 0},
        {"", 10, false, 0},
        {"2147483648", 10, false, 0},
        {"-2147483648", 10, true, INT_MIN},
        {"99999999999999999999", 10, false, 0},
        {"0x1F", 0, true, 31},
        {"017", 0, true, 15},
        {"ff", 16, true, 255},
        {"101", 2, true, 5},
        {"7", 1, false, 0},
        {"7", 37, false, 0},
        {"+8", 10, true, 8},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a call that never sets ok is caught.
        bool ok = !c.ok;
        EXPECT_EQ(KRStringC(c.text).toInt(&ok, c.base), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        // No row expects -77, so it shows that a failed call leaves the output untouched.
        int value = -77;
        EXPECT_EQ(KRStringC(c.text).toInt(value, c.base), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -77) << c.text;
    }
    EXPECT_EQ(KRStringC("5").toInt(nullptr, 10), 5);
}

TEST(KRStringCTest, UnsignedAndLongParsing) {
    unsigned int u = 9;
    // -1 is accepted and converts to the largest unsigned value, while 3000000000, which lies
    // above INT_MAX, is refused and leaves u at 9.
    EXPECT_TRUE(KRStringC("-1").toUInt(u, 10));
    EXPECT_EQ(u, 4294967295u);
    u = 9;
    EXPECT_FALSE(KRStringC("3000000000").toUInt(u, 10));
    EXPECT_EQ(u, 9u);

    bool ok = false;
    EXPECT_EQ(KRStringC("3000000000").toLong(&ok, 10), 3000000000LL);
    EXPECT_TRUE(ok);
    EXPECT_EQ(KRStringC("99999999999999999999").toLong(&ok, 10), 0);
    EXPECT_FALSE(ok);
    long l = 4;
    EXPECT_TRUE(KRStringC("-9000000000").toLong(l, 10));
    EXPECT_EQ(l, -9000000000L);
    EXPECT_FALSE(KRStringC("x").toLong(l, 10));
    EXPECT_EQ(l, -9000000000L);
}

TEST(KRStringCTest, FloatingPointParsing) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // 1e40 is beyond the float range and 1e-50 below the smallest float, so both fail; 1e-40 is
    // still a denormal float and passes. 0x1p-2 is hexadecimal: 1 * 2^-2 = 0.25.
    for (const Case& c : {Case{"2.5", true, 2.5f}, Case{"1e-50", false, 0}, Case{"1e40", false, 0},
                          Case{" -0.25xyz", true, -0.25f}, Case{"0x1p-2", true, 0.25f}, Case{"inf", true, INFINITY},
                          Case{"", false, 0}, Case{".", false, 0}, Case{"0", true, 0}, Case{"1e-40", true, 1e-40f}}) {
        bool ok = !c.ok;
        EXPECT_EQ(KRStringC(c.text).toFloat(&ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        float value = 3;
        EXPECT_EQ(KRStringC(c.text).toFloat(value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 3.0f) << c.text;
    }
    bool ok = false;
    EXPECT_EQ(KRStringC("1e40").toDouble(&ok), 1e40);
    EXPECT_TRUE(ok);
    EXPECT_EQ(KRStringC("1e999").toDouble(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::isnan(KRStringC("nan").toDouble(&ok)));
    EXPECT_TRUE(ok);
    double d = 7;
    EXPECT_FALSE(KRStringC("1e-400").toDouble(d));
    EXPECT_EQ(d, 7);
}

// floatStr writes the shortest plain decimal that toFloat reads back as the
// same float, for every magnitude a float has.
TEST(KRStringCTest, FloatTextReadsBackExactly) {
    const std::pair<float, const char*> texts[] = {
        {0.5f, "0.5"}, {1e-7f, "0.0000001"}, {3.0f, "3"}, {-0.1f, "-0.1"}, {0.0f, "0"}, {1e10f, "10000000000"},
    };
    for (const auto& [value, text] : texts) {
        EXPECT_EQ(KRStringC::floatStr(value), text);
    }
    std::vector<float> values = {std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 0.1f,
                                 1.0f / 3.0f};
    // Bit patterns spread over every exponent, both signs.
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 0x00012345u) {
        // memcpy gives the float that has exactly these bits. The loop stops below 0x7F800000, the
        // pattern of infinity, so each value is finite.
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        values.push_back(-value);
    }
    for (const float value : values) {
        const KRStringC text = KRStringC::floatStr(value);
        float back = 0;
        ASSERT_TRUE(text.toFloat(back)) << text;
        // Comparing bits asks for the very same float, sign included.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    }
    EXPECT_EQ(KRStringC::floatStr(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_TRUE(std::isnan(KRStringC::floatStr(std::nanf("")).toFloat()));
}

TEST_F(KRStringCCommaLocaleTest, NumbersUseThePointWhateverTheLocale) {
    EXPECT_EQ(KRStringC::doubleStr(0.5), "0.500000");
    EXPECT_EQ(KRStringC::floatStr(0.25f), "0.25");
    EXPECT_EQ(KRStringC::SPrintf("%g", 0.5), "0.5");
    KRStringC s;
    s.appendPrintf("%.1f", 1.5);
    EXPECT_EQ(s, "1.5");
    bool ok = false;
    EXPECT_EQ(KRStringC("0.5").toDouble(&ok), 0.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(KRStringC("0.5").toFloat(&ok), 0.5f);
    EXPECT_TRUE(ok);
    // The comma is not a separator: parsing stops before it.
    EXPECT_EQ(KRStringC("0,5").toDouble(&ok), 0.0);
    EXPECT_TRUE(ok);
}

TEST(KRStringCTest, Replacement) {
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        const char* expected;
    };
    // Inserted text is not searched again, so replacing a by aa in "aa" ends at "aaaa". The search
    // goes on behind each match, so replacing aa by a in "aaaa" gives "aa". An empty pattern
    // changes nothing.
    for (const Case& c : {Case{"banana", "a", "", "bnn"}, Case{"aaaa", "aa", "a", "aa"}, Case{"aa", "a", "aa", "aaaa"},
                          Case{"abc", "", "x", "abc"}, Case{"abab", "ab", "ba", "baba"}, Case{"", "a", "b", ""}}) {
        KRStringC s(c.text);
        s.replace(KRStringC(c.what), KRStringC(c.with));
        EXPECT_EQ(s, c.expected) << c.text << ": " << c.what << " -> " << c.with;
    }
    KRStringC path("a/b/c");
    path.replace('/', '\\');
    EXPECT_EQ(path, "a\\b\\c");
    path.replace('\\', KRStringC("::"));
    EXPECT_EQ(path, "a::b::c");
    KRStringC self("ab");
    self.replace(self, KRStringC("x"));
    EXPECT_EQ(self, "x");
    KRStringC alias("aab");
    // Both arguments name characters of the string being changed. If alias[0] were read again
    // after the first replacement it would be b, and the second a would stay.
    alias.replace(alias[0], alias[2]);
    EXPECT_EQ(alias, "bbb");
    KRStringC standard("hello");
    standard.replace(0, 1, "J");
    EXPECT_EQ(standard, "Jello");
}

TEST(KRStringCTest, AppendPattern) {
    KRStringC s("x");
    s.appendPattern(3, "ab");
    EXPECT_EQ(s, "xababab");
    s.appendPattern(0, "ab");
    s.appendPattern(-2, "ab");
    EXPECT_EQ(s, "xababab");
    KRStringC self("ab");
    // The original "ab" is appended twice. Reading self anew for each round would double it each
    // time and give eight characters instead of six.
    self.appendPattern(2, self);
    EXPECT_EQ(self, "ababab");
}
