/*
 * Checks how one script line is turned into a statement and back. parseLine() sorts a line into no
 * statement, a statement or a malformed line, and fills a Statement with the function, the command
 * and the arguments. appendExecCmdLine() writes a line from a command id and an event, and what it
 * writes has to parse back to the same values. The functions are static, so the tests share no
 * state. Tests that look at the error message itself call parseLine() directly instead of the
 * helper parse().
 */
#include "framework/app/KRScriptTextServer.h"

#include "framework/app/KRExecuteCommandEvent.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Server = KRScriptTextServer;

// Ties the two outputs together: the error text, empty at the start of each call, is filled
// exactly when the result is kMalformed.
Server::ParseResult parse(const KRStringW& line, Server::Statement& st) {
    KRStringC error;
    const Server::ParseResult result = Server::parseLine(line, st, error);
    EXPECT_EQ(result == Server::kMalformed, !error.empty());
    return result;
}

TEST(KRScriptTextServerTest, EveryTextSurvivesWriteThenRead) {
    // Texts that could break quoting or splitting, beside plain ones. The length 8 keeps the zero
    // byte inside "nul\0byte" from ending it. The text \x41 has to come back as those four
    // characters, not as A, and the last entry has UTF-8 sequences of two, three and four bytes.
    const std::string texts[] = {
        "",
        "plain",
        "it's",
        "''",
        "\"double\"",
        "a,b",
        ",,,",
        "a # not a comment",
        "#",
        "back\\slash",
        "ends with backslash\\",
        "\\'",
        "\\x41 is not A",
        "C:\\new\\table",
        "line1\nline2",
        "cr\r\nlf",
        "tab\there",
        std::string("nul\0byte", 8),
        "\x01\x1f\x7f",
        "close) paren (open",
        "kr.ExecCmd('inner', 1)",
        "name=value",
        "  spaces at both ends  ",
        "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(KRStringC(text))));
        KRExecuteCommandEvent event;
        event.addArgument(new KRStringCParam("s", KRStringC(text)));
        event.addArgument(new KRStringParam("w", KRStringW(KRStringC(text))));
        // The command id is written the same way (an empty id would hand
        // its role to the next value).
        const KRStringC id = text.empty() ? KRStringC("cmd") : KRStringC(text);
        KRStringC line;
        Server::appendExecCmdLine(line, id, event);
        // Scripts are run line by line, so a raw line feed would cut the statement in two. It has
        // to be written as an escape.
        EXPECT_EQ(line.find('\n'), KRStringC::npos);

        Server::Statement st;
        ASSERT_EQ(parse(KRStringW(line), st), Server::kStatement) << line;
        ASSERT_EQ(st.args.size(), 2);
        EXPECT_EQ(st.args[0].name, KRStringC("s"));
        EXPECT_TRUE(st.args[0].quoted);
        EXPECT_EQ(st.args[0].value.toUtf8(), KRStringC(text));
        EXPECT_EQ(st.args[1].value.toUtf8(), KRStringC(text));
        EXPECT_EQ(st.command, id);
    }
}

TEST(KRScriptTextServerTest, WrittenTextEscapesSeparatorsAndControls) {
    KRStringC out;
    Server::appendQuoted(out, KRStringC("a'b,c#d\\e\nf\x01g\"h"));
    // Commas and # are escaped even inside quotes. The line feed has the short escape \n, the byte
    // 1 has none and becomes \x01, and the double quote stays as it is because single quotes
    // enclose the text.
    EXPECT_EQ(out, KRStringC("'a\\'b\\,c\\#d\\\\e\\nf\\x01g\"h'"));
}

