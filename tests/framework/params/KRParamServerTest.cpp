/*
 * Checks the static creation functions of the parameter server and the pool's enumeration forms
 * that label a parameter by its own id. Text resources live in a global registry, so the fixture
 * saves it, registers a label with its help text, and restores it after each test. A label given
 * at creation is looked up in that registry: a known one attaches the resource, an unknown or
 * empty one leaves it null. The server's functions return a parameter that has no owner yet, so
 * the tests wrap each result in a counted pointer.
 */
#include "KRStringTestSupport.h"
#include "framework/app/KRResourceServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamServer.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Registers the label "lbl" (with its help "lbl-hlp") for the test and
// restores the resource registry afterwards.
class KRParamServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the list and the last id are global state, saved before the two additions below so
        // that TearDown can undo them.
        m_savedResources = KRResourceServer::m_stringResources;
        m_savedLastId = KRResourceServer::s_lastTextRscId_PRIVATE;
        KRResourceServer::addTextRsc_PRIVATE("lbl", "Label");
        KRResourceServer::addTextRsc_PRIVATE("lbl-hlp", "Help");
        // Kept as a raw pointer; the registry holds the resource until TearDown.
        m_label = KRResourceServer::findTextRsc("lbl");
    }
    void TearDown() override {
        KRResourceServer::m_stringResources = m_savedResources;
        KRResourceServer::s_lastTextRscId_PRIVATE = m_savedLastId;
    }

    KRTextResource* m_label = nullptr;

private:
    KRArray<KRCountedPtr<KRTextResource>> m_savedResources;
    KRStringC m_savedLastId;
};

class AddCounter : public KRParamListener {
public:
    // Counts registrations, so a creation function that adds the listener twice shows as 2.
    void onAddedToParam(KRParam*) override { ++m_added; }
    int m_added = 0;
};

KRArray<KRStringC> itemIds(std::initializer_list<const char*> ids) {
    KRArray<KRStringC> out;
    for (const char* id : ids) {
        out.push_back(KRStringC(id));
    }
    return out;
}

struct Creation {
    const char* className;
    // Brings the different creation functions to one signature, with the fixed arguments filled in
    // by each lambda.
    std::function<KRParamWithTextRsc*(KRParamListener*, const KRStringC& rscId)> create;
};

TEST_F(KRParamServerTest, EveryCreationLabelsTheParameterAndAddsTheListenerOnce) {
    // The enumeration lambda captures this by reference, so it has to outlive the loop.
    const KRArray<KRStringC> items = itemIds({"a"});
    const Creation creations[] = {
        {"KRBoolParam", [](KRParamListener* l,
                           const KRStringC& r) { return KRParamServer::simpleCreateBoolParam(l, r, "id", false); }},
        {"KRIntParam",
         [](KRParamListener* l, const KRStringC& r) { return KRParamServer::simpleCreateIntParam(l, r, "id"); }},
        {"KRFloatParam",
         [](KRParamListener* l, const KRStringC& r) { return KRParamServer::simpleCreateFloatParam(l, r, "id"); }},
        {"KRVec3fParam",
         [](KRParamListener* l, const KRStringC& r) { return KRParamServer::simpleCreateVec3fParam(l, r, "id"); }},
        {"KRColorParam",
         [](KRParamListener* l, const KRStringC& r) { return KRParamServer::simpleCreateColorParam(l, r, "id"); }},
        {"KRColor4Param",
         [](KRParamListener* l, const KRStringC& r) { return KRParamServer::simpleCreateColor4Param(l, r, "id"); }},
        {"KREnumParam",
         [&items](KRParamListener* l, const KRStringC& r) {
             return KRParamServer::simpleCreateEnumParam(l, items, r, "id", nullptr);
         }},
    };
    for (const Creation& c : creations) {
        // Seven classes times three labels gives 21 runs; only "lbl" leads to a resource.
        for (const char* rscId : {"lbl", "", "unregistered"}) {
            SCOPED_TRACE(std::string(c.className) + " labelled '" + rscId + "'");
            AddCounter listener;
            const KRCountedPtr<KRParamWithTextRsc> made(c.create(&listener, rscId));
            ASSERT_NE(made, nullptr);
            EXPECT_STREQ(made->getClassType()->getName(), c.className);
            EXPECT_EQ(made->getId(), KRStringC("id"));
            EXPECT_EQ(made->getTextRsc(), std::string(rscId) == "lbl" ? m_label : nullptr);
            EXPECT_EQ(listener.m_added, 1);
            EXPECT_EQ(made->getRefCount(), 1);  // only the test holds it
            // Creation sets no flags beyond those of plain construction.
            EXPECT_EQ(made->getFlags(), KRParam::kConstructionFlags);
            made->removeListener(&listener);
        }
    }
    // Without a listener nothing is registered.
    const KRCountedPtr<KRIntParam> quiet(KRParamServer::simpleCreateIntParam(nullptr, "", "q"));
    EXPECT_EQ(quiet->getListeners().size(), 0);
}

