/*
 * Checks KRStringW, a wide string with one code point per element, from UTF-8 decoding and
 * encoding through formatting, marker replacement, searching and comparing to number parsing and
 * editing. Expected values are wide literals where possible. Where a value has no literal form,
 * such as a surrogate or a negative element, elements() builds the string from raw numbers. Tests
 * build their own strings, and the number test that depends on the locale runs in a fixture from
 * the support header.
 */
#include "framework/core/KRStringW.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>
#include <vector>

namespace {

// Values such as INT_MIN and 0x10FFFF in the braces compile only where wchar_t is signed and 32
// bits wide; elsewhere they would be narrowing errors. Going through std::wstring keeps zero
// elements.
KRStringW elements(std::initializer_list<wchar_t> list) { return KRStringW(std::wstring(list)); }

using KRStringWCommaLocaleTest = LoftanCommaLocaleTest;

}  // namespace

// The last row holds the limits of the encoded lengths: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10FFFF. A leading byte order mark is kept as an ordinary element, so encoding returns the same
// bytes.
TEST(KRStringWTest, WellFormedUtf8RoundTrips) {
    struct Case {
        const char* bytes;
        KRStringW decoded;
    };
    const Case cases[] = {
        {"", KRStringW()},
        {"abc", KRStringW(L"abc")},
        {"\xC3\xA9", elements({0xE9})},
        {"\xE2\x82\xAC", elements({0x20AC})},
        {"\xF0\x9F\x98\x80", elements({0x1F600})},
        {"\xEF\xBB\xBF"
         "A",
         elements({0xFEFF, L'A'})},
        {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
         elements({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10FFFF})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRStringW(c.bytes), c.decoded) << c.bytes;
        EXPECT_EQ(c.decoded.toUtf8(), c.bytes) << c.bytes;
    }
}

// A sequence cut off by the end of the text vanishes, while a malformed one elsewhere becomes
// U+FFFD. E2 82 before "x" is a valid beginning and gives one replacement, but in E0 80 AF the
// second byte is already illegal after E0, so each of the three bytes is replaced separately.
TEST(KRStringWTest, IllFormedUtf8IsReplacedAndCutSequencesDropped) {
    struct Case {
        const char* name;
        std::string bytes;
        KRStringW decoded;
    };
    const Case cases[] = {
        {"cut two-byte", "abc\xE2", KRStringW(L"abc")},
        {"cut four-byte", "a\xF0\x9F\x98", KRStringW(L"a")},
        {"lone continuation",
         "a\x80"
         "b",
         elements({L'a', 0xFFFD, L'b'})},
        {"invalid lead", "\xFF\xC0", elements({0xFFFD, 0xFFFD})},
        {"missing continuation",
         "\xE2\x82"
         "x",
         elements({0xFFFD, L'x'})},
        {"overlong", "\xE0\x80\xAF", elements({0xFFFD, 0xFFFD, 0xFFFD})},
        {"surrogate", "\xED\xA0\x80", elements({0xFFFD, 0xFFFD, 0xFFFD})},
        {"above U+10FFFF", "\xF4\x90\x80\x80", elements({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"NUL kept", std::string("a\0b", 3), elements({L'a', 0, L'b'})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRStringW(KRStringC(c.bytes)), c.decoded) << c.name;
    }
}

// Surrogates, values above 0x10FFFF and negative values all encode as EF BF BD, the bytes of
// U+FFFD, so such strings do not survive a round trip.
TEST(KRStringWTest, ElementsWithoutUtf8FormEncodeAsReplacement) {
    for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000),
                        static_cast<wchar_t>(-1)}) {
        EXPECT_EQ(elements({L'a', bad}).toUtf8(), "a\xEF\xBF\xBD") << static_cast<long>(bad);
    }
}

