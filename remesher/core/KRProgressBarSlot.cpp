#include "remesher/core/KRProgressBarSlot.h"

namespace {

// The slot the calling thread overrides, and its bar there.
thread_local const KRProgressBarSlot* t_slot = nullptr;
thread_local KRProgressBar* t_bar = nullptr;

}  // namespace

KRProgressBar* KRProgressBarSlot::get() const { return t_slot == this ? t_bar : m_bar; }

KRProgressBarSlot::ThreadBar::ThreadBar(const KRProgressBarSlot& slot, KRProgressBar& bar)
    : m_savedSlot(t_slot), m_savedBar(t_bar) {
    t_slot = &slot;
    t_bar = &bar;
}

KRProgressBarSlot::ThreadBar::~ThreadBar() {
    t_slot = m_savedSlot;
    t_bar = m_savedBar;
}
