/*
 * Turns number text into floats and ints and back, trying exact arithmetic before the standard
 * library's converters. Reading gathers up to 19 significant digits into a 64-bit integer with a
 * decimal exponent, from which assemble builds the float. Printing splits the float into mantissa
 * and binary exponent, rounds it to decimal digits in 128-bit integers and lays these out as fixed
 * or scientific text. The fast formatters return false before they write anything, so the fallback
 * can start afresh at the beginning of the buffer.
 */
#include "framework3d/io/KRObjNumberServer.h"

#include "framework/core/KRUInt128.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using u128 = KRUInt128;

// The table ends at 1e22, the last power of ten a double holds exactly (5^22 is below 2^53); a
// longer table would bring rounded factors into the fast path of assemble.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Likewise 1e10 is the last power exact in a float: 5^10 = 9765625 is below 2^24, 5^11 is not.
constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int kMaxFastSignificant = 17;
constexpr int kMaxFastFixedPrecision = 9;
// With 20 decimals the longest fixed text is a sign, 39 integer digits, the point and 20 decimals:
// 61 characters, within the 64 of s_maxNumberChars.
constexpr int kMaxPrecision = 20;

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// n must not exceed 38, as 10^39 no longer fits 128 bits; the callers limit it.
u128 pow10u(int n) {
    u128 v = 1;
    for (int i = 0; i < n; ++i) {
        v *= 10;
    }
    return v;
}

float withSign(float magnitude, bool negative) { return negative ? -magnitude : magnitude; }

// The float nearest d: from the largest float plus half its spacing on,
// infinity.
float toFloat(double d, bool negative) {
    if (d >= 0x1.ffffffp127) {
        return withSign(std::numeric_limits<float>::infinity(), negative);
    }
    return withSign(static_cast<float>(d), negative);
}

bool startsWithWord(const char* p, const char* end, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if ((p[i] | 0x20) != word[i]) {
            return false;
        }
    }
    return true;
}

const char* parseWord(const char* p, const char* end, bool negative, float& value) {
    if (startsWithWord(p, end, "nan")) {
        value = withSign(std::numeric_limits<float>::quiet_NaN(), negative);
        return p + 3;
    }
    // The long word is tried before "inf", which would otherwise match first and leave "inity"
    // unread.
    if (startsWithWord(p, end, "infinity")) {
        value = withSign(std::numeric_limits<float>::infinity(), negative);
        return p + 8;
    }
    if (startsWithWord(p, end, "inf")) {
        value = withSign(std::numeric_limits<float>::infinity(), negative);
        return p + 3;
    }
    return nullptr;
}

