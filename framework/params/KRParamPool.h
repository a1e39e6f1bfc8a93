#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamIdIndex.h"

class KRBoolParam;
class KRColor4Param;
class KRColor4ub;
class KRColorParam;
class KREnumParam;
class KRFloatParam;
class KRIntParam;
class KRParamListener;
class KRStringCParam;
class KRStringParam;
class KRVec3f;
class KRVec3fParam;

// An ordered collection of counted references to parameters, looked up by id.
//
// The pool holds one reference per entry, in the order of addition. Ids need
// not be unique and one parameter may be added twice: every lookup by id takes
// the first entry whose id has the same bytes (case-sensitive, no trimming).
// No entry is ever null. Lookups go through an index by id, so they cost the
// same in a pool of thousands; the index follows every change of the entries
// and every rename of a parameter the pool holds (KRExecutiveLayerObject's
// setId_internal).
//
// It creates parameters of every type (with their label text resource and a
// first listener), reads and writes their values by id in a type-neutral way,
// broadcasts listeners and removes parameters with a removed-from-pool event.
//
// Handlers run by the events a pool fires may change the pool: the
// operations that walk the whole pool re-read it at every step.
//
// Single-threaded, like the parameters it holds.
class KRParamPool {
public:
    // Used only when the parameter set by id does not exist yet.
    struct SetParamValueOptions {
        // Create the parameter when the pool has none with that id.
        bool createIfMissing = false;
        // The new parameter is a preference (flag kPreference; else cleared).
        bool preference = false;
        // The new parameter is an auto-save preference (flag
        // kAutoSavePreference; else cleared).
        bool autoSavePreference = false;
        // True: the value reaches the new parameter through its setValue
        // (clamped, events, auto-save request). False: the value becomes the
        // new parameter's default and value at once, silently.
        bool asValueChange = false;
    };

    // Empty, both flags false.
    KRParamPool();
    // The same parameters in the same order (one more reference each) and
    // the same flags. No event is fired.
    KRParamPool(const KRParamPool& other);
    KRParamPool& operator=(const KRParamPool&) = delete;
    // removeAllParams, then releases any entry a handler added meanwhile.
    virtual ~KRParamPool();

    // Exchanges the entries and the flags of the two pools; no event is
    // fired and no reference changes.
    void swap(KRParamPool& other) noexcept;

    // When true, a create operation returns the existing parameter of the
    // requested type with that id instead of making a new one.
    bool m_reuseOnCreate = false;
    // When true, the setParamValueAs operations create a missing parameter as
    // if their options asked for it.
    bool m_createOnSet = false;

    // ---- Lookups (first matching entry) ------------------------------------

    // Makes room for n entries without adding any. False, changing nothing,
    // for a negative n.
    bool reserve(int n);

    // The first parameter with that id, or null.
    KRParam* findParam(const KRStringC& id) const;
    // The first parameter with that id, cast to the type; null when there is
    // none or when that first parameter is of another type (a later one with
    // the same id is not looked at).
    KRBoolParam* findBoolParam(const KRStringC& id) const;
    KRIntParam* findIntParam(const KRStringC& id) const;
    KRFloatParam* findFloatParam(const KRStringC& id) const;
    KRColorParam* findColorParam(const KRStringC& id) const;
    KRColor4Param* findColor4Param(const KRStringC& id) const;
    KRVec3fParam* findVec3fParam(const KRStringC& id) const;
    KRStringCParam* findStringCParam(const KRStringC& id) const;
    KRStringParam* findStringParam(const KRStringC& id) const;
    KREnumParam* findEnumParam(const KRStringC& id) const;

    // Iteration: index = startGetParams(), then getNextParam(index) until it
    // answers null (at the end index is left unchanged).
    int startGetParams() const { return 0; }
    KRParam* getNextParam(int& index) const;
    int getNumParams() const { return static_cast<int>(m_params.size()); }

    // The value of the first parameter with that id through its typed
    // getValueAs; defaultValue when there is no such parameter or the
    // parameter gives no value of that type.
    bool getParamValueAsBool(const KRStringC& id, bool defaultValue) const;
    int getParamValueAsInt(const KRStringC& id, int defaultValue) const;
    float getParamValueAsFloat(const KRStringC& id, float defaultValue) const;
    KRStringC getParamValueAsStringC(const KRStringC& id, const KRStringC& defaultValue) const;
    KRStringW getParamValueAsStringW(const KRStringC& id, const KRStringW& defaultValue) const;

    // ---- Changes ----------------------------------------------------------

    // Appends a counted reference; null is ignored. No duplicate check. On
    // failure (out of memory) the pool is left as it was.
    void addParam(KRParam* param);
    // When param is in the pool: fires a KRParamRemovedFromPoolEvent {param,
    // this pool} to its listeners, then erases its first entry. Otherwise
    // nothing changes. The parameter is held by a counted reference during the
    // call, so a parameter that nothing else holds (the pool's entry, or a
    // new parameter never stored) is destroyed when the call ends. A null
    // param is ignored.
    void removeParam(KRParam* param);
    // The same for the first parameter with that id; nothing when none.
    void removeParam(const KRStringC& id);
    // From the last entry to the first (the entries present at the start):
    // fires the removed-from-pool event, then drops the entry, which destroys
    // a parameter that nothing else holds.
    void removeAllParams();
    // setWithDefaultValue on every parameter, in order.
    void setAllParamsWithDefaultValue();
    // addListener(listener, false) on every parameter.
    void addListenerToAll(KRParamListener* listener);
    // removeListener(listener) on every parameter.
    void removeListenerFromAll(KRParamListener* listener);
    // Sets or clears kUndoSensitive on every parameter.
    void setAllUndoSensitive(bool undoSensitive);

