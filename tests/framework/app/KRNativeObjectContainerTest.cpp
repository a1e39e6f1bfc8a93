/*
 * Tests who owns and deletes the native peer held by a KRNativeObjectContainer. A peer that counts
 * its destructions goes through the ways it can leave a container: the container's end, an
 * explicit delete, or replacement by another peer or by null. The peer keeps a pointer back to its
 * owner, and the tests follow both directions, also when a container or a peer is copied. The last
 * tests build peers through the class registry and by cloning.
 */
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRNativeObject.h"
#include "framework/app/KRNativeObjectContainer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A peer that counts its destructions, to show each peer is deleted once.
class CountingPeer : public KRApplication_NO {
public:
    explicit CountingPeer(int* deletions) : m_deletions(deletions) {}
    ~CountingPeer() override { ++*m_deletions; }

private:
    // Points to a counter of the test, which must outlive the peer because the destructor writes
    // to it.
    int* m_deletions;
};

class TestContainer : public KRNativeObjectContainer {
public:
    // Hands out what is held and creates nothing, so a null result means that the container has no
    // peer.
    KRNativeObject* getNativeObject() override { return getHeldNativeObject(); }
};

TEST(KRNativeObjectContainerTest, DelNativeObjectWithoutPeerDoesNothing) {
    TestContainer container;
    container.delNativeObject();
    container.delNativeObject();
    EXPECT_EQ(container.getNativeObject(), nullptr);
}

TEST(KRNativeObjectContainerTest, TakingAPeerMakesTheContainerItsOwner) {
    int deletions = 0;
    TestContainer container;
    // Allocated with new because the container deletes what it takes; a peer on the stack must not
    // be handed over.
    auto* peer = new CountingPeer(&deletions);
    EXPECT_EQ(peer->getOwner(), nullptr);
    container.takeNativeObject(peer);
    EXPECT_EQ(container.getNativeObject(), peer);
    EXPECT_EQ(peer->getOwner(), &container);
}

// Each peer is deleted exactly once, whichever way it goes.
TEST(KRNativeObjectContainerTest, PeerIsDeletedExactlyOnce) {
    // delTwice only adds a second call, so it makes sense together with delBeforeDestruction.
    struct Case {
        const char* name;
        bool delBeforeDestruction;
        bool delTwice;
    };
    const Case cases[] = {
        {"by the container's destruction", false, false},
        {"by delNativeObject", true, false},
        {"by delNativeObject called twice", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deletions = 0;
        {
            // The container ends with this scope while the counter lives on, so the last check
            // sees deletions made by the container's destructor too.
            TestContainer container;
            container.takeNativeObject(new CountingPeer(&deletions));
            if (c.delBeforeDestruction) {
                container.delNativeObject();
                // The peer dies during the call and the pointer is cleared, which is why neither a
                // second call nor the destructor finds anything to delete.
                EXPECT_EQ(deletions, 1);
                EXPECT_EQ(container.getNativeObject(), nullptr);
            }
            if (c.delTwice) {
                container.delNativeObject();
            }
        }
        EXPECT_EQ(deletions, 1);
    }
}

TEST(KRNativeObjectContainerTest, TakingAnotherPeerDeletesTheFirstTakingTheSameKeepsIt) {
    int firstDeletions = 0;
    int secondDeletions = 0;
    {
        TestContainer container;
        auto* first = new CountingPeer(&firstDeletions);
        container.takeNativeObject(first);
        // Taking the peer already held must be a no-op: deleting the old peer first would leave
        // the container holding a dead object.
        container.takeNativeObject(first);
        EXPECT_EQ(firstDeletions, 0);
        container.takeNativeObject(new CountingPeer(&secondDeletions));
        EXPECT_EQ(firstDeletions, 1);
        EXPECT_EQ(secondDeletions, 0);
        // Taking null deletes the held peer and leaves the container empty, like delNativeObject.
        container.takeNativeObject(nullptr);
        EXPECT_EQ(secondDeletions, 1);
        EXPECT_EQ(container.getNativeObject(), nullptr);
    }
    // Still 1 after the container's end: a replaced peer is not deleted again.
    EXPECT_EQ(firstDeletions, 1);
    EXPECT_EQ(secondDeletions, 1);
}

// A copied container must not share the peer it owns, or both would delete it.
TEST(KRNativeObjectContainerTest, CopiesAndAssignmentsLeaveThePeerWithItsOwner) {
    int deletions = 0;
    {
        TestContainer original;
        auto* peer = new CountingPeer(&deletions);
        original.takeNativeObject(peer);
        TestContainer copy(original);
        EXPECT_EQ(copy.getNativeObject(), nullptr);
        TestContainer assigned;
        // The assigned container had no peer before and gets none, while the original keeps both
        // its peer and the peer's link back to it.
        assigned = original;
        EXPECT_EQ(assigned.getNativeObject(), nullptr);
        EXPECT_EQ(original.getNativeObject(), peer);
        EXPECT_EQ(peer->getOwner(), &original);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(KRNativeObjectContainerTest, AbstractClassesBuildNothing) {
    for (const char* name : {"KRNativeObject", "KRNativeObjectContainer"}) {
        SCOPED_TRACE(name);
        const KRClassType* type = KRClassType::getFromName(name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->createInstance(), nullptr);
    }
    int deletions = 0;
    // Lives on the stack and is never given to a container, so nothing but the end of the test
    // destroys it.
    CountingPeer peer(&deletions);
    const KRNativeObject& asRoot = peer;
    // The qualified name switches off virtual dispatch, so this runs the root's own version
    // instead of the one of the peer's class.
    EXPECT_EQ(asRoot.KRNativeObject::copyClone(), nullptr);
    EXPECT_EQ(asRoot.KRNativeObject::emptyClone(), nullptr);
}

TEST(KRNativeObjectContainerTest, ApplicationPeerIsBuiltByNameWithoutOwner) {
    const KRClassType* type = KRClassType::getFromName("KRApplication_NO");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->derivesFrom(*KRNativeObject::getClassTypeStatic()));
    // The second argument is the class the result must derive from. No container is involved, so
    // the unique_ptr owns the peer and its owner is null.
    std::unique_ptr<KRTyped> made(
        KRClassType::createInstanceOf("KRApplication_NO", *KRNativeObject::getClassTypeStatic()));
    auto* peer = dynamic_cast<KRApplication_NO*>(made.get());
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->getOwner(), nullptr);
    EXPECT_EQ(peer->getClassType(), KRApplication_NO::getClassTypeStatic());
}

TEST(KRNativeObjectContainerTest, ApplicationPeerClonesKeepOrDropTheOwner) {
    TestContainer container;
    auto* peer = new KRApplication_NO();
    container.takeNativeObject(peer);

    // The copy takes over the owner pointer, but the container is not told and still holds the
    // first peer. The copy is therefore the caller's to delete, here through the unique_ptr.
    std::unique_ptr<KRTyped> copied(peer->copyClone());
    auto* copiedPeer = dynamic_cast<KRApplication_NO*>(copied.get());
    ASSERT_NE(copiedPeer, nullptr);
    EXPECT_NE(copiedPeer, peer);
    EXPECT_EQ(copiedPeer->getOwner(), &container);
    EXPECT_EQ(container.getNativeObject(), peer);

    // An empty clone has the same class but starts like a new peer, without an owner.
    std::unique_ptr<KRTyped> empty(peer->emptyClone());
    auto* emptyPeer = dynamic_cast<KRApplication_NO*>(empty.get());
    ASSERT_NE(emptyPeer, nullptr);
    EXPECT_EQ(emptyPeer->getOwner(), nullptr);
}

}  // namespace
