/*
 * Checks an enumeration parameter: a list of items with ids, a selected index, a default index and
 * optional user ids. The fixtures supply a three-item parameter with a recording listener, a text
 * registry that is put back afterwards, and temporary files for the saved form. Two kinds of
 * notification are kept apart throughout: rebuilding the list fires a global modification event,
 * while changing the selection fires a value event and, with the flag on, an auto-save request.
 * Indexes are stored without a range check, so many cases cover selections that lie outside the
 * list.
 */
#include "framework/params/KREnumParam.h"

#include "KRParamTestListener.h"
#include "KRStringTestSupport.h"
#include "KRValueParamTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The recording listener, plus the parameter of every global modification
// event it hears.
class KREnumTestListener : public KRParamTestListener {
public:
    // An event of another class is recorded as a null entry instead of being dropped, so the count
    // stays right and a comparison with the expected parameter fails visibly.
    void onGlobalParamModif(KREvent& event) override {
        auto* modif = dynamic_cast<KREnumParamGlobalModifEvent*>(&event);
        globalModifs.push_back(modif != nullptr ? modif->getParam() : nullptr);
    }
    size_t valueEvents() const { return count("onValueChanged"); }

    std::vector<KRParam*> globalModifs;
};

// Order and duplicates are kept, which the tests for first-match lookup depend on.
KRArray<KRStringC> idList(std::initializer_list<const char*> ids) {
    KRArray<KRStringC> out;
    for (const char* id : ids) {
        out.push_back(KRStringC(id));
    }
    return out;
}

// The item ids of the parameter, in order, joined by commas.
std::string itemIds(const KREnumParam& param) {
    std::string out;
    for (int i = 0; i < param.getNumItems(); ++i) {
        // The comma goes before each item but the first, so empty ids remain visible: the ids t, i
        // and an empty one give "t,i,".
        out += (i > 0 ? "," : "") + std::string(param.getItemIdFromIndex(i));
    }
    return out;
}

class KREnumParamTest : public ::testing::Test {
protected:
    // The listener is added after the list is built, so the global modification event of the setup
    // is not recorded. Tests start with "a" selected and index 0 as the default.
    void SetUp() override {
        m_param.setAllItems(idList({"a", "b", "c"}), true);
        m_param.addListener(&m_listener, false);
    }

    KRAutoSaveCounter m_autoSaves;
    // Declared before the parameter so that it outlives it.
    KREnumTestListener m_listener;
    KREnumParam m_param{KRStringC("enum")};
};

// Leaves the resource server's text registry as the test found it.
class KREnumParamRegistryTest : public ::testing::Test {
protected:
    // The saved array holds counted pointers, so the resources registered before the test stay
    // alive even if the test replaces them in the registry.
    void SetUp() override { m_saved = KRResourceServer::m_stringResources; }
    void TearDown() override { KRResourceServer::m_stringResources = m_saved; }

private:
    KRArray<KRCountedPtr<KRTextResource>> m_saved;
};

class KREnumParamFileTest : public LoftanTempEnvTest {
protected:
    // Closing comes before reading, so that the returned bytes are the complete payload.
    std::string savedPayload(const KREnumParam& param) {
        const std::string path = tempPath("saved.bin");
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        param.onSaveValue(file);
        file.close();
        return readFileBytes(path);
    }
    // Only the value payload is read. The item list must already be set on the parameter if the
    // loaded index is to mean an item.
    bool loadFrom(KREnumParam& param, const std::string& bytes) {
        const std::string path = writeTempFile("load.bin", bytes);
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        return param.onLoadValue(file);
    }
};

// An owner's hook, run before the listeners hear of the change.
class KRHookedEnumParam : public KREnumParam {
public:
    explicit KRHookedEnumParam(std::vector<std::string>* log) : m_log(log) {}
    void onValueChanged(KRParamValueChangedEvent&) override {
        // Logging the index, and not just the call, shows that the new selection is already stored
        // when the hook runs.
        m_log->push_back("hook:" + std::to_string(getSelectedItemIndex()));
    }

private:
    std::vector<std::string>* m_log;
};

// The callback receives nothing but the parameter, so its results go into these shared variables.
// A test that checks them must reset them first.
int validateCalls = 0;
KREnumParam* validatedParam = nullptr;
void recordValidate(KREnumParam* param) {
    ++validateCalls;
    validatedParam = param;
}

