#pragma once

#include "framework/app/KRNativeObjectContainer.h"
#include "framework/app/KRPixRect.h"
#include "framework/app/KRPixSize.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRVec2i.h"
#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/params/KRListenerArray.h"
#include "framework/ui/KRUIComponentListener.h"

#include <cstdint>

class KRBuildUIFromRoomLayoutEvent;
class KRDoDockEvent;
class KRFont;
class KRKeyEvent;
class KRMouseEvent;
class KRMouseWheelEvent;
class KRMovingDockEvent;
class KRMovingDockedCompOutsideEvent;
class KRPaintDriver;
class KRPaintEvent;
class KRParentLayoutOption;
class KRStartMoveDockedCompEvent;
struct KRStartUIAnimOptions;
class KRStoreRoomLayoutEvent;
class KRUIAnimEndedEvent;
class KRUIAnimKeyFrameEvent;
class KRUIAnimStartedEvent;
class QFont;

// The kinds of key size: 0 minimum, 1 maximum, 2 preferred; 3 stands for all
// three in the invalidation calls.
enum KRKeySizeTypesEnum : int {
    kKRKeySize_Minimum = 0,
    kKRKeySize_Maximum = 1,
    kKRKeySize_Preferred = 2,
    kKRKeySize_All = 3,
};

// The reason given with a mouse capture or its release, handed on unchanged
// to the capture change (automatic capture uses 0, its release 2).
enum KRCaptureMouseCaseEnum : int {};

// The node of the desktop program's user-interface tree. Every frame,
// layout, widget, top window and the root itself is a component (deriving
// virtually from it). A component has a parent (a plain pointer) and ordered
// children (counted: the children list owns them; the child at index 0 is the
// main component), a position inside its parent and a size in pixels, three
// key sizes that drive layout, a flags word, listeners told of its deletion,
// and it owns one native peer that carries its platform window or widget,
// made the first time it is asked for.
//
// Changes that the platform must follow are deferred: the component marks
// itself (layout pending, relative position pending, peer update pending) and
// the components manager brings layouts, positions and peers up to date when
// the program is back in its event loop or when the outermost
// tree-modification bracket closes. Setting a value equal to the stored one
// (position, size, visibility) does nothing.
//
// Re-entrance is expected: hooks, listeners and peers may change the tree
// while an operation runs. The tree walks hold the child they visit alive and
// read the child list again after each call out, so such a change never
// touches freed memory.
//
// Main (platform event) thread only.
class KRUIComponent : public virtual KRTyped, public virtual KRCounted, public virtual KRNativeObjectContainer {
    KR_TYPED_DECLARE();

    // ---- Flags word ----
    static constexpr int kFlagVisible = 0x1;
    static constexpr int kFlagEnabled = 0x2;
    // The parent's layout neither places nor sizes it.
    static constexpr int kFlagFree = 0x4;
    static constexpr int kFlagUseChildWindow = 0x8;
    static constexpr int kFlagMustEraseBackground = 0x10;
    static constexpr int kFlagAutoMouseCapture = 0x20;
    static constexpr int kFlagContentLocked = 0x40;
    static constexpr int kFlagPeerUpdatePending = 0x400;
    static constexpr int kFlagLayoutPending = 0x800;
    static constexpr int kFlagRelativePosPending = 0x1000;
    static constexpr int kFlagAttachedToRoot = 0x2000;
    static constexpr int kFlagAnimationRunning = 0x4000;
    static constexpr int kFlagCaptureByPress = 0x8000;
    static constexpr int kFlagInWindow3D = 0x10000;
    static constexpr int kDefaultFlags = kFlagVisible | kFlagEnabled | kFlagAutoMouseCapture;

    // Detached, visible, enabled, auto capture on, zero position and size,
    // key sizes unset, no peer, no listeners.
    KRUIComponent() = default;
    // A copy of the component's own state: no parent, no children, no
    // listeners, no peer, no animation (the running one stays the
    // original's); layout options copied, not shared.
    KRUIComponent(const KRUIComponent& other);
    KRUIComponent& operator=(const KRUIComponent&) = delete;
    // Ends a running animation, tells the manager and the listeners, deletes the layout options and the
    // peer, then lets the children go.
    ~KRUIComponent() override;

    // ---- Tree (virtual operations in slot order) ----

