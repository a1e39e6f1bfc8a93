// Lookups by id in a pool go through its index; every test compares them
// with a walk through the pool, which is what a lookup must answer: the first
// entry in pool order with that id.
#include "LoftanTestEnv.h"
#include "framework/params/KRBinaryFileParamHelper.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamRemovedFromPoolEvent.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

KRParam* firstInPoolOrder(const KRParamPool& pool, const KRStringC& id) {
    int index = pool.startGetParams();
    while (KRParam* param = pool.getNextParam(index)) {
        if (param->getId() == id) {
            return param;
        }
    }
    return nullptr;
}

::testing::AssertionResult lookupsFollowPoolOrder(const KRParamPool& pool, std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
        const KRParam* expected = firstInPoolOrder(pool, id);
        const KRParam* found = pool.findParam(id);
        if (found != expected) {
            return ::testing::AssertionFailure()
                   << "id \"" << id << "\": found " << (found != nullptr ? "a parameter" : "none") << ", expected "
                   << (expected != nullptr ? "another" : "none");
        }
    }
    return ::testing::AssertionSuccess();
}

// Renames through the executive-layer object, as every caller of the id
// setter reaches it.
void rename(KRParam* param, const char* id) {
    KRExecutiveLayerObject& object = *param;
    object.setId_internal(KRStringC(id));
}

KRParam* add(KRParamPool& pool, const char* id) {
    KRParam* param = new KRIntParam(KRStringC(id));
    pool.addParam(param);
    return param;
}

// The entries a1, b, a2, a1: two parameters share the id "a", and a1 is
// both the first and the last entry.
struct PoolWithDuplicates {
    PoolWithDuplicates() : a1(add(pool, "a")), b(add(pool, "b")), a2(add(pool, "a")) { pool.addParam(a1); }

    KRParamPool pool;
    KRParam* a1;
    KRParam* b;
    KRParam* a2;
};

TEST(KRParamIdIndexTest, TheFirstEntryWinsThroughAddsAndRemovals) {
    PoolWithDuplicates made;
    KRParamPool& pool = made.pool;
    KRParam* a1 = made.a1;
    KRParam* a2 = made.a2;
    const auto ids = {"a", "b", "c", ""};
    EXPECT_EQ(pool.findParam("a"), a1);
    EXPECT_TRUE(lookupsFollowPoolOrder(pool, ids));

    // removeParam drops a1's first entry: a2 now comes before a1's second.
    pool.removeParam(a1);
    EXPECT_EQ(pool.findParam("a"), a2);
    EXPECT_TRUE(lookupsFollowPoolOrder(pool, ids));
    pool.removeParam(a2);
    EXPECT_EQ(pool.findParam("a"), a1);
    pool.removeParam(KRStringC("a"));
    EXPECT_EQ(pool.findParam("a"), nullptr);
    EXPECT_EQ(pool.findParam("b"), made.b);
    EXPECT_TRUE(lookupsFollowPoolOrder(pool, ids));
}

// At every removal it hears, checks every lookup of the pool against the
// walk.
class CheckingListener : public KRParamListener {
public:
    void onParamRemovedFromPool(KREvent& event) override {
        ++m_heard;
        const KRParamPool& pool = *dynamic_cast<KRParamRemovedFromPoolEvent&>(event).getPool();
        m_mismatches += lookupsFollowPoolOrder(pool, {"a", "b"}) ? 0 : 1;
    }
    int m_heard = 0;
    int m_mismatches = 0;
};

TEST(KRParamIdIndexTest, RemovingEveryEntryKeepsTheRemainingOnesFoundInOrder) {
    CheckingListener listener;
    PoolWithDuplicates made;
    for (KRParam* param : {made.a1, made.b, made.a2}) {
        param->addListener(&listener, false);
    }

    // From the last entry on: a1's second entry goes first, its first stays.
    made.pool.removeAllParams();
    EXPECT_EQ(listener.m_heard, 4);
    EXPECT_EQ(listener.m_mismatches, 0);
    EXPECT_EQ(made.pool.findParam("a"), nullptr);
}

TEST(KRParamIdIndexTest, ARenameMovesEveryEntryOfTheParameterToItsNewId) {
    KRParamPool pool;
    KRParam* p = add(pool, "p");
    KRParam* q = add(pool, "q");
    KRParam* r = add(pool, "r");
    pool.addParam(q);
    const auto ids = {"p", "q", "r", "s", "t"};
    struct Step {
        KRParam* param;
        const char* id;
        KRParam* foundUnderIt;
    } steps[] = {
        {p, "s", p},               // a fresh id
        {r, "s", p},               // the id of an earlier entry: that one stays first
        {p, "r", p},               // leaves r first under "s", takes r's former id
        {q, "s", q},               // q's two entries, the first before r's
        {q, "s", q},               // the same id again changes nothing
        {r, "t", r}, {q, "r", p},  // p comes before both entries of q
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        rename(step.param, step.id);
        EXPECT_EQ(pool.findParam(step.id), step.foundUnderIt);
        EXPECT_TRUE(lookupsFollowPoolOrder(pool, ids));
    }
    // Removing p's entry leaves q's first entry first under "r".
    pool.removeParam(p);
    EXPECT_EQ(pool.findParam("r"), q);
    pool.removeParam(q);
    EXPECT_EQ(pool.findParam("r"), q);  // its second entry
    EXPECT_TRUE(lookupsFollowPoolOrder(pool, ids));
}

