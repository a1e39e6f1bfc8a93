#pragma once

#include "framework/app/KRUndoRedoStack.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"
#include "framework/ui/widgets/KRSysListView.h"

class KRTopWindowClass;
class KRUndoRedoItem;

// The developer window that lists the current undo history: every item
// that can be undone (oldest first), a separator line, then every item that
// can be redone (the next one to redo first), each with its description and
// the memory it holds. Empty entries of the history get no line. Without a
// current stack or with nothing in its history, the window says "No undo
// history" instead. Rebuilt after every push, undo and redo of the current
// stack while it is open. A singleton top window, "undoredo-window".
class KRUndoRedoStackWindow : public virtual KRTopWindow, public virtual KRUIComponent {
    KR_TYPED_DECLARE();

public:
    // The record the program registers at start, null before and after.
    static KRTopWindowClass* m_topWindowClassStatic;
    // The text resource of the empty window's label: "No undo history".
    static const char* const s_emptyTextId;  // "undoredo-window-empty"

    KRUndoRedoStackWindow() = default;
    // Shares the list.
    KRUndoRedoStackWindow(const KRUndoRedoStackWindow& other) = default;
    ~KRUndoRedoStackWindow() override = default;

    // Registers the window's class record under "undoredo-window" and
    // forgets it again.
    static void registerTopWindowClass();
    static void forgetTopWindowClass() { m_topWindowClassStatic = nullptr; }

    // The list of the current stack ("Action", "Info" and "Memory"
    // columns), or the empty history's label.
    void buildContent() override;
    void layout() override { KRUIComponent::layout(); }

    // Rebuilds the open window; the undo/redo stack calls it after every
    // push, undo and redo (not after clearing).
    static void onUndoRedoStackModif();

    // The lines of a history into the list: the undo items in order, the
    // separator, the redo items from the last undone; null entries skipped.
    static void addHistoryLines(KRSysListView& list, const KRUndoRedoStack::ItemBlocs& undoItems,
                                const KRUndoRedoStack::ItemBlocs& redoItems);

    KRSysListView* getList() const { return m_list; }
    // The label shown instead of an empty list; null while there is a list.
    KRUIComponent* getEmptyLabel() const { return m_emptyLabel; }

    // True when the stack holds an item to undo or redo.
    static bool hasHistory(const KRUndoRedoStack* stack);

private:
    // Owned by the window's component tree.
    KRSysListView* m_list = nullptr;
    KRUIComponent* m_emptyLabel = nullptr;
};

// The three cells of an item's line: its description, an empty cell, and
// "mem=<bytes> o"; an item without handler has an empty description and 0.
void setLineContent(KRSysListView::Line& line, KRUndoRedoItem* item);