// value = mantissa * 10^exponent, correctly rounded where the fast paths
// allow it; otherwise the exact text goes to from_chars.
float assemble(std::uint64_t mantissa, int exponent, bool exact, bool negative, const char* digits, const char* end) {
    if (mantissa == 0) {
        return withSign(0.0f, negative);
    }
    // Mantissa and power of ten are both exact floats here, so the one division or multiplication
    // is the only rounding. "0.15" arrives as 15 and -2 and becomes 15 / 100; multiplying by 0.01
    // would bring in a second rounding, as 0.01 has no exact float.
    if (exact && mantissa <= (1u << 24) && exponent >= -10 && exponent <= 10) {
        const float f = static_cast<float>(mantissa);
        return withSign(exponent < 0 ? f / kPow10f[-exponent] : f * kPow10f[exponent], negative);
    }
    if (exact && mantissa <= (std::uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
        const double d = static_cast<double>(mantissa);
        return toFloat(exponent < 0 ? d / kPow10[-exponent] : d * kPow10[exponent], negative);
    }
    double d = 0.0;
    const std::from_chars_result r = std::from_chars(digits, end, d);
    // from_chars leaves d unchanged when the value is out of range, so the side is taken from the
    // exponent: "1e400" becomes infinity, "1e-400" zero.
    if (r.ec == std::errc::result_out_of_range) {
        d = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return toFloat(d, negative);
}

// A float as mantissa * 2^exponent; false for infinities and NaN.
bool decompose(float value, std::uint32_t& mantissa, int& exponent, bool& negative) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    negative = (bits >> 31) != 0;
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    if (biased == 0xFF) {
        return false;
    }
    // Normal numbers get back their hidden leading bit; subnormal ones have none and share the
    // exponent -149. So 1.0f gives mantissa 2^23 and exponent -23.
    mantissa = biased == 0 ? fraction : (fraction | 0x800000);
    exponent = biased == 0 ? -149 : biased - 150;
    return true;
}

// num / 2^shift rounded to nearest, ties to even.
u128 shiftRounded(u128 num, int shift) {
    if (shift <= 0) {
        return num;
    }
    // The callers keep num below 2^127, so the quotient is less than a half and rounds to 0.
    if (shift >= 128) {
        return 0;
    }
    const u128 q = num >> shift;
    const u128 r = num - (q << shift);
    const u128 half = u128(1) << (shift - 1);
    // A tie goes to the even neighbour: 5 / 2 gives 2, 7 / 2 gives 4.
    return (r > half || (r == half && (q & 1))) ? q + 1 : q;
}

// num / den rounded to nearest, ties to even.
u128 divideRounded(u128 num, u128 den) {
    const u128 q = num / den;
    const u128 r = num % den;
    const u128 twice = r * 2;
    return (twice > den || (twice == den && (q & 1))) ? q + 1 : q;
}

// True when value * 2^shift stays below 2^127, which also leaves divideRounded room to double a
// remainder.
bool fitsShift(u128 value, int shift) { return shift < 128 && (value >> (127 - shift)) == 0; }

// mantissa * 2^exponent * 10^k rounded to an integer; false when the exact
// computation does not fit 128 bits.
bool scaledRounded(std::uint32_t mantissa, int exponent, int k, u128& out) {
    if (k >= 0) {
        // The largest case, a 24-bit mantissa times 10^31, is about 1.68e38 and stays under 2^127
        // (about 1.70e38); 10^32 would not fit.
        if (k > 31) {
            return false;
        }
        const u128 num = u128(mantissa) * pow10u(k);
        if (exponent >= 0) {
            if (!fitsShift(num, exponent)) {
                return false;
            }
            out = num << exponent;
            return true;
        }
        out = shiftRounded(num, -exponent);
        return true;
    }
    if (-k > 38) {
        return false;
    }
    u128 den = pow10u(-k);
    u128 num = mantissa;
    if (exponent >= 0) {
        if (!fitsShift(num, exponent)) {
            return false;
        }
        num <<= exponent;
    } else {
        if (!fitsShift(den, -exponent)) {
            return false;
        }
        den <<= -exponent;
    }
    out = divideRounded(num, den);
    return true;
}

// The value rounded to `significant` digits: digits in [10^(s-1), 10^s) and
// the decimal exponent of the first digit. False when the fast path cannot
// compute it exactly (the caller then falls back).
bool roundSignificant(std::uint32_t mantissa, int exponent, int significant, std::uint64_t& digits, int& exp10) {
    // Only an estimate: the sum can land just under a whole number at a power of ten, and the loop
    // corrects it. The mantissa must not be zero; formatFloat deals with zero before coming here.
    exp10 = static_cast<int>(std::floor(std::log10(static_cast<double>(mantissa)) + exponent * 0.30102999566398120));
    const u128 low = pow10u(significant - 1);
    const u128 high = low * 10;
    for (int attempt = 0; attempt < 3; ++attempt) {
        u128 scaled = 0;
        if (!scaledRounded(mantissa, exponent, significant - 1 - exp10, scaled)) {
            return false;
        }
        if (scaled < low) {
            --exp10;
        } else if (scaled >= high) {
            // Also reached when rounding carries into a new digit: 9.96875 to two digits scales to
            // 99.6875 and rounds to 100, so the exponent becomes 1 and the next pass gives the
            // digits 10.
            ++exp10;
        } else {
            digits = static_cast<std::uint64_t>(scaled);
            return true;
        }
    }
    return false;
}

// Fills exactly width characters from the right, with leading zeros: 5 in width 3 gives "005".
// Digits beyond width are lost, so width must cover the value.
char* writeDigits(char* out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

int digitCount(std::uint64_t value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

char* writeUnsigned(char* out, std::uint64_t value) { return writeDigits(out, value, digitCount(value)); }

char* writeExponent(char* out, int exp10, bool upper) {
    *out++ = upper ? 'E' : 'e';
    *out++ = exp10 < 0 ? '-' : '+';
    const int magnitude = exp10 < 0 ? -exp10 : exp10;
    return writeDigits(out, static_cast<std::uint64_t>(magnitude), magnitude < 10 ? 2 : digitCount(magnitude));
}

// Removes the trailing zeros of the fraction in [begin, end), and the point
// when nothing is left after it.
char* stripFraction(char* begin, char* end) {
    char* point = static_cast<char*>(std::memchr(begin, '.', static_cast<size_t>(end - begin)));
    if (!point) {
        return end;
    }
    while (end > point + 1 && end[-1] == '0') {
        --end;
    }
    return end == point + 1 ? point : end;
}

// digits (significant of them) as d.ddd, then the exponent.
char* writeScientific(char* out, std::uint64_t digits, int significant, int exp10, bool strip, bool upper) {
    char text[24];
    writeDigits(text, digits, significant);
    char* start = out;
    *out++ = text[0];
    if (significant > 1) {
        *out++ = '.';
        std::memcpy(out, text + 1, static_cast<size_t>(significant - 1));
        out += significant - 1;
    }
    if (strip) {
        out = stripFraction(start, out);
    }
    return writeExponent(out, exp10, upper);
}

// digits (significant of them, the first at 10^exp10) in fixed notation,
// trailing fraction zeros removed.
char* writeGeneralFixed(char* out, std::uint64_t digits, int significant, int exp10) {
    char text[24];
    writeDigits(text, digits, significant);
    char* start = out;
    // The caller guarantees exp10 < significant, so the integer part never needs more digits than
    // text holds. Digits 1500 with exp10 1 give "15.00", stripped to "15"; digits 15 with exp10 -3
    // give "0.0015".
    if (exp10 >= 0) {
        std::memcpy(out, text, static_cast<size_t>(exp10 + 1));
        out += exp10 + 1;
        if (significant > exp10 + 1) {
            *out++ = '.';
            std::memcpy(out, text + exp10 + 1, static_cast<size_t>(significant - exp10 - 1));
            out += significant - exp10 - 1;
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -exp10 - 1; ++i) {
            *out++ = '0';
        }
        std::memcpy(out, text, static_cast<size_t>(significant));
        out += significant;
    }
    return stripFraction(start, out);
}

// roundSignificant cannot take the logarithm of zero, so zero is laid out here, after formatFloat
// has written the sign. With precision 2 it is "0" for g, "0.00" for f and "0.00e+00" for e.
char* writeZero(char* out, char conversion, int precision) {
    *out++ = '0';
    if (conversion == 'g' || conversion == 'G' || precision == 0) {
        return (conversion == 'e' || conversion == 'E') ? writeExponent(out, 0, conversion == 'E') : out;
    }
    *out++ = '.';
    std::memset(out, '0', static_cast<size_t>(precision));
    out += precision;
    return (conversion == 'e' || conversion == 'E') ? writeExponent(out, 0, conversion == 'E') : out;
}

bool formatFixedFast(char*& out, std::uint32_t mantissa, int exponent, int precision) {
    if (precision > kMaxFastFixedPrecision) {
        return false;
    }
    u128 scaled = 0;
    if (exponent >= 0) {
        // With exponent 39 the shifted 24-bit mantissa still ends below 2^63, so the integer part
        // fits the 64-bit value writeUnsigned takes.
        if (exponent > 39) {
            return false;
        }
        scaled = (u128(mantissa) << exponent) * pow10u(precision);
    } else {
        // The value is rounded once, as a whole number of last-place units: 0.75 with one decimal
        // is 7.5, a tie that goes to 8, and 8 / 10 and 8 % 10 print "0.8".
        scaled = shiftRounded(u128(mantissa) * pow10u(precision), -exponent);
    }
    const u128 unit = pow10u(precision);
    out = writeUnsigned(out, static_cast<std::uint64_t>(scaled / unit));
    if (precision > 0) {
        *out++ = '.';
        out = writeDigits(out, static_cast<std::uint64_t>(scaled % unit), precision);
    }
    return true;
}

bool formatSignificantFast(char*& out, std::uint32_t mantissa, int exponent, char conversion, int precision) {
    const bool general = conversion == 'g' || conversion == 'G';
    // For g the precision counts significant digits, 0 meaning 1; for e it counts the digits after
    // the point, so one more is needed.
    const int significant = general ? (precision == 0 ? 1 : precision) : precision + 1;
    if (significant > kMaxFastSignificant) {
        return false;
    }
    std::uint64_t digits = 0;
    int exp10 = 0;
    if (!roundSignificant(mantissa, exponent, significant, digits, exp10)) {
        return false;
    }
    const bool upper = conversion == 'G' || conversion == 'E';
    // The choice uses the exponent after rounding, as printf does: 999999.5 with precision 6
    // rounds to 1000000, its exponent 6 is not below 6, and the text is "1e+06".
    if (general && exp10 >= -4 && exp10 < significant) {
        out = writeGeneralFixed(out, digits, significant, exp10);
    } else {
        out = writeScientific(out, digits, significant, exp10, general, upper);
    }
    return true;
}

char* formatFallback(char* out, float value, char conversion, int precision) {
    const std::chars_format format = (conversion == 'f')                        ? std::chars_format::fixed
                                     : (conversion == 'e' || conversion == 'E') ? std::chars_format::scientific
                                                                                : std::chars_format::general;
    char* start = out;
    const std::to_chars_result r =
        std::to_chars(out, out + KRObjNumberServer::s_maxNumberChars, value, format, precision);
    if (r.ec != std::errc()) {
        *start = '0';
        return start + 1;
    }
    if (conversion == 'G' || conversion == 'E') {
        for (char* p = start; p != r.ptr; ++p) {
            if (*p >= 'a' && *p <= 'z') {
                *p = static_cast<char>(*p - 'a' + 'A');
            }
        }
    }
    return r.ptr;
}

}  // namespace

const char* KRObjNumberServer::parseFloat(const char* p, const char* end, float& value) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    bool anyDigit = false;
    bool exact = true;
    for (; p < end && isDigit(*p); ++p) {
        anyDigit = true;
        // Nineteen digits always fit 64 bits, and leading zeros use up none of them because
        // significant stays 0. Past that, a dropped integer digit raises the exponent instead, and
        // a dropped non-zero digit clears exact, which sends assemble to from_chars.
        if (significant < 19) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            significant += mantissa != 0 ? 1 : 0;
        } else {
            ++exponent;
            exact = exact && *p == '0';
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p) {
            anyDigit = true;
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
                significant += mantissa != 0 ? 1 : 0;
                --exponent;
            } else {
                exact = exact && *p == '0';
            }
        }
    }
    if (!anyDigit) {
        return parseWord(digits, end, negative, value);
    }
    // The exponent is taken only when at least one digit follows; for "1e" or "2e+" the number
    // ends before the e.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) {
            negativeExponent = *q == '-';
            ++q;
        }
        if (q < end && isDigit(*q)) {
            int e = 0;
            for (; q < end && isDigit(*q); ++q) {
                // Once e reaches 100000 further digits are consumed but no longer added, which
                // keeps it from overflowing an int.
                e = e < 100000 ? e * 10 + (*q - '0') : e;
            }
            exponent += negativeExponent ? -e : e;
            p = q;
        }
    }
    value = assemble(mantissa, exponent, exact, negative, digits, p);
    return p;
}

