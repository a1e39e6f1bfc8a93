/*
 * Runs a Qt tree whose rows stand for the model items of a KRTreeView, and passes its input to the
 * component's peer. Mouse buttons and moves go to the peer first and to Qt only if not consumed;
 * keys go to Qt's handler first. The last mouse or drag position decides which drop actions are
 * offered. A drop moves the rows and their model items in step, so that both trees keep the same
 * order, and then reports the moved items to the view.
 */
#include "framework/native/Qt/MyQTreeWidget.h"

#include "framework/app/KRAutoBackInEventLoop.h"
#include "framework/native/Qt/KRTreeView_NO.h"
#include "framework/native/Qt/MyQTreeWidgetItem.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/widgets/KRTreeView.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

bool MyQTreeWidget::s_keyUsedByQTree = false;

namespace {

// Halves go upward.
int nearestInt(qreal value) { return static_cast<int>(std::floor(value + 0.5)); }

using DropPlace = MyQTreeWidget::DropPlace;

// Where the moved items go, computed once they are out of the trees.
struct Insertion {
    // Null for a place among the top-level rows; modelParent is then the view's rootItem.
    QTreeWidgetItem* parent = nullptr;
    KRTreeViewItem* modelParent = nullptr;
    int index = 0;
};

// A drop on an item appends after its last child. Beside an item it takes the target's position,
// plus one when below: for a target at index 2, Above gives 2 and Below gives 3.
Insertion insertionPoint(QTreeWidget& tree, QTreeWidgetItem* target, DropPlace where, KRTreeView& view) {
    Insertion at;
    if (where == DropPlace::OnItem) {
        at.parent = target;
        at.index = target->childCount();
        at.modelParent = MyQTreeWidgetItem::modelItemOf(target);
        return at;
    }
    at.parent = target->parent();
    const int position = at.parent ? at.parent->indexOfChild(target) : tree.indexOfTopLevelItem(target);
    at.index = (position < 0 ? 0 : position) + (where == DropPlace::Below ? 1 : 0);
    at.modelParent = at.parent ? MyQTreeWidgetItem::modelItemOf(at.parent) : &view.rootItem;
    return at;
}

// The model parent a drop on (or beside) the target would use; null when
// the model item it needs is gone (the model changed since the last
// rebuild), and the drop must then move nothing.
KRTreeViewItem* modelParentFor(QTreeWidgetItem* target, DropPlace where, KRTreeView& view) {
    KRTreeViewItem* targetItem = MyQTreeWidgetItem::modelItemOf(target);
    if (!targetItem) {
        return nullptr;
    }
    if (where == DropPlace::OnItem) {
        return targetItem;
    }
    return target->parent() ? MyQTreeWidgetItem::modelItemOf(target->parent()) : &view.rootItem;
}

// True when an item moved is the target or one of its ancestors: the
// platform refuses such a drop while dragging, and the move would put a
// subtree inside itself.
bool targetInsideMoved(QTreeWidgetItem* target, const QList<QTreeWidgetItem*>& moved) {
    for (QTreeWidgetItem* at = target; at; at = at->parent()) {
        if (moved.contains(at)) {
            return true;
        }
    }
    return false;
}

// Both calls detach the row without deleting it, so the caller must insert it again or it is
// leaked.
void takeOut(QTreeWidget& tree, QTreeWidgetItem* item) {
    if (QTreeWidgetItem* parent = item->parent()) {
        parent->removeChild(item);
    } else {
        tree.takeTopLevelItem(tree.indexOfTopLevelItem(item));
    }
}

// Only the link to the parent is cut. The item keeps its own children, so a whole subtree moves
// with it.
void detachModelItem(KRTreeViewItem* item) {
    if (item->parent) {
        KRArray<KRTreeViewItem*>& siblings = item->parent->children;
        for (long long i = 0; i < siblings.size(); ++i) {
            if (siblings[i] == item) {
                siblings.erase(siblings.begin() + i);
                break;
            }
        }
    }
    item->parent = nullptr;
}

}  // namespace

MyQTreeWidget::MyQTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

