/*
 * Implements text helpers shared by the 8-bit and wide strings: conversion, splitting, quoting,
 * number suffixes, vector texts and result code names. The public methods are mostly thin wrappers
 * that pick an element type and hand over to templates in the unnamed namespace, so a change in a
 * template reaches both string kinds. Splitting is built on a cursor that each extraction moves
 * past the next separator until it turns negative. Parsing and printing of numbers go through
 * KRStringC, whose rules do not follow the host's locale. The one piece of state shared between
 * calls is the float format for vector texts, which is checked before it is stored.
 */
#include "framework/core/KRStringServer.h"

#include <algorithm>
#include <climits>
#include <string>

// Holds a format with exactly one double conversion. setAsStrFloatFormat keeps this true by
// checking a new one before it assigns.
KRStringC KRStringServer::m_asStrFormat("%f");

namespace {

// Cursor value that ends a walk: extractNext sets it together with the last part, and splitWith
// stops on it.
constexpr int kNoPosition = -1;

// Longest accepted element format, and longest width or precision: keeps every
// pattern built from it far below the formatter's buffer, so it is never cut
// in the middle of a conversion.
constexpr size_t kMaxFloatFormatLength = 256;
// Limits the number of digits, not their value: "%999f" passes, "%1000f" does not, and "%.0001f"
// is refused for its four digits.
constexpr int kMaxFormatDigits = 3;

// Accepts the ten ASCII digits only, not the digits of other scripts a wide text may hold.
// digitsValue relies on this when it narrows each element to a char.
template <typename Ch>
bool isDecimalDigit(Ch c) {
    return c >= static_cast<Ch>('0') && c <= static_cast<Ch>('9');
}

// The set ends at its NUL, so a NUL element matches nothing.
template <typename Ch>
bool isOneOf(Ch c, const char* set) {
    for (; *set != '\0'; ++set) {
        if (c == static_cast<Ch>(*set)) {
            return true;
        }
    }
    return false;
}

// Shared body of the three extractNextPart forms. The cursor is a signed
// 32-bit position: a separator whose end cannot be written in it ends the
// walk, the rest of the text being the last part.
template <typename Str>
void extractNext(Str& part, const Str& text, int& pos, const typename Str::value_type* separator,
                 size_t separatorLength) {
    // A finished walk stays finished: another call gives an empty part and the same negative
    // cursor.
    if (pos < 0) {
        part.clear();
        pos = kNoPosition;
        return;
    }
    const size_t start = static_cast<size_t>(pos);
    // An empty separator would be found at the cursor itself, which would then never advance, so
    // it counts as not found and the rest of the text becomes the last part.
    const size_t found = separatorLength == 0 ? Str::npos : text.find(separator, start, separatorLength);
    if (found == Str::npos || found + separatorLength > static_cast<size_t>(INT_MAX)) {
        // The cursor stands at the end of the text when a separator closed it. For "a," the first
        // call gives "a" and cursor 2, the second an empty part and -1.
        if (start < text.size()) {
            part.assign(text.substr(start));
        } else {
            part.clear();
        }
        pos = kNoPosition;
        return;
    }
    part.assign(text.substr(start, found - start));
    pos = static_cast<int>(found + separatorLength);
}

// Shared body of the splitParts forms; next(part, pos) extracts one part.
template <typename Str, typename Next>
void splitWith(KRArray<Str>& out, int limit, Next next) {
    Str part;
    int pos = 0;
    next(part, pos);
    // No separator at all: the whole text is the single part, and an empty text adds nothing.
    // Parts are appended, so what out already holds stays.
    if (pos == kNoPosition) {
        if (!part.empty()) {
            out.push_back(part);
        }
        return;
    }
    // Each part pushed here was followed by a separator, so it is kept even when empty. Only the
    // part after the last separator is dropped when empty: "a,,b," gives "a", "" and "b".
    for (;;) {
        out.push_back(part);
        next(part, pos);
        const bool lastPart = pos == kNoPosition;
        // The test runs after the next part has been extracted, and that part is still added
        // below, while the text behind it is dropped: "a,b,c,d" with limit 2 into an empty array
        // gives "a", "b" and "c". The size includes elements that were in out before the call.
        // Only -1 means no limit; any other negative value stops as early as 0 does.
        const bool limitReached = limit != -1 && out.size() >= static_cast<long long>(limit);
        if (lastPart || limitReached) {
            if (!part.empty()) {
                out.push_back(part);
            }
            return;
        }
    }
}

// Splits at spaces outside double quotes. The quotes only switch splitting off and on and stay in
// the word, so a "b c" d gives three words, the second still quoted. A quote left open runs to the
// end of the line; tabs and backslashes have no special meaning.
template <typename Str>
void splitCmdLine(KRArray<Str>& out, const Str& line) {
    using Ch = typename Str::value_type;
    const size_t length = line.size();
    // A guess that saves regrowth, at most 10 words; a line with more simply grows the array.
    out.reserve(out.size() + static_cast<long long>(std::min<size_t>(length / 4, 10)));
    bool quoted = false;
    size_t wordStart = 0;
    for (size_t i = 0; i < length; ++i) {
        const Ch c = line[i];
        if (c == static_cast<Ch>('"')) {
            quoted = !quoted;
        } else if (c == static_cast<Ch>(' ') && !quoted) {
            // Equal positions mean a leading space or a second one in a row, which makes no empty
            // word.
            if (i > wordStart) {
                out.push_back(Str(line.substr(wordStart, i - wordStart)));
            }
            wordStart = i + 1;
        }
    }
    if (length > wordStart) {
        out.push_back(Str(line.substr(wordStart)));
    }
}

// One element equal to c is both the first and the last, so a lone quote counts as a quoted text.
template <typename Str>
bool startsAndEndsWith(const Str& text, typename Str::value_type c) {
    return !text.empty() && text.front() == c && text.back() == c;
}

// Removes the first and the last element; a text of one element becomes empty.
template <typename Str>
void removeEnds(Str& text) {
    // Sizes 0 and 1 must not reach the subtraction below, which is unsigned and would wrap around.
    if (text.size() <= 2) {
        text.clear();
        return;
    }
    text.assign(text.substr(1, text.size() - 2));
}

template <typename Str>
bool removeQuotes(Str& text, bool repeat, bool single, bool dbl) {
    using Ch = typename Str::value_type;
    const Ch doubleQuote = static_cast<Ch>('"');
    const Ch singleQuote = static_cast<Ch>('\'');
    bool removed = false;
    do {
        // Reached again after each removed layer when repeat is set; a text that has become empty
        // has no ends left to compare.
        if (text.empty()) {
            return removed;
        }
        bool pair = false;
        // Both ends must carry the same kind of quote, but successive layers may differ: with both
        // kinds allowed and repeat set, "'a'" loses its double quotes, then its single ones, and
        // becomes a.
        if (dbl && text.front() == doubleQuote) {
            pair = text.back() == doubleQuote;
        } else {
            pair = single && startsAndEndsWith(text, singleQuote);
        }
        if (!pair) {
            return removed;
        }
        removeEnds(text);
        removed = true;
    } while (repeat);
    return removed;
}

template <typename Str>
bool removeSpaces(Str& text) {
    using Ch = typename Str::value_type;
    const Ch space = static_cast<Ch>(' ');
    const size_t first = text.find_first_not_of(space);
    // A text that is empty or made of spaces only is left as it is and answers false. Tabs and
    // line ends do not count as spaces here.
    if (first == Str::npos) {
        return false;
    }
    const size_t last = text.find_last_not_of(space);
    if (first == 0 && last + 1 == text.size()) {
        return false;
    }
    text.assign(text.substr(first, last - first + 1));
    return true;
}

template <typename Str>
bool makeWithQuotes(Str& text, char quote, char other, bool convertOther) {
    using Ch = typename Str::value_type;
    const Ch q = static_cast<Ch>(quote);
    // The other kind of quote is taken off first so that it is replaced rather than wrapped: 'a'
    // becomes "a", not "'a'".
    if (convertOther && startsAndEndsWith(text, static_cast<Ch>(other))) {
        removeEnds(text);
    }
    // Keeps a second call from adding another layer. The answer tells whether quotes were added;
    // an empty text gets them and becomes a bare pair.
    if (startsAndEndsWith(text, q)) {
        return false;
    }
    Str quoted(1, q);
    quoted.append(text);
    quoted.push_back(q);
    text.swap(quoted);
    return true;
}

int clampLength(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// Compares each text with the first one only, and n can only shrink: "frame01", "frame02" and
// "frost" take it from 7 to 6 to 2. The result counts elements, so in UTF-8 it may end inside a
// character. A single text gives its own length.
template <typename Str>
int commonPrefix(const KRArray<Str>& texts) {
    if (texts.empty()) {
        return 0;
    }
    const Str& reference = texts[0];
    size_t n = reference.size();
    for (long long i = 1; i < texts.size() && n > 0; ++i) {
        const Str& t = texts[i];
        n = std::min(n, t.size());
        size_t k = 0;
        while (k < n && t[k] == reference[k]) {
            ++k;
        }
        n = k;
    }
    return clampLength(n);
}

// Same narrowing as commonPrefix, with both texts indexed back from their own ends, since their
// lengths may differ: "left_arm" and "right_arm" share "t_arm", 5 elements.
template <typename Str>
int commonSuffix(const KRArray<Str>& texts) {
    if (texts.empty()) {
        return 0;
    }
    const Str& reference = texts[0];
    const size_t refLength = reference.size();
    size_t n = refLength;
    for (long long i = 1; i < texts.size() && n > 0; ++i) {
        const Str& t = texts[i];
        const size_t length = t.size();
        n = std::min(n, length);
        size_t k = 0;
        while (k < n && t[length - 1 - k] == reference[refLength - 1 - k]) {
            ++k;
        }
        n = k;
    }
    return clampLength(n);
}

// Start of the trailing run of decimal digits; text.size() when there is none.
template <typename Str>
size_t digitSuffixStart(const Str& text) {
    size_t i = text.size();
    // "frame012" gives 5; a text made of digits only gives 0.
    while (i > 0 && isDecimalDigit(text[i - 1])) {
        --i;
    }
    return i;
}

// Base-10 value of a run of ASCII digits (any element type); 0 when it does
// not fit an int.
template <typename Str>
int digitsValue(const Str& digits, size_t from) {
    KRStringC narrow;
    narrow.reserve(digits.size() - from);
    for (size_t i = from; i < digits.size(); ++i) {
        narrow.push_back(static_cast<char>(digits[i]));
    }
    // Base 10 is explicit so that leading zeros do not select octal: "010" is 10.
    return narrow.toInt(nullptr, 10);
}

template <typename Str>
bool extractSuffix(const Str& text, Str& digits, int* value) {
    const size_t start = digitSuffixStart(text);
    // Without trailing digits neither digits nor value is written.
    if (start == text.size()) {
        return false;
    }
    // The value is read before digits is assigned, so it is still right when digits is the same
    // object as text.
    if (value != nullptr) {
        *value = digitsValue(text, start);
    }
    digits.assign(text.substr(start));
    return true;
}

template <typename Str>
bool replaceOrAddSuffix(Str& text, const Str& suffix, bool suffixIsInt) {
    const size_t start = digitSuffixStart(text);
    // Only a number takes the place of a number: "shot12" with "7" becomes "shot7", with "_b" it
    // becomes "shot12_b".
    if (start < text.size() && suffixIsInt) {
        text.erase(start);
    }
    text.append(suffix);
    return true;
}

// Validates one element format for the vector texts: literal text, "%%" and
// exactly one double conversion. Anything else (a second conversion, %s, %n,
// a '*' width, a length modifier other than 'l') would make the formatter read
// arguments that are not there.
bool isSafeFloatFormat(const KRStringC& format) {
    if (format.size() > kMaxFloatFormatLength) {
        return false;
    }
    const size_t n = format.size();
    bool seen = false;
    size_t i = 0;
    auto skipDigits = [&]() {
        int count = 0;
        while (i < n && isDecimalDigit(format[i])) {
            ++i;
            ++count;
        }
        return count <= kMaxFormatDigits;
    };
    while (i < n) {
        const char c = format[i++];
        // The formatter stops at a NUL while this scan would go on, so the conversion counted here
        // might lie beyond what the formatter reads.
        if (c == '\0') {
            return false;
        }
        if (c != '%') {
            continue;
        }
        // "%%" prints a percent sign and reads no argument, so it may occur any number of times.
        if (i < n && format[i] == '%') {
            ++i;
            continue;
        }
        if (seen) {
            return false;
        }
        // Leading zeros of a width are consumed here as flags and do not count against its digit
        // limit.
        while (i < n && isOneOf(format[i], "-+ #0")) {
            ++i;
        }
        if (!skipDigits()) {
            return false;
        }
        // The digits after the point may be missing, as in "%.f", which printf takes as precision
        // 0.
        if (i < n && format[i] == '.') {
            ++i;
            if (!skipDigits()) {
                return false;
            }
        }
        // For these conversions "%lf" reads the same double as "%f". A second 'l' falls through to
        // the letter test and is refused.
        if (i < n && format[i] == 'l') {
            ++i;
        }
        // Also refuses a format that ends inside a conversion, such as "abc%5".
        if (i >= n || !isOneOf(format[i], "aAeEfFgG")) {
            return false;
        }
        ++i;
        seen = true;
    }
    // Literal text alone is refused, since it would print no component value.
    return seen;
}

}  // namespace

// --- Conversions -------------------------------------------------------------

KRStringW KRStringServer::fromNonUnicode(const char* text) { return fromNonUnicode(KRStringC(text)); }

// The bytes are read as UTF-8, whatever encoding the name may suggest.
KRStringW KRStringServer::fromNonUnicode(const KRStringC& text) {
    KRStringW out;
    KRStringW::fromUtf8(out, text);
    return out;
}

KRStringC KRStringServer::toAscii(const wchar_t* text) { return toAscii(KRStringW(text)); }

KRStringC KRStringServer::toAscii(const KRStringW& text) {
    KRStringC out;
    text.convertTo(out);
    return out;
}

// Sends each text through 8-bit form and back, so the output stays wide. Building the result aside
// lets out and in be the same array, and the swap replaces the old content instead of appending to
// it.
void KRStringServer::toAscii(KRArray<KRStringW>& out, const KRArray<KRStringW>& in) {
    KRArray<KRStringW> result;
    result.reserve(in.size());
    for (const KRStringW& text : in) {
        result.push_back(fromNonUnicode(toAscii(text)));
    }
    out.swap(result);
}

void KRStringServer::toUnicode(KRArray<KRStringW>& out, const KRArray<KRStringC>& in) {
    KRArray<KRStringW> result;
    result.reserve(in.size());
    for (const KRStringC& text : in) {
        result.push_back(fromNonUnicode(text));
    }
    out.swap(result);
}

// --- Program arguments -------------------------------------------------------

namespace {

// Keeps one element per argument, the program name included. A negative argc counts as 0; a null
// argv still gives argc elements, each converted from a null pointer, so convert must accept null.
template <typename Str, typename Arg, typename Convert>
void collectArgs(KRArray<Str>& out, int argc, Arg** argv, Convert convert) {
    KRArray<Str> result;
    const int count = std::max(argc, 0);
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        result.push_back(convert(argv != nullptr ? argv[i] : nullptr));
    }
    out.swap(result);
}

}  // namespace