TEST(KREnumParamStateTest, NewParameterSelectsNothing) {
    KREnumParam fresh;
    // The outputs start at 0 and "x", so the checks prove that -1 and the empty text were really
    // written by calls that report success even without a selection.
    int index = 0;
    KRStringC text("x");
    EXPECT_TRUE(fresh.getValueAsInt(index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(fresh.getValueAsStringC(text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(fresh.isAtDefaultValue());
    EXPECT_EQ(fresh.getDefaultSelectedItemIndex(), -1);
    EXPECT_EQ(fresh.getNumItems(), 0);
    EXPECT_EQ(fresh.getWidgetStyle(), 0);
    EXPECT_EQ(fresh.getWidgetOrientation(), 1);
    EXPECT_EQ(fresh.getFlags(), 0x50);
    EXPECT_EQ(fresh.getSelectedItemUserID(), -1);
    EXPECT_TRUE(fresh.getDefaultSelectedItemId().empty());

    // Index 4 is accepted although there are no items. The constructor sets only the selection, so
    // the default stays -1 and the two differ.
    KREnumParam given(KRStringC("id"), 4);
    EXPECT_EQ(given.getId(), KRStringC("id"));
    EXPECT_EQ(given.getSelectedItemIndex(), 4);
    EXPECT_EQ(given.getDefaultSelectedItemIndex(), -1);
    EXPECT_FALSE(given.isAtDefaultValue());
}

TEST(KREnumParamStateTest, ItemIdComesFromTextThenImageResource) {
    KRCountedPtr<KRTextResource> text(new KRTextResource(KRStringC("t"), KRStringW("Text")));
    KRCountedPtr<KRImageResource> image(new KRImageResource(KRStringC("i")));
    KREnumParam param;
    KREnumTestListener listener;
    param.addListener(&listener, false);

    // This item has both resources and takes the text's id, "t". The next has only the image and
    // takes "i", and the third has neither.
    param.addItem(text, image, false);
    EXPECT_EQ(param.getSelectedItemIndex(), 0) << "the first item selects itself";
    param.addItem(nullptr, image, false);
    param.addItem(nullptr, nullptr, false);
    EXPECT_EQ(itemIds(param), "t,i,");
    EXPECT_EQ(param.getItems()[0].imageRsc.get(), image.get());
    EXPECT_EQ(param.findItemIndexFromId(KRStringC("")), 2) << "an item without resources has the empty id";
    EXPECT_EQ(param.findItemIndexFromId(KRStringC("T")), -1) << "ids are case-sensitive";
    EXPECT_EQ(listener.valueEvents(), 0u);
    EXPECT_TRUE(listener.globalModifs.empty());
    param.removeListener(&listener);
}

TEST(KREnumParamStateTest, ItemsHoldTheirResourcesByCount) {
    KRCountedPtr<KRTextResource> text(new KRTextResource(KRStringC("t"), KRStringW("Text")));
    KREnumParam param;
    param.addItem(text, nullptr, false);
    // One reference is held by the local pointer and one by the item.
    EXPECT_EQ(text->getRefCount(), 2);
    {
        // The inner scope destroys the clone, so the count must fall from 3 back to 2 once the
        // clone's items are gone.
        std::unique_ptr<KRTyped> clone(param.copyClone());
        EXPECT_EQ(text->getRefCount(), 3) << "a clone shares the resources";
    }
    EXPECT_EQ(text->getRefCount(), 2);
    param.clearItems(false);
    EXPECT_EQ(text->getRefCount(), 1);
}

TEST(KREnumParamStateTest, SetAllItemsInitialisesIndexesByFlag) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> ids;
        bool initIndexes;
        int selected;
        int defaultIndex;
    };
    // The flag decides the default index: with it the default becomes 0, without it the default
    // stays -1. The selection is 0 in both cases because the first item added to a parameter with
    // no selection selects itself. With no ids there is nothing to select, so both indexes remain
    // -1 despite the flag.
    const Case cases[] = {
        {"three ids, init", {"a", "b", "c"}, true, 0, 0},
        {"three ids, no init", {"a", "b", "c"}, false, 0, -1},
        {"no id, init", {}, true, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KREnumTestListener listener;
        KREnumParam param;
        param.addListener(&listener, false);
        param.setAllItems(idList(c.ids), c.initIndexes);
        EXPECT_EQ(param.getNumItems(), static_cast<int>(c.ids.size()));
        EXPECT_EQ(param.getSelectedItemIndex(), c.selected);
        EXPECT_EQ(param.getDefaultSelectedItemIndex(), c.defaultIndex);
        // Exactly one event is expected however many items are added, even for the empty list.
        ASSERT_EQ(listener.globalModifs.size(), 1u);
        EXPECT_EQ(listener.globalModifs[0], &param);
        EXPECT_EQ(listener.valueEvents(), 0u);
        param.removeListener(&listener);
    }
}

TEST_F(KREnumParamRegistryTest, SetAllItemsSharesRegisteredTextsAndOwnsTheOthers) {
    KRTextResource* registered = KRResourceServer::addOrReplaceTextRsc(KRStringC("known"), KRStringW("Known"));
    ASSERT_NE(registered, nullptr);
    // The registry holds references of its own, so the test measures the increase from here
    // instead of expecting a fixed count.
    const int countBefore = registered->getRefCount();
    KREnumParam param;
    param.setAllItems(idList({"known", "unknown"}), true);

    // A registered id is looked up and its resource shared by pointer. An id that is not found
    // gets a new resource with that id and an empty text.
    EXPECT_EQ(param.getItems()[0].textRsc.get(), registered);
    EXPECT_EQ(registered->getRefCount(), countBefore + 1);
    const KRTextResource* own = param.getItems()[1].textRsc.get();
    EXPECT_EQ(own->getId(), KRStringC("unknown"));
    EXPECT_TRUE(own->getText().empty());
    EXPECT_EQ(own->getRefCount(), 1) << "made for the item alone";
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("unknown")), nullptr) << "not registered";
}

TEST_F(KREnumParamTest, RebuildKeepsIndexesEvenPastTheNewEnd) {
    m_param.setAllItemsUserIDs(KRArray<int>{10, 20, 30});
    m_param.setSelectedItem(2, nullptr);
    m_listener.calls.clear();

    // The new list has indexes 0 and 1, but the selection stays at 2. Callers that shorten a list
    // must choose a valid index themselves, since neither an adjustment nor a value event follows.
    m_param.setAllItems(idList({"x", "y"}), true);
    EXPECT_EQ(m_param.getSelectedItemIndex(), 2);
    EXPECT_EQ(m_param.getDefaultSelectedItemIndex(), 0);
    // An index outside the list still reads successfully and gives an empty id. The starting text
    // proves that the output is overwritten.
    KRStringC text("unchanged");
    EXPECT_TRUE(m_param.getValueAsStringC(text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(m_param.getSelectedItemUserID(), -1) << "a rebuild drops the user ids";
    EXPECT_EQ(m_listener.valueEvents(), 0u);
}

TEST_F(KREnumParamTest, GlobalModificationFiresOncePerRebuildingCall) {
    struct Case {
        const char* name;
        // The actions run one after another on the same parameter, so later cases see the list and
        // selection left by earlier ones. That does no harm here because only the number of global
        // events is compared.
        std::function<void(KREnumParam&)> action;
        size_t events;
    };
    // One lambda below captures this array by reference, so it must outlive the table of cases.
    const KRArray<KRStringW> texts{KRStringW("One")};
    const Case cases[] = {
        {"clearItems(true)", [](KREnumParam& p) { p.clearItems(true); }, 1},
        {"clearItems(false)", [](KREnumParam& p) { p.clearItems(false); }, 0},
        {"addItem(true)", [](KREnumParam& p) { p.addItem(nullptr, nullptr, true); }, 1},
        {"addItem(false)", [](KREnumParam& p) { p.addItem(nullptr, nullptr, false); }, 0},
        {"endAddItems", [](KREnumParam& p) { p.endAddItems(); }, 1},
        {"setAllItems",
         [](KREnumParam& p) {
             p.setAllItems(idList({"p", "q"}), false);
         },
         1},
        {"easySetAllItems", [&texts](KREnumParam& p) { p.easySetAllItems(nullptr, &texts, false); }, 1},
        {"setAllItemsUserIDs", [](KREnumParam& p) { p.setAllItemsUserIDs(KRArray<int>{1}); }, 0},
        {"setSelectedItem", [](KREnumParam& p) { p.setSelectedItem(1, nullptr); }, 0},
        {"setDefaultSelectedItem", [](KREnumParam& p) { p.setDefaultSelectedItem(2, true); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_listener.globalModifs.clear();
        c.action(m_param);
        EXPECT_EQ(m_listener.globalModifs.size(), c.events);
    }
}

TEST_F(KREnumParamTest, SelectionFiresOnlyOnChange) {
    // Any object will do as the source: only its address is compared, to show that it travels with
    // the event.
    KRFloatParam sourceObject;
    m_param.addFlags(KRParam::kAutoSavePreference);

    m_param.setSelectedItem(1, &sourceObject);
    // Selecting index 1 again changes nothing, so it adds neither a value event nor a save
    // request.
    m_param.setSelectedItem(1, &sourceObject);
    ASSERT_EQ(m_listener.valueEvents(), 1u);
    const KRParamTestCall call = m_listener.callsOf("onValueChanged")[0];
    EXPECT_EQ(call.eventClass, "KREnumValueChangedEvent");
    EXPECT_EQ(call.param, &m_param);
    EXPECT_EQ(call.source, &sourceObject);
    EXPECT_EQ(m_autoSaves.count(), 1);

    m_param.setSelectedItem(99, nullptr);
    EXPECT_EQ(m_param.getSelectedItemIndex(), 99) << "no range check";
    m_param.setSelectedItem(-5, nullptr);
    EXPECT_EQ(m_param.getSelectedItemIndex(), -5);
    // The changes to 1, 99 and -5 make three events and three save requests. Indexes outside the
    // list are reported just like valid ones.
    EXPECT_EQ(m_listener.valueEvents(), 3u);
    EXPECT_EQ(m_autoSaves.count(), 3);
}

TEST(KREnumParamStateTest, HookRunsBeforeListeners) {
    std::vector<std::string> log;
    KREnumTestListener listener;
    KRHookedEnumParam param(&log);
    param.setAllItems(idList({"a", "b"}), true);
    listener.reaction = [&log](const KRParamTestCall& call) { log.push_back(call.handler); };
    param.addListener(&listener, false);
    // Entries from the setup are dropped, so the comparison covers only what the selection itself
    // causes.
    log.clear();
    param.setSelectedItem(1, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"hook:1", "onValueChanged"}));
    param.removeListener(&listener);
}

TEST_F(KREnumParamTest, SelectionByIdTakesTheFirstMatch) {
    // The ids sit at 0 for "a", 1 and 2 for "dup", and 3 for "b", so a search from the front must
    // stop at 1.
    m_param.setAllItems(idList({"a", "dup", "dup", "b"}), true);
    KRFloatParam sourceObject;
    m_listener.calls.clear();

    EXPECT_TRUE(m_param.setSelectedItem(KRStringC("dup"), &sourceObject));
    EXPECT_EQ(m_param.getSelectedItemIndex(), 1);
    ASSERT_EQ(m_listener.valueEvents(), 1u);
    EXPECT_EQ(m_listener.callsOf("onValueChanged")[0].source, &sourceObject);

    // The result tells whether the id was found, not whether the selection changed. This call
    // returns true and fires nothing.
    EXPECT_TRUE(m_param.setSelectedItem(KRStringC("dup"), nullptr)) << "found, already selected";
    EXPECT_FALSE(m_param.setSelectedItem(KRStringC("none"), nullptr));
    EXPECT_FALSE(m_param.setSelectedItem(KRStringC("dup "), nullptr)) << "no trimming";
    EXPECT_EQ(m_param.getSelectedItemIndex(), 1);
    EXPECT_EQ(m_listener.valueEvents(), 1u);

    // An empty id matches only an item that has the empty id. With no items there is no match,
    // even though the selected id also reads as empty.
    KREnumParam empty;
    EXPECT_FALSE(empty.setSelectedItem(KRStringC(""), nullptr));
}

TEST(KREnumParamStateTest, SteppingWrapsOnlyWhenAsked) {
    struct Case {
        int items;
        int start;
        bool next;
        bool wrap;
        int expected;
    };
    // Without wrapping, a step from the last index 2 stays at 2 and a step back from 0 stays at 0,
    // yet 7 moves on to 8: an index already past the end is not pulled back. With wrapping, going
    // forward past the end gives 0 and going back past the start gives the item count minus one,
    // here 2. An empty list wraps forward from -1 to 0, which is not a valid item either.
    const Case cases[] = {
        {3, 0, true, false, 1},
        {3, 2, true, false, 2},
        {3, 2, true, true, 0},
        {3, 1, false, false, 0},
        {3, 0, false, false, 0},
        {3, 0, false, true, 2},
        {0, -1, true, true, 0},
        {0, -1, true, false, -1},
        // Indexes left outside the list by a rebuild or a load: no overflow.
        {3, INT_MAX, true, false, INT_MAX},
        {3, INT_MAX, true, true, 0},
        {3, INT_MIN, false, false, INT_MIN},
        {3, INT_MIN, false, true, 2},
        {3, 7, true, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, from " << c.start << (c.next ? " next" : " prev")
                                        << (c.wrap ? " wrap" : ""));
        // The start index is set before the items are added. The cases rely on adding items
        // leaving an index other than -1 alone, even INT_MIN.
        KREnumParam param(KRStringC("p"), c.start);
        for (int i = 0; i < c.items; ++i) {
            param.addItem(nullptr, nullptr, false);
        }
        if (c.next) {
            param.selectNextItem(c.wrap);
        } else {
            param.selectPrevItem(c.wrap);
        }
        EXPECT_EQ(param.getSelectedItemIndex(), c.expected);
    }
}

TEST_F(KREnumParamTest, UserIdsSelectAndSetDefaults) {
    // User ids are matched to items by position, so 20 stands for both index 1 and index 2.
    m_param.setAllItemsUserIDs(KRArray<int>{10, 20, 20});
    EXPECT_EQ(m_param.getSelectedItemUserID(), 10);

    EXPECT_TRUE(m_param.setSelectedItemFromUserID(20));
    EXPECT_EQ(m_param.getSelectedItemIndex(), 1) << "first position";
    EXPECT_EQ(m_listener.valueEvents(), 1u);
    EXPECT_FALSE(m_param.setSelectedItemFromUserID(99));
    EXPECT_EQ(m_param.getSelectedItemIndex(), 1);

    // An unknown user id changes nothing, although the flag asks for the selection to follow. The
    // setter that takes an item id behaves differently and stores -1 when the id is missing.
    m_param.setDefaultSelectedItemFromUserID(99, true);
    EXPECT_EQ(m_param.getDefaultSelectedItemIndex(), 0);
    EXPECT_EQ(m_param.getSelectedItemIndex(), 1);
    // With the flag off only the default moves. The selection happens to be at 1 already.
    m_param.setDefaultSelectedItemFromUserID(20, false);
    EXPECT_EQ(m_param.getDefaultSelectedItemIndex(), 1);

    // User ids are not tied to the item count.
    m_param.setAllItemsUserIDs(KRArray<int>{5});
    // Index 1 is still selected, but the list of user ids now has a single entry at position 0, so
    // the lookup answers -1.
    EXPECT_EQ(m_param.getSelectedItemUserID(), -1);
    m_param.setAllItemsUserIDs(m_param.getAllItemsUserIDs());
    EXPECT_EQ(m_param.getAllItemsUserIDs(), KRArray<int>{5}) << "self-assignment keeps them";
    EXPECT_EQ(m_listener.valueEvents(), 1u);
}

TEST_F(KREnumParamTest, DefaultSettersStoreSilently) {
    m_param.addFlags(KRParam::kAutoSavePreference);
    // The true flag moves the selection along with the default, from 0 to 2. It does so without a
    // value event or a save request, as the zero counts further down confirm.
    m_param.setDefaultSelectedItem(2, true);
    EXPECT_EQ(m_param.getSelectedItemIndex(), 2);
    EXPECT_EQ(m_param.getDefaultSelectedItemId(), KRStringC("c"));
    EXPECT_TRUE(m_param.isAtDefaultValue());

    m_param.setDefaultSelectedItem(KRStringC("b"), false);
    EXPECT_EQ(m_param.getDefaultSelectedItemIndex(), 1);
    EXPECT_EQ(m_param.getSelectedItemIndex(), 2);
    // A missing id is not ignored: the default becomes -1, and with the flag on the current
    // selection is lost as well.
    m_param.setDefaultSelectedItem(KRStringC("missing"), true);
    EXPECT_EQ(m_param.getDefaultSelectedItemIndex(), -1);
    EXPECT_EQ(m_param.getSelectedItemIndex(), -1);
    EXPECT_TRUE(m_param.getDefaultSelectedItemId().empty());
    EXPECT_EQ(m_listener.valueEvents(), 0u);
    EXPECT_EQ(m_autoSaves.count(), 0);

    m_param.setDefaultSelectedItem(1, false);
    // The selection is still -1 here, so going back to default 1 is a real change. Unlike the
    // default setters, this call fires the value event and requests a save.
    m_param.setWithDefaultValue();
    EXPECT_EQ(m_param.getSelectedItemIndex(), 1);
    EXPECT_EQ(m_listener.valueEvents(), 1u);
    EXPECT_EQ(m_autoSaves.count(), 1);
}

TEST_F(KREnumParamTest, NumericValuesSelectByIndex) {
    struct Case {
        float value;
        int expected;
    };
    // Fractions are cut towards zero, so 2.9 gives 2 and -1.5 gives -1. NaN becomes 0, and values
    // beyond the int range stop at its limits. Converting such values with a plain cast would be
    // undefined behaviour in C++, so a change to the conversion must keep these bounds.
    const Case cases[] = {
        {2.9f, 2}, {-1.5f, -1}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, INT_MAX}, {-1e20f, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(m_param.setValueAsFloat(c.value));
        EXPECT_EQ(m_param.getSelectedItemIndex(), c.expected);
    }
    EXPECT_TRUE(m_param.setValueAsInt(1));
    EXPECT_FALSE(m_param.setValueAsColor(KRColor4ub(1, 2, 3, 4)));
    EXPECT_TRUE(m_param.setValueAsString(KRStringW("c"))) << "text selects by item id";
    EXPECT_EQ(m_param.getSelectedItemIndex(), 2);
    // No item has this id, so the call is refused. Text is matched against ids only, in its wide
    // and its byte form alike.
    EXPECT_FALSE(m_param.setValueAsString(KRStringC("Label")));
    EXPECT_TRUE(m_param.setValueAsString(KRStringC("b")));
    EXPECT_EQ(m_param.getSelectedItemIndex(), 1);
    float f = 0.0f;
    EXPECT_TRUE(m_param.getValueAsFloat(f));
    EXPECT_EQ(f, 1.0f);
    KRStringC text;
    EXPECT_TRUE(m_param.getValueAsStringC(text));
    EXPECT_EQ(text, KRStringC("b")) << "the item id, not its display text";
    // Reading works as int, float and byte string, whereas bool and wide string are refused.
    bool b = false;
    EXPECT_FALSE(m_param.getValueAsBool(b));
    KRStringW wide;
    EXPECT_FALSE(m_param.getValueAsStringW(wide));
}

TEST_F(KREnumParamTest, CopyValueConvertsBySourceKind) {
    // The source has "c" at index 1 and the target has it at index 2. Expecting 2 shows that
    // enumerations are matched by item id and not by index.
    KREnumParam sameIds;
    sameIds.setAllItems(idList({"x", "c"}), true);
    sameIds.setSelectedItem(1, nullptr);
    KREnumParam otherIds;
    otherIds.setAllItems(idList({"zz"}), true);
    // Index 5 lies outside this one-item list, so the selected id reads as empty. No item of the
    // target has an empty id, so nothing is selected.
    KREnumParam outside;
    outside.setAllItems(idList({"a"}), true);
    outside.setSelectedItem(5, nullptr);
    KRIntParam integer(KRStringC(), 7);
    KRStringCParam knownText(KRStringC(), KRStringC("b"));
    KRStringCParam unknownText(KRStringC(), KRStringC("nope"));
    KRFloatParam number(KRStringC(), 2.0f);
    KRColor4Param colour;

    struct Case {
        const char* name;
        const KRParam* from;
        bool result;
        int selected;
    };
    // For an enumeration source, true does not mean that the selection changed: it is returned
    // even when the id is unknown. For a text source, false does mean that no item matched. An
    // integer is taken directly as an index, so 7 is stored although the target has only three
    // items.
    const Case cases[] = {
        {"enumeration, id found", &sameIds, true, 2},
        {"enumeration, id missing: kept, still true", &otherIds, true, 0},
        {"enumeration outside its list: empty id", &outside, true, 0},
        {"integer: its value, no range check", &integer, true, 7},
        {"byte string naming an item", &knownText, true, 1},
        {"byte string naming none", &unknownText, false, 0},
        {"float: text 2.000000 is no item id", &number, false, 0},
        {"colour: no text form", &colour, false, 0},
        {"null", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from index 0, since an earlier one may have left the selection at
        // 7 or elsewhere.
        m_param.setDefaultSelectedItem(0, true);
        m_listener.calls.clear();
        KRFloatParam sourceObject;
        EXPECT_EQ(m_param.copyValue(c.from, &sourceObject), c.result);
        EXPECT_EQ(m_param.getSelectedItemIndex(), c.selected);
        // Cases that leave the selection at 0 fire no event, and the loop then has nothing to
        // check.
        for (const KRParamTestCall& call : m_listener.callsOf("onValueChanged")) {
            EXPECT_EQ(call.source, nullptr) << "the source argument is not passed on";
        }
    }
}

TEST_F(KREnumParamTest, SwapExchangesByIdAndAnswersFalse) {
    KREnumTestListener otherListener;
    KREnumParam other;
    other.setAllItems(idList({"c", "a"}), true);
    other.setSelectedItem(1, nullptr);  // "a"
    other.addListener(&otherListener, false);
    m_param.setSelectedItem(2, nullptr);  // "c"
    m_listener.calls.clear();

    // Ids are exchanged, not indexes: this parameter goes from "c" to "a", index 0 in its own
    // list, and the other goes from "a" to "c", which is index 0 in its list. The answer is false
    // even though both sides changed, so callers cannot use it to tell whether the swap took
    // place.
    EXPECT_FALSE(m_param.swapValue(&other, nullptr));
    EXPECT_EQ(m_param.getSelectedItemIndex(), 0);
    EXPECT_EQ(other.getSelectedItemIndex(), 0);
    EXPECT_EQ(m_listener.valueEvents(), 1u);
    EXPECT_EQ(otherListener.valueEvents(), 1u);
    // A clone shares the listeners of its source, so a temporary copy would report its own
    // deletion to them unless they were detached from it first.
    EXPECT_EQ(m_listener.count("onParamDelete"), 0u) << "the temporary copy's deletion reaches nobody";
    other.removeListener(&otherListener);
}

TEST_F(KREnumParamTest, CloneCopiesTheWholeParameter) {
    KRCountedPtr<KRTextResource> label(new KRTextResource(KRStringC("lbl"), KRStringW("Label")));
    m_param.setTextRsc(label);
    m_param.addFlags(KRParam::kPreference);
    // The values set here differ from those of a new parameter, such as style 3 instead of 0 and
    // orientation 0 instead of 1, so a member left out of the copy would be noticed.
    m_param.setAllItemsUserIDs(KRArray<int>{4, 5, 6});
    m_param.setDefaultSelectedItem(2, false);
    m_param.setSelectedItem(1, nullptr);
    m_param.setWidgetStyle(3);
    m_param.setWidgetOrientation(0);
    m_param.setValidateCallback(&recordValidate);

    std::unique_ptr<KRTyped> typed(m_param.copyClone());
    auto* clone = dynamic_cast<KREnumParam*>(typed.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getId(), KRStringC("enum"));
    EXPECT_EQ(clone->getFlags(), m_param.getFlags());
    EXPECT_EQ(clone->getTextRsc(), label.get());
    EXPECT_EQ(clone->getListeners().countListeners(), 1);
    // The reference count belongs to the object and is not copied. The clone starts at 0 and is
    // owned here by the unique_ptr.
    EXPECT_EQ(clone->getRefCount(), 0);
    EXPECT_EQ(itemIds(*clone), "a,b,c");
    // The clone has its own item list, but its items point to the same resources.
    EXPECT_EQ(clone->getItems()[0].textRsc.get(), m_param.getItems()[0].textRsc.get());
    EXPECT_EQ(clone->getAllItemsUserIDs(), m_param.getAllItemsUserIDs());
    EXPECT_EQ(clone->getSelectedItemIndex(), 1);
    EXPECT_EQ(clone->getDefaultSelectedItemIndex(), 2);
    EXPECT_EQ(clone->getWidgetStyle(), 3);
    EXPECT_EQ(clone->getWidgetOrientation(), 0);
    EXPECT_EQ(clone->getValidateCallback(), &recordValidate);
    // The clone shares the listener: keep its deletion event away from it.
    clone->removeAllListeners();

    // In contrast to the full clone, this one has the state of a new parameter: no items, no
    // selection and no id.
    std::unique_ptr<KRTyped> empty(m_param.emptyClone());
    auto* blank = dynamic_cast<KREnumParam*>(empty.get());
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getNumItems(), 0);
    EXPECT_EQ(blank->getSelectedItemIndex(), -1);
    EXPECT_TRUE(blank->getId().empty());
}

TEST_F(KREnumParamTest, ValidateCallsTheCallbackWhenSet) {
    validateCalls = 0;
    validatedParam = nullptr;
    // Without a callback the call does nothing, so it may be made on any parameter.
    m_param.validate();
    EXPECT_EQ(validateCalls, 0);
    m_param.setValidateCallback(&recordValidate);
    m_param.validate();
    EXPECT_EQ(validateCalls, 1);
    EXPECT_EQ(validatedParam, &m_param);
}

TEST(KREnumParamStateTest, EasySetAllItemsBuildsOwnTextResources) {
    const KRArray<KRStringC> ids = idList({"i1", "i2"});
    const KRArray<KRStringC> oneId = idList({"i1"});
    const KRArray<KRStringW> texts{KRStringW("T1"), KRStringW("T2")};
    struct Case {
        const char* name;
        const KRArray<KRStringC>* ids;
        const KRArray<KRStringW>* texts;
        std::string expectedIds;
        std::vector<std::string> expectedTexts;
    };
    // The number of items follows the longer array where only one id comes with two texts: the
    // first item pairs i1 with T1, and the second has no id of its own and uses its text, T2.
    // Where an array is null, the other supplies both id and text.
    const Case cases[] = {
        {"ids and texts", &ids, &texts, "i1,i2", {"T1", "T2"}},
        {"ids only: the id is the text", &ids, nullptr, "i1,i2", {"i1", "i2"}},
        {"texts only: the text is the id", nullptr, &texts, "T1,T2", {"T1", "T2"}},
        {"fewer ids than texts", &oneId, &texts, "i1,T2", {"T1", "T2"}},
        {"neither", nullptr, nullptr, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KREnumTestListener listener;
        KREnumParam param;
        param.addListener(&listener, false);
        // The old item, the cleared selection and the user id are there to be replaced, so each
        // case also shows what the call resets.
        param.setAllItems(idList({"old"}), false);
        param.setSelectedItem(-1, nullptr);
        param.setAllItemsUserIDs(KRArray<int>{1});
        listener.calls.clear();
        listener.globalModifs.clear();

        param.easySetAllItems(c.ids, c.texts, true);
        EXPECT_EQ(itemIds(param), c.expectedIds);
        ASSERT_EQ(param.getNumItems(), static_cast<int>(c.expectedTexts.size()));
        for (int i = 0; i < param.getNumItems(); ++i) {
            const KRTextResource* rsc = param.getItems()[i].textRsc.get();
            // The wide text is converted to UTF-8 so that it can be compared with the byte strings
            // of the table.
            EXPECT_EQ(rsc->getText().toUtf8(), KRStringC(c.expectedTexts[i].c_str()));
            EXPECT_EQ(rsc->getRefCount(), 1) << "owned by the item alone";
        }
        // The flag sets the selection to 0 even in the case that ends with no items. This differs
        // from setAllItems, which leaves a new parameter at -1 when given an empty list.
        EXPECT_EQ(param.getSelectedItemIndex(), 0);
        EXPECT_EQ(param.getDefaultSelectedItemIndex(), -1) << "never touched";
        EXPECT_TRUE(param.getAllItemsUserIDs().empty());
        EXPECT_EQ(listener.globalModifs.size(), 1u);
        EXPECT_EQ(listener.valueEvents(), 0u);
        param.removeListener(&listener);
    }
}

TEST(KREnumParamStateTest, RegisteredUnderItsClassNames) {
    // The classes are created from their name as a string, so renaming one without its
    // registration would make these lookups fail at run time and not at compile time.
    std::unique_ptr<KRParam> made(KRTyped::createInstanceByName<KRParam>("KREnumParam"));
    EXPECT_NE(dynamic_cast<KREnumParam*>(made.get()), nullptr);
    std::unique_ptr<KREvent> value(KRTyped::createInstanceByName<KREvent>("KREnumValueChangedEvent"));
    EXPECT_NE(dynamic_cast<KREnumValueChangedEvent*>(value.get()), nullptr);
    std::unique_ptr<KREvent> modif(KRTyped::createInstanceByName<KREvent>("KREnumParamGlobalModifEvent"));
    auto* typedModif = dynamic_cast<KREnumParamGlobalModifEvent*>(modif.get());
    ASSERT_NE(typedModif, nullptr);
    // An event created by name refers to no parameter, so handlers have to allow for null.
    EXPECT_EQ(typedModif->getParam(), nullptr);

    KREnumParam param;
    KREnumParamGlobalModifEvent event(&param);
    std::unique_ptr<KRTyped> copy(event.copyClone());
    auto* copied = dynamic_cast<KREnumParamGlobalModifEvent*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The copied event points to the same parameter and does not clone it.
    EXPECT_EQ(copied->getParam(), &param);
}

TEST_F(KREnumParamFileTest, SavesOnlyTheSelectedIndex) {
    KREnumParam param;
    param.setAllItems(idList({"a", "b"}), true);
    param.setAllItemsUserIDs(KRArray<int>{3, 4});
    param.setSelectedItem(1, nullptr);
    // The payload is the index alone, as four little-endian bytes. Items and user ids are set
    // above to show that they add nothing to it, and no selection, -1, is written as four FF
    // bytes.
    EXPECT_EQ(savedPayload(param), std::string("\x01\x00\x00\x00", 4));
    KREnumParam none;
    EXPECT_EQ(savedPayload(none), std::string("\xff\xff\xff\xff", 4));
}

TEST_F(KREnumParamFileTest, LoadSelectsWithoutRangeCheckAndKeepsOnShortRead) {
    KRAutoSaveCounter autoSaves;
    KREnumTestListener listener;
    KREnumParam param;
    param.setAllItems(idList({"a", "b", "c"}), true);
    param.addFlags(KRParam::kAutoSavePreference);
    param.addListener(&listener, false);

    // Index 7 is taken although the list ends at 2. Loading acts like an ordinary selection: it
    // fires one value event, without a source, and requests a save.
    EXPECT_TRUE(loadFrom(param, std::string("\x07\x00\x00\x00", 4)));
    EXPECT_EQ(param.getSelectedItemIndex(), 7);
    ASSERT_EQ(listener.valueEvents(), 1u);
    EXPECT_EQ(listener.callsOf("onValueChanged")[0].source, nullptr);
    EXPECT_EQ(autoSaves.count(), 1);

    // The payload needs four bytes. The two- and three-byte inputs begin with 02, so storing a
    // partial read would show as index 2 in place of 7.
    for (const std::string& bytes : {std::string(), std::string("\x02\x00", 2), std::string("\x02\x00\x00", 3)}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(loadFrom(param, bytes));
        EXPECT_EQ(param.getSelectedItemIndex(), 7);
    }
    KRBinaryFile closed;
    EXPECT_FALSE(param.onLoadValue(closed));
    EXPECT_EQ(param.getSelectedItemIndex(), 7);
    // Both counts still stand at 1 from the successful load, so the four failed attempts caused no
    // notification and no save.
    EXPECT_EQ(listener.valueEvents(), 1u);
    EXPECT_EQ(autoSaves.count(), 1);
    param.removeListener(&listener);
}

TEST_F(KREnumParamFileTest, SaveThenLoadRestoresTheSelection) {
    KREnumParam saved;
    saved.setAllItems(idList({"a", "b", "c"}), true);
    saved.setSelectedItem(2, nullptr);
    KREnumParam loaded;
    // The file carries no items, so the same list has to be built on this side for index 2 to mean
    // "c" again.
    loaded.setAllItems(idList({"a", "b", "c"}), true);
    EXPECT_TRUE(loadFrom(loaded, savedPayload(saved)));
    EXPECT_EQ(loaded.getSelectedItemIndex(), 2);
}

}  // namespace
