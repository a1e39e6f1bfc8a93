/*
 * Lists the current undo/redo stack, one line for an item, or shows a label when there is nothing
 * to list. The stack's change notice goes to onUndoRedoStackModif, which finds the open window and
 * has buildContent make everything anew, so no line is ever updated in place. buildContent takes
 * the current stack, asks hasHistory which of the two views is due, and leaves the lines to
 * addHistoryLines. Description and memory come from the handler of each item.
 */
#include "app/KRUndoRedoStackWindow.h"

#include "app/KRDefaultTexts.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRUndoMgr.h"
#include "framework/app/KRUndoRedoHandler.h"
#include "framework/app/KRUndoRedoItem.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/widgets/KRLabel.h"

#include <cstdint>

KR_TYPED_DEFINE(KRUndoRedoStackWindow, KRTopWindow, KRUIComponent);

KRTopWindowClass* KRUndoRedoStackWindow::m_topWindowClassStatic = nullptr;
const char* const KRUndoRedoStackWindow::s_emptyTextId = "undoredo-window-empty";

namespace {

constexpr int kNumCells = 3;

// Null when there is no undo manager; hasHistory accepts that null, so buildContent needs no test
// of its own.
KRUndoRedoStack* currentStack() {
    KRUndoMgr* undo = KRUndoMgr::getUndoMgr();
    return undo ? undo->getCurStack() : nullptr;
}

// The caller's line object is used again for each item. That works because setLineContent writes
// all three cells, so nothing of the item before remains.
void addItemLine(KRSysListView& list, KRSysListView::Line& line, KRUndoRedoItem* item) {
    // An empty entry of the history has nothing to describe.
    if (!item) {
        return;
    }
    setLineContent(line, item);
    list.addLine(line);
}

}  // namespace

void setLineContent(KRSysListView::Line& line, KRUndoRedoItem* item) {
    // The cells are sized here too, so a line that has none yet can be passed in.
    line.cells.resize(kNumCells);
    KRStringW description;
    std::int64_t memory = 0;
    // A null item and an item without a handler take the same way: the description stays empty and
    // the memory 0, which reads "mem=0 o".
    if (KRUndoRedoHandler* handler = item ? item->getUndoRedoHandler() : nullptr) {
        handler->onGetDesc(item, description);
        memory = handler->onGetMemoryUsed(item);
    }
    KRStringC memoryText;
    // The cast matches the argument to %lld, whatever type std::int64_t stands for on the
    // platform.
    memoryText.printf("mem=%lld o", static_cast<long long>(memory));
    line.cells[0].text = description;
    line.cells[1].text = KRStringW();
    line.cells[2].text = KRStringW(memoryText);
}

void KRUndoRedoStackWindow::registerTopWindowClass() {
    KRDefaultTexts::ensure({{"undoredo-window", "Undo/Redo Stack"},
                            {"undoredo-window-title", "Undo/Redo Stack"},
                            {s_emptyTextId, "No undo history"}});
    m_topWindowClassStatic = buildTopWindowClassForSingleton(*getClassTypeStatic(), KRStringC("undoredo-window"));
}

void KRUndoRedoStackWindow::addHistoryLines(KRSysListView& list, const KRUndoRedoStack::ItemBlocs& undoItems,
                                            const KRUndoRedoStack::ItemBlocs& redoItems) {
    // The extra one is the separator: 3 undo and 2 redo items reserve 6 lines. Null entries are
    // counted although they get no line, so the number is an upper limit.
    list.reserveLines(static_cast<int>(undoItems.items.size() + redoItems.items.size() + 1));
    KRSysListView::Line line;
    line.cells.resize(kNumCells);
    for (const KRCountedPtr<KRUndoRedoItem>& item : undoItems.items) {
        addItemLine(list, line, item.get());
    }
    KRSysListView::Line separator;
    separator.cells.resize(kNumCells);
    separator.cells[0].text = KRStringW(L"--- Undo/Redo ---");
    separator.cells[1].text = KRStringW(L"------------");
    list.addLine(separator);
    // The redo items are walked from the last to the first: three of them come out as 2, 1, 0. The
    // signed index lets an empty array start at -1, and the loop does not run.
    for (long long i = redoItems.items.size() - 1; i >= 0; --i) {
        addItemLine(list, line, redoItems.items[i].get());
    }
}

bool KRUndoRedoStackWindow::hasHistory(const KRUndoRedoStack* stack) {
    if (!stack) {
        return false;
    }
    // The entries are looked at one by one because the arrays may hold null entries: a stack with
    // nothing but those counts as empty, just as addHistoryLines would give it no item line.
    for (const KRUndoRedoStack::ItemBlocs* items : {&stack->getUndoItems(), &stack->getRedoItems()}) {
        for (const KRCountedPtr<KRUndoRedoItem>& item : items->items) {
            if (item) {
                return true;
            }
        }
    }
    return false;
}

void KRUndoRedoStackWindow::buildContent() {
    KRAutoStartEndComponentTreeModif bracket;
    KRUndoRedoStack* stack = currentStack();
    setDebugString(KRStringC("UndoRedoWindow"));
    setKeySize(kKRKeySize_Preferred, KRPixSize(400, 400), true, true);
    // This method also runs on a window that is already filled. The old children go first, and
    // both raw pointers are cleared with them so that they do not name components of the previous
    // build; afterwards just one of the two is set.
    removeAllChildren();
    m_list = nullptr;
    m_emptyLabel = nullptr;
    // A null stack ends in this branch as well, so the code below it may use the stack without a
    // test.
    if (!hasHistory(stack)) {
        // An empty panel would look broken: the window says there is nothing
        // to show.
        KRCountedPtr<KRLabel> label(new KRLabel());
        label->setLabel(KRResourceServer::findTextRsc(KRStringC(s_emptyTextId)), false);
        m_emptyLabel = label.get();
        addChild(label.get(), -1);
        return;
    }

    KRCountedPtr<KRFlowLayout> column(new KRFlowLayout());
    column->setOrientation(1);
    KRCountedPtr<KRSysListView> list(new KRSysListView());
    list->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, -1), true, true);
    list->setKeySize(kKRKeySize_Minimum, KRPixSize(200, 200), true, true);
    list->reserveColumns(kNumCells);
    list->addColumn(KRStringW(L"Action"), 250, -1);
    list->addColumn(KRStringW(L"Info"), 120, -1);
    // The memory each item holds needs a column of its own to be seen.
    list->addColumn(KRStringW(L"Memory"), 120, -1);
    addHistoryLines(*list, stack->getUndoItems(), stack->getRedoItems());
    m_list = list.get();
    column->addChild(list.get(), -1);
    addChild(column.get(), -1);
}

// Through the registry: the static record pointer outlives the records when
// the program removes them at its end, and stacks still change then.
void KRUndoRedoStackWindow::onUndoRedoStackModif() {
    KRTopWindowClass* record = KRTopWindowMgr::getMgr()->findTopWindowClass(*getClassTypeStatic());
    auto* window = record ? dynamic_cast<KRUndoRedoStackWindow*>(record->getWindow()) : nullptr;
    if (!window) {
        return;
    }
    KRAutoStartEndComponentTreeModif bracket;
    window->buildContent();
}