void KRStringServer::extractCmdLineArgs(KRArray<KRStringW>& out, int argc, char** argv) {
    collectArgs(out, argc, argv, [](const char* arg) { return fromNonUnicode(arg); });
}

void KRStringServer::extractCmdLineArgs(KRArray<KRStringW>& out, int argc, wchar_t** argv) {
    collectArgs(out, argc, argv, [](const wchar_t* arg) { return KRStringW(arg); });
}

void KRStringServer::extractCmdLineArgs(KRArray<KRStringC>& out, int argc, char** argv) {
    collectArgs(out, argc, argv, [](const char* arg) { return KRStringC(arg); });
}

// --- Cutting and splitting ---------------------------------------------------

void KRStringServer::extractNextPart(KRStringC& part, const KRStringC& text, int& pos, char separator) {
    // The length is passed explicitly because a lone character has no terminating NUL.
    extractNext(part, text, pos, &separator, 1);
}

void KRStringServer::extractNextPart(KRStringC& part, const KRStringC& text, int& pos, const KRStringC& separator) {
    extractNext(part, text, pos, separator.data(), separator.size());
}

void KRStringServer::extractNextPart(KRStringW& part, const KRStringW& text, int& pos, KRWChar separator) {
    extractNext(part, text, pos, &separator, 1);
}

