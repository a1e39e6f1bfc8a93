// The room record itself: its copy owns copies of the layout's items, and
// the two operations that clear a part of the UI before a room is rebuilt,
// on recording peers with the shell's hooks stood in for.

#include "KRUITestEnv.h"

#include "framework/ui/layouts/KRMainFrame.h"
#include "framework/ui/layouts/KRRoom.h"
#include "framework/ui/layouts/KRRoomHooks.h"
#include "framework/ui/layouts/KRRoomLayout_TopWindowItem.h"

#include <memory>
#include <string>

namespace {

KRRoomLayout_TopWindowItem* topWindowItem(const char* classId, int x) {
    auto* item = new KRRoomLayout_TopWindowItem();
    item->m_componentId = KRStringC(classId);
    item->m_position = KRVec2i(x, 0);
    return item;
}

// Logs which children the room asks to close; knows no class of its own.
class LoggingHooks : public KRRoomHooks {
public:
    void getAllTopWindowsUnder(KRUIComponent*, KRArray<KRSafeUICompPtr>&) override {}
    void closeIfCustomizable(KRUIComponent*) override {}
    bool hasTopWindowClass(const KRStringC&) override { return false; }
    KRCountedPtr<KRUIComponent> getWindowInContainer(const KRStringC&, int) override { return nullptr; }
    void setContainerState(KRUIComponent*, bool, const KRVec2i&) override {}
    void setSwitchMode(const KRStringC&, int) override {}
    void closeTopWindowInContainer(KRUIComponent* component) override {
        KRUITestLog::add("close:" + std::string(component->getDebugString().c_str()));
    }
};

class KRRoomTest : public KRUITest {};

}  // namespace

TEST_F(KRRoomTest, ACopyOwnsCopiesOfTheLayoutItems) {
    KRRoom room(KRStringC("modeling"));
    room.getRoomLayout().addItem(topWindowItem("tools", 5));
    room.getRoomLayout().addItem(topWindowItem("viewer", 7));
    room.getRoomLayout().setValid(true);

    std::unique_ptr<KRRoom> copy(dynamic_cast<KRRoom*>(room.copyClone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getClassType(), room.getClassType());
    EXPECT_EQ(copy->getId(), KRStringC("modeling"));
    EXPECT_TRUE(copy->getRoomLayout().isValid());
    const KRArray<KRRoomLayout_Item*>& copied = copy->getRoomLayout().getItems();
    ASSERT_EQ(copied.size(), 2);
    EXPECT_NE(copied[0], room.getRoomLayout().getItems()[0]);
    auto* first = dynamic_cast<KRRoomLayout_TopWindowItem*>(copied[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_componentId, KRStringC("tools"));

    // Changing and then clearing the copy leaves the original whole; both
    // going at the end frees every item once (the leak checker and ASan
    // watch over that).
    first->m_position = KRVec2i(99, 99);
    auto* original = dynamic_cast<KRRoomLayout_TopWindowItem*>(room.getRoomLayout().getItems()[0]);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->m_position, KRVec2i(5, 0));
    copy->getRoomLayout().clear();
    EXPECT_FALSE(copy->getRoomLayout().isValid());
    EXPECT_EQ(room.getRoomLayout().getItems().size(), 2);
    EXPECT_TRUE(room.getRoomLayout().isValid());

    std::unique_ptr<KRRoom> empty(dynamic_cast<KRRoom*>(room.emptyClone()));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getId().empty());
    EXPECT_TRUE(empty->getRoomLayout().getItems().empty());
    EXPECT_EQ(empty->getBaseTool(), nullptr);
}

TEST_F(KRRoomTest, RemovingTheTopWindowsOfALayoutAsksForEachChildFromTheLastThenEmptiesIt) {
    KRCountedPtr<KRUIComponent> parent = namedComponent("parent");
    // Without hooks, and without children, the parent is only emptied.
    KRRoom::removeAllTopWindowsFromLayout(parent.get());
    EXPECT_EQ(parent->getNumChildren(), 0);
    parent->addChild(namedComponent("a").get(), -1);
    parent->addChild(namedComponent("b").get(), -1);
    KRRoom::removeAllTopWindowsFromLayout(parent.get());
    EXPECT_EQ(parent->getNumChildren(), 0);
    KRRoom::removeAllTopWindowsFromLayout(nullptr);

    LoggingHooks hooks;
    KRRoomHooks* previous = KRRoomHooks::install(&hooks);
    for (const char* name : {"a", "b", "c"}) {
        parent->addChild(namedComponent(name).get(), -1);
    }
    KRRoom::removeAllTopWindowsFromLayout(parent.get());
    KRRoomHooks::install(previous);
    EXPECT_EQ(KRUITestLog::withPrefix("close:"), (std::vector<std::string>{"close:c", "close:b", "close:a"}));
    EXPECT_EQ(parent->getNumChildren(), 0);
}

TEST_F(KRRoomTest, RemovingTheFloatingFramesKeepsTheMainFrameAndTakesPopUpsToo) {
    KRCountedPtr<KRMainFrame> main(new KRMainFrame());
    main->setDebugString(KRStringC("main"));
    root().addChild(main.get(), -1);
    mgr().setMainFrame(main.get());
    mgr().addInFloatingFrame(namedComponent("tools").get(), true, false);
    mgr().addInPopUpWindow(namedComponent("menu").get());
    mgr().addInFloatingFrame(namedComponent("viewer").get(), true, false);
    ASSERT_EQ(root().getNumChildren(), 4);

    KRRoom::removeAllTopWindowsInFloatingFrames();
    ASSERT_EQ(root().getNumChildren(), 1);
    EXPECT_EQ(root().getChild(0), main.get());
    mgr().setMainFrame(nullptr);
}
