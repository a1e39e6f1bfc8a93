/*
 * Moves the process into a fresh folder for one test: SetUp keeps the working directory, three
 * environment variables and the user log's path in members before it replaces them, and TearDown
 * puts them back before it deletes the folder. The file helpers build their paths on that folder.
 */
#include "LoftanTestEnv.h"

#include "framework/core/KRLogServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

void LoftanTempEnvTest::SetUp() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/loftan_test_XXXXXX";
    char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_tempDir = made;

    char cwd[4096];
    m_savedCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(m_tempDir.c_str()), 0);

    m_home = saveVar("HOME");
    m_tmpdir = saveVar("TMPDIR");
    m_user = saveVar("USER");
    setenv("HOME", m_tempDir.c_str(), 1);
    setenv("TMPDIR", m_tempDir.c_str(), 1);
    setenv("USER", "loftan_tester", 1);

    m_savedUserLog = KRLogServer::getUserLogFile().toUtf8();
    KRLogServer::setUserLogFile(KRStringW(tempPath("_UserLog_Remesher.txt").c_str()), false, true);
}

void LoftanTempEnvTest::TearDown() {
    // The log leaves the folder first, before its file is deleted below.
    KRLogServer::setUserLogFile(KRStringW(m_savedUserLog.c_str()), false, true);
    restoreVar("HOME", m_home);
    restoreVar("TMPDIR", m_tmpdir);
    restoreVar("USER", m_user);
    // A failure here is recorded without returning, so the folder is still removed.
    if (chdir(m_savedCwd.c_str()) != 0) {
        ADD_FAILURE() << "cannot return to " << m_savedCwd;
    }
    // With an error code, a failed removal does not throw a filesystem error out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(m_tempDir, ignored);
}

std::string LoftanTempEnvTest::tempPath(const std::string& name) const { return m_tempDir + "/" + name; }

std::string LoftanTempEnvTest::writeTempFile(const std::string& name, const std::string& bytes) const {
    const std::string path = tempPath(name);
    // The stream closes when the function returns, so the caller finds the bytes written out.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

std::string LoftanTempEnvTest::readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A variable that was unset stays distinct from an empty one, because restoreVar removes the first
// and sets the second to "". The value is copied, as a later setenv may invalidate getenv's
// pointer.
LoftanTempEnvTest::SavedVar LoftanTempEnvTest::saveVar(const char* name) {
    SavedVar saved;
    if (const char* value = std::getenv(name)) {
        saved.wasSet = true;
        saved.value = value;
    }
    return saved;
}

void LoftanTempEnvTest::restoreVar(const char* name, const SavedVar& saved) {
    if (saved.wasSet) {
        setenv(name, saved.value.c_str(), 1);
    } else {
        unsetenv(name);
    }
}
