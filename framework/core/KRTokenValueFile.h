#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <cstdio>

// Reads and writes settings text files made of "token=value" lines.
//
// Text format (UTF-8):
// - A line ends at '\n' or '\r'; any run of them separates two lines. The last
//   line needs no line end. A NUL byte ends the text.
// - Spaces and tabs are dropped at both ends of a line, nothing else: the
//   token is everything before the first '=', the value everything after it
//   (spaces beside '=' stay, further '=' belong to the value).
// - A line without '=' is ignored; there is no comment syntax and quotes mean
//   nothing to the parser. A token may repeat: lookups find the first one.
// - Writers produce token, '=', the value and '\n', without escaping; numbers
//   are written and read independently of the process locale.
//
// A reader parses a whole file (bufferedParseFile keeps the pairs in four
// parallel lists) and is then asked for values by token. A writer opens a file
// and writes one pair per call; close() reports whether everything reached
// the file.
class KRTokenValueFile {
public:
    KRTokenValueFile();
    // Closes a file still open.
    virtual ~KRTokenValueFile();
    KRTokenValueFile(const KRTokenValueFile&) = delete;
    KRTokenValueFile& operator=(const KRTokenValueFile&) = delete;

    // Called for every parsed pair; does nothing here.
    virtual void onTokenRead(KRStringW const& token, KRStringW const& value);

    // UTF-8 is the only format: the format becomes 1 whatever the argument.
    void setFileFormat(int format);

    // Closes any open file, then opens path (UTF-8) with the fopen mode.
    // False for an empty path or mode, or when the file cannot be opened.
    bool open(KRStringW path, const char* mode);
    bool open(KRStringC path, const char* mode);
    // Closes the open file, if any; false when its last writes could not be
    // completed.
    bool close();

    // ---- Reading ----------------------------------------------------------

    // Parses the whole file, calling parseLine on every line. False when the
    // path is empty, the file cannot be opened or a read fails; nothing is
    // parsed then.
    bool parseFile(KRStringW path);
    // parseFile with the pairs stored in the lists (they accumulate over
    // calls).
    bool bufferedParseFile(KRStringW path);
    // The same on a file's text the caller read (a NUL byte ends it).
    void bufferedParseText(KRStringC text);
    // Splits one line at its first '=' and, when there is one, stores the
    // pair (while buffered) and calls onTokenRead. Always true.
    bool parseLine(const char* line);
    // The first '\n' or '\r' of the text; null when the text ends first or is
    // null.
    static char* findEndOfLine(char* text);
    // The first character after the first run of '\n' and '\r'; null when the
    // text ends first or is null.
    static char* findNextLine(char* text);

    // ---- Lookups ------------------------------------------------------------
    // Tokens compare exactly with the stored tokens; the first match counts.
    // On false (absent token, or a value that is not a number) the output
    // keeps its value.
    // A number is the whole value (spaces at its ends aside), read
    // in the "C" locale: a decimal number with an optional sign, point and
    // exponent. getInt takes a plain integer or a decimal form whose value
    // is a whole number ("1e+06", "600.0"), inside the int range; getFloat
    // any such number inside the float range. "600abc", "0,5", "0x258",
    // "inf" and "nan" are no numbers.

    bool getStringC(const char* token, KRStringC& value) const;
    bool getStringW(const char* token, KRStringW& value) const;
    bool getStringW(KRStringW token, KRStringW& value) const;
    bool getBool(const char* token, bool& value) const;
    bool getInt(const char* token, int& value) const;
    bool getFloat(const char* token, float& value) const;

    // ---- Conversions ----------------------------------------------------------

    // False for "No", "0", "False" and "#f" in any case; true for anything
    // else, the empty text (and a null text) included.
    static bool paramToBool(const char* text);
    static bool paramToBool(KRStringW const& text);
    // Base-10 int and float readings; 0 when the text holds no number.
    static int paramToInt(KRStringW const& text);
    static float paramToFloat(KRStringW const& text);
    // The longest numeric prefix after leading white space, read as a float;
    // 0 when there is none. The int form truncates toward zero (2.9 gives 2),
    // clamped to the int range.
    static int paramToInt(const char* text);
    static float paramToFloat(const char* text);
    // The text without its leading and trailing double quotes; empty for a
    // null text or one made only of double quotes.
    static KRStringC paramToString(const char* text);

    // ---- Writing --------------------------------------------------------------
    // Each writes one "token=value\n" line to the open file; false when no file
    // is open, the token is null or the write fails.

    bool write(const char* token, const char* value);
    bool writeStringC(const char* token, KRStringC value);
    bool writeStringW(KRStringC token, KRStringW value);
    bool writeStringW(KRStringW token, KRStringW value);
    // "%d".
    bool writeInt(const char* token, int value);
    // The shortest plain decimal that reads back as the same float
    // (KRStringC::floatStr: 0.5 is "0.5", 1e-7 is "0.0000001").
    bool writeFloat(const char* token, float value);
    // "TRUE" or "FALSE".
    bool writeBool(const char* token, bool value);

    // ---- Editing the stored pairs -------------------------------------------

    // Replaces the value of the first pair with the token, or appends the pair.
    void replaceToken(const char* token, KRStringW value);
    // Writes every stored pair, in order, to the file (created or truncated).
    // True when the file was opened, written and closed without error.
    bool writeBufferedTokens(KRStringW path);

private:
    bool writeLine(const char* token, KRStringC const& value);
    long long findTokenC(const char* token) const;
    void parseText(char* text);

    FILE* m_file = nullptr;
    int m_fileFormat = 1;
    bool m_buffered = false;
    KRArray<KRStringC> m_tokensC;
    KRArray<KRStringW> m_tokensW;
    KRArray<KRStringW> m_valuesW;
    KRArray<KRStringC> m_valuesC;
};
