// The desktop build's wide string: UTF-16 units, Qt's UTF-8 codec both ways,
// its number readers and its case folding.

#include "framework/core/KRStringServer.h"
#include "framework/core/KRStringW.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Taking a std::string lets a caller pass zero bytes by giving a length; a bare literal would end
// at its first zero.
KRStringC bytes(const std::string& s) { return KRStringC(s); }

TEST(KRStringWDesktop, DecodingReplacesBadBytesAndStopsAtTheFirstZeroByte) {
    // The literal is split because a hex escape takes in every hex digit that follows, so the B
    // would become part of it. The byte FF never occurs in UTF-8 and turns into a single U+FFFD,
    // leaving its neighbours intact.
    const KRStringW bad(
        bytes("A\xFF"
              "B"));
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[0], u'A');
    EXPECT_EQ(bad[1], 0xFFFD);
    EXPECT_EQ(bad[2], u'B');

    const KRStringC withZero = bytes(std::string("ab\0cd", 5));
    KRStringW viaFrom;
    KRStringW::fromUtf8(viaFrom, withZero);
    KRStringW viaConvert;
    viaConvert.convertFrom(withZero);
    // The constructor, fromUtf8, convertFrom and fromNonUnicode must all stop at the same place,
    // so that the route chosen never changes the text.
    for (const KRStringW& decoded :
         {KRStringW(withZero), viaFrom, viaConvert, KRStringServer::fromNonUnicode(withZero)}) {
        EXPECT_EQ(decoded, KRStringW(L"ab"));
    }
    // A byte count given explicitly is decoded whole.
    EXPECT_EQ(KRStringW(withZero.data(), 5).size(), 5u);
}

// Wide-to-8-bit is UTF-8 in this build too: text beyond Latin-1 survives
// the trip back through the 8-bit readers.
TEST(KRStringWDesktop, EightBitRoundTripKeepsEveryCharacter) {
    // The samples cover UTF-8 sequences of one to four bytes; the four-byte ones are surrogate
    // pairs in the wide string.
    const KRStringW samples[] = {KRStringW(L"caf\u00E9"), KRStringW(L"\u20AC \u4E2D\u6587 \u0416"),
                                 KRStringW(L"\U0001F600 \U00010348"), KRStringW(L"plain")};
    for (const KRStringW& text : samples) {
        KRStringC eightBit;
        text.convertTo(eightBit);
        EXPECT_EQ(eightBit, text.toUtf8());
        EXPECT_EQ(KRStringW(eightBit), text);
        EXPECT_EQ(KRStringServer::fromNonUnicode(KRStringServer::toAscii(text)), text);
    }
    KRStringC eurAcute;
    KRStringW(L"\u00E9\u20AC").convertTo(eurAcute);
    // The first character gives C3 A9 and the second E2 82 AC. Latin-1 would give the single byte
    // E9 for the first and has no code for the second.
    EXPECT_EQ(eurAcute, bytes("\xC3\xA9\xE2\x82\xAC"));
}

TEST(KRStringWDesktop, EightBitConversionEndsAtTheFirstZeroElement) {
    // The zero is pushed separately because a string built from a wide literal ends at the
    // literal's first zero. The two conversions then differ on purpose: convertTo stops after
    // "ab", while toUtf8 keeps all five elements.
    KRStringW text(L"ab");
    text.push_back(0);
    text.append(KRStringW(L"cd"));
    KRStringC out;
    text.convertTo(out);
    EXPECT_EQ(out, bytes("ab"));
    EXPECT_EQ(text.toUtf8(), bytes(std::string("ab\0cd", 5)));
}

TEST(KRStringWDesktop, LengthsCountUtf16Units) {
    const KRStringW smiley(L"a\U0001F600b");
    // One unit each for a and b, and two for the character between them.
    EXPECT_EQ(smiley.size(), 4u);
    EXPECT_EQ(KRStringW(bytes("\xF0\x9F\x98\x80")).size(), 2u);
    const std::u32string codePoints = smiley.toCodePoints();
    EXPECT_EQ(codePoints, std::u32string(U"a\U0001F600b"));
    EXPECT_EQ(KRStringW::fromCodePoints(codePoints), smiley);
    // A lone surrogate stays as its value; a value beyond Unicode is U+FFFD.
    KRStringW lone;
    lone.push_back(0xD800);
    EXPECT_EQ(lone.toCodePoints(), std::u32string(1, char32_t(0xD800)));
    // The last Unicode code point is 0x10FFFF, so this value is the first one out of range.
    EXPECT_EQ(KRStringW::fromCodePoints(std::u32string(1, char32_t(0x110000))), KRStringW(L"\uFFFD"));
}