MyQTreeWidget::~MyQTreeWidget() {
    // Runs before the Qt base classes are torn down, so the peer hears of the loss while the tree
    // widget below still exists.
    if (KRUIComponent_NO* owner = peer()) {
        owner->onQWidgetDestroyed();
    }
}

KRUIComponent_NO* MyQTreeWidget::peer() const { return m_treeView ? m_treeView->getNativeObject() : nullptr; }

bool MyQTreeWidget::event(QEvent* event) {
    // Lives until Qt has handled the whole event, so the back-in-event-loop work waits for that.
    KRAutoBackInEventLoop deferral(0);
    return QTreeWidget::event(event);
}

// The kind is 0 for a press, 1 for a release and 2 for a double click. True means the peer
// consumed the event and Qt must not see it; without a peer the answer is false and Qt handles the
// button alone.
bool MyQTreeWidget::forwardButton(QMouseEvent* event, int kind) {
    KRUIComponent_NO* owner = peer();
    if (!owner) {
        return false;
    }
    KRMouseEvent mouse;
    owner->_ProcessMouseButtonEvent(event, nullptr, kind, mouse, true);
    return mouse.isConsumed();
}

void MyQTreeWidget::mousePressEvent(QMouseEvent* event) {
    if (!forwardButton(event, 0)) {
        QTreeWidget::mousePressEvent(event);
    }
}

void MyQTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!forwardButton(event, 1)) {
        QTreeWidget::mouseReleaseEvent(event);
    }
}

void MyQTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!forwardButton(event, 2)) {
        QTreeWidget::mouseDoubleClickEvent(event);
    }
}

void MyQTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    // Kept for supportedDropActions, which gets no event to read a position from. A coordinate of
    // 12.5 is stored as 13.
    m_lastPosX = nearestInt(event->localPos().x());
    m_lastPosY = nearestInt(event->localPos().y());
    KRMouseEvent move;
    if (KRUIComponent_NO* owner = peer()) {
        owner->ProcessMouseMoveEvent(event, move);
    }
    if (!move.isConsumed()) {
        QTreeWidget::mouseMoveEvent(event);
    }
}

void MyQTreeWidget::keyPressEvent(QKeyEvent* event) {
    // Cleared first, so that a true value after Qt's handler was set while this key was being
    // handled. The flag is static and shared by all trees, so it says nothing about earlier keys.
    s_keyUsedByQTree = false;
    QTreeWidget::keyPressEvent(event);
    KRUIComponent_NO* owner = peer();
    if (!s_keyUsedByQTree && owner) {
        owner->ProcessKeyPressEvent(event);
    }
}

void MyQTreeWidget::keyReleaseEvent(QKeyEvent* event) {
    s_keyUsedByQTree = false;
    QWidget::keyReleaseEvent(event);
    KRUIComponent_NO* owner = peer();
    if (!s_keyUsedByQTree && owner) {
        owner->ProcessKeyReleaseEvent(event);
    }
}

void MyQTreeWidget::enterEvent(QEvent* event) {
    if (KRUIComponent_NO* owner = peer()) {
        owner->ProcessEnterEvent(event);
    }
    QWidget::enterEvent(event);
}

void MyQTreeWidget::leaveEvent(QEvent* event) {
    if (KRUIComponent_NO* owner = peer()) {
        owner->ProcessLeaveEvent(event);
    }
    QWidget::leaveEvent(event);
}

void MyQTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
    m_dragOver = true;
    QAbstractItemView::dragEnterEvent(event);
}

void MyQTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    // Stored before the base class handles the move, since the tree's model may ask
    // supportedDropActions for this position while acceptance is decided.
    m_lastPosX = nearestInt(event->posF().x());
    m_lastPosY = nearestInt(event->posF().y());
    QTreeView::dragMoveEvent(event);
}

void MyQTreeWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dragOver = false;
    QAbstractItemView::dragLeaveEvent(event);
}

void MyQTreeWidget::startDrag(Qt::DropActions supportedActions) {
    // Set before the base call, which does not return until the drag is over.
    m_internalDrag = true;
    QAbstractItemView::startDrag(supportedActions);
}

