/*
 * Turns script text into command executions. Arrays and multi-line texts are run line by line
 * through runWideLineLogged, which hands each line either to the installed language or to
 * readAndRunLine; that one parses it, builds an event with typed arguments and calls the command
 * manager. A command may run further lines before its own returns, so m_nesting and
 * m_nestingExceeded are shared by the whole chain of calls and settled by the outermost line.
 * Script files are read with a bounded line length, and a failing line does not stop those after
 * it.
 */
#include "framework/app/KRScriptMgr.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/app/KRScriptLanguage.h"
#include "framework/app/KRScriptTextServer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringParam.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

KRScriptMgr* KRScriptMgr::s_mgr = nullptr;

namespace {

// Counts one level of nested lines for as long as it lives.
class NestingGuard {
public:
    explicit NestingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    // Runs on each way out of the reader, early returns included, so the depth cannot drift
    // upwards.
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_depth;
};

// An optional sign and decimal digits only, within the 32-bit range.
bool parseDecimalInt(const KRStringW& text, int& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Catches both an empty text and a lone sign.
    if (i == text.size()) {
        return false;
    }
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
        magnitude = magnitude * 10 + (text[i] - L'0');
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text is. The
        // bound is one above INT_MAX because -2147483648 is valid.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    // Only a positive 2147483648 gets this far and fails: the digit loop lets that magnitude
    // through for the negative case.
    if (signedValue > INT_MAX) {
        return false;
    }
    value = static_cast<int>(signedValue);
    return true;
}

// The parameter an argument's value text reads as: quoted text is a wide
// string; an unquoted whole decimal integer an integer; an unquoted value
// that begins with a number a float; anything else a wide string.
KRParam* makeArgument(const KRScriptTextServer::Argument& arg) {
    // The order of attempts decides the type: 12 becomes an integer, 1.5 a float, '12' in quotes
    // stays a string. An unquoted 3000000000 is out of integer range and falls through to the
    // float.
    if (!arg.quoted) {
        int intValue = 0;
        if (parseDecimalInt(arg.value, intValue)) {
            return new KRIntParam(arg.name, intValue);
        }
        bool ok = false;
        const float floatValue = arg.value.toFloat(&ok);
        if (ok) {
            return new KRFloatParam(arg.name, floatValue);
        }
    }
    return new KRStringParam(arg.name, arg.value);
}

// A command id as it may appear in a log line: control characters replaced
// and the length bounded.
KRStringC idForLog(const KRStringC& id) {
    const size_t kMaxShown = 128;
    KRStringC shown;
    for (size_t i = 0; i < id.size() && i < kMaxShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        // Bytes from 0x80 up are kept, so UTF-8 ids stay readable; a line feed in an id becomes
        // "?" and cannot start a new log line.
        shown += (c < 0x20 || c == 0x7F) ? '?' : id[i];
    }
    if (id.size() > kMaxShown) {
        shown += "...";
    }
    return shown;
}

// Reads bytes up to the next line feed or the end of the stream into line,
// dropping carriage returns and keeping at most maxBytes; the rest of a
// longer line is skipped and tooLong set. Answers whether the end of the
// stream (or a read error) was reached.
bool readBoundedLine(FILE* file, KRStringC& line, long long maxBytes, bool& tooLong) {
    line.clear();
    tooLong = false;
    for (;;) {
        // Kept as an int so that a 0xFF byte is not mistaken for EOF.
        const int c = std::getc(file);
        if (c == EOF) {
            return true;
        }
        if (c == '\n') {
            return false;
        }
        if (c == '\r') {
            continue;
        }
        // Past the limit bytes are still consumed but not stored: memory stays bounded and the
        // next call starts at the following line.
        if (static_cast<long long>(line.size()) < maxBytes) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
}

}  // namespace

void KRScriptMgr::initSingleton() {
    if (s_mgr == nullptr) {
        s_mgr = new KRScriptMgr();
    }
}

void KRScriptMgr::releaseSingleton() {
    delete s_mgr;
    s_mgr = nullptr;
}

// The recorder's lines that call no command: where the pointer went and
// which key was hit show the user what happened and change nothing, and a
// script starts from the application's initial state.
bool KRScriptMgr::runBuiltInFunction(const KRStringC& function) {
    if (function == "MoveMouseToUIComp" || function == "ShowKeyboardShortCutHit") {
        return true;
    }
    if (function == "ReinitApplication") {
        if (KRApplication::s_app != nullptr) {
            KRApplication::s_app->reinitApplication();
        }
        return true;
    }
    return false;
}

bool KRScriptMgr::readAndRunLine(const KRStringW& line, KRStringC& error) {
    // Tested before the guard counts this line: with 64 lines active the next one is refused. The
    // flag carries the refusal outwards, past commands that do not report it.
    if (m_nesting >= kMaxNesting) {
        m_nestingExceeded = true;
        error = "script lines nested too deeply";
        return false;
    }
    NestingGuard guard(m_nesting);
    KRScriptTextServer::Statement statement;
    switch (KRScriptTextServer::parseLine(line, statement, error)) {
        case KRScriptTextServer::kNoStatement:
            // Blank and comment lines count as run, so they do not make a whole script fail.
            return true;
        case KRScriptTextServer::kMalformed:
            return false;
        case KRScriptTextServer::kStatement:
            break;
    }
    const bool execCmd = statement.function == KRScriptTextServer::s_execCmdFunction;
    // Reached only after parsing, so a malformed hint line still fails. The hints' arguments are
    // not used.
    if (!execCmd && runBuiltInFunction(statement.function)) {
        return true;
    }
    if (KRCommandMgr::s_mgr == nullptr) {
        error = "no command manager";
        return false;
    }
    KRExecuteCommandEvent event;
    event.setSourceType(KRExecuteCommandEvent::kSourceScript);
    for (const KRScriptTextServer::Argument& arg : statement.args) {
        event.addArgument(makeArgument(arg));
    }
    // For a direct call such as kr.SetParamValue(...) the parser has already copied the function
    // name into the command, so both forms take this path. The value a command leaves in the event
    // is not read here.
    if (!KRCommandMgr::s_mgr->executeCommand(statement.command, event)) {
        error = execCmd ? "unknown command id '" + idForLog(statement.command) + "'"
                        : "unknown function 'kr." + idForLog(statement.function) + "'";
        return false;
    }
    // The command itself may have been found and run while a line nested inside it was refused,
    // hence the test after success.
    if (m_nestingExceeded) {
        // Every enclosing line fails too, not only the one that hit the limit.
        error = "script lines nested too deeply";
        return false;
    }
    return true;
}

bool KRScriptMgr::runWideLineLogged(const KRStringW& line, const char* context, long long lineNumber,
                                    KRStringC& reason) {
    reason.clear();
    if (m_language != nullptr) {
        if (m_language->executeScriptLine(line)) {
            return true;
        }
        reason = "refused by the script language";
        return false;
    }
    const bool ran = readAndRunLine(line, reason);
    // The reader's guard is gone by now, so zero means that no enclosing line is still running.
    // The flag is copied before it is cleared, since the outermost line needs it below and the
    // next script must start without it.
    const bool outermost = m_nesting == 0;
    const bool nestedTooDeeply = m_nestingExceeded;
    if (outermost) {
        m_nestingExceeded = false;
    }
    if (ran) {
        return true;
    }
    if (nestedTooDeeply && !outermost) {
        // Reported once, by the outermost line.
        return false;
    }
    if (lineNumber > 0) {
        KRLogServer::userLog("%s line %lld not run: %s", context, lineNumber, reason.c_str());
    } else {
        KRLogServer::userLog("%s line not run: %s", context, reason.c_str());
    }
    return false;
}

bool KRScriptMgr::executeScriptLine(const KRStringW& line) {
    KRStringC reason;
    return runWideLineLogged(line, "Script", 0, reason);
}

bool KRScriptMgr::executeScriptLine(const KRStringC& line) {
    // The language gets the bytes as they are; decoding first would send it the wide overload
    // instead.
    if (m_language != nullptr) {
        return m_language->executeScriptLine(line);
    }
    return executeScriptLine(KRStringServer::fromNonUnicode(line));
}

bool KRScriptMgr::executeScriptLine(const char* format, ...) {
    KRStringC line;
    va_list args;
    va_start(args, format);
    line.printf_(format, args);
    va_end(args);
    return executeScriptLine(line);
}

bool KRScriptMgr::executeScriptLines(const KRArray<KRStringW>& lines) {
    KRArray<LineFailure> failures;
    return executeScriptLines(lines, failures);
}

bool KRScriptMgr::executeScriptLines(const KRArray<KRStringW>& lines, KRArray<LineFailure>& failures) {
    bool allRan = true;
    for (long long i = 0; i < lines.size(); ++i) {
        LineFailure failure;
        // A single line is logged without a number, zero meaning none, yet its LineFailure still
        // gets number 1. With three lines, the second is logged and recorded as 2.
        if (runWideLineLogged(lines[i], "Script", lines.size() > 1 ? i + 1 : 0, failure.reason)) {
            continue;
        }
        allRan = false;
        failure.lineNumber = i + 1;
        failure.line = lines[i];
        failures.push_back(failure);
    }
    return allRan;
}

bool KRScriptMgr::executeScriptMultiLines(const KRStringW& text) {
    KRArray<KRStringW> lines;
    KRStringServer::splitMultiLine(lines, text);
    return executeScriptLines(lines);
}

bool KRScriptMgr::executeScriptFile(const KRStringW& path) {
    KRArray<LineFailure> failures;
    return executeScriptFile(path, failures);
}

bool KRScriptMgr::executeScriptFile(const KRStringW& path, KRArray<LineFailure>& failures) {
    if (path.toUtf8().empty()) {
        return false;
    }
    FILE* file = KRDiskServer::fileOpen(path, "r");
    if (file == KRDiskServer::s_invalidFile || file == nullptr) {
        return false;
    }
    bool allRan = true;
    KRStringC line;
    long long lineNumber = 0;
    // The end is tested after the line has run, so text after the last line feed is not lost. A
    // file holding "a", a line feed and "b" gives two lines; "a" and a line feed also gives two,
    // the second empty.
    for (bool atEnd = false; !atEnd;) {
        bool tooLong = false;
        atEnd = readBoundedLine(file, line, KRScriptTextServer::kMaxLineLength, tooLong);
        ++lineNumber;
        LineFailure failure;
        bool ran = true;
        // The kept beginning must not run, as a cut line could read as a different statement.
        if (tooLong) {
            KRLogServer::userLog("Script file line %lld not run: line too long", lineNumber);
            failure.reason = "line too long";
            ran = false;
        } else if (m_language != nullptr) {
            ran = m_language->executeScriptLine(line);
            // Set whatever the answer was; the reason is used only when the line failed.
            failure.reason = "refused by the script language";
        } else {
            ran = runWideLineLogged(KRStringServer::fromNonUnicode(line), "Script file", lineNumber, failure.reason);
        }
        if (!ran) {
            allRan = false;
            failure.lineNumber = lineNumber;
            failure.line = KRStringServer::fromNonUnicode(line);
            failures.push_back(failure);
        }
    }
    // The line reader reports a read error and the end of the file alike, so only this test tells
    // them apart. It has to come before the stream is closed, and it adds no entry to failures.
    if (std::ferror(file) != 0) {
        KRLogServer::userLog("Script file could not be read to its end");
        allRan = false;
    }
    std::fclose(file);
    return allRan;
}
