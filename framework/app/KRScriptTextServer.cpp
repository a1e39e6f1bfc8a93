#include "framework/app/KRScriptTextServer.h"

#include "framework/app/KRExecuteCommandEvent.h"

const char* const KRScriptTextServer::s_execCmdFunction = "ExecCmd";

namespace {

bool isNameChar(wchar_t c, bool first) {
    const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
    return letter || (!first && c >= L'0' && c <= L'9');
}

// The first "kr.<name>(" that starts before `end`: the position just after
// its "(", the name and where the call starts; npos when there is none.
size_t findCall(const KRStringW& line, size_t end, KRStringC& name, size_t& start) {
    static const KRStringW prefix(L"kr.");
    for (size_t at = line.find(prefix); at != KRStringW::npos && at < end; at = line.find(prefix, at + 1)) {
        // "kr." inside a longer name ("xkr.f(") is not the module.
        if (at > 0 && isNameChar(line[at - 1], false)) {
            continue;
        }
        size_t i = at + prefix.size();
        while (i < line.size() && isNameChar(line[i], i == at + prefix.size())) {
            ++i;
        }
        if (i > at + prefix.size() && i < line.size() && line[i] == L'(') {
            name = KRStringW(line.substr(at + prefix.size(), i - at - prefix.size())).toUtf8();
            start = at;
            return i + 1;
        }
    }
    return KRStringW::npos;
}

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// What may stand before a statement: nothing but blanks, or the target of
// an assignment ("x = kr.f()"), as in the scripts' own language. Anything
// else means the statement is part of a longer text that must not run.
bool isStatementLead(const KRStringW& line, size_t start) {
    size_t i = 0;
    while (i < start && isBlank(line[i])) {
        ++i;
    }
    if (i == start) {
        return true;
    }
    const size_t nameStart = i;
    while (i < start && isNameChar(line[i], i == nameStart)) {
        ++i;
    }
    if (i == nameStart) {
        return false;
    }
    while (i < start && isBlank(line[i])) {
        ++i;
    }
    if (i == start || line[i] != L'=') {
        return false;
    }
    ++i;
    while (i < start && isBlank(line[i])) {
        ++i;
    }
    return i == start;
}

// Removes the spaces at both ends; a text of spaces only becomes empty.
void trimSpaces(KRStringW& text) {
    const size_t first = text.find_first_not_of(L' ');
    if (first == KRStringW::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(L' ') + 1);
    text.erase(0, first);
}

bool isQuote(wchar_t c) { return c == L'\'' || c == L'"'; }

int hexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return static_cast<int>(c - L'0');
    }
    if (c >= L'a' && c <= L'f') {
        return static_cast<int>(c - L'a') + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return static_cast<int>(c - L'A') + 10;
    }
    return -1;
}

// Decodes the escape whose backslash is at text[i] into out and answers the
// index of its last character.
size_t decodeEscape(const KRStringW& text, size_t i, KRStringW& out) {
    const wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
    switch (next) {
        case L'\\':
        case L'\'':
        case L'"':
        case L',':
        case L'#':
            out += next;
            return i + 1;
        case L'n':
            out += L'\n';
            return i + 1;
        case L'r':
            out += L'\r';
            return i + 1;
        case L't':
            out += L'\t';
            return i + 1;
        default:
            break;
    }
    if (next == L'x' && i + 3 < text.size()) {
        const int high = hexDigitValue(text[i + 2]);
        const int low = hexDigitValue(text[i + 3]);
        if (high >= 0 && low >= 0) {
            out += static_cast<wchar_t>(high * 16 + low);
            return i + 3;
        }
    }
    out += L'\\';
    return i;
}

// Where one token of the argument list ends.
struct TokenEnd {
    size_t end = 0;
    wchar_t separator = 0;
    size_t equals = KRStringW::npos;
};

