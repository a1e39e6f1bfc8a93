/*
 * Keeps parameters by counted pointer in the order they were added, and finds, creates, sets and
 * removes them by id. Three records have to agree: the entry array, the id index and each
 * parameter's own list of pools; addParam and eraseEntry update them together. Events run listener
 * code that may change the pool, so the loops that cause them walk by index and hold a counted
 * reference to the current parameter. The create methods reuse or make a parameter and pass a new
 * one to keep; the set methods build on them for ids not found.
 */
#include "framework/params/KRParamPool.h"

#include "framework/app/KRResourceServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamListener.h"
#include "framework/params/KRParamRemovedFromPoolEvent.h"
#include "framework/params/KRParamServer.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include <utility>

KRParamPool::KRParamPool() = default;

KRParamPool::KRParamPool(const KRParamPool& other)
    : m_reuseOnCreate(other.m_reuseOnCreate),
      m_createOnSet(other.m_createOnSet),
      m_params(other.m_params),
      m_index(other.m_index) {
    // Counts the parameters already told of this pool, so that the handler undoes just those. If
    // the third of five throws, added is 2 and the entries 1 and 0 are taken back.
    long long added = 0;
    try {
        for (; added < m_params.size(); ++added) {
            m_params[added]->addPoolEntry_internal(this);
        }
    } catch (...) {
        // No destructor runs for a pool whose construction failed: no
        // parameter may be left naming it.
        while (added-- > 0) {
            m_params[added]->removePoolEntry_internal(this);
        }
        throw;
    }
}

KRParamPool::~KRParamPool() {
    removeAllParams();
    // Handlers of the removal events, and the deletions of the parameters
    // released, may have added parameters.
    while (!m_params.empty()) {
        // Fires no removal event, so this round gives handlers of that event no new occasion to
        // add entries.
        releaseAllEntries();
    }
}

void KRParamPool::swap(KRParamPool& other) noexcept {
    if (&other == this) {
        return;
    }
    std::swap(m_reuseOnCreate, other.m_reuseOnCreate);
    std::swap(m_createOnSet, other.m_createOnSet);
    m_params.swap(other.m_params);
    m_index.swap(other.m_index);
    // Each entry tells its parameter of its new pool. A parameter in both
    // pools is moved once per entry of each, which leaves it with its counts
    // of entries exchanged, as they are.
    for (const KRCountedPtr<KRParam>& entry : m_params) {
        entry->movePoolEntry_internal(&other, this);
    }
    for (const KRCountedPtr<KRParam>& entry : other.m_params) {
        entry->movePoolEntry_internal(this, &other);
    }
}

bool KRParamPool::reserve(int n) {
    if (n < 0) {
        return false;
    }
    m_params.reserve(n);
    return true;
}

// Compares addresses, not ids, and answers the lowest index for a parameter held more than once.
long long KRParamPool::findIndex(const KRParam* param) const {
    for (long long i = 0; i < m_params.size(); ++i) {
        if (m_params[i].get() == param) {
            return i;
        }
    }
    return -1;
}

void KRParamPool::eraseEntry(long long i) {
    // Keeps the parameter alive until the method returns. If this entry was its last reference, it
    // is destroyed only after all three records have dropped it, so handlers of its deletion meet
    // a consistent pool.
    const KRCountedPtr<KRParam> hold(m_params[i]);
    // Must come before the array erase, because rankOfEntry reads the entry at i and those before
    // it.
    m_index.remove(hold.get(), rankOfEntry(i));
    hold->removePoolEntry_internal(this);
    m_params.erase(m_params.begin() + i);
}

// Tells the index which of a parameter's listings belongs to entry i. If the entries p, q, p share
// an id, erasing the last one needs rank 1, which leaves p, q; rank 0 would leave q, p and make
// findFirst answer the wrong parameter.
long long KRParamPool::rankOfEntry(long long i) const {
    const KRParam* param = m_params[i].get();
    // Only a parameter held more than once needs the entries before it
    // counted.
    if (m_index.countOf(param) <= 1) {
        return 0;
    }
    long long rank = 0;
    for (long long before = 0; before < i; ++before) {
        rank += m_params[before].get() == param ? 1 : 0;
    }
    return rank;
}