void KRStringServer::splitParts(KRArray<KRStringC>& out, const KRStringC& text, char separator, int limit) {
    splitWith(out, limit, [&](KRStringC& part, int& pos) { extractNextPart(part, text, pos, separator); });
}

void KRStringServer::splitParts(KRArray<KRStringC>& out, const KRStringC& text, const KRStringC& separator, int limit) {
    splitWith(out, limit, [&](KRStringC& part, int& pos) { extractNextPart(part, text, pos, separator); });
}

void KRStringServer::splitParts(KRArray<KRStringW>& out, const KRStringW& text, KRWChar separator, int limit) {
    splitWith(out, limit, [&](KRStringW& part, int& pos) { extractNextPart(part, text, pos, separator); });
}

// Empty lines inside the text are kept, and a final line end adds no extra one: "a\n\nb\n" gives
// "a", "" and "b". A carriage return before the line end stays in its part.
void KRStringServer::splitMultiLine(KRArray<KRStringC>& out, const KRStringC& text) { splitParts(out, text, '\n', -1); }

void KRStringServer::splitMultiLine(KRArray<KRStringW>& out, const KRStringW& text) {
    splitParts(out, text, L'\n', -1);
}

void KRStringServer::splitCmdLineArgs(KRArray<KRStringC>& out, const KRStringC& line) { splitCmdLine(out, line); }

