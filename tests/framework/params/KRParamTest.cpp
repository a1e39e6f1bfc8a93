/*
 * Exercises the parameter classes with Google Test: flags, value conversion, listener
 * notification, copying and swapping, auto-save requests, help text lookup and binary payloads.
 * The listener tests drive a parameter, let a KRParamTestListener record the calls it receives,
 * and compare their count, source and event class with what the contract promises. Rules shared by
 * several types run over tables whose rows build a parameter with a factory and then act on it
 * through KRParam. The auto-save handler and the text resource list are process-wide state, so
 * tests that touch them put them back. Listeners are registered by address and a dying parameter
 * calls those still registered, so a listener must be detached first or outlive the parameter.
 */
#include "framework/params/KRParam.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRResourceServer.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/math/KRVec3f.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KRDateParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamRemovedFromPoolEvent.h"
#include "framework/params/KRParamWithTextRsc.h"
#include "framework/params/KRPointerParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads the value through the base interface, so tests can compare parameters of different types
// as text. Floats come out with six decimals ("0.250000"), integers as plain digits ("-3") and
// booleans as "0" or "1".
std::string textOf(const KRParam& param) {
    KRStringC text;
    if (!param.getValueAsStringC(text)) {
        // A refused read gets its own marker, so it cannot be mistaken for a value that happens to
        // print as zero.
        return "<none>";
    }
    return text;
}

// The number of emptied slots left in a parameter's listener array.
long long emptySlots(const KRParam& param) {
    const KRListenerArray<KRParamListener>& listeners = param.getListeners();
    // size() still includes the slots emptied during a fire, while countListeners() leaves them
    // out. With three slots and one listener removed in mid-fire this gives 3 - 2 = 1.
    return listeners.size() - listeners.countListeners();
}

// Counts the auto-save requests the parameters make while it lives, and
// restores the previous request handler afterwards.
class AutoSaveCounter {
public:
    // The initializer list runs before the body, so the previous handler is stored before it is
    // replaced.
    AutoSaveCounter() : m_saved(KRParam::s_autoSaveRequestHandler) {
        s_requests = 0;
        KRParam::s_autoSaveRequestHandler = &AutoSaveCounter::request;
    }
    ~AutoSaveCounter() { KRParam::s_autoSaveRequestHandler = m_saved; }
    // Copying is forbidden because each copy's destructor would write the stored handler back, the
    // first of them while another counter still expects requests.
    AutoSaveCounter(const AutoSaveCounter&) = delete;
    AutoSaveCounter& operator=(const AutoSaveCounter&) = delete;

    int requests() const { return s_requests; }

private:
    static void request() { ++s_requests; }
    // The count is static because the handler is called without an argument that could name a
    // counter object. Two counters alive at once would therefore share it, and constructing the
    // second would reset the count of the first.
    static int s_requests;
    KRParam::AutoSaveRequestHandler m_saved;
};

int AutoSaveCounter::s_requests = 0;

// Text resources registered by a test, removed again at its end.
class ScopedTextResources {
public:
    ScopedTextResources() : m_size(KRResourceServer::m_stringResources.size()) {}
    // Shrinking back to the remembered size drops the entries appended since construction. This
    // holds only while tests append: removing or reordering older entries in between would make
    // the size a wrong restore point.
    ~ScopedTextResources() { KRResourceServer::m_stringResources.resize(m_size); }
    ScopedTextResources(const ScopedTextResources&) = delete;
    ScopedTextResources& operator=(const ScopedTextResources&) = delete;

    KRTextResource* add(const char* id) {
        KRResourceServer::addTextRsc_PRIVATE(id);
        // The new resource is found as the last element, which relies on registration appending to
        // the list. The list keeps the ownership; the caller gets a plain pointer that should not
        // be used after this scope object ends.
        return KRResourceServer::m_stringResources.back().get();
    }

private:
    long long m_size;
};

// One typed parameter kind, for the tables run over every type.
struct ParamKind {
    const char* name;
    // Returns a new parameter with a fixed starting value, owned by the caller. The two setters
    // below depend on that starting value.
    std::function<KRParam*(const KRStringC& id)> make;
    // Changes the value of a parameter made by make, with the source.
    std::function<void(KRParam&, KRTyped* source)> change;
    // Sets the value the parameter already holds.
    std::function<void(KRParam&, KRTyped* source)> setSame;
    // The class name expected for the event of a value change, compared with the one the listener
    // recorded.
    const char* eventClass;
};

// Each row ties three values together: make and setSame must use the same one, and change a
// different one, as in 0.25, 0.25 and 0.75 for float. Otherwise the "no event for the same value"
// checks would test the wrong thing. The reference casts throw std::bad_cast if a row is used on a
// parameter of another type.
std::vector<ParamKind> allKinds() {
    return {
        {"float", [](const KRStringC& id) -> KRParam* { return new KRFloatParam(id, 0.25f); },
         [](KRParam& p, KRTyped* s) { dynamic_cast<KRFloatParam&>(p).setValue(0.75f, s); },
         [](KRParam& p, KRTyped* s) { dynamic_cast<KRFloatParam&>(p).setValue(0.25f, s); }, "KRFloatValueChangedEvent"},
        {"int", [](const KRStringC& id) -> KRParam* { return new KRIntParam(id, 3); },
         [](KRParam& p, KRTyped* s) { dynamic_cast<KRIntParam&>(p).setValue(7, s); },
         [](KRParam& p, KRTyped* s) { dynamic_cast<KRIntParam&>(p).setValue(3, s); }, "KRIntValueChangedEvent"},
        {"bool", [](const KRStringC& id) -> KRParam* { return new KRBoolParam(id, false); },
         [](KRParam& p, KRTyped* s) { dynamic_cast<KRBoolParam&>(p).setValue(true, s); },
         [](KRParam& p, KRTyped* s) { dynamic_cast<KRBoolParam&>(p).setValue(false, s); }, "KRBoolValueChangedEvent"},
    };
}

