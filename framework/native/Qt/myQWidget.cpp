#include "myQWidget.h"

#include "KRAutoBackInEventLoop.h"

myQWidget::~myQWidget() {
    notifyPeerOfDestruction();
}

bool myQWidget::event(QEvent* event) {
    KRAutoBackInEventLoop deferral(0);
    return QWidget::event(event);
}