TEST(KRScriptTextServerTest, StatementsAreSplitOutsideQuotesOnly) {
    struct Case {
        const wchar_t* line;
        const char* command;
        // name, value, quoted
        std::vector<std::tuple<const char*, const wchar_t*, bool>> args;
    };
    // An empty first value passes the role of command id to the next one, and a name on the first
    // value, as in id='x', is dropped. The gap between two commas is an argument of its own, empty
    // and unquoted. \x needs two hex digits: \x4a is J, but \x4 stays as written, as do unknown
    // escapes like \U or \q.
    const Case cases[] = {
        {L"kr.ExecCmd(undo)", "undo", {}},
        {L"kr.ExecCmd('undo')", "undo", {}},
        {L"kr.ExecCmd(\"undo\")", "undo", {}},
        {L"  kr.ExecCmd( 'x' , n = 3 ,f=2.5, s='a b', t=true)",
         "x",
         {{"n", L"3", false}, {"f", L"2.5", false}, {"s", L"a b", true}, {"t", L"true", false}}},
        {L"kr.ExecCmd('x', s='a,b')", "x", {{"s", L"a,b", true}}},
        {L"kr.ExecCmd('x', s=\"it's\")", "x", {{"s", L"it's", true}}},
        {L"kr.ExecCmd('x', s='(a)=b')", "x", {{"s", L"(a)=b", true}}},
        {L"kr.ExecCmd('x', '#')  # trailing comment", "x", {{"", L"#", true}}},
        {L"kr.ExecCmd('x') kr.ExecCmd('y', 1)", "x", {}},
        {L"kr.ExecCmd('', 'named-by-second')", "named-by-second", {}},
        {L"kr.ExecCmd(id='x', , 4)", "x", {{"", L"", false}, {"", L"4", false}}},
        {L"kr.ExecCmd('x', p='C:\\Users\\me')", "x", {{"p", L"C:\\Users\\me", true}}},
        {L"kr.ExecCmd('x', e='\\x4a\\x4', q='\\q')", "x", {{"e", L"J\\x4", true}, {"q", L"\\q", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(c.line)));
        Server::Statement st;
        ASSERT_EQ(parse(KRStringW(c.line), st), Server::kStatement);
        EXPECT_EQ(st.command, KRStringC(c.command));
        ASSERT_EQ(st.args.size(), static_cast<long long>(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(st.args[i].name, KRStringC(std::get<0>(c.args[i])));
            EXPECT_EQ(st.args[i].value, KRStringW(std::get<1>(c.args[i])));
            EXPECT_EQ(st.args[i].quoted, std::get<2>(c.args[i]));
        }
    }
}

TEST(KRScriptTextServerTest, EmptyLinesAndCommentsHoldNoStatement) {
    // A carriage return counts as blank, so an empty line of a file with CR LF ends is no error.
    const wchar_t* lines[] = {L"", L"   ", L" \t\r", L"# kr.ExecCmd('undo')", L"  # comment"};
    for (const wchar_t* line : lines) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(line)));
        Server::Statement st;
        EXPECT_EQ(parse(KRStringW(line), st), Server::kNoStatement);
    }
}

// Other text is not skipped silently: a console names the line it cannot
// run.
TEST(KRScriptTextServerTest, TextThatIsNoStatementIsAnError) {
    // Near misses: a blank before the parenthesis, no function name, a name starting with a digit,
    // kr as the end of a longer word, no parenthesis at all. In the third line the comment begins
    // before the call, which leaves only x.
    const wchar_t* lines[] = {
        L"print('hello')", L"garbage (((", L"x # kr.ExecCmd('y')", L"kr.ExecCmd ('x')", L"kr.(1)", L"kr.1f()",
        L"xkr.f()",        L"kr.f",
    };
    for (const wchar_t* line : lines) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(line)));
        Server::Statement st;
        KRStringC error;
        EXPECT_EQ(Server::parseLine(KRStringW(line), st, error), Server::kMalformed);
        EXPECT_NE(error.find("not a script statement"), std::string::npos) << error;
    }
}

// A statement inside other text is refused, not picked out of it: only
// blanks or an assignment's target may stand before it (what follows its
// closing parenthesis is not read).
TEST(KRScriptTextServerTest, AStatementAfterOtherTextIsRefused) {
    struct Case {
        const wchar_t* line;
        const char* error;
    };
    // An assignment is accepted only with a single word before = and nothing but blanks between =
    // and kr, so "a b =" and "= more" are refused although "x =" passes below.
    const Case cases[] = {
        {L"junk kr.ExecCmd('new-script-win') more junk", "text before the statement"},
        {L"junk kr.ExecCmd('x')", "text before the statement"},
        {L"print(kr.f())", "text before the statement"},
        {L"junk = more kr.ExecCmd('x')", "text before the statement"},
        {L"a b = kr.f()", "text before the statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(c.line)));
        Server::Statement st;
        KRStringC error;
        EXPECT_EQ(Server::parseLine(KRStringW(c.line), st, error), Server::kMalformed);
        EXPECT_EQ(error, KRStringC(c.error));
    }
    for (const wchar_t* line : {L"x = kr.ExecCmd('x')", L"\tkr.ExecCmd('x')  \t# note", L"kr.ReinitApplication() "}) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(line)));
        Server::Statement st;
        EXPECT_EQ(parse(KRStringW(line), st), Server::kStatement);
    }
}

