// The script consoles' kept texts shared by two copies of the program: a
// number one copy's console holds is skipped by the other copy, which takes
// the next free one, and nothing of either copy's text is lost; a copy that
// ends lets its numbers go. The other copy is a child process here.

#include "app/KRScriptConsoleStore.h"

#include "LoftanTestEnv.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class KRScriptConsoleStoreTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        KRScriptConsoleStore::setFolder(KRStringW(tempDir().c_str()));
    }
    void TearDown() override {
        KRScriptConsoleStore::setFolder(KRStringW());
        LoftanTempEnvTest::TearDown();
    }
};

// The other copy: claims a number, tells which through `told`, waits for a
// byte on `go`, then (when `keepText`) keeps its text there and ends, or
// ends without keeping it, as a copy that is killed does.
class OtherCopy {
public:
    explicit OtherCopy(bool keepText) {
        int toParent[2];
        int toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(toParent[0]);
            close(toChild[1]);
            KRStringW kept;
            const int slot = KRScriptConsoleStore::claim(kept);
            const bool sawKept = kept == KRStringW(u"# kept\n");
            const int report[2] = {slot, sawKept ? 1 : 0};
            char byte = 0;
            if (write(toParent[1], report, sizeof report) != sizeof report || read(toChild[0], &byte, 1) != 1) {
                _exit(2);
            }
            if (keepText) {
                KRScriptConsoleStore::keep(slot, KRStringW(u"# the other copy's\n"));
            }
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        m_told = toParent[0];
        m_go = toChild[1];
        int report[2] = {0, 0};
        if (m_pid > 0 && read(m_told, report, sizeof report) == sizeof report) {
            m_slot = report[0];
            m_sawKept = report[1] == 1;
        }
    }
    // Lets the copy go on and end; its exit status.
    int finish() {
        const char byte = 1;
        if (write(m_go, &byte, 1) != 1) {
            return -1;
        }
        int status = -1;
        waitpid(m_pid, &status, 0);
        close(m_told);
        close(m_go);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int slot() const { return m_slot; }
    bool sawKept() const { return m_sawKept; }

private:
    pid_t m_pid = -1;
    int m_told = -1;
    int m_go = -1;
    int m_slot = 0;
    bool m_sawKept = false;
};

TEST_F(KRScriptConsoleStoreTest, ANumberTheOtherCopyHoldsIsSkippedAndNoTextIsLost) {
    writeTempFile("script-console-1.py", "# kept\n");
    OtherCopy other(true);
    ASSERT_EQ(other.slot(), 1);
    EXPECT_TRUE(other.sawKept()) << "the other copy took over the kept text";

    KRStringW kept;
    const int slot = KRScriptConsoleStore::claim(kept);
    EXPECT_EQ(slot, 2) << "the number the other copy holds is skipped";
    EXPECT_EQ(kept, KRStringW());
    EXPECT_EQ(other.finish(), 0);
    KRScriptConsoleStore::keep(slot, KRStringW(u"# this copy's\n"));
    EXPECT_EQ(readFileBytes(tempPath("script-console-1.py")), "# the other copy's\n");
    EXPECT_EQ(readFileBytes(tempPath("script-console-2.py")), "# this copy's\n");

    // Let go by the other copy, its number and text come to this one.
    EXPECT_EQ(KRScriptConsoleStore::claim(kept), 1);
    EXPECT_EQ(kept, KRStringW(u"# the other copy's\n"));
    KRScriptConsoleStore::keep(1, kept);
}

TEST_F(KRScriptConsoleStoreTest, ACopyThatEndsWithoutKeepingLetsItsNumberGo) {
    writeTempFile("script-console-1.py", "# kept\n");
    OtherCopy other(false);
    ASSERT_EQ(other.slot(), 1);
    EXPECT_EQ(other.finish(), 0);
    KRStringW kept;
    EXPECT_EQ(KRScriptConsoleStore::claim(kept), 1);
    EXPECT_EQ(kept, KRStringW(u"# kept\n"));
    KRScriptConsoleStore::keep(1, kept);
}

}  // namespace
