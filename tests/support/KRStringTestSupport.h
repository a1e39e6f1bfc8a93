#pragma once

// Printers that let GoogleTest show framework strings as text, and a fixture
// that runs a test under a locale whose decimal separator is a comma.

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

inline void PrintTo(const KRStringC& s, std::ostream* os) { *os << '"' << static_cast<const std::string&>(s) << '"'; }

inline void PrintTo(const KRStringW& s, std::ostream* os) {
    *os << '"' << static_cast<const std::string&>(s.toUtf8()) << '"';
}

// Switches the process to de_DE.UTF-8 (installed by scripts/install-deps) and
// restores the previous locale afterwards; skips when it is missing.
class LoftanCommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
        }
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};