// ---- Construction and flags -------------------------------------------

TEST(KRParamTest, EveryConstructorStartsEnabledAndLockSensitive) {
    std::vector<std::unique_ptr<KRParam>> params;
    params.emplace_back(new KRParam());
    params.emplace_back(new KRParam(KRStringC("p")));
    params.emplace_back(new KRParamWithTextRsc(KRStringC("p")));
    params.emplace_back(new KRFloatParam());
    params.emplace_back(new KRIntParam(KRStringC("p"), 4));
    params.emplace_back(new KRBoolParam(KRStringC("p"), true));
    for (const auto& param : params) {
        // Names the parameter's class in a failure message, as the loop would otherwise report the
        // same source line for each type.
        SCOPED_TRACE(param->getClassType()->getName());
        // Checks the whole flag word rather than single bits, so an extra flag set by one
        // constructor is caught too.
        EXPECT_EQ(param->getFlags(), 0x50);
        EXPECT_TRUE(param->isEnabled());
        EXPECT_EQ(param->getListeners().size(), 0);
    }
}

// Looks each class up by its string name, creates an instance through the class type and asks that
// instance for its name. The round trip catches a class registered under a wrong name as well as
// one whose factory builds some other type.
TEST(KRParamTest, ClassTypesAreRegisteredUnderTheirNames) {
    for (const char* name :
         {"KRParam", "KRParamWithTextRsc", "KRFloatParam", "KRIntParam", "KRBoolParam", "KRFloatValueChangedEvent",
          "KRFloatMinMaxChangedEvent", "KRIntValueChangedEvent", "KRIntMinMaxChangedEvent", "KRBoolValueChangedEvent",
          "KRParamValueChangedEvent", "KRParamMinMaxChangedEvent", "KRParamStartEndValueChangeEvent",
          "KRParamRemovedFromPoolEvent"}) {
        SCOPED_TRACE(name);
        const KRClassType* type = KRClassType::getFromName(name);
        // Fatal on purpose, because the next step dereferences the pointer.
        ASSERT_NE(type, nullptr);
        std::unique_ptr<KRTyped> made(type->createInstance());
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassType()->getName(), name);
    }
    std::unique_ptr<KRParam> made(KRTyped::createInstanceByName<KRParam>("KRFloatParam"));
    ASSERT_NE(made, nullptr);
    // An instance made by name has had no value passed in, so this also fixes the default value of
    // a float parameter at zero.
    EXPECT_EQ(textOf(*made), "0.000000");
}

TEST(KRParamTest, SetEnabledTogglesOnlyItsBitAndTellsNoListener) {
    KRBoolParam param(KRStringC("p"));
    KRParamTestListener listener;
    param.addListener(&listener, true);
    // Registration itself is recorded as a call, so the log is cleared to let the later emptiness
    // check speak only for setEnabled.
    listener.calls.clear();
    param.addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    param.setEnabled(false);
    // Starting from 0x50, the two preference flags add 0x09 and give 0x59. Disabling clears 0x10
    // and leaves 0x49, and enabling again restores 0x59, so neither call disturbs the other bits.
    EXPECT_EQ(param.getFlags(), 0x49);
    EXPECT_FALSE(param.isEnabled());
    param.setEnabled(true);
    EXPECT_EQ(param.getFlags(), 0x59);
    EXPECT_TRUE(listener.calls.empty());
    // The listener is declared after the parameter and is therefore destroyed first. Left
    // registered, it would be called by the parameter's destructor after its own end.
    param.removeListener(&listener);
}

// ---- Base value interface -------------------------------------------------

TEST(KRParamTest, PlainParameterHasNoValueToGiveOrTake) {
    KRParam param(KRStringC("plain"));
    KRFloatParam source(KRStringC("f"), 2.5f);
    // The outputs hold recognizable values before the calls, so the checks further down can prove
    // that a refused read leaves its argument untouched.
    bool b = true;
    int i = 11;
    float f = 1.5f;
    KRVec3f v(1.0f, 2.0f, 3.0f);
    KRStringC c("keep");
    KRStringW w(L"keep");
    // With no value to differ from a default, a plain parameter answers true here, although it
    // refuses the setters and getters below.
    EXPECT_TRUE(param.isAtDefaultValue());
    EXPECT_FALSE(param.copyValue(&source, nullptr));
    EXPECT_FALSE(param.setValueAsFloat(2.5f));
    EXPECT_FALSE(param.setValueAsInt(2));
    EXPECT_FALSE(param.setValueAsBool(true));
    EXPECT_FALSE(param.getValueAsBool(b));
    EXPECT_FALSE(param.getValueAsInt(i));
    EXPECT_FALSE(param.getValueAsFloat(f));
    EXPECT_FALSE(param.getValueAsVec3f(v));
    EXPECT_FALSE(param.getValueAsStringC(c));
    EXPECT_FALSE(param.getValueAsStringW(w));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 11);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(c, KRStringC("keep"));
    EXPECT_EQ(w, KRStringW(L"keep"));
    EXPECT_EQ(param.getMemoryUsed(), static_cast<int>(sizeof(KRParam)));
}

