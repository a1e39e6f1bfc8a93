#pragma once

#include "framework/app/KRNativeObject.h"

#include "framework/ui/KRTabletEventData.h"

class KRFloatingFrame;
class KRKeyEvent;
class KRPaintDriver;
class KRPaintEvent;
class KRPixRect;
class KRUIComponent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class KRUIEvent;
class QCloseEvent;
class QEvent;
class QInputEvent;
class QKeyEvent;
class QMouseEvent;
class QMoveEvent;
class QPaintEvent;
class QResizeEvent;
class QTabletEvent;
class QWheelEvent;
class QWidget;

// The native peer of a UI component: the only code that talks to the
// platform (Qt) for it. It owns at most one platform widget and decides its
// kind: none (the component is drawn in an ancestor's window) or a window of
// its own (floating frames and components placed directly under the root),
// kept above the window of its nearest ancestor that has one. It keeps the
// widget in step with the component (position, size, visibility, enabled
// state, window flags and attributes, focus, stacking) and turns the
// component's repaint requests into Qt repaints. Peers are made through
// KRNativePeerFactory, so a test can put a recording peer in their place.
//
// Every operation that works on the widget does nothing (or answers false,
// -1) while the peer holds none. Widgets are let go with their back pointer
// cleared first and deleted with Qt's deferred deletion.
class KRUIComponent_NO : public KRNativeObject {
    KR_TYPED_DECLARE();

    // Without owner and widget.
    KRUIComponent_NO() = default;
    // Bound to the component (its owner), without widget yet.
    explicit KRUIComponent_NO(KRUIComponent* component);
    // The same owner, and no widget: a widget has one peer, which deletes
    // it (two peers holding it would both delete it).
    KRUIComponent_NO(const KRUIComponent_NO& other);
    KRUIComponent_NO& operator=(const KRUIComponent_NO&) = delete;
    // Lets the widget go (Qt deletes it later).
    ~KRUIComponent_NO() override;

    // Builds, re-parents or drops the widget as the component's place in the
    // tree and its frame settings ask, places, sizes and shows it, and
    // clears the component's peer-update-pending flag (0x400).
    virtual void update();
    // True while the peer holds a widget of its own.
    virtual bool isUsingSystemWindow();
    // True while it holds a widget that has a parent widget.
    virtual bool isUsingChildWindow();
    // The parent's paint recursion stops at this component: as
    // isUsingSystemWindow().
    virtual bool mustStopRecursivePainting();
    // The component asks a peer update (the argument is not used).
    virtual void onComponentReparented(KRUIComponent* oldParent);
    // As updateRelativePos().
    virtual void onPositionChanged();
    // Resizes the widget to the component's size when it differs.
    virtual void onSizeChanged();
    // Places the widget at the component's position inside the window of its
    // nearest ancestor with a widget (in screen coordinates for a window).
    virtual void updateRelativePos();
    virtual void onVisibilityChanged(bool visible);
    virtual void onEnabledChanged(bool enabled);
    // Stacking is set by update(): nothing.
    virtual void onTopMostChanged(bool topMost);
    // A frame's window shows the frame's title.
    virtual void onTitleChanged();
    // Repaint requests: immediate or scheduled, of the whole component or of
    // a rectangle of it (component coordinates, right and bottom exclusive),
    // in its own widget or in the widget of its nearest ancestor with one.
    // False when no widget is found.
    virtual bool onPaintImmediatly();
    virtual bool onAskRepaint();
    virtual bool onPartialRepaintImmediatly(const KRPixRect& rect);
    virtual bool onAskPartialRepaint(const KRPixRect& rect);
    // The widget is being destroyed by Qt: forget it (no deletion). True.
    virtual bool onQWidgetDestroyed();
    // Lets the widget go (back pointer cleared): deleted later or at once.
    virtual void destroyQtWidget(bool later);

    // Keyboard focus of the widget (nothing, or false, without one).
    virtual bool hasFocus();
    virtual void requestFocus();
    virtual void releaseFocus();

