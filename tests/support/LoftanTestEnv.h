#pragma once

#include <gtest/gtest.h>

#include <string>

// A test fixture that gives each test its own temporary folder and makes it
// the current folder, HOME and TMPDIR, with USER set to a fixed name and the
// user log pointing at a file in it, so that no test reads or writes the real
// user's files. Everything is restored in TearDown.
class LoftanTempEnvTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's temporary folder, without a trailing slash.
    const std::string& tempDir() const { return m_tempDir; }
    // tempDir() + "/" + name
    std::string tempPath(const std::string& name) const;
    // Writes bytes to a file under the temporary folder and returns its path.
    std::string writeTempFile(const std::string& name, const std::string& bytes) const;
    // Reads a whole file as bytes; empty when it cannot be opened.
    static std::string readFileBytes(const std::string& path);

private:
    struct SavedVar {
        bool wasSet = false;
        std::string value;
    };
    static SavedVar saveVar(const char* name);
    static void restoreVar(const char* name, const SavedVar& saved);

    std::string m_tempDir;
    std::string m_savedCwd;
    std::string m_savedUserLog;
    SavedVar m_home, m_tmpdir, m_user;
};
