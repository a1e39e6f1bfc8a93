/*
 * Exercises a parameter pool through its whole cycle: creating, finding, reading and setting
 * parameters by id, broadcasting to them, and removing them. Parameters are reference counted, and
 * the pool holds one reference for each entry, so the tests read reference counts and event order
 * to see who keeps a parameter alive. Listeners write into logs owned by the test, while a global
 * counter records auto-save requests sent through a static handler that the fixture swaps in and
 * out. The two table-driven setter tests use a fresh pool for each row so that ids do not carry
 * over.
 */
#include "KRStringTestSupport.h"
#include "framework/app/KREvent.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamRemovedFromPoolEvent.h"
#include "framework/params/KRParamValueChangedEvent.h"
#include "framework/params/KRSafeParamListener.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The handler takes no arguments, so its count lives in a global that SetUp, and each row of the
// setter tables, sets back to zero.
int g_autoSaveRequests = 0;

void countAutoSaveRequest() { ++g_autoSaveRequests; }

// Installs a counting auto-save handler for the test and restores the
// previous one.
class KRParamPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedHandler = KRParam::s_autoSaveRequestHandler;
        KRParam::s_autoSaveRequestHandler = &countAutoSaveRequest;
        g_autoSaveRequests = 0;
    }
    void TearDown() override { KRParam::s_autoSaveRequestHandler = m_savedHandler; }

    // Outlives the local listeners of a test body, since the fixture is destroyed later. A test
    // that leaves parameters in it must therefore take its own listeners off them before it ends.
    KRParamPool m_pool;

private:
    KRParam::AutoSaveRequestHandler m_savedHandler = nullptr;
};

// Writes what it hears, with the parameter's id, into a shared log.
class RecordingListener : public KRParamListener {
public:
    explicit RecordingListener(std::vector<std::string>& log) : m_log(log) {}

    void onValueChanged(KRParamValueChangedEvent& event) override {
        m_log.push_back("changed " + idOf(event.getParam()));
    }
    void onParamRemovedFromPool(KREvent& event) override {
        // The reference cast throws if the event is of another type, so a wrong event fails the
        // test instead of being logged.
        auto& removed = dynamic_cast<KRParamRemovedFromPoolEvent&>(event);
        m_log.push_back("removed " + idOf(removed.getParam()) + (removed.getPool() != nullptr ? " with pool" : ""));
    }
    void onParamDelete(KREvent& event) override {
        m_log.push_back("deleted " + idOf(dynamic_cast<KRParam*>(event.getSource())));
    }
    void onAddedToParam(KRParam* param) override { m_log.push_back("added to " + idOf(param)); }

private:
    // A null parameter gives "?", so a failed cast in onParamDelete shows up as a log mismatch
    // rather than a crash.
    static std::string idOf(const KRParam* param) { return param != nullptr ? param->getId() : "?"; }

    // Held by reference: the log has to be declared before the listener, as the tests do.
    std::vector<std::string>& m_log;
};

TEST_F(KRParamPoolTest, LookupsTakeTheFirstEntryWithTheIdAndItsType) {
    KRBoolParam* first = m_pool.createBoolParam(nullptr, "", "shared", false);
    // Goes in second under the same id, so the test can reach it by this pointer but by no lookup
    // of the id.
    KRFloatParam* later = m_pool.createFloatParam(nullptr, "", "shared");
    m_pool.createIntParam(nullptr, "", "count");

    EXPECT_EQ(m_pool.findParam("shared"), first);
    EXPECT_EQ(m_pool.findBoolParam("shared"), first);
    // The first entry decides: the float parameter further on is not reached.
    EXPECT_EQ(m_pool.findFloatParam("shared"), nullptr);
    ASSERT_NE(later, nullptr);
    // Ids compare by exact bytes.
    EXPECT_EQ(m_pool.findParam("Shared"), nullptr);
    EXPECT_EQ(m_pool.findParam("shared "), nullptr);
    EXPECT_EQ(m_pool.findParam(""), nullptr);
    EXPECT_NE(m_pool.findIntParam("count"), nullptr);
    EXPECT_EQ(m_pool.findBoolParam("count"), nullptr);
}