void KRParamPool::releaseAllEntries() {
    KRArray<KRCountedPtr<KRParam>> released;
    // The pool is emptied before any reference goes. The parameters are released when the local
    // array is destroyed at the end, so a deletion handler that adds to the pool does not disturb
    // the loop.
    released.swap(m_params);
    m_index.clear();
    for (const KRCountedPtr<KRParam>& entry : released) {
        entry->removePoolEntry_internal(this);
    }
}

void KRParamPool::onParamIdChanged_internal(KRParam* param, const KRStringC& formerId) {
    m_index.rename(param, formerId, m_params);
}

KRParam* KRParamPool::findParam(const KRStringC& id) const { return m_index.findFirst(id); }

// The caller's index is the cursor: it starts at 0 and moves on only when a parameter is returned.
// With three entries the fourth call finds index 3 and answers null. Removing the returned
// parameter between calls shifts the rest down, so the next call would pass one over.
KRParam* KRParamPool::getNextParam(int& index) const {
    if (index < 0 || index >= m_params.size()) {
        return nullptr;
    }
    return m_params[index++].get();
}

bool KRParamPool::getParamValueAsBool(const KRStringC& id, bool defaultValue) const {
    const KRParam* param = findParam(id);
    bool value = defaultValue;
    // The && binds tighter than the ?:, and the whole condition is evaluated before value is read.
    // A missing parameter and a refused conversion therefore both end in the default.
    return param != nullptr && param->getValueAsBool(value) ? value : defaultValue;
}

// A type that keeps KRParam's getValueAsInt gives its truncated float here, so 2.9 is read as 2.
int KRParamPool::getParamValueAsInt(const KRStringC& id, int defaultValue) const {
    const KRParam* param = findParam(id);
    int value = defaultValue;
    return param != nullptr && param->getValueAsInt(value) ? value : defaultValue;
}

float KRParamPool::getParamValueAsFloat(const KRStringC& id, float defaultValue) const {
    const KRParam* param = findParam(id);
    float value = defaultValue;
    return param != nullptr && param->getValueAsFloat(value) ? value : defaultValue;
}

KRStringC KRParamPool::getParamValueAsStringC(const KRStringC& id, const KRStringC& defaultValue) const {
    const KRParam* param = findParam(id);
    // Starts empty instead of copying the default, since a failed getter leads to defaultValue
    // itself.
    KRStringC value;
    return param != nullptr && param->getValueAsStringC(value) ? value : defaultValue;
}

KRStringW KRParamPool::getParamValueAsStringW(const KRStringC& id, const KRStringW& defaultValue) const {
    const KRParam* param = findParam(id);
    KRStringW value;
    return param != nullptr && param->getValueAsStringW(value) ? value : defaultValue;
}

// Does not look for an earlier entry: adding a parameter again gives it a second entry, a second
// listing and a second pool record. Each later step that throws takes back the earlier ones, so a
// failed add leaves the pool as it was.
void KRParamPool::addParam(KRParam* param) {
    if (param == nullptr) {
        return;
    }
    m_params.push_back(KRCountedPtr<KRParam>(param));
    try {
        m_index.append(param);
    } catch (...) {
        m_params.pop_back();
        throw;
    }
    try {
        param->addPoolEntry_internal(this);
    } catch (...) {
        // The listing just appended is the last one of param, hence the count minus one: if it is
        // now listed three times, rank 2 goes. It is dropped before the array entry, while the
        // pool still holds the parameter.
        m_index.remove(param, m_index.countOf(param) - 1);
        m_params.pop_back();
        throw;
    }
}

