#pragma once

#include "framework/app/KRProgressBarRefreshListener.h"
#include "framework/core/KRStringC.h"

class KRProgressBar;
class Zozedude_RemeshingData;

// One run's voice to the outside. In library mode it turns the progress
// bar's refreshes into calls of the host's progress callback (a false
// answer asks the bar to abort) and sends the run's errors through the same
// callback; for the command-line job it rewrites the run's progress file on
// every event, whole ("%.4f\n\n" progress, "%d\n%s\n" error, "2\n\n"
// success), through a temporary file so that a reader never sees half a
// file. A result delivered damaged says so in the success form, with the
// text of the damage: "2\n<text>\n" in the progress file (its first line
// still tells a delivered result), and (text, 0, 2.0) through the callback
// once the output callback had the result (a refresh never sends a text,
// an error always the value -1). The mode and the callback are read at each
// event.
//
// A file of many parts refreshes the bar thousands of times, and each
// rewrite costs a file creation and a rename: a new figure is written at
// most every kProgressWriteIntervalMs of the application clock, and the
// same figure again only after kProgressHeartbeatMs without a write, so
// that a reader watching the file still sees a long solve alive. The error
// and success forms are always written, and the first progress form after
// them too.
class Zozedude_PBarListener : public virtual KRProgressBarRefreshListener {
public:
    explicit Zozedude_PBarListener(Zozedude_RemeshingData* run) : handle(run) {}
    virtual ~Zozedude_PBarListener() = default;

    void onRefresh(KRProgressBar& bar) override;
    void sendErrorMsg(int code, const KRStringC& message);
    // File mode only: the run was stopped ("-1\nRemeshing stopped.
    // (Aborted)\n"), so that the file does not keep the last figure as if
    // the run went on. A host that stopped a library run knows it already.
    void sendStopMsg();
    // File mode only: library runs signal success by the output callback.
    // damage: the damaged parts of the result, empty for a whole one.
    void sendSuccessMsg(const KRStringC& damage = KRStringC());
    // Library mode: tells the host that the result it was given is
    // damaged, and how.
    void sendDamageMsg(const KRStringC& damage);

    static constexpr int kStoppedCode = -1;
    static constexpr const char* kStoppedText = "Remeshing stopped. (Aborted)";
    static constexpr long long kProgressWriteIntervalMs = 100;
    static constexpr long long kProgressHeartbeatMs = 400;

    // The run whose progress file is written; not owned.
    Zozedude_RemeshingData* handle = nullptr;

private:
    void writeProgressForm(float ratio);
    void writeFinalForm(const KRStringC& text);
    // False when there is no file to write or it could not be written.
    bool writeProgressFile(const KRStringC& text);

    // The last progress form written and when; none since the last final
    // form when m_progressWritten is false.
    KRStringC m_lastProgressText;
    long long m_lastProgressWriteMs = 0;
    bool m_progressWritten = false;
    // The user log was told the progress file cannot be written, and no
    // write succeeded since.
    bool m_unwritableTold = false;
};
