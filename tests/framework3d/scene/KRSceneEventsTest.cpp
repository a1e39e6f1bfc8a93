/*
 * Checks the scene's event objects and the delivery of content-change events to listeners. A
 * change event answers questions about its kind from the cause it points to, and a clone carries
 * an event's fields but not its consumed state. The listener test lets a listener alter the list
 * in the middle of a notification and reads the outcome from the order of tags in a shared vector.
 */
#include "framework3d/scene/KRSceneEvents.h"

#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRSceneObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Removes itself (or another listener) from the object while it is called.
class SelfRemovingListener : public KRSOListener {
public:
    SelfRemovingListener(KRSceneObject& object, std::vector<int>& calls, int tag)
        : m_object(object), m_calls(calls), m_tag(tag) {}
    void onSOContentChanged(KRSOContentChangedEvent&) override {
        m_calls.push_back(m_tag);
        // Removal comes before the addition, so the list shrinks and then grows while the object
        // is still notifying; toAdd is cleared so that a later call does not add it again.
        if (removeSelf) {
            m_object.removeSOListener(this);
        }
        if (toAdd != nullptr) {
            m_object.addSOListener(toAdd);
            toAdd = nullptr;
        }
    }
    bool removeSelf = false;
    KRSOListener* toAdd = nullptr;

private:
    KRSceneObject& m_object;
    std::vector<int>& m_calls;
    int m_tag;
};

TEST(KRSceneEventsTest, ContentEventDefaultsAndCauseQueries) {
    KRSOContentChangedEvent content;
    EXPECT_EQ(content.changeCode, 0x756E6B6Eu);
    EXPECT_EQ(content.meshChannel, -1);
    EXPECT_EQ(KRSOChangeCode::kMeshPositions, 0x4D736850u);

    KRSceneChangedEvent changed;
    EXPECT_FALSE(changed.isMeshMapModif());
    KRAddingSOEvent adding;
    changed.cause = &adding;
    EXPECT_FALSE(changed.isMeshMapModif());
    content.changeCode = KRSOChangeCode::kMapContent;
    changed.cause = &content;
    EXPECT_TRUE(changed.isMeshMapModif());
    EXPECT_FALSE(changed.isVertexPositionModif());
    // The cause is held by pointer, so changing the code in place alters what the same changed
    // event answers.
    content.changeCode = KRSOChangeCode::kSelectionContent;
    EXPECT_TRUE(changed.isMeshSelectionModif());
}

TEST(KRSceneEventsTest, EventsAreRegisteredAndCloneTheirFields) {
    KRAddingSOEvent adding(reinterpret_cast<KRSceneObject*>(0x10));
    adding.consume();
    std::unique_ptr<KRTyped> copy(adding.copyClone());
    auto* typed = dynamic_cast<KRAddingSOEvent*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->sceneObject, adding.sceneObject);
    EXPECT_FALSE(typed->isConsumed());
    EXPECT_NE(KRClassType::getFromName("KRSceneChangedEvent"), nullptr);
}

TEST(KRSceneEventsTest, ListenerRemovedOrAddedDuringNotification) {
    KRCountedPtr<KRGroupSO> object(new KRGroupSO());
    std::vector<int> calls;
    SelfRemovingListener a(*object, calls, 1);
    SelfRemovingListener b(*object, calls, 2);
    SelfRemovingListener c(*object, calls, 3);
    a.removeSelf = true;
    a.toAdd = &c;
    object->addSOListener(&a);
    object->addSOListener(&b);
    object->addSOListener(&b);
    object->signalSOContentChanged(KRSOChangeCode::kMeshColors);
    // Listener b is registered twice and called twice; c joined during the pass, so its tag 3 is
    // absent until the next one.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(object->getSOListeners().size(), 3);
    EXPECT_EQ(object->getSOListeners().countListeners(), 3);

    calls.clear();
    object->removeSOListener(&b);
    object->signalSOContentChanged(KRSOChangeCode::kMeshColors);
    EXPECT_EQ(calls, (std::vector<int>{2, 3}));
    // Releases the group while the listeners still exist: they are declared after it and would
    // otherwise be destroyed first.
    object = nullptr;
}

}  // namespace