// Takes out one entry per call, the first that holds param. A parameter held twice therefore needs
// two calls and fires the event each time.
void KRParamPool::removeParam(KRParam* param) {
    if (param == nullptr) {
        return;
    }
    // Held until the end: the event's handlers and the erase must not destroy
    // the parameter under our feet.
    const KRCountedPtr<KRParam> hold(param);
    // A parameter that is not in this pool must not announce a removal.
    if (findIndex(param) < 0) {
        return;
    }
    // Fired while the entry is still in place, so handlers can still find the parameter in the
    // pool.
    KRParamRemovedFromPoolEvent event(param, this);
    param->fireRemovedFromPoolEvent(event);
    // Handlers may have changed the pool: look the entry up again.
    const long long i = findIndex(param);
    if (i >= 0) {
        eraseEntry(i);
    }
}

// An unknown id gives null, which the other overload ignores.
void KRParamPool::removeParam(const KRStringC& id) { removeParam(findParam(id)); }

void KRParamPool::removeAllParams() {
    // Walking from the end means that an erase normally shifts nothing. If the handler for entry 4
    // of five removes entries 0 and 1, the announced one is found at index 2 and erased; indexes 3
    // and 2 are then skipped, and 1 and 0 follow.
    for (long long i = m_params.size() - 1; i >= 0; --i) {
        if (i >= m_params.size()) {
            // Handlers removed entries: the indexes beyond the end are gone.
            continue;
        }
        const KRCountedPtr<KRParam> hold(m_params[i]);
        KRParamRemovedFromPoolEvent event(hold.get(), this);
        hold->fireRemovedFromPoolEvent(event);
        // Drop the entry that was announced, wherever the handlers moved it.
        const long long at = (i < m_params.size() && m_params[i].get() == hold.get()) ? i : findIndex(hold.get());
        if (at >= 0) {
            eraseEntry(at);
        }
    }
}

void KRParamPool::setAllParamsWithDefaultValue() {
    for (long long i = 0; i < m_params.size(); ++i) {
        // The value change runs listeners, and one of them may remove this parameter from the
        // pool. The reference keeps it alive until setWithDefaultValue has returned.
        const KRCountedPtr<KRParam> hold(m_params[i]);
        hold->setWithDefaultValue();
    }
}

void KRParamPool::addListenerToAll(KRParamListener* listener) {
    for (long long i = 0; i < m_params.size(); ++i) {
        const KRCountedPtr<KRParam> hold(m_params[i]);
        // Registers once per entry, so a parameter held twice by the pool gets the listener twice.
        // Because the last argument is false, a listener already there is added again.
        hold->addListener(listener, false);
    }
}

void KRParamPool::removeListenerFromAll(KRParamListener* listener) {
    for (long long i = 0; i < m_params.size(); ++i) {
        const KRCountedPtr<KRParam> hold(m_params[i]);
        // Takes off one registration per entry, the counterpart of addListenerToAll. The hold
        // matters here too, as onRemovedFromParam may release other references to the parameter.
        hold->removeListener(listener);
    }
}

// Changing flags calls no listener, so nothing can alter the pool during the loop and no reference
// has to be held.
void KRParamPool::setAllUndoSensitive(bool undoSensitive) {
    for (long long i = 0; i < m_params.size(); ++i) {
        if (undoSensitive) {
            m_params[i]->addFlags(KRParam::kUndoSensitive);
        } else {
            m_params[i]->removeFlags(KRParam::kUndoSensitive);
        }
    }
}

// ---- Typed lookups ------------------------------------------------------

KRBoolParam* KRParamPool::findBoolParam(const KRStringC& id) const { return dynamic_cast<KRBoolParam*>(findParam(id)); }

// Like the other typed lookups, this answers null both for an unknown id and for a parameter of
// another type. Only the first entry with the id is considered, so an int parameter listed behind
// a float one of the same id is not found.
KRIntParam* KRParamPool::findIntParam(const KRStringC& id) const { return dynamic_cast<KRIntParam*>(findParam(id)); }

KRFloatParam* KRParamPool::findFloatParam(const KRStringC& id) const {
    return dynamic_cast<KRFloatParam*>(findParam(id));
}

KRColorParam* KRParamPool::findColorParam(const KRStringC& id) const {
    return dynamic_cast<KRColorParam*>(findParam(id));
}

KRColor4Param* KRParamPool::findColor4Param(const KRStringC& id) const {
    return dynamic_cast<KRColor4Param*>(findParam(id));
}