// The integer read from any float is defined: truncated toward zero,
// saturated at the int bounds, 0 for NaN.
TEST(KRParamTest, IntFromFloatTruncatesAndSaturates) {
    // Converting a float outside the int range, or NaN, with a plain cast is undefined behaviour
    // in C++, so these rows pin down an explicit rule. 2147483520 is the largest float below 2^31,
    // as floats are 128 apart there, and must pass unchanged. The next one, 2147483648, is already
    // one above INT_MAX and saturates, while -2147483648 is exactly INT_MIN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int expected;
    } cases[] = {
        {2.9f, 2},
        {-2.7f, -2},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},
        {2147483648.0f, INT_MAX},
        {3.0e9f, INT_MAX},
        {inf, INT_MAX},
        {-2147483648.0f, INT_MIN},
        {-3.0e9f, INT_MIN},
        {-inf, INT_MIN},
        {nan, 0},
        {-nan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        KRFloatParam param(KRStringC("f"), c.value);
        // No row expects 12345, so an output that was never written, or a target that was never
        // changed, fails the comparison.
        int out = 12345;
        ASSERT_TRUE(param.getValueAsInt(out));
        EXPECT_EQ(out, c.expected);
        // The same rule must hold when an integer parameter copies from a float parameter, not
        // only when the float is read as an integer.
        KRIntParam target(KRStringC("i"), 12345);
        EXPECT_TRUE(target.copyValue(&param, nullptr));
        EXPECT_EQ(target.getValue(), c.expected);
    }
}

// What each setValueAs stores in each type, and whether it is accepted.
TEST(KRParamTest, TypeNeutralSettersConvertByTheTargetsRules) {
    // One conversion: make builds the target with its range, set makes the single call under test,
    // and accepted is the answer it must return. The text is the value afterwards, which for a
    // refused call is the starting value.
    struct Case {
        const char* what;
        std::function<KRParam*()> make;
        std::function<bool(KRParam&)> set;
        bool accepted;
        const char* text;
    };
    // The range factories start inside their limits, so a clamped result can only come from the
    // setter. For example, 3 set into [0, 1] ends at 1, and true, converted to 1, ends at 0.5 in
    // [0, 0.5].
    auto floatIn01 = [] {
        auto* p = new KRFloatParam(KRStringC("f"), 0.25f);
        p->setMinMaxValue(0.0f, 1.0f);
        return p;
    };
    auto floatIn0half = [] {
        auto* p = new KRFloatParam(KRStringC("f"), 0.25f);
        p->setMinMaxValue(0.0f, 0.5f);
        return p;
    };
    auto int0to10 = [] {
        auto* p = new KRIntParam(KRStringC("i"), 4);
        p->setMinMaxValue(0, 10);
        return p;
    };
    auto intFull = [] { return new KRIntParam(KRStringC("i"), 4); };
    auto boolFalse = [] { return new KRBoolParam(KRStringC("b"), false); };
    auto boolTrue = [] { return new KRBoolParam(KRStringC("b"), true); };
    // An accepted row must end on a value other than its starting one, because setting an equal
    // value fires nothing and the loop demands exactly one change. 16777217 is 2^24 + 1, which a
    // float cannot hold, so it is stored as 16777216.
    const Case cases[] = {
        {"float <- int, clamped", floatIn01, [](KRParam& p) { return p.setValueAsInt(3); }, true, "1.000000"},
        {"float <- bool, clamped", floatIn0half, [](KRParam& p) { return p.setValueAsBool(true); }, true, "0.500000"},
        {"float <- float", floatIn01, [](KRParam& p) { return p.setValueAsFloat(0.125f); }, true, "0.125000"},
        {"float <- large int rounds", [] { return new KRFloatParam(KRStringC("f")); },
         [](KRParam& p) { return p.setValueAsInt(16777217); }, true, "16777216.000000"},
        {"int <- float truncates", intFull, [](KRParam& p) { return p.setValueAsFloat(-3.99f); }, true, "-3"},
        {"int <- float clamped", int0to10, [](KRParam& p) { return p.setValueAsFloat(99.5f); }, true, "10"},
        {"int <- NaN gives 0", intFull,
         [](KRParam& p) { return p.setValueAsFloat(std::numeric_limits<float>::quiet_NaN()); }, true, "0"},
        {"int <- bool", intFull, [](KRParam& p) { return p.setValueAsBool(true); }, true, "1"},
        {"int <- int clamped", int0to10, [](KRParam& p) { return p.setValueAsInt(-5); }, true, "0"},
        {"bool <- nonzero int", boolFalse, [](KRParam& p) { return p.setValueAsInt(5); }, true, "1"},
        {"bool <- zero int", boolTrue, [](KRParam& p) { return p.setValueAsInt(0); }, true, "0"},
        {"bool <- bool", boolFalse, [](KRParam& p) { return p.setValueAsBool(true); }, true, "1"},
        {"bool <- float refused", boolFalse, [](KRParam& p) { return p.setValueAsFloat(1.0f); }, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<KRParam> param(c.make());
        KRParamTestListener listener;
        param->addListener(&listener, true);
        EXPECT_EQ(c.set(*param), c.accepted);
        EXPECT_EQ(textOf(*param), c.text);
        const std::vector<KRParamTestCall> changes = listener.callsOf("onValueChanged");
        if (c.accepted) {
            ASSERT_EQ(changes.size(), 1u);
            // The type-neutral setters take no source argument, so the event they cause carries
            // none.
            EXPECT_EQ(changes[0].source, nullptr);
            EXPECT_EQ(changes[0].param, param.get());
        } else {
            EXPECT_TRUE(changes.empty());
        }
        param->removeListener(&listener);
    }
}

// ---- Listeners and the firing rule ------------------------------------

TEST(KRParamTest, AddListenerOnlyIfAbsentRegistersOnce) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener listener;
    param.addListener(&listener, true);
    // The true argument means "only if absent", so the second call neither adds a slot nor tells
    // the listener again.
    param.addListener(&listener, true);
    EXPECT_EQ(param.getListeners().size(), 1);
    EXPECT_EQ(listener.count("onAddedToParam"), 1u);
    // A null listener is ignored even when duplicates are allowed, so no empty slot is created by
    // adding one.
    param.addListener(nullptr, false);
    EXPECT_EQ(param.getListeners().size(), 1);
    param.removeListener(&listener);
}

