#include "engine/ZozedudeResultCode.h"

namespace Zozedude {

namespace {

struct OutcomeCode {
    KRRunOutcome outcome;
    int code;
};

const OutcomeCode kOutcomeCodes[] = {
    {KRRunOutcome::kDone, kRunDone},
    {KRRunOutcome::kAborted, kRunAborted},
    {KRRunOutcome::kBadInput, kRunBadInput},
    {KRRunOutcome::kFailed, kRunFailed},
    {KRRunOutcome::kOutOfMemory, kRunOutOfMemory},
    {KRRunOutcome::kNotDelivered, kRunNotDelivered},
};

}  // namespace

int resultCodeOf(KRRunOutcome outcome) {
    for (const OutcomeCode& entry : kOutcomeCodes) {
        if (entry.outcome == outcome) {
            return entry.code;
        }
    }
    return kRunFailed;
}

}  // namespace Zozedude