KRVec3fParam* KRParamPool::findVec3fParam(const KRStringC& id) const {
    return dynamic_cast<KRVec3fParam*>(findParam(id));
}

KRStringCParam* KRParamPool::findStringCParam(const KRStringC& id) const {
    return dynamic_cast<KRStringCParam*>(findParam(id));
}

KRStringParam* KRParamPool::findStringParam(const KRStringC& id) const {
    return dynamic_cast<KRStringParam*>(findParam(id));
}

KREnumParam* KRParamPool::findEnumParam(const KRStringC& id) const { return dynamic_cast<KREnumParam*>(findParam(id)); }

// ---- Creation -----------------------------------------------------------

template <typename T>
T* KRParamPool::findReusable(const KRStringC& id) const {
    // With reuse off, or when the first entry with the id has another type, this is null and the
    // caller makes a new parameter. If an int is requested under the id of a float, the int is
    // appended behind it and findParam goes on answering the float.
    return m_reuseOnCreate ? dynamic_cast<T*>(findParam(id)) : nullptr;
}

// A parameter without an id is returned but not added: the pool then holds no reference to it, and
// keeping it alive is up to the caller.
template <typename T>
T* KRParamPool::keep(T* param) {
    if (!param->getId().empty()) {
        addParam(param);
    }
    return param;
}

KRBoolParam* KRParamPool::createBoolParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id,
                                          bool buttonStyle) {
    // A reused parameter is returned as it stands: the listener is not added to it, and the
    // resource id and button style are ignored. The creators below treat their arguments the same
    // way.
    if (KRBoolParam* reused = findReusable<KRBoolParam>(id)) {
        return reused;
    }
    return keep(KRParamServer::simpleCreateBoolParam(listener, rscId, id, buttonStyle));
}

KRIntParam* KRParamPool::createIntParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id) {
    if (KRIntParam* reused = findReusable<KRIntParam>(id)) {
        return reused;
    }
    return keep(KRParamServer::simpleCreateIntParam(listener, rscId, id));
}

KRFloatParam* KRParamPool::createFloatParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id) {
    if (KRFloatParam* reused = findReusable<KRFloatParam>(id)) {
        return reused;
    }
    return keep(KRParamServer::simpleCreateFloatParam(listener, rscId, id));
}

KRVec3fParam* KRParamPool::createVec3fParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id) {
    if (KRVec3fParam* reused = findReusable<KRVec3fParam>(id)) {
        return reused;
    }
    return keep(KRParamServer::simpleCreateVec3fParam(listener, rscId, id));
}

KRColorParam* KRParamPool::createColorParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id) {
    if (KRColorParam* reused = findReusable<KRColorParam>(id)) {
        return reused;
    }
    return keep(KRParamServer::simpleCreateColorParam(listener, rscId, id));
}

KRColor4Param* KRParamPool::createColor4Param(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id) {
    if (KRColor4Param* reused = findReusable<KRColor4Param>(id)) {
        return reused;
    }
    return keep(KRParamServer::simpleCreateColor4Param(listener, rscId, id));
}

KRStringCParam* KRParamPool::createStringCParam(KRParamListener* listener, const KRStringC& id) {
    if (KRStringCParam* reused = findReusable<KRStringCParam>(id)) {
        return reused;
    }
    // Made directly instead of through KRParamServer, so there is no resource id to pass. The
    // listener is attached before the parameter enters the pool.
    KRStringCParam* param = new KRStringCParam(id);
    if (listener != nullptr) {
        param->addListener(listener, false);
    }
    return keep(param);
}

KRStringParam* KRParamPool::createStringParam(KRParamListener* listener, const KRStringC& id) {
    if (KRStringParam* reused = findReusable<KRStringParam>(id)) {
        return reused;
    }
    KRStringParam* param = new KRStringParam(id);
    if (listener != nullptr) {
        param->addListener(listener, false);
    }
    return keep(param);
}