// Without the only-if-absent argument, each registration is a slot of its own. The first change is
// heard twice; after one removal the second change adds a single call, which makes 2 + 1 = 3.
TEST(KRParamTest, ListenerAddedTwiceHearsTwiceAndIsRemovedOneRegistrationAtATime) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener listener;
    param.addListener(&listener, false);
    param.addListener(&listener, false);
    EXPECT_EQ(listener.count("onAddedToParam"), 2u);
    param.setValue(1.0f, nullptr);
    EXPECT_EQ(listener.count("onValueChanged"), 2u);

    param.removeListener(&listener);
    EXPECT_EQ(param.getListeners().size(), 1);
    param.setValue(2.0f, nullptr);
    EXPECT_EQ(listener.count("onValueChanged"), 3u);
    param.removeListener(&listener);
    EXPECT_EQ(param.getListeners().size(), 0);
}

// Removal notifies the listener it was given whether or not that listener was registered. A
// handler for onRemovedFromParam must therefore not assume an earlier onAddedToParam. Passing null
// changes nothing.
TEST(KRParamTest, RemovingAnAbsentListenerStillTellsIt) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener registered;
    KRParamTestListener stranger;
    param.addListener(&registered, true);
    param.removeListener(&stranger);
    param.removeListener(nullptr);
    EXPECT_EQ(param.getListeners().size(), 1);
    EXPECT_EQ(param.getListeners().at(0), &registered);
    ASSERT_EQ(stranger.count("onRemovedFromParam"), 1u);
    EXPECT_EQ(stranger.callsOf("onRemovedFromParam")[0].param, &param);
    param.removeListener(&registered);
}

// A removal during a fire only empties the slot, so the array still has size 3 inside the handler
// and the positions being walked stay put. Erasing at once would move the third listener from
// index 2 to 0, where the running loop would miss it. The empty slots are dropped when the fire
// ends.
TEST(KRParamTest, ListenersRemovedDuringAFireAreSkippedAndCompactedAfterIt) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener first, second, third;
    param.addListener(&first, true);
    param.addListener(&second, true);
    param.addListener(&third, true);
    long long sizeDuringFire = -1;
    first.reaction = [&](const KRParamTestCall& call) {
        // Limits the reaction to value changes, since the removals below cause notifications of
        // their own.
        if (call.handler != "onValueChanged") {
            return;
        }
        param.removeListener(&first);
        param.removeListener(&second);
        sizeDuringFire = param.getListeners().size();
    };
    param.setValue(1.0f, nullptr);
    EXPECT_EQ(sizeDuringFire, 3);
    EXPECT_EQ(first.count("onValueChanged"), 1u);
    EXPECT_EQ(second.count("onValueChanged"), 0u);
    EXPECT_EQ(third.count("onValueChanged"), 1u);
    EXPECT_EQ(param.getListeners().size(), 1);
    EXPECT_EQ(param.getListeners().at(0), &third);
    EXPECT_FALSE(param.getListeners().needsCompaction());
    param.removeListener(&third);
}

TEST(KRParamTest, ListenerAddedDuringAFireHearsOnlyTheNextOne) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener adder, late;
    param.addListener(&adder, true);
    adder.reaction = [&](const KRParamTestCall& call) {
        // The reaction runs again on the second change; adding with true keeps the late listener
        // at one registration.
        if (call.handler == "onValueChanged") {
            param.addListener(&late, true);
        }
    };
    param.setValue(1.0f, nullptr);
    EXPECT_EQ(late.count("onValueChanged"), 0u);
    param.setValue(2.0f, nullptr);
    EXPECT_EQ(late.count("onValueChanged"), 1u);
    param.removeListener(&adder);
    param.removeListener(&late);
}