TEST_F(KRParamPoolTest, EachTypedLookupFindsOnlyItsOwnType) {
    const KRArray<KRStringC> items(1, KRStringC("item"));
    KRParam* made[] = {
        m_pool.createColorParam(nullptr, "", "rgb"), m_pool.createColor4Param(nullptr, "", "rgba"),
        m_pool.createVec3fParam(nullptr, "", "vec"), m_pool.createStringCParam(nullptr, "bytes"),
        m_pool.createStringParam(nullptr, "wide"),   m_pool.createEnumParam(nullptr, items, "enum"),
    };
    // Row i belongs to made[i]: its own typed lookup comes first, then two lookups of other types
    // with the same id, which must give null. For "rgb" the colour lookup finds it, while the
    // Color4 and Vec3f ones do not.
    const std::vector<KRParam*> found[] = {
        {m_pool.findColorParam("rgb"), m_pool.findColor4Param("rgb"), m_pool.findVec3fParam("rgb")},
        {m_pool.findColor4Param("rgba"), m_pool.findColorParam("rgba"), m_pool.findFloatParam("rgba")},
        {m_pool.findVec3fParam("vec"), m_pool.findColorParam("vec"), m_pool.findEnumParam("vec")},
        {m_pool.findStringCParam("bytes"), m_pool.findStringParam("bytes"), m_pool.findIntParam("bytes")},
        {m_pool.findStringParam("wide"), m_pool.findStringCParam("wide"), m_pool.findBoolParam("wide")},
        {m_pool.findEnumParam("enum"), m_pool.findIntParam("enum"), m_pool.findStringCParam("enum")},
    };
    for (size_t i = 0; i < std::size(made); ++i) {
        SCOPED_TRACE(made[i]->getId());
        EXPECT_EQ(found[i], (std::vector<KRParam*>{made[i], nullptr, nullptr}));
    }
    EXPECT_EQ(m_pool.getNumParams(), 6);
}

TEST_F(KRParamPoolTest, IterationVisitsEveryEntryInOrder) {
    KRParam* a = m_pool.createIntParam(nullptr, "", "a");
    KRParam* b = m_pool.createIntParam(nullptr, "", "b");
    m_pool.addParam(a);  // the same parameter twice is allowed
    // A null parameter adds no entry, which is why three and not four are visited below.
    m_pool.addParam(nullptr);
    std::vector<KRParam*> seen;
    // The index is the caller's own cursor: getNextParam moves it on and returns null at the end,
    // leaving it at the number of entries, here 3.
    int index = m_pool.startGetParams();
    while (KRParam* param = m_pool.getNextParam(index)) {
        seen.push_back(param);
    }
    EXPECT_EQ(seen, (std::vector<KRParam*>{a, b, a}));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(m_pool.getNumParams(), 3);
    // Two entries mean two references held by the pool.
    EXPECT_EQ(a->getRefCount(), 2);
}

TEST_F(KRParamPoolTest, ReserveRefusesANegativeCount) {
    EXPECT_TRUE(m_pool.reserve(10));
    EXPECT_FALSE(m_pool.reserve(-1));
    EXPECT_EQ(m_pool.getNumParams(), 0);
}

TEST_F(KRParamPoolTest, CreatingAnIdTwiceMakesTwoParametersUnlessReuseIsOn) {
    std::vector<std::string> log;
    RecordingListener listener(log);
    KRBoolParam* first = m_pool.createBoolParam(&listener, "", "flag", true);
    KRBoolParam* second = m_pool.createBoolParam(&listener, "", "flag", true);
    EXPECT_NE(first, second);
    EXPECT_EQ(m_pool.findParam("flag"), first);
    EXPECT_EQ(m_pool.getNumParams(), 2);

    m_pool.m_reuseOnCreate = true;
    EXPECT_EQ(m_pool.createBoolParam(&listener, "", "flag", false), first);
    EXPECT_EQ(m_pool.getNumParams(), 2);
    // The reusing call passes the same listener again, yet it is still counted once.
    EXPECT_EQ(first->getListeners().countListeners(), 1);
    EXPECT_TRUE(first->isButtonStyle());  // the reused call's arguments are ignored

    // A first parameter of another type is not reused: a new one is made,
    // which lookups do not reach while the first is there.
    KRFloatParam* other = m_pool.createFloatParam(nullptr, "", "flag");
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(m_pool.getNumParams(), 3);
    EXPECT_EQ(m_pool.findParam("flag"), first);
    m_pool.removeListenerFromAll(&listener);
}

