#pragma once

// Shared pieces of the tests of the string, vector and pointer parameters:
// a counter of auto-save requests and a listener that also keeps the old
// values those parameters' events carry.

#include "KRParamTestListener.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRStringCValueChangedEvent.h"
#include "framework/params/KRStringValueChangedEvent.h"
#include "framework/params/KRVec3fParamEvents.h"

#include <vector>

namespace {

// Counts the auto-save requests made while it lives, then puts the previous
// request handler back.
class KRAutoSaveCounter {
public:
    KRAutoSaveCounter() : m_saved(KRParam::s_autoSaveRequestHandler) {
        s_count = 0;
        KRParam::s_autoSaveRequestHandler = &KRAutoSaveCounter::onRequest;
    }
    ~KRAutoSaveCounter() { KRParam::s_autoSaveRequestHandler = m_saved; }
    KRAutoSaveCounter(const KRAutoSaveCounter&) = delete;
    KRAutoSaveCounter& operator=(const KRAutoSaveCounter&) = delete;

    int count() const { return s_count; }

private:
    static void onRequest() { ++s_count; }

    static int s_count;
    KRParam::AutoSaveRequestHandler m_saved;
};

int KRAutoSaveCounter::s_count = 0;

// The recording listener, plus the old value of each typed value-changed
// event it hears, in order.
class KRValueParamTestListener : public KRParamTestListener {
public:
    void onValueChanged(KRParamValueChangedEvent& event) override {
        if (auto* c = dynamic_cast<KRStringCValueChangedEvent*>(&event)) {
            oldStringsC.push_back(c->getOldValue());
        } else if (auto* w = dynamic_cast<KRStringValueChangedEvent*>(&event)) {
            oldStringsW.push_back(w->getOldValue());
        } else if (auto* v = dynamic_cast<KRVec3fValueChangedEvent*>(&event)) {
            oldVectors.push_back(v->getOldValue());
        }
        KRParamTestListener::onValueChanged(event);
    }

    std::vector<KRStringC> oldStringsC;
    std::vector<KRStringW> oldStringsW;
    std::vector<KRVec3f> oldVectors;
};

}  // namespace
