/*
 * Runs the type-neutral setters against several parameter classes from one table. Each row builds
 * a target, calls one setter on it and states the returned flag, the text of the value afterwards
 * and the number of change events. A refused call must leave the value as it was and fire nothing;
 * an accepted one fires only if the stored value really changes. The loop knows its target as a
 * plain KRParam, so the rows' show functions go through as<T> to reach the typed getter.
 */
#include "KRStringTestSupport.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Counts value changes and remembers whether any carried a source.
class ChangeCounter : public KRParamListener {
public:
    void onValueChanged(KRParamValueChangedEvent& event) override {
        ++m_changes;
        // The flag is sticky: once one event has carried a source, a later event without one
        // cannot clear it.
        m_sawSource = m_sawSource || event.getSource() != nullptr;
    }
    int m_changes = 0;
    bool m_sawSource = false;
};

// The reference form of dynamic_cast throws std::bad_cast on a mismatch, so a row that pairs a
// show function with the wrong class fails instead of reading the wrong type.
template <typename T>
const T& as(const KRParam& param) {
    return dynamic_cast<const T&>(param);
}

// The order of the items fixes their indices: low is 0, mid is 1 and high is 2, which is why
// selecting "high" by its id must show "2". The caller takes over the new object.
KREnumParam* makeEnum() {
    auto* e = new KREnumParam("e");
    KRArray<KRStringC> items;
    for (const char* item : {"low", "mid", "high"}) {
        items.push_back(KRStringC(item));
    }
    e->setAllItems(items, true);
    return e;
}

// Gives the float the range 0 to 1, so an integer 3 set on it ends as 1.0.
KRFloatParam* makeUnitFloat(float value) {
    auto* f = new KRFloatParam("f", value);
    f->setMinMaxValue(0.0f, 1.0f);
    return f;
}

std::string showFloat(const KRParam& p) { return std::to_string(as<KRFloatParam>(p).getValue()); }

std::string showInt(const KRParam& p) { return std::to_string(as<KRIntParam>(p).getValue()); }

std::string showColor4(const KRParam& p) {
    const KRColor4ub c = as<KRColor4Param>(p).getValue();
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// The accepted flag and the event count are separate because they can differ: setting 1.0 on a
// float that already holds 1.0 returns true but fires 0 events.
struct SetterCase {
    const char* name;
    // A factory rather than a finished parameter, so that each row's target is created inside the
    // loop and no state passes from row to row.
    std::function<KRParam*()> make;
    std::function<bool(KRParam&)> set;
    bool accepted;
    std::function<std::string(const KRParam&)> show;
    std::string value;
    int changes;
};

// Every setter hands a temporary of its own type to the target's copyValue:
// the change, when there is one, fires once and carries no source.
TEST(KRParamValueSettersTest, TheTargetsConversionDecidesWhatASetterStores) {
    // The row lambdas capture this colour by reference, so it must outlive the table.
    const KRColor4ub rgba(10, 20, 30, 40);
    const SetterCase cases[] = {
        {"int clamped into a float's range", [] { return makeUnitFloat(0.5f); },
         [](KRParam& p) { return p.setValueAsInt(3); }, true, showFloat, std::to_string(1.0f), 1},
        {"colour on a float", [] { return makeUnitFloat(0.5f); },
         [&rgba](KRParam& p) { return p.setValueAsColor(rgba); }, false, showFloat, std::to_string(0.5f), 0},
        {"the value it already has", [] { return makeUnitFloat(1.0f); },
         [](KRParam& p) { return p.setValueAsFloat(1.0f); }, true, showFloat, std::to_string(1.0f), 0},
        {"text on an int", [] { return new KRIntParam("n", 0); },
         [](KRParam& p) { return p.setValueAsString(KRStringC("42")); }, true, showInt, "42", 1},
        // A wide-string parameter gives no number, whatever its text.
        {"wide text on an int", [] { return new KRIntParam("n", 0); },
         [](KRParam& p) { return p.setValueAsString(KRStringW("42")); }, false, showInt, "0", 0},
        {"colour on an RGBA colour", [] { return new KRColor4Param("c"); },
         [&rgba](KRParam& p) { return p.setValueAsColor(rgba); }, true, showColor4, "10,20,30,40", 1},
        {"colour on an RGB colour", [] { return new KRColorParam("c"); },
         [&rgba](KRParam& p) { return p.setValueAsColor(rgba); }, true,
         [](const KRParam& p) {
             // The RGB target has no place for the alpha of 40, so three channels are compared and
             // the copy still counts as accepted.
             const KRColor3ub c = as<KRColorParam>(p).getValue();
             return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
         },
         "10,20,30", 1},
        {"vector on a vector", [] { return new KRVec3fParam("v"); },
         [](KRParam& p) { return p.setValueAsVec3f(KRVec3f(1, 2, 3)); }, true,
         [](const KRParam& p) {
             const KRVec3f& v = as<KRVec3fParam>(p).getValue();
             return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
         },
         std::to_string(1.0f) + "," + std::to_string(2.0f) + "," + std::to_string(3.0f), 1},
        {"text on a byte string", [] { return new KRStringCParam("s"); },
         [](KRParam& p) { return p.setValueAsString(KRStringC("caf\xC3\xA9")); }, true,
         [](const KRParam& p) { return std::string(as<KRStringCParam>(p).getValue()); }, "caf\xC3\xA9", 1},
        {"wide text on a wide string", [] { return new KRStringParam("w"); },
         [](KRParam& p) { return p.setValueAsString(KRStringW("caf\xC3\xA9")); }, true,
         [](const KRParam& p) { return std::string(as<KRStringParam>(p).getValue().toUtf8()); }, "caf\xC3\xA9", 1},
        {"float on a wide string", [] { return new KRStringParam("w"); },
         [](KRParam& p) { return p.setValueAsFloat(0.5f); }, true,
         [](const KRParam& p) { return std::string(as<KRStringParam>(p).getValue().toUtf8()); },
         std::string(KRStringC::doubleStr(0.5)), 1},
        {"item id on an enumeration", makeEnum, [](KRParam& p) { return p.setValueAsString(KRStringC("high")); }, true,
         [](const KRParam& p) { return std::to_string(as<KREnumParam>(p).getSelectedItemIndex()); }, "2", 1},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KRCountedPtr<KRParam> target(c.make());
        ChangeCounter counter;
        target->addListener(&counter, false);
        EXPECT_EQ(c.set(*target), c.accepted);
        // Checked for refused calls too, where the expected text is the starting value: a colour
        // on the float 0.5 must still show 0.5.
        EXPECT_EQ(c.show(*target), c.value);
        EXPECT_EQ(counter.m_changes, c.changes);
        EXPECT_FALSE(counter.m_sawSource);
        // The counter is declared after the target and so is destroyed first; it has to come off
        // the list before the target is released and could still call it.
        target->removeListener(&counter);
    }
}

}  // namespace