    // With `pos` moves the widget as updateRelativePos, with `size` resizes
    // it when it differs from the component's size.
    void _onPosOrSizeChanged(bool pos, bool size);
    void raise();
    void activateWindow();
    // Runs a dialog widget modally and answers its result; -1 for any other
    // widget or none.
    int onExec();
    // The widget's window flags (-1 without widget); whether any of the bits
    // is set; whether the attribute is set.
    int getQtWindowFlags() const;
    bool getQtWindowFlag(int bits) const;
    bool getQtWindowAttribute(int attribute) const;
    void krSetQtWindowFlags(int flags);
    void krSetQtWindowFlag(int bits, bool on);
    void krSetQtWindowAttribute(int attribute, bool on);
    // The widget's window-state bits (minimised, maximised, full screen,
    // active); 0 (and nothing) without widget.
    int getWindowState() const;
    void setWindowState(int state);
    // Makes the window of the nearest ancestor with one the widget's parent.
    void setParentWinFromParentComponent();

    // ---- Platform events of the widget, from its Qt subclass -------------
    // Mouse events go to the deepest visible child under the point (or to
    // the component holding the mouse capture), in its coordinates, stamped
    // with the application time. Buttons, double clicks, moves and keys pass
    // through the advanced events dispatch; wheel, enter, leave, paint,
    // close, move and resize events go to the component directly. Each
    // answers whether the framework consumed the event where it says so.
    bool ProcessPressEvent(QMouseEvent* event);
    bool ProcessReleaseEvent(QMouseEvent* event);
    bool ProcessDoubleClickEvent(QMouseEvent* event);
    // kind 0 press, 1 release, 2 double click; without `advanced` the event
    // goes to the target's button signalling directly.
    bool _ProcessMouseButtonEvent(QMouseEvent* qtMouse, QTabletEvent* qtTablet, int kind, KRMouseEvent& event,
                                  bool advanced);
    // Fills the caller's event; enter and leave are made from the moves.
    void ProcessMouseMoveEvent(QMouseEvent* qtEvent, KRMouseEvent& event);
    // Keeps the pen data for the mouse event Qt makes of the ignored event.
    void ProcessTabletEvent(QTabletEvent* qtEvent);
    void ProcessWheelEvent(QWheelEvent* qtEvent);
    bool ProcessKeyPressEvent(QKeyEvent* qtEvent);
    bool ProcessKeyReleaseEvent(QKeyEvent* qtEvent);
    bool _ProcessKeyEvent(QKeyEvent* qtEvent, bool press);
    // Paints the component tree from this component with a Qt paint driver.
    void ProcessPaintEvent(QPaintEvent* qtEvent);
    // The rectangle (0, 0) to (width, height) of a paint device; the empty
    // rectangle when a side is 0 or less.
    static KRPixRect deviceRect(int width, int height);
    // The framework event of a Qt paint of the device: the dirty rectangle
    // (right and bottom exclusive), flagged when it is not the whole device,
    // stamped with the application time.
    static void initPaintEvent(KRPaintEvent& paint, const QPaintEvent& qtEvent, const KRPixRect& device);
    // The paint recursion from the component, with the paint as the event
    // being dispatched.
    static void paintComponentTree(KRUIComponent& component, KRPaintDriver& driver, KRPaintEvent& paint);
    // A frame decides: the Qt event is ignored while the close stays handled.
    void ProcessCloseEvent(QCloseEvent* qtEvent);
    void ProcessMoveEvent(QMoveEvent* qtEvent);
    void ProcessResizeEvent(QResizeEvent* qtEvent);
    // Nothing: enter and leave come from the moves, the rest is Qt's.
    void ProcessFocusInEvent(QEvent*) {}
    void ProcessFocusOutEvent(QEvent*) {}
    void ProcessEnterEvent(QEvent*) {}
    void ProcessLeaveEvent(QEvent*) {}
    void ProcessContextMenuEvent(QEvent*) {}
    void ProcessActionEvent(QEvent*) {}
    void ProcessHideEvent(QEvent*) {}
    // A tool window about to be mapped stays out of task bars.
    void ProcessShowEvent(QEvent* event);
    // Tab or Shift+Tab in a frame's window: the frame moves the focus over
    // its controls; false leaves it to Qt.
    bool ProcessFocusNextPrev(bool next);
    // A frame's window that became active came to the front.
    void ProcessWindowActivateEvent();
    // The target of a mouse event at (x, y) of the widget; fills the
    // event's stamp, position, source and modifiers.
    KRUIComponent* _initMouseEvent(KRMouseEvent& event, QInputEvent* qtEvent, int x, int y);
    // Qt's keyboard modifiers and, for a mouse event its pressed buttons,
    // else the application's, as framework modifier flags.
    static void _initUIEvent(KRUIEvent& event, QInputEvent* qtEvent);
    static int __getKeyboardModifiers(int qtModifiers);

