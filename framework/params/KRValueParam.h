#pragma once

#include "framework/params/KRParamWithTextRsc.h"

#include <type_traits>
#include <utility>

class KRBinaryFile;
class KRTyped;

namespace KRValueParamDetail {

// Whether a value-changed event keeps the value the parameter had before
// (the colour event does not).
template <typename Event, typename Value, typename = void>
struct KeepsOldValue : std::false_type {};
template <typename Event, typename Value>
struct KeepsOldValue<Event, Value, std::void_t<decltype(std::declval<Event&>().setOldValue(std::declval<Value>()))>>
    : std::true_type {};

}  // namespace KRValueParamDetail

// The part that the typed parameters holding one value of type T with a
// default share: the two fields, the change operation of the parameters'
// change contract (see KRParam), the default handling and the payload
// framing. Derived is the parameter class itself, which brings what differs:
//   - ValueEvent, its value-changed event, built from a Derived* and fired
//     through Derived::fireValueChangedEvent; the events with an old value
//     (setOldValue) get the value from before the change;
//   - static bool readPayload(KRBinaryFile&, T&) and
//     static void writePayload(KRBinaryFile&, ValueArg): the bytes of its
//     value payload, the read answering whether they were read whole;
//   - its constructors and copies, its conversions and its registered class.
// Equality is T's operator== (IEEE for floats: a NaN on either side counts as
// a change). Base is the parameter base the class derives from virtually.
template <typename Derived, typename T, typename ValueEvent, typename Base = KRParamWithTextRsc>
class KRValueParam : public virtual Base {
public:
    // How the operations take and give a value: numbers by value, the
    // others by reference.
    typedef typename std::conditional<std::is_arithmetic<T>::value, T, const T&>::type ValueArg;

    ~KRValueParam() override = default;

    // ---- Value interface overrides ----------------------------------------

    // value == default.
    bool isAtDefaultValue() const override { return m_value == m_defaultValue; }
    // setValue(default) with no source, through the virtual setValue.
    void setWithDefaultValue() override { setValue(m_defaultValue, nullptr); }
    // The size of the parameter object (it owns no heap storage).
    int getMemoryUsed() const override { return static_cast<int>(sizeof(Derived)); }
    // Reads the payload into a scratch value and passes it to setValue with
    // no source. A payload that cannot be read whole (a truncated record, no
    // open file) leaves the value as it is and answers false: a cut file
    // never turns a value into a construction value.
    bool onLoadValue(KRBinaryFile& file) override {
        T read{};
        if (!Derived::readPayload(file, read)) {
            return false;
        }
        setValue(read, nullptr);
        return true;
    }
    void onSaveValue(KRBinaryFile& file) const override { Derived::writePayload(file, m_value); }

    // ---- Own operations ---------------------------------------------------

    // The change operation: when value equals the value, nothing happens;
    // otherwise builds the ValueEvent with the source (and the old value
    // where the event keeps one), stores the value, runs onValueChanged,
    // fires the event and requests an auto-save. A class with a range
    // brings the value into it first (KRRangedParam).
    virtual void setValue(ValueArg value, KRTyped* source) { changeValue(value, source); }
    // Sets the default; when alsoSetValue, also the value field directly (no
    // event, no auto-save request).
    void setDefaultValue(ValueArg value, bool alsoSetValue) {
        m_defaultValue = value;
        if (alsoSetValue) {
            m_value = m_defaultValue;
        }
    }
    ValueArg getValue() const { return m_value; }
    ValueArg getDefaultValue() const { return m_defaultValue; }

protected:
    KRValueParam() = default;
    KRValueParam(ValueArg value, ValueArg defaultValue) : m_value(value), m_defaultValue(defaultValue) {}
    KRValueParam(const KRValueParam&) = default;

    // The change operation once the value is what is to be stored.
    void changeValue(ValueArg value, KRTyped* source) {
        if (value == m_value) {
            return;
        }
        Derived& self = static_cast<Derived&>(*this);
        ValueEvent event(&self);
        event.setSource(source);
        if constexpr (KRValueParamDetail::KeepsOldValue<ValueEvent, ValueArg>::value) {
            event.setOldValue(m_value);
        }
        m_value = value;
        this->onValueChanged(event);
        self.fireValueChangedEvent(event);
        this->setValue_AutoSaveStuff();
    }
    // The value field, for the few writes that are silent by design.
    T& valueField() { return m_value; }

private:
    T m_value{};
    T m_defaultValue{};
};
