#pragma once

#include "framework/app/KRListener.h"
#include "framework/core/KRStringC.h"

class KREvent;
class KRParam;
class KRParamPool;
class KRParamStartEndValueChangeEvent;
class KRParamValueChangedEvent;

// The interface through which parameters tell interested objects about their
// changes. Every handler does nothing by default: a listener overrides only
// what it needs. Handlers are called synchronously, on the thread changing
// the parameter, by the parameter's firing rule (see KRListenerArray).
//
// Parameters hold their listeners by plain pointers and do not own them; a
// plain listener does not detach itself when destroyed, so its owner removes
// it from its parameters first (or uses KRSafeParamListener).
class KRParamListener : public virtual KRListener {
public:
    KRParamListener() = default;
    KRParamListener(const KRParamListener&) = default;
    KRParamListener& operator=(const KRParamListener&) = default;
    // Does not detach the listener from its parameters.
    ~KRParamListener() override;

    // An interactive change begins or ends.
    virtual void onStartEndValueChange(KRParamStartEndValueChangeEvent& event);
    // The value changed: the typed value-changed event through its base.
    virtual void onValueChanged(KRParamValueChangedEvent& event);
    // The range changed: a typed min/max event through its KREvent base.
    virtual void onMinMaxValueChanged(KREvent& event);
    // Nothing fires it: enabling or disabling a parameter is silent.
    virtual void onEnabledChanged(KREvent& event);
    // An enumeration rebuilt its item list.
    virtual void onGlobalParamModif(KREvent& event);
    // A pool removed the parameter (a KRParamRemovedFromPoolEvent).
    virtual void onParamRemovedFromPool(KREvent& event);
    // The parameter is being destroyed: a plain KREvent whose source is it.
    virtual void onParamDelete(KREvent& event);
    // The listener was just appended to param's listeners.
    virtual void onAddedToParam(KRParam* param);
    // removeListener was called on param with this listener, whether or not
    // it was registered.
    virtual void onRemovedFromParam(KRParam* param);

    // Registers this listener (a second time when it is already there) with
    // the parameter of that id in pool, or in the parameter manager's main
    // pool when pool is null. False, registering nothing, when there is no
    // such parameter.
    bool startListening(const KRStringC& paramId, KRParamPool* pool);
    // The same lookup, then removes one registration of this listener. False
    // when there is no such parameter.
    bool stopListening(const KRStringC& paramId, KRParamPool* pool);
};
