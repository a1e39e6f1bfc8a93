/*
 * Turns UTF-8 bytes into wide text and back, and gives the wide string its formatting, marker
 * substitution, searching, comparing, case mapping and number parsing. Bytes enter through the
 * constructors, fromUtf8 and the printf family, which all pass through KRStringWCodec; number
 * parsing goes the other way, encoding to UTF-8 and letting KRStringC parse. Outside the desktop
 * build the codec is implemented here by decodeUtf8 and encodeUtf8, which replace malformed input
 * with U+FFFD instead of reporting an error. Searching and replacing are handed to
 * KRBasicStringOps with the wide base string as the type.
 */
#include "framework/core/KRStringW.h"

#include "framework/core/KRBasicStringOps.h"
#include "framework/core/KRStringWCodec.h"

#include <cctype>
#include <climits>

// Built before every ordinary static object of the program (priority 101 runs
// first), so other units' static initialisers may already return it.
__attribute__((init_priority(101))) const KRStringW KRStringW::s_emptyString;

namespace {

// Through unsigned so that the test is the same for a signed 32-bit and an
// unsigned 16-bit element.
bool isLatin1(KRWChar c) { return static_cast<unsigned long>(c) < 256; }

// The Latin-1 test must come first, because toupper is defined only for EOF and values that fit an
// unsigned char. Elements from 256 up are returned unchanged. The result for the others follows
// the process's C locale; in the "C" locale just a to z change.
KRWChar mapUpper(KRWChar c) { return isLatin1(c) ? static_cast<KRWChar>(toupper(static_cast<int>(c))) : c; }

KRWChar mapLower(KRWChar c) { return isLatin1(c) ? static_cast<KRWChar>(tolower(static_cast<int>(c))) : c; }

#if !LOFTAN_DESKTOP
// Both pointers must have n readable elements, so callers check the sizes first. Case is folded
// one element at a time, so a pair that differs in length when folded never matches. With n of 0
// the answer is true.
bool elementsEqual(const KRWChar* a, const KRWChar* b, size_t n, bool caseSensitive) {
    for (size_t i = 0; i < n; ++i) {
        KRWChar x = caseSensitive ? a[i] : mapLower(a[i]);
        KRWChar y = caseSensitive ? b[i] : mapLower(b[i]);
        if (x != y) {
            return false;
        }
    }
    return true;
}
#endif

// The first differing element decides and gives -1 or 1. If one text is a prefix of the other, the
// answer is the size difference: "abc" against "abcde" gives 3 - 5 = -2. Callers should therefore
// rely on the sign, not on the exact value.
int compareElements(const KRWideString& a, const KRWideString& b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    // The subtraction is done in signed 64 bits because unsigned sizes would wrap when a is
    // shorter. Clamping then keeps the sign correct when the difference does not fit an int.
    long long diff = static_cast<long long>(a.size()) - static_cast<long long>(b.size());
    if (diff > INT_MAX) {
        return INT_MAX;
    }
    if (diff < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(diff);
}

// Going through signed char gives the same result whether plain char is signed or not. ASCII keeps
// its value; a byte of 0x80 or more is sign-extended, so with 32-bit elements 0xE9 becomes -23,
// not 233.
KRWChar widen(char c) { return static_cast<KRWChar>(static_cast<signed char>(c)); }

// A place marker "%N" (N in 1..99, one or two digits) at `pos`: its number
// and length, or 0.
int markerAt(const KRWideString& s, size_t pos, size_t& length) {
    // Length is written only when a digit follows the '%', so a caller may use it only with a
    // number above 0. "%0" and "%00" also return 0 and so count as ordinary text.
    if (s[pos] != L'%' || pos + 1 >= s.size() || s[pos + 1] < L'0' || s[pos + 1] > L'9') {
        return 0;
    }
    int number = s[pos + 1] - L'0';
    length = 2;
    // At most two digits are taken: "%123" is marker 12 followed by the text "3", and "%05" is
    // marker 5 with length 3.
    if (pos + 2 < s.size() && s[pos + 2] >= L'0' && s[pos + 2] <= L'9') {
        number = number * 10 + (s[pos + 2] - L'0');
        length = 3;
    }
    return number;
}

// Works in two passes, first collecting the marker numbers in use, then building the result.
// Inserted text goes straight to the result and is not scanned, so a "%1" inside an argument stays
// as it is within one call.
KRStringW substitute(const KRStringW& s, const KRStringW* const* args, int argCount) {
    bool present[100] = {};
    for (size_t pos = 0; pos < s.size(); ++pos) {
        size_t length = 0;
        // Positions without a marker set entry 0, which the later loops ignore. Two digits cap the
        // index at 99, the last entry of the array.
        present[markerAt(s, pos, length)] = true;
    }
    // Marker number -> argument, for the argCount lowest numbers present.
    const KRStringW* forNumber[100] = {};
    // Arguments go to the numbers in ascending order, not by their value: in "%7 of %3" with
    // arguments A and B, 3 gets A and 7 gets B, giving "B of A". A number that occurs twice uses
    // one argument, and surplus arguments are ignored.
    int next = 0;
    for (int number = 1; number < 100 && next < argCount; ++number) {
        if (present[number]) {
            forNumber[number] = args[next++];
        }
    }
    KRStringW result;
    result.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        size_t length = 0;
        int number = markerAt(s, pos, length);
        // A marker without an argument is copied element by element, so it survives for a later
        // arg call: "%1-%2" with the single argument A becomes "A-%2".
        if (number > 0 && forNumber[number]) {
            result.append(*forNumber[number]);
            pos += length;
        } else {
            result.push_back(s[pos]);
            ++pos;
        }
    }
    return result;
}

}  // namespace