TEST(KRStringWTest, ConstructionAndConversionForms) {
    EXPECT_EQ(KRStringW("abcdef", 3), L"abc");
    // The given count decides the length, not the NUL. A null pointer or a negative count gives an
    // empty string.
    EXPECT_EQ(KRStringW("a\0b", 3), elements({L'a', 0, L'b'}));
    EXPECT_TRUE(KRStringW(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(KRStringW(static_cast<const char*>(nullptr), 4).empty());
    EXPECT_TRUE(KRStringW("abc", -1).empty());
    EXPECT_TRUE(KRStringW(static_cast<const wchar_t*>(nullptr)).empty());
    EXPECT_TRUE(KRStringW::s_emptyString.empty());

    const KRStringC utf8("\xC3\xA9t\xC3\xA9");
    KRStringW a, b, c;
    KRStringW::fromUtf8(a, utf8);
    b.fromUtf8(utf8);
    c.convertFrom(utf8);
    EXPECT_EQ(a, L"\u00e9t\u00e9");
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a);
    KRStringC out1, out2;
    KRStringW::toUtf8(out1, a);
    a.convertTo(out2);
    EXPECT_EQ(out1, utf8);
    EXPECT_EQ(out2, utf8);
    EXPECT_EQ(a.getAsStringC(), utf8);
    EXPECT_EQ(KRStringW(L"ab") + KRStringW(L"c") + L"d" + L'e' + std::wstring(L"f"), L"abcdef");
    EXPECT_EQ(L"x" + KRStringW(L"y"), L"xy");
}

TEST(KRStringWTest, Formatting) {
    KRStringW s(L"old");
    s.printf("%s=%d", "\xC3\xA9", 4);
    EXPECT_EQ(s, L"\u00e9=4");
    EXPECT_EQ(KRStringW::SPrintf("%.2f", 0.25), L"0.25");
    EXPECT_EQ(KRStringW::intStr(7), L"7");
    EXPECT_EQ(KRStringW::doubleStr(1.0), L"1.000000");

    const std::string ascii(5000, 'x');
    // Formatted output is limited to 4,095 bytes, counted before decoding.
    EXPECT_EQ(KRStringW::SPrintf("%s", ascii.c_str()).size(), 4095u);
    // 4,094 ASCII bytes, then a two-byte character whose first byte is the
    // 4,095th: the cut splits it, so it is absent.
    const std::string split = std::string(4094, 'x') + "\xC3\xA9";
    EXPECT_EQ(KRStringW::SPrintf("%s", split.c_str()), KRStringW(std::wstring(4094, L'x')));
}

// Where the decimal sign is a comma, C's printf would write 0,500000 and strtod would stop reading
// at the point.
TEST_F(KRStringWCommaLocaleTest, NumbersUseThePointWhateverTheLocale) {
    EXPECT_EQ(KRStringW::doubleStr(0.5), L"0.500000");
    bool ok = false;
    EXPECT_EQ(KRStringW(L"0.5").toDouble(&ok), 0.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(KRStringW(L"0.5").toFloat(&ok), 0.5f);
    EXPECT_TRUE(ok);
}

// Arguments go to the markers in ascending order of number, whatever the numbers are: with %1 and
// %10 the second argument lands in %10. %0 is no marker, and surplus arguments are ignored.
// Inserted text is not scanned again within a call, so an argument "%2" stays literal.
TEST(KRStringWTest, Arguments) {
    const KRStringW x(L"X"), y(L"Y"), z(L"Z");
    struct Case {
        KRStringW result;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {KRStringW(L"a %1 b %1").arg(x), L"a X b X"},
        {KRStringW(L"%2 then %3").arg(x), L"X then %3"},
        {KRStringW(L"%2 %1").arg(x, y), L"Y X"},
        {KRStringW(L"%1%2").arg(KRStringW(L"%2"), y), L"%2Y"},
        {KRStringW(L"%1 %10 %0 %").arg(x, y, z), L"X Y %0 %"},
        {KRStringW(L"no markers").arg(x, y, z, x, y), L"no markers"},
        {KRStringW(L"%5%4%3%2%1").arg(x, y, z, x, y), L"YXZYX"},
        {KRStringW(L"%1").arg(x).arg(y), L"X"},
        {KRStringW(L"%1 %2").arg(x).arg(y), L"X Y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(KRStringWTest, Searches) {
    const KRStringW dots(L"a.b.c");
    EXPECT_EQ(dots.findLast('.', -1, true), 3);
    EXPECT_EQ(dots.findLast('.', 2, false), 1);
    EXPECT_EQ(dots.findLast('.', -7, true), 3);
    EXPECT_EQ(dots.findLast('x', -1, true), -1);

    const KRStringW s(L"xbxa");
    EXPECT_EQ(s.findFirstOf('a', 'b', 0, true), 1);
    // Here -1 means position 4, just past the text, so a forward search finds nothing, and -2
    // means position 3, the "a". Searching backwards, -2 leaves out the last element and finds the
    // "b" at 1.
    EXPECT_EQ(s.findFirstOf('a', 'b', -1, true), -1);
    EXPECT_EQ(s.findFirstOf('a', 'b', -2, true), 3);
    EXPECT_EQ(s.findLastOf('a', 'b', -1, true), 3);
    EXPECT_EQ(s.findLastOf('a', 'b', -2, true), 1);

    // A char of 128 or more widens to a negative value, which no code point equals.
    const KRStringW high = elements({0xE9, 0xFF, L'a'});
    EXPECT_EQ(high.findFirstOf('\xE9', '\xFF', 0, true), -1);
    EXPECT_EQ(high.findLastOf('\xE9', '\xFF', -1, true), -1);
    EXPECT_EQ(high.findLast('\xE9', -1, true), -1);
}

TEST(KRStringWTest, PrefixAndSuffixTests) {
    const KRStringW s(L"\u00e9cole.OBJ");
    EXPECT_TRUE(s.startsWith(L"", true));
    EXPECT_TRUE(s.startsWith(L"\u00e9co", true));
    EXPECT_FALSE(s.startsWith(L"\u00e9COLE", true));
    EXPECT_TRUE(s.startsWith(L"\u00e9COLE", false));
    EXPECT_TRUE(s.endsWith(L".obj", false));
    EXPECT_FALSE(s.endsWith(L".obj", true));
    // A suffix longer than the text must answer false without reading before its start.
    EXPECT_FALSE(KRStringW(L"ab").endsWith(L"xab", false));
}

TEST(KRStringWTest, Comparisons) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
        // Ignoring case folds to upper case: "_" (0x5F) sorts before "a" (0x61) but after "A"
        // (0x41), so the sign flips.
        int signNoCase;
    };
    for (const Case& c : {Case{L"ab", L"abc", -1, -1}, Case{L"abc", L"abc", 0, 0}, Case{L"ABC", L"abc", -1, 0},
                          Case{L"_", L"a", -1, 1}, Case{L"", L"", 0, 0}, Case{L"b", L"a\uffff", 1, 1}}) {
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1 before comparing.
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(KRStringW(c.a).compare(KRStringW(c.b))), c.sign) << c.a << " " << c.b;
        EXPECT_EQ(sign(KRStringW(c.a).compareNoCase(KRStringW(c.b))), c.signNoCase) << c.a << " " << c.b;
    }
    // Extreme element values must not overflow the difference.
    EXPECT_LT(elements({INT_MIN}).compare(elements({1})), 0);
    EXPECT_GT(elements({INT_MAX}).compare(elements({-1})), 0);
}

TEST(KRStringWTest, CaseMappingChangesOnlyAsciiInTheDefaultLocale) {
    KRStringW s(L"stra\u00dfe \u0101");
    EXPECT_EQ(s.toUpperCopy(), L"STRA\u00dfE \u0101");
    EXPECT_EQ(s.toUpper(), L"STRA\u00dfE \u0101");
    EXPECT_EQ(s.toLower(), L"stra\u00dfe \u0101");
    EXPECT_EQ(KRStringW(L"AbC").toLowerCopy(), L"abc");
    // Values outside the range of real characters must pass through unchanged.
    EXPECT_EQ(elements({-5, 0x10FFFF}).toUpperCopy(), elements({-5, 0x10FFFF}));
}

TEST(KRStringWTest, NumberParsingFollowsTheByteParsers) {
    bool ok = false;
    EXPECT_EQ(KRStringW(L"12").toInt(&ok, 10), 12);
    EXPECT_TRUE(ok);
    EXPECT_EQ(KRStringW(L"\u00e9t\u00e9").toInt(&ok, 10), 0);
    EXPECT_FALSE(ok);
    // Base 0 takes the base from the prefix, so 0x10 is read as hexadecimal.
    EXPECT_EQ(KRStringW(L"0x10").toInt(&ok, 0), 16);
    EXPECT_EQ(KRStringW(L"-3000000000").toLong(&ok, 10), -3000000000LL);
    EXPECT_TRUE(ok);
    EXPECT_EQ(KRStringW(L" 2.5").toFloat(&ok), 2.5f);
    EXPECT_TRUE(ok);
    // A value too large for a double reports failure and gives 0, not infinity.
    EXPECT_EQ(KRStringW(L"1e999").toDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    int i = 3;
    EXPECT_FALSE(KRStringW(L"x").toInt(i, 10));
    // On failure this form leaves the caller's variable alone.
    EXPECT_EQ(i, 3);
}

TEST(KRStringWTest, Editing) {
    KRStringW s(L"\u00e9t\u00e9");
    s.replace(L'\u00e9', KRStringW(L"e"));
    EXPECT_EQ(s, L"ete");
    s.replace(L'e', L'E');
    EXPECT_EQ(s, L"EtE");
    KRStringW t(L"aaaa");
    t.replace(KRStringW(L"aa"), KRStringW(L"a"));
    // Replaced text is not searched again: four letters form two pairs, and the resulting "aa" is
    // not reduced further. The same rule lets "a" grow to "aa" below without looping forever.
    EXPECT_EQ(t, L"aa");
    t.replace(KRStringW(L""), KRStringW(L"x"));
    EXPECT_EQ(t, L"aa");
    t.replace(KRStringW(L"a"), KRStringW(L"aa"));
    EXPECT_EQ(t, L"aaaa");

    struct Case {
        int pos;
        bool inserted;
        const wchar_t* expected;
    };
    // Valid positions run from 0 to the length, where the text is appended. Others insert nothing
    // and return false.
    for (const Case& c : {Case{0, true, L"xab"}, Case{1, true, L"axb"}, Case{2, true, L"abx"}, Case{3, false, L"ab"},
                          Case{-1, false, L"ab"}}) {
        KRStringW ab(L"ab");
        EXPECT_EQ(ab.insert(c.pos, KRStringW(L"x")), c.inserted) << c.pos;
        EXPECT_EQ(ab, c.expected) << c.pos;
    }

    KRStringW p(L"x");
    p.appendPattern(3, KRStringW(L"ab"));
    EXPECT_EQ(p, L"xababab");
    p.appendPattern(0, KRStringW(L"ab"));
    EXPECT_EQ(p, L"xababab");
}