TEST(KRParamIdIndexTest, ARenameReachesEveryPoolHoldingTheParameter) {
    KRParamPool first;
    KRParamPool second;
    KRParam* shared = add(first, "shared");
    add(second, "other");
    second.addParam(shared);
    first.addParam(shared);

    rename(shared, "renamed");
    for (const KRParamPool* pool : {&first, &second}) {
        EXPECT_EQ(pool->findParam("renamed"), shared);
        EXPECT_EQ(pool->findParam("shared"), nullptr);
        EXPECT_TRUE(lookupsFollowPoolOrder(*pool, {"renamed", "shared", "other"}));
    }
    // A parameter in no pool is renamed as before.
    const KRCountedPtr<KRParam> loose(new KRFloatParam(KRStringC("loose")));
    rename(loose.get(), "renamed");
    EXPECT_EQ(first.findParam("renamed"), shared);
}

// Renames the parameter it hears removed from a pool.
class RenamingListener : public KRParamListener {
public:
    void onParamRemovedFromPool(KREvent& event) override {
        rename(dynamic_cast<KRParamRemovedFromPoolEvent&>(event).getParam(), "renamed");
    }
};

TEST(KRParamIdIndexTest, ARenameWhileTheParameterIsRemovedIsFollowed) {
    RenamingListener listener;
    KRParamPool pool;
    KRParam* held = add(pool, "held");
    add(pool, "later");
    pool.addParam(held);
    held->addListener(&listener, false);

    pool.removeParam(held);
    // The handler renamed it before its first entry went; the second stays.
    EXPECT_EQ(pool.findParam("renamed"), held);
    EXPECT_EQ(pool.findParam("held"), nullptr);
    EXPECT_TRUE(lookupsFollowPoolOrder(pool, {"held", "renamed", "later"}));
    pool.removeAllParams();
    EXPECT_EQ(pool.findParam("renamed"), nullptr);
    EXPECT_EQ(pool.findParam("later"), nullptr);
}

TEST(KRParamIdIndexTest, SwappedPoolsExchangeTheirLookupsAndFollowRenames) {
    KRParamPool left;
    KRParamPool right;
    KRParam* x = add(left, "x");
    KRParam* shared = add(left, "shared");
    KRParam* z = add(right, "z");
    right.addParam(shared);
    left.m_reuseOnCreate = true;

    left.swap(right);
    EXPECT_EQ(left.findParam("z"), z);
    EXPECT_EQ(left.findParam("x"), nullptr);
    EXPECT_EQ(right.findParam("x"), x);
    EXPECT_FALSE(left.m_reuseOnCreate);
    EXPECT_TRUE(right.m_reuseOnCreate);
    EXPECT_EQ(shared->getRefCount(), 2);

    // Each parameter now reports its renames to the pool that holds it.
    rename(z, "z2");
    rename(x, "x2");
    rename(shared, "shared2");
    const auto ids = {"x", "x2", "z", "z2", "shared", "shared2"};
    for (const KRParamPool* pool : {&left, &right}) {
        EXPECT_TRUE(lookupsFollowPoolOrder(*pool, ids));
        EXPECT_EQ(pool->findParam("shared2"), shared);
    }
    EXPECT_EQ(left.findParam("z2"), z);
    EXPECT_EQ(right.findParam("x2"), x);

    right.removeParam(shared);
    rename(shared, "shared3");
    EXPECT_EQ(left.findParam("shared3"), shared);
    EXPECT_EQ(right.findParam("shared3"), nullptr);
    left.swap(left);
    EXPECT_EQ(left.findParam("z2"), z);
}

TEST(KRParamIdIndexTest, ACopyHoldsTheSameParametersAndLivesOnItsOwn) {
    KRParamPool original;
    KRParam* a = add(original, "a");
    KRParam* b = add(original, "b");
    original.m_createOnSet = true;
    {
        KRParamPool copy(original);
        EXPECT_TRUE(copy.m_createOnSet);
        EXPECT_EQ(copy.getNumParams(), 2);
        EXPECT_EQ(copy.findParam("a"), a);
        EXPECT_EQ(a->getRefCount(), 2);

        KRParam* onlyInCopy = add(copy, "c");
        copy.removeParam(b);
        rename(a, "a2");
        EXPECT_EQ(original.findParam("c"), nullptr);
        EXPECT_EQ(original.findParam("b"), b);
        EXPECT_EQ(copy.findParam("c"), onlyInCopy);
        EXPECT_EQ(copy.findParam("b"), nullptr);
        for (const KRParamPool* pool : {&original, &copy}) {
            EXPECT_EQ(pool->findParam("a2"), a);
            EXPECT_TRUE(lookupsFollowPoolOrder(*pool, {"a", "a2", "b", "c"}));
        }
    }
    // The copy is gone: a rename reaches only the original (the sanitizer
    // would catch a parameter still naming the copy).
    EXPECT_EQ(a->getRefCount(), 1);
    rename(a, "a3");
    EXPECT_EQ(original.findParam("a3"), a);
    EXPECT_TRUE(lookupsFollowPoolOrder(original, {"a", "a2", "a3", "b"}));
}