#if !LOFTAN_DESKTOP

namespace {

// U+FFFD, the Unicode replacement character, written for malformed bytes when decoding and for
// unencodable elements when encoding.
constexpr wchar_t kReplacementChar = 0xFFFD;

// The range the second byte of a sequence must lie in, given its lead byte
// (the ranges that exclude overlong forms, surrogates and values above
// U+10FFFF); the later continuation bytes are always 0x80..0xBF.
struct LeadInfo {
    int length;  // 0: the byte cannot start a sequence
    unsigned char secondLow;
    unsigned char secondHigh;
};

// Bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall through to length 0. The test for 0xED must stay ahead
// of the range 0xE1 to 0xEF, which contains it; otherwise encoded surrogates would be accepted.
LeadInfo leadInfo(unsigned char b) {
    if (b < 0x80) {
        return {1, 0, 0};
    }
    if (b >= 0xC2 && b <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (b == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (b == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (b >= 0xE1 && b <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (b == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (b >= 0xF1 && b <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    if (b == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

// Reads exactly size bytes, so zero bytes become elements instead of ending the text. Reserving
// size elements is enough, since no byte yields more than one.
void decodeUtf8(const char* bytes, size_t size, KRWideString& out) {
    out.clear();
    out.reserve(size);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < size) {
        unsigned char lead = in[i];
        LeadInfo info = leadInfo(lead);
        if (info.length == 1) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        if (info.length == 0) {
            out.push_back(kReplacementChar);
            ++i;
            continue;
        }
        // Indexed by sequence length: the mask strips the length bits from the lead byte, leaving
        // 5, 4 or 3 bits of payload.
        static const unsigned char kLeadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
        unsigned int value = lead & kLeadMask[info.length];
        size_t next = i + 1;
        int taken = 1;
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC, the euro sign.
        while (taken < info.length && next < size) {
            unsigned char b = in[next];
            unsigned char low = taken == 1 ? info.secondLow : 0x80;
            unsigned char high = taken == 1 ? info.secondHigh : 0xBF;
            // The offending byte is not consumed, so the outer loop looks at it again as a
            // possible lead byte. E2 41 thus gives U+FFFD followed by 'A', and the 'A' is not
            // lost.
            if (b < low || b > high) {
                break;
            }
            value = (value << 6) | (b & 0x3F);
            ++next;
            ++taken;
        }
        if (taken == info.length) {
            out.push_back(static_cast<wchar_t>(value));
        } else if (next >= size) {
            // A sequence cut short by the end of the input is dropped.
            return;
        } else {
            out.push_back(kReplacementChar);
        }
        // next is at least i + 1 here, so the loop advances even when the second byte was
        // rejected.
        i = next;
    }
}

// Accepts the Unicode scalar values: 0 to 0x10FFFF without the surrogates. The lower bound matters
// because wchar_t may be signed.
bool hasUtf8Form(wchar_t v) { return v >= 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// Replaces the content of out. The reservation is a minimum, as an element takes one to four
// bytes. An element without a UTF-8 form is written as U+FFFD, that is EF BF BD, so encoding and
// decoding again does not restore it.
void encodeUtf8(const KRWideString& in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (wchar_t element : in) {
        unsigned int v = static_cast<unsigned int>(hasUtf8Form(element) ? element : kReplacementChar);
        if (v < 0x80) {
            out.push_back(static_cast<char>(v));
        } else if (v < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (v >> 6)));
            out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
        } else if (v < 0x10000) {
            // Splits 16 bits into 4, 6 and 6: 0x20AC gives E2, 82, AC.
            out.push_back(static_cast<char>(0xE0 | (v >> 12)));
            out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (v >> 18)));
            out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
        }
    }
}

}  // namespace

void KRStringWCodec::decode(const char* bytes, size_t size, KRWideString& out) { decodeUtf8(bytes, size, out); }

// Passes the stored size, so text after an embedded zero byte is decoded too.
void KRStringWCodec::decodeText(const KRStringC& text, KRWideString& out) { decodeUtf8(text.data(), text.size(), out); }

void KRStringWCodec::encode(const KRWideString& text, std::string& out) { encodeUtf8(text, out); }

void KRStringW::convertTo(KRStringC& out) const { encodeUtf8(*this, out); }

// Copies elements one for one without validation, so surrogates or out-of-range values pass
// through unchanged.
std::u32string KRStringW::toCodePoints() const { return std::u32string(begin(), end()); }

KRStringW KRStringW::fromCodePoints(const std::u32string& codePoints) {
    return KRStringW(KRWideString(codePoints.begin(), codePoints.end()));
}

#endif  // !LOFTAN_DESKTOP

KRStringW::KRStringW(const char* text) {
    if (text) {
        KRStringWCodec::decode(text, std::char_traits<char>::length(text), *this);
    }
}

// The text needs no terminator but must have length readable bytes. Null, or a length of zero or
// less, leaves the string empty.
KRStringW::KRStringW(const char* text, int length) {
    if (text && length > 0) {
        KRStringWCodec::decode(text, static_cast<size_t>(length), *this);
    }
}

KRStringW::KRStringW(const KRStringC& text) { KRStringWCodec::decodeText(text, *this); }

void KRStringW::fromUtf8(KRStringW& out, const KRStringC& in) { KRStringWCodec::decodeText(in, out); }

void KRStringW::fromUtf8(const KRStringC& in) { fromUtf8(*this, in); }

void KRStringW::convertFrom(const KRStringC& in) { fromUtf8(*this, in); }

void KRStringW::toUtf8(KRStringC& out, const KRStringW& in) { KRStringWCodec::encode(in, out); }

KRStringC KRStringW::toUtf8() const {
    KRStringC out;
    KRStringWCodec::encode(*this, out);
    return out;
}

KRStringC KRStringW::getAsStringC() const { return toUtf8(); }

KRStringW KRStringW::operator+(const KRStringW& other) const {
    KRStringW result;
    result.reserve(size() + other.size());
    result.append(*this).append(other);
    return result;
}

// Taken by value so that a temporary standard string argument does not make the
// standard operator+ an equal candidate.
KRStringW KRStringW::operator+(KRWideString other) const {
    // The left text is inserted into the by-value copy, whose buffer is then moved into the
    // result, so neither operand is changed.
    other.insert(0, *this);
    return KRStringW(std::move(other));
}

KRStringW KRStringW::operator+(const KRWChar* other) const { return *this + KRStringW(other); }

KRStringW KRStringW::operator+(KRWChar c) const {
    KRStringW result(*this);
    result.push_back(c);
    return result;
}

KRStringW operator+(const KRWChar* left, const KRStringW& right) { return KRStringW(left) + right; }

void KRStringW::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printf_(format, args);
    va_end(args);
}

// Formatting completes in a separate 8-bit string before this one is overwritten. The formatted
// bytes are then read as UTF-8, so %s arguments must be UTF-8 as well.
void KRStringW::printf_(const char* format, va_list args) { fromUtf8(*this, KRStringC::SPrintf_(format, args)); }

KRStringW KRStringW::SPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is held in a local so that va_end runs before the return.
    KRStringW text = SPrintf_(format, args);
    va_end(args);
    return text;
}

KRStringW KRStringW::SPrintf_(const char* format, va_list args) { return KRStringW(KRStringC::SPrintf_(format, args)); }

KRStringW KRStringW::intStr(int value) { return SPrintf("%d", value); }

KRStringW KRStringW::doubleStr(double value) { return SPrintf("%f", value); }

// The overloads differ in argument count only. The pointer array borrows the arguments for the
// duration of the call. Filling two markers with two chained calls can differ from one call with
// two arguments, because the second call also sees markers brought in by the first argument.
KRStringW KRStringW::arg(const KRStringW& a1) const {
    const KRStringW* args[] = {&a1};
    return substitute(*this, args, 1);
}

KRStringW KRStringW::arg(const KRStringW& a1, const KRStringW& a2) const {
    const KRStringW* args[] = {&a1, &a2};
    return substitute(*this, args, 2);
}

KRStringW KRStringW::arg(const KRStringW& a1, const KRStringW& a2, const KRStringW& a3) const {
    const KRStringW* args[] = {&a1, &a2, &a3};
    return substitute(*this, args, 3);
}

KRStringW KRStringW::arg(const KRStringW& a1, const KRStringW& a2, const KRStringW& a3, const KRStringW& a4) const {
    const KRStringW* args[] = {&a1, &a2, &a3, &a4};
    return substitute(*this, args, 4);
}

KRStringW KRStringW::arg(const KRStringW& a1, const KRStringW& a2, const KRStringW& a3, const KRStringW& a4,
                         const KRStringW& a5) const {
    const KRStringW* args[] = {&a1, &a2, &a3, &a4, &a5};
    return substitute(*this, args, 5);
}

// The unnamed bool has no effect in this and the next two searches.
int KRStringW::findFirstOf(char a, char b, int start, bool) const {
    return KRBasicStringOps::findFirstOf<KRWideString>(*this, widen(a), widen(b), start);
}

int KRStringW::findLastOf(char a, char b, int start, bool) const {
    return KRBasicStringOps::findLastOf<KRWideString>(*this, widen(a), widen(b), start);
}

int KRStringW::findLast(char c, int start, bool) const {
    // A negative start searches from the end; otherwise start is the last position at which a
    // match may lie.
    size_t from = start < 0 ? npos : static_cast<size_t>(start);
    return KRBasicStringOps::toPosition<KRWideString>(rfind(widen(c), from));
}

#if !LOFTAN_DESKTOP

// The size check keeps elementsEqual within both buffers. An empty prefix matches any text.
bool KRStringW::startsWith(const KRStringW& prefix, bool caseSensitive) const {
    if (size() < prefix.size()) {
        return false;
    }
    return elementsEqual(data(), prefix.data(), prefix.size(), caseSensitive);
}

bool KRStringW::endsWith(const KRStringW& suffix, bool caseSensitive) const {
    if (size() < suffix.size()) {
        return false;
    }
    // Compares the last suffix.size() elements; the check above keeps the start pointer from
    // falling before the data.
    return elementsEqual(data() + size() - suffix.size(), suffix.data(), suffix.size(), caseSensitive);
}

#endif  // !LOFTAN_DESKTOP

int KRStringW::compare(const KRStringW& other) const { return compareElements(*this, other); }

// Compares uppercased copies, so '_' (0x5F) sorts after letters here, whereas lowercasing would
// put it before them. Characters above Latin-1 still compare by case.
int KRStringW::compareNoCase(const KRStringW& other) const {
    return compareElements(toUpperCopy(), other.toUpperCopy());
}

// Changes the string in place and returns it for chaining; the size stays the same because
// elements map one to one.
KRStringW& KRStringW::toUpper() {
    for (KRWChar& c : *this) {
        c = mapUpper(c);
    }
    return *this;
}

KRStringW& KRStringW::toLower() {
    for (KRWChar& c : *this) {
        c = mapLower(c);
    }
    return *this;
}

KRStringW KRStringW::toUpperCopy() const {
    KRStringW copy(*this);
    return copy.toUpper();
}

KRStringW KRStringW::toLowerCopy() const {
    KRStringW copy(*this);
    return copy.toLower();
}

#if !LOFTAN_DESKTOP

float KRStringW::toFloat(bool* ok) const { return toUtf8().toFloat(ok); }

#endif  // !LOFTAN_DESKTOP

bool KRStringW::toFloat(float& value) const {
    bool ok = false;
    // Parsing into a local first leaves value untouched on failure, so a caller can preset a
    // default.
    const float parsed = toFloat(&ok);
    if (ok) {
        value = parsed;
    }
    return ok;
}

double KRStringW::toDouble(bool* ok) const { return toUtf8().toDouble(ok); }

bool KRStringW::toDouble(double& value) const { return toUtf8().toDouble(value); }

#if !LOFTAN_DESKTOP

// Encodes to UTF-8 and leaves the base and ok handling to KRStringC, so both string classes accept
// the same numbers here.
int KRStringW::toInt(bool* ok, int base) const { return toUtf8().toInt(ok, base); }

#endif  // !LOFTAN_DESKTOP

bool KRStringW::toInt(int& value, int base) const {
    bool ok = false;
    // As with toFloat, value is written only after a successful parse.
    const int parsed = toInt(&ok, base);
    if (ok) {
        value = parsed;
    }
    return ok;
}

long long KRStringW::toLong(bool* ok, int base) const { return toUtf8().toLong(ok, base); }

void KRStringW::replace(const KRStringW& what, const KRStringW& with) {
    KRBasicStringOps::replaceAll<KRWideString>(*this, what, with);
}

// Wraps the element in a one-element string to reuse the text replacement, since with may have any
// length. The element-for-element overload below keeps the size unchanged.
void KRStringW::replace(const KRWChar& c, const KRStringW& with) { replace(KRStringW(1, c), with); }

void KRStringW::replace(const KRWChar& a, const KRWChar& b) {
    KRBasicStringOps::replaceElement<KRWideString>(*this, a, b);
}

// A pos equal to size() is valid and appends. A negative or larger pos returns false and changes
// nothing, where the standard insert would throw for a position past the end.
bool KRStringW::insert(int pos, const KRStringW& text) {
    if (pos < 0 || static_cast<size_t>(pos) > size()) {
        return false;
    }
    // The qualified name selects the base string's insert instead of this method.
    KRWideString::insert(static_cast<size_t>(pos), text);
    return true;
}

void KRStringW::appendPattern(int count, const KRStringW& pattern) {
    KRBasicStringOps::appendPattern<KRWideString>(*this, count, pattern);
}
