#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>

#define KR_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))

// The framework's 8-bit string: UTF-8 bytes by convention, every std::string
// operation available, plus the framework's formatting, parsing and tests.
//
// Positions and counts are signed 32-bit; -1 means "no position".
//
// Formatting never fails, it cuts:
// - printf, printf_, appendPrintf, insertPrintf, appendLine, intStr and
//   doubleStr keep at most the first 2,047 bytes of the formatted text;
// - SPrintf and SPrintf_ keep at most the first 4,095 bytes.
// The text also ends at the first NUL byte the format produced (a %c of 0).
// A null format gives no text.
// A format whose conversion fails (a %ls argument holding a surrogate) gives
// no text.
// Numbers are always printed and parsed with the "C" locale's rules ('.' as
// the decimal separator), whatever the process locale is; %ls and %lc write
// UTF-8. The format must be
// the caller's literal: never pass outside text as a format, pass it as "%s".
//
// The standard string's own range errors (a position beyond the end given to
// substr, insert, erase...) keep their std::out_of_range exceptions.
class KRStringC : public std::string {
public:
    // One shared empty string, built before the program's ordinary static
    // objects and destroyed after them, so their initialisers and destructors
    // may use it; answered by operations that return a reference to a string
    // and have none to give.
    static const KRStringC s_emptyString;

    KRStringC() = default;
    // A null pointer gives an empty string.
    KRStringC(const char* text) : std::string(text ? text : "") {}
    // Exactly `length` bytes (NUL bytes included); a null pointer gives an empty string.
    KRStringC(const char* text, size_t length) : std::string(text ? text : "", text ? length : 0) {}
    KRStringC(size_t count, char c) : std::string(count, c) {}
    KRStringC(const std::string& text) : std::string(text) {}
    KRStringC(std::string&& text) : std::string(std::move(text)) {}

    using std::string::operator=;
    using std::string::replace;

    // This string followed by `other`.
    KRStringC operator+(const KRStringC& other) const;
    KRStringC operator+(std::string other) const;
    KRStringC operator+(const char* other) const;
    KRStringC operator+(char c) const;
    friend KRStringC operator+(const char* left, const KRStringC& right);

    // ---- Formatting ----

    // Replaces the whole content by the formatted text (cut at 2,047 bytes).
    void printf(const char* format, ...) KR_PRINTF_FORMAT(2, 3);
    void printf_(const char* format, va_list args) KR_PRINTF_FORMAT(2, 0);
    // Appends the formatted text (cut at 2,047 bytes).
    void appendPrintf(const char* format, ...) KR_PRINTF_FORMAT(2, 3);
    // Inserts the formatted text (cut at 2,047 bytes) before byte `pos`
    // (0..length). A position outside that range changes nothing and answers
    // false.
    bool insertPrintf(int pos, const char* format, ...) KR_PRINTF_FORMAT(3, 4);
    // Appends the formatted text (cut at 2,047 bytes), then "\n".
    void appendLine(const char* format, ...) KR_PRINTF_FORMAT(2, 3);
    // A new string holding the formatted text (cut at 4,095 bytes).
    static KRStringC SPrintf(const char* format, ...) KR_PRINTF_FORMAT(1, 2);
    static KRStringC SPrintf_(const char* format, va_list args) KR_PRINTF_FORMAT(1, 0);
    // "%d" and "%f" (six decimals, '.' separator).
    static KRStringC intStr(int value);
    static KRStringC doubleStr(double value);
    // The shortest plain decimal text (no exponent, '.' separator) that
    // reads back as exactly this float: "0.5", "0.0000001", "3". What
    // writers of values that are read again use ("%f" turns 1e-7 into 0).
    // Infinities and NaN give "inf" and "nan", signed, as printf does.
    static KRStringC floatStr(float value);

    // ---- Searching and testing ----

    // The smallest position at or after `start` holding `a` or `b`; -1 when
    // neither occurs. A `start` below -1 counts from the end (length + start;
    // a start before the first byte searches the whole string); -1 finds
    // nothing.
    int findFirstOf(char a, char b, int start = 0) const;
    // The largest position at or before `start` holding `a` or `b`; -1 when
    // neither occurs. -1 (or a start at or beyond the end) searches from the
    // last byte; a start below -1 counts from the end (length + start), and
    // one before the first byte finds nothing.
    int findLastOf(char a, char b, int start = -1) const;
    // An empty `text` always occurs.
    bool contains(const KRStringC& text) const;
    bool contains(char c) const;
    // Number of non-overlapping occurrences, counted left to right; an empty
    // text counts 0.
    int count(const KRStringC& text) const;
    int count(char c) const;
    // An empty prefix (suffix) always matches; a longer one never does.
    // Without case sensitivity both sides go through the C library's tolower.
    bool startsWith(const KRStringC& prefix, bool caseSensitive = true) const;
    bool endsWith(const KRStringC& suffix, bool caseSensitive = true) const;
    // strcmp / strcasecmp (folding to lower case). `n` does not change the
    // result. A null pointer compares as an empty text.
    static int cmp(const char* a, const char* b, int n = -1);
    static int cmpNoCase(const char* a, const char* b, int n = -1);

    // ---- Case ----

    // Every byte through the C library's toupper / tolower of the current
    // locale (in the default locale only ASCII letters change, so UTF-8
    // sequences stay intact).
    KRStringC& toUpper();
    KRStringC& toLower();
    KRStringC toUpperCopy() const;
    KRStringC toLowerCopy() const;

    // ---- Number parsing ----
    // The C library's strtof / strtod / strtol rules under the "C" locale:
    // leading white space skipped, a sign accepted, parsing stops at the first
    // byte that cannot continue the number and the rest is ignored ("12abc"
    // gives 12). Integer bases are 2..36, or 0 for C prefixes (0x hex, 0 octal);
    // any other base fails. Floating-point text may be decimal, hexadecimal,
    // infinity or NaN.
    // The parse fails when nothing was converted, on a range error (overflow,
    // or a non-zero value that rounds to zero in the type; one that still
    // gives a subnormal number is read as that number), or for the 32-bit integer
    // forms when the value lies outside -2^31..2^31-1. On failure the value
    // forms answer 0 and set *ok (when given) to false; the reference forms
    // answer false and leave `value` untouched.

    float toFloat(bool* ok = nullptr) const;
    bool toFloat(float& value) const;
    double toDouble(bool* ok = nullptr) const;
    bool toDouble(double& value) const;
    int toInt(bool* ok = nullptr, int base = 10) const;
    bool toInt(int& value, int base = 10) const;
    // Parsed as a signed 32-bit value whose bit pattern is stored: "-1" gives
    // 4,294,967,295 while "3000000000" fails.
    bool toUInt(unsigned int& value, int base = 10) const;
    // Signed 64-bit.
    long long toLong(bool* ok = nullptr, int base = 10) const;
    bool toLong(long& value, int base = 10) const;

    // ---- Replacement and repetition ----

    // Replaces every occurrence of `what` by `with`, left to right, never
    // overlapping; the search resumes after the inserted text, so it is never
    // searched again. An empty `what` leaves the string unchanged.
    void replace(const KRStringC& what, const KRStringC& with);
    void replace(const char& c, const KRStringC& with);
    // Every byte equal to `a` becomes `b`.
    void replace(const char& a, const char& b);
    // Appends `pattern` `count` times, after reserving the final length; a
    // count of 0 or less appends nothing.
    void appendPattern(int count, const KRStringC& pattern);
};

namespace std {
template <>
struct hash<KRStringC> {
    size_t operator()(const KRStringC& s) const noexcept { return hash<string>()(s); }
};
}  // namespace std
