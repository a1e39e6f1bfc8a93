#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRScriptLanguage;

// Runs script lines: each names a registered command and its arguments (the
// statement form of KRScriptTextServer) and runs it through the command
// manager, synchronously. Lines come one at a time, as arrays, as multi-line
// texts or from script files; a script language, when one is installed, gets
// the lines instead of the built-in reader.
//
// Lines only ever run registered commands: nothing is handed to a shell or
// to another program.
//
// A line's result: true when it ran its statement, or held none (an empty
// line, spaces, a comment). False, with a line in the user log saying why,
// for text that is no statement, a malformed statement, an unknown command
// id or function, a missing command manager, or lines nested deeper than
// kMaxNesting (a script command running itself). Besides "kr.ExecCmd", a
// line may call the functions the replay recorder writes: one named like a
// command runs it ("kr.SetParamValue('id', 1)"), "kr.ReinitApplication()"
// puts the application back into its initial state, and the pointer and
// key hints ("kr.MoveMouseToUIComp", "kr.ShowKeyboardShortCutHit") change
// nothing.
//
// One instance exists between the framework's initialisation and release,
// reached through s_mgr.
class KRScriptMgr {
public:
    // How deeply lines may run lines (through script commands or script-file
    // commands) before the reader refuses them.
    static constexpr int kMaxNesting = 64;

    static KRScriptMgr* s_mgr;
    // Creates s_mgr when there is none.
    static void initSingleton();
    // Deletes s_mgr, when there is one, and clears it.
    static void releaseSingleton();

    KRScriptMgr() = default;
    KRScriptMgr(const KRScriptMgr&) = delete;
    KRScriptMgr& operator=(const KRScriptMgr&) = delete;
    ~KRScriptMgr() = default;

    // Installs a language (not owned); null returns to the built-in reader.
    void setScriptLanguage(KRScriptLanguage* language) { m_language = language; }
    KRScriptLanguage* getScriptLanguage() const { return m_language; }

    // With a language, its answer for the line; otherwise the built-in
    // reader's result (see the class comment).
    bool executeScriptLine(const KRStringW& line);
    // With a language, its byte overload's answer; otherwise the line decoded
    // from UTF-8 through the wide overload.
    bool executeScriptLine(const KRStringC& line);
    // The line formatted printf-style (at most 2,047 bytes kept), then as the
    // byte overload. The format must be the caller's literal.
    bool executeScriptLine(const char* format, ...) KR_PRINTF_FORMAT(2, 3);
    // Runs every line in order, each whatever the previous gave; true when
    // every line gave true.
    bool executeScriptLines(const KRArray<KRStringW>& lines);

    // A line that did not run: its number in the lines given (from 1), its
    // text and why.
    struct LineFailure {
        long long lineNumber = 0;
        KRStringW line;
        KRStringC reason;
    };
    // As executeScriptLines, each line that gave false also added to
    // failures, so that the window the lines came from can show them.
    bool executeScriptLines(const KRArray<KRStringW>& lines, KRArray<LineFailure>& failures);
    // The text split at each line feed, then as executeScriptLines.
    bool executeScriptMultiLines(const KRStringW& text);
    // Runs a UTF-8 script file line by line (carriage returns dropped; the
    // part after the last line feed is run too, also when empty). A line
    // longer than KRScriptTextServer::kMaxLineLength bytes is skipped, not
    // run. False when the path is empty, the file cannot be opened or read,
    // or any line gave false (every other line still runs); each failing line
    // is logged with its number.
    bool executeScriptFile(const KRStringW& path);
    // The same, each line that gave false also added to failures (a line too
    // long to read with its first bytes only).
    bool executeScriptFile(const KRStringW& path, KRArray<LineFailure>& failures);

private:
    // The built-in reader for one line; error says why it gave false.
    bool readAndRunLine(const KRStringW& line, KRStringC& error);
    // A function of the recorder's lines that runs no command; false for
    // any other name.
    static bool runBuiltInFunction(const KRStringC& function);
    // One line with the language or the built-in reader; a failure is
    // logged with the context given, and why it failed left in reason.
    bool runWideLineLogged(const KRStringW& line, const char* context, long long lineNumber, KRStringC& reason);

    KRScriptLanguage* m_language = nullptr;
    int m_nesting = 0;
    // Set when a line hit kMaxNesting, until the outermost line returns.
    bool m_nestingExceeded = false;
};
