/*
 * Reads and writes texts made of "token=value" lines. parseText cuts a text into trimmed lines and
 * parseLine splits each at its first '=' and hands the pair to onTokenRead. In buffered mode the
 * pair is also appended to four parallel arrays, the 8-bit and wide forms of tokens and values,
 * which the lookups search and replaceToken edits. Parsing again adds to these arrays. Writing
 * ends in writeLine and needs a file opened by open, except that writeBufferedTokens opens and
 * closes its own.
 */
#include "framework/core/KRTokenValueFile.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringServer.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// Float to int toward zero, defined for every input: NaN gives 0 and values
// beyond the int range give its nearest end.
int truncateToInt(float value) {
    // NaN compares false with both limits below, so it has to be caught first.
    if (std::isnan(value)) {
        return 0;
    }
    // INT_MAX has no exact float; 2^31 has, and it is the first value too large for the cast.
    if (value >= 2147483648.0f) {
        return INT_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Returns i unchanged when no digit stands there, which is how isDecimalNumber notices an exponent
// without digits.
size_t skipDigits(const KRStringC& text, size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    return i;
}

size_t skipSign(const KRStringC& text, size_t i) {
    return i < text.size() && (text[i] == '+' || text[i] == '-') ? i + 1 : i;
}

// A decimal number and nothing else: a sign, digits with at most one point,
// an exponent. The C library's readers also take "0x258", "inf" and "nan",
// and stop at the first byte that cannot continue the number, so that
// "600abc" or "0,5" would be read as another value than the one written.
bool isDecimalNumber(const KRStringC& text, bool& integral) {
    // For "-1.5e3" the sign is skipped, one digit is counted on each side of the point, the
    // exponent has a digit and the end is reached: accepted, with integral false. "5." and ".5"
    // pass with one digit, while "." and "1e" fail. integral has a meaning only when the answer is
    // true.
    size_t i = skipSign(text, 0);
    const size_t intStart = i;
    i = skipDigits(text, i);
    size_t digits = i - intStart;
    integral = true;
    if (i < text.size() && text[i] == '.') {
        const size_t fracStart = i + 1;
        i = skipDigits(text, fracStart);
        digits += i - fracStart;
        integral = false;
    }
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const size_t expStart = skipSign(text, i + 1);
        i = skipDigits(text, expStart);
        if (i == expStart) {
            return false;
        }
        integral = false;
    }
    return i == text.size();
}

// An integer written plainly, or in a decimal form whose value is a whole
// number ("1e+06", "600.0"), inside the int range.
bool readWholeInt(KRStringC text, int& out) {
    // The text was passed by value, so the trimming leaves the caller's string alone.
    KRStringServer::removeSurroundingSpaces(text);
    bool plain = false;
    if (!isDecimalNumber(text, plain)) {
        return false;
    }
    if (plain) {
        return text.toInt(out, 10);
    }
    double real = 0.0;
    // "600.0" passes as 600; "2.5" fails the floor test and "1e10" the range test. Both int limits
    // are exact in a double, so the comparisons do not round. A refusal here leaves out unchanged.
    if (!text.toDouble(real) || std::floor(real) != real || real < INT_MIN || real > INT_MAX) {
        return false;
    }
    out = static_cast<int>(real);
    return true;
}

bool readWholeFloat(KRStringC text, float& out) {
    KRStringServer::removeSurroundingSpaces(text);
    bool integral = false;
    return isDecimalNumber(text, integral) && text.toFloat(out);
}

bool isFalseWord(KRStringW const& text) {
    static const wchar_t* const falseWords[] = {L"No", L"0", L"False", L"#f"};
    for (const wchar_t* word : falseWords) {
        if (text.compareNoCase(KRStringW(word)) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

KRTokenValueFile::KRTokenValueFile() = default;

KRTokenValueFile::~KRTokenValueFile() { close(); }

void KRTokenValueFile::onTokenRead(KRStringW const&, KRStringW const&) {}

// The argument is ignored: the format is 1 whatever is passed.
void KRTokenValueFile::setFileFormat(int) { m_fileFormat = 1; }

bool KRTokenValueFile::open(KRStringW path, const char* mode) { return open(path.toUtf8(), mode); }

bool KRTokenValueFile::open(KRStringC path, const char* mode) {
    // The object holds one file at a time, so the old one is closed first, even when the new path
    // is then refused.
    close();
    // A NUL inside the path would make the C library open another file.
    if (path.empty() || path.find('\0') != KRStringC::npos || !mode || !*mode) {
        return false;
    }
    m_file = std::fopen(path.c_str(), mode);
    return m_file != nullptr;
}

bool KRTokenValueFile::close() {
    if (!m_file) {
        return true;
    }
    // fclose writes out what is still buffered, so a full disk may show only here. The stream is
    // gone even when this fails, so the pointer is cleared in both cases.
    const bool flushed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return flushed;
}

// ---- Reading ---------------------------------------------------------------------

bool KRTokenValueFile::parseFile(KRStringW path) {
    KRStringC text;
    if (!KRDiskServer::readFileAsString(path, text, -1)) {
        return false;
    }
    // parseText writes into the buffer it walks, so it is given this function's own string.
    parseText(&text[0]);
    return true;
}

bool KRTokenValueFile::bufferedParseFile(KRStringW path) {
    // The flag is set for this one parse; the pairs are stored and still reach onTokenRead.
    m_buffered = true;
    const bool parsed = parseFile(path);
    m_buffered = false;
    return parsed;
}

void KRTokenValueFile::bufferedParseText(KRStringC text) {
    m_buffered = true;
    parseText(&text[0]);
    m_buffered = false;
}

// Walks the NUL-terminated text line by line, trimming each line in place for
// the time of its parseLine call.
void KRTokenValueFile::parseText(char* text) {
    char* line = text;
    while (line && *line) {
        char* end = findEndOfLine(line);
        // A last line without a line end runs up to the terminating NUL.
        char* stop = end ? end : line + std::strlen(line);
        char* start = line;
        while (start < stop && isBlank(*start)) {
            ++start;
        }
        // Stopping at start turns a line of blanks into an empty one, which parseLine passes over.
        while (stop > start && isBlank(stop[-1])) {
            --stop;
        }
        // Without trailing blanks, stop is the line end itself. The character must be back before
        // findNextLine scans from end, or the NUL left there would end the walk after this line.
        const char saved = *stop;
        *stop = '\0';
        parseLine(start);
        *stop = saved;
        // A run of line ends is skipped as one, so "\r\n" and empty lines need no case of their
        // own. On the last line end is null, which gives null and ends the loop.
        line = findNextLine(end);
    }
}

bool KRTokenValueFile::parseLine(const char* line) {
    if (!line) {
        return true;
    }
    // Only the first '=' separates: "a=b=c" gives token "a" and value "b=c". Blanks beside it are
    // kept, so "a = 1" gives "a " and " 1". A line without '=' is skipped and is no error.
    const char* equals = std::strchr(line, '=');
    if (!equals) {
        return true;
    }
    const KRStringC tokenC(line, static_cast<size_t>(equals - line));
    const KRStringC valueC(equals + 1);
    const KRStringW tokenW(tokenC);
    const KRStringW valueW(valueC);
    if (m_buffered) {
        // The four arrays grow together: an index found in a token array is used directly in a
        // value array.
        m_tokensC.push_back(tokenC);
        m_tokensW.push_back(tokenW);
        m_valuesW.push_back(valueW);
        m_valuesC.push_back(valueC);
    }
    onTokenRead(tokenW, valueW);
    return true;
}

char* KRTokenValueFile::findEndOfLine(char* text) {
    if (!text) {
        return nullptr;
    }
    for (char* c = text; *c; ++c) {
        if (isLineEnd(*c)) {
            return c;
        }
    }
    return nullptr;
}

char* KRTokenValueFile::findNextLine(char* text) {
    char* c = findEndOfLine(text);
    if (!c) {
        return nullptr;
    }
    while (isLineEnd(*c)) {
        ++c;
    }
    return *c ? c : nullptr;
}

// ---- Lookups ---------------------------------------------------------------------

long long KRTokenValueFile::findTokenC(const char* token) const {
    if (!token) {
        return -1;
    }
    // The first match wins: after "a=1" and "a=2" the lookup gives 1.
    for (long long i = 0; i < m_tokensC.size(); ++i) {
        if (m_tokensC[i] == token) {
            return i;
        }
    }
    return -1;
}

bool KRTokenValueFile::getStringC(const char* token, KRStringC& value) const {
    const long long i = findTokenC(token);
    if (i < 0) {
        return false;
    }
    value = m_valuesC[i];
    return true;
}

bool KRTokenValueFile::getStringW(const char* token, KRStringW& value) const {
    const long long i = findTokenC(token);
    if (i < 0) {
        return false;
    }
    value = m_valuesW[i];
    return true;
}

bool KRTokenValueFile::getStringW(KRStringW token, KRStringW& value) const {
    // Searches the wide tokens, whose index also fits m_valuesW.
    const long long i = m_tokensW.find(token);
    if (i < 0) {
        return false;
    }
    value = m_valuesW[i];
    return true;
}

bool KRTokenValueFile::getBool(const char* token, bool& value) const {
    KRStringW text;
    if (!getStringW(token, text)) {
        return false;
    }
    value = paramToBool(text);
    return true;
}

bool KRTokenValueFile::getInt(const char* token, int& value) const {
    KRStringC text;
    // False covers both a missing token and a value that is no whole number in range, such as
    // "600abc".
    return getStringC(token, text) && readWholeInt(text, value);
}

bool KRTokenValueFile::getFloat(const char* token, float& value) const {
    KRStringC text;
    return getStringC(token, text) && readWholeFloat(text, value);
}

// ---- Conversions -------------------------------------------------------------------

bool KRTokenValueFile::paramToBool(const char* text) { return paramToBool(KRStringW(text)); }

// Whatever is not one of the false words counts as true, so "off" gives true.
bool KRTokenValueFile::paramToBool(KRStringW const& text) { return !isFalseWord(text); }

int KRTokenValueFile::paramToInt(KRStringW const& text) { return text.toInt(nullptr, 10); }

float KRTokenValueFile::paramToFloat(KRStringW const& text) { return text.toFloat(nullptr); }

// Goes through float, so "2.9" gives 2 and a value beyond the int range its nearest end. getInt
// refuses such texts instead.
int KRTokenValueFile::paramToInt(const char* text) { return truncateToInt(paramToFloat(text)); }

float KRTokenValueFile::paramToFloat(const char* text) { return KRStringC(text).toFloat(nullptr); }

KRStringC KRTokenValueFile::paramToString(const char* text) {
    if (!text) {
        return KRStringC();
    }
    const KRStringC all(text);
    // Whole runs of quotes go from both ends, while quotes inside stay. For "ab" in quotes, first
    // is 1 and last is 2, so two characters are taken.
    const size_t first = all.find_first_not_of('"');
    if (first == KRStringC::npos) {
        return KRStringC();
    }
    const size_t last = all.find_last_not_of('"');
    return all.substr(first, last - first + 1);
}

// ---- Writing -------------------------------------------------------------------------

// Lines are assembled whole rather than formatted, so long values are never
// cut and no locale takes part.
bool KRTokenValueFile::writeLine(const char* token, KRStringC const& value) {
    if (!m_file || !token) {
        return false;
    }
    KRStringC line(token);
    line += '=';
    line += value;
    line += '\n';
    // A short count means failure. Success means that the stream took the line; close tells
    // whether it was written out.
    return std::fwrite(line.data(), 1, line.size(), m_file) == line.size();
}

bool KRTokenValueFile::write(const char* token, const char* value) { return writeLine(token, KRStringC(value)); }

bool KRTokenValueFile::writeStringC(const char* token, KRStringC value) { return writeLine(token, value); }

bool KRTokenValueFile::writeStringW(KRStringC token, KRStringW value) {
    return writeLine(token.c_str(), value.toUtf8());
}

bool KRTokenValueFile::writeStringW(KRStringW token, KRStringW value) {
    // The temporary UTF-8 token lives until the full expression ends, so its pointer holds
    // throughout writeLine.
    return writeLine(token.toUtf8().c_str(), value.toUtf8());
}

bool KRTokenValueFile::writeInt(const char* token, int value) { return writeLine(token, KRStringC::intStr(value)); }

bool KRTokenValueFile::writeFloat(const char* token, float value) {
    return writeLine(token, KRStringC::floatStr(value));
}

bool KRTokenValueFile::writeBool(const char* token, bool value) {
    // Both words read back through paramToBool: "FALSE" matches a false word regardless of case,
    // and "TRUE" matches none.
    return writeLine(token, KRStringC(value ? "TRUE" : "FALSE"));
}

// ---- Editing the stored pairs ----------------------------------------------------------

void KRTokenValueFile::replaceToken(const char* token, KRStringW value) {
    const KRStringC tokenC(token);
    const long long i = findTokenC(tokenC.c_str());
    if (i >= 0) {
        // Both forms must change together: getStringC reads the 8-bit value, while getStringW and
        // writeBufferedTokens read the wide one. Only the first pair with this token is changed.
        m_valuesC[i] = value.toUtf8();
        m_valuesW[i] = value;
        return;
    }
    // An unknown token is appended to all four arrays, whether or not anything was parsed before.
    m_tokensC.push_back(tokenC);
    m_tokensW.push_back(KRStringW(tokenC));
    m_valuesW.push_back(value);
    m_valuesC.push_back(value.toUtf8());
}

bool KRTokenValueFile::writeBufferedTokens(KRStringW path) {
    // Mode "w" empties an existing file at once, before any pair is written.
    if (!open(KRStringServer::toAscii(path), "w")) {
        return false;
    }
    bool written = true;
    for (long long i = 0; i < m_tokensC.size() && written; ++i) {
        written = writeLine(m_tokensC[i].c_str(), m_valuesW[i].toUtf8());
    }
    // Closed before the results are combined, so a failed write does not leave the file open.
    const bool closed = close();
    return written && closed;
}