// Clearing the list takes effect immediately for the running fire: the second listener is not
// reached. Unlike removeListener, it does not tell the listeners that they were removed.
TEST(KRParamTest, RemoveAllListenersDuringAFireStopsIt) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener first, second;
    param.addListener(&first, true);
    param.addListener(&second, true);
    first.reaction = [&](const KRParamTestCall& call) {
        if (call.handler == "onValueChanged") {
            param.removeAllListeners();
        }
    };
    param.setValue(1.0f, nullptr);
    EXPECT_EQ(first.count("onValueChanged"), 1u);
    EXPECT_EQ(second.count("onValueChanged"), 0u);
    EXPECT_EQ(param.getListeners().size(), 0);
    EXPECT_EQ(first.count("onRemovedFromParam"), 0u);
}

// A handler that changes the value fires again inside the fire; the emptied
// slot stays until the outermost fire ends.
TEST(KRParamTest, NestedFiresShareTheDepthAndCompactAtTheOutermostEnd) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener first, second, third;
    param.addListener(&first, true);
    param.addListener(&second, true);
    param.addListener(&third, true);
    long long emptyAfterNested = -1;
    int depthInNested = 0;
    first.reaction = [&](const KRParamTestCall& call) {
        // Tells the two fires apart by the old value. The outer change goes from 0 to 1 and falls
        // through to the nested one; the nested change goes from 1 to 2, so it only records the
        // depth and returns. Without this test the handler would keep answering changes from
        // inside changes.
        if (call.handler != "onValueChanged" || call.oldValue != std::to_string(0.0f)) {
            depthInNested = param.getListeners().getFiringDepth();
            return;
        }
        param.removeListener(&second);
        param.setValue(2.0f, nullptr);
        // The nested fire has ended here but the outer one is still walking the array, so the slot
        // of the second listener must still be present.
        emptyAfterNested = emptySlots(param);
    };
    param.setValue(1.0f, nullptr);
    // Depth 2 is the outer fire plus the nested one. It has to return to 0 afterwards, or removals
    // would go on being treated as if a fire were running.
    EXPECT_EQ(depthInNested, 2);
    EXPECT_EQ(emptyAfterNested, 1);
    EXPECT_EQ(emptySlots(param), 0);
    EXPECT_EQ(param.getListeners().getFiringDepth(), 0);
    EXPECT_EQ(first.count("onValueChanged"), 2u);
    EXPECT_EQ(second.count("onValueChanged"), 0u);
    ASSERT_EQ(third.count("onValueChanged"), 2u);
    // The nested change reaches the third listener before the outer one.
    EXPECT_EQ(third.callsOf("onValueChanged")[0].oldValue, std::to_string(1.0f));
    param.removeListener(&first);
    param.removeListener(&third);
}

// The handler removes another listener and then throws. The exception must reach the caller of
// setValue, and unwinding must still lower the firing depth and drop the emptied slot, hence depth
// 0 and size 1 afterwards.
TEST(KRParamTest, AThrowingHandlerEndsTheFireCleanly) {
    KRFloatParam param(KRStringC("p"));
    KRParamTestListener thrower, other;
    param.addListener(&thrower, true);
    param.addListener(&other, true);
    thrower.reaction = [&](const KRParamTestCall& call) {
        if (call.handler == "onValueChanged") {
            param.removeListener(&other);
            throw std::runtime_error("handler failed");
        }
    };
    EXPECT_THROW(param.setValue(1.0f, nullptr), std::runtime_error);
    EXPECT_EQ(param.getListeners().getFiringDepth(), 0);
    EXPECT_EQ(param.getListeners().size(), 1);
    thrower.reaction = nullptr;
    param.removeListener(&thrower);
    // With the depth back at 0, a removal shrinks the array at once.
    EXPECT_EQ(param.getListeners().size(), 0);
}

TEST(KRParamTest, EventFiresReachTheirHandlers) {
    KRBoolParam param(KRStringC("p"));
    KRParamTestListener listener;
    param.addListener(&listener, true);
    // The source is compared as a KRTyped pointer, so the conversion is done once here and the
    // same pointer is used on both sides.
    KRTyped* widget = &param;
    KRParamStartEndValueChangeEvent startEnd(true, &param);
    startEnd.setSource(widget);
    param.fireStartEndValueChangeEvent(startEnd);
    KRParamRemovedFromPoolEvent removed(&param, nullptr);
    param.fireRemovedFromPoolEvent(removed);
    // A float range event is fired through a bool parameter: the fire call hands on the event it
    // is given and does not tie it to the parameter's own type.
    KRFloatMinMaxChangedEvent range;
    param.fireMinMaxValueChangedEvent(range);
    ASSERT_EQ(listener.count("onStartEndValueChange"), 1u);
    EXPECT_EQ(listener.callsOf("onStartEndValueChange")[0].source, widget);
    EXPECT_EQ(listener.callsOf("onParamRemovedFromPool")[0].eventClass, "KRParamRemovedFromPoolEvent");
    EXPECT_EQ(listener.callsOf("onMinMaxValueChanged")[0].eventClass, "KRFloatMinMaxChangedEvent");
    param.removeListener(&listener);
}