const char* KRObjNumberServer::parseInt(const char* p, const char* end, int& value) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || !isDigit(*p)) {
        return nullptr;
    }
    long long v = 0;
    for (; p < end && isDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        // The bound admits 2147483648 so that the smallest int can be read with its minus sign;
        // without one, the check after the loop refuses it. Testing at each digit also keeps v
        // from overflowing.
        if (v > 2147483648LL) {
            return nullptr;
        }
    }
    v = negative ? -v : v;
    if (v > std::numeric_limits<int>::max()) {
        return nullptr;
    }
    value = static_cast<int>(v);
    return p;
}

char* KRObjNumberServer::formatFloat(char* out, float value, char conversion, int precision) {
    precision = precision < 0 ? 6 : (precision > kMaxPrecision ? kMaxPrecision : precision);
    std::uint32_t mantissa = 0;
    int exponent = 0;
    bool negative = false;
    if (!decompose(value, mantissa, exponent, negative)) {
        return formatFallback(out, value, conversion, precision);
    }
    char* start = out;
    if (negative) {
        *out++ = '-';
    }
    if (mantissa == 0) {
        return writeZero(out, conversion, precision);
    }
    const bool done = conversion == 'f' ? formatFixedFast(out, mantissa, exponent, precision)
                                        : formatSignificantFast(out, mantissa, exponent, conversion, precision);
    // The fallback restarts at start, since to_chars writes the minus sign itself and out may
    // already stand after one.
    return done ? out : formatFallback(start, value, conversion, precision);
}

char* KRObjNumberServer::formatShortestFloat(char* out, float value) {
    const std::to_chars_result r = std::to_chars(out, out + s_maxNumberChars, value);
    if (r.ec != std::errc()) {
        *out = '0';
        return out + 1;
    }
    return r.ptr;
}

char* KRObjNumberServer::formatInt(char* out, long long value) {
    if (value < 0) {
        *out++ = '-';
        // Negating as unsigned is defined even for the smallest long long, whose magnitude has no
        // signed form.
        return writeUnsigned(out, 0 - static_cast<std::uint64_t>(value));
    }
    return writeUnsigned(out, static_cast<std::uint64_t>(value));
}
