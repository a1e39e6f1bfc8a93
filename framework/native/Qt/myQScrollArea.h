#pragma once

#include "framework/native/Qt/myQWidgetEvents.h"

#include <QScrollArea>
#include <QWidget>

class KRScrollArea_NO;

// The platform scroll area of a KRScrollArea: Qt's, with the view inset by
// the area's margin, where the focus mark is drawn while it has the
// keyboard, and mouse and wheel events kept from the window around it. It
// tells its peer (cleared when the peer lets it go) where its view
// scrolled to.
class myQScrollArea : public QScrollArea {
public:
    explicit myQScrollArea(QWidget* parent);

    void setPeer(KRScrollArea_NO* peer) { m_peer = peer; }

protected:
    bool event(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    KRScrollArea_NO* m_peer = nullptr;
};

// The scroll area's widget, where the content is drawn: a component widget
// whose buttons stop at the peer and whose wheel scrolls the area when the
// content did not take it.
class myQScrollAreaContent : public myQWidgetEvents<QWidget, false> {
public:
    myQScrollAreaContent() = default;

protected:
    void wheelEvent(QWheelEvent* event) override;
};
