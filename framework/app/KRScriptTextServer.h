#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRExecuteCommandEvent;

// The text form of script statements: one statement a line,
//     kr.ExecCmd('command-id', 3, count=2, ratio=0.5000000, name='text')
// the command id first, then the arguments, each an optional "name=" and a
// value; or a call of another function of the module "kr", as the replay
// recorder writes them,
//     kr.SetParamValue('param-id', 1)      kr.ReinitApplication()
// the function's name, then its arguments in the same form. A "#" outside
// quoted text starts a comment.
//
// Quoted text is single- or double-quoted. Inside it a backslash escapes the
// next character: \\ \' \" \, \# give the character itself, \n \r \t the
// line feed, carriage return and tab, \xHH the character with that
// hexadecimal code; a backslash before any other character is kept as it
// stands (so "C:\Users" reads unchanged). Commas, parentheses, "=" and "#"
// inside quoted text are part of the text. The writer escapes backslashes,
// single quotes, commas, "#" and every control character, so every UTF-8
// text written by appendQuoted reads back unchanged.
class KRScriptTextServer {
public:
    // The longest line the reader accepts, in characters (and the longest
    // line read from a script file, in bytes).
    static constexpr long long kMaxLineLength = 1 << 20;

    // Appends text (UTF-8) to out as a single-quoted literal.
    static void appendQuoted(KRStringC& out, const KRStringC& text);
    // Appends the replay line of one execution:
    //     kr.ExecCmd('<cmdId>'<getParamsString of the event>)
    static void appendExecCmdLine(KRStringC& out, const KRStringC& cmdId, KRExecuteCommandEvent& event);

    // One argument of a statement as written.
    struct Argument {
        // The text before the first "=" outside quotes (UTF-8, spaces at
        // both ends removed); empty for an unnamed argument.
        KRStringC name;
        // A quoted value's text with its escapes decoded, or the unquoted
        // value as it stands (spaces at both ends removed).
        KRStringW value;
        bool quoted = false;
    };
    struct Statement {
        // The function called: "ExecCmd", or the name after "kr.".
        KRStringC function;
        // ExecCmd: the first non-empty value of the list, as UTF-8; any
        // other function: its name.
        KRStringC command;
        KRArray<Argument> args;
    };

    // The function of the statements that name their command first.
    static const char* const s_execCmdFunction;  // "ExecCmd"

    enum ParseResult : int {
        // Nothing to run: an empty line, spaces, a comment.
        kNoStatement = 0,
        // statement holds the command id and its arguments.
        kStatement = 1,
        // A statement that cannot be read; error says why.
        kMalformed = 2,
    };

    // Reads the first statement of the line: the first "kr.ExecCmd(", else
    // the first "kr.<name>(" (a name of letters, digits and underscores, not
    // starting with a digit) before any comment; text after its closing
    // parenthesis is ignored. A call's only argument left empty ("kr.f()")
    // means no argument. Malformed: a line longer than kMaxLineLength, other
    // text with no statement in it ("print('x')", "garbage ((("), quoted
    // text without its closing quote, no closing parenthesis (or a comment
    // before it), text after a closing quote within one value, no command
    // id.
    static ParseResult parseLine(const KRStringW& line, Statement& statement, KRStringC& error);
};
