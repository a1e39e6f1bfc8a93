/*
 * Checks that an undo item leaves its work to a handler: applying, saving and loading are all
 * passed to the object that getUndoRedoHandler() returns. The test item is its own handler, counts
 * its applications and runs a reaction set by the test. Several tests turn on lifetime, where a
 * guard keeps an item alive during its application without deleting one that had no owner. The
 * last test writes an item to a temporary file and reads it back as a new object.
 */
#include "framework/app/KRUndoRedoItem.h"

#include "LoftanTestEnv.h"
#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/app/KRUndoRedoHandler.h"
#include "framework/core/KRCountedPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Raised by both constructors and lowered by the destructor; the fixture compares it before and
// after each test.
int g_liveItems = 0;

// An item that is its own handler (or has none), runs a test's reaction on
// each event and saves one int through its handler.
class KRUndoRedoItemTestItem : public virtual KRUndoRedoItem, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRUndoRedoItemTestItem() { ++g_liveItems; }
    // The most derived class has to construct the virtual bases itself, and a base left out of
    // this list would be default-constructed instead of copied. Of the item's own fields only
    // value is copied; the others start at their defaults.
    KRUndoRedoItemTestItem(const KRUndoRedoItemTestItem& other)
        : KRTyped(other),
          KRCounted(other),
          KRSerializable(other),
          KRUndoRedoItem(other),
          KRUndoRedoHandler(other),
          value(other.value) {
        ++g_liveItems;
    }
    ~KRUndoRedoItemTestItem() override { --g_liveItems; }

    KRUndoRedoHandler* getUndoRedoHandler() override {
        if (!hasHandler) {
            return nullptr;
        }
        return this;
    }
    // The count goes up before the reaction runs, so an application is counted even when no
    // reaction is set.
    void onUndoRedo(KRUndoRedoEvent& event) override {
        ++applications;
        if (reaction) {
            reaction(event);
        }
    }
    // Writes nothing unless the item is this very object, because the comparison comes before the
    // write.
    bool onSerialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override {
        return item == this && io.getBinaryFile().writeInt(value);
    }
    // The method is const, so the value is stored through the item passed in, not through this.
    // Casting down from a virtual base needs dynamic_cast.
    bool onDeserialize(KRUndoRedoItem* item, KRNativeFormatIO& io) const override {
        auto* self = dynamic_cast<KRUndoRedoItemTestItem*>(item);
        return self != nullptr && io.getBinaryFile().readInt(self->value);
    }
    using KRUndoRedoItem::onDeserialize;
    using KRUndoRedoItem::onSerialize;

    bool hasHandler = true;
    int value = 0;
    int applications = 0;
    std::function<void(KRUndoRedoEvent&)> reaction;
};

// Only the defaults of the handler interface.
class KRUndoRedoItemTestDefaultHandler : public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    void onUndoRedo(KRUndoRedoEvent&) override {}
};

KR_TYPED_DEFINE(KRUndoRedoItemTestItem, KRUndoRedoItem, KRUndoRedoHandler);
KR_TYPED_DEFINE(KRUndoRedoItemTestDefaultHandler, KRUndoRedoHandler);

class KRUndoRedoItemTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        m_liveBefore = g_liveItems;
    }
    // The count is checked first, while the environment of the base fixture is still in place.
    void TearDown() override {
        EXPECT_EQ(g_liveItems, m_liveBefore) << "an item leaked or was deleted twice";
        LoftanTempEnvTest::TearDown();
    }

private:
    int m_liveBefore = 0;
};