// The base listener's handlers must be callable as they are, so that a subclass can override just
// those it needs.
TEST(KRParamTest, ListenerWithoutOverridesAcceptsEveryCall) {
    KRIntParam param(KRStringC("p"));
    KRParamListener quiet;
    param.addListener(&quiet, false);
    param.setValue(3, nullptr);
    param.setMinMaxValue(0, 2);
    KRParamStartEndValueChangeEvent startEnd;
    param.fireStartEndValueChangeEvent(startEnd);
    KRParamRemovedFromPoolEvent removed;
    param.fireRemovedFromPoolEvent(removed);
    param.removeListener(&quiet);
    // Narrowing the range to [0, 2] after the value was set leaves the stored 3 as it is; the
    // clamping happens when a value is set or loaded, not when the range changes.
    EXPECT_EQ(param.getValue(), 3);
}

TEST(KRParamTest, DestructionTellsEachListenerOnceWithTheParameterAsSource) {
    KRParamTestListener first, second;
    KRParam* param = new KRIntParam(KRStringC("dying"));
    // The base pointer is taken while the object is alive, because converting it after the delete
    // would not be valid. Later it is only compared, never dereferenced.
    KRTyped* asSource = param;
    param->addListener(&first, true);
    param->addListener(&second, true);
    delete param;
    for (KRParamTestListener* listener : {&first, &second}) {
        ASSERT_EQ(listener->count("onParamDelete"), 1u);
        EXPECT_EQ(listener->callsOf("onParamDelete")[0].source, asSource);
        EXPECT_EQ(listener->callsOf("onParamDelete")[0].eventClass, "KREvent");
        // Listeners hear of the destruction through onParamDelete alone, without a removal call on
        // top.
        EXPECT_EQ(listener->count("onRemovedFromParam"), 0u);
    }
}

// ---- Copies -----------------------------------------------------------------

TEST(KRParamTest, PlainCopyKeepsIdHelpFlagsAndLiveListeners) {
    // Declared first and so destroyed last, after the parameter and its copy have given up the
    // help resource.
    ScopedTextResources resources;
    KRTextResource* help = resources.add("p-hlp");
    KRCountedPtr<KRParam> param(new KRParam(KRStringC("p")));
    param->setHelpTextRsc(help);
    param->addFlags(KRParam::kPreference);
    KRParamTestListener kept, removedInFire;
    param->addListener(&kept, true);
    param->addListener(&removedInFire, true);
    // Taken once the original holds its help text, so that the later + 1 stands for the copy's own
    // reference.
    const int helpRefs = help->getRefCount();

    // A copy made during a fire drops the emptied slot.
    std::unique_ptr<KRParam> copy;
    kept.reaction = [&](const KRParamTestCall& call) {
        if (call.handler == "onStartEndValueChange") {
            param->removeListener(&removedInFire);
            // The copy is made while the fire is still running and one slot has just been emptied.
            // It must begin with a compact list of one listener and a firing depth of 0, not with
            // the state of the fire in progress.
            copy.reset(dynamic_cast<KRParam*>(param->copyClone()));
        }
    };
    KRParamStartEndValueChangeEvent event;
    param->fireStartEndValueChangeEvent(event);
    kept.reaction = nullptr;

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getId(), KRStringC("p"));
    EXPECT_EQ(copy->getHelpTextRsc(), help);
    EXPECT_EQ(help->getRefCount(), helpRefs + 1);
    EXPECT_EQ(copy->getFlags(), 0x51);
    // The original is held by a counted pointer, while the copy starts with no references of its
    // own and is owned by the unique_ptr.
    EXPECT_EQ(copy->getRefCount(), 0);
    ASSERT_EQ(copy->getListeners().size(), 1);
    EXPECT_EQ(copy->getListeners().at(0), &kept);
    EXPECT_EQ(copy->getListeners().getFiringDepth(), 0);
    copy->removeAllListeners();
    param->removeListener(&kept);
}

TEST(KRParamTest, SwapExchangesValuesAndEachSideHearsOneChange) {
    for (const ParamKind& kind : allKinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<KRParam> a(kind.make(KRStringC("a")));
        std::unique_ptr<KRParam> b(kind.make(KRStringC("b")));
        // Makes the two values differ before any listener is attached. Equal values would give the
        // swap nothing to change and hence nothing to report.
        kind.change(*b, nullptr);
        const std::string valueA = textOf(*a);
        const std::string valueB = textOf(*b);
        KRParamTestListener listenerA, listenerB;
        a->addListener(&listenerA, true);
        b->addListener(&listenerB, true);
        KRTyped* source = a.get();

        EXPECT_TRUE(a->swapValue(b.get(), source));
        EXPECT_EQ(textOf(*a), valueB);
        EXPECT_EQ(textOf(*b), valueA);
        for (KRParamTestListener* listener : {&listenerA, &listenerB}) {
            ASSERT_EQ(listener->count("onValueChanged"), 1u);
            EXPECT_EQ(listener->callsOf("onValueChanged")[0].source, source);
            // Clones keep the listeners of their original, and destruction notifies listeners. A
            // swap that went through a temporary clone would show up here as a false
            // onParamDelete.
            EXPECT_EQ(listener->count("onParamDelete"), 0u);
        }
        EXPECT_EQ(listenerA.callsOf("onValueChanged")[0].param, a.get());
        EXPECT_EQ(listenerB.callsOf("onValueChanged")[0].param, b.get());
        // Swapping with no partner is refused by the return value instead of failing.
        EXPECT_FALSE(a->swapValue(nullptr, nullptr));
        a->removeListener(&listenerA);
        b->removeListener(&listenerB);
    }
}