MyQTreeWidget::DropPlace MyQTreeWidget::dropPlace() const {
    switch (dropIndicatorPosition()) {
        case OnItem:
            return DropPlace::OnItem;
        case AboveItem:
            return DropPlace::Above;
        case BelowItem:
            return DropPlace::Below;
        default:
            return DropPlace::OnViewport;
    }
}

Qt::DropActions MyQTreeWidget::supportedDropActions() const {
    // Over an empty place no action is offered.
    return indexAt(QPoint(m_lastPosX, m_lastPosY)).isValid() ? Qt::MoveAction : Qt::IgnoreAction;
}

void MyQTreeWidget::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    if (m_internalDrag && m_treeView) {
        m_treeView->QtBugDetected_removingRowDuringInternalDragAndDrop(nullptr);
    }
    // The view's own bookkeeping of the rows must run, or it keeps rows that
    // are gone.
    QTreeWidget::rowsAboutToBeRemoved(parent, start, end);
}

void MyQTreeWidget::dropEvent(QDropEvent* event) {
    m_dragOver = false;
    // Cleared before any row moves: taking rows out below triggers rowsAboutToBeRemoved, which
    // would otherwise report each one to the view as removed during a drag.
    m_internalDrag = false;
    const QPoint at(nearestInt(event->posF().x()), nearestInt(event->posF().y()));
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) {
        event->ignore();
        return;
    }
    KRTreeView* view = m_treeView;
    if (!view) {
        return;
    }
    QTreeWidgetItem* target = itemFromIndex(index);
    const DropPlace where = dropPlace();
    // Tested before anything moves, so that a refused drop leaves both trees untouched.
    if (where != DropPlace::OnViewport && !modelParentFor(target, where, *view)) {
        event->ignore();
        return;
    }
    // Taking rows out can change the selection, so the list is copied first.
    const QList<QTreeWidgetItem*> moved = selectedItems();
    if (targetInsideMoved(target, moved)) {
        event->ignore();
        return;
    }
    // Ignoring keeps the drag's source from deleting the dragged rows
    // afterwards: the move below is the only one.
    event->setDropAction(Qt::IgnoreAction);
    QTreeWidget::dropEvent(event);
    if (where == DropPlace::OnViewport) {
        return;
    }
    QList<QTreeWidgetItem*> movedAlone;
    for (QTreeWidgetItem* item : moved) {
        // A row whose parent moves too travels inside it: with a parent and its child selected,
        // only the parent is kept, and the child stays below it. A top-level row has a null
        // parent, which is not in the list, so it is kept.
        if (!moved.contains(item->parent())) {
            movedAlone.append(item);
        }
    }
    KRArray<KRTreeViewItem*> dropped;
    for (QTreeWidgetItem* item : movedAlone) {
        takeOut(*this, item);
        // A row whose model item is gone still moves, but is not reported to the view.
        if (KRTreeViewItem* modelItem = MyQTreeWidgetItem::modelItemOf(item)) {
            detachModelItem(modelItem);
            dropped.push_back(modelItem);
        }
    }
    // Must follow the removal, which can shift the target. With the target at index 3 and a moved
    // sibling at 1, the target is now at 2 and a drop below it inserts at 3; computed earlier, the
    // index would be 4, one too far.
    Insertion insertion = insertionPoint(*this, target, where, *view);
    for (QTreeWidgetItem* item : movedAlone) {
        if (insertion.parent) {
            insertion.parent->insertChild(insertion.index, item);
        } else {
            insertTopLevelItem(insertion.index, item);
        }
        if (KRTreeViewItem* modelItem = MyQTreeWidgetItem::modelItemOf(item)) {
            // modelParentFor made the same choice of parent above and refused the drop if it was
            // null.
            KRArray<KRTreeViewItem*>& siblings = insertion.modelParent->children;
            // The model parent may have fewer children than the tree has rows. With index 5 and
            // three children the item goes to the end, at 3.
            const long long place = std::min<long long>(insertion.index, siblings.size());
            siblings.insert(siblings.begin() + place, modelItem);
            modelItem->parent = insertion.modelParent;
        }
        // The next row goes right after this one, which keeps the order of the list: two rows
        // dropped at 3 land at 3 and 4.
        ++insertion.index;
    }
    // Called last, when rows and model items are all in their new places.
    view->onItemsDropped(dropped);
}
