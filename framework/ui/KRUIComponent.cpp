// The record and the tree of a UI component: children, flags, visibility,
// position, listeners, picking and destruction.

#include "framework/ui/KRUIComponent.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRParentLayoutOption.h"

KR_TYPED_DEFINE(KRUIComponent, KRNativeObjectContainer);

namespace {

// The point is in the parent's coordinates. The left and top edges belong to the child, the right
// and bottom ones do not: at x 10 with width 20 it covers 10 to 29, so children that touch never
// share a point.
bool contains(const KRUIComponent& child, const KRVec2i& p) {
    const KRVec2i& at = child.getPosition();
    const KRPixSize& size = child.getSize();
    return p.x >= at.x && p.y >= at.y && p.x < at.x + size.width && p.y < at.y + size.height;
}

}  // namespace

// Parent, children and listeners are not taken over, and the masked flags go with them: they tell
// of the original's place in a tree, its pending peer update and its running animation. The layout
// options are cloned because each component deletes its own.
KRUIComponent::KRUIComponent(const KRUIComponent& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      m_parentLayoutOptions(other.m_parentLayoutOptions ? new KRParentLayoutOption(*other.m_parentLayoutOptions)
                                                        : nullptr),
      m_debugString(other.m_debugString),
      m_flags(other.m_flags &
              ~(kFlagAttachedToRoot | kFlagInWindow3D | kFlagPeerUpdatePending | kFlagAnimationRunning)),
      m_position(other.m_position),
      m_size(other.m_size),
      m_keySizes{other.m_keySizes[0], other.m_keySizes[1], other.m_keySizes[2]},
      m_keySizeState(other.m_keySizeState),
      m_parentSizeRatio(other.m_parentSizeRatio) {}

// The children are let go last, from a list of their own: a child's
// destruction may reach listeners that look at this component, whose list is
// then already empty.
KRUIComponent::~KRUIComponent() {
    // Must come first: the animation timer keeps a plain pointer to this component and would
    // otherwise tick into a destroyed object.
    endAnimation();
    if (KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->signalComponentDeleted(this);
    }
    fireComponentDeleted();
    delete m_parentLayoutOptions;
    m_parentLayoutOptions = nullptr;
    delNativeObject();
    KRArray<KRCountedPtr<KRUIComponent>> children;
    children.swap(m_children);
    for (KRCountedPtr<KRUIComponent>& child : children) {
        // A child held elsewhere outlives this component and must not keep a pointer to it. The
        // link is cleared directly, without setParent, so no reparenting hook runs with a
        // half-destroyed parent; a child that has since moved to another parent keeps that link.
        if (child && child->m_parent == this) {
            child->m_parent = nullptr;
        }
    }
}

// ---- Tree ---------------------------------------------------------------------

void KRUIComponent::setParent(KRUIComponent* p) {
    // Changes only the link and the flags that follow from it. The child lists are the callers'
    // work, as in addChild and detachChildAt.
    if (p == m_parent) {
        return;
    }
    KRUIComponent* oldParent = m_parent;
    // Held because the peer's hook below still receives the old parent.
    KRAutoProtectFromDelete holdOldParent(oldParent);
    m_parent = p;
    // Both flags are copied from the new parent, or cleared without one, and then passed down, so
    // that a whole subtree changes together when its top is attached or detached.
    for (int flag : {kFlagAttachedToRoot, kFlagInWindow3D}) {
        const bool inherited = p && p->hasFlag(flag);
        setFlag(flag, inherited);
        setFlagOnAllChildren_Rec(flag, inherited, true);
    }
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->onComponentReparented(oldParent);
    }
}

void KRUIComponent::addChild(KRUIComponent* c, int index) {
    if (!c) {
        return;
    }
    // The former parent's list may hold the last reference, and removeChild would then free the
    // child before it is inserted here.
    KRAutoProtectFromDelete hold(c);
    if (KRUIComponent* former = c->getParent()) {
        former->removeChild(c);
    }
    // Computed after the removal above, so for a child already in this list the index counts
    // without it: moving A to 2 in A, B, C works on B, C and gives B, C, A. A negative or too
    // large index appends.
    const long long at = index < 0 || index > m_children.size() ? m_children.size() : index;
    m_children.insert(m_children.begin() + at, KRCountedPtr<KRUIComponent>(c));
    // The child is already in the list at this point, so a reparenting hook that looks at this
    // component finds it there.
    c->setParent(this);
    invalidateKeySize(kKRKeySize_All);
    markForLayout();
    if (c->hasFlag(kFlagPeerUpdatePending) && !hasFlag(kFlagPeerUpdatePending) && KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->addComponentToUpdate_IfNotAlreadyAdded(c);
    }
}