// Scans from `from` to the first ',' or ')' outside quoted text, noting the
// first '=' outside quoted text.
bool scanToken(const KRStringW& line, size_t from, TokenEnd& token, KRStringC& error) {
    wchar_t quote = 0;
    token.equals = KRStringW::npos;
    for (size_t i = from; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (quote != 0) {
            if (c == L'\\') {
                ++i;
            } else if (c == quote) {
                quote = 0;
            }
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == L',' || c == L')') {
            token.end = i;
            token.separator = c;
            return true;
        } else if (c == L'#') {
            break;
        } else if (c == L'=' && token.equals == KRStringW::npos) {
            token.equals = i;
        }
    }
    error = quote != 0 ? "quoted text without its closing quote" : "no closing parenthesis";
    return false;
}

// The value of one token: a quoted literal decoded, or the text as it stands.
bool decodeValue(KRStringW text, KRScriptTextServer::Argument& arg, KRStringC& error) {
    trimSpaces(text);
    arg.quoted = !text.empty() && isQuote(text[0]);
    if (!arg.quoted) {
        arg.value = text;
        return true;
    }
    const wchar_t quote = text[0];
    arg.value.clear();
    for (size_t i = 1; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\\') {
            i = decodeEscape(text, i, arg.value);
        } else if (c == quote) {
            if (i + 1 != text.size()) {
                error = "text after a closing quote";
                return false;
            }
            return true;
        } else {
            arg.value += c;
        }
    }
    error = "quoted text without its closing quote";
    return false;
}

}  // namespace

void KRScriptTextServer::appendQuoted(KRStringC& out, const KRStringC& text) {
    out += '\'';
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
            case '\'':
            case ',':
            case '#':
                out += '\\';
                out += c;
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            out.appendPrintf("\\x%02x", static_cast<unsigned int>(byte));
        } else {
            out += c;
        }
    }
    out += '\'';
}

void KRScriptTextServer::appendExecCmdLine(KRStringC& out, const KRStringC& cmdId, KRExecuteCommandEvent& event) {
    out += "kr.ExecCmd(";
    appendQuoted(out, cmdId);
    getParamsString(out, event);
    out += ')';
}

KRScriptTextServer::ParseResult KRScriptTextServer::parseLine(const KRStringW& line, Statement& statement,
                                                              KRStringC& error) {
    statement = Statement();
    error.clear();
    if (static_cast<long long>(line.size()) > kMaxLineLength) {
        error = "line too long";
        return kMalformed;
    }
    const size_t comment = line.find(L'#');
    const size_t end = comment == KRStringW::npos ? line.size() : comment;
    static const KRStringW blanks(L" \t\r");
    if (line.find_first_not_of(blanks) >= end) {
        return kNoStatement;
    }
    // The first call on the line is the statement, kr.ExecCmd or another.
    size_t start = 0;
    size_t from = findCall(line, end, statement.function, start);
    if (from == KRStringW::npos) {
        error = "not a script statement (kr.ExecCmd('command-id', ...) or kr.<function>(...))";
        return kMalformed;
    }
    const bool execCmd = statement.function == s_execCmdFunction;
    if (!execCmd) {
        statement.command = statement.function;
    }
    if (!isStatementLead(line, start)) {
        error = "text before the statement";
        return kMalformed;
    }
    for (;;) {
        TokenEnd token;
        if (!scanToken(line, from, token, error)) {
            return kMalformed;
        }
        const size_t valueFrom = token.equals == KRStringW::npos ? from : token.equals + 1;
        Argument arg;
        if (!decodeValue(KRStringW(line.substr(valueFrom, token.end - valueFrom)), arg, error)) {
            return kMalformed;
        }
        const bool onlyEmptyArgument = !execCmd && token.separator == L')' && statement.args.size() == 0 &&
                                       !arg.quoted && arg.value.empty() && token.equals == KRStringW::npos;
        if (onlyEmptyArgument) {
            break;
        }
        if (statement.command.empty()) {
            // The id token: a "name=" before it is ignored, and an empty one
            // hands the role to the next token.
            statement.command = arg.value.toUtf8();
        } else {
            if (token.equals != KRStringW::npos) {
                KRStringW name(line.substr(from, token.equals - from));
                trimSpaces(name);
                arg.name = name.toUtf8();
            }
            statement.args.push_back(arg);
        }
        if (token.separator == L')') {
            break;
        }
        from = token.end + 1;
    }
    if (statement.command.empty()) {
        error = "no command id";
        return kMalformed;
    }
    return kStatement;
}
