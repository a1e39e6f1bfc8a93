/*
 * Owns the root of the component tree and carries out work that components put off. Updates of
 * native objects wait in a queue until the outermost modification bracket closes; layouts and
 * relative positions wait for backInEventLoop. The methods that add or remove frames change the
 * children of the root inside such a bracket. Both queues hold plain pointers, so a component
 * being deleted has to be taken out through signalComponentDeleted.
 */
#include "framework/ui/KRUIComponentsMgr.h"

#include "framework/app/KRAutoProtectFromDelete.h"
#include "framework/app/KRBackInEventLoopEvent.h"
#include "framework/core/KRClassType.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRNativePeerFactory.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIRootComponent.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

#include <QEvent>

KRUIComponentsMgr* KRUIComponentsMgr::s_mgr = nullptr;

namespace {

constexpr long long kUpdateQueueRoom = 100;
constexpr long long kRelativePosQueueRoom = 20;

// The top-window container lies in the program shell, above this layer.
bool isTopWindowContainer(KRUIComponent* component) {
    // False for null, which componentIsInFloatingFrame relies on.
    return KRUIComponentsInternal::isOfClass(component, "KRTopWindowContainer");
}

void eraseFirst(KRArray<KRUIComponent*>& queue, const KRUIComponent* component) {
    // Just the address is compared, so this also works for a component in the middle of its
    // destruction.
    for (long long i = 0; i < queue.size(); ++i) {
        if (queue[i] == component) {
            queue.erase(queue.begin() + i);
            return;
        }
    }
}

// An event without a platform event counts as not being a paint.
bool isPlatformPaintEvent(const KRBackInEventLoopEvent& event) {
    return event.getPlatformEvent() && event.getPlatformEvent()->type() == QEvent::Paint;
}

// Searches depth first, a component before its children and the children in order, so with
// duplicate ids the first one met wins. A component without an id cannot match, but its children
// are still searched. The starting component must not be null.
KRUIComponent* findById(KRUIComponent* at, const KRStringC& id) {
    const KRStringC* own = at->getComponentId();
    if (own && *own == id) {
        return at;
    }
    for (int i = 0; i < at->getNumChildren(); ++i) {
        if (KRUIComponent* found = findById(at->getChild(i), id)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

KRUIComponentsMgr::KRUIComponentsMgr()
    : m_nativeObject(KRNativePeerFactory::current().createComponentsMgrPeer(this)), m_root(new KRUIRootComponent()) {
    m_toUpdate.reserve(kUpdateQueueRoom);
    m_toUpdateRelativePos.reserve(kRelativePosQueueRoom);
    // The manager's own reference to the root, given back in the destructor.
    m_root->addRef();
    m_root->setComponentId(KRStringC("root"));
}

// The tree goes while this manager is still the current one, so the
// components' destructors find it and leave its queues.
KRUIComponentsMgr::~KRUIComponentsMgr() {
    KRUIRootComponent* root = m_root;
    // Cleared before the release: methods reached from the components' destructors then find no
    // root and return early, as endComponentTreeModif does after telling the native object.
    m_root = nullptr;
    root->releaseRef();
    m_mainFrame = nullptr;
    m_toUpdate.clear();
    m_toUpdateRelativePos.clear();
    // Deleted after the tree, because a bracket opened while components are destroyed still calls
    // it.
    delete m_nativeObject;
    // Another manager may have become the current one by now; its pointer is left alone.
    if (s_mgr == this) {
        s_mgr = nullptr;
    }
}

// ---- Bracket ------------------------------------------------------------------------

void KRUIComponentsMgr::startComponentTreeModif() {
    // Counts nested brackets. The native object is told of each level, not just the outermost.
    ++m_treeModifDepth;
    if (m_nativeObject) {
        m_nativeObject->onStartComponentTreeModif();
    }
}

void KRUIComponentsMgr::endComponentTreeModif() {
    --m_treeModifDepth;
    if (m_nativeObject) {
        m_nativeObject->onEndComponentTreeModif();
    }
    // Inner brackets stop here: with two open, the first end takes the depth from 2 to 1 and
    // returns, and the second reaches 0 and runs the updates.
    if (m_treeModifDepth != 0 || !m_root) {
        return;
    }
    m_ending = true;
    KRAutoProtectFromDelete holdRoot(m_root);
    // Marked by hand so that the root takes part in each pass, whether or not anything asked for
    // it.
    m_root->setFlag(KRUIComponent::kFlagPeerUpdatePending, true);
    m_root->updateNativeObjects_Rec();
    // By index, re-reading the queue: an update may queue more, and a
    // component deleted meanwhile has taken itself out.
    for (long long i = 0; i < m_toUpdate.size(); ++i) {
        KRUIComponent* component = m_toUpdate[i];
        KRAutoProtectFromDelete hold(component);
        KRUIComponent* parent = component->getParent();
        // The parent is still waiting for its own update, so the component is left to that one
        // instead of being updated ahead of it.
        if (parent && parent->hasFlag(KRUIComponent::kFlagPeerUpdatePending)) {
            continue;
        }
        // A repaint is asked for only when the update reports true.
        if (component->updateNativeObjects_Rec()) {
            component->askRepaint();
        }
    }
    // Emptied after the loop, since entries queued during the pass are handled by the same loop.
    m_toUpdate.clear();
    m_ending = false;
}

// Must be called before the component's memory goes; otherwise the loops over the queues would use
// a dangling pointer.
void KRUIComponentsMgr::signalComponentDeleted(KRUIComponent* component) {
    eraseFirst(m_toUpdate, component);
    eraseFirst(m_toUpdateRelativePos, component);
}

void KRUIComponentsMgr::addComponentToUpdate(KRUIComponent* component) {
    if (component) {
        // Appends without looking for an earlier entry; addComponentToUpdate_IfNotAlreadyAdded
        // pays for a scan of the queue to avoid a second one.
        m_toUpdate.push_back(component);
    }
}

void KRUIComponentsMgr::addComponentToUpdate_IfNotAlreadyAdded(KRUIComponent* component) {
    if (!component) {
        return;
    }
    for (KRUIComponent* queued : m_toUpdate) {
        if (queued == component) {
            return;
        }
    }
    m_toUpdate.push_back(component);
}

void KRUIComponentsMgr::addComponentToUpdateRelativePos(KRUIComponent* component) {
    if (component) {
        m_toUpdateRelativePos.push_back(component);
    }
}

// ---- Passes -----------------------------------------------------------------------

void KRUIComponentsMgr::validateAllLayouts(bool repaint) {
    if (!m_layoutPending || !m_root) {
        return;
    }
    // Cleared before the pass, so a layout requested while it runs stays pending for the next call
    // instead of being lost.
    m_layoutPending = false;
    m_root->callLayouting_Rec(repaint);
}

void KRUIComponentsMgr::backInEventLoop(KRBackInEventLoopEvent& event) {
    // Layouts come first so that the relative positions below are worked out from the new
    // geometry. During a paint event no repaint is passed on to the layout pass.
    validateAllLayouts(!isPlatformPaintEvent(event));
    // The size is read again at each step, so a component queued by one of these calls is handled
    // in the same pass.
    for (long long i = 0; i < m_toUpdateRelativePos.size(); ++i) {
        KRUIComponent* component = m_toUpdateRelativePos[i];
        KRAutoProtectFromDelete hold(component);
        component->callUpdateRelativePos_Rec();
    }
    m_toUpdateRelativePos.clear();
}

// ---- Frames -----------------------------------------------------------------------

KRFloatingFrame* KRUIComponentsMgr::addInFloatingFrame(KRUIComponent* c, bool onTopOfMainFrame, bool fit) {
    if (!c || !m_root) {
        return nullptr;
    }
    KRAutoStartEndComponentTreeModif bracket;
    KRFloatingFrame* frame = new KRFloatingFrame();
    // The content goes in before fit, which has to have something to fit to. The frame joins the
    // root last, when it is fully set up.
    frame->setMainComponent(c);
    if (fit) {
        frame->fit();
    }
    frame->setFramePosition(KRVec2i(0, 0));
    if (onTopOfMainFrame) {
        frame->setOnTopOfMainFrame();
    }
    m_root->addChild(frame, -1);
    return frame;
}

KRFrame* KRUIComponentsMgr::addInPopUpWindow(KRUIComponent* c) {
    if (!m_root) {
        return nullptr;
    }
    KRAutoStartEndComponentTreeModif bracket;
    KRFloatingFrame* frame = new KRFloatingFrame();
    // Set before the frame joins the tree. Unlike addInFloatingFrame, this method neither fits nor
    // positions the frame.
    frame->setPopUpMode(2);
    frame->addChild(c, -1);
    m_root->addChild(frame, -1);
    return frame;
}

void KRUIComponentsMgr::removeFrame(KRUIComponent* frame) {
    if (!frame || !m_root) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    m_root->removeChild(frame);
}

void KRUIComponentsMgr::removeAllFrames() {
    if (!m_root) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    m_root->removeAllChildren();
}

bool KRUIComponentsMgr::removeComponent(KRUIComponent* c) {
    KRUIComponent* parent = c ? c->getParent() : nullptr;
    if (!parent) {
        return false;
    }
    // A frame or container is not left behind empty: the removal climbs to it instead. For a
    // component alone in a top-window container inside a floating frame, the calls go from
    // component to container to frame, and the frame is removed from its parent. With two children
    // in the container, just the component goes.
    if (dynamic_cast<KRFloatingFrame*>(parent) || (isTopWindowContainer(parent) && parent->getNumChildren() == 1)) {
        return removeComponent(parent);
    }
    KRAutoStartEndComponentTreeModif bracket;
    return parent->removeChild(c);
}

KRUIComponent* KRUIComponentsMgr::findComponent(const KRStringC& id, KRUIComponent* start) {
    // Without a start the whole tree is searched.
    KRUIComponent* from = start ? start : m_root;
    return from ? findById(from, id) : nullptr;
}

KRUIComponent* KRUIComponentsMgr::findTopComponent(KRUIComponent* c) {
    // A component outside the tree has no top component, even if it has parents.
    if (!c || !c->hasFlag(KRUIComponent::kFlagAttachedToRoot)) {
        return nullptr;
    }
    KRUIComponent* at = c;
    // Stops at the direct child of the root. Given the root itself, the loop does not run and the
    // root is returned.
    while (at->getParent() && at->getParent() != m_root) {
        at = at->getParent();
    }
    return at;
}

KRFloatingFrame* KRUIComponentsMgr::componentIsInFloatingFrame(KRUIComponent* c) {
    // Looks no further than two levels: the parent, or the parent of a top-window container. A
    // component nested deeper in a floating frame gives null.
    KRUIComponent* parent = c ? c->getParent() : nullptr;
    if (KRFloatingFrame* frame = dynamic_cast<KRFloatingFrame*>(parent)) {
        return frame;
    }
    if (isTopWindowContainer(parent)) {
        return dynamic_cast<KRFloatingFrame*>(parent->getParent());
    }
    return nullptr;
}

// Just remembers the frame; adding it to the tree is a separate step.
void KRUIComponentsMgr::setMainFrame(KRFrame* frame) { m_mainFrame = frame; }

KRFrame* KRUIComponentsMgr::getMainFrame() const { return m_mainFrame.get(); }

KRUIComponent* KRUIComponentsMgr::getRootComponent() const { return m_root; }