KREnumParam* KRParamPool::createEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds,
                                          const KRStringC& rscId, const KRStringC& id, const KRArray<int>* userIds) {
    if (KREnumParam* reused = findReusable<KREnumParam>(id)) {
        return reused;
    }
    return keep(KRParamServer::simpleCreateEnumParam(listener, itemIds, rscId, id, userIds));
}

KREnumParam* KRParamPool::createEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds,
                                          const KRStringC& id) {
    // The id serves as both resource id and parameter id, and null means that no user ids are
    // given.
    return createEnumParam(listener, itemIds, id, id, nullptr);
}

KREnumParam* KRParamPool::createEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds,
                                          const KRArray<int>& userIds, const KRStringC& id) {
    return createEnumParam(listener, itemIds, id, id, &userIds);
}

namespace {

// The item ids of the axis enumerations, made at the first request. Each id
// is recorded as the last named text resource, as every place naming a
// text resource does.
const KRArray<KRStringC>& xyzItemIds() {
    // The lambda runs once, at the first call, so later calls leave s_lastTextRscId_PRIVATE alone;
    // after the first it names xyz-z.
    static const KRArray<KRStringC> ids = [] {
        KRArray<KRStringC> made;
        for (const char* id : {"xyz-x", "xyz-y", "xyz-z"}) {
            KRResourceServer::s_lastTextRscId_PRIVATE = id;
            made.push_back(KRStringC(id));
        }
        return made;
    }();
    return ids;
}

// Widget style and orientation of the axis enumerations.
constexpr int kXYZWidgetStyle = 3;
constexpr int kXYZWidgetOrientation = 0;

}  // namespace

KREnumParam* KRParamPool::createXYZEnumParam(KRParamListener* listener, const KRStringC& id) {
    // Searched here first so that the item ids are not made when a parameter can be reused.
    KREnumParam* param = findReusable<KREnumParam>(id);
    if (param == nullptr) {
        param = createEnumParam(listener, xyzItemIds(), id);
    }
    // Applied to a reused parameter as well, whereas the other creators return one untouched.
    param->setWidgetStyle(kXYZWidgetStyle);
    param->setWidgetOrientation(kXYZWidgetOrientation);
    return param;
}

// ---- Type-neutral setting by id -------------------------------------------

bool KRParamPool::createsOnSet(const SetParamValueOptions& options) const {
    // Either switch is enough: the pool-wide one or the option of the single call.
    return m_createOnSet || options.createIfMissing;
}

// Clears as well as sets, so the two preference bits follow the options whatever the creator left
// in them. Other flags, such as kEnabled, stay as they are.
void KRParamPool::applyCreationFlags(KRParam* param, const SetParamValueOptions& options) {
    if (options.preference) {
        param->addFlags(KRParam::kPreference);
    } else {
        param->removeFlags(KRParam::kPreference);
    }
    if (options.autoSavePreference) {
        param->addFlags(KRParam::kAutoSavePreference);
    } else {
        param->removeFlags(KRParam::kAutoSavePreference);
    }
}

namespace {

// The value of a parameter a setParamValueAs operation has just created:
// as a change, or as its default and value at once. The colour, vector and
// string types request one more auto-save for a new preference, so that it
// is saved even when the value equals the construction value.
template <typename T, typename V>
void setCreatedValue(T* param, const V& value, const KRParamPool::SetParamValueOptions& options,
                     bool saveNewPreference) {
    if (!options.asValueChange) {
        param->setDefaultValue(value, true);
        return;
    }
    param->setValue(value, nullptr);
    // The request goes out only if the parameter has kAutoSavePreference, so the creation flags
    // must have been applied before this.
    if (saveNewPreference && (options.preference || options.autoSavePreference)) {
        param->setValue_AutoSaveStuff();
    }
}

}  // namespace