// The replay recorder's other lines: the function's name is the statement's
// command, every value an argument.
TEST(KRScriptTextServerTest, CallsOfOtherFunctionsOfTheModule) {
    struct Case {
        const wchar_t* line;
        const char* function;
        std::vector<const wchar_t*> values;
    };
    // kr.execcmd is a valid call of another function here; it is the script manager that refuses
    // it as unknown. The empty value in kr.f('') stays an argument, since the command is taken
    // from the function name and not from the first value.
    const Case cases[] = {
        {L"kr.SetParamValue('replay-is-recording', 1)", "SetParamValue", {L"replay-is-recording", L"1"}},
        {L"kr.ReinitApplication()", "ReinitApplication", {}},
        {L"kr.DefineNewUndoStep( )", "DefineNewUndoStep", {}},
        {L"kr.f('')", "f", {L""}},
        {L"kr.execcmd('undo')", "execcmd", {L"undo"}},
        {L"x = kr.MoveMouseToUIComp('w') # why", "MoveMouseToUIComp", {L"w"}},
        // The first call is the statement: a kr.ExecCmd behind it is not.
        {L"kr.f(1) kr.ExecCmd('x')", "f", {L"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(c.line)));
        Server::Statement st;
        ASSERT_EQ(parse(KRStringW(c.line), st), Server::kStatement);
        EXPECT_EQ(st.function, KRStringC(c.function));
        if (st.function == "ExecCmd") {
            continue;
        }
        EXPECT_EQ(st.command, KRStringC(c.function));
        ASSERT_EQ(st.args.size(), static_cast<long long>(c.values.size()));
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(st.args[i].value, KRStringW(c.values[i]));
        }
    }
}

TEST(KRScriptTextServerTest, MalformedStatementsAreRefused) {
    // In 'abc\') the backslash escapes the quote, so the text never closes. A # outside quotes
    // swallows the closing parenthesis behind it, and other text between a closing quote and the
    // next comma or parenthesis is an error. The calls without a non-empty value have no command
    // id.
    const wchar_t* lines[] = {
        L"kr.ExecCmd(",
        L"kr.ExecCmd('undo'",
        L"kr.ExecCmd('undo', 3",
        L"kr.ExecCmd('undo) ",
        L"kr.ExecCmd('x', s='abc)",
        L"kr.ExecCmd('x', s='abc\\')",
        L"kr.ExecCmd(\"x', 1)",
        L"kr.ExecCmd('x', 3 # comment)",
        L"kr.ExecCmd('x', s='a'b)",
        L"kr.ExecCmd('x', s='a' 'b')",
        L"kr.ExecCmd()",
        L"kr.ExecCmd('', '')",
        L"kr.ExecCmd(  )",
    };
    for (const wchar_t* line : lines) {
        SCOPED_TRACE(KRStringServer::toAscii(KRStringW(line)));
        Server::Statement st;
        EXPECT_EQ(parse(KRStringW(line), st), Server::kMalformed);
    }
}

TEST(KRScriptTextServerTest, HugeLinesAreRefused) {
    KRStringW line(L"kr.ExecCmd('x', '");
    line.append(static_cast<size_t>(Server::kMaxLineLength), L'a');
    line += L"')";
    Server::Statement st;
    EXPECT_EQ(parse(line, st), Server::kMalformed);

    // Just within the limit it reads.
    KRStringW fits(L"kr.ExecCmd('x', '");
    // The text before the letters has 17 characters and the closing quote and parenthesis add 2,
    // so the line ends up exactly kMaxLineLength long, which is still allowed. The refused line
    // above is 19 longer.
    fits.append(static_cast<size_t>(Server::kMaxLineLength) - fits.size() - 2, L'a');
    fits += L"')";
    ASSERT_EQ(static_cast<long long>(fits.size()), Server::kMaxLineLength);
    ASSERT_EQ(parse(fits, st), Server::kStatement);
    EXPECT_EQ(st.args.size(), 1);
}

}  // namespace
