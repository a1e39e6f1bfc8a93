#include "framework/app/KRUndoRedoStack.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/app/KRUndoRedoHandler.h"

#if LOFTAN_DESKTOP
#include "framework/app/KRApplicationHooks.h"
#endif

#include <algorithm>
#include <utility>

namespace {

// Room reserved in each half at construction; a reservation, not a limit.
constexpr long long kReservedItems = 200;
constexpr long long kReservedOffsets = 51;

// Sets a flag for a scope and gives it back its former value, so that nested
// undo or redo calls leave the outer call's flag in place.
class KRFlagScope {
public:
    explicit KRFlagScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
    ~KRFlagScope() { m_flag = m_saved; }
    KRFlagScope(const KRFlagScope&) = delete;
    KRFlagScope& operator=(const KRFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

using ItemBlocs = KRUndoRedoStack::ItemBlocs;

void reserveHalf(ItemBlocs& half) {
    half.offsets.reserve(kReservedOffsets);
    half.items.reserve(kReservedItems);
}

// Offsets starting at 0, never decreasing and ending with the item count, at
// least minOffsets of them, and no null item.
bool isValidHalf(const ItemBlocs& half, long long minOffsets) {
    const KRArray<int>& offsets = half.offsets;
    if (offsets.size() < minOffsets || offsets.empty() || offsets[0] != 0) {
        return false;
    }
    for (long long i = 1; i < offsets.size(); ++i) {
        if (offsets[i] < offsets[i - 1]) {
            return false;
        }
    }
    if (offsets.back() != half.items.size()) {
        return false;
    }
    return std::none_of(half.items.begin(), half.items.end(),
                        [](const KRCountedPtr<KRUndoRedoItem>& item) { return item.get() == nullptr; });
}

// Brings the offsets of a half back to a valid history over its items, after
// an item's handler changed the stack while an undo or a redo was moving
// items: every offset is kept within its neighbours and the item count, and
// the last one ends the items.
void repairHalf(ItemBlocs& half, long long minOffsets) {
    KRArray<int>& offsets = half.offsets;
    const int numItems = static_cast<int>(half.items.size());
    if (offsets.empty()) {
        offsets.push_back(0);
    }
    offsets[0] = 0;
    for (long long i = 1; i < offsets.size(); ++i) {
        offsets[i] = std::min(std::max(offsets[i], offsets[i - 1]), numItems);
    }
    offsets.back() = numItems;
    while (offsets.size() < minOffsets) {
        offsets.push_back(numItems);
    }
}

// Tells the desktop program's undo/redo stack window, when it goes out of
// scope, that the history may have changed (the window rebuilds itself when
// it is open).
class KRModifNotice {
public:
    KRModifNotice() = default;
    KRModifNotice(const KRModifNotice&) = delete;
    KRModifNotice& operator=(const KRModifNotice&) = delete;
    ~KRModifNotice() {
#if LOFTAN_DESKTOP
        if (KRApplicationHooks* hooks = KRApplicationHooks::get()) {
            hooks->onUndoRedoStackModif();
        }
#endif
    }
};

void signalApp(void (KRApplication::*signal)()) {
    if (KRApplication::s_app != nullptr) {
        (KRApplication::s_app->*signal)();
    }
}

}  // namespace

KRUndoRedoStack::KRUndoRedoStack() {
    reserveHalf(m_undo);
    reserveHalf(m_redo);
    m_undo.offsets.push_back(0);
}

KRUndoRedoStack::~KRUndoRedoStack() {
    m_redo.items.clear();
    m_undo.items.clear();
}

void KRUndoRedoStack::setUndoRedoEnabled(bool on) {
    m_enabled = on;
    if (!on) {
        clearUndoRedoStack();
    }
}

long long KRUndoRedoStack::openStepSize() const {
    const KRArray<int>& offsets = m_undo.offsets;
    if (offsets.size() < 2) {
        return 0;
    }
    return offsets.back() - offsets[offsets.size() - 2];
}

void KRUndoRedoStack::appendToOpenStep(KRUndoRedoItem* item) {
    m_undo.items.push_back(KRCountedPtr<KRUndoRedoItem>(item));
    ++m_undo.offsets.back();
}

void KRUndoRedoStack::applyOnly(KRUndoRedoItem* item, KRUndoRedoEvent* event) {
    KRCountedPtr<KRUndoRedoItem> hold(item);
    KRUndoRedoEvent local;
    KRUndoRedoEvent& applied = event != nullptr ? *event : local;
    applied.setUndoRedoItem(item);
    applied.setKind(KRUndoRedoEvent::kDo);
    applied.setUndoRedoStack(this);
    item->applyDo(applied);
}

void KRUndoRedoStack::PUSH_AND_DO(KRUndoRedoItem* item, KRUndoRedoEvent* event) {
    if (item == nullptr) {
        return;
    }
    KRModifNotice notice;
    if (!m_enabled || isRecordingBlocked()) {
        applyOnly(item, event);
        return;
    }
    KRCountedPtr<KRUndoRedoItem> hold(item);
    KRUndoRedoEvent local;
    KRUndoRedoEvent& applied = event != nullptr ? *event : local;
    applied.setUndoRedoItem(item);
    applied.setKind(KRUndoRedoEvent::kDo);
    applied.setUndoRedoStack(this);
    // A reused caller's event must not carry a merge from an earlier call.
    applied.resetMerging();
    KRUndoRedoItem* previous = getLastUndoRedoItem(true);
    applied.setPrevURIForMerging(previous);

    item->applyDo(applied);
    clearRedoItems();

    if (applied.isMergeDeclared() && applied.getKeepPrevious()) {
        return;
    }
    // The previous item is replaced only while it is still the last one of
    // the open step: the handler may have recorded or cleared meanwhile.
    if (applied.isMergeDeclared() && previous != nullptr && getLastUndoRedoItem(true) == previous) {
        popLastUndoRedoItem();
    }
    appendToOpenStep(item);
}

void KRUndoRedoStack::JUST_PUSH(KRUndoRedoItem* item) {
    if (item == nullptr) {
        return;
    }
    KRModifNotice notice;
    if (isRecordingBlocked()) {
        // Not recorded: like an unrecorded PUSH_AND_DO, an item nobody else
        // holds goes now instead of leaking.
        KRCountedPtr<KRUndoRedoItem> dropped(item);
        return;
    }
    clearRedoItems();
    appendToOpenStep(item);
}

KRUndoRedoItem* KRUndoRedoStack::getLastUndoRedoItem(bool currentStepOnly) const {
    if (m_undo.items.empty()) {
        return nullptr;
    }
    if (currentStepOnly && openStepSize() == 0) {
        return nullptr;
    }
    return m_undo.items.back().get();
}

void KRUndoRedoStack::popLastUndoRedoItem() {
    if (openStepSize() == 0) {
        return;
    }
    // The item is released once the stack is consistent again.
    KRCountedPtr<KRUndoRedoItem> removed = m_undo.items.back();
    m_undo.items.pop_back();
    --m_undo.offsets.back();
}

void KRUndoRedoStack::defineNewUndoStep() {
    if (openStepSize() > 0) {
        m_undo.offsets.push_back(m_undo.offsets.back());
    }
}

void KRUndoRedoStack::endUndoStep() {
    --m_stepNesting;
    if (m_stepNesting == 0) {
        defineNewUndoStep();
    }
}

void KRUndoRedoStack::doUndo() {
    // Declared first: the window reads the history once the flag is back.
    KRModifNotice notice;
    KRFlagScope inUndo(m_inUndo);
    signalApp(&KRApplication::signalBeforeUndo);
    if (m_undo.offsets.size() < 2) {
        return;
    }
    if (openStepSize() == 0) {
        m_undo.offsets.pop_back();
        if (m_undo.offsets.size() == 1) {
            m_undo.offsets.push_back(0);
            return;
        }
    }
    undoLastStep();
    signalApp(&KRApplication::signalUndo);
}

void KRUndoRedoStack::undoLastStep() {
    const long long stepStart = m_undo.offsets[m_undo.offsets.size() - 2];
    if (!moveAppliedItems(m_undo, m_redo, stepStart, true)) {
        return;
    }
    m_undo.offsets.back() = m_undo.offsets[m_undo.offsets.size() - 2];
    m_redo.offsets.push_back(static_cast<int>(m_redo.items.size()));
}

// Moves the items of `from` from index `start` on to `to`, last first, each
// one undone (or redone) before it moves. False when a handler changed the
// history under way (cleared or swapped it): what it left is kept, made
// consistent, and the caller's step bookkeeping must not run.
bool KRUndoRedoStack::moveAppliedItems(ItemBlocs& from, ItemBlocs& to, long long start, bool undo) {
    while (from.items.size() > start) {
        KRCountedPtr<KRUndoRedoItem> item = from.items.back();
        KRUndoRedoEvent event(item.get());
        event.setKind(undo ? KRUndoRedoEvent::kUndo : KRUndoRedoEvent::kRedo);
        event.setUndoRedoStack(this);
        if (undo) {
            item->applyUndo(event);
        } else {
            item->applyDo(event);
        }
        if (from.items.empty() || from.items.back().get() != item.get()) {
            repairHalf(m_undo, 2);
            repairHalf(m_redo, 1);
            return false;
        }
        to.items.push_back(item);
        from.items.pop_back();
    }
    return true;
}

void KRUndoRedoStack::doRedo() {
    KRModifNotice notice;
    KRFlagScope inRedo(m_inRedo);
    if (m_redo.offsets.size() < 2) {
        return;
    }
    signalApp(&KRApplication::signalBeforeRedo);
    if (m_redo.offsets.size() < 2) {
        return;
    }
    if (openStepSize() == 0) {
        m_undo.offsets.pop_back();
    }
    redoLastBloc();
    signalApp(&KRApplication::signalRedo);
}

void KRUndoRedoStack::redoLastBloc() {
    const long long blocStart = m_redo.offsets[m_redo.offsets.size() - 2];
    if (!moveAppliedItems(m_redo, m_undo, blocStart, false)) {
        return;
    }
    m_redo.offsets.pop_back();
    const int numUndoItems = static_cast<int>(m_undo.items.size());
    m_undo.offsets.push_back(numUndoItems);
    m_undo.offsets.push_back(numUndoItems);
}

bool KRUndoRedoStack::goToStepsCount(int count) {
    int current = getUndoStepsCount();
    while (current > count) {
        doUndo();
        const int now = getUndoStepsCount();
        if (now >= current) {
            return false;
        }
        current = now;
    }
    while (current < count) {
        doRedo();
        const int now = getUndoStepsCount();
        if (now <= current) {
            return false;
        }
        current = now;
    }
    return true;
}

int KRUndoRedoStack::getUndoStepsCount() const { return static_cast<int>(m_undo.offsets.size()) - 1; }

int KRUndoRedoStack::getLastUndoBlockSize() const { return static_cast<int>(openStepSize()); }

void KRUndoRedoStack::clearRedoItems() { m_redo.clear(); }

void KRUndoRedoStack::clearUndoRedoStack() {
    m_undo.clear();
    m_undo.offsets.push_back(0);
    clearRedoItems();
}

void KRUndoRedoStack::swap(KRUndoRedoStack& other) {
    std::swap(m_enabled, other.m_enabled);
    m_undo.swap(other.m_undo);
    m_redo.swap(other.m_redo);
    std::swap(m_inRedo, other.m_inRedo);
    std::swap(m_inUndo, other.m_inUndo);
    std::swap(m_lockCount, other.m_lockCount);
}

bool KRUndoRedoStack::setHistory(ItemBlocs& undoItems, ItemBlocs& redoItems) {
    if (isRecordingBlocked() || !isValidHalf(undoItems, 2) || !isValidHalf(redoItems, 1)) {
        return false;
    }
    m_undo.swap(undoItems);
    m_redo.swap(redoItems);
    return true;
}

std::int64_t KRUndoRedoStack::getDynMemoryUsed() const {
    const std::int64_t offsetBytes = static_cast<std::int64_t>(sizeof(int));
    const std::int64_t pointerBytes = static_cast<std::int64_t>(sizeof(void*));
    std::int64_t bytes = (m_undo.offsets.capacity() + m_redo.offsets.capacity()) * offsetBytes +
                         (m_undo.items.capacity() + m_redo.items.capacity()) * pointerBytes;
    for (const ItemBlocs* half : {&m_undo, &m_redo}) {
        for (const KRCountedPtr<KRUndoRedoItem>& item : half->items) {
            KRUndoRedoHandler* handler = item->getUndoRedoHandler();
            if (handler != nullptr) {
                bytes += handler->onGetMemoryUsed(item.get());
            }
        }
    }
    return bytes;
}

std::int64_t KRUndoRedoStack::getMemoryUsed() const { return getDynMemoryUsed() + 8; }