    // Pen data of a tablet event waiting for the mouse event Qt makes of it.
    static bool s_nextDownOrUp_IsFromTablet;
    static KRTabletEventData s_nextDownOrUp_TabletData;
    static bool s_nextMove_IsFromTablet;
    static KRTabletEventData s_nextMove_TabletData;
    // A pen's double click comes with a stray release and press: 0 idle, 1 a
    // tablet double click was seen, 2 the release after it was swallowed.
    static long long s_fixTabletDblClick_lastDblClick_Time;
    static KRVec2i s_fixTabletDblClick_lastDblClick_Pos;
    static int s_fixTabletDblClick_lastIsDblClick_Status;

    QWidget* getQtWidget() const { return m_widget; }
    // Holds the widget, pointing its back pointer here when it carries one;
    // the previous widget's back pointer is cleared (it is not deleted).
    void setQtWidget(QWidget* widget);
    // Only stores the pointer.
    void setQtWidget_(QWidget* widget) { m_widget = widget; }
    // The component served; null without owner.
    KRUIComponent* getComponent() const;
    // The widget of the nearest ancestor of the component whose peer holds
    // one, and the component's offset in it; null (offset 0, 0) when none
    // does or there is no component.
    QWidget* findParentWidget(KRVec2i& offset) const;
    // The component when the peer holds a widget, else its nearest ancestor
    // whose peer holds one; null when none does.
    KRUIComponent* findThisOrFirstParentComponentWithWindow() const;

    // The Qt window flags of a floating frame's window: from its style bits
    // (0x04 custom frame, with 0x02 or as a pop-up also frameless; else 0x20
    // tool window, a pop-up frameless, 0x08 no minimise and 0x10 no maximise
    // button) and the stays-on-top hint of a top-most frame.
    static int windowFlagsOfFloatingFrame(const KRFloatingFrame& frame);
    // Sets or clears the bits in a window-flags value.
    static void setQtWindowFlag(int& flags, int bits, bool on);
    static void myResizeQtWidget(QWidget* widget, int width, int height);

    // Drags from outside the program, from the widget's drag and drop
    // events. Each does nothing when the component is no drop target; the
    // target's answer decides whether the platform event is accepted. A
    // drag over a child widget that accepts drops and belongs to a drop
    // target is answered by that target.
    void ProcessDragEnterEvent(QDragEnterEvent* event);
    void ProcessDragMoveEvent(QDragMoveEvent* event);
    void ProcessDragLeaveEvent(QDragLeaveEvent* event);
    void ProcessDropEvent(QDropEvent* event);
    // Refills the dropped-file list with the local files among the dragged
    // URLs (a "/C:..." path loses its first slash); callSite (0 enter, 1
    // move, 2 drop) changes nothing.
    static void fillCurrentDropInfo(const QMimeData* mimeData, int callSite);
    // Depth first among the component's descendants: the one whose peer
    // holds the widget; null when none does.
    static KRUIComponent* findKRChildFromQWidget_Rec(KRUIComponent* component, QWidget* widget);

private:
    // True when the tablet double-click filter swallows the event.
    static bool swallowedByTabletFilter(int kind, const KRMouseEvent& event);
    void sendEnterLeave(KRUIComponent* target, long long stamp);
    bool emulateButtonWithKey(QKeyEvent* qtEvent, bool press);
    bool _onRepaintInternal(bool immediate);
    bool _onPartialRepaintInternal(const KRPixRect& rect, bool immediate);
    // Drops the widget and clears the pending flag.
    void dropWidget(KRUIComponent* component);
    void createWidget(bool modal);
    void applyParentAndFlags(QWidget* parent, int flags);
    void showAsComponent();

protected:
    // The widget placed, sized, shown, enabled and focused as the component
    // is: the peer's own widget, or one a peer puts around it (a scroll
    // area around the widget it scrolls).
    virtual QWidget* getPlacedWidget() const { return m_widget; }
    // Deletes the widget later or at once.
    static void disposeWidget(QWidget* widget, bool later);
    // A frame's window gets the frame's minimum size as the window
    // manager's hint.
    void applyMinimumSize();
    void resizeWithMinimumSize(int width, int height);

private:
    QWidget* m_widget = nullptr;
};
