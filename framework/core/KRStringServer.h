#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRRetCode.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <type_traits>
#include <utility>

namespace KRStringServerDetail {

template <typename V, typename = void>
struct HasZ : std::false_type {};
template <typename V>
struct HasZ<V, std::void_t<decltype(std::declval<const V&>().z)>> : std::true_type {};

template <typename V>
using XType = std::decay_t<decltype(std::declval<const V&>().x)>;

}  // namespace KRStringServerDetail

// Static text services on KRStringC and KRStringW that the string classes do
// not carry themselves. Every 8-bit/wide conversion is UTF-8, whatever the
// operation's name says, in the desktop build too (where wide text is UTF-16
// and 8-bit text is read only up to its first zero byte). Most operations come as an 8-bit and a wide twin that
// behave alike (bytes for one, 32-bit elements for the other).
//
// Positions are signed 32-bit; -1 means "no position" (for the part cursor:
// no further part). Operations that fill arrays append to them unless they say
// otherwise. Everything is reentrant; the one piece of shared state, the
// vector element format, is set before other threads read it.
class KRStringServer {
public:
    KRStringServer() = delete;

    // --- Conversions between 8-bit (UTF-8) and wide text -------------------

    // Decodes NUL-terminated UTF-8; null gives an empty string.
    static KRStringW fromNonUnicode(const char* text);
    static KRStringW fromNonUnicode(const KRStringC& text);
    // Encodes as UTF-8 (no narrowing to ASCII; KRStringW::convertTo); null
    // gives an empty string.
    static KRStringC toAscii(const wchar_t* text);
    static KRStringC toAscii(const KRStringW& text);
    // out gets in's size; element i is in[i] encoded as UTF-8 and decoded
    // again (so it holds what survives a round trip). out may be in.
    static void toAscii(KRArray<KRStringW>& out, const KRArray<KRStringW>& in);
    // out gets in's size; element i is in[i] decoded from UTF-8.
    static void toUnicode(KRArray<KRStringW>& out, const KRArray<KRStringC>& in);

    // --- Program arguments ----------------------------------------------------

    // out is replaced by exactly max(argc, 0) elements; element i is argv[i]
    // (decoded from UTF-8 for the wide array from char). A null argv or a null
    // entry gives empty strings.
    static void extractCmdLineArgs(KRArray<KRStringW>& out, int argc, char** argv);
    static void extractCmdLineArgs(KRArray<KRStringW>& out, int argc, wchar_t** argv);
    static void extractCmdLineArgs(KRArray<KRStringC>& out, int argc, char** argv);

    // --- Cutting and splitting ---------------------------------------------

    // part = the text from pos up to the next separator (possibly empty) and
    // pos = the position just past that separator. Without a further
    // separator, part = the rest of the text (empty when pos is at or past the
    // end) and pos = -1. Loop while pos != -1.
    // A negative pos on entry gives an empty part and pos -1; an empty
    // separator text finds no separator (the rest is the last part).
    static void extractNextPart(KRStringC& part, const KRStringC& text, int& pos, char separator);
    static void extractNextPart(KRStringC& part, const KRStringC& text, int& pos, const KRStringC& separator);
    static void extractNextPart(KRStringW& part, const KRStringW& text, int& pos, KRWChar separator);

    // Appends the parts of text between separators: inner and leading empty
    // parts are kept, an empty last part is dropped, an empty text gives no
    // part. With limit != -1, once out holds limit or more elements (counting
    // those it held before the call) one more part is appended and the rest of
    // the text is dropped. An empty separator text gives the whole text.
    static void splitParts(KRArray<KRStringC>& out, const KRStringC& text, char separator, int limit);
    static void splitParts(KRArray<KRStringC>& out, const KRStringC& text, const KRStringC& separator, int limit);
    static void splitParts(KRArray<KRStringW>& out, const KRStringW& text, KRWChar separator, int limit);
    // splitParts at '\n' with no limit; a '\r' before the newline stays.
    static void splitMultiLine(KRArray<KRStringC>& out, const KRStringC& text);
    static void splitMultiLine(KRArray<KRStringW>& out, const KRStringW& text);

    // Appends the words of a command line. Words are separated by runs of
    // spaces (' ' only) outside double quotes; the quotes stay in the words
    // (remove them with removeSurroundingQuotes); an unmatched double quote
    // keeps the rest of the line in one word. No empty word is produced.
    static void splitCmdLineArgs(KRArray<KRStringC>& out, const KRStringC& line);
    static void splitCmdLineArgs(KRArray<KRStringW>& out, const KRStringW& line);

    // --- Quotes and spaces (in place; the answer says what happened) -------

