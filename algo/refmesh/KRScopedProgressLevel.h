#pragma once

#include "KRProgressBar.h"

// A nested level of a progress bar for the lifetime of the guard: opened by
// the constructor, closed by the destructor however the scope is left, so
// that a phase that throws leaves the bar as it found it.
class KRScopedProgressLevel {
public:
    KRScopedProgressLevel(KRProgressBar& bar, float stepsSum) : m_bar(bar) { m_bar.startNewLevel(stepsSum); }
    ~KRScopedProgressLevel() { m_bar.endCurrentLevel(); }
    KRScopedProgressLevel(const KRScopedProgressLevel&) = delete;
    KRScopedProgressLevel& operator=(const KRScopedProgressLevel&) = delete;

private:
    KRProgressBar& m_bar;
};
