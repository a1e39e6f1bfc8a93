// The desktop build's application peer over Qt's application object.
#if LOFTAN_DESKTOP

#include "KRApplication_NO.h"

#include "KRApplication.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

int g_argc = 1;
char g_programName[] = "loftanview";
char* g_argv[] = {g_programName, nullptr};

}  // namespace

void KRApplication_NO::afterNew() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    const KRApplication* app = KRApplication::s_app;
    // Never deleted: see the class comment.
    if (app != nullptr && app->getBackgroundMode()) {
        new QCoreApplication(g_argc, g_argv);
    } else {
        new QApplication(g_argc, g_argv);
    }
}

int KRApplication_NO::doEventLoop() {
    if (QCoreApplication::instance() == nullptr) {
        return -1;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Norvale"));
    QCoreApplication::setApplicationName(QStringLiteral("loftanview"));
    return QCoreApplication::exec();
}

void KRApplication_NO::exit(int code) { QCoreApplication::exit(code); }

bool KRApplication_NO::hasGuiApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

KRModifierFlags KRApplication_NO::getKeyboardModifiers() const {
    if (!hasGuiApplication()) {
        return 0;
    }
    const Qt::KeyboardModifiers held = QApplication::queryKeyboardModifiers();
    KRModifierFlags flags = 0;
    flags |= held.testFlag(Qt::ShiftModifier) ? 1 : 0;
    flags |= held.testFlag(Qt::AltModifier) ? 2 : 0;
    flags |= held.testFlag(Qt::ControlModifier) ? 4 : 0;
    flags |= held.testFlag(Qt::MetaModifier) ? 8 : 0;
    return flags;
}

KRModifierFlags KRApplication_NO::getMouseButtons() const {
    if (!hasGuiApplication()) {
        return 0;
    }
    const Qt::MouseButtons held = QApplication::mouseButtons();
    KRModifierFlags flags = 0;
    flags |= held.testFlag(Qt::LeftButton) ? 0x100 : 0;
    flags |= held.testFlag(Qt::MiddleButton) ? 0x200 : 0;
    flags |= held.testFlag(Qt::RightButton) ? 0x400 : 0;
    return flags;
}

#endif