void KRStringServer::splitCmdLineArgs(KRArray<KRStringW>& out, const KRStringW& line) { splitCmdLine(out, line); }

// --- Quotes and spaces -------------------------------------------------------

bool KRStringServer::removeSurroundingQuotes(KRStringC& text, bool repeat, bool single, bool dbl) {
    return removeQuotes(text, repeat, single, dbl);
}

bool KRStringServer::removeSurroundingQuotes(KRStringW& text, bool repeat, bool single, bool dbl) {
    return removeQuotes(text, repeat, single, dbl);
}

bool KRStringServer::removeSurroundingSpaces(KRStringC& text) { return removeSpaces(text); }

bool KRStringServer::removeSurroundingSpaces(KRStringW& text) { return removeSpaces(text); }

bool KRStringServer::makeWithDoubleQuotes(KRStringC& text, bool convertSingle) {
    return makeWithQuotes(text, '"', '\'', convertSingle);
}

bool KRStringServer::makeWithDoubleQuotes(KRStringW& text, bool convertSingle) {
    return makeWithQuotes(text, '"', '\'', convertSingle);
}

bool KRStringServer::makeWithSingleQuotes(KRStringC& text, bool convertDouble) {
    return makeWithQuotes(text, '\'', '"', convertDouble);
}

bool KRStringServer::makeWithSingleQuotes(KRStringW& text, bool convertDouble) {
    return makeWithQuotes(text, '\'', '"', convertDouble);
}

