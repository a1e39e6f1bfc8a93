#pragma once

#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRListenerArray.h"
#include "framework/params/KRParamListener.h"

class KRBinaryFile;
class KRColor4ub;
class KREvent;
class KRParamRemovedFromPoolEvent;
class KRParamPool;
class KRParamStartEndValueChangeEvent;
class KRParamValueChangedEvent;
class KRVec3f;

// A named, typed, observable value: the common base of every parameter type.
//
// It holds what all types share: the id and help of KRExecutiveLayerObject,
// a flag word, the listeners, and the virtual value interface (conversions in
// and out by value type, defaults, copy and swap, persistence hooks, change
// hooks). It holds no value: the typed parameters add the value, its default,
// its range and their typed value-changed event. Parameters are shared
// through KRCountedPtr<KRParam>.
//
// The change contract every typed setValue(value, source) follows:
// 1. bring the value into the range (for types with one);
// 2. compare with the current value; when equal, stop (no event, no
//    auto-save request);
// 3. build the typed event (parameter, source, old value where the type has
//    one), store the value, run the parameter's own onValueChanged hook, fire
//    the event to the listeners, then call setValue_AutoSaveStuff().
// Resetting to the default, copyValue (and so setValueAs and swapValue) and
// onLoadValue all go through the typed setValue.
//
// Listeners are called by the firing rule of KRListenerArray: in
// registration order; handlers may add or remove listeners, change values
// and fire again.
//
// Failures are false results, never exceptions: a conversion that is not
// possible answers false and changes nothing.
class KRParam : public virtual KRExecutiveLayerObject {
    KR_TYPED_DECLARE();

    // Flag bits. Bit 0x4 and the bits above 0x80 are not used.
    enum Flags : int {
        // Saved to and loaded from the main preference file; reset-all
        // puts it back to its default.
        kPreference = 0x1,
        // Changes through the set-parameter-value command become undo steps.
        kUndoSensitive = 0x2,
        // Every value change asks for a deferred save of the auto-save
        // preferences (and the parameter belongs to that file).
        kAutoSavePreference = 0x8,
        // Menus bound to a disabled parameter are greyed out.
        kEnabled = 0x10,
        // The desktop program redraws all views after its widgets change it.
        kRedrawViews = 0x20,
        // Widgets and hot keys do not change it while the document is locked.
        kDocumentLockSensitive = 0x40,
        // Widget display hint (logarithmic slider, multi-line label).
        kDisplayHint = 0x80,
        // Every constructor's flag word.
        kConstructionFlags = kEnabled | kDocumentLockSensitive,
    };

    // Empty id, no listeners, flags kConstructionFlags.
    KRParam();
    explicit KRParam(const KRStringC& id);
    // The same id and help, the listeners without the emptied slots (they are
    // not told), the same flags; not firing. The reference count starts at 0.
    KRParam(const KRParam& other);
    KRParam& operator=(const KRParam&) = delete;
    // Fires a plain KREvent whose source is this parameter to the listeners'
    // onParamDelete; they are not told onRemovedFromParam.
    ~KRParam() override;

    // ---- Value interface ------------------------------------------------

    // True here (no value).
    virtual bool isAtDefaultValue() const;
    // Nothing here; typed parameters set their default through setValue.
    virtual void setWithDefaultValue();
    // Takes from's value, converted as the typed parameter accepts it, through
    // its setValue with the given source. False here (no value to take) and
    // whenever the conversion is not possible; this is then unchanged.
    virtual bool copyValue(const KRParam* from, KRTyped* source);
    // Exchanges the values of this and other: this takes other's value, then
    // other takes this one's former value (each parameter's listeners hear its
    // own change). Works through a clone of this parameter that has no
    // listeners. False only for a null other.
    virtual bool swapValue(KRParam* other, KRTyped* source);

    // Type-neutral setters: the value is wrapped in a temporary parameter of
    // its own type and handed to copyValue with no source; the result tells
    // whether this parameter accepted the conversion.
    virtual bool setValueAsBool(bool value);
    virtual bool setValueAsInt(int value);
    virtual bool setValueAsFloat(float value);
    virtual bool setValueAsColor(const KRColor4ub& value);
    virtual bool setValueAsVec3f(const KRVec3f& value);
    virtual bool setValueAsString(const KRStringC& value);
    virtual bool setValueAsString(const KRStringW& value);

    // Type-neutral getters: true and the converted value when the type gives
    // one; false with out untouched otherwise (the defaults here).
    virtual bool getValueAsBool(bool& out) const;
    // Here: getValueAsFloat truncated toward zero; a float beyond the int
    // range gives the nearest int bound, NaN gives 0. False when
    // getValueAsFloat fails.
    virtual bool getValueAsInt(int& out) const;
    virtual bool getValueAsFloat(float& out) const;
    virtual bool getValueAsVec3f(KRVec3f& out) const;
    virtual bool getValueAsStringC(KRStringC& out) const;
    virtual bool getValueAsStringW(KRStringW& out) const;

