#pragma once

// The number reading and printing of the OBJ and MTL files: written by hand
// for speed (one pass over the characters, no allocation, no locale), with
// the "C" locale's rules whatever the process locale is.
//
// Reading works on a character range; a number ends at the first character
// that cannot continue it, and the caller decides whether that character may
// follow a number.
//
// Printing writes into a caller's buffer of at least s_maxNumberChars bytes
// and returns the position after the last character written. The float forms
// print exactly what the C library's printf prints for the float's value
// with the same conversion and precision ("%.9g", "%.9f"...); the common
// cases are computed with exact integer arithmetic, the others through
// std::to_chars, which has printf's rules without its locale.
class KRObjNumberServer {
public:
    KRObjNumberServer() = delete;

    static constexpr int s_maxNumberChars = 64;

    // A decimal number: optional sign, digits with an optional '.' (".5" and
    // "5." are numbers), optional exponent ('e' or 'E', optional sign,
    // digits); or the words nan, inf and infinity in any case, with an
    // optional sign. Values beyond the float range read as infinity, values
    // below its smallest as zero. Null when no number starts at p.
    static const char* parseFloat(const char* p, const char* end, float& value);
    // Optional sign and decimal digits; null when there is no digit or the
    // value leaves the range of a 32-bit int.
    static const char* parseInt(const char* p, const char* end, int& value);

    // "%.*<conversion>" of the value; conversion is one of g, G, e, E, f.
    static char* formatFloat(char* out, float value, char conversion, int precision);
    // The shortest text that reads back to the same float (std::to_chars
    // without precision: fixed or scientific, whichever is shorter).
    static char* formatShortestFloat(char* out, float value);
    // "%lld".
    static char* formatInt(char* out, long long value);
};
