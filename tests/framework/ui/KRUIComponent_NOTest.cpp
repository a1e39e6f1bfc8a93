// The platform peer on a widget it is given, on Qt's display-less platform.

#include "KRUITestEnv.h"

#include <QWidget>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Each test runs with a null factory installed in place of the current one. install() hands back
// the factory it replaces, and TearDown puts that one back so that later tests find it again.
class KRUIComponentQtPeer : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        m_previous = KRNativePeerFactory::install(nullptr);
    }
    void TearDown() override { KRNativePeerFactory::install(m_previous); }

private:
    KRNativePeerFactory* m_previous = nullptr;
};

TEST_F(KRUIComponentQtPeer, TheWidgetFollowsTheComponent) {
    Ptr window(new KRUIComponent());
    Ptr child(new KRUIComponent());
    window->addChild(child, -1);
    // Neither peer has a widget yet, so a repaint request finds no target and returns false. The
    // same call on the child returns true further down, once its window has one.
    KRUIComponent_NO* peer = window->getNativeObject();
    EXPECT_FALSE(peer->isUsingSystemWindow());
    EXPECT_FALSE(peer->onAskRepaint());
    EXPECT_FALSE(child->getNativeObject()->onAskRepaint());

    QWidget* widget = new QWidget();
    peer->setQtWidget(widget);
    EXPECT_TRUE(peer->isUsingSystemWindow());
    EXPECT_FALSE(peer->isUsingChildWindow());
    window->setSize(KRPixSize(120, 90));
    EXPECT_EQ(widget->size(), QSize(120, 90));
    window->setVisible(false);
    EXPECT_TRUE(widget->isHidden());
    // Repaints of a component without a widget go to its window's widget.
    child->setPosition(KRVec2i(5, 5));
    child->setSize(KRPixSize(10, 10));
    EXPECT_TRUE(child->getNativeObject()->onAskRepaint());
    EXPECT_EQ(window->findFirstParentComponentWithSystemWindow(true), window.get());
    EXPECT_EQ(child->getNativeObject()->findThisOrFirstParentComponentWithWindow(), window.get());

    // A component not attached under the root loses its widget at update.
    peer->update();
    // The result is read through the peer; the test does not touch `widget` again after update().
    EXPECT_EQ(peer->getQtWidget(), nullptr);
    EXPECT_FALSE(window->hasFlag(KRUIComponent::kFlagPeerUpdatePending));
}

TEST_F(KRUIComponentQtPeer, ACopiedPeerHoldsNoWidget) {
    Ptr component(new KRUIComponent());
    KRUIComponent_NO* peer = component->getNativeObject();
    peer->setQtWidget(new QWidget());
    // The copy keeps the link to the component but not the widget, so one widget is not held by
    // two peers.
    KRUIComponent_NO copy(*peer);
    EXPECT_EQ(copy.getQtWidget(), nullptr);
    EXPECT_EQ(copy.getComponent(), component.get());
    // After this call the original peer holds no widget either.
    peer->destroyQtWidget(false);
    EXPECT_EQ(peer->getQtWidget(), nullptr);
}

}  // namespace
