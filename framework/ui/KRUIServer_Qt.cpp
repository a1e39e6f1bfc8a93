// The mouse cursor stack over the platform's override cursors.
#include "framework/ui/KRUIServer.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRResourceServer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringW_Qt.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>

namespace {

int s_cursorCount = 0;

// The cursor operations act only for a GUI application reached through the
// application's peer.
bool hasCursorPlatform() {
    if (KRApplication::s_app == nullptr || KRApplication::s_app->getNativeObject2() == nullptr) {
        return false;
    }
    return KRApplication_NO::hasGuiApplication();
}

// Made on first use and kept to the end of the process: the platform may
// still hold its image while an override cursor shows it.
const QCursor& crossCursor() {
    static const QCursor* cross = [] {
        const KRStringW path =
            KRDiskServer::concatPathAndFileName(KRResourceServer::m_imagesFolder, KRStringC("cursor_cross.png"));
        const QPixmap image(krToQString(path));
        return new QCursor(image, image.width() / 2, image.height() / 2);
    }();
    return *cross;
}

Qt::CursorShape platformShape(int shape) {
    const bool known = shape >= KRUIServer::s_mouseCursorId_ARROW && shape <= KRUIServer::s_mouseCursorId_CLOSED_HAND;
    return known ? static_cast<Qt::CursorShape>(shape) : Qt::ArrowCursor;
}

QCursor cursorFor(int shape) {
    return shape == KRUIServer::s_mouseCursorId_CROSS ? crossCursor() : QCursor(platformShape(shape));
}

}  // namespace

void KRUIServer::pushMouseCursor(int shape) {
    if (!hasCursorPlatform()) {
        return;
    }
    ++s_cursorCount;
    QApplication::setOverrideCursor(QCursor(platformShape(shape)));
}

void KRUIServer::popMouseCursor() {
    if (!hasCursorPlatform()) {
        return;
    }
    --s_cursorCount;
    QApplication::restoreOverrideCursor();
}

int KRUIServer::getMouseCursor() {
    if (!hasCursorPlatform()) {
        return 0;
    }
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor == nullptr) {
        return 0;
    }
    // Only the cross is drawn from an image.
    return cursor->shape() == Qt::BitmapCursor ? s_mouseCursorId_CROSS : static_cast<int>(cursor->shape());
}

int KRUIServer::getMouseCursorStackSize() { return s_cursorCount; }

void KRUIServer::changeMouseCursor(int shape, bool pushWhenEmpty) {
    if (!hasCursorPlatform()) {
        return;
    }
    if (s_cursorCount == 0 && pushWhenEmpty) {
        QApplication::setOverrideCursor(cursorFor(shape));
        return;
    }
    QApplication::changeOverrideCursor(cursorFor(shape));
}
