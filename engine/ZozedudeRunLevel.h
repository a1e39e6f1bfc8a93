#pragma once

#include "framework/app/KRProgressBar.h"

// The progress level of one run on the handle's bar, opened by the
// constructor and closed once: explicitly where the run's last report must
// come after the bar's end-of-run refresh (the success form of the progress
// file), otherwise by the destructor however the run is left.
class ZozedudeRunLevel {
public:
    explicit ZozedudeRunLevel(KRProgressBar& bar) : m_bar(bar) {
        m_bar.setTextMaxLevel(5);
        m_bar.startNewLevel(1.0f);
    }
    ~ZozedudeRunLevel() { close(); }
    ZozedudeRunLevel(const ZozedudeRunLevel&) = delete;
    ZozedudeRunLevel& operator=(const ZozedudeRunLevel&) = delete;

    void close() {
        if (m_open) {
            m_open = false;
            m_bar.endCurrentLevel();
        }
    }

private:
    KRProgressBar& m_bar;
    bool m_open = true;
};
