#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/widgets/KRSysWidget.h"

// A read-only table of text cells under titled columns, shown in a platform
// list (one row per line). The peer (KRSysListView_NO) builds the list from
// the columns and lines at each peer update; afterwards only setCellText
// reaches it at once, every structural change waits for the next update.
// The list reports nothing back.
class KRSysListView : public virtual KRSysWidget {
    KR_TYPED_DECLARE();

    struct Column {
        KRStringW title;
        int width = 120;
    };
    struct Cell {
        KRStringW text;
    };
    struct Line {
        // One per column.
        KRArray<Cell> cells;
    };

    KRSysListView() = default;
    // A deep copy of the columns and lines; no peer.
    KRSysListView(const KRSysListView& other);
    ~KRSysListView() override = default;

    // Negative counts are refused with the container's length error.
    void reserveColumns(int n);
    void reserveLines(int n);
    // Before the index when it is in range, else appended.
    void addColumn(const Column& column, int index);
    void addColumn(const KRStringW& title, int width, int index);
    void addLine(const Line& line) { m_lines.push_back(line); }
    // Grows with copies of fill or shortens to n lines.
    void resizeLines(int n, const Line& fill) { m_lines.resize(n, fill); }
    void clearAll();
    int getNumLines() const { return static_cast<int>(m_lines.size()); }
    const KRArray<Column>& getColumns() const { return m_columns; }
    const KRArray<Line>& getLines() const { return m_lines; }
    // The cell's text; empty when the line has no such cell.
    void getCellText(KRStringW& out, int line, int column) const;
    // Stores the text and shows it at once, when the line has that cell;
    // nothing otherwise.
    void setCellText(const KRStringW& text, int line, int column);
    // True when the line exists and has that cell (a column beyond the
    // line's own cells does not count).
    bool hasCell(int line, int column) const;

    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;
    void onSizeChanged(const KRPixSize& size) override;
    // The list peer, made through the peer factory on first use and brought
    // up to date at once.
    KRUIComponent_NO* getNativeObject() override;

private:
    KRArray<Column> m_columns;
    KRArray<Line> m_lines;
};
