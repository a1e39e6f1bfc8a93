/*
 * Keeps the columns and lines of a table in memory and hands them to a platform list through its
 * peer. Structural changes touch only the arrays, while setCellText also notifies the peer.
 * Columns and lines are independent: adding a column leaves the existing lines' cells as they are,
 * so cell access is checked against each line's own cells.
 */
#include "framework/ui/widgets/KRSysListView.h"

#include "framework/native/Qt/KRSysListView_NO.h"
#include "framework/ui/KRNativePeerFactory.h"

KR_TYPED_DEFINE(KRSysListView, KRSysWidget);

void KRSysListView::reserveColumns(int n) { m_columns.reserve(checkedCount(n)); }

void KRSysListView::reserveLines(int n) { m_lines.reserve(checkedCount(n)); }

KRSysListView::KRSysListView(const KRSysListView& other)
    : KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRSysWidget(other),
      m_columns(other.m_columns),
      m_lines(other.m_lines) {}

KRUIComponent_NO* KRSysListView::getNativeObject() {
    if (KRUIComponent_NO* held = heldPeer()) {
        return held;
    }
    return adoptPeer(KRNativePeerFactory::current().createListViewPeer(this));
}

void KRSysListView::addColumn(const Column& column, int index) {
    // With three columns, index 1 inserts before the second, while -1, 3 or 7 all become 3 and
    // append.
    const long long at = index < 0 || index >= m_columns.size() ? m_columns.size() : index;
    m_columns.insert(m_columns.begin() + at, column);
}

void KRSysListView::addColumn(const KRStringW& title, int width, int index) {
    Column column;
    column.title = title;
    column.width = width;
    addColumn(column, index);
}

void KRSysListView::clearAll() {
    m_columns.clear();
    m_lines.clear();
}

bool KRSysListView::hasCell(int line, int column) const {
    // The line is checked before its cells are read, so a bad line number never indexes the array.
    return line >= 0 && line < m_lines.size() && column >= 0 && column < m_lines[line].cells.size();
}

void KRSysListView::getCellText(KRStringW& out, int line, int column) const {
    out = hasCell(line, column) ? m_lines[line].cells[column].text : KRStringW();
}

void KRSysListView::setCellText(const KRStringW& text, int line, int column) {
    if (!hasCell(line, column)) {
        return;
    }
    // Stored before the peer is fetched, because fetching may create the peer, which must then
    // find the new text.
    m_lines[line].cells[column].text = text;
    if (auto* peer = dynamic_cast<KRSysListView_NO*>(getNativeObject())) {
        peer->onCellTextChanged(line, column);
    }
}

bool KRSysListView::computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) {
    return KRWidget::computeKeySize(out, kind, dimensions);
}

void KRSysListView::onSizeChanged(const KRPixSize& size) { KRUIComponent::onSizeChanged(size); }
