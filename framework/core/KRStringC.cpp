#include "framework/core/KRStringC.h"

#include "framework/core/KRBasicStringOps.h"

#include <locale.h>
#include <strings.h>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Built before every ordinary static object of the program (priority 101 runs
// first), so other units' static initialisers may already return it.
__attribute__((init_priority(101))) const KRStringC KRStringC::s_emptyString;

namespace {

constexpr size_t kFormatterABytes = 2048;
constexpr size_t kFormatterARetryBytes = 16384;
constexpr size_t kFormatterBBytes = 4096;

locale_t makeCLocale() {
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c) {
        return c;
    }
    // newlocale consumes its base on success and leaves it on failure.
    if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", c)) {
        return utf8;
    }
    return c;
}

// The "C" locale, made once and kept for the life of the process, so numbers
// read and print with '.' whatever LC_NUMERIC the host has set. Its character
// type is UTF-8 where the system has "C.UTF-8", so %ls and %lc write UTF-8,
// the encoding of every KRStringC. Null only when the system cannot make it
// (out of memory); callers then fall back to the current locale.
locale_t cLocale() {
    static const locale_t locale = makeCLocale();
    return locale;
}

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleScope {
public:
    CLocaleScope() {
        if (locale_t c = cLocale()) {
            m_previous = uselocale(c);
        }
    }
    ~CLocaleScope() {
        if (m_previous) {
            uselocale(m_previous);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = nullptr;
};

// Formats into `buffer` of `size` bytes; answers the formatted bytes up to the
// first NUL (cut to size - 1), or false when the formatter reports an error,
// whose buffer content is unspecified.
bool formatInto(char* buffer, size_t size, const char* format, va_list args, KRStringC& text) {
    if (!format) {
        text.clear();
        return true;
    }
    int written;
    {
        CLocaleScope scope;
        written = vsnprintf(buffer, size, format, args);
    }
    if (written < 0) {
        return false;
    }
    size_t limit = static_cast<size_t>(written) < size ? static_cast<size_t>(written) : size - 1;
    text.assign(buffer, strnlen(buffer, limit));
    return true;
}

// One attempt into a stack buffer of N bytes, from a copy of the argument
// list so the caller may format from it again; false, with no text, when the
// formatter reports an error.
template <size_t N>
bool formatOnce(const char* format, va_list args, KRStringC& text) {
    char buffer[N];
    va_list copy;
    va_copy(copy, args);
    const bool ok = formatInto(buffer, sizeof buffer, format, copy, text);
    va_end(copy);
    if (!ok) {
        text.clear();
    }
    return ok;
}

// Formatter A: a 2,048-byte stack buffer, and a second attempt into 16,384
// bytes when the first reports an error.
KRStringC formatA(const char* format, va_list args) {
    KRStringC text;
    if (!formatOnce<kFormatterABytes>(format, args, text)) {
        formatOnce<kFormatterARetryBytes>(format, args, text);
    }
    return text;
}

// Formatter B: one attempt into 4,096 bytes.
KRStringC formatB(const char* format, va_list args) {
    KRStringC text;
    formatOnce<kFormatterBBytes>(format, args, text);
    return text;
}

bool validBase(int base) { return base == 0 || (base >= 2 && base <= 36); }

// strtoll under the "C" locale; false when nothing was converted or on a
// range error.
bool parseLongLong(const char* text, int base, long long& value) {
    if (!validBase(base)) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    locale_t c = cLocale();
    long long parsed = c ? strtoll_l(text, &end, base, c) : strtoll(text, &end, base);
    if (end == text || errno == ERANGE) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseInt32(const char* text, int base, int& value) {
    long long parsed = 0;
    if (!parseLongLong(text, base, parsed) || parsed < INT_MIN || parsed > INT_MAX) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

template <typename T>
bool parseFloating(const char* text, T& value) {
    char* end = nullptr;
    errno = 0;
    locale_t c = cLocale();
    T parsed;
    if constexpr (sizeof(T) == sizeof(float)) {
        parsed = c ? strtof_l(text, &end, c) : strtof(text, &end);
    } else {
        parsed = c ? strtod_l(text, &end, c) : strtod(text, &end);
    }
    // A range error refuses the text when the result overflowed or rounded
    // to zero; a subnormal result is the nearest number of the type, as for
    // any other text, and what floatStr writes for it must read back.
    if (end == text || (errno == ERANGE && (parsed == 0 || std::isinf(parsed)))) {
        return false;
    }
    value = parsed;
    return true;
}

template <typename T>
T valueOrZero(bool parsed, T value, bool* ok) {
    if (ok) {
        *ok = parsed;
    }
    return parsed ? value : T(0);
}

bool bytesEqual(const char* a, const char* b, size_t n, bool caseSensitive) {
    if (caseSensitive) {
        return memcmp(a, b, n) == 0;
    }
    for (size_t i = 0; i < n; ++i) {
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

KRStringC KRStringC::operator+(const KRStringC& other) const {
    KRStringC result;
    result.reserve(size() + other.size());
    result.append(*this).append(other);
    return result;
}

// Taken by value so that a temporary std::string argument does not make the
// standard operator+ an equal candidate.
KRStringC KRStringC::operator+(std::string other) const {
    other.insert(0, *this);
    return KRStringC(std::move(other));
}

KRStringC KRStringC::operator+(const char* other) const { return *this + KRStringC(other); }

KRStringC KRStringC::operator+(char c) const {
    KRStringC result(*this);
    result.push_back(c);
    return result;
}

KRStringC operator+(const char* left, const KRStringC& right) { return KRStringC(left) + right; }

void KRStringC::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printf_(format, args);
    va_end(args);
}

void KRStringC::printf_(const char* format, va_list args) { assign(formatA(format, args)); }

void KRStringC::appendPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(formatA(format, args));
    va_end(args);
}

bool KRStringC::insertPrintf(int pos, const char* format, ...) {
    if (pos < 0 || static_cast<size_t>(pos) > size()) {
        return false;
    }
    va_list args;
    va_start(args, format);
    KRStringC text = formatA(format, args);
    va_end(args);
    std::string::insert(static_cast<size_t>(pos), text);
    return true;
}

void KRStringC::appendLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(formatA(format, args));
    va_end(args);
    push_back('\n');
}

KRStringC KRStringC::SPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    KRStringC text = formatB(format, args);
    va_end(args);
    return text;
}

KRStringC KRStringC::SPrintf_(const char* format, va_list args) { return formatB(format, args); }

KRStringC KRStringC::intStr(int value) {
    KRStringC text;
    text.printf("%d", value);
    return text;
}

KRStringC KRStringC::doubleStr(double value) {
    KRStringC text;
    text.printf("%f", value);
    return text;
}

KRStringC KRStringC::floatStr(float value) {
    // Fixed notation needs at most 39 integer digits or 45 decimals for a
    // float, and to_chars follows no locale.
    char text[64];
    const std::to_chars_result printed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return KRStringC(text, static_cast<size_t>(printed.ptr - text));
}

int KRStringC::findFirstOf(char a, char b, int start) const {
    return KRBasicStringOps::findFirstOf<std::string>(*this, a, b, start);
}

int KRStringC::findLastOf(char a, char b, int start) const {
    return KRBasicStringOps::findLastOf<std::string>(*this, a, b, start);
}

bool KRStringC::contains(const KRStringC& text) const { return find(text) != npos; }

bool KRStringC::contains(char c) const { return find(c) != npos; }

int KRStringC::count(const KRStringC& text) const {
    if (text.empty()) {
        return 0;
    }
    int n = 0;
    for (size_t pos = find(text); pos != npos; pos = find(text, pos + text.size())) {
        ++n;
    }
    return n;
}

int KRStringC::count(char c) const {
    int n = 0;
    for (char byte : *this) {
        n += byte == c;
    }
    return n;
}

bool KRStringC::startsWith(const KRStringC& prefix, bool caseSensitive) const {
    if (size() < prefix.size()) {
        return false;
    }
    return bytesEqual(data(), prefix.data(), prefix.size(), caseSensitive);
}

bool KRStringC::endsWith(const KRStringC& suffix, bool caseSensitive) const {
    if (size() < suffix.size()) {
        return false;
    }
    return bytesEqual(data() + size() - suffix.size(), suffix.data(), suffix.size(), caseSensitive);
}

int KRStringC::cmp(const char* a, const char* b, int) { return strcmp(a ? a : "", b ? b : ""); }

int KRStringC::cmpNoCase(const char* a, const char* b, int) { return strcasecmp(a ? a : "", b ? b : ""); }

KRStringC& KRStringC::toUpper() {
    for (char& c : *this) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return *this;
}

KRStringC& KRStringC::toLower() {
    for (char& c : *this) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return *this;
}

KRStringC KRStringC::toUpperCopy() const {
    KRStringC copy(*this);
    return copy.toUpper();
}

KRStringC KRStringC::toLowerCopy() const {
    KRStringC copy(*this);
    return copy.toLower();
}

float KRStringC::toFloat(bool* ok) const {
    float value = 0;
    bool parsed = parseFloating(c_str(), value);
    return valueOrZero(parsed, value, ok);
}

bool KRStringC::toFloat(float& value) const { return parseFloating(c_str(), value); }

double KRStringC::toDouble(bool* ok) const {
    double value = 0;
    bool parsed = parseFloating(c_str(), value);
    return valueOrZero(parsed, value, ok);
}

bool KRStringC::toDouble(double& value) const { return parseFloating(c_str(), value); }

int KRStringC::toInt(bool* ok, int base) const {
    int value = 0;
    bool parsed = parseInt32(c_str(), base, value);
    return valueOrZero(parsed, value, ok);
}

bool KRStringC::toInt(int& value, int base) const { return parseInt32(c_str(), base, value); }

bool KRStringC::toUInt(unsigned int& value, int base) const {
    int parsed = 0;
    if (!parseInt32(c_str(), base, parsed)) {
        return false;
    }
    value = static_cast<unsigned int>(parsed);
    return true;
}

long long KRStringC::toLong(bool* ok, int base) const {
    long long value = 0;
    bool parsed = parseLongLong(c_str(), base, value);
    return valueOrZero(parsed, value, ok);
}

bool KRStringC::toLong(long& value, int base) const {
    static_assert(sizeof(long) == sizeof(long long), "long is 64-bit on the supported platforms");
    long long parsed = 0;
    if (!parseLongLong(c_str(), base, parsed)) {
        return false;
    }
    value = static_cast<long>(parsed);
    return true;
}

void KRStringC::replace(const KRStringC& what, const KRStringC& with) {
    KRBasicStringOps::replaceAll<std::string>(*this, what, with);
}

void KRStringC::replace(const char& c, const KRStringC& with) { replace(KRStringC(1, c), with); }

void KRStringC::replace(const char& a, const char& b) { KRBasicStringOps::replaceElement<std::string>(*this, a, b); }

void KRStringC::appendPattern(int count, const KRStringC& pattern) {
    KRBasicStringOps::appendPattern<std::string>(*this, count, pattern);
}