TEST_F(KRParamPoolTest, AParameterWithAnEmptyIdIsReturnedUnheld) {
    // With an empty id the pool keeps no reference, so the caller has to take ownership; the
    // counted pointer does that here.
    const KRCountedPtr<KRFloatParam> made(m_pool.createFloatParam(nullptr, "", ""));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m_pool.getNumParams(), 0);
    EXPECT_EQ(made->getRefCount(), 1);  // only the test's pointer
}

TEST_F(KRParamPoolTest, GetParamValueFallsBackToTheDefault) {
    KRFloatParam* ratio = m_pool.createFloatParam(nullptr, "", "ratio");
    ratio->setMinMaxValue(-10.0f, 10.0f);
    ratio->setValue(-2.7f, nullptr);
    KRBoolParam* on = m_pool.createBoolParam(nullptr, "", "on", false);
    on->setValue(true, nullptr);

    EXPECT_FLOAT_EQ(m_pool.getParamValueAsFloat("ratio", 9.0f), -2.7f);
    // Conversion cuts toward zero: -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(m_pool.getParamValueAsInt("ratio", 9), -2);
    EXPECT_EQ(m_pool.getParamValueAsInt("missing", 9), 9);
    EXPECT_TRUE(m_pool.getParamValueAsBool("on", false));
    // A float gives no bool: the default comes back.
    EXPECT_TRUE(m_pool.getParamValueAsBool("ratio", true));
    EXPECT_EQ(m_pool.getParamValueAsStringC("on", "none"), KRStringC("1"));
    EXPECT_EQ(m_pool.getParamValueAsStringC("missing", "none"), KRStringC("none"));
    EXPECT_EQ(m_pool.getParamValueAsStringW("missing", KRStringW("none")), KRStringW("none"));
}

// One row for setting 0.5 on an id the pool does not have, with the state expected of the new
// parameter. When created is false, the fields after it are not checked.
struct SetOnMissingCase {
    const char* name;
    KRParamPool::SetParamValueOptions options;
    bool created;
    int flagsAdded;
    // Creation otherwise makes the set value the default as well, 0.5; in the auto-save change row
    // the default stays at 0.0 and the new value leads to one save request.
    float defaultValue;
    int autoSaveRequests;
};

TEST_F(KRParamPoolTest, SetParamValueOnAMissingIdFollowsTheOptions) {
    using Options = KRParamPool::SetParamValueOptions;
    const SetOnMissingCase cases[] = {
        {"no options", Options{}, false, 0, 0.0f, 0},
        {"create alone", Options{true, false, false, false}, true, 0, 0.5f, 0},
        {"preference", Options{true, true, false, false}, true, KRParam::kPreference, 0.5f, 0},
        {"auto-save change", Options{true, false, true, true}, true, KRParam::kAutoSavePreference, 0.0f, 1},
    };
    for (const SetOnMissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        KRParamPool pool;
        g_autoSaveRequests = 0;
        KRParam* param = pool.setParamValueAsFloat("f", 0.5f, c.options);
        EXPECT_EQ(pool.getNumParams(), c.created ? 1 : 0);
        if (!c.created) {
            EXPECT_EQ(param, nullptr);
            continue;
        }
        auto* f = dynamic_cast<KRFloatParam*>(param);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getFlags(), KRParam::kConstructionFlags | c.flagsAdded);
        EXPECT_FLOAT_EQ(f->getValue(), 0.5f);
        EXPECT_FLOAT_EQ(f->getDefaultValue(), c.defaultValue);
        EXPECT_EQ(g_autoSaveRequests, c.autoSaveRequests);
    }
}

TEST_F(KRParamPoolTest, CreateOnSetActsAsCreateIfMissing) {
    m_pool.m_createOnSet = true;
    // All options are off here, so only m_createOnSet can cause the creation.
    KRParam* param = m_pool.setParamValueAsInt("n", 4, KRParamPool::SetParamValueOptions{});
    ASSERT_NE(dynamic_cast<KRIntParam*>(param), nullptr);
    EXPECT_EQ(m_pool.getParamValueAsInt("n", 0), 4);
}

