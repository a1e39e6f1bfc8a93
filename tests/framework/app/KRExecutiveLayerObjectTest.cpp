/*
 * Checks the base shared by commands and parameters: an id, an optional label and a help text that
 * is set directly, looked up by id or made from code. Two small subclasses stand in for real
 * objects, one without a label and one with. Help texts are found in the static registry of
 * KRResourceServer under a base id plus "-hlp", so the fixture swaps that registry out around each
 * test. Reference counts show who keeps a help alive.
 */
#include "framework/app/KRExecutiveLayerObject.h"

#include "KRStringTestSupport.h"
#include "framework/app/KRResourceServer.h"

#include <gtest/gtest.h>

namespace {

// The base class is abstract in use; a plain subclass stands for a parameter
// without a label, and one answering a label stands for a command.
class PlainObject : public KRExecutiveLayerObject {};

class LabelledObject : public KRExecutiveLayerObject {
public:
    // The counted pointer takes a reference, so a caller may pass a newly created resource and
    // need not keep it.
    explicit LabelledObject(KRTextResource* label) : m_label(label) {}
    const KRTextResource* getTextRscEloI() const override { return m_label.get(); }

private:
    KRCountedPtr<KRTextResource> m_label;
};

// Each test starts from an empty text registry; the previous one is put back.
class KRExecutiveLayerObjectTest : public ::testing::Test {
protected:
    // The swap leaves the empty m_saved array in the registry's place and keeps the earlier
    // entries untouched. TearDown must make the same swap, after which the test's own entries go
    // away with the fixture.
    void SetUp() override { m_saved.swap(KRResourceServer::m_stringResources); }
    void TearDown() override { KRResourceServer::m_stringResources.swap(m_saved); }

    // The returned pointer is borrowed: the registry's reference keeps the resource alive.
    static KRTextResource* addText(const char* id, const wchar_t* text) {
        return KRResourceServer::addOrReplaceTextRsc(KRStringC(id), KRStringW(text));
    }

private:
    KRArray<KRCountedPtr<KRTextResource>> m_saved;
};

// An abstract class type is registered under its name but creates nothing, and both clone calls
// return null for a subclass that does not override them. Callers must check for null.
TEST_F(KRExecutiveLayerObjectTest, ClassTypeIsRegisteredAndAbstract) {
    const KRClassType* type = KRClassType::getFromName("KRExecutiveLayerObject");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, KRExecutiveLayerObject::getClassTypeStatic());
    EXPECT_EQ(type->createInstance(), nullptr);
    KRCountedPtr<PlainObject> object(new PlainObject());
    EXPECT_EQ(object->copyClone(), nullptr);
    EXPECT_EQ(object->emptyClone(), nullptr);
    EXPECT_EQ(object->getTextRscEloI(), nullptr);
    EXPECT_EQ(object->getImgRscEloI(), nullptr);
    EXPECT_TRUE(object->getId().empty());
    EXPECT_EQ(object->getHelpTextRsc(), nullptr);
}

// The looked-up id is the object's id plus "-hlp", so "size" finds "size-hlp" and "Size" finds
// nothing. An empty id is not treated specially and leads to plain "-hlp".
TEST_F(KRExecutiveLayerObjectTest, HelpLookupByNamingRule) {
    KRTextResource* help = addText("size-hlp", L"The size");
    addText("-hlp", L"Help of nameless objects");

    KRCountedPtr<PlainObject> object(new PlainObject());
    object->setId_internal(KRStringC("Size"));
    object->autoSetHelpRscFromId();
    EXPECT_EQ(object->getHelpTextRsc(), nullptr) << "ids compare case-sensitively";

    object->setId_internal(KRStringC("size"));
    object->autoSetHelpRscFromId();
    EXPECT_EQ(object->getHelpTextRsc(), help);
    // One reference belongs to the registry and one to the object.
    EXPECT_EQ(help->getRefCount(), 2);

    // A help already set is never replaced by a lookup.
    addText("other-hlp", L"Other");
    EXPECT_FALSE(object->tryAutoSetHelpRscWithThisId(KRStringC("other")));
    EXPECT_EQ(object->getHelpTextRsc(), help);

    KRCountedPtr<PlainObject> nameless(new PlainObject());
    EXPECT_FALSE(nameless->tryAutoSetHelpRscWithThisId(KRStringC("missing")));
    EXPECT_EQ(nameless->getHelpTextRsc(), nullptr);
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("missing-hlp")), nullptr) << "lookups create nothing";
    nameless->autoSetHelpRscFromId();
    EXPECT_EQ(nameless->getHelpTextRsc(), KRResourceServer::findTextRsc(KRStringC("-hlp")));
}