    // Removes one pair of surrounding quotes: double quotes when dbl is set
    // and the text starts with one (if it does not also end with one, false,
    // single quotes are not tried), else single quotes when single is set.
    // A text of one quote character becomes empty. With repeat, it goes on
    // removing pairs. True when a pair was removed.
    static bool removeSurroundingQuotes(KRStringC& text, bool repeat, bool single, bool dbl);
    static bool removeSurroundingQuotes(KRStringW& text, bool repeat, bool single, bool dbl);
    // Removes leading and trailing ' ' characters. A text made only of spaces
    // is left as it is. True when something was removed.
    static bool removeSurroundingSpaces(KRStringC& text);
    static bool removeSurroundingSpaces(KRStringW& text);
    // With convertSingle and a text between single quotes, those quotes are
    // removed first. Then, unless the text already stands between double
    // quotes (answer false), double quotes are put around it (answer true).
    // Nothing inside is escaped.
    static bool makeWithDoubleQuotes(KRStringC& text, bool convertSingle);
    static bool makeWithDoubleQuotes(KRStringW& text, bool convertSingle);
    // makeWithDoubleQuotes with the roles of the two quote characters swapped.
    static bool makeWithSingleQuotes(KRStringC& text, bool convertDouble);
    static bool makeWithSingleQuotes(KRStringW& text, bool convertDouble);

    // --- Common prefix and suffix --------------------------------------------

    // Length of the longest prefix (suffix) shared by all texts; an empty
    // array gives 0, one text gives its length.
    static int computeBiggestCommonPrefix(const KRArray<KRStringC>& texts);
    static int computeBiggestCommonPrefix(const KRArray<KRStringW>& texts);
    static int computeBiggestCommonSuffix(const KRArray<KRStringC>& texts);
    static int computeBiggestCommonSuffix(const KRArray<KRStringW>& texts);

    // --- Number suffixes of names (Box12) ----------------------------------

    // True when text ends with a decimal digit: digits = the whole trailing
    // run of '0'..'9' and, when value is not null, *value = its base-10 value
    // (0 when it does not fit an int). False and nothing written otherwise.
    static bool extractNumberSuffix(const KRStringC& text, KRStringC& digits, int* value);
    static bool extractNumberSuffix(const KRStringW& text, KRStringW& digits, int* value);
    // When text ends with digits and suffix parses as an int, the trailing
    // digits are removed; then suffix is appended. Always true.
    static bool replaceOrAddNumberSuffix(KRStringC& text, const KRStringC& suffix);
    static bool replaceOrAddNumberSuffix(KRStringW& text, const KRStringW& suffix);
    // Trailing digits of value n become n + increment, without leading zeros
    // (Box007 + 1 is Box8); a text without trailing digits gets first
    // appended. A run of digits too long for an int counts as 0. The sum is
    // computed in 64 bits, so it never wraps.
    static void incrementSuffix(KRStringC& text, int increment, int first);
    static void incrementSuffix(KRStringW& text, int increment, int first);

    // --- Vector texts ----------------------------------------------------------
    //
    // Written as templates over any vector type with public components x, y
    // (and z), so that this library does not depend on the math library that
    // defines KRVec3f, KRVec3d, KRVec2f and KRVec2i.
    //
    // format is a C conversion for one double ("%f", "%.3g", "x=%8.2e"...):
    // literal text, "%%", and exactly one conversion of a, A, e, E, f, F, g
    // or G with flags, width and precision written as digits. Any other
    // format is never handed to the formatter: "%f" is used instead.
    // vecAsStr of (1, 2, 3) with "%f" gives "(1.000000, 2.000000, 3.000000)".
    // Numbers are written with '.' whatever the process locale.

    // "(x, y, z)" with format for each component (as double).
    template <typename V, std::enable_if_t<KRStringServerDetail::HasZ<V>::value, int> = 0>
    static KRStringC vecAsStr(const V& v, const KRStringC& format) {
        const double values[3] = {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
        return formatComponents(values, 3, format);
    }
    // "(x, y)" with format for each component (as double).
    template <typename V, std::enable_if_t<!KRStringServerDetail::HasZ<V>::value &&
                                               std::is_floating_point<KRStringServerDetail::XType<V>>::value,
                                           int> = 0>
    static KRStringC vecAsStr(const V& v, const KRStringC& format) {
        const double values[2] = {static_cast<double>(v.x), static_cast<double>(v.y)};
        return formatComponents(values, 2, format);
    }
    // "(x, y)" of an integer vector, "%d" each.
    template <typename V, std::enable_if_t<!KRStringServerDetail::HasZ<V>::value &&
                                               std::is_integral<KRStringServerDetail::XType<V>>::value,
                                           int> = 0>
    static KRStringC vecAsStr(const V& v) {
        return formatIntPair(static_cast<int>(v.x), static_cast<int>(v.y));
    }

    // The shared element format for vector texts, "%f" from load on.
    static const KRStringC& asStrFloatFormat();
    // Replaces the shared element format when format is acceptable (see
    // above) and answers true; otherwise keeps the current one and answers
    // false.
    static bool setAsStrFloatFormat(const KRStringC& format);
    // Whether format is an acceptable element format (see above).
    static bool isFloatFormat(const KRStringC& format);

    // --- Result codes ------------------------------------------------------------

    // "RC_OK" ... "RC_FILE_DO_NOT_EXIST"; any other value "UNKNOWN RET CODE".
    static KRStringC retCodeAsString(int code);

private:
    static KRStringC formatComponents(const double* values, int count, const KRStringC& format);
    static KRStringC formatIntPair(int x, int y);

    static KRStringC m_asStrFormat;
};
