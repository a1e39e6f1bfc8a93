#include "framework/ui/layouts/KRSMenu.h"

#include "KRHotKeyTestEnv.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/layouts/KRSMenuCommandComponent.h"
#include "framework/ui/layouts/KRSMenuEnumSwitchComponent.h"
#include "framework/ui/layouts/KRSMenuListener.h"
#include "framework/ui/layouts/KRSMenuSeparator.h"
#include "framework/ui/layouts/KRSMenuSwitchComponent.h"
#include "framework/ui/layouts/KRSSubMenu.h"

#include <string>
#include <vector>

namespace {

// The menu tests need commands and params by id: the hot-key fixture has
// them.
using KRSMenuTest = KRHotKeyTest;

std::string idOf(const KRSMenuComponent* entry) {
    if (auto* command = dynamic_cast<const KRSMenuCommandComponent*>(entry)) {
        return command->getCommand() ? command->getCommand()->getId().c_str() : "?";
    }
    if (auto* subMenu = dynamic_cast<const KRSSubMenu*>(entry)) {
        return subMenu->getTitle() ? subMenu->getTitle()->getId().c_str() : "?";
    }
    if (dynamic_cast<const KRSMenuSeparator*>(entry)) {
        return "-";
    }
    return "?";
}

std::string order(const KRSMenuComponent& entry) {
    std::string text;
    for (const KRSMenuComponent* child : entry.getChildren()) {
        text += (text.empty() ? "" : " ") + idOf(child);
    }
    return text;
}

KRTextResource* title(const char* id) { return new KRTextResource(KRStringC(id), KRStringW(id)); }

TEST_F(KRSMenuTest, EntriesGoAtTheEndAfterOrBeforeADirectChild) {
    for (const char* id : {"a", "b", "c", "new", "x"}) {
        makeCommand(id);
    }
    struct Row {
        const char* what;
        KRSMenuPlacement placement;
        std::string expected;
    };
    const std::vector<Row> rows{
        {"at the end", KRSMenuPlacement(), "a b c sub new"},
        {"after the last", KRSMenuPlacement(1, KRStringC("sub")), "a b c sub new"},
        {"before the first", KRSMenuPlacement(2, KRStringC("a")), "new a b c sub"},
        {"after b by id", KRSMenuPlacement(1, KRStringC("b")), "a b new c sub"},
        {"before b by id", KRSMenuPlacement(2, KRStringC("b")), "a new b c sub"},
        {"an entry of a sub-menu", KRSMenuPlacement(2, KRStringC("x")), "a b c sub new"},
        {"an unknown id", KRSMenuPlacement(2, KRStringC("nothing")), "a b c sub new"},
        {"an undefined kind", KRSMenuPlacement(7, KRStringC("a")), "a b c sub new"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KRSMenu menu;
        for (const char* id : {"a", "b", "c"}) {
            menu.addNewMenuComponent_Cmd(KRStringC(id), nullptr, nullptr);
        }
        KRSSubMenu* sub = menu.addNewSubMenu(title("sub"), nullptr, nullptr);
        menu.addNewMenuComponent_Cmd(KRStringC("x"), sub, nullptr);
        menu.addNewMenuComponent_Cmd(KRStringC("new"), nullptr, &row.placement);
        EXPECT_EQ(order(menu), row.expected);
    }

    // By pointer; and a placement naming the target itself appends.
    KRSMenu menu;
    KRSMenuComponent* a = menu.addNewMenuComponent_Cmd(KRStringC("a"), nullptr, nullptr);
    KRSSubMenu* sub = menu.addNewSubMenu(title("sub"), nullptr, nullptr);
    menu.addNewMenuComponent_Cmd(KRStringC("x"), sub, nullptr);
    const KRSMenuPlacement beforeA(2, a);
    menu.addNewMenuComponent_Cmd(KRStringC("b"), nullptr, &beforeA);
    const KRSMenuPlacement beforeSub(2, KRStringC("sub"));
    menu.addNewMenuComponent_Cmd(KRStringC("c"), sub, &beforeSub);
    EXPECT_EQ(order(menu), "b a sub");
    EXPECT_EQ(order(*sub), "x c");
}

TEST_F(KRSMenuTest, MovingRemovingAndCollectingEntries) {
    makeCommand("one");
    makeCommand("two");
    KRSMenu menu;
    KRSSubMenu* sub = menu.addNewSubMenu(title("sub"), nullptr, nullptr);
    KRSMenuComponent* one = menu.addNewMenuComponent_Cmd(KRStringC("one"), sub, nullptr);
    menu.addNewMenuSeparator(sub, nullptr);
    menu.addNewMenuComponent_Cmd(KRStringC("two"), sub, nullptr);

    KRArray<KRSMenuComponent*> leaves;
    menu.getAllChildComponentsRec(leaves, true);
    ASSERT_EQ(leaves.size(), 3);
    EXPECT_EQ(idOf(leaves[0]) + idOf(leaves[1]) + idOf(leaves[2]), "one-two");
    KRArray<KRSMenuComponent*> all;
    menu.getAllChildComponentsRec(all, false);
    EXPECT_EQ(all.size(), 4);

    // Inserting an entry that has a parent moves it.
    menu.insertMenuComponent(one, nullptr);
    EXPECT_EQ(order(menu), "sub one");
    EXPECT_EQ(order(*sub), "- two");
    menu.removeMenuComponent(one, false);
    EXPECT_EQ(one->getParent(), nullptr);
    EXPECT_EQ(order(menu), "sub");
    // Not a child any more: nothing happens.
    menu.removeMenuComponent(one, true);
    menu.removeMenuComponent(5, true);
    delete one;
    menu.removeMenuComponent(sub, true);
    EXPECT_EQ(menu.getNumChildren(), 0);
}

TEST_F(KRSMenuTest, LookupsByIdOfEachKind) {
    makeCommand("cmd");
    KRBoolParam* both = makeBoolParam("cmd");
    makeBoolParam("flag");
    KRParamMgr::s_mgr->getMainPool().createIntParam(nullptr, KRStringC("number"), KRStringC("number"));
    KRSMenu menu;
    KRSSubMenu* first = menu.addNewSubMenu(title("same"), nullptr, nullptr);
    KRSSubMenu* nested = menu.addNewSubMenu(title("same"), first, nullptr);
    menu.addNewSubMenu(title("same"), nullptr, nullptr);
    KRSMenuComponent* command = menu.addNewMenuComponent(KRStringC("cmd"), nested, nullptr);
    KRSMenuComponent* flag = menu.addNewMenuComponent_Switch(KRStringC("flag"), nullptr, nullptr);

    ASSERT_NE(dynamic_cast<KRSMenuCommandComponent*>(command), nullptr);
    EXPECT_EQ(menu.addNewMenuComponent_Switch(KRStringC("number"), nullptr, nullptr), nullptr);
    EXPECT_EQ(menu.addNewMenuComponent_Cmd(KRStringC("nothing"), nullptr, nullptr), nullptr);
    EXPECT_EQ(menu.addNewMenuComponent(KRStringC("nothing"), nullptr, nullptr), nullptr);
    EXPECT_EQ(menu.getNumChildren(), 3);

    EXPECT_EQ(menu.findSubMenu(KRStringC("same")), first);
    EXPECT_EQ(menu.findSubMenu(KRStringC("cmd")), nullptr);
    EXPECT_EQ(menu.findMenuComponent(KRStringC("same")), nullptr);
    EXPECT_EQ(menu.findMenuComponent(KRStringC("cmd")), command);
    EXPECT_EQ(menu.findMenuComponent(KRStringC("flag")), flag);
    EXPECT_EQ(menu.findMenuComponent(KRStringC("Flag")), nullptr);
    // Entries without a command or param have no id and are passed over.
    menu.addNewMenuComponent(static_cast<const KRCommand*>(nullptr), nullptr, nullptr);
    menu.addNewMenuComponent(static_cast<KRBoolParam*>(nullptr), nullptr, nullptr);
    EXPECT_EQ(menu.findMenuComponent(KRStringC("")), nullptr);
    (void)both;
}

TEST_F(KRSMenuTest, SwitchEntriesListenToTheirParamUntilTheyGo) {
    KRBoolParam* flag = makeBoolParam("flag");
    KREnumParam* mode = KRParamMgr::s_mgr->getMainPool().createEnumParam(
        nullptr, KRArray<KRStringC>{KRStringC("m0"), KRStringC("m1")}, KRStringC("mode"));
    const long long flagListeners = flag->getListeners().size();
    {
        KRSMenu menu;
        auto* entry = dynamic_cast<KRSMenuSwitchComponent*>(menu.addNewMenuComponent(flag, nullptr, nullptr));
        auto* item = dynamic_cast<KRSMenuEnumSwitchComponent*>(menu.addNewMenuComponent(mode, 1, nullptr, nullptr));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_GT(flag->getListeners().size(), flagListeners);
        item->setParam(mode, 0);
        EXPECT_EQ(item->getItem(), 1);
        // Value changes reach the entries without a platform menu.
        flag->setValue(true, nullptr);
        mode->setSelectedItem(1, nullptr);
        KRSMenu copy(menu);
        EXPECT_EQ(copy.getNumChildren(), 0);
    }
    flag->setValue(false, nullptr);
    mode->setSelectedItem(0, nullptr);
    EXPECT_EQ(flag->getListeners().size(), flagListeners);
}

struct KRCountingListener : KRSMenuListener {
    void onTriggered(KRSMenuComponent*) override {
        ++triggered;
        if (menuToLeave) {
            menuToLeave->removeListener(other);
        }
    }
    void onAboutToShow() override { ++shown; }
    int triggered = 0;
    int shown = 0;
    KRSMenu* menuToLeave = nullptr;
    KRSMenuListener* other = nullptr;
};

TEST_F(KRSMenuTest, ListenersHearEachSignalOncePerListing) {
    KRSMenu menu;
    KRCountingListener twice;
    KRCountingListener later;
    menu.addListener(&twice);
    menu.addListener(&twice);
    menu.signalTriggered(nullptr);
    menu.signalAboutToShow();
    EXPECT_EQ(twice.triggered, 2);
    EXPECT_EQ(twice.shown, 2);
    menu.removeListener(&twice);
    menu.signalTriggered(nullptr);
    EXPECT_EQ(twice.triggered, 3);

    // A listener removed by another during a signal is not called by it.
    menu.addListener(&later);
    twice.menuToLeave = &menu;
    twice.other = &later;
    menu.signalTriggered(nullptr);
    EXPECT_EQ(later.triggered, 0);
    menu.removeListener(&twice);
    menu.removeListener(&twice);
}

TEST_F(KRSMenuTest, ClearingAMenuWithoutEntriesMakesItsPeerAndLeavesItEmpty) {
    KRMenuBar bar;
    EXPECT_EQ(bar.getHeldNativeObject(), nullptr);
    bar.clear();
    EXPECT_NE(bar.getHeldNativeObject(), nullptr);
    EXPECT_EQ(bar.getNumChildren(), 0);
    EXPECT_EQ(bar.getHeight(), 0);
    EXPECT_FALSE(bar.isOpen());
}

}  // namespace