    virtual KRUIComponent* getParent() const { return m_parent; }
    // Stores the parent, takes the attached-to-root and in-3D-window flags
    // from it (spread over the subtree) and tells the peer. Nothing when p is
    // already the parent.
    virtual void setParent(KRUIComponent* p);
    // The component's id; null for a component that has none.
    virtual const KRStringC* getComponentId() const { return nullptr; }
    // Inserts c before index (-1 appends), taking it from its former parent.
    virtual void addChild(KRUIComponent* c, int index);
    // Puts c in place of the child at index (a valid index other than c's
    // own). A c already listed here is taken out first; the child that stood
    // at index is the one replaced, wherever that move put it.
    virtual void setChild(KRUIComponent* c, int index);
    virtual bool removeChild(KRUIComponent* c);
    virtual void removeChild(int index);
    // Detaches every child; the key sizes stay as they were.
    virtual void removeAllChildren();
    virtual int getNumChildren() const { return static_cast<int>(m_children.size()); }
    // Null outside 0 .. count - 1.
    virtual KRUIComponent* getChild(int index) const;

    // ---- Key sizes and layout (KRUIComponentLayout.cpp) ----

    // The first child that is not free fills the component; every further
    // child that is not free gets position and size (0, 0).
    virtual void layout();
    // Sizes the component from its preferred size (minimum for an unbounded
    // dimension, 1 when that is unbounded too).
    virtual void fit();
    virtual void onPositionChanged(const KRVec2i&) {}
    // Stores the size, tells the peer unless mode is 1 (the size came from
    // the platform window) and marks the component for layout.
    virtual void setSize_internal(const KRPixSize& size, int mode);
    virtual void onSizeChanged(const KRPixSize&) {}
    virtual void invalidateKeySize(KRKeySizeTypesEnum kind);
    virtual void invalidateKeySize(KRKeySizeTypesEnum kind, int dimension);
    // The hook that computes a key size; dimensions is 1 (width), 2 (height)
    // or 3 (both); false when nothing was computed.
    virtual bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions);
    virtual void onChildVisibilityChanged(KRUIComponent* child);
    virtual void onChildEnabledChanged(KRUIComponent*) {}
    // Dimension -1 means both.
    virtual void onChildKeySizeChanged(KRUIComponent* child, KRKeySizeTypesEnum kind, int dimension);
    virtual void onChildKeySizeInvalidated(KRUIComponent* child, KRKeySizeTypesEnum kind, int dimension);

    // ---- Docking and room layouts ----

    // The component tree's side of a drag (KRUIComponentDocking.cpp). A
    // parent that does not answer the start refuses to let its child go; a
    // move nobody handles climbs to the root.
    virtual void onStartMoveDockedComp(KRStartMoveDockedCompEvent&) {}
    // Lets the drag's ghost go when it is a child of this component.
    virtual void onMovingDockedCompOutside(KRMovingDockedCompOutsideEvent& event);
    virtual void onMovingDockComp(KRMovingDockEvent&) {}
    // When the moving component and the ghost are both children here, the
    // moving component takes the ghost's place and size; the ghost goes.
    virtual void onDoDockComp(KRDoDockEvent& event);
    // True unless some child answers false.
    virtual bool canBeDrawnInWindow3D() const;
    virtual void onBuildFromRoomLayout(KRBuildUIFromRoomLayoutEvent&) {}
    virtual void onStoreRoomLayout(KRStoreRoomLayoutEvent&) {}

    // ---- Focus and mouse capture (KRUIComponentNativePeer.cpp) ----

    // Gives the keyboard focus to the peer and records the component as the
    // focused one; false without a peer.
    virtual bool requestFocus();
    // Takes the focus from the peer and forgets the focused component
    // (whichever it was).
    virtual void releaseFocus();
    virtual bool hasFocus();
    // A control the keyboard reaches with Tab (a button, a text): false for
    // every other component.
    virtual bool takesKeyboardFocus() const { return false; }
    // False when this component already holds the capture.
    virtual bool captureMouse(KRCaptureMouseCaseEnum reason);
    // With onlyIfCapturing, nothing unless this component holds the capture.
    virtual void releaseMouseCapture(bool onlyIfCapturing, KRCaptureMouseCaseEnum reason);
    virtual bool isCapturingMouse();
    virtual bool setUseChildWindow(bool use);
    // Always false (the flag is not reported here).
    virtual bool getUseChildWindow() const { return false; }

    // ---- Painting (KRUIComponentPaint.cpp) ----

    virtual void paintImmediatly();
    // paintImmediatly on each component of the subtree whose peer has its
    // own system window.
    virtual void paintImmediatlyRec();
    // Asks the peer for a repaint; paints at once while a script is replayed
    // or the program is paused.
    virtual void askRepaint();
    // Asks the peer to repaint a rectangle (component coordinates); while a
    // script is replayed the whole component is also painted at once.
    virtual void askPartialRepaint(const KRPixRect& rect);
    virtual void onAnimationKeyFrameEvent(KRUIAnimKeyFrameEvent&) { askRepaint(); }
    virtual void onAnimationStarted(KRUIAnimStartedEvent&) {}
    virtual void onAnimationEnded(KRUIAnimEndedEvent&) {}
    // Moving a component by drag (KRUIComponentDocking.cpp). The start
    // answers whether a drag began: not while another runs, nor when the
    // parent refuses and no copy of the widget may go instead (allowCopy).
    // Each move offers the component to the target under the mouse and its
    // ancestors, or floats it in a frame of its own, which follows the
    // mouse; the end docks it where the last target took it, or leaves it
    // floating.
    virtual bool startMoveComp(KRMouseEvent& event, bool allowCopy);
    virtual void doMoveComp(KRMouseEvent& event);
    virtual void endMoveComp();
    virtual void onPaint(KRPaintDriver&, KRPaintEvent&) {}
    virtual void onAfterPaintChildren(KRPaintDriver&) {}

    // ---- Input (empty here) ----

    virtual void onMouseEvent(KRMouseEvent&) {}
    virtual void onMouseMoveEvent(KRMouseEvent&) {}
    virtual void onMouseButtonEvent(KRMouseEvent&) {}
    virtual void onMouseWheelEvent(KRMouseWheelEvent&) {}
    virtual void onKeyEvent(KRKeyEvent&) {}
    virtual void onMouseCaptureGained() {}
    virtual void onMouseCaptureLost() {}

    // ---- Input entries (KRUIComponentInput.cpp) ----
    //
    // The native peers and the advanced events manager hand every event to
    // one of these. They record it for the developer tools, apply the rules
    // that hold for every component (the current pop-up first, automatic
    // mouse capture, Ctrl+Alt hot-key assignment and moves, the key-handler
    // chain, the end of a main frame's move or resize) and only then call the
    // component's handler. A handler may delete the component: the entries
    // hold it and skip what follows on a component that is gone.

    // Buttons, clicks and drag starts and ends.
    void signalMouseButtonEvent(KRMouseEvent& event);
    // Moves and drags; a running move gets them instead of the handler.
    void signalMouseMoveEvent(KRMouseEvent& event);
    // Enter and leave.
    void signalMouseEvent(KRMouseEvent& event);
    void signalMouseWheelEvent(KRMouseWheelEvent& event);
    // The hot-key assignment under way takes the key; otherwise the
    // component, then the application's key handlers, then the hot keys,
    // until one consumes it.
    void signalKeyEvent(KRKeyEvent& event);
    // Automatic capture (taken at a press, released at the release of the
    // component that took it), then the entry of the event's type.
    void signalMouseEvent_Dispatch(KRMouseEvent& event);
    // The peer's window moved (the position is not used: it is already
    // there).
    void signalChangePosition(const KRVec2i& position);
    // The peer's window was resized.
    void signalChangeSize(const KRPixSize& size);
    // True while a component is being moved by drag.
    static bool isInMovingContext();

    // The peer, made through KRNativePeerFactory on first use (and updated at
    // once when an update is pending outside a bracket).
    KRUIComponent_NO* getNativeObject() override;

    // ---- Tree helpers ----

    // Index of the first child equal to c, -1 when none.
    int findChild(const KRUIComponent* c) const;
    bool hasChild(const KRUIComponent* c) const { return findChild(c) >= 0; }
    // True when this component is c or one of its ancestors; false for null.
    bool isAncestorOf(const KRUIComponent* c) const;
    // Null removes every child; otherwise c becomes the child at index 0
    // (replacing the one there, or appended to an empty list).
    void setMainComponent(KRUIComponent* c);
    KRUIComponent* getMainComponent() const { return getChild(0); }
    // The first visible child (children in order, descending into it) whose
    // rectangle holds pos (right and bottom edges excluded), down to the
    // deepest; null when no child of this component holds it. posInFound:
    // the point in the found component's coordinates. The bool has no effect.
    KRUIComponent* pickChildComponent(const KRVec2i& pos, KRVec2i& posInFound, bool = false) const;

    // ---- Flags ----

    int getFlags() const { return m_flags; }
    bool hasFlag(int flag) const { return (m_flags & flag) != 0; }
    void setFlag(int flag, bool on);
    // For each child in order: with onlyChanges, a child whose bit already
    // has the wanted state is skipped with its subtree; otherwise the bit is
    // set and its children visited the same way.
    void setFlagOnAllChildren_Rec(int flag, bool set, bool onlyChanges);
    // The same walk over the ancestors, from the parent up (with onlyChanges
    // it stops at the first ancestor already in the wanted state).
    void setFlagOnAllParents(int flag, bool set, bool onlyChanges);
    // Also moves the mouse capture and the keyboard focus off a subtree that
    // is hidden.
    void setVisible(bool visible);
    bool isVisible() const { return hasFlag(kFlagVisible); }
    // This component and every ancestor are visible.
    bool isReallyVisible() const;
    // Sets the flag (even when unchanged) and tells the parent.
    void setEnabled(bool enabled);
    bool isEnabled() const { return hasFlag(kFlagEnabled); }
    void setContentLocked(bool locked) { setFlag(kFlagContentLocked, locked); }
    bool isContentLocked() const { return hasFlag(kFlagContentLocked); }
    void setIsFree(bool isFree) { setFlag(kFlagFree, isFree); }
    bool isFree() const { return hasFlag(kFlagFree); }

    // ---- Geometry ----

    const KRVec2i& getPosition() const { return m_position; }
    const KRPixSize& getSize() const { return m_size; }
    void setPosition(const KRVec2i& position) { setPosition_internal(position, 0); }
    // Stores the position, tells the peer unless mode is 1 (the position came
    // from the platform window) and, unless the peer has its own system
    // window, marks the subtree for a relative-position update.
    void setPosition_internal(const KRVec2i& position, int mode);
    void setSize(const KRPixSize& size) { setSize_internal(size, 0); }
    void setParentSizeRatio(float ratio) { m_parentSizeRatio = ratio; }
    float getParentSizeRatio() const { return m_parentSizeRatio; }
    KRParentLayoutOption* getParentLayoutOptions() const { return m_parentLayoutOptions; }
    // With create and no options yet, makes default ones.
    KRParentLayoutOption* getParentLayoutOptions(bool create);
    // Takes ownership of options; the ones held before are deleted.
    void setParentLayoutOptions(KRParentLayoutOption* options);

    // ---- Key sizes (KRUIComponentLayout.cpp) ----

    // The key size, computed and cached when not valid. A hidden component
    // answers 0 for every dimension that is not fixed.
    const KRPixSize& getKeySize(KRKeySizeTypesEnum kind);
    int getKeySize(KRKeySizeTypesEnum kind, int dimension);
    // Stores the key size (with scale, positive values are multiplied by the
    // UI scaling factor and rounded); with fix it is no longer computed or
    // invalidated. The parent is told of each dimension that changed.
    void setKeySize(KRKeySizeTypesEnum kind, const KRPixSize& size, bool fix, bool scale);
    void setKeySize(KRKeySizeTypesEnum kind, int dimension, int value, bool fix, bool scale);
    bool isKeySizeValid(KRKeySizeTypesEnum kind, int dimension) const;
    // The key size as stored, valid or not (for computeKeySize overrides
    // that answer with what was set).
    const KRPixSize& getStoredKeySize(KRKeySizeTypesEnum kind) const { return m_keySizes[kind]; }
    bool isKeySizeFixed(KRKeySizeTypesEnum kind, int dimension) const;
    // Marks the component for layout.
    void invalidateLayout();
    // The layout pass over the subtree: a component marked for layout is laid
    // out, a pending relative position is pushed to the peer (with repaint,
    // a repaint is asked after each), then the children.
    void callLayouting_Rec(bool repaint);
    // Pushes the pending relative positions of the subtree to the peers.
    void callUpdateRelativePos_Rec();
    // One line of text, no wrapping: the size of its bounding rectangle in
    // the default font, a framework font, a platform font, or the paint
    // driver's font (the default one when the driver has none).
    static void getTextRectSize(KRPixSize& out, const KRStringW& text);
    static void getTextRectSize(KRPixSize& out, const KRStringW& text, const KRFont& font);
    static void getTextRectSize(KRPixSize& out, const KRStringW& text, const QFont& font);
    static void getTextRectSize(KRPixSize& out, const KRStringW& text, KRPaintDriver& driver);

    // ---- Painting (KRUIComponentPaint.cpp) ----

    // Paints this component and every descendant that lives in the same
    // system window, each with the driver moved into the child's rectangle,
    // clipped to it, and the dirty rectangle moved into the child's
    // coordinates and cut to its rectangle.
    void callComponentPaint_Rec(KRPaintDriver& driver, KRPaintEvent& event);

    // ---- Native peer (KRUIComponentNativePeer.cpp) ----

    // Marks this component and its subtree as waiting for a peer update;
    // queues it with the manager when a bracket is open.
    void requestNativeObjectUpdate();
    // Runs this component's pending peer update now, when no bracket is open.
    bool updateNOIfNeeded();
    // Runs the pending updates of the subtree (not while a bracket is open;
    // a component that is not pending is not descended into); true when one
    // ran.
    bool updateNativeObjects_Rec();
    // The nearest component (this one with includeThis) whose peer has its
    // own system window; null at the top. With offset: this component's
    // position inside the one found.
    KRUIComponent* findFirstParentComponentWithSystemWindow(bool includeThis);
    KRUIComponent* findFirstParentComponentWithSystemWindow(KRVec2i& offset, bool includeThis);
    // This component's position in ancestor's coordinates; false (out then
    // the position in the topmost component's parent space) when ancestor is
    // not an ancestor.
    bool computeRelativePos(KRVec2i& out, const KRUIComponent* ancestor) const;
    // The window flags (Qt::WindowFlags bits) and attributes of the
    // component's own platform window, through the peer: nothing, -1 or
    // false while it has none.
    void setQtWindowFlags(int flags);
    void setQtWindowFlag(int bits, bool on);
    void setQtWindowAttribute(int attribute, bool on);
    int getQtWindowFlags();
    bool getQtWindowFlag(int bits);
    bool getQtWindowAttribute(int attribute);

    // ---- Animation (KRUIComponentAnimation.cpp) ----

    // Starts the component's one animation: a repeating timer that sends it
    // key frames (onAnimationKeyFrameEvent) every interval until the
    // duration is over. False, changing nothing, while one runs.
    bool startAnimation(KRStartUIAnimOptions& options);
    // Stops and removes the running animation; false when none runs.
    bool endAnimation();
    // The current time and ratio of the running animation started under
    // that name (byte-wise equal); false, leaving the record alone, when
    // there is none.
    bool getCurrentAnimTimeInfo(const KRStringC& name, KRUIAnimKeyFrameEvent& record) const;

    // ---- Listeners and descriptions ----

    // Appends the listener (null ignored; a listener may be added twice).
    void addComponentListener(KRUIComponentListener* listener);
    // Removes its first entry (only emptied while the listeners are told).
    void removeComponentListener(KRUIComponentListener* listener);
    // Tells every listener present when it began (onComponentDeleted).
    void fireComponentDeleted();
    const KRListenerArray<KRUIComponentListener>& getComponentListeners() const { return m_listeners; }
    void setDebugString(const KRStringC& text) { m_debugString = text; }
    const KRStringC& getDebugString() const { return m_debugString; }
    // The debug text followed by the address as "[%p]"; "NULL" for null.
    static KRStringC getLogDesc(const KRUIComponent* component);

private:
    void markForLayout();
    bool offerToPopUp(KRMouseEvent& event, bool isButton);
    void endMove();
    void moveInputOffSubtree();
    void runPendingUpdate();
    void tellParentKeySizeChanged(KRKeySizeTypesEnum kind, int dimension);
    bool storeComputedDimension(KRKeySizeTypesEnum kind, int dimension, int value);
    void detachChildAt(int index);

    KRUIComponent* m_parent = nullptr;
    KRParentLayoutOption* m_parentLayoutOptions = nullptr;
    KRArray<KRCountedPtr<KRUIComponent>> m_children;
    KRStringC m_debugString;
    int m_flags = kDefaultFlags;
    KRVec2i m_position;
    KRPixSize m_size;
    KRPixSize m_keySizes[3] = {KRPixSize(-1, -1), KRPixSize(-1, -1), KRPixSize(0, 0)};
    std::uint16_t m_keySizeState = 0;
    float m_parentSizeRatio = -1.0f;
    KRListenerArray<KRUIComponentListener> m_listeners;
};
