// The enum widget's peer on Qt: the combo box and its two-way selection.

#include "framework/native/Qt/KREnumParamWidget_NO.h"

#include "framework/core/KRStringW_Qt.h"
#include "framework/native/Qt/myQWidgetBase.h"
#include "framework/params/KREnumParam.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/widgets/KREnumParamWidget.h"

#include <QComboBox>
#include <QObject>
#include <QSignalBlocker>

KR_TYPED_DEFINE_NAMED(KREnumParamWidget_NO, "KREnumParamWidget_NO_Qt", KRUIComponent_NO);

// Receives the combo box's index changes for one peer.
class KREnumParamWidgetSlots : public QObject {
    Q_OBJECT

public:
    explicit KREnumParamWidgetSlots(KREnumParamWidget_NO* peer) : m_peer(peer) {}

public slots:
    void processCurrentIndexChanged(int index) { m_peer->onCurrentIndexChanged_FromQt(index); }

private:
    KREnumParamWidget_NO* m_peer;
};

namespace {

// The combo box: it never reacts to gaining or losing the focus, which the
// frame keeps.
class MyQComboBox : public QComboBox, public myQWidgetBase {
public:
    MyQComboBox() = default;
    ~MyQComboBox() override { notifyPeerOfDestruction(); }

protected:
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}
};

}  // namespace

KREnumParamWidget_NO::KREnumParamWidget_NO(KREnumParamWidget* widget)
    : KRUIComponent_NO(widget), m_slots(new KREnumParamWidgetSlots(this)) {}

KREnumParamWidget_NO::KREnumParamWidget_NO(const KREnumParamWidget_NO& other)
    : KRTyped(other), KRUIComponent_NO(other) {}

KREnumParamWidget_NO::~KREnumParamWidget_NO() {
    delete m_slots;
    m_slots = nullptr;
}

KREnumParamWidget* KREnumParamWidget_NO::getEnumWidget() const {
    return dynamic_cast<KREnumParamWidget*>(getComponent());
}

KREnumParam* KREnumParamWidget_NO::enumParam() const {
    KREnumParamWidget* widget = getEnumWidget();
    return widget ? widget->getEnumParam() : nullptr;
}

void KREnumParamWidget_NO::update() {
    KREnumParamWidget* widget = getEnumWidget();
    KREnumParam* param = enumParam();
    if (!param) {
        destroyQtWidget(true);
        return;
    }
    if (param->getWidgetStyle() != 0) {
        KRUIComponent_NO::update();
        return;
    }
    if (!widget->hasFlag(KRUIComponent::kFlagAttachedToRoot) || !widget->isReallyVisible()) {
        if (QWidget* old = getQtWidget()) {
            old->hide();
        }
        destroyQtWidget(true);
        widget->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
        return;
    }
    KRVec2i offset;
    QWidget* parent = findParentWidget(offset);
    auto* box = dynamic_cast<MyQComboBox*>(getQtWidget());
    const bool created = box == nullptr;
    {
        // A reused box is emptied and refilled without telling the
        // parameter: its selection stays and is what the box then shows.
        QSignalBlocker quiet(box);
        if (box) {
            box->clear();
        } else {
            destroyQtWidget(true);
            box = new MyQComboBox();
            box->setFocusPolicy(Qt::ClickFocus);
            setQtWidget(box);
        }
        if (box->parentWidget() != parent) {
            box->setParent(parent);
        }
        for (const KREnumParamItem& item : param->getItems()) {
            box->addItem(item.textRsc ? krToQString(item.textRsc->getText()) : QString());
        }
        box->setCurrentIndex(param->getSelectedItemIndex());
    }
    if (created) {
        QObject::connect(box, SIGNAL(currentIndexChanged(int)), m_slots, SLOT(processCurrentIndexChanged(int)));
    }
    box->setStyleSheet("QComboBox { background-color: #454550;  color : #EDEDED}");
    _onPosOrSizeChanged_EnumParam(true, true);
    box->setVisible(widget->isVisible());
    widget->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

bool KREnumParamWidget_NO::mustStopRecursivePainting() { return false; }

void KREnumParamWidget_NO::onPositionChanged() { _onPosOrSizeChanged_EnumParam(true, false); }

void KREnumParamWidget_NO::updateRelativePos() { _onPosOrSizeChanged_EnumParam(true, false); }

void KREnumParamWidget_NO::onSizeChanged() { _onPosOrSizeChanged_EnumParam(false, true); }

void KREnumParamWidget_NO::_onPosOrSizeChanged_EnumParam(bool pos, bool size) {
    KREnumParamWidget* widget = getEnumWidget();
    KREnumParam* param = enumParam();
    QWidget* box = getQtWidget();
    if (!param) {
        _onPosOrSizeChanged(pos, size);
        return;
    }
    if (!box) {
        return;
    }
    KRVec2i offset;
    findParentWidget(offset);
    int x = offset.x;
    int width = widget->getSize().width;
    if (const KRTextResource* label = param->getTextRsc()) {
        KRPixSize text;
        KRUIComponent::getTextRectSize(text, label->getText());
        const int w = text.width != 0 ? text.width + 5 : 0;
        x += w;
        width -= w;
    }
    myResizeQtWidget(box, width, widget->getSize().height);
    box->move(x, offset.y);
}

void KREnumParamWidget_NO::onCurrentIndexChanged_FromKR(int) {
    auto* box = dynamic_cast<QComboBox*>(getQtWidget());
    if (KREnumParam* param = enumParam(); box && param) {
        box->setCurrentIndex(param->getSelectedItemIndex());
    }
}

void KREnumParamWidget_NO::onCurrentIndexChanged_FromQt(int index) {
    if (KREnumParam* param = enumParam()) {
        param->setSelectedItem(index, nullptr);
    }
    KREnumParamWidget* widget = getEnumWidget();
    KRUIComponentsMgr* mgr = KRUIComponentsMgr::s_mgr;
    if (!widget || !mgr) {
        return;
    }
    if (KRUIComponent* top = mgr->findTopComponent(widget)) {
        top->requestFocus();
    }
}

#include "KREnumParamWidget_NO_Qt.moc"
