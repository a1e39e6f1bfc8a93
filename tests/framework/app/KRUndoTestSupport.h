#pragma once

// Test doubles shared by the undo tests: an item that logs every event it is
// handed, and an application that logs its undo and redo signals.

#include "framework/app/KRApplication.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/app/KRUndoRedoHandler.h"
#include "framework/app/KRUndoRedoItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using KRUndoTestLog = std::vector<std::string>;

const char* undoKindName(KRUndoRedoEvent::Kind kind) {
    switch (kind) {
        case KRUndoRedoEvent::kDo:
            return "do";
        case KRUndoRedoEvent::kUndo:
            return "undo";
        case KRUndoRedoEvent::kRedo:
            return "redo";
    }
    return "?";
}

// Logs "name:kind" for each event, then runs its optional reaction. Counts
// the live instances so that tests can see when an item is deleted.
class KRUndoTestItem : public virtual KRUndoRedoItem, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    using Reaction = std::function<void(KRUndoRedoEvent&, KRUndoTestItem&)>;

    KRUndoTestItem() { ++s_live; }
    KRUndoTestItem(std::string name, KRUndoTestLog* log, std::int64_t memory = 0)
        : m_name(std::move(name)), m_log(log), m_memory(memory) {
        ++s_live;
    }
    KRUndoTestItem(const KRUndoTestItem& other)
        : KRTyped(other),
          KRCounted(other),
          KRSerializable(other),
          KRUndoRedoItem(other),
          KRUndoRedoHandler(other),
          m_name(other.m_name),
          m_log(other.m_log),
          m_memory(other.m_memory) {
        ++s_live;
    }
    ~KRUndoTestItem() override { --s_live; }

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    void onUndoRedo(KRUndoRedoEvent& event) override {
        if (m_log != nullptr) {
            m_log->push_back(m_name + ":" + undoKindName(event.getKind()));
        }
        if (m_reaction) {
            m_reaction(event, *this);
        }
    }
    std::int64_t onGetMemoryUsed(KRUndoRedoItem*) const override { return m_memory; }

    void setReaction(Reaction reaction) { m_reaction = std::move(reaction); }
    const std::string& name() const { return m_name; }

    static int s_live;

private:
    std::string m_name;
    KRUndoTestLog* m_log = nullptr;
    std::int64_t m_memory = 0;
    Reaction m_reaction;
};

int KRUndoTestItem::s_live = 0;
KR_TYPED_DEFINE(KRUndoTestItem, KRUndoRedoItem, KRUndoRedoHandler);

// Logs the four undo and redo signals. Constructing it makes it the current
// application; the fixtures that use it restore the former one.
class KRUndoTestApp : public KRApplication {
public:
    explicit KRUndoTestApp(KRUndoTestLog* log) : m_log(log) {}
    void signalBeforeUndo() override { m_log->push_back("beforeUndo"); }
    void signalUndo() override { m_log->push_back("undo"); }
    void signalBeforeRedo() override { m_log->push_back("beforeRedo"); }
    void signalRedo() override { m_log->push_back("redo"); }

private:
    KRUndoTestLog* m_log;
};

}  // namespace
