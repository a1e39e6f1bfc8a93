#include "Zozedude_PBarListener.h"

#include "KRProgressBar.h"
#include "Zozedude_RemeshingData.h"
#include "Zozedude_StaticData.h"
#include "ZozedudeTextFile.h"

namespace {

// The value of the success form: the result was delivered.
constexpr float kDeliveredValue = 2.0f;

}  // namespace

void Zozedude_PBarListener::onRefresh(KRProgressBar& bar) {
    const float ratio = bar.getCurrentGlobalRatio();
    if (!s_staticDatas.libraryMode) {
        writeProgressFile(KRStringC::SPrintf("%.4f\n\n", ratio));
        return;
    }
    TSLib_ProgressCallback callback = s_staticDatas.progressCallback;
    if (callback == nullptr) {
        return;
    }
    const float clamped = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
    if (!callback(nullptr, 0, clamped)) {
        bar.askAbort();
    }
}

void Zozedude_PBarListener::sendErrorMsg(int code, const KRStringC& message) {
    if (!s_staticDatas.libraryMode) {
        writeProgressFile(KRStringC::SPrintf("%d\n%s\n", code, message.c_str()));
        return;
    }
    if (TSLib_ProgressCallback callback = s_staticDatas.progressCallback) {
        callback(message.c_str(), 0, static_cast<float>(code));
    }
}

void Zozedude_PBarListener::sendSuccessMsg(const KRStringC& damage) {
    if (!s_staticDatas.libraryMode) {
        writeProgressFile(KRStringC("2\n") + damage + "\n");
        return;
    }
    if (TSLib_ProgressCallback callback = s_staticDatas.progressCallback) {
        callback(damage.c_str(), 0, kDeliveredValue);
    }
}

void Zozedude_PBarListener::sendDamageMsg(const KRStringC& damage) {
    if (s_staticDatas.libraryMode && !damage.empty()) {
        if (TSLib_ProgressCallback callback = s_staticDatas.progressCallback) {
            callback(damage.c_str(), 0, kDeliveredValue);
        }
    }
}

// A progress file that cannot be written is skipped: the next event tries
// again.
void Zozedude_PBarListener::writeProgressFile(const KRStringC& text) const {
    if (handle != nullptr && !handle->progressFilePath.empty()) {
        ZozedudeTextFile::replaceWith(handle->progressFilePath, text);
    }
}
