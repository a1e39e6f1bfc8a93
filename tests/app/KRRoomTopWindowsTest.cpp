// A room clearing a part of the UI through the shell's hooks: the top
// windows of the containers there are closed by their classes, everything
// else only goes with the children.

#include "KRTopWindowTestEnv.h"

#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowRoomHooks.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/layouts/KRRoom.h"
#include "framework/ui/layouts/KRTopWindow.h"

namespace {

class RoomTestPanel : public virtual KRUIComponent, public virtual KRTopWindow {
    KR_TYPED_DECLARE();
};

}  // namespace

KR_TYPED_DEFINE(RoomTestPanel, KRUIComponent, KRTopWindow);

namespace {

class KRRoomTopWindowsTest : public KRTopWindowTest {
protected:
    void SetUp() override {
        KRTopWindowTest::SetUp();
        m_previous = KRRoomHooks::install(&m_hooks);
    }
    void TearDown() override {
        KRRoomHooks::install(m_previous);
        KRTopWindowTest::TearDown();
    }

private:
    KRTopWindowRoomHooks m_hooks;
    KRRoomHooks* m_previous = nullptr;
};

TEST_F(KRRoomTopWindowsTest, TheWindowsInContainersAreClosedThroughTheirClasses) {
    const KRClassType& type = *RoomTestPanel::getClassTypeStatic();
    KRTopWindowClass* single = KRTopWindow::buildTopWindowClassForSingleton(type, KRStringC("room-single"));
    KRTopWindowClass* many = KRTopWindow::buildTopWindowClassForNonSingleton(type, KRStringC("room-many"));

    KRCountedPtr<KRUIComponent> docked = single->getWindowInContainer(2, 1, 0, 0);
    if (!docked || docked.get() == single->getWindow()->asComponent()) {
        GTEST_SKIP() << "no top-window container kind is registered";
    }
    ASSERT_TRUE(single->getWinStateParam()->getValue());
    KRCountedPtr<KRTopWindow> unkept = many->createWindow();
    KRCountedPtr<KRUIComponent> classless(new RoomTestPanel());

    KRCountedPtr<KRUIComponent> parent = namedComponent("dock");
    parent->addChild(docked.get(), -1);
    parent->addChild(makeContainer(unkept->asComponent()).get(), -1);
    parent->addChild(makeContainer(classless.get()).get(), -1);
    parent->addChild(namedComponent("plain").get(), -1);
    root().addChild(parent.get(), -1);

    KRRoom::removeAllTopWindowsFromLayout(parent.get());
    // The singleton's window is closed in mode 2: state off, not kept.
    EXPECT_FALSE(single->getWinStateParam()->getValue());
    EXPECT_EQ(single->getWindow(), nullptr);
    // The rest only went with the children: the non-singleton keeps no
    // window to close, and the other window has no class.
    EXPECT_EQ(many->getWindow(), nullptr);
    EXPECT_EQ(parent->getNumChildren(), 0);
}

}  // namespace