    // Bytes the parameter occupies: its object size, plus the heap storage
    // of the strings of a typed parameter.
    virtual int getMemoryUsed() const;

    // Persistence hooks: read or write the value payload of the type.
    // onLoadValue answers whether the payload was read whole; one that cannot
    // be (a closed file, a file ending inside it) leaves the value as it is
    // and answers false. Here, as for every type without a payload, nothing
    // is read or written and loading answers true.
    virtual bool onLoadValue(KRBinaryFile& file);
    virtual void onSaveValue(KRBinaryFile& file) const;

    // Brings an inconsistent value back into its allowed set; nothing here.
    virtual void validate();

    // Change hooks of the parameter itself, run on every change before the
    // listeners hear of it. Empty here.
    virtual void onValueChanged(KRParamValueChangedEvent& event);
    virtual void onMinMaxValueChanged(KREvent& event);

    // ---- Flags ------------------------------------------------------------

    int getFlags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags; }
    // Sets the given bits.
    void addFlags(int bits) { m_flags |= bits; }
    // Clears the given bits.
    void removeFlags(int bits) { m_flags &= ~bits; }
    // True when all the given bits are set.
    bool hasFlags(int bits) const { return (m_flags & bits) == bits; }
    bool isEnabled() const { return hasFlags(kEnabled); }
    // Sets or clears kEnabled; tells no listener.
    void setEnabled(bool enabled);

    // ---- Listeners ------------------------------------------------------

    // Ignores null. With onlyIfAbsent and the listener already registered,
    // nothing happens; otherwise the listener is appended (a second time when
    // it is there: it then hears every event twice) and told onAddedToParam.
    void addListener(KRParamListener* listener, bool onlyIfAbsent);
    // Ignores null. Removes the first registration of the listener (during a
    // fire its slot is emptied), then tells it onRemovedFromParam, also when
    // it was not registered.
    void removeListener(KRParamListener* listener);
    // Removes every registration; the listeners are not told.
    void removeAllListeners();
    const KRListenerArray<KRParamListener>& getListeners() const { return m_listeners; }

    // ---- Auto-save request ----------------------------------------------

    // Called by every typed setValue after an actual change: when the flags
    // hold kAutoSavePreference and a preference manager is there (a handler is
    // installed), asks it for a deferred save of the auto-save preferences.
    void setValue_AutoSaveStuff() const;

    // The preference manager's "auto-save preferences need saving" request.
    // The manager installs it while it exists and clears it when released;
    // null means there is no manager.
    typedef void (*AutoSaveRequestHandler)();
    static AutoSaveRequestHandler s_autoSaveRequestHandler;

    // ---- Fires (the firing rule) --------------------------------------

    void fireMinMaxValueChangedEvent(KREvent& event) const;
    void fireStartEndValueChangeEvent(KRParamStartEndValueChangeEvent& event) const;
    void fireParamDeleteEvent(KREvent& event) const;
    void fireRemovedFromPoolEvent(KRParamRemovedFromPoolEvent& event) const;

    // ---- Pools holding the parameter (kept by KRParamPool) ------------

    // One more entry of pool holds the parameter.
    void addPoolEntry_internal(KRParamPool* pool);
    // One entry of pool holds it no more; nothing when none did.
    void removePoolEntry_internal(KRParamPool* pool);
    // An entry of from now belongs to to (the pools were swapped).
    void movePoolEntry_internal(KRParamPool* from, KRParamPool* to);

protected:
    // Tells every pool holding the parameter, so that their lookups by id
    // follow the rename.
    void onIdChanged(const KRStringC& formerId) override;

    // Delivers a typed value-changed event to the listeners' onValueChanged;
    // the typed parameters' fireValueChangedEvent use it.
    void fireValueChangedToListeners(KRParamValueChangedEvent& event) const;

    // The float truncated toward zero, defined for every float (the C++
    // conversion is not): beyond the int range the nearest int bound, NaN 0.
    // The rule of getValueAsInt here, for the types that take an int from a
    // float by their own path.
    static int truncateToInt(float value);
    // objectBytes + heapBytes as getMemoryUsed answers it, saturated at
    // INT_MAX.
    static int memoryUsedOf(unsigned long long objectBytes, unsigned long long heapBytes);

private:
    KRListenerArray<KRParamListener> m_listeners;
    int m_flags = kConstructionFlags;
    // One element per pool entry holding the parameter (a pool that holds
    // it twice is there twice). Not copied: a copy is in no pool.
    KRArray<KRParamPool*> m_pools;
};
