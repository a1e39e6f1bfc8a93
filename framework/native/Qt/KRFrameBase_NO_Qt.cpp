#include "framework/native/Qt/KRFrameBase_NO.h"

#include <QWidget>

#include <algorithm>

KR_TYPED_DEFINE_NAMED(KRFrameBase_NO, "KRFrameBase_NO_Qt", KRUIComponent_NO);

KRPixSize KRFrameBase_NO::decorationSize(const KRPixSize& outer, const KRPixSize& client) {
    return KRPixSize(std::max(0, outer.width - client.width), std::max(0, outer.height - client.height));
}

void KRFrameBase_NO::onSetFrameSize(const KRPixSize& outer) {
    QWidget* widget = getQtWidget();
    if (!widget) {
        return;
    }
    const QSize frame = widget->frameSize();
    const KRPixSize extra =
        decorationSize(KRPixSize(frame.width(), frame.height()), KRPixSize(widget->width(), widget->height()));
    widget->resize(outer.width - extra.width, outer.height - extra.height);
}

KRPixSize KRFrameBase_NO::onGetFrameSize() const {
    QWidget* widget = getQtWidget();
    if (!widget) {
        return KRPixSize(-1, -1);
    }
    const QSize frame = widget->frameSize();
    return KRPixSize(frame.width(), frame.height());
}

void KRFrameBase_NO::onSetFramePosition(const KRVec2i& position) {
    if (QWidget* widget = getQtWidget()) {
        widget->move(position.x, position.y);
    }
}

KRVec2i KRFrameBase_NO::onGetFramePosition() const {
    QWidget* widget = getQtWidget();
    if (!widget) {
        return KRVec2i();
    }
    const QPoint corner = widget->frameGeometry().topLeft();
    return KRVec2i(corner.x(), corner.y());
}
