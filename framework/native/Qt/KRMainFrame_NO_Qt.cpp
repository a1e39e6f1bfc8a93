#include "framework/native/Qt/KRMainFrame_NO.h"

#include "framework/app/KRAutoBackInEventLoop.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/native/Qt/myQMainWindow.h"
#include "framework/ui/layouts/KRMainFrame.h"

KR_TYPED_DEFINE_NAMED(KRMainFrame_NO, "KRMainFrame_NO_Qt", KRFrameBase_NO);

void KRMainFrame_NO::update() {
    auto* frame = dynamic_cast<KRMainFrame*>(getComponent());
    if (!frame || getQtWidget()) {
        return;
    }
    KRAutoBackInEventLoop deferral(0);
    const KRVec2i position = frame->getPosition();
    const KRPixSize size = frame->getSize();
    auto* window = new myQMainWindow();
    window->setMouseTracking(true);
    window->setAutoFillBackground(false);
    window->setAcceptDrops(true);
    setQtWidget(window);
    window->resize(size.width, size.height);
    window->move(position.x, position.y);
    if (const KRTextResource* title = frame->getTitle()) {
        window->setWindowTitle(krToQString(title->getText()));
    }
    applyMinimumSize();
    if (frame->isVisible()) {
        window->show();
    }
    frame->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}
