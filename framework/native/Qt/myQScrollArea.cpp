#include "framework/native/Qt/myQScrollArea.h"

#include "framework/native/Qt/KRScrollArea_NO.h"
#include "framework/ui/layouts/KRScrollArea.h"
#include "framework/ui/widgets/KRButton.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

myQScrollArea::myQScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    const int margin = KRScrollArea::margin();
    setViewportMargins(margin, margin, margin, margin);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation, true);
}

// The mark is drawn over the frame Qt paints, in the margin around the
// view, as the skinned buttons draw theirs.
bool myQScrollArea::event(QEvent* event) {
    const bool handled = QScrollArea::event(event);
    if (event->type() == QEvent::Paint && hasFocus()) {
        const KRColor4ub c = KRButton::kFocusMarkColor;
        QPainter painter(this);
        painter.setPen(QColor(c.r, c.g, c.b, c.a));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

void myQScrollArea::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    if (m_peer) {
        m_peer->onViewScrolled(verticalScrollBar()->value());
    }
}

// Handed to the bar here rather than left to Qt's propagation, which
// passes on only the wheel of the platform's own events; the window around
// never gets it.
void myQScrollAreaContent::wheelEvent(QWheelEvent* event) {
    event->ignore();
    if (getPeer()) {
        getPeer()->ProcessWheelEvent(event);
    }
    QWidget* viewport = parentWidget();
    auto* area = qobject_cast<QAbstractScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
    if (!event->isAccepted() && area) {
        QCoreApplication::sendEvent(area->verticalScrollBar(), event);
    }
    event->accept();
}
