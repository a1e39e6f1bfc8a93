#pragma once

#include "framework/app/KRUndoRedoItem.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRCountedPtr.h"

#include <cstdint>

class KRTyped;
class KRUndoRedoEvent;

// The undo and redo history of one document.
//
// The history is a list of steps; a step is what one undo takes back or one
// redo replays. The undo half holds the recorded items in recording order,
// divided into steps by its bloc offsets; its last bloc is the open step,
// into which new items go (it may be empty). The redo half holds one bloc
// per undone step, the items in the order they were undone. Each entry holds
// one counted reference on its item.
//
// At rest: the undo offsets hold at least two entries, start with 0 and end
// with the undo item count (a new or cleared stack has [0, 0]: one empty open
// step); the redo offsets start with 0 and end with the redo item count ([0]:
// nothing to redo); no item is null.
//
// Recording is off at construction: PUSH_AND_DO then applies items without
// recording them. Undo and redo call the current application's signals
// (KRApplication::s_app; skipped when there is none). While an undo or a redo
// runs, nothing is recorded on this stack: the changes the items make then
// are part of the undo or redo itself.
//
// No errors are reported. Null items are ignored. One thread; no lock.
class KRUndoRedoStack {
public:
    using ItemBlocs = KRArrayByBlocs<KRCountedPtr<KRUndoRedoItem>>;

    // Empty history, recording off, no document, counts 0.
    KRUndoRedoStack();
    // Releases every redo item, then every undo item.
    virtual ~KRUndoRedoStack();
    KRUndoRedoStack(const KRUndoRedoStack&) = delete;
    KRUndoRedoStack& operator=(const KRUndoRedoStack&) = delete;

    // ---- Recording switch and document ----

    bool isUndoRedoEnabled() const { return m_enabled; }
    // Switching recording off also clears the whole history.
    void setUndoRedoEnabled(bool on);
    // The owning object (not owned), handed to items through their events.
    KRTyped* getDocument() const { return m_document; }
    void setDocument(KRTyped* document) { m_document = document; }

    // ---- Recording ----

    // Applies item with a do event and records it in the open step. event
    // may be null (a new event is made) or the caller's own (for a source or
    // other data; it is given this stack, the item and the kind do, and keeps
    // its reference on the item after the call). When recording is off or an
    // undo or redo is running, the item is only applied. Otherwise the last
    // item of the open step is offered for merging, the redo history is
    // dropped, and the item is recorded unless its handler merged it.
    void PUSH_AND_DO(KRUndoRedoItem* item, KRUndoRedoEvent* event);
    // Records an item whose change the caller has already made: drops the
    // redo history and appends it to the open step. The enabled flag is not
    // consulted (callers check it). Not recorded while an undo or a redo
    // runs: an item nobody else holds is then deleted.
    void JUST_PUSH(KRUndoRedoItem* item);
    // The last recorded item; null when there is none, or, with
    // currentStepOnly, when the open step is empty.
    KRUndoRedoItem* getLastUndoRedoItem(bool currentStepOnly) const;
    // Removes the last item of the open step (its reference released);
    // nothing when the open step is empty.
    void popLastUndoRedoItem();

    // ---- Steps ----

    // Closes the open step when it holds an item; an empty open step stays.
    void defineNewUndoStep();
    // Nested step brackets: the end that closes the outermost bracket closes
    // the open step as defineNewUndoStep does. An unbalanced end closes
    // nothing.
    void beginUndoStep() { ++m_stepNesting; }
    void endUndoStep();
    int getStepNesting() const { return m_stepNesting; }

    // A counter for the stack's clients; the stack never consults it.
    void lockUndo() { ++m_lockCount; }
    void unlockUndo() { --m_lockCount; }
    bool undoIsLocked() const { return m_lockCount > 0; }

    // ---- Undo and redo ----

    // Undoes the last step (the open step itself when it holds items). Calls
    // the application's signalBeforeUndo every time, and signalUndo when
    // something was undone.
    void doUndo();
    // Replays the last undone step, in recording order, and closes it. Calls
    // signalBeforeRedo and signalRedo only when there was something to redo.
    void doRedo();
    // Undoes or redoes step by step until the step count is count; false as
    // soon as a step changes nothing (count out of reach).
    bool goToStepsCount(int count);
    bool isInUndo() const { return m_inUndo; }
    bool isInRedo() const { return m_inRedo; }

    // The closed steps plus the open step (which counts even when empty).
    int getUndoStepsCount() const;
    // The number of items in the open step.
    int getLastUndoBlockSize() const;

    // ---- Clearing and exchange ----

    // Releases every redo item: nothing left to redo.
    void clearRedoItems();
    // Releases every item of both halves: offsets back to [0, 0] and [0].
    // The flags, the document and the counts are left as they are.
    void clearUndoRedoStack();
    // Exchanges the enabled flags, both halves, the in-undo and in-redo flags
    // and the lock counts. The document and the step nesting stay.
    void swap(KRUndoRedoStack& other);

    // ---- Access for the native files ----

    const ItemBlocs& getUndoItems() const { return m_undo; }
    const ItemBlocs& getRedoItems() const { return m_redo; }
    // Replaces both halves by the given ones (exchanged, so that the
    // arguments receive the former halves) when they are a valid history as
    // described above, read from a file for example. False, changing
    // nothing, when they are not or an undo or a redo is running.
    bool setHistory(ItemBlocs& undoItems, ItemBlocs& redoItems);

    // ---- Memory ----

    // The room reserved by the four arrays (by capacity: 4 bytes an offset,
    // one pointer an item) plus what each item's handler reports for it.
    std::int64_t getDynMemoryUsed() const;
    // getDynMemoryUsed() + 8.
    std::int64_t getMemoryUsed() const;

private:
    bool isRecordingBlocked() const { return m_inUndo || m_inRedo; }
    long long openStepSize() const;
    void appendToOpenStep(KRUndoRedoItem* item);
    void applyOnly(KRUndoRedoItem* item, KRUndoRedoEvent* event);
    void undoLastStep();
    void redoLastBloc();
    bool moveAppliedItems(ItemBlocs& from, ItemBlocs& to, long long start, bool undo);

    bool m_enabled = false;
    KRTyped* m_document = nullptr;
    ItemBlocs m_undo;
    ItemBlocs m_redo;
    bool m_inRedo = false;
    bool m_inUndo = false;
    int m_lockCount = 0;
    int m_stepNesting = 0;
};