TEST_F(KRParamServerTest, BooleansTakeTheButtonStyleGiven) {
    for (bool style : {false, true}) {
        const KRCountedPtr<KRBoolParam> made(KRParamServer::simpleCreateBoolParam(nullptr, "", "b", style));
        EXPECT_EQ(made->isButtonStyle(), style);
    }
}

TEST_F(KRParamServerTest, EnumerationsGetTheirItemsUserIdsAndHelp) {
    const KRArray<KRStringC> items = itemIds({"small", "large"});
    // User ids pair with items by position: 10 belongs to "small", 20 to "large". Item 0 is
    // selected at first, so the selected user id is 10.
    KRArray<int> userIds;
    userIds.push_back(10);
    userIds.push_back(20);
    const KRCountedPtr<KREnumParam> made(KRParamServer::simpleCreateEnumParam(nullptr, items, "lbl", "e", &userIds));
    ASSERT_EQ(made->getNumItems(), 2);
    EXPECT_EQ(made->getItemIdFromIndex(1), KRStringC("large"));
    EXPECT_EQ(made->getSelectedItemIndex(), 0);
    EXPECT_EQ(made->getDefaultSelectedItemIndex(), 0);
    EXPECT_EQ(made->getAllItemsUserIDs().size(), 2);
    EXPECT_EQ(made->getSelectedItemUserID(), 10);
    ASSERT_NE(made->getHelpTextRsc(), nullptr);
    // The help is found under the label id with "-hlp" appended; the enumeration with an empty
    // label further down has none.
    EXPECT_EQ(made->getHelpTextRsc()->getId(), KRStringC("lbl-hlp"));

    const KRCountedPtr<KREnumParam> empty(
        KRParamServer::simpleCreateEnumParam(nullptr, KRArray<KRStringC>(), "", "e", nullptr));
    EXPECT_EQ(empty->getNumItems(), 0);
    EXPECT_EQ(empty->getHelpTextRsc(), nullptr);
}

TEST_F(KRParamServerTest, PoolEnumerationFormsTakeTheIdAsLabel) {
    // Registered only for this test; TearDown puts the old list back.
    KRResourceServer::addTextRsc_PRIVATE("axis", "Axis");
    KRParamPool pool;
    const KRArray<KRStringC> items = itemIds({"a", "b"});
    KRArray<int> userIds;
    userIds.push_back(7);
    // No label is passed. The id serves as both: it names the parameter and finds the text
    // resource of the same name.
    KREnumParam* byId = pool.createEnumParam(nullptr, items, "axis");
    KREnumParam* withUserIds = pool.createEnumParam(nullptr, items, userIds, "axis");
    EXPECT_EQ(byId->getTextRsc(), KRResourceServer::findTextRsc("axis"));
    EXPECT_EQ(withUserIds->getTextRsc(), KRResourceServer::findTextRsc("axis"));
    EXPECT_EQ(withUserIds->getSelectedItemUserID(), 7);
    EXPECT_EQ(pool.getNumParams(), 2);
}

TEST_F(KRParamServerTest, AxisEnumerationsHaveThreeItemsAndTheirWidgetLook) {
    KRParamPool pool;
    KREnumParam* axis = pool.createXYZEnumParam(nullptr, "axis");
    ASSERT_EQ(axis->getNumItems(), 3);
    EXPECT_EQ(axis->getItemIdFromIndex(0), KRStringC("xyz-x"));
    EXPECT_EQ(axis->getItemIdFromIndex(1), KRStringC("xyz-y"));
    EXPECT_EQ(axis->getItemIdFromIndex(2), KRStringC("xyz-z"));
    EXPECT_EQ(axis->getSelectedItemIndex(), 0);
    EXPECT_EQ(axis->getDefaultSelectedItemIndex(), 0);
    // The look comes from createXYZEnumParam itself, as the caller passes nothing for it.
    EXPECT_EQ(axis->getWidgetStyle(), 3);
    EXPECT_EQ(axis->getWidgetOrientation(), 0);
    EXPECT_EQ(pool.findEnumParam("axis"), axis);

    // A reused one gets its widget look back.
    axis->setWidgetStyle(0);
    axis->setWidgetOrientation(1);
    pool.m_reuseOnCreate = true;
    // Both values were changed above, so finding 3 and 0 again shows that the call sets them on a
    // reused parameter too, unlike the button style of a reused boolean, which keeps its first
    // value.
    EXPECT_EQ(pool.createXYZEnumParam(nullptr, "axis"), axis);
    EXPECT_EQ(axis->getWidgetStyle(), 3);
    EXPECT_EQ(axis->getWidgetOrientation(), 0);
    EXPECT_EQ(pool.getNumParams(), 1);
}

}  // namespace
