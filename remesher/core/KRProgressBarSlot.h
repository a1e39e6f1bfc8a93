#pragma once

class KRProgressBar;

// The progress bar a remesher's phases report to: the run's bar, except on
// a thread that remeshes one part while other threads remesh the others,
// where it is that part's own bar (a bar belongs to one thread). Reads like
// the pointer it replaces: slot->startNextStep(), *slot, slot != nullptr.
class KRProgressBarSlot {
public:
    explicit KRProgressBarSlot(KRProgressBar* bar) : m_bar(bar) {}
    KRProgressBarSlot(const KRProgressBarSlot&) = delete;
    KRProgressBarSlot& operator=(const KRProgressBarSlot&) = delete;
    // The run's bar becomes bar.
    KRProgressBarSlot& operator=(KRProgressBar* bar) {
        m_bar = bar;
        return *this;
    }

    // The calling thread's bar.
    KRProgressBar* get() const;
    KRProgressBar* operator->() const { return get(); }
    KRProgressBar& operator*() const { return *get(); }
    operator KRProgressBar*() const { return get(); }
    // The run's bar, whatever the thread.
    KRProgressBar* runBar() const { return m_bar; }

    // While one lives, slot answers bar on the thread that made it.
    // Overrides nest; each belongs to its thread.
    class ThreadBar {
    public:
        ThreadBar(const KRProgressBarSlot& slot, KRProgressBar& bar);
        ~ThreadBar();
        ThreadBar(const ThreadBar&) = delete;
        ThreadBar& operator=(const ThreadBar&) = delete;

    private:
        const KRProgressBarSlot* m_savedSlot;
        KRProgressBar* m_savedBar;
    };

private:
    KRProgressBar* m_bar;
};
