/*
 * Reports a run's progress, errors and results to the host's callback or to a progress file, as
 * s_staticDatas.libraryMode says when the event comes. In file mode a refresh goes through the
 * rate limit of writeProgressForm, while the final forms bypass it through writeFinalForm. Both
 * paths end in writeProgressFile, which replaces the whole file.
 */
#include "engine/Zozedude_PBarListener.h"

#include "engine/ZozedudeTextFile.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRTimeServer.h"

namespace {

// The value of the success form: the result was delivered.
constexpr float kDeliveredValue = 2.0f;

}  // namespace

void Zozedude_PBarListener::onRefresh(KRProgressBar& bar) {
    const float ratio = bar.getCurrentGlobalRatio();
    if (!s_staticDatas.libraryMode) {
        writeProgressForm(ratio);
        return;
    }
    TSLib_ProgressCallback callback = s_staticDatas.progressCallback;
    if (callback == nullptr) {
        return;
    }
    // The host gets a figure from 0 to 1, so 1.02 arrives as 1; the file form prints the ratio as
    // it is. A NaN fails both comparisons and passes through.
    const float clamped = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
    if (!callback(nullptr, 0, clamped)) {
        bar.askAbort();
    }
}

void Zozedude_PBarListener::sendErrorMsg(int code, const KRStringC& message) {
    if (!s_staticDatas.libraryMode) {
        writeFinalForm(KRStringC::SPrintf("%d\n%s\n", code, message.c_str()));
        return;
    }
    if (TSLib_ProgressCallback callback = s_staticDatas.progressCallback) {
        callback(message.c_str(), 0, static_cast<float>(code));
    }
}

void Zozedude_PBarListener::sendStopMsg() {
    if (!s_staticDatas.libraryMode) {
        writeFinalForm(KRStringC::SPrintf("%d\n%s\n", kStoppedCode, kStoppedText));
    }
}

void Zozedude_PBarListener::sendSuccessMsg(const KRStringC& damage) {
    if (!s_staticDatas.libraryMode) {
        writeFinalForm(KRStringC("2\n") + damage + "\n");
        return;
    }
    if (TSLib_ProgressCallback callback = s_staticDatas.progressCallback) {
        callback(damage.c_str(), 0, kDeliveredValue);
    }
}

void Zozedude_PBarListener::sendDamageMsg(const KRStringC& damage) {
    // An empty text means a whole result, for which no call is made.
    if (s_staticDatas.libraryMode && !damage.empty()) {
        if (TSLib_ProgressCallback callback = s_staticDatas.progressCallback) {
            callback(damage.c_str(), 0, kDeliveredValue);
        }
    }
}

void Zozedude_PBarListener::writeProgressForm(float ratio) {
    KRStringC text = KRStringC::SPrintf("%.4f\n\n", ratio);
    const long long now = KRTimeServer::getAppTimeInMS();
    if (m_progressWritten) {
        const long long since = now - m_lastProgressWriteMs;
        // Figures are compared as printed: 0.50001 and 0.50004 both give "0.5000". With that text
        // last written 150 ms ago, another "0.5000" waits for the heartbeat, while "0.5001" is
        // written now.
        const bool due = text == m_lastProgressText ? since >= kProgressHeartbeatMs : since >= kProgressWriteIntervalMs;
        if (!due) {
            return;
        }
    }
    if (!writeProgressFile(text)) {
        return;
    }
    // Kept only after a successful write, so a failed one does not start a new waiting time.
    m_lastProgressText.swap(text);
    m_lastProgressWriteMs = now;
    m_progressWritten = true;
}

void Zozedude_PBarListener::writeFinalForm(const KRStringC& text) {
    writeProgressFile(text);
    // While the flag is false the last text and time are not consulted, so they need no reset
    // here.
    m_progressWritten = false;
}

// A progress file that cannot be written is skipped: the next event tries
// again. Its reader would see the run's last figure for ever, so the user
// log says so, once until a write succeeds again.
bool Zozedude_PBarListener::writeProgressFile(const KRStringC& text) {
    // Having no file to write is no failure to report: this returns before the warning and leaves
    // m_unwritableTold alone.
    if (handle == nullptr || handle->progressFilePath.empty()) {
        return false;
    }
    if (ZozedudeTextFile::replaceWith(handle->progressFilePath, text)) {
        m_unwritableTold = false;
        return true;
    }
    if (!m_unwritableTold) {
        KRLogServer::userLog("Warning : the progress file cannot be written (%s)\n",
                             KRStringServer::toAscii(handle->progressFilePath).c_str());
        m_unwritableTold = true;
    }
    return false;
}