TEST_F(KRParamPoolTest, SetParamValueOnAnExistingParameterConvertsAndIgnoresTheOptions) {
    KRBoolParam* flag = m_pool.createBoolParam(nullptr, "", "flag", false);
    KRParamPool::SetParamValueOptions options;
    options.createIfMissing = true;
    options.preference = true;
    // The integer goes into the existing boolean, where 5 becomes true. The preference option
    // would add its flag only to a newly made parameter.
    EXPECT_EQ(m_pool.setParamValueAsInt("flag", 5, options), flag);
    EXPECT_TRUE(flag->getValue());
    EXPECT_FALSE(flag->hasFlags(KRParam::kPreference));
    EXPECT_EQ(m_pool.getNumParams(), 1);
}

struct NewPreferenceCase {
    const char* className;
    // Wraps the setter under test, so one loop can call setters with different value types.
    std::function<KRParam*(KRParamPool&, const KRParamPool::SetParamValueOptions&)> set;
    int autoSaveRequests;
};

// A new auto-save preference set to its construction value: only the colour,
// vector and string types ask for a save all the same.
TEST_F(KRParamPoolTest, ANewAutoSavePreferenceAtItsConstructionValueRequestsASaveByType) {
    using Pool = KRParamPool;
    using Options = KRParamPool::SetParamValueOptions;
    // The value type picks the class that is made: a KRColor4ub gives a KRColor4Param, and the two
    // overloads of setParamValueAsString give a KRStringCParam for KRStringC and a KRStringParam
    // for KRStringW.
    const NewPreferenceCase cases[] = {
        {"KRBoolParam", [](Pool& p, const Options& o) { return p.setParamValueAsBool("x", false, o); }, 0},
        {"KRIntParam", [](Pool& p, const Options& o) { return p.setParamValueAsInt("x", 0, o); }, 0},
        {"KRFloatParam", [](Pool& p, const Options& o) { return p.setParamValueAsFloat("x", 0.0f, o); }, 0},
        {"KRColor4Param", [](Pool& p, const Options& o) { return p.setParamValueAsColor("x", KRColor4ub(), o); }, 1},
        {"KRVec3fParam", [](Pool& p, const Options& o) { return p.setParamValueAsVec3f("x", KRVec3f(), o); }, 1},
        {"KRStringCParam", [](Pool& p, const Options& o) { return p.setParamValueAsString("x", KRStringC(), o); }, 1},
        {"KRStringParam", [](Pool& p, const Options& o) { return p.setParamValueAsString("x", KRStringW(), o); }, 1},
    };
    for (const NewPreferenceCase& c : cases) {
        SCOPED_TRACE(c.className);
        KRParamPool pool;
        g_autoSaveRequests = 0;
        KRParam* made = c.set(pool, Options{true, false, true, true});
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassType()->getName(), c.className);
        EXPECT_EQ(pool.findParam("x"), made);
        EXPECT_TRUE(made->hasFlags(KRParam::kAutoSavePreference));
        EXPECT_EQ(g_autoSaveRequests, c.autoSaveRequests);

        // Set again: an existing parameter takes the value, nothing is made.
        EXPECT_EQ(c.set(pool, Options{true, false, true, true}), made);
        EXPECT_EQ(pool.getNumParams(), 1);
    }
}

TEST_F(KRParamPoolTest, ANewBooleanIsNoButton) {
    KRParam* flag =
        m_pool.setParamValueAsBool("flag", true, KRParamPool::SetParamValueOptions{true, false, false, false});
    ASSERT_NE(dynamic_cast<KRBoolParam*>(flag), nullptr);
    EXPECT_FALSE(dynamic_cast<KRBoolParam*>(flag)->isButtonStyle());
    EXPECT_TRUE(dynamic_cast<KRBoolParam*>(flag)->getDefaultValue());
}