// ---- The change contract, over every type -------------------------------

TEST(KRParamTest, AChangeFiresOnceAndAsksOneAutoSaveTheSameValueNothing) {
    // Every type runs with and without the auto-save flags, in three steps: set the held value,
    // change it, then set the new value again. Only the middle step may fire an event, and only
    // with the flags may it ask for a save.
    for (const ParamKind& kind : allKinds()) {
        for (bool autoSave : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (autoSave ? " auto-save" : " plain"));
            // A fresh counter for each run starts at zero, so requests from the previous type do
            // not carry over.
            AutoSaveCounter counter;
            std::unique_ptr<KRParam> param(kind.make(KRStringC("p")));
            if (autoSave) {
                param->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
            }
            KRParamTestListener listener;
            param->addListener(&listener, true);
            KRBoolParam sender;
            KRTyped* source = &sender;

            kind.setSame(*param, source);
            EXPECT_EQ(listener.count("onValueChanged"), 0u);
            EXPECT_EQ(counter.requests(), 0);

            kind.change(*param, source);
            const std::vector<KRParamTestCall> changes = listener.callsOf("onValueChanged");
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0].eventClass, kind.eventClass);
            EXPECT_EQ(changes[0].source, source);
            EXPECT_EQ(changes[0].param, param.get());
            EXPECT_EQ(counter.requests(), autoSave ? 1 : 0);

            // The parameter already holds this value after the first change, so the same call is
            // now silent and both totals stay where they were.
            kind.change(*param, source);
            EXPECT_EQ(listener.count("onValueChanged"), 1u);
            EXPECT_EQ(counter.requests(), autoSave ? 1 : 0);
            param->removeListener(&listener);
        }
    }
}

TEST(KRParamTest, NoPreferenceManagerMeansNoAutoSaveRequest) {
    const KRParam::AutoSaveRequestHandler saved = KRParam::s_autoSaveRequestHandler;
    // A null handler has to be tolerated: the value must change even though nobody can take the
    // save request. The checks up to the restoring line are non-fatal, as an early return would
    // leave the handler null for later tests.
    KRParam::s_autoSaveRequestHandler = nullptr;
    KRIntParam param(KRStringC("p"));
    param.addFlags(KRParam::kAutoSavePreference);
    param.setValue(5, nullptr);
    EXPECT_EQ(param.getValue(), 5);
    KRParam::s_autoSaveRequestHandler = saved;
}

// ---- Help text from ids -------------------------------------------------

