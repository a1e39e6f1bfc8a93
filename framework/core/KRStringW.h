#pragma once

#include "framework/core/KRStringC.h"

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>

// The element of the framework's wide string: a 32-bit code point in the
// engine's build, a UTF-16 code unit in the desktop build (the unit Qt's
// strings hold, so that positions and lengths agree with the platform's).
#if LOFTAN_DESKTOP
using KRWChar = char16_t;
#else
using KRWChar = wchar_t;
#endif
using KRWideString = std::basic_string<KRWChar>;

// The framework's wide string, used for paths and text shown to the user.
//
// Engine build: one code point per 32-bit element; every conversion with
// KRStringC is UTF-8.
// Desktop build: UTF-16 code units, so a character beyond U+FFFF counts 2 in
// lengths and positions; the conversions go through Qt's UTF-8 codec (see
// the desktop notes at each operation). Wide literals (L"...") are accepted
// wherever a KRStringW is built or compared and are converted to UTF-16.
//
// Positions and counts are signed 32-bit; -1 means "no position".
//
// UTF-8 decoding (constructors from 8-bit text, fromUtf8, convertFrom, the
// formatters) never fails. Engine build:
// - a byte-order mark at the start is kept as the element U+FEFF;
// - a multi-byte sequence cut short by the end of the input is dropped;
// - any other ill-formed part (a byte that cannot start a sequence, a missing
//   continuation byte, an overlong form, a surrogate, a value above U+10FFFF)
//   becomes one U+FFFD per maximal ill-formed subpart, and decoding goes on.
// Desktop build: every ill-formed sequence, one cut short by the end
// included, becomes U+FFFD; decoding a KRStringC (the constructor,
// fromUtf8, convertFrom) stops at its first zero byte.
// UTF-8 encoding writes no byte-order mark; an element without a UTF-8 form
// (a surrogate, a value above U+10FFFF, a negative value) is written as U+FFFD.
//
// Formatting takes an 8-bit format (always the caller's literal), formats with
// KRStringC::SPrintf_ (cut at 4,095 bytes; a cut inside a multi-byte sequence
// loses that character) and decodes the result.
class KRStringW : public KRWideString {
public:
    // One shared empty string, built before the program's ordinary static
    // objects and destroyed after them, so their initialisers and destructors
    // may use it.
    static const KRStringW s_emptyString;

    KRStringW() = default;
    KRStringW(const KRWideString& text) : KRWideString(text) {}
    KRStringW(KRWideString&& text) : KRWideString(std::move(text)) {}
    // A null pointer gives an empty string.
    KRStringW(const KRWChar* text) : KRWideString(text ? text : KRWideString()) {}
    KRStringW(size_t count, KRWChar c) : KRWideString(count, c) {}
#if LOFTAN_DESKTOP
    // Code points (a wide literal, a std::wstring) converted to UTF-16; a
    // value that is no code point becomes U+FFFD. A null pointer gives an
    // empty string.
    KRStringW(const wchar_t* text);
    KRStringW(const std::wstring& text);
#endif
    // Decodes NUL-terminated UTF-8; a null pointer gives an empty string.
    KRStringW(const char* text);
    // Decodes exactly `length` bytes of UTF-8 (NUL bytes included); a null
    // pointer or a negative length gives an empty string.
    KRStringW(const char* text, int length);
    // Decodes UTF-8.
    KRStringW(const KRStringC& text);

    using KRWideString::operator=;
    using KRWideString::compare;
    using KRWideString::replace;

    // ---- Conversion ----

    static void fromUtf8(KRStringW& out, const KRStringC& in);
    void fromUtf8(const KRStringC& in);
    void convertFrom(const KRStringC& in);
    static void toUtf8(KRStringC& out, const KRStringW& in);
    KRStringC toUtf8() const;
    // UTF-8. Desktop build: the result ends before the first zero element.
    void convertTo(KRStringC& out) const;
    KRStringC getAsStringC() const;

    // The code points of the text: the elements themselves in the engine's
    // build; in the desktop build each surrogate pair is joined, and a lone
    // surrogate stays as its value. The wide-string records of files are
    // code points in both builds, so either build reads the other's files.
    std::u32string toCodePoints() const;
    // The inverse; a value above U+10FFFF becomes U+FFFD in the desktop build.
    static KRStringW fromCodePoints(const std::u32string& codePoints);

    // This string followed by `other`.
    KRStringW operator+(const KRStringW& other) const;
    KRStringW operator+(KRWideString other) const;
    KRStringW operator+(const KRWChar* other) const;
    KRStringW operator+(KRWChar c) const;
    friend KRStringW operator+(const KRWChar* left, const KRStringW& right);
#if LOFTAN_DESKTOP
    KRStringW operator+(const wchar_t* other) const;
    friend KRStringW operator+(const wchar_t* left, const KRStringW& right);
    friend bool operator==(const KRStringW& left, const wchar_t* right) { return left == KRStringW(right); }
    friend bool operator!=(const KRStringW& left, const wchar_t* right) { return !(left == right); }
#endif

    // ---- Formatting ----

