#pragma once

class KRUndoRedoEvent;
class KRUndoRedoItem;
class KRUndoRedoStack;

// The process-wide front of the current undo stack (singleton s_mgr, made by
// the framework's initialisation). Almost every change goes through it, and
// each operation forwards to the current stack; without a current stack each
// one does what its comment says.
//
// The current stack is a plain pointer: the manager never creates, owns or
// deletes a stack, and an owner that deletes its stack while it is current
// first sets another one (or none).
//
// Null items are ignored. One thread; no lock.
class KRUndoMgr {
public:
    // The manager; null before initSingleton and after releaseSingleton.
    static KRUndoMgr* s_mgr;
    static KRUndoMgr* getUndoMgr() { return s_mgr; }
    // Creates s_mgr when there is none.
    static void initSingleton();
    // Deletes s_mgr when there is one (its stack is not touched).
    static void releaseSingleton();

    KRUndoMgr() = default;
    virtual ~KRUndoMgr() = default;
    KRUndoMgr(const KRUndoMgr&) = delete;
    KRUndoMgr& operator=(const KRUndoMgr&) = delete;

    void setCurStack(KRUndoRedoStack* stack) { m_curStack = stack; }
    KRUndoRedoStack* getCurStack() const { return m_curStack; }

    // Applies item without recording it, on no history, with or without a
    // current stack. A caller's event keeps its kind, gets the item and, when
    // it has no stack, the current one (possibly none); without an event a
    // do event for the item on the current stack is made. The item is held
    // for the duration of the call.
    void JUST_DO(KRUndoRedoItem* item, KRUndoRedoEvent* event);
    // The current stack's PUSH_AND_DO. Without a current stack the item is
    // still applied, as a do event (JUST_DO), and nothing is recorded: a
    // change asked for must never be dropped.
    void PUSH_AND_DO(KRUndoRedoItem* item, KRUndoRedoEvent* event);

    // The current stack's JUST_PUSH. Without a current stack nothing is
    // recorded, and an item nobody else holds is deleted.
    void JUST_PUSH(KRUndoRedoItem* item);

    // Forwarders: nothing without a current stack.
    void enableUndoRedo(bool on);
    void popLastUndoRedoItem();
    void defineNewUndoStep();
    void beginUndoStep();
    void endUndoStep();
    void lockUndo();
    void unlockUndo();
    void doUndo();
    void doRedo();
    void clearUndoRedoStack();

    // Forwarders with their answer without a current stack.
    KRUndoRedoItem* getLastUndoRedoItem(bool currentStepOnly) const;  // null
    bool undoIsLocked() const;                                        // true
    int getUndoStepsCount() const;                                    // -1
    bool goToStepsCount(int count);                                   // false

private:
    KRUndoRedoStack* m_curStack = nullptr;
};