void KRUIComponent::setChild(KRUIComponent* c, int index) {
    // Null, an index outside the list and the child already in that place all change nothing.
    if (!c || index < 0 || index >= getNumChildren() || m_children[index] == c) {
        return;
    }
    KRAutoProtectFromDelete hold(c);
    // Remembers the child rather than the index, which may go stale: putting A at 2 in A, B, C
    // first leaves B, C, where C is at 1, and the result is B, A.
    KRCountedPtr<KRUIComponent> replaced(m_children[index].get());
    if (KRUIComponent* former = c->getParent()) {
        former->removeChild(c);
    }
    // Taking c out of this list moves the later children up: the place to
    // fill is where the replaced child stands now (hooks may even have taken
    // it away).
    if (findChild(replaced) < 0) {
        return;
    }
    replaced->setParent(nullptr);
    // Searched once more because the hook run by setParent may have changed the list again.
    const int now = findChild(replaced);
    if (now < 0) {
        return;
    }
    m_children[now] = c;
    c->setParent(this);
    invalidateKeySize(kKRKeySize_All);
    markForLayout();
}

bool KRUIComponent::removeChild(KRUIComponent* c) {
    const int index = findChild(c);
    // A component that is not in the list costs no layout: the call returns false before anything
    // is marked.
    if (index < 0) {
        return false;
    }
    removeChild(index);
    return true;
}

void KRUIComponent::removeChild(int index) {
    if (index < 0 || index >= getNumChildren()) {
        return;
    }
    detachChildAt(index);
    invalidateKeySize(kKRKeySize_All);
    markForLayout();
}

// The child is held until it is out of the list; the list is searched again
// after setParent, whose hooks may have moved it.
void KRUIComponent::detachChildAt(int index) {
    KRCountedPtr<KRUIComponent> child(m_children[index].get());
    child->setParent(nullptr);
    const int now = findChild(child);
    if (now >= 0) {
        m_children.erase(m_children.begin() + now);
    }
}

void KRUIComponent::removeAllChildren() {
    // The copy keeps the children alive and the loop steady while the hooks of setParent change
    // m_children.
    KRArray<KRCountedPtr<KRUIComponent>> children(m_children);
    for (KRCountedPtr<KRUIComponent>& child : children) {
        // A hook may already have moved a later child to another parent, and it must not be torn
        // from there.
        if (child->getParent() == this) {
            child->setParent(nullptr);
        }
    }
    // Children that a hook added meanwhile stay; the others go.
    KRArray<KRCountedPtr<KRUIComponent>> kept;
    for (KRCountedPtr<KRUIComponent>& child : m_children) {
        if (child->getParent() == this) {
            kept.push_back(child);
        }
    }
    // The references to the dropped children held here go only when the local lists do, at return,
    // when m_children is already settled.
    m_children.swap(kept);
    markForLayout();
}

KRUIComponent* KRUIComponent::getChild(int index) const {
    return index >= 0 && index < getNumChildren() ? m_children[index].get() : nullptr;
}