TEST_F(KRUndoRedoItemTest, ClassTypesAreRegisteredAndAbstract) {
    for (const char* name : {"KRUndoRedoItem", "KRUndoRedoHandler", "KRSerializable"}) {
        const KRClassType* type = KRClassType::getFromName(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_EQ(type->createInstance(), nullptr) << name;
    }
    EXPECT_TRUE(KRUndoRedoItem::getClassTypeStatic()->derivesFrom(*KRSerializable::getClassTypeStatic()));
}

TEST_F(KRUndoRedoItemTest, ItemWithoutHandlerIsNeitherAppliedNorSaved) {
    auto* item = new KRUndoRedoItemTestItem();
    item->hasHandler = false;
    // The event takes the only reference on the item and deletes it at the end of the test.
    KRUndoRedoEvent event(item);
    item->applyDo(event);
    item->applyUndo(event);
    EXPECT_EQ(item->applications, 0);

    KRNativeFormatIO io;
    ASSERT_TRUE(io.getBinaryFile().open(KRStringW(KRStringC(tempPath("none.bin"))), "wb"));
    EXPECT_FALSE(item->onSerialize(io));
    EXPECT_FALSE(item->onDeserialize(io));
    // The file is open for writing, so position 0 shows that the refusal left no bytes behind.
    EXPECT_EQ(io.getBinaryFile().getPosition(), 0);
}

TEST_F(KRUndoRedoItemTest, BothApplicationsHandTheEventToTheHandler) {
    KRUndoRedoItemTestItem item;
    KRUndoRedoEvent event;
    // A redo event goes through applyDo() and applyUndo() alike: the item passes on the same event
    // object and does not look at its kind.
    event.setKind(KRUndoRedoEvent::kRedo);
    KRUndoRedoEvent* seen = nullptr;
    item.reaction = [&seen](KRUndoRedoEvent& e) { seen = &e; };
    item.applyDo(event);
    EXPECT_EQ(seen, &event);
    seen = nullptr;
    item.applyUndo(event);
    EXPECT_EQ(seen, &event);
    EXPECT_EQ(item.applications, 2);
}

TEST_F(KRUndoRedoItemTest, AnUnownedItemSurvivesItsApplication) {
    auto* item = new KRUndoRedoItemTestItem();
    KRUndoRedoEvent event;
    item->applyDo(event);
    // The application ends with the count back at 0 and no deletion, so the test still owns the
    // item and must delete it.
    EXPECT_EQ(item->getRefCount(), 0);
    EXPECT_EQ(item->applications, 1);
    delete item;
}

TEST_F(KRUndoRedoItemTest, AnItemDroppedByItsLastOwnerMeanwhileGoesAfterItsHandler) {
    const int before = g_liveItems;
    KRCountedPtr<KRUndoRedoItem> owner(new KRUndoRedoItemTestItem());
    auto* item = dynamic_cast<KRUndoRedoItemTestItem*>(owner.get());
    bool aliveAfterDrop = false;
    item->reaction = [&](KRUndoRedoEvent&) {
        // Drops the only lasting reference while the item's own reaction is running. Without
        // protection this would destroy the item, and the function object stored in it, in the
        // middle of the call.
        owner = nullptr;
        aliveAfterDrop = g_liveItems == before + 1;
    };
    KRUndoRedoEvent event;
    // The item is deleted before this call returns, so the raw pointer is not used again.
    item->applyDo(event);
    EXPECT_TRUE(aliveAfterDrop);
    EXPECT_EQ(g_liveItems, before);
}

TEST_F(KRUndoRedoItemTest, GuardKeepsAnUnownedObjectForItsCreator) {
    KRCounted unowned;
    {
        KRAutoProtectFromDelete guard(&unowned);
        EXPECT_FALSE(guard.wasOwned());
        EXPECT_EQ(unowned.getRefCount(), 1);
        // Code under the guard takes and drops a holder: without the guard's
        // reference that drop would delete an object living on the stack.
        KRCountedPtr<KRCounted> holder(&unowned);
        holder = nullptr;
    }
    EXPECT_EQ(unowned.getRefCount(), 0);

    KRCountedPtr<KRUndoRedoItem> owner(new KRUndoRedoItemTestItem());
    {
        KRAutoProtectFromDelete guard(owner.get());
        EXPECT_TRUE(guard.wasOwned());
        EXPECT_EQ(owner->getRefCount(), 2);
    }
    EXPECT_EQ(owner->getRefCount(), 1);
    KRAutoProtectFromDelete none(nullptr);
    EXPECT_FALSE(none.wasOwned());
}

TEST_F(KRUndoRedoItemTest, DefaultHandlerDescribesSizesAndSavesNothing) {
    KRUndoRedoItemTestDefaultHandler handler;
    KRUndoRedoItemTestItem item;
    // The text is set beforehand to show that the default handler leaves it as it is.
    KRStringW desc(L"unchanged");
    EXPECT_FALSE(handler.onGetDesc(&item, desc));
    EXPECT_EQ(desc, KRStringW(L"unchanged"));
    EXPECT_EQ(handler.onGetMemoryUsed(&item), 0);
    EXPECT_EQ(handler.onGetEstimatedTime(&item), -1);
    KRNativeFormatIO io;
    EXPECT_FALSE(handler.onSerialize(&item, io));
    EXPECT_FALSE(handler.onDeserialize(&item, io));
}

TEST_F(KRUndoRedoItemTest, ItemsAreSavedAndRecreatedThroughTheirHandler) {
    const KRStringW path(KRStringC(tempPath("item.bin")));
    {
        KRUndoRedoItemTestItem item;
        item.value = 77;
        KRNativeFormatIO io;
        ASSERT_TRUE(io.getBinaryFile().open(path, "wb"));
        // The block ends after this, so the writer is destroyed before the same file is opened for
        // reading.
        EXPECT_TRUE(io.writeSerializableObject(&item));
    }
    KRNativeFormatIO io;
    ASSERT_TRUE(io.getBinaryFile().open(path, "rb"));
    KRSerializable* read = io.readSerializableObject();
    // Takes the first reference on the object just read, which is then released at the end of the
    // test.
    KRCountedPtr<KRUndoRedoItem> item(dynamic_cast<KRUndoRedoItem*>(read));
    ASSERT_NE(item.get(), nullptr);
    EXPECT_EQ(dynamic_cast<KRUndoRedoItemTestItem*>(item.get())->value, 77);
}

}  // namespace
