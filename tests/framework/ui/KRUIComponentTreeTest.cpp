// The component record and tree: children, flags through attach, detach,
// reparent, hide and show, listeners, safe pointers and tree edits made
// while the tree is being walked.

#include "KRUITestEnv.h"

#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRUIComponentsInternal.h"

#include <vector>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

constexpr int kVisible = KRUIComponent::kFlagVisible;
constexpr int kAttached = KRUIComponent::kFlagAttachedToRoot;
constexpr int kPending = KRUIComponent::kFlagPeerUpdatePending;
constexpr int kLayout = KRUIComponent::kFlagLayoutPending;
// Mask for comparing the flags word as a whole. The two layout bits are left out, and tests that
// care about them check them one at a time. The attached, visible and peer update bits stay in the
// comparison.
constexpr int kStable = ~(KRUIComponent::kFlagLayoutPending | KRUIComponent::kFlagRelativePosPending);

// Lists the children in their order so that a whole list can be compared at once. The pointers are
// borrowed and must not be kept past a change of the tree.
std::vector<KRUIComponent*> children(const KRUIComponent& parent) {
    std::vector<KRUIComponent*> out;
    for (int i = 0; i < parent.getNumChildren(); ++i) {
        out.push_back(parent.getChild(i));
    }
    return out;
}

using KRUIComponentTree = KRUITest;

