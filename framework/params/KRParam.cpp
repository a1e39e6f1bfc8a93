/*
 * Implements what parameters of any type share: fallback answers for the value interface, listener
 * registration, event delivery and the record of the pools that hold the parameter. Each fire
 * method passes one event to one listener callback through the listener array. Pools report every
 * entry they add, drop or swap through the _internal methods, and onIdChanged relies on that
 * record to let each pool re-index after a rename. Numeric helpers at the end of truncation and
 * size reporting keep results inside the int range.
 */
#include "framework/params/KRParam.h"

#include "framework/app/KREvent.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamRemovedFromPoolEvent.h"
#include "framework/params/KRParamStartEndValueChangeEvent.h"
#include "framework/params/KRParamValueChangedEvent.h"

#include <climits>
#include <cmath>
#include <memory>

KR_TYPED_DEFINE(KRParam, KRExecutiveLayerObject);

KRParam::AutoSaveRequestHandler KRParam::s_autoSaveRequestHandler = nullptr;

KRParam::KRParam() = default;

KRParam::KRParam(const KRStringC& id) { setId_internal(id); }

// KRTyped and KRCounted are virtual bases, so the most derived class constructs them. They are
// named here because a copy constructor that leaves a base out default-constructs it instead of
// copying it.
KRParam::KRParam(const KRParam& other)
    : KRTyped(other),
      KRCounted(other),
      KRExecutiveLayerObject(other),
      m_listeners(other.m_listeners),
      m_flags(other.m_flags) {}

KRParam::~KRParam() {
    // The derived parts are already destroyed here, so a handler calling a virtual method on the
    // source reaches this class's version; getValueAsFloat, for example, answers false.
    KREvent event(this);
    fireParamDeleteEvent(event);
}

bool KRParam::isAtDefaultValue() const { return true; }

void KRParam::setWithDefaultValue() {}

bool KRParam::copyValue(const KRParam*, KRTyped*) { return false; }

bool KRParam::swapValue(KRParam* other, KRTyped* source) {
    if (other == nullptr) {
        return false;
    }
    // The first copyValue overwrites this value, so it has to be saved beforehand. With 3 here and
    // 8 in other, the clone keeps 3, this takes 8, and other then takes 3 from the clone.
    std::unique_ptr<KRTyped> cloned(copyClone());
    KRParam* former = dynamic_cast<KRParam*>(cloned.get());
    if (former == nullptr) {
        return false;
    }
    // The copy only carries the former value: nobody hears its changes or
    // its deletion.
    former->removeAllListeners();
    copyValue(other, source);
    other->copyValue(former, source);
    return true;
}

bool KRParam::getValueAsBool(bool&) const { return false; }

bool KRParam::getValueAsInt(int& out) const {
    float value = 0.0f;
    if (!getValueAsFloat(value)) {
        return false;
    }
    out = truncateToInt(value);
    return true;
}

bool KRParam::getValueAsFloat(float&) const { return false; }

bool KRParam::getValueAsVec3f(KRVec3f&) const { return false; }

bool KRParam::getValueAsStringC(KRStringC&) const { return false; }

bool KRParam::getValueAsStringW(KRStringW&) const { return false; }

int KRParam::getMemoryUsed() const { return static_cast<int>(sizeof(KRParam)); }

bool KRParam::onLoadValue(KRBinaryFile&) { return true; }

void KRParam::onSaveValue(KRBinaryFile&) const {}

void KRParam::validate() {}

void KRParam::onValueChanged(KRParamValueChangedEvent&) {}

void KRParam::onMinMaxValueChanged(KREvent&) {}

void KRParam::setEnabled(bool enabled) {
    if (enabled) {
        addFlags(kEnabled);
    } else {
        removeFlags(kEnabled);
    }
}

void KRParam::addListener(KRParamListener* listener, bool onlyIfAbsent) {
    if (listener == nullptr) {
        return;
    }
    if (onlyIfAbsent && m_listeners.contains(listener)) {
        return;
    }
    // Appended before the callback, so the listener is already registered when onAddedToParam
    // runs.
    m_listeners.append(listener);
    listener->onAddedToParam(this);
}

void KRParam::removeListener(KRParamListener* listener) {
    if (listener == nullptr) {
        return;
    }
    m_listeners.removeFirst(listener);
    // Last statement: the listener may release the last reference to this
    // parameter.
    listener->onRemovedFromParam(this);
}

void KRParam::removeAllListeners() { m_listeners.removeAll(); }

void KRParam::setValue_AutoSaveStuff() const {
    if (hasFlags(kAutoSavePreference) && s_autoSaveRequestHandler != nullptr) {
        s_autoSaveRequestHandler();
    }
}

void KRParam::fireMinMaxValueChangedEvent(KREvent& event) const {
    m_listeners.fire([&event](KRParamListener& listener) { listener.onMinMaxValueChanged(event); });
}

void KRParam::fireStartEndValueChangeEvent(KRParamStartEndValueChangeEvent& event) const {
    m_listeners.fire([&event](KRParamListener& listener) { listener.onStartEndValueChange(event); });
}

void KRParam::fireParamDeleteEvent(KREvent& event) const {
    m_listeners.fire([&event](KRParamListener& listener) { listener.onParamDelete(event); });
}

void KRParam::fireRemovedFromPoolEvent(KRParamRemovedFromPoolEvent& event) const {
    m_listeners.fire([&event](KRParamListener& listener) { listener.onParamRemovedFromPool(event); });
}

void KRParam::addPoolEntry_internal(KRParamPool* pool) { m_pools.push_back(pool); }

// Drops one element per call: a pool that holds the parameter twice is still recorded once
// afterwards.
void KRParam::removePoolEntry_internal(KRParamPool* pool) {
    const long long at = m_pools.find(pool);
    if (at >= 0) {
        m_pools.erase(m_pools.begin() + at);
    }
}

void KRParam::movePoolEntry_internal(KRParamPool* from, KRParamPool* to) {
    const long long at = m_pools.find(from);
    if (at >= 0) {
        m_pools[at] = to;
    }
}

void KRParam::onIdChanged(const KRStringC& formerId) {
    for (long long i = 0; i < m_pools.size(); ++i) {
        // A pool re-indexes all its entries of the parameter at once.
        if (m_pools.find(m_pools[i]) == i) {
            m_pools[i]->onParamIdChanged_internal(this, formerId);
        }
    }
}

int KRParam::truncateToInt(float value) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // INT_MAX has no exact float, so the test is against 2 to the power 31, the first float that
    // is too large. 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT_MAX.
    if (value >= 2147483648.0f) {
        return INT_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

int KRParam::memoryUsedOf(unsigned long long objectBytes, unsigned long long heapBytes) {
    const unsigned long long limit = static_cast<unsigned long long>(INT_MAX);
    // Subtracting instead of adding keeps the test from wrapping, and the first condition keeps
    // the subtraction from going below zero. With 200 object bytes, more than 2147483447 heap
    // bytes saturate.
    if (objectBytes > limit || heapBytes > limit - objectBytes) {
        return INT_MAX;
    }
    return static_cast<int>(objectBytes + heapBytes);
}

void KRParam::fireValueChangedToListeners(KRParamValueChangedEvent& event) const {
    m_listeners.fire([&event](KRParamListener& listener) { listener.onValueChanged(event); });
}
