#pragma once

#include "framework/app/KRProgressBar.h"

#include <new>

// A nested level of a progress bar for the lifetime of the guard: opened by
// the constructor, closed by the destructor however the scope is left, so
// that a phase that throws leaves the bar as it found it. Closing a level
// refreshes the bar and the last one writes its total time, which
// allocate: when memory stays exhausted that throws while a std::bad_alloc
// is already on its way out, and a second exception from a destructor would
// end the program, so the guard lets it go and the bar keeps the figure it
// had.
class KRScopedProgressLevel {
public:
    KRScopedProgressLevel(KRProgressBar& bar, float stepsSum) : m_bar(bar) { m_bar.startNewLevel(stepsSum); }
    ~KRScopedProgressLevel() {
        try {
            m_bar.endCurrentLevel();
        } catch (const std::bad_alloc&) {
        }
    }
    KRScopedProgressLevel(const KRScopedProgressLevel&) = delete;
    KRScopedProgressLevel& operator=(const KRScopedProgressLevel&) = delete;

private:
    KRProgressBar& m_bar;
};
