#pragma once

// A parameter listener that records every call it receives, for the tests of
// the parameter classes.

#include "framework/app/KREvent.h"
#include "framework/params/KRBoolValueChangedEvent.h"
#include "framework/params/KRFloatParamEvents.h"
#include "framework/params/KRIntParamEvents.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamListener.h"
#include "framework/params/KRParamStartEndValueChangeEvent.h"
#include "framework/params/KRParamValueChangedEvent.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct KRParamTestCall {
    std::string handler;
    // The event's registered class name; empty for the calls without event.
    std::string eventClass;
    KRTyped* source = nullptr;
    // The parameter the event names (value and range events), or the
    // parameter of onAddedToParam / onRemovedFromParam.
    KRParam* param = nullptr;
    // The old value of the float and integer value-changed events, as text.
    std::string oldValue;
};

class KRParamTestListener : public KRParamListener {
public:
    void onValueChanged(KRParamValueChangedEvent& event) override {
        KRParamTestCall call = record("onValueChanged", event);
        call.param = event.getParam();
        if (auto* f = dynamic_cast<KRFloatValueChangedEvent*>(&event)) {
            call.oldValue = std::to_string(f->getOldValue());
        } else if (auto* i = dynamic_cast<KRIntValueChangedEvent*>(&event)) {
            call.oldValue = std::to_string(i->getOldValue());
        }
        push(call);
    }
    void onMinMaxValueChanged(KREvent& event) override {
        KRParamTestCall call = record("onMinMaxValueChanged", event);
        if (auto* m = dynamic_cast<KRParamMinMaxChangedEvent*>(&event)) {
            call.param = m->getParam();
        }
        push(call);
    }
    void onStartEndValueChange(KRParamStartEndValueChangeEvent& event) override {
        push(record("onStartEndValueChange", event));
    }
    void onParamRemovedFromPool(KREvent& event) override { push(record("onParamRemovedFromPool", event)); }
    void onParamDelete(KREvent& event) override { push(record("onParamDelete", event)); }
    void onAddedToParam(KRParam* param) override { push(KRParamTestCall{"onAddedToParam", "", nullptr, param, ""}); }
    void onRemovedFromParam(KRParam* param) override {
        push(KRParamTestCall{"onRemovedFromParam", "", nullptr, param, ""});
    }

    // The calls of one handler.
    std::vector<KRParamTestCall> callsOf(const std::string& handler) const {
        std::vector<KRParamTestCall> out;
        for (const KRParamTestCall& call : calls) {
            if (call.handler == handler) {
                out.push_back(call);
            }
        }
        return out;
    }
    size_t count(const std::string& handler) const { return callsOf(handler).size(); }

    std::vector<KRParamTestCall> calls;
    // Run after each recorded call, to act from inside a fire.
    std::function<void(const KRParamTestCall&)> reaction;

private:
    static KRParamTestCall record(const char* handler, KREvent& event) {
        KRParamTestCall call;
        call.handler = handler;
        call.eventClass = event.getClassType()->getName();
        call.source = event.getSource();
        return call;
    }
    void push(const KRParamTestCall& call) {
        calls.push_back(call);
        if (reaction) {
            reaction(call);
        }
    }
};

}  // namespace