TEST(KRStringWDesktop, WideLiteralsBuildAndCompare) {
    const KRStringW folder(L"dir");
    EXPECT_TRUE(folder == L"dir");
    EXPECT_TRUE(folder != L"dirs");
    EXPECT_EQ(folder + L"/", KRStringW(L"dir/"));
    EXPECT_EQ(L"/" + folder, KRStringW(L"/dir"));
    // A null pointer is accepted and gives the empty string.
    EXPECT_EQ(KRStringW(static_cast<const wchar_t*>(nullptr)), KRStringW());
}

struct IntCase {
    const wchar_t* text;
    int base;
    int value;
    bool ok;
};

TEST(KRStringWDesktop, ToIntReadsTheWholeTextOrFails) {
    // Base 0 takes the base from the prefix: 0x1f is 16 + 15 = 31, and 017 is octal, 8 + 7 = 15.
    // Spaces around the number are allowed, but not inside it. The smallest int is written as a
    // subtraction because 2147483648 does not fit an int.
    const IntCase cases[] = {
        {L"42", 10, 42, true},
        {L"  42  ", 10, 42, true},
        {L"42abc", 10, 0, false},
        {L"ff", 16, 255, true},
        {L"0x1f", 0, 31, true},
        {L"017", 0, 15, true},
        {L"-2147483648", 10, -2147483647 - 1, true},
        {L"2147483648", 10, 0, false},
        {L"", 10, 0, false},
        {L"4 2", 10, 0, false},
    };
    for (const IntCase& c : cases) {
        // The flag starts as the opposite of the expected answer, so a call that never sets it
        // fails the test.
        bool ok = !c.ok;
        EXPECT_EQ(KRStringW(c.text).toInt(&ok, c.base), c.value) << KRStringW(c.text).toUtf8();
        EXPECT_EQ(ok, c.ok) << KRStringW(c.text).toUtf8();
        // This overload leaves the caller's value alone on failure, so 7 must survive, whereas the
        // one above returns 0.
        int value = 7;
        EXPECT_EQ(KRStringW(c.text).toInt(value, c.base), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 7);
    }
}

struct FloatCase {
    const wchar_t* text;
    float value;
    bool ok;
};

TEST(KRStringWDesktop, ToFloatReadsAWholeCLocaleNumber) {
    // 1e39 is a valid number but lies above the largest float, about 3.4e38, so it fails instead
    // of becoming infinity.
    const FloatCase cases[] = {
        {L"1.5", 1.5f, true},   {L" -2.5e3 ", -2500.0f, true}, {L"+0.25", 0.25f, true}, {L"1,5", 0.0f, false},
        {L"1.5x", 0.0f, false}, {L"1e39", 0.0f, false},        {L"", 0.0f, false},
    };
    // The process locale has no say: a comma locale reads the same.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // With a decimal comma in force, "1.5" must still be read and "1,5" must still fail.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const FloatCase& c : cases) {
        bool ok = !c.ok;
        EXPECT_FLOAT_EQ(KRStringW(c.text).toFloat(&ok), c.value) << KRStringW(c.text).toUtf8();
        EXPECT_EQ(ok, c.ok) << KRStringW(c.text).toUtf8();
    }
    // The old name was copied into a string because a later setlocale call may overwrite the text
    // returned by the query.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(KRStringWDesktop, CaseInsensitiveTestsFoldUnicodeCase) {
    // The first letters differ only in case, and neither is ASCII, so folding A to Z alone would
    // not match them.
    EXPECT_TRUE(KRStringW(L"\u00C9t\u00E9").startsWith(KRStringW(L"\u00E9"), false));
    EXPECT_FALSE(KRStringW(L"\u00C9t\u00E9").startsWith(KRStringW(L"\u00E9"), true));
    EXPECT_TRUE(KRStringW(L"\u0394\u03B9\u039A").endsWith(KRStringW(L"\u03BA"), false));
    EXPECT_TRUE(KRStringW(L"Report.TXT").endsWith(KRStringW(L".txt"), false));
    // A prefix longer than the text can't match, even though the text runs out without a mismatch.
    EXPECT_FALSE(KRStringW(L"ab").startsWith(KRStringW(L"abc"), false));
}

}  // namespace
