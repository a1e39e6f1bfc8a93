#include "framework/native/Qt/KRPressRaiser.h"

#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRFloatingFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The floating frame whose window is window; null when none is.
KRFloatingFrame* floatingFrameOf(const QWidget* window) {
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    KRUIComponent* root = mgr ? mgr->getRootComponent() : nullptr;
    if (!root) {
        return nullptr;
    }
    for (int i = 0; i < root->getNumChildren(); ++i) {
        auto* frame = dynamic_cast<KRFloatingFrame*>(root->getChild(i));
        KRUIComponent_NO* peer = frame && frame->getHeldNativeObject() ? frame->getNativeObject() : nullptr;
        if (peer && peer->getQtWidget() == window) {
            return frame;
        }
    }
    return nullptr;
}

}  // namespace

void KRPressRaiser::ensureInstalled() {
    // Parented to the application, the filter goes with it.
    static QPointer<KRPressRaiser> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || installed) {
        return;
    }
    installed = new KRPressRaiser(application);
    application->installEventFilter(installed);
}

bool KRPressRaiser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) {
        return false;
    }
    if (KRFloatingFrame* frame = floatingFrameOf(static_cast<QWidget*>(watched)->window())) {
        frame->bringToFront(false);
    }
    return false;
}