int KRUIComponent::findChild(const KRUIComponent* c) const {
    for (long long i = 0; i < m_children.size(); ++i) {
        if (m_children[i] == c) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A component counts as its own ancestor, which moveInputOffSubtree relies on when the hidden
// component itself holds the input. Null gives false.
bool KRUIComponent::isAncestorOf(const KRUIComponent* c) const {
    for (const KRUIComponent* at = c; at; at = at->getParent()) {
        if (at == this) {
            return true;
        }
    }
    return false;
}

// Null empties the component; otherwise only the first child is replaced and any further children
// stay.
void KRUIComponent::setMainComponent(KRUIComponent* c) {
    if (!c) {
        removeAllChildren();
    } else if (getNumChildren() > 0) {
        setChild(c, 0);
    } else {
        addChild(c, -1);
    }
}

// Goes down one level at a time, taking the first visible child in list order that contains the
// point, and never turns back to try a sibling. The result is the deepest component reached, or
// null with posInFound equal to pos when no child is hit; the starting component is never
// returned.
KRUIComponent* KRUIComponent::pickChildComponent(const KRVec2i& pos, KRVec2i& posInFound, bool) const {
    posInFound = pos;
    const KRUIComponent* found = nullptr;
    for (const KRUIComponent* at = this; at;) {
        const KRUIComponent* next = nullptr;
        for (int i = 0; i < at->getNumChildren() && !next; ++i) {
            const KRUIComponent* child = at->getChild(i);
            if (child && child->isVisible() && contains(*child, posInFound)) {
                next = child;
            }
        }
        if (next) {
            // Positions are relative to the parent, so the point must be shifted before the next
            // level is tested: (18,17) becomes (8,7) in a child at (10,10), then (3,2) in a
            // grandchild at (5,5).
            posInFound -= next->getPosition();
            found = next;
        }
        at = next;
    }
    return const_cast<KRUIComponent*>(found);
}

bool KRUIComponent::canBeDrawnInWindow3D() const {
    // One refusal anywhere below is enough; a component without children can be drawn.
    for (const KRCountedPtr<KRUIComponent>& child : m_children) {
        if (child && !child->canBeDrawnInWindow3D()) {
            return false;
        }
    }
    return true;
}

// ---- Flags ------------------------------------------------------------------------

void KRUIComponent::setFlag(int flag, bool on) { m_flags = on ? m_flags | flag : m_flags & ~flag; }

void KRUIComponent::setFlagOnAllChildren_Rec(int flag, bool set, bool onlyChanges) {
    for (KRCountedPtr<KRUIComponent>& child : m_children) {
        // With onlyChanges, a child that already agrees is skipped together with its subtree,
        // which presumes that its descendants agree too, as they do for inherited flags.
        if (!child || (onlyChanges && child->hasFlag(flag) == set)) {
            continue;
        }
        child->setFlag(flag, set);
        child->setFlagOnAllChildren_Rec(flag, set, onlyChanges);
    }
}

void KRUIComponent::setFlagOnAllParents(int flag, bool set, bool onlyChanges) {
    for (KRUIComponent* at = getParent(); at; at = at->getParent()) {
        // Climbing stops at the first parent that already agrees, on the same assumption about the
        // parents above it.
        if (onlyChanges && at->hasFlag(flag) == set) {
            return;
        }
        at->setFlag(flag, set);
    }
}

void KRUIComponent::setVisible(bool visible) {
    if (isVisible() == visible) {
        return;
    }
    // Set before the peer and the parent are told, so that their hooks read the new state from
    // isVisible.
    setFlag(kFlagVisible, visible);
    if (KRUIComponent_NO* peer = getNativeObject()) {
        peer->onVisibilityChanged(visible);
    }
    if (KRUIComponent* parent = getParent()) {
        parent->onChildVisibilityChanged(this);
    }
    invalidateKeySize(kKRKeySize_All);
    if (!visible) {
        moveInputOffSubtree();
    }
    KRAutoStartEndComponentTreeModif bracket;
    requestNativeObjectUpdate();
}

// A hidden component can take no input: the capture and the keyboard focus
// leave it and its descendants.
void KRUIComponent::moveInputOffSubtree() {
    KRUIComponent* holder = KRUIComponentsInternal::s_mouseCaptureComp.get();
    // Only a holder inside the hidden subtree loses the capture; one elsewhere keeps it.
    if (holder && isAncestorOf(holder)) {
        KRUIComponentsInternal::changeMouseCaptureComp(nullptr, true, KRCaptureMouseCaseEnum(2));
    }
    // Read after the capture has changed, so that a focus moved by that call is seen as it now
    // stands.
    KRUIComponent* focused = KRUIComponentsInternal::s_focusComp.get();
    if (focused && isAncestorOf(focused)) {
        focused->releaseFocus();
    }
}

// A single hidden ancestor is enough for false. Whether the topmost one is attached to the root is
// not asked, so a detached subtree can still answer true.
bool KRUIComponent::isReallyVisible() const {
    for (const KRUIComponent* at = this; at; at = at->getParent()) {
        if (!at->isVisible()) {
            return false;
        }
    }
    return true;
}

void KRUIComponent::setEnabled(bool enabled) {
    // Unlike setVisible there is no early return: the parent is told even when the state was
    // already the same.
    setFlag(kFlagEnabled, enabled);
    if (KRUIComponent* parent = getParent()) {
        parent->onChildEnabledChanged(this);
    }
}

// ---- Geometry ---------------------------------------------------------------------

void KRUIComponent::setPosition_internal(const KRVec2i& position, int mode) {
    if (position == m_position) {
        return;
    }
    m_position = position;
    onPositionChanged(position);
    if (KRUIComponent_NO* peer = getNativeObject()) {
        // Mode 1 only keeps the move from the peer; the hook above and the relative position
        // update below still take place.
        if (mode != 1) {
            peer->onPositionChanged();
        }
        // The platform window itself was moved: nothing inside it changes place.
        if (peer->isUsingSystemWindow()) {
            return;
        }
    }
    // Already pending means that this component or an ancestor has marked it. As the mark goes
    // down to all descendants, a parent that moves before its child is queued alone and the
    // child's move adds nothing.
    if (hasFlag(kFlagRelativePosPending)) {
        return;
    }
    setFlag(kFlagRelativePosPending, true);
    setFlagOnAllChildren_Rec(kFlagRelativePosPending, true, true);
    if (KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->addComponentToUpdateRelativePos(this);
    }
}

void KRUIComponent::setSize_internal(const KRPixSize& size, int mode) {
    // An unchanged size ends here, so setting the same size again queues no further layout.
    if (size == m_size) {
        return;
    }
    m_size = size;
    onSizeChanged(size);
    // Mode 1 spares only the peer; the layout is marked either way.
    if (mode != 1) {
        if (KRUIComponent_NO* peer = getNativeObject()) {
            peer->onSizeChanged();
        }
    }
    markForLayout();
}

// The options are made on first demand; without create the result may be null.
KRParentLayoutOption* KRUIComponent::getParentLayoutOptions(bool create) {
    if (create && !m_parentLayoutOptions) {
        m_parentLayoutOptions = new KRParentLayoutOption();
    }
    return m_parentLayoutOptions;
}

void KRUIComponent::setParentLayoutOptions(KRParentLayoutOption* options) {
    // The component owns its options and deletes the old ones, so setting the same pointer again
    // must stop here or it would keep freed memory. Null just drops them.
    if (options == m_parentLayoutOptions) {
        return;
    }
    delete m_parentLayoutOptions;
    m_parentLayoutOptions = options;
}

// ---- Listeners and descriptions ---------------------------------------------------

void KRUIComponent::addComponentListener(KRUIComponentListener* listener) {
    if (listener) {
        m_listeners.append(listener);
    }
}

void KRUIComponent::removeComponentListener(KRUIComponentListener* listener) { m_listeners.removeFirst(listener); }

// Called from the destructor, when the derived parts are already gone: listeners can use the
// pointer only as a plain KRUIComponent. The children are still in place at that point.
void KRUIComponent::fireComponentDeleted() {
    m_listeners.fire([this](KRUIComponentListener& listener) { listener.onComponentDeleted(this); });
}

KRStringC KRUIComponent::getLogDesc(const KRUIComponent* component) {
    if (!component) {
        return KRStringC("NULL");
    }
    // The address tells apart components that share a debug text.
    return component->getDebugString() + KRStringC::SPrintf("[%p]", static_cast<const void*>(component));
}

void KRUIComponent::markForLayout() {
    // The flag keeps a component from being queued twice: several changes before the flag is
    // cleared make one entry with the manager.
    if (hasFlag(kFlagLayoutPending)) {
        return;
    }
    setFlag(kFlagLayoutPending, true);
    if (KRUIComponentsMgr::s_mgr) {
        KRUIComponentsMgr::s_mgr->addComponentToLayout(this);
    }
}

void KRUIComponent::invalidateLayout() { markForLayout(); }
