#include "app/KRScriptRunReport.h"

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringServer.h"

namespace {

// A line as the report quotes it: its start, on one line.
KRStringC quoted(const KRStringW& line) {
    constexpr size_t kShown = 60;
    KRStringC text = line.toUtf8();
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\t') {
            c = ' ';
        }
    }
    if (line.size() > kShown) {
        text = KRStringW(line.substr(0, kShown)).toUtf8() + "...";
    }
    return text;
}

void appendFailures(KRStringC& text, const KRArray<KRScriptMgr::LineFailure>& failures) {
    for (const KRScriptMgr::LineFailure& failure : failures) {
        text.appendPrintf("\nLine %lld: %s: %s", failure.lineNumber, failure.reason.c_str(),
                          quoted(failure.line).c_str());
    }
}

}  // namespace

KRStringW KRScriptRunReport::describe(const KRArray<KRStringW>& lines,
                                      const KRArray<KRScriptMgr::LineFailure>& failures) {
    long long lineCount = 0;
    for (const KRStringW& line : lines) {
        if (line.find_first_not_of(u" \t\r") != KRStringW::npos) {
            ++lineCount;
        }
    }
    if (lineCount == 0) {
        return KRStringW(u"Nothing to run.");
    }
    const char* noun = lineCount == 1 ? "line" : "lines";
    KRStringC text;
    if (failures.size() == 0) {
        text.printf("Ran %lld %s.", lineCount, noun);
        return KRStringW(text);
    }
    text.printf("%lld of %lld %s not run:", static_cast<long long>(failures.size()), lineCount, noun);
    appendFailures(text, failures);
    return KRStringW(text);
}

KRStringW KRScriptRunReport::runLines(const KRStringW& text) {
    if (!KRScriptMgr::s_mgr) {
        return KRStringW(u"Nothing can run: the program has no script manager.");
    }
    KRArray<KRStringW> lines;
    KRStringServer::splitMultiLine(lines, text);
    KRArray<KRScriptMgr::LineFailure> failures;
    KRScriptMgr::s_mgr->executeScriptLines(lines, failures);
    return describe(lines, failures);
}

KRStringW KRScriptRunReport::describePlayback(const KRArray<KRScriptMgr::LineFailure>& failures) {
    if (failures.size() == 0) {
        return KRStringW(u"Played the replay script.");
    }
    KRStringC text;
    text.printf("%lld %s of the replay script not played:", static_cast<long long>(failures.size()),
                failures.size() == 1 ? "line" : "lines");
    appendFailures(text, failures);
    return KRStringW(text);
}