// --- Common prefix and suffix --------------------------------------------------

int KRStringServer::computeBiggestCommonPrefix(const KRArray<KRStringC>& texts) { return commonPrefix(texts); }

int KRStringServer::computeBiggestCommonPrefix(const KRArray<KRStringW>& texts) { return commonPrefix(texts); }

int KRStringServer::computeBiggestCommonSuffix(const KRArray<KRStringC>& texts) { return commonSuffix(texts); }

int KRStringServer::computeBiggestCommonSuffix(const KRArray<KRStringW>& texts) { return commonSuffix(texts); }

// --- Number suffixes -----------------------------------------------------------

bool KRStringServer::extractNumberSuffix(const KRStringC& text, KRStringC& digits, int* value) {
    return extractSuffix(text, digits, value);
}

bool KRStringServer::extractNumberSuffix(const KRStringW& text, KRStringW& digits, int* value) {
    return extractSuffix(text, digits, value);
}

bool KRStringServer::replaceOrAddNumberSuffix(KRStringC& text, const KRStringC& suffix) {
    bool isInt = false;
    // Only the flag matters. toInt ignores what follows the number, so "7b" counts as an integer
    // suffix, while a number beyond 32 bits does not and is appended after the existing digits.
    suffix.toInt(&isInt, 10);
    return replaceOrAddSuffix(text, suffix, isInt);
}