// The flags word after each step of a frame's life under the root, and the
// peer updates: queued while the bracket is open, run once when it closes.
TEST_F(KRUIComponentTree, FlagsFollowAttachDetachReparentHideAndShow) {
    Ptr frame = namedComponent("frame");
    Ptr child = namedComponent("child");
    Ptr grandChild = namedComponent("grand");
    // The subtree is put together away from the root, so none of its components has the attached
    // flag yet.
    child->addChild(grandChild, -1);
    frame->addChild(child, -1);
    EXPECT_EQ(frame->getFlags() & kStable, KRUIComponent::kDefaultFlags);
    EXPECT_FALSE(grandChild->hasFlag(kAttached));

    {
        // While this object lives, peer updates are only marked as pending. Its destructor at the
        // end of the block runs them.
        KRAutoStartEndComponentTreeModif bracket;
        root().addChild(frame, -1);
        for (KRUIComponent* c : {frame.get(), child.get(), grandChild.get()}) {
            EXPECT_TRUE(c->hasFlag(kAttached)) << c->getDebugString();
            EXPECT_TRUE(c->hasFlag(kPending)) << c->getDebugString();
        }
        EXPECT_EQ(KRUITestLog::count("update:frame"), 0);
    }
    EXPECT_EQ(KRUITestLog::count("update:frame"), 1);
    EXPECT_EQ(KRUITestLog::count("update:child"), 1);
    EXPECT_EQ(KRUITestLog::count("update:grand"), 1);
    EXPECT_EQ(grandChild->getFlags() & kStable, KRUIComponent::kDefaultFlags | kAttached);

    KRUITestLog::clear();
    // Hiding changes only the child's own flag. The grandchild still counts as visible by itself,
    // but isReallyVisible also looks at its ancestors and says no.
    child->setVisible(false);
    EXPECT_EQ(child->getFlags() & kStable, (KRUIComponent::kDefaultFlags & ~kVisible) | kAttached);
    EXPECT_FALSE(grandChild->isReallyVisible());
    EXPECT_TRUE(grandChild->isVisible());
    EXPECT_EQ(KRUITestLog::count("hidden:child"), 1);
    // Already hidden, so this is no change and must not be told a second time.
    child->setVisible(false);
    EXPECT_EQ(KRUITestLog::count("hidden:child"), 1);
    child->setVisible(true);
    EXPECT_EQ(KRUITestLog::count("shown:child"), 1);
    EXPECT_FALSE(child->hasFlag(kPending));

    // Reparenting inside the tree keeps the flag; taking the subtree out
    // clears it everywhere.
    Ptr other = namedComponent("other");
    root().addChild(other, -1);
    // There is no removal from the frame before this: adding a child that has a parent moves it.
    other->addChild(child, -1);
    EXPECT_FALSE(frame->hasChild(child));
    EXPECT_TRUE(grandChild->hasFlag(kAttached));
    other->removeChild(child);
    EXPECT_FALSE(child->hasFlag(kAttached));
    EXPECT_FALSE(grandChild->hasFlag(kAttached));
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(KRUIComponentTree, AddChildMovesAndOwns) {
    Ptr a = namedComponent("a");
    Ptr b = namedComponent("b");
    // A new component has no reference of its own. The parent takes the first one, so the count is
    // 1 after addChild, and the bare pointer is good only as long as a parent holds the child.
    KRUIComponent* loose = new KRUIComponent();
    a->addChild(loose, -1);
    EXPECT_EQ(loose->getRefCount(), 1);
    // The minimum is computed now so that it is valid, and the layout flag is cleared below. Only
    // then can the checks show that losing a child invalidates the old parent as well.
    a->getKeySize(kKRKeySize_Minimum);
    ASSERT_TRUE(a->isKeySizeValid(kKRKeySize_Minimum, 0));
    a->setFlag(kLayout, false);
    // The old parent's reference is the only one. The move has to keep the child alive while it
    // changes hands, and leaves the count at 1.
    b->addChild(loose, 0);
    EXPECT_FALSE(a->hasChild(loose));
    EXPECT_FALSE(a->isKeySizeValid(kKRKeySize_Minimum, 0));
    EXPECT_TRUE(a->hasFlag(kLayout));
    EXPECT_EQ(loose->getParent(), b.get());
    EXPECT_EQ(loose->getRefCount(), 1);
    // A null child is ignored and leaves no empty place in the list.
    b->addChild(nullptr, -1);
    EXPECT_EQ(b->getNumChildren(), 1);
    b->removeChild(loose);  // the last reference: deleted here (ASan checks)
    EXPECT_EQ(b->getNumChildren(), 0);
}

// The child that stood at the index is replaced, also when the new child
// was listed before it (the old code could index past the end then).
TEST_F(KRUIComponentTree, SetChildReplacesWhereTheReplacedChildStands) {
    Ptr p = namedComponent("p");
    Ptr a = namedComponent("a"), c = namedComponent("c"), b = namedComponent("b");
    for (KRUIComponent* x : {a.get(), c.get(), b.get()}) {
        p->addChild(x, -1);
    }
    // The list is a c b, and index 2 means b. Component b is replaced by c, which also leaves its
    // earlier place, so a c remains. Taking c out first would leave index 2 past the end.
    p->setChild(c, 2);
    EXPECT_EQ(children(*p), (std::vector<KRUIComponent*>{a.get(), c.get()}));
    EXPECT_EQ(b->getParent(), nullptr);

    p->addChild(b, -1);  // a c b
    // From a c b, component a at index 0 is replaced by b, which is taken from the end, and b c
    // remains.
    p->setChild(b, 0);
    EXPECT_EQ(children(*p), (std::vector<KRUIComponent*>{b.get(), c.get()}));
    EXPECT_EQ(a->getParent(), nullptr);

    p->setChild(c, 1);  // already there: nothing
    // An index past the end or below zero is ignored, and a stays without a parent.
    p->setChild(a, 5);
    p->setChild(a, -1);
    EXPECT_EQ(children(*p), (std::vector<KRUIComponent*>{b.get(), c.get()}));

    Ptr empty = namedComponent("empty");
    // setChild only replaces. With no child at index 0 nothing is added, while setMainComponent
    // below does add to an empty component.
    empty->setChild(a, 0);
    EXPECT_EQ(empty->getNumChildren(), 0);
    empty->setMainComponent(a);
    EXPECT_EQ(empty->getMainComponent(), a.get());
    // Component c still belongs to p. It replaces a here and is taken out of p, which keeps only
    // b.
    empty->setMainComponent(c);
    EXPECT_EQ(children(*empty), (std::vector<KRUIComponent*>{c.get()}));
    EXPECT_EQ(children(*p), (std::vector<KRUIComponent*>{b.get()}));
    empty->setMainComponent(nullptr);
    EXPECT_EQ(empty->getNumChildren(), 0);
}

// Removing all children leaves computed key sizes valid, while removing a single one invalidates
// them. A caller that empties a component and needs new sizes cannot count on the removal for
// that.
TEST_F(KRUIComponentTree, RemoveAllChildrenKeepsKeySizesRemoveChildDoesNot) {
    Ptr p = namedComponent("p");
    p->addChild(namedComponent("x"), -1);
    p->addChild(namedComponent("y"), -1);
    // The size must be computed before the children go, or there would be no valid state whose
    // survival could be checked.
    p->getKeySize(kKRKeySize_Maximum);
    p->removeAllChildren();
    EXPECT_EQ(p->getNumChildren(), 0);
    EXPECT_TRUE(p->isKeySizeValid(kKRKeySize_Maximum, 0));
    p->addChild(namedComponent("z"), -1);
    p->getKeySize(kKRKeySize_Maximum);
    p->removeChild(0);
    EXPECT_FALSE(p->isKeySizeValid(kKRKeySize_Maximum, 0));
    // Removing a component that is not a child, or an index past the end, does nothing. Lookups
    // answer a bad index with null and a null child with -1.
    EXPECT_FALSE(p->removeChild(p.get()));
    p->removeChild(3);
    EXPECT_EQ(p->getChild(-1), nullptr);
    EXPECT_EQ(p->findChild(nullptr), -1);
}

TEST_F(KRUIComponentTree, PickTakesTheFirstVisibleChildHoldingThePoint) {
    Ptr p = namedComponent("p");
    // The hidden child comes first in the list and covers the points used below, so it would be
    // picked each time if visibility were not checked.
    Ptr hidden = namedComponent("hidden");
    hidden->setPosition(KRVec2i(0, 0));
    hidden->setSize(KRPixSize(50, 50));
    hidden->setVisible(false);
    Ptr a = namedComponent("a");
    a->setPosition(KRVec2i(10, 10));
    a->setSize(KRPixSize(20, 20));
    Ptr inner = namedComponent("inner");
    inner->setPosition(KRVec2i(5, 5));
    inner->setSize(KRPixSize(5, 5));
    a->addChild(inner, -1);
    for (KRUIComponent* x : {hidden.get(), a.get()}) {
        p->addChild(x, -1);
    }
    KRVec2i at;
    // The point is moved into each child's coordinates on the way down: (16, 17) is (6, 7) inside
    // a and (1, 2) inside its child.
    EXPECT_EQ(p->pickChildComponent(KRVec2i(16, 17), at), inner.get());
    EXPECT_EQ(at, KRVec2i(1, 2));
    // This is (2, 2) inside a, short of its child that starts at (5, 5), so a itself is the
    // result.
    EXPECT_EQ(p->pickChildComponent(KRVec2i(12, 12), at), a.get());
    EXPECT_EQ(at, KRVec2i(2, 2));
    // Right and bottom edges belong to no child.
    EXPECT_EQ(p->pickChildComponent(KRVec2i(30, 15), at), nullptr);
    EXPECT_EQ(p->pickChildComponent(KRVec2i(15, 30), at), nullptr);
    // Without a hit the position handed back is the point as it was given.
    EXPECT_EQ(at, KRVec2i(15, 30));
}

TEST_F(KRUIComponentTree, SmallQueries) {
    Ptr p = namedComponent("p");
    Ptr c = namedComponent("c");
    p->addChild(c, -1);
    // A component counts as its own ancestor, so callers that want a real ancestor must exclude
    // that case themselves.
    EXPECT_TRUE(p->isAncestorOf(p));
    EXPECT_TRUE(p->isAncestorOf(c));
    EXPECT_FALSE(c->isAncestorOf(p));
    EXPECT_FALSE(p->isAncestorOf(nullptr));
    EXPECT_TRUE(p->canBeDrawnInWindow3D());
    EXPECT_EQ(p->getComponentId(), nullptr);
    EXPECT_EQ(KRUIComponent::getLogDesc(nullptr), KRStringC("NULL"));
    // The whole address, as the platform prints a pointer.
    const KRStringC desc = KRUIComponent::getLogDesc(c);
    EXPECT_EQ(desc, KRStringC("c") + KRStringC::SPrintf("[%p]", static_cast<void*>(c.get())));
    EXPECT_GT(desc.size(), 4u);
}

// Listener that removes itself, or another listener, while told.
class SelfRemovingListener : public KRUIComponentListener {
public:
    // Null means that the listener removes itself.
    KRUIComponentListener* toRemove = nullptr;
    int calls = 0;
    void onComponentDeleted(KRUIComponent* c) override {
        ++calls;
        c->removeComponentListener(toRemove ? toRemove : this);
    }
};

// A listener removed during a notice must not be called any more, even if its turn was still to
// come, and its place is cleared away once the notice is over.
TEST_F(KRUIComponentTree, ListenersRemovedDuringTheNoticeAreSkippedAndCompacted) {
    Ptr c = namedComponent("c");
    SelfRemovingListener first, second;
    first.toRemove = &second;
    c->addComponentListener(&first);
    c->addComponentListener(&second);
    c->addComponentListener(nullptr);
    // Sends the notice directly; the component itself stays alive. The first listener takes out
    // the second before it is reached, and one entry remains. The null listener added above was
    // not stored.
    c->fireComponentDeleted();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(c->getComponentListeners().size(), 1);

    SelfRemovingListener self;
    // Empties the list, so that only the listener that removes itself is told next.
    c->removeComponentListener(&first);
    c->addComponentListener(&self);
    c->fireComponentDeleted();
    EXPECT_EQ(self.calls, 1);
    EXPECT_EQ(c->getComponentListeners().size(), 0);
}

TEST_F(KRUIComponentTree, SafePointersClearWhenTheirComponentDies) {
    KRSafeUICompPtr early;
    {
        Ptr c = namedComponent("c");
        // A safe pointer registers itself as a listener of its component. That is how it learns of
        // the end, and why counting listeners shows how many such pointers are set.
        early = c.get();
        KRSafeUICompPtr copy(early);
        KRSafeUICompPtr other(c.get());
        other = nullptr;
        EXPECT_EQ(copy.get(), c.get());
        // Two listeners are left, early and copy: setting other to null has taken its listener off
        // again.
        EXPECT_EQ(c->getComponentListeners().countListeners(), 2);
    }
    // Locals go in reverse order, so copy was unregistered first, and early was the only one still
    // watching when the component died.
    EXPECT_EQ(early.get(), nullptr);
    // Reassigning the cleared pointer touches nothing of the dead component.
    Ptr d = namedComponent("d");
    early = d.get();
    EXPECT_EQ(d->getComponentListeners().countListeners(), 1);
    early = nullptr;
    EXPECT_EQ(d->getComponentListeners().countListeners(), 0);
}

// A listener that removes the sibling of the dying component from the tree
// and drops the last reference to it, while the component's destruction
// notices run.
class SiblingRemover : public KRUIComponentListener {
public:
    KRUIComponent* parent = nullptr;
    KRUIComponent* sibling = nullptr;
    void onComponentDeleted(KRUIComponent*) override {
        // The sibling may be destroyed by this call, so the pointer is cleared afterwards and a
        // later notice does nothing.
        if (parent && sibling) {
            parent->removeChild(sibling);
        }
        sibling = nullptr;
    }
};

TEST_F(KRUIComponentTree, TreeEditsDuringNoticesTouchNoFreedMemory) {
    Ptr p = namedComponent("p");
    // Bare pointers on purpose: the parent holds the only references, so taking a child out of the
    // list destroys it.
    KRUIComponent* dying = new KRUIComponent();
    KRUIComponent* sibling = new KRUIComponent();
    p->addChild(dying, -1);
    p->addChild(sibling, -1);
    // Tells whether the sibling is gone without touching memory that may already be freed.
    KRSafeUICompPtr watchSibling(sibling);
    SiblingRemover remover;
    remover.parent = p;
    remover.sibling = sibling;
    dying->addComponentListener(&remover);
    // Destroying the first child calls the listener, which takes the sibling out of the same list
    // while this call is still emptying it.
    p->removeAllChildren();
    EXPECT_EQ(p->getNumChildren(), 0);
    EXPECT_EQ(watchSibling.get(), nullptr);

    // The same while a peer walk runs: a listener of a child that a peer
    // update deletes edits the parent's list.
    KRUIComponent* first = new KRUIComponent();
    KRUIComponent* second = new KRUIComponent();
    root().addChild(p, -1);
    p->addChild(first, -1);
    p->addChild(second, -1);
    SiblingRemover again;
    again.parent = p;
    again.sibling = second;
    first->addComponentListener(&again);
    {
        KRAutoStartEndComponentTreeModif bracket;
        // Queues an update of p. Removing the first child then brings in the listener, which
        // removes the second as well, so the queued work has to cope with a list that has changed
        // since.
        p->requestNativeObjectUpdate();
        p->removeChild(first);
    }
    EXPECT_EQ(p->getNumChildren(), 0);
}

TEST_F(KRUIComponentTree, PositionAndSizeSettersTellOnlyChanges) {
    Ptr c = namedComponent("c");
    recordingPeer(*c);
    // Drops what creating the peer may have logged, so that the log holds only what the setters
    // cause.
    KRUITestLog::clear();
    // A new component already has the default position and size, so these two calls change nothing
    // and must not reach the peer.
    c->setPosition(KRVec2i());
    c->setSize(KRPixSize());
    EXPECT_TRUE(KRUITestLog::lines().empty());
    c->setPosition(KRVec2i(3, 4));
    EXPECT_EQ(KRUITestLog::count("position:c"), 1);
    EXPECT_TRUE(c->hasFlag(KRUIComponent::kFlagRelativePosPending));
    // The internal setters store the new value without telling the peer, so the count stays at 1.
    // The new size still marks the layout as pending.
    c->setPosition_internal(KRVec2i(5, 4), 1);
    EXPECT_EQ(KRUITestLog::count("position:c"), 1);
    c->setSize_internal(KRPixSize(9, 9), 1);
    EXPECT_EQ(KRUITestLog::count("size:c"), 0);
    EXPECT_TRUE(c->hasFlag(kLayout));

    // A component with its own window moved: nothing inside it changes place.
    Ptr window = namedComponent("window");
    recordingPeer(*window)->systemWindow = true;
    window->setPosition(KRVec2i(10, 10));
    EXPECT_FALSE(window->hasFlag(KRUIComponent::kFlagRelativePosPending));
}

}  // namespace
