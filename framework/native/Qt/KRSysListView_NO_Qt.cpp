// The list view's peer on Qt: a flat QTreeWidget.

#include "framework/native/Qt/KRSysListView_NO.h"

#include "framework/core/KRStringW_Qt.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/widgets/KRSysListView.h"

#include <QApplication>
#include <QObject>
#include <QPalette>
#include <QStringList>
#include <QTreeWidget>

KR_TYPED_DEFINE_NAMED(KRSysListView_NO, "KRSysListView_NO_Qt", KRUIComponent_NO);

// Receives the list's presses, which the framework does not follow, and its
// destruction: a list deleted with its window (before the peer let it go)
// must not stay behind as the peer's widget.
class MyQTreeWidgetSlots_ListView : public QObject {
    Q_OBJECT

public:
    explicit MyQTreeWidgetSlots_ListView(KRSysListView_NO* peer) : m_peer(peer) {}

public slots:
    void itemPressed(QTreeWidgetItem*, int) {}
    void destroyedSlot() {
        if (sender() != nullptr && sender() == static_cast<QObject*>(m_peer->getQtWidget())) {
            m_peer->onQWidgetDestroyed();
        }
    }

private:
    KRSysListView_NO* m_peer;
};

namespace {

QColor opaque(const KRColorParamBase& param) {
    const KRColor3ub c = param.getColor3ub();
    return QColor(c.r, c.g, c.b, 255);
}

}  // namespace

KRSysListView_NO::KRSysListView_NO(KRSysListView* listView)
    : KRUIComponent_NO(listView), m_slots(new MyQTreeWidgetSlots_ListView(this)) {}

KRSysListView_NO::KRSysListView_NO(const KRSysListView_NO& other) : KRTyped(other), KRUIComponent_NO(other) {}

KRSysListView_NO::~KRSysListView_NO() {
    delete m_slots;
    m_slots = nullptr;
}

KRSysListView* KRSysListView_NO::getListView() const { return dynamic_cast<KRSysListView*>(getComponent()); }

void KRSysListView_NO::update() {
    KRSysListView* view = getListView();
    if (QWidget* old = getQtWidget()) {
        old->hide();
    }
    if (!view) {
        destroyQtWidget(true);
        return;
    }
    if (!view->hasFlag(KRUIComponent::kFlagAttachedToRoot)) {
        destroyQtWidget(true);
        view->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
        return;
    }
    KRVec2i offset;
    QWidget* parent = findParentWidget(offset);
    destroyQtWidget(true);
    auto* list = new QTreeWidget(parent);
    setQtWidget(list);
    QObject::connect(list, SIGNAL(itemPressed(QTreeWidgetItem*, int)), m_slots,
                     SLOT(itemPressed(QTreeWidgetItem*, int)));
    QObject::connect(list, SIGNAL(destroyed()), m_slots, SLOT(destroyedSlot()));
    list->move(offset.x, offset.y);
    myResizeQtWidget(list, view->getSize().width, view->getSize().height);
    if (const KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr) {
        QPalette palette = QApplication::palette();
        if (style->backColorParam) {
            palette.setColor(QPalette::Base, opaque(*style->backColorParam));
        }
        if (style->textColors[0]) {
            palette.setColor(QPalette::Text, opaque(*style->textColors[0]));
        }
        list->setPalette(palette);
    }
    updateListViewContent();
    list->setVisible(view->isVisible());
    view->setFlag(KRUIComponent::kFlagPeerUpdatePending, false);
}

// Every line gets its row, also one without cells: setCellText addresses
// rows by line index, and a missing row would send later cells to the
// wrong line.
void KRSysListView_NO::updateListViewContent() {
    auto* list = qobject_cast<QTreeWidget*>(getQtWidget());
    const KRSysListView* view = getListView();
    const KRArray<KRSysListView::Column>& columns = view->getColumns();
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const KRSysListView::Column& column : columns) {
        titles.append(krToQString(column.title));
    }
    list->setHeaderLabels(titles);
    for (long long c = 0; c < columns.size(); ++c) {
        list->setColumnWidth(static_cast<int>(c), columns[c].width);
    }
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const KRSysListView::Line& line : view->getLines()) {
        auto* row = new QTreeWidgetItem(0);
        for (long long c = 0; c < line.cells.size(); ++c) {
            row->setText(static_cast<int>(c), krToQString(line.cells[c].text));
        }
        list->addTopLevelItem(row);
    }
}

void KRSysListView_NO::onCellTextChanged(int line, int column) {
    auto* list = qobject_cast<QTreeWidget*>(getQtWidget());
    const KRSysListView* view = getListView();
    QTreeWidgetItem* row = list ? list->topLevelItem(line) : nullptr;
    if (!row || !view || !view->hasCell(line, column)) {
        return;
    }
    KRStringW text;
    view->getCellText(text, line, column);
    row->setText(column, krToQString(text));
}

void KRSysListView_NO::onPositionChanged() { updateRelativePos(); }

void KRSysListView_NO::onSizeChanged() { KRUIComponent_NO::onSizeChanged(); }

#include "KRSysListView_NO_Qt.moc"