bool KRStringServer::replaceOrAddNumberSuffix(KRStringW& text, const KRStringW& suffix) {
    bool isInt = false;
    // Goes through bytes so that the wide form judges a suffix by the same parsing rules.
    toAscii(suffix).toInt(&isInt, 10);
    return replaceOrAddSuffix(text, suffix, isInt);
}

void KRStringServer::incrementSuffix(KRStringC& text, int increment, int first) {
    const size_t start = digitSuffixStart(text);
    // Without a number to raise, first is appended unchanged and increment is not used: "shot"
    // with first 1 becomes "shot1".
    if (start == text.size()) {
        text.append(std::to_string(first));
        return;
    }
    // Added in 64 bits, so 2147483647 plus 1 gives 2147483648 instead of overflowing an int. The
    // digits are written afresh without padding: "shot009" plus 1 becomes "shot10".
    const long long next = static_cast<long long>(digitsValue(text, start)) + increment;
    text.erase(start);
    text.append(std::to_string(next));
}

void KRStringServer::incrementSuffix(KRStringW& text, int increment, int first) {
    KRStringC bytes = toAscii(text);
    // The byte form does the counting, so both string kinds number alike.
    incrementSuffix(bytes, increment, first);
    text = fromNonUnicode(bytes);
}

// --- Vector texts ----------------------------------------------------------------

const KRStringC& KRStringServer::asStrFloatFormat() { return m_asStrFormat; }

bool KRStringServer::setAsStrFloatFormat(const KRStringC& format) {
    // A refused format leaves the current one in place.
    if (!isSafeFloatFormat(format)) {
        return false;
    }
    m_asStrFormat = format;
    return true;
}

bool KRStringServer::isFloatFormat(const KRStringC& format) { return isSafeFloatFormat(format); }

KRStringC KRStringServer::formatComponents(const double* values, int count, const KRStringC& format) {
    // The format comes from the caller and becomes part of a printf pattern, so it is checked here
    // again; one that fails is replaced by "%f".
    const KRStringC element = isSafeFloatFormat(format) ? format : KRStringC("%f");
    // Any count other than 3 prints two components, so values must hold at least two.
    if (count == 3) {
        // The element format is repeated once per component, and each copy reads one double. For
        // two values, "%.2f" builds "(%.2f, %.2f)", so 1 and 2.5 print as "(1.00, 2.50)".
        const KRStringC pattern = "(" + element + ", " + element + ", " + element + ")";
        return KRStringC::SPrintf(pattern.c_str(), values[0], values[1], values[2]);
    }
    const KRStringC pattern = "(" + element + ", " + element + ")";
    return KRStringC::SPrintf(pattern.c_str(), values[0], values[1]);
}

KRStringC KRStringServer::formatIntPair(int x, int y) { return KRStringC::SPrintf("(%d, %d)", x, y); }

// --- Result codes ------------------------------------------------------------------

KRStringC KRStringServer::retCodeAsString(int code) {
    // Takes a plain int, so a number that matches no enumerator can be passed and gets the default
    // text.
    switch (code) {
        case RC_OK:
            return "RC_OK";
        case RC_FAILED:
            return "RC_FAILED";
        case RC_BAD_INPUT:
            return "RC_BAD_INPUT";
        case RC_ABORTED:
            return "RC_ABORTED";
        case RC_FILE_ACCESS_ERROR:
            return "RC_FILE_ACCESS_ERROR";
        case RC_FILE_CONTENT_ERROR:
            return "RC_FILE_CONTENT_ERROR";
        case RC_FILE_DO_NOT_EXIST:
            return "RC_FILE_DO_NOT_EXIST";
        default:
            return "UNKNOWN RET CODE";
    }
}
