#pragma once

#include "framework/native/Qt/KRUIComponent_NO.h"

class KRSysListView;
class MyQTreeWidgetSlots_ListView;

// The native peer of a KRSysListView: a plain platform tree used as a flat
// list, rebuilt at every update from the view's columns and lines with one
// row per line (a line without cells gets an empty row, so row and line
// indices stay equal), and single cells updated as the view changes them.
class KRSysListView_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    // Without widget or slot holder (the class record's instance).
    KRSysListView_NO() = default;
    // Bound to the list view, with a slot holder.
    explicit KRSysListView_NO(KRSysListView* listView);
    // The same component; no widget, no slot holder.
    KRSysListView_NO(const KRSysListView_NO& other);
    ~KRSysListView_NO() override;

    // Replaces the platform list by a new, filled one (or drops it when
    // the view is detached).
    void update() override;
    void onPositionChanged() override;
    void onSizeChanged() override;
    // Added or removed lines show at the next update: nothing.
    virtual void onCellsChanged() {}
    // Copies the view's cell into the platform list's row `line`; nothing
    // without a list or such a row.
    virtual void onCellTextChanged(int line, int column);

    KRSysListView* getListView() const;

private:
    void updateListViewContent();

    MyQTreeWidgetSlots_ListView* m_slots = nullptr;
};