TEST_F(KRExecutiveLayerObjectTest, SetHelpTextRscHoldsOneReference) {
    KRCountedPtr<KRTextResource> help(new KRTextResource(KRStringC("h"), KRStringW(L"help")));
    {
        KRCountedPtr<PlainObject> object(new PlainObject());
        object->setHelpTextRsc(help.get());
        EXPECT_EQ(help->getRefCount(), 2);
        // Sets the help the object already holds. The resource must survive this with its count
        // unchanged, which fails if the old reference is counted wrongly against the new one.
        object->setHelpTextRsc(object->getHelpTextRsc());
        EXPECT_EQ(object->getHelpTextRsc(), help.get());
        EXPECT_EQ(help->getRefCount(), 2);
        object->setHelpTextRsc(nullptr);
        EXPECT_EQ(help->getRefCount(), 1);
        object->setHelpTextRsc(help.get());
    }
    EXPECT_EQ(help->getRefCount(), 1) << "the destructor releases the help";

    // The object's reference alone keeps a help alive after its holder lets go.
    KRCountedPtr<PlainObject> object(new PlainObject());
    object->setHelpTextRsc(new KRTextResource(KRStringC("only"), KRStringW(L"kept")));
    ASSERT_NE(object->getHelpTextRsc(), nullptr);
    EXPECT_EQ(object->getHelpTextRsc()->getText(), KRStringW(L"kept"));
}

// The text comes in as UTF-8 bytes and is stored wide: E2 80 94 becomes the single character
// U+2014. The resource's id follows the same rule as the lookup, so "weld" gives "weld-hlp".
TEST_F(KRExecutiveLayerObjectTest, TempSetHelpFromCode) {
    KRCountedPtr<PlainObject> plain(new PlainObject());
    plain->setId_internal(KRStringC("weld"));
    plain->tempSetHelpFromCode(KRStringC("Welds points \xe2\x80\x94 fast"));
    ASSERT_NE(plain->getHelpTextRsc(), nullptr);
    EXPECT_EQ(plain->getHelpTextRsc()->getId(), KRStringC("weld-hlp"));
    EXPECT_EQ(plain->getHelpTextRsc()->getText(), KRStringW(L"Welds points \u2014 fast"));

    // A second call adds a second resource with the same id and replaces the help.
    const KRTextResource* first = plain->getHelpTextRsc();
    plain->tempSetHelpFromCode(KRStringC("Second"));
    EXPECT_NE(plain->getHelpTextRsc(), first);
    EXPECT_EQ(plain->getHelpTextRsc()->getText(), KRStringW(L"Second"));
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("weld-hlp")), first);
    EXPECT_EQ(KRResourceServer::m_stringResources.size(), 2);

    // An object with a label takes the label's id as base id.
    KRCountedPtr<LabelledObject> labelled(
        new LabelledObject(new KRTextResource(KRStringC("cmd-label"), KRStringW(L"Run"))));
    labelled->setId_internal(KRStringC("cmdId"));
    labelled->tempSetHelpFromCode(KRStringC("Runs it"));
    // The object's own id "cmdId" plays no part once there is a label.
    EXPECT_EQ(labelled->getHelpTextRsc()->getId(), KRStringC("cmd-label-hlp"));
}

}  // namespace
