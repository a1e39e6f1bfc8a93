#include "framework/params/KRSafeParamListener.h"

#include "KRStringTestSupport.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A safe listener that also counts the value changes it hears.
class CountingSafeListener : public KRSafeParamListener {
public:
    void onValueChanged(KRParamValueChangedEvent&) override { ++changes; }
    int changes = 0;
};

TEST(KRSafeParamListenerTest, HoldsEachParameterAndDetachesWhenDestroyed) {
    KRCountedPtr<KRParam> params[] = {new KRFloatParam(KRStringC("f")), new KRIntParam(KRStringC("i")),
                                      new KRBoolParam(KRStringC("b"))};
    {
        CountingSafeListener listener;
        for (const auto& param : params) {
            param->addListener(&listener, true);
            EXPECT_EQ(param->getRefCount(), 2);
        }
        EXPECT_EQ(listener.getParams().size(), 3);
        params[2]->setValueAsBool(true);
        EXPECT_EQ(listener.changes, 1);
    }
    for (const auto& param : params) {
        EXPECT_EQ(param->getRefCount(), 1);
        EXPECT_EQ(param->getListeners().size(), 0);
    }
}

TEST(KRSafeParamListenerTest, KeepsItsParametersAliveAndReleasesThemLast) {
    KRParamListener witness;
    {
        CountingSafeListener listener;
        {
            KRCountedPtr<KRParam> param(new KRIntParam(KRStringC("i")));
            param->addListener(&listener, false);
            param->addListener(&listener, false);
            param->addListener(&witness, true);
        }
        // The pool's reference is gone; the listener's two keep it.
        ASSERT_EQ(listener.getParams().size(), 2);
        KRParam* param = listener.getParams()[0].get();
        EXPECT_EQ(param->getRefCount(), 2);
        EXPECT_EQ(param->getListeners().size(), 3);
    }
    // Destroying the listener removed both registrations and the parameter
    // died with its last reference: nothing leaks, nothing dangles (the
    // sanitizers check both).
}

TEST(KRSafeParamListenerTest, RemoveListenerDropsOneEntryAndRepeatingChangesNothing) {
    KRCountedPtr<KRParam> param(new KRFloatParam(KRStringC("f")));
    KRCountedPtr<KRParam> other(new KRFloatParam(KRStringC("g")));
    CountingSafeListener listener;
    param->addListener(&listener, true);
    other->addListener(&listener, true);
    param->removeListener(&listener);
    ASSERT_EQ(listener.getParams().size(), 1);
    EXPECT_EQ(listener.getParams()[0].get(), other.get());
    EXPECT_EQ(param->getRefCount(), 1);
    param->removeListener(&listener);
    EXPECT_EQ(listener.getParams().size(), 1);
    EXPECT_EQ(param->getRefCount(), 1);
}

TEST(KRSafeParamListenerTest, ALastReferenceDroppedByRemovalEndsTheParameter) {
    CountingSafeListener listener;
    KRParam* param = new KRBoolParam(KRStringC("b"));
    param->addListener(&listener, true);
    EXPECT_EQ(param->getRefCount(), 1);
    // The listener's entry was the only holder: the parameter ends here.
    param->removeListener(&listener);
    EXPECT_EQ(listener.getParams().size(), 0);
}

// A parameter deleted directly while a safe listener still counts it is
// dropped from the listener's list without being deleted a second time.
TEST(KRSafeParamListenerTest, ADirectlyDeletedParameterLeavesTheList) {
    CountingSafeListener listener;
    KRParam* param = new KRFloatParam(KRStringC("f"));
    KRCountedPtr<KRParam> other(new KRIntParam(KRStringC("i")));
    param->addListener(&listener, true);
    other->addListener(&listener, true);
    delete param;
    ASSERT_EQ(listener.getParams().size(), 1);
    EXPECT_EQ(listener.getParams()[0].get(), other.get());
}

}  // namespace