    // A parameter the pool holds was renamed from formerId: its entries are
    // now found by its new id (KRParam::onIdChanged calls it).
    void onParamIdChanged_internal(KRParam* param, const KRStringC& formerId);

    // ---- Creation ---------------------------------------------------------
    // rscId is the id of the label text resource (none when empty or not
    // registered); listener, when not null, is added once to the new
    // parameter. A parameter made with a non-empty id is added to the pool; one
    // made with an empty id is returned unheld. With m_reuseOnCreate, an
    // existing first parameter with the id and of the requested type is
    // returned as it is (listener not added, other arguments ignored).

    KRBoolParam* createBoolParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id,
                                 bool buttonStyle);
    KRIntParam* createIntParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    KRFloatParam* createFloatParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    KRVec3fParam* createVec3fParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    KRColorParam* createColorParam(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    KRColor4Param* createColor4Param(KRParamListener* listener, const KRStringC& rscId, const KRStringC& id);
    // No label.
    KRStringCParam* createStringCParam(KRParamListener* listener, const KRStringC& id);
    KRStringParam* createStringParam(KRParamListener* listener, const KRStringC& id);
    // Items from itemIds (selection and default 0 when there is one), user
    // ids when userIds is not null, help text found from the label or the id.
    KREnumParam* createEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds, const KRStringC& rscId,
                                 const KRStringC& id, const KRArray<int>* userIds);
    // Label resource id = id, no user ids.
    KREnumParam* createEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds, const KRStringC& id);
    // Label resource id = id.
    KREnumParam* createEnumParam(KRParamListener* listener, const KRArray<KRStringC>& itemIds,
                                 const KRArray<int>& userIds, const KRStringC& id);
    // An enumeration of "xyz-x", "xyz-y", "xyz-z" (label resource id = id);
    // new or reused, its widget style is set to 3 and its orientation to 0.
    KREnumParam* createXYZEnumParam(KRParamListener* listener, const KRStringC& id);

    // ---- Type-neutral setting by id ---------------------------------------
    // An existing first parameter with the id gets the value through its
    // setValueAs (a refused conversion is not reported) and is returned; the
    // options are then not used. A missing one is created when
    // m_createOnSet or options.createIfMissing (see SetParamValueOptions),
    // typed by the operation (KRColor4Param for a colour), without label or
    // listener; null when it is neither there nor created.

    KRParam* setParamValueAsBool(const KRStringC& id, bool value, const SetParamValueOptions& options);
    KRParam* setParamValueAsInt(const KRStringC& id, int value, const SetParamValueOptions& options);
    KRParam* setParamValueAsFloat(const KRStringC& id, float value, const SetParamValueOptions& options);
    KRParam* setParamValueAsColor(const KRStringC& id, const KRColor4ub& value, const SetParamValueOptions& options);
    KRParam* setParamValueAsVec3f(const KRStringC& id, const KRVec3f& value, const SetParamValueOptions& options);
    KRParam* setParamValueAsString(const KRStringC& id, const KRStringC& value, const SetParamValueOptions& options);
    KRParam* setParamValueAsString(const KRStringC& id, const KRStringW& value, const SetParamValueOptions& options);

private:
    // Index of the first entry holding param, or -1.
    long long findIndex(const KRParam* param) const;
    // Drops the entry at index i from the array, the index by id and the
    // parameter's pools; the reference is released last, once the pool is
    // whole again.
    void eraseEntry(long long i);
    // The rank of the entry at index i among the entries holding the same
    // parameter (0 for the first).
    long long rankOfEntry(long long i) const;
    // Empties the pool without any event, releasing the references after
    // the pool is empty.
    void releaseAllEntries();
    // The first parameter with the id when m_reuseOnCreate is on and it is a
    // T; null otherwise.
    template <typename T>
    T* findReusable(const KRStringC& id) const;
    // Adds param when the id is not empty; returns it.
    template <typename T>
    T* keep(T* param);
    // Flags of a parameter created by a setParamValueAs operation.
    static void applyCreationFlags(KRParam* param, const SetParamValueOptions& options);
    bool createsOnSet(const SetParamValueOptions& options) const;
    // The common road of the setParamValueAs operations: an existing
    // parameter takes the value through setExisting; otherwise, when the
    // options allow it, create() makes one that gets the creation flags and
    // the value.
    template <typename V, typename SetExisting, typename Create>
    KRParam* setOrCreateParam(const KRStringC& id, const V& value, const SetParamValueOptions& options,
                              SetExisting setExisting, Create create, bool saveNewPreference);

    KRArray<KRCountedPtr<KRParam>> m_params;
    // The entries of m_params by id.
    KRParamIdIndex m_index;
};