// Shared path of the typed setters, which supply the two steps that differ: setExisting offers the
// value to a parameter already there, and create makes a missing one. For an existing parameter
// the options are not read, and it is returned whether or not it accepted the value. Null means
// that the id is unknown and creation is not allowed.
template <typename V, typename SetExisting, typename Create>
KRParam* KRParamPool::setOrCreateParam(const KRStringC& id, const V& value, const SetParamValueOptions& options,
                                       SetExisting setExisting, Create create, bool saveNewPreference) {
    if (KRParam* existing = findParam(id)) {
        setExisting(existing);
        return existing;
    }
    if (!createsOnSet(options)) {
        return nullptr;
    }
    // auto keeps the concrete type: setCreatedValue calls setDefaultValue and setValue, which
    // KRParam does not declare.
    auto* param = create();
    // Comes before the value, because setValue asks for an auto-save only if the flag is already
    // set.
    applyCreationFlags(param, options);
    setCreatedValue(param, value, options, saveNewPreference);
    return param;
}

// An existing parameter keeps its type: if the id belongs to an int parameter, the bool is offered
// to it through setValueAsBool and no bool parameter is made.
KRParam* KRParamPool::setParamValueAsBool(const KRStringC& id, bool value, const SetParamValueOptions& options) {
    return setOrCreateParam(
        id, value, options, [&](KRParam* existing) { existing->setValueAsBool(value); },
        [&] { return createBoolParam(nullptr, KRStringC(), id, false); }, false);
}

KRParam* KRParamPool::setParamValueAsInt(const KRStringC& id, int value, const SetParamValueOptions& options) {
    return setOrCreateParam(
        id, value, options, [&](KRParam* existing) { existing->setValueAsInt(value); },
        [&] { return createIntParam(nullptr, KRStringC(), id); }, false);
}

KRParam* KRParamPool::setParamValueAsFloat(const KRStringC& id, float value, const SetParamValueOptions& options) {
    return setOrCreateParam(
        id, value, options, [&](KRParam* existing) { existing->setValueAsFloat(value); },
        [&] { return createFloatParam(nullptr, KRStringC(), id); }, false);
}

KRParam* KRParamPool::setParamValueAsColor(const KRStringC& id, const KRColor4ub& value,
                                           const SetParamValueOptions& options) {
    // A missing parameter is made as a KRColor4Param, while an existing one of any type is offered
    // the colour through setValueAsColor.
    return setOrCreateParam(
        id, value, options, [&](KRParam* existing) { existing->setValueAsColor(value); },
        [&] { return createColor4Param(nullptr, KRStringC(), id); }, true);
}

KRParam* KRParamPool::setParamValueAsVec3f(const KRStringC& id, const KRVec3f& value,
                                           const SetParamValueOptions& options) {
    return setOrCreateParam(
        id, value, options, [&](KRParam* existing) { existing->setValueAsVec3f(value); },
        [&] { return createVec3fParam(nullptr, KRStringC(), id); }, true);
}

KRParam* KRParamPool::setParamValueAsString(const KRStringC& id, const KRStringC& value,
                                            const SetParamValueOptions& options) {
    // Takes the same steps as setOrCreateParam, but written out, because setValue of the
    // byte-string type is called without a source and so does not fit setCreatedValue.
    if (KRParam* existing = findParam(id)) {
        existing->setValueAsString(value);
        return existing;
    }
    if (!createsOnSet(options)) {
        return nullptr;
    }
    KRStringCParam* param = createStringCParam(nullptr, id);
    applyCreationFlags(param, options);
    // Sets default and value together and returns early, so no extra auto-save request follows on
    // this path.
    if (!options.asValueChange) {
        param->setDefaultValue(value, true);
        return param;
    }
    // The byte-string change takes no source.
    param->setValue(value);
    if (options.preference || options.autoSavePreference) {
        param->setValue_AutoSaveStuff();
    }
    return param;
}

KRParam* KRParamPool::setParamValueAsString(const KRStringC& id, const KRStringW& value,
                                            const SetParamValueOptions& options) {
    if (KRParam* existing = findParam(id)) {
        existing->setValueAsString(value);
        return existing;
    }
    if (!createsOnSet(options)) {
        return nullptr;
    }
    // Wide text creates a KRStringParam, byte text a KRStringCParam. Whichever call comes first
    // fixes the type, since later ones find the id and go through setValueAsString.
    KRStringParam* param = createStringParam(nullptr, id);
    applyCreationFlags(param, options);
    setCreatedValue(param, value, options, true);
    return param;
}
