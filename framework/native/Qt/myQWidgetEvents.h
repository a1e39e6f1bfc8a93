#pragma once

#include "framework/app/KRAutoBackInEventLoop.h"
#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/native/Qt/myQWidgetBase.h"
#include "framework/ui/KRMouseEvent.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

// The event handlers every component widget shares: each hands the Qt event
// to the peer (when the widget still has one), then to the Qt base's own
// handler. A key reaches the base only when the peer did not accept it;
// with `kButtonsToBase` false, mouse buttons and tablet events stop at the
// peer (main windows). Every Qt event runs inside a back-in-event-loop
// deferral of level 0, so that the framework's deferred work runs once the
// outermost platform event of a nesting is finished.
template <class QtBase, bool kButtonsToBase = true>
class myQWidgetEvents : public QtBase, public myQWidgetBase {
public:
    myQWidgetEvents() = default;
    // For Qt bases built with arguments (an OpenGL widget's format, parent
    // and share widget).
    template <class... Args>
    explicit myQWidgetEvents(Args&&... args) : QtBase(std::forward<Args>(args)...) {}
    ~myQWidgetEvents() override { notifyPeerOfDestruction(); }

protected:
    bool event(QEvent* event) override {
        KRAutoBackInEventLoop deferral(0);
        if (event->type() == QEvent::WindowActivate && getPeer()) {
            getPeer()->ProcessWindowActivateEvent();
        }
        return QtBase::event(event);
    }

    // Tab reaches every control of a frame's window, the skinned ones drawn
    // in it too: the frame keeps the chain (a text's Tab comes here too,
    // through its parents, unless the text takes Tab itself).
    bool focusNextPrevChild(bool next) override {
        if (this->isWindow() && getPeer() && getPeer()->ProcessFocusNextPrev(next)) {
            return true;
        }
        return QtBase::focusNextPrevChild(next);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessPressEvent(event);
        }
        if (kButtonsToBase) {
            QtBase::mousePressEvent(event);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessReleaseEvent(event);
        }
        if (kButtonsToBase) {
            QtBase::mouseReleaseEvent(event);
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessDoubleClickEvent(event);
        }
        if (kButtonsToBase) {
            QtBase::mouseDoubleClickEvent(event);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (getPeer()) {
            KRMouseEvent move;
            getPeer()->ProcessMouseMoveEvent(event, move);
        }
        QtBase::mouseMoveEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessWheelEvent(event);
        }
        QtBase::wheelEvent(event);
    }
    void tabletEvent(QTabletEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessTabletEvent(event);
        }
        if (kButtonsToBase) {
            QtBase::tabletEvent(event);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        KRUIComponent_NO* peer = getPeer();
        if (peer) {
            peer->ProcessKeyPressEvent(event);
        }
        if (!peer || !event->isAccepted()) {
            QtBase::keyPressEvent(event);
        }
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        KRUIComponent_NO* peer = getPeer();
        if (peer) {
            peer->ProcessKeyReleaseEvent(event);
        }
        if (!peer || !event->isAccepted()) {
            QtBase::keyReleaseEvent(event);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessFocusInEvent(event);
        }
        QtBase::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessFocusOutEvent(event);
        }
        QtBase::focusOutEvent(event);
    }
    void enterEvent(QEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessEnterEvent(event);
        }
        QtBase::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessLeaveEvent(event);
        }
        QtBase::leaveEvent(event);
    }
    void actionEvent(QActionEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessActionEvent(event);
        }
        QtBase::actionEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessHideEvent(event);
        }
        QtBase::hideEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessShowEvent(event);
        }
        QtBase::showEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessContextMenuEvent(event);
        }
        QtBase::contextMenuEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessPaintEvent(event);
        }
        QtBase::paintEvent(event);
    }
    void moveEvent(QMoveEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessMoveEvent(event);
        }
        QtBase::moveEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessResizeEvent(event);
        }
        QtBase::resizeEvent(event);
    }
    // The base's handler would accept (a dialog's would also reject) a close
    // the framework kept the window open through: it runs only when the
    // peer leaves the close to the platform.
    void closeEvent(QCloseEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessCloseEvent(event);
            if (!event->isAccepted()) {
                return;
            }
        }
        QtBase::closeEvent(event);
    }
    // Drags and drops go to the peer alone: it decides (through the drop
    // target the component is) whether the drag is accepted, and a Qt base
    // would only refuse it again.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessDragEnterEvent(event);
        }
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessDragMoveEvent(event);
        }
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessDragLeaveEvent(event);
        }
    }
    void dropEvent(QDropEvent* event) override {
        if (getPeer()) {
            getPeer()->ProcessDropEvent(event);
        }
    }
};