    // This string becomes the decoded formatted text (cut at 4,095 bytes).
    void printf(const char* format, ...) KR_PRINTF_FORMAT(2, 3);
    void printf_(const char* format, va_list args) KR_PRINTF_FORMAT(2, 0);
    // A format held in a string cannot be checked against its arguments, so
    // this form is not offered: format with a literal and pass text as "%s".
    void printf_(const KRStringC& format, va_list args) = delete;
    static KRStringW SPrintf(const char* format, ...) KR_PRINTF_FORMAT(1, 2);
    static KRStringW SPrintf_(const char* format, va_list args) KR_PRINTF_FORMAT(1, 0);
    // "%d" and "%f" (six decimals, '.' separator).
    static KRStringW intStr(int value);
    static KRStringW doubleStr(double value);

    // Place markers "%1" to "%99": arg(a1, ..., an) replaces the n
    // lowest-numbered markers present, in increasing number, by a1..an (every
    // occurrence of a marker number gets the same argument), in one pass, so
    // the inserted texts are not searched again. Markers beyond the n lowest
    // stay. With fewer than n distinct markers, the extra arguments are
    // unused. Answers a new string.
    KRStringW arg(const KRStringW& a1) const;
    KRStringW arg(const KRStringW& a1, const KRStringW& a2) const;
    KRStringW arg(const KRStringW& a1, const KRStringW& a2, const KRStringW& a3) const;
    KRStringW arg(const KRStringW& a1, const KRStringW& a2, const KRStringW& a3, const KRStringW& a4) const;
    KRStringW arg(const KRStringW& a1, const KRStringW& a2, const KRStringW& a3, const KRStringW& a4,
                  const KRStringW& a5) const;

    // ---- Searching, testing, comparing ----
    // The char arguments are widened with their sign, so only 0..127 can be
    // found among code points. `flag` does not change the result.

    // As KRStringC::findFirstOf: smallest position at or after `start`
    // holding `a` or `b`; a start below -1 counts from the end; -1 finds
    // nothing.
    int findFirstOf(char a, char b, int start = 0, bool flag = true) const;
    // As KRStringC::findLastOf: largest position at or before `start`; -1
    // means from the end.
    int findLastOf(char a, char b, int start = -1, bool flag = true) const;
    // Largest position at or before `start` holding `c`; any negative start
    // means from the end; -1 when absent.
    int findLast(char c, int start = -1, bool flag = true) const;
    // As KRStringC::startsWith / endsWith, element by element; without case
    // sensitivity elements below 256 go through the C library's tolower.
    // Desktop build: without case sensitivity both texts are compared after
    // Unicode case folding.
    bool startsWith(const KRStringW& prefix, bool caseSensitive = true) const;
    bool endsWith(const KRStringW& suffix, bool caseSensitive = true) const;
    // Negative, 0 or positive: elements compared as signed 32-bit values in
    // order, then the shorter string first.
    int compare(const KRStringW& other) const;
    // As compare on copies mapped through toupper (so '_' sorts after the
    // letters).
    int compareNoCase(const KRStringW& other) const;

    // ---- Case ----
    // Elements below 256 through the C library's toupper / tolower of the
    // current locale; the others stay.

    KRStringW& toUpper();
    KRStringW& toLower();
    KRStringW toUpperCopy() const;
    KRStringW toLowerCopy() const;

    // ---- Number parsing ----
    // The UTF-8 text parsed by the KRStringC parser of the same name: same
    // rules, same results.
    // Desktop build, toFloat and toInt: the whole text but leading and
    // trailing white space must be a number in the C locale (toFloat: a
    // decimal number with an optional sign and exponent, inside the float
    // range; toInt: an integer in the base inside the int range, base 0
    // reading "0x" as 16 and a leading "0" as 8); otherwise 0 and false.

    float toFloat(bool* ok = nullptr) const;
    bool toFloat(float& value) const;
    double toDouble(bool* ok = nullptr) const;
    bool toDouble(double& value) const;
    int toInt(bool* ok = nullptr, int base = 10) const;
    bool toInt(int& value, int base = 10) const;
    long long toLong(bool* ok = nullptr, int base = 10) const;

    // ---- Editing ----

    // Every occurrence of `what`, left to right, the search resuming after the
    // inserted text; an empty `what` leaves the string unchanged.
    void replace(const KRStringW& what, const KRStringW& with);
    void replace(const KRWChar& c, const KRStringW& with);
    // Every element equal to `a` becomes `b`.
    void replace(const KRWChar& a, const KRWChar& b);
    // Inserts `text` before position `pos` (0..length). A position outside
    // that range changes nothing and answers false. (The standard insert
    // forms stay reachable through KRWideString.)
    bool insert(int pos, const KRStringW& text);
    // Appends `pattern` `count` times after reserving the final length; a
    // count of 0 or less appends nothing.
    void appendPattern(int count, const KRStringW& pattern);
};

namespace std {
template <>
struct hash<KRStringW> {
    size_t operator()(const KRStringW& s) const noexcept { return hash<KRWideString>()(s); }
};
}  // namespace std