TEST(KRParamTest, HelpComesFromTheLabelIdThenTheParameterId) {
    // The lookup adds "-hlp" to an id: "lbl" leads to "lbl-hlp" and, failing that, "prm" leads to
    // "prm-hlp". A parameter without a label gets no help at all, even when "prm-hlp" exists, and
    // a help text set beforehand is kept.
    struct Case {
        const char* what;
        bool withLabel;
        bool labelHelp;
        bool idHelp;
        bool presetHelp;
        const char* expectedHelp;
    } cases[] = {
        {"no label: no help even with an id help", false, false, true, false, nullptr},
        {"label help wins", true, true, true, false, "lbl-hlp"},
        {"falls back to the id help", true, false, true, false, "prm-hlp"},
        {"neither exists", true, false, false, false, nullptr},
        {"a help already set is kept", true, true, true, true, "preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from the same resource list, so a help text registered for one row
        // cannot be found by the next. It is declared before the parameter so that it outlives it.
        ScopedTextResources resources;
        KRTextResource* label = resources.add("lbl");
        if (c.labelHelp) {
            resources.add("lbl-hlp");
        }
        if (c.idHelp) {
            resources.add("prm-hlp");
        }
        KRBoolParam param(KRStringC("prm"));
        if (c.withLabel) {
            param.setTextRsc(label);
        }
        if (c.presetHelp) {
            param.setHelpTextRsc(resources.add("preset"));
        }
        param.autoSetHelpRscFromId();
        const KRTextResource* help = param.getHelpTextRsc();
        if (c.expectedHelp == nullptr) {
            EXPECT_EQ(help, nullptr);
        } else {
            ASSERT_NE(help, nullptr);
            EXPECT_EQ(help->getId(), KRStringC(c.expectedHelp));
        }
        EXPECT_EQ(param.getTextRscEloI(), c.withLabel ? label : nullptr);
    }
}

// ---- Value payloads ---------------------------------------------------

class KRParamFileTest : public LoftanTempEnvTest {
protected:
    // The bytes onSaveValue writes.
    std::string savedBytes(const KRParam& param) const {
        const std::string path = tempPath("saved.bin");
        {
            // The inner scope ends the life of the file object before the bytes are read back, so
            // the test does not look at a file still being written.
            KRBinaryFile file(KRStringW(path.c_str()), "wb");
            EXPECT_TRUE(file.isOpen());
            param.onSaveValue(file);
        }
        return readFileBytes(path);
    }
    // Lets the parameter read its payload from the bytes; its answer.
    bool load(KRParam& param, const std::string& bytes) const {
        // The bytes are written as given, even when cut short or empty, so the file opens normally
        // and a false answer comes from the payload and not from a missing file.
        const std::string path = writeTempFile("load.bin", bytes);
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        EXPECT_TRUE(file.isOpen());
        return param.onLoadValue(file);
    }
};

TEST_F(KRParamFileTest, PayloadsSaveLoadClampAndSurviveShortReads) {
    // The payload is unrelated to the saved bytes: first the starting value is saved and compared,
    // then the payload replaces it. The strings carry an explicit length because a zero byte would
    // otherwise end them early.
    struct Case {
        const char* what;
        std::function<KRParam*()> make;
        std::string expectedSaved;
        std::string payload;
        const char* textAfterLoad;
    };
    const Case cases[] = {
        {"float: 1.5 saved, 7 loaded into [0, 5]",
         [] {
             auto* p = new KRFloatParam(KRStringC("f"), 1.5f);
             p->setMinMaxValue(0.0f, 5.0f);
             return p;
         },
         std::string("\x00\x00\xc0\x3f", 4), std::string("\x00\x00\xe0\x40", 4), "5.000000"},
        {"int: -2 saved, 300 loaded", [] { return new KRIntParam(KRStringC("i"), -2); },
         std::string("\xfe\xff\xff\xff", 4), std::string("\x2c\x01\x00\x00", 4), "300"},
        {"bool: any non-zero byte is true", [] { return new KRBoolParam(KRStringC("b"), false); },
         std::string("\x00", 1), std::string("\x02", 1), "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<KRParam> param(c.make());
        EXPECT_EQ(savedBytes(*param), c.expectedSaved);
        const std::string before = textOf(*param);

        KRParamTestListener listener;
        param->addListener(&listener, true);
        // A payload cut short, and an empty one, leave the value alone.
        EXPECT_FALSE(load(*param, c.payload.substr(0, c.payload.size() - 1)));
        EXPECT_FALSE(load(*param, std::string()));
        EXPECT_EQ(textOf(*param), before);
        EXPECT_EQ(listener.count("onValueChanged"), 0u);

        EXPECT_TRUE(load(*param, c.payload));
        // Loading follows the range of the parameter, so 7 loaded into [0, 5] becomes 5.
        EXPECT_EQ(textOf(*param), c.textAfterLoad);
        ASSERT_EQ(listener.count("onValueChanged"), 1u);
        EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);
        param->removeListener(&listener);
    }
    // Any non-zero byte loads as true, but saving writes a normalized 1, so a loaded 2 does not
    // survive a round trip as 2.
    KRBoolParam loadedTrue(KRStringC("b"), false);
    EXPECT_TRUE(load(loadedTrue, std::string("\x02", 1)));
    EXPECT_EQ(savedBytes(loadedTrue), std::string("\x01", 1));
}

// A reader that only knows KRParam learns from onLoadValue whether the
// payload was there: each type answers false for a payload cut short and for
// a closed file, true once it has read its whole payload; a type without a
// payload has nothing to miss.
TEST_F(KRParamFileTest, EveryTypeTellsThroughTheBaseWhetherItsPayloadWasRead) {
    // The payload is not spelled out per type; the parameter's own saved bytes serve instead, so a
    // new type needs just a factory and a flag telling whether it writes anything.
    struct Case {
        const char* what;
        std::function<KRParam*()> make;
        bool hasPayload;
    };
    const Case cases[] = {
        {"base", [] { return new KRParam(KRStringC("p")); }, false},
        {"pointer", [] { return new KRPointerParam(KRStringC("p")); }, false},
        {"bool", [] { return new KRBoolParam(KRStringC("p"), true); }, true},
        {"int", [] { return new KRIntParam(KRStringC("p"), 7); }, true},
        {"float", [] { return new KRFloatParam(KRStringC("p"), 0.5f); }, true},
        {"date", [] { return new KRDateParam(KRStringC("p"), KRDate(2024, 2, 29)); }, true},
        {"vector", [] { return new KRVec3fParam(KRStringC("p"), KRVec3f(1, 2, 3)); }, true},
        {"byte string", [] { return new KRStringCParam(KRStringC("p"), "text"); }, true},
        {"wide string", [] { return new KRStringParam(KRStringC("p"), KRStringW("text")); }, true},
        {"enumeration", [] { return new KREnumParam(KRStringC("p"), 2); }, true},
        {"RGBA colour", [] { return new KRColor4Param(KRStringC("p"), KRColor4ub(1, 2, 3, 4)); }, true},
        {"RGB colour", [] { return new KRColorParam(KRStringC("p"), KRColor3ub(1, 2, 3)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<KRParam> param(c.make());
        const std::string payload = savedBytes(*param);
        EXPECT_EQ(payload.empty(), !c.hasPayload);
        // The cut-short check applies only to types that write something, as a type without a
        // payload answers true whatever the file holds.
        if (c.hasPayload) {
            EXPECT_FALSE(load(*param, payload.substr(0, payload.size() - 1)));
        }
        // Never opened, so a read from it must fail. Types without a payload do not read and still
        // answer true.
        KRBinaryFile closed;
        EXPECT_EQ(param->onLoadValue(closed), !c.hasPayload);
        // The payload equals the value already held, so the answer reports that the payload was
        // read, not that the value changed.
        EXPECT_TRUE(load(*param, payload));
    }
}

}  // namespace
