#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/ui/KRUIComponentListener.h"

class KRBackInEventLoopEvent;
class KRFloatingFrame;
class KRFrame;
class KRUIComponent;
class KRUIComponentsMgr_NO;
class KRUIRootComponent;

// The owner of the desktop program's component tree (the singleton s_mgr):
// the root component, whose children are the frames, and the main frame.
//
// It runs the tree-modification bracket: while one or more levels are open,
// peer updates are only recorded, and when the outermost level closes every
// pending update runs in one pass. It also keeps the layout-pending flag and
// the queue of components whose place in their system window changed, and
// runs the layout and relative-position passes when the program is back in
// its event loop.
//
// The queues hold plain pointers; a component's destructor takes itself out
// (signalComponentDeleted). Main thread only.
class KRUIComponentsMgr : public virtual KRUIComponentListener {
public:
    // The manager of the program; set by the framework's start-up (tests set
    // their own). The destructor clears it when it names this manager.
    static KRUIComponentsMgr* s_mgr;

    // Makes the peer and the root (id "root").
    KRUIComponentsMgr();
    KRUIComponentsMgr(const KRUIComponentsMgr&) = delete;
    KRUIComponentsMgr& operator=(const KRUIComponentsMgr&) = delete;
    // Releases the root (deleting the tree when nothing else holds it), the
    // main frame and the peer.
    ~KRUIComponentsMgr() override;

    void onComponentDeleted(KRUIComponent*) override {}
    // Opens one bracket level.
    virtual void startComponentTreeModif();
    // Closes one; closing the outermost runs the pending peer updates.
    virtual void endComponentTreeModif();
    virtual bool isInTreeModif() const { return m_treeModifDepth > 0; }
    // Takes the component's first entry out of both queues.
    virtual void signalComponentDeleted(KRUIComponent* component);

    // True while the outermost bracket's closing work runs (no
    // back-in-event-loop work is delivered then).
    bool isEndingTreeModif() const { return m_ending; }
    // Queues a peer update (callers test the component's pending flag).
    void addComponentToUpdate(KRUIComponent* component);
    void addComponentToUpdate_IfNotAlreadyAdded(KRUIComponent* component);
    // Raises the layout-pending flag (the component carries its own mark).
    void addComponentToLayout(KRUIComponent*) { m_layoutPending = true; }
    // Queues a relative-position update (callers test the component's flag).
    void addComponentToUpdateRelativePos(KRUIComponent* component);
    bool isLayoutPending() const { return m_layoutPending; }
    // Lays out everything marked, when the layout-pending flag is set.
    void validateAllLayouts(bool repaint);
    // Lays out everything marked (asking repaints unless the event that was
    // handled is a platform paint event), then pushes the queued relative
    // positions.
    void backInEventLoop(KRBackInEventLoopEvent& event);

    // A new floating frame under the root holding c (fitted with fit, kept
    // above the main frame with onTopOfMainFrame); null for null c.
    KRFloatingFrame* addInFloatingFrame(KRUIComponent* c, bool onTopOfMainFrame, bool fit);
    // A new floating frame in pop-up mode 2 under the root holding c.
    KRFrame* addInPopUpWindow(KRUIComponent* c);
    void removeFrame(KRUIComponent* frame);
    void removeAllFrames();
    // Takes c out of its parent; the only content of a floating frame takes
    // the frame with it (recursively). False when c has no parent.
    bool removeComponent(KRUIComponent* c);
    // Depth first from start (null: the root), start included: the first
    // component whose id equals id. Components without an id are never found.
    KRUIComponent* findComponent(const KRStringC& id, KRUIComponent* start);
    // The frame that holds c (the child of the root above it); null when c
    // is null or not attached to the root.
    KRUIComponent* findTopComponent(KRUIComponent* c);
    // The floating frame c is the content of; null when none.
    KRFloatingFrame* componentIsInFloatingFrame(KRUIComponent* c);
    void setMainFrame(KRFrame* frame);
    KRFrame* getMainFrame() const;
    KRUIComponent* getRootComponent() const;
    KRUIComponentsMgr_NO* getNativeObject() const { return m_nativeObject; }

private:
    KRUIComponentsMgr_NO* m_nativeObject = nullptr;
    int m_treeModifDepth = 0;
    bool m_ending = false;
    KRArray<KRUIComponent*> m_toUpdate;
    KRUIRootComponent* m_root = nullptr;
    KRCountedPtr<KRFrame> m_mainFrame;
    bool m_layoutPending = true;
    KRArray<KRUIComponent*> m_toUpdateRelativePos;
};