TEST_F(KRParamPoolTest, RemoveParamAnnouncesTheRemovalBeforeTheDeletion) {
    std::vector<std::string> log;
    RecordingListener listener(log);
    m_pool.createIntParam(&listener, "", "n");
    m_pool.removeParam(KRStringC("n"));
    // The pool held the only reference, so its removal also destroys the parameter. The removal
    // event still carries the pool.
    EXPECT_EQ(log, (std::vector<std::string>{"added to n", "removed n with pool", "deleted n"}));
    EXPECT_EQ(m_pool.getNumParams(), 0);

    // Removing what is not there changes nothing.
    m_pool.removeParam(KRStringC("n"));
    m_pool.removeParam(static_cast<KRParam*>(nullptr));
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(KRParamPoolTest, RemoveParamKeepsAParameterOthersHold) {
    std::vector<std::string> log;
    RecordingListener listener(log);
    // This pointer is a second owner next to the pool, so the count goes from 2 to 1 on removal
    // and no deletion is logged.
    const KRCountedPtr<KRParam> held(m_pool.createIntParam(&listener, "", "n"));
    m_pool.removeParam(held.get());
    EXPECT_EQ(log, (std::vector<std::string>{"added to n", "removed n with pool"}));
    EXPECT_EQ(held->getRefCount(), 1);
    // Keeps the deletion, which happens when held goes out of scope, from being reported.
    held->removeListener(&listener);
}

TEST_F(KRParamPoolTest, RemoveAllParamsGoesFromTheLastToTheFirst) {
    std::vector<std::string> log;
    RecordingListener listener(log);
    for (const char* id : {"1", "2", "3"}) {
        m_pool.createIntParam(&listener, "", id);
    }
    log.clear();
    m_pool.removeAllParams();
    // Each parameter is removed and destroyed before the next one is announced, so the two kinds
    // of event alternate.
    EXPECT_EQ(log, (std::vector<std::string>{"removed 3 with pool", "deleted 3", "removed 2 with pool", "deleted 2",
                                             "removed 1 with pool", "deleted 1"}));
    EXPECT_EQ(m_pool.getNumParams(), 0);
}

// Removes another parameter of the pool when it hears a removal.
class RemovingListener : public KRParamListener {
public:
    RemovingListener(KRParamPool& pool, KRStringC victim) : m_pool(pool), m_victim(std::move(victim)) {}
    // The victim is looked up by id every time, so a repeat call after it has gone does nothing.
    void onParamRemovedFromPool(KREvent&) override { m_pool.removeParam(m_victim); }

private:
    KRParamPool& m_pool;
    KRStringC m_victim;
};

TEST_F(KRParamPoolTest, RemoveAllParamsCopesWithHandlersThatChangeThePool) {
    RemovingListener listener(m_pool, "1");
    m_pool.createIntParam(nullptr, "", "1");
    m_pool.createIntParam(nullptr, "", "2");
    // Going from the last entry, removeAllParams reaches "3" first; its handler then takes "1" out
    // from the front in the middle of that run, so positions worked out beforehand no longer hold.
    // "2" still has to go.
    m_pool.createIntParam(&listener, "", "3");
    m_pool.removeAllParams();
    EXPECT_EQ(m_pool.getNumParams(), 0);
}

TEST_F(KRParamPoolTest, ADestroyedPoolLeavesAParameterASafeListenerHolds) {
    // Declared outside the inner block so that it outlives the pool and can keep its reference.
    KRSafeParamListener safe;
    KRIntParam* kept = nullptr;
    {
        KRParamPool pool;
        kept = pool.createIntParam(&safe, "", "kept");
        pool.createIntParam(nullptr, "", "dropped");
    }
    // The pool's reference is gone and the safe listener's is left, which is what keeps this raw
    // pointer valid.
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_EQ(kept->getId(), KRStringC("kept"));
}

TEST_F(KRParamPoolTest, BroadcastsReachEveryParameter) {
    std::vector<std::string> log;
    RecordingListener listener(log);
    KRIntParam* a = m_pool.createIntParam(nullptr, "", "a");
    KRFloatParam* b = m_pool.createFloatParam(nullptr, "", "b");
    // Defaults other than the construction values give setAllParamsWithDefaultValue something to
    // change. They are set before the listener is added, so this step leaves no log entry.
    a->setDefaultValue(3, false);
    b->setDefaultValue(0.25f, false);

    m_pool.addListenerToAll(&listener);
    m_pool.setAllParamsWithDefaultValue();
    m_pool.setAllUndoSensitive(true);
    // Broadcasts follow pool order, and switching undo sensitivity reports nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"added to a", "added to b", "changed a", "changed b"}));
    EXPECT_TRUE(a->hasFlags(KRParam::kUndoSensitive) && b->hasFlags(KRParam::kUndoSensitive));

    m_pool.removeListenerFromAll(&listener);
    m_pool.setAllUndoSensitive(false);
    EXPECT_EQ(a->getListeners().size(), 0);
    EXPECT_EQ(b->getListeners().size(), 0);
    EXPECT_FALSE(a->hasFlags(KRParam::kUndoSensitive));
    // Equality shows that switching the undo flag on and off again left the other flags as they
    // were.
    EXPECT_EQ(a->getFlags(), KRParam::kConstructionFlags);
}

}  // namespace
