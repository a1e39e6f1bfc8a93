#include "myQDialog.h"

#include "KRAutoBackInEventLoop.h"

myQDialog::~myQDialog() {
    notifyPeerOfDestruction();
}

bool myQDialog::event(QEvent* event) {
    KRAutoBackInEventLoop deferral(0);
    return QDialog::event(event);
}