TEST(KRParamIdIndexTest, ClearedPoolsFindNothingAndHearNoMoreRenames) {
    const KRCountedPtr<KRParam> kept(new KRIntParam(KRStringC("kept")));
    auto pool = std::make_unique<KRParamPool>();
    pool->addParam(kept.get());
    add(*pool, "dropped");

    pool->removeAllParams();
    EXPECT_EQ(pool->findParam("kept"), nullptr);
    EXPECT_EQ(pool->findParam("dropped"), nullptr);
    rename(kept.get(), "renamed");
    EXPECT_EQ(pool->findParam("renamed"), nullptr);

    pool->addParam(kept.get());
    EXPECT_EQ(pool->findParam("renamed"), kept.get());
    // A destroyed pool is no longer told of renames.
    pool.reset();
    rename(kept.get(), "after");
    EXPECT_EQ(kept->getId(), KRStringC("after"));
}

// Adds a parameter it also keeps to the pool that removes the parameter it
// listens to: the pool may be in its destructor.
class AddingListener : public KRParamListener {
public:
    void onParamRemovedFromPool(KREvent& event) override {
        if (m_added) {
            return;
        }
        m_added = new KRIntParam(KRStringC("late"));
        dynamic_cast<KRParamRemovedFromPoolEvent&>(event).getPool()->addParam(m_added.get());
    }
    KRCountedPtr<KRParam> m_added;
};

TEST(KRParamIdIndexTest, AParameterAddedWhileThePoolIsDestroyedOutlivesItUnbound) {
    AddingListener listener;
    {
        KRParamPool pool;
        add(pool, "first")->addListener(&listener, false);
    }
    ASSERT_NE(listener.m_added, nullptr);
    EXPECT_EQ(listener.m_added->getRefCount(), 1);
    rename(listener.m_added.get(), "renamed");
    EXPECT_EQ(listener.m_added->getId(), KRStringC("renamed"));
}

TEST(KRParamIdIndexTest, EveryOneOfThousandsOfParametersIsFoundById) {
    constexpr int kCount = 5000;
    KRParamPool pool;
    std::vector<KRParam*> made;
    for (int i = 0; i < kCount; ++i) {
        made.push_back(add(pool, ("id-" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i < kCount; i += 3) {
        pool.removeParam(made[i]);
    }
    for (int i = 1; i < kCount; i += 3) {
        rename(made[i], ("renamed-" + std::to_string(i)).c_str());
    }
    int mismatches = 0;
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        KRParam* expected = i % 3 == 0 ? nullptr : made[i];
        const KRStringC id(i % 3 == 1 ? "renamed-" + n : "id-" + n);
        mismatches += pool.findParam(id) == expected ? 0 : 1;
        mismatches += i % 3 == 1 && pool.findParam(KRStringC("id-" + n)) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(pool.getNumParams(), kCount - (kCount + 2) / 3);
}

class KRParamIdIndexFileTest : public LoftanTempEnvTest {};

// The record reader finds the receiving parameter by id: a renamed parameter
// takes the records of its new id, and its former id is a new parameter.
TEST_F(KRParamIdIndexFileTest, RecordsReachParametersByTheirCurrentIds) {
    const std::string path = tempPath("records.bin");
    {
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        KRBinaryFileParamHelper helper(file);
        const KRCountedPtr<KRParam> renamedTo(new KRIntParam(KRStringC("new"), 5));
        const KRCountedPtr<KRParam> formerId(new KRIntParam(KRStringC("old"), 7));
        ASSERT_TRUE(helper.writeParamRecordBloc(renamedTo.get(), 0));
        ASSERT_TRUE(helper.writeParamRecordBloc(formerId.get(), 0));
        ASSERT_TRUE(file.close());
    }
    KRParamPool pool;
    KRParam* param = add(pool, "old");
    rename(param, "new");

    KRBinaryFile file(KRStringW(path.c_str()), "rb");
    KRBinaryFileParamHelper helper(file);
    std::vector<KRBinaryFileParamHelper::RecordResult> results;
    KRBinFileBlocHeader header;
    KRBinaryFile::ReadBlocData data;
    while (file.readBlocHeader(header, data)) {
        results.push_back(helper.readParamRecordBloc(pool, header, data));
    }
    using Result = KRBinaryFileParamHelper::RecordResult;
    EXPECT_EQ(results, (std::vector<Result>{Result::kLoaded, Result::kCreated}));
    EXPECT_EQ(dynamic_cast<KRIntParam*>(param)->getValue(), 5);
    const KRIntParam* created = pool.findIntParam("old");
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created, param);
    EXPECT_EQ(created->getValue(), 7);
}

}  // namespace
