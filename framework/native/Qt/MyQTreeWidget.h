#pragma once

#include <QTreeWidget>

class KRTreeView;
class KRUIComponent_NO;

// The platform tree of a KRTreeView. Mouse, key, enter and leave events go
// to the view's peer first, so the framework sees them; the keys that make
// the tree itself change (selection, current item, expansion, an item,
// activation) stay with the tree, every other key press reaches the
// framework. Dragging the selected items inside the tree moves them in the
// platform tree and in the model at once, and the view is told which moved.
class MyQTreeWidget : public QTreeWidget {
public:
    // Where a drop lands, as the drop indicator shows it.
    enum class DropPlace { OnItem, Above, Below, OnViewport };

    explicit MyQTreeWidget(QWidget* parent);
    ~MyQTreeWidget() override;

    // Null: the tree forwards nothing.
    KRTreeView* m_treeView = nullptr;
    // The latest mouse or drag position, in viewport coordinates.
    int m_lastPosX = 0;
    int m_lastPosY = 0;
    bool m_dragOver = false;
    bool m_internalDrag = false;

    // Whether the tree reacted to the key being handled: the key handlers
    // clear it, the peer's tree signals set it.
    static bool s_keyUsedByQTree;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    // Moves the selected items (those whose parent is selected too move
    // with it) on, above or below the item under the drop; a drop on no
    // item, or on an item whose model item is gone, moves nothing and is
    // not accepted.
    void dropEvent(QDropEvent* event) override;
    Qt::DropActions supportedDropActions() const override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    KRUIComponent_NO* peer() const;
    DropPlace dropPlace() const;
    bool forwardButton(QMouseEvent* event, int kind);
};
