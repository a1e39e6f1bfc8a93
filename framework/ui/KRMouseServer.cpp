#include "framework/ui/KRMouseServer.h"

#include <QCursor>
#include <QGuiApplication>

bool KRMouseServer::isButtonPressed(KRModifierFlags) { return false; }

bool KRMouseServer::isButtonPressed(int) { return false; }

KRModifierFlags KRMouseServer::getCurrentButtonModifiers() { return 0; }

KRVec2i KRMouseServer::getCursorPos() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return KRVec2i();
    }
    const QPoint pos = QCursor::pos();
    return KRVec2i(pos.x(), pos.y());
}
