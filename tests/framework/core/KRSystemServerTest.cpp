/*
 * Checks the system services by their visible effects: values read from the environment, shell
 * lines built and run, and programs started with or without waiting. Started programs write to
 * relative names that the tests read back through tempPath, so the working directory has to be the
 * temporary folder of the fixture. To show where one argument ends and the next begins, the
 * programs print each argument followed by a bar. The launch functions answer -1 in the cases here
 * even when the program ran, so the written file is the evidence there.
 */
#include "framework/core/KRSystemServer.h"

#include "LoftanTestEnv.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using KRSystemServerTest = LoftanTempEnvTest;

// Empty strings are kept as entries, so words({""}) is an array of one empty word and not an empty
// array.
KRArray<KRStringC> words(std::initializer_list<const char*> list) {
    KRArray<KRStringC> out;
    for (const char* word : list) {
        out.push_back(word);
    }
    return out;
}

// A shell line that writes its positional arguments, each followed by '|',
// to `target` (a redirection such as "> file" or ">&5"). The arguments reach
// it as separate words, never through a shell's parsing.
KRStringC printArgsTo(const std::string& target) { return KRStringC("printf '%s|' \"$@\" " + target); }

TEST_F(KRSystemServerTest, EnvironmentVariablesAreDecodedAndMissingOnesAreEmpty) {
    // C3 A9 is the UTF-8 form of U+00E9, so a value widened byte by byte would give two characters
    // and fail the comparison.
    setenv("LOFTAN_TEST_VAR", "caf\xC3\xA9", 1);
    EXPECT_EQ(KRSystemServer::getEnvVar("LOFTAN_TEST_VAR"), KRStringW(L"caf\u00E9"));
    EXPECT_EQ(KRSystemServer::getEnvVar(KRStringW(L"LOFTAN_TEST_VAR")), KRStringW(L"caf\u00E9"));
    setenv("LOFTAN_TEST_VAR", "", 1);
    EXPECT_TRUE(KRSystemServer::getEnvVar("LOFTAN_TEST_VAR").empty());
    unsetenv("LOFTAN_TEST_VAR");
    EXPECT_TRUE(KRSystemServer::getEnvVar("LOFTAN_TEST_VAR").empty());
    // The cast selects the overload for narrow strings; a null name has to read as a missing
    // variable.
    EXPECT_TRUE(KRSystemServer::getEnvVar(static_cast<const char*>(nullptr)).empty());

    // Nothing earlier in this test sets USER, so this relies on the environment having been
    // prepared with that name.
    EXPECT_EQ(KRSystemServer::getUserName(), KRStringW(L"loftan_tester"));
    // Without USER (or with an empty one) the name is read from the system.
    const passwd* user = getpwuid(getuid());
    // getpwuid gives null when the user id has no entry, and the loop below reads user->pw_name.
    ASSERT_NE(user, nullptr);
    // Null stands for an unset USER and "" for one that is set but empty; both have to fall back
    // to the system's name.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value) {
            setenv("USER", value, 1);
        } else {
            unsetenv("USER");
        }
        EXPECT_EQ(KRSystemServer::getUserName(), KRStringW(user->pw_name)) << (value ? "empty" : "unset");
    }
    // The loop leaves USER empty, so the name expected at the start is put back.
    setenv("USER", "loftan_tester", 1);
    EXPECT_EQ(KRSystemServer::getTempFolder(), KRStringW(tempDir().c_str()));
    // Without TMPDIR the answer is empty, so callers get no default such as /tmp.
    unsetenv("TMPDIR");
    EXPECT_TRUE(KRSystemServer::getTempFolder().empty());
}

TEST_F(KRSystemServerTest, MachineFigures) {
    char host[512] = {};
    // The size passed leaves the last zero byte alone, because a host name that is cut off need
    // not be terminated.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(KRSystemServer::getComputerName(), KRStringW(host));
    EXPECT_GE(KRSystemServer::idealThreadCount(), 1);
    EXPECT_TRUE(KRSystemServer::getCurrentModuleFileName().empty());

    // The figures start above zero, so a sum of 0 shows that the call wrote to them.
    unsigned long long a = 1, b = 2, c = 3, d = 4;
    KRSystemServer::getGlobalMemoryInfo(a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0u);
    a = b = 5;
    KRSystemServer::getCurrentProcessMemoryUsage(a, b);
    EXPECT_EQ(a + b, 0u);
    a = b = 5;
    KRSystemServer::getCurrentProcessPeakMemoryUsage(a, b);
    EXPECT_EQ(a + b, 0u);
    EXPECT_EQ(KRSystemServer::getCurrentProcessMemoryUsage(), 0u);
    EXPECT_EQ(KRSystemServer::getCurrentProcessPeakMemoryUsage(), 0u);
}

TEST_F(KRSystemServerTest, PublicDocumentsFolderWarnsInTheUserLogWhenMissing) {
    KRLogServer::init();
    // The user log needs a file and has to be enabled before the call, or the warning would have
    // nowhere to go.
    KRLogServer::setUserLogFile(KRStringW(tempPath("log.txt").c_str()), true, true);
    KRLogServer::enableUserLog(true);
    EXPECT_EQ(KRSystemServer::getPublicDocumentsFolder(), KRStringW(L"/usr/local/share"));
    // Read while the log server is still running, so the warning must already have reached the
    // file and not wait for uninit.
    const std::string log = readFileBytes(tempPath("log.txt"));
    KRLogServer::uninit();
    const bool exists = std::filesystem::exists("/usr/local/share");
    // Compares two truth values: the warning has to be there exactly when the folder is not. The
    // returned path is the same in both cases.
    EXPECT_EQ(log.find(" WARNING on getPublicDocumentsFolder()\n") != std::string::npos, !exists) << log;
}

TEST_F(KRSystemServerTest, ShellCommandLines) {
    struct Case {
        const char* command;
        const char* arguments;
        bool wait;
        const char* line;
    };
    // Empty arguments add no blank after the command, and not waiting adds " &", which makes the
    // shell run the command in the background.
    const Case cases[] = {
        {"ls", "", true, "ls"},
        {"ls", "", false, "ls &"},
        {"ls", "-l /tmp", true, "ls -l /tmp"},
        {"ls", "-l", false, "ls -l &"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRSystemServer::makeShellCommandLine(c.command, c.arguments, c.wait), KRStringC(c.line));
    }

    EXPECT_EQ(KRSystemServer::systemCmd("printf x > out.txt", true), 0);
    EXPECT_EQ(readFileBytes(tempPath("out.txt")), "x");
    // The command and its arguments reach a shell as one line, since the redirection inside the
    // arguments takes effect.
    EXPECT_EQ(KRSystemServer::systemCmd("printf", "y > out2.txt", true, false), 0);
    EXPECT_EQ(readFileBytes(tempPath("out2.txt")), "y");
}

TEST_F(KRSystemServerTest, WaitedProgramGetsItsArgumentsVerbatim) {
    // The word "sh" after the script becomes $0, so "$@" begins with "a b". A shell parsing the
    // words again would split that one and expand $HOME and the star.
    const int status = KRSystemServer::runProgram(
        words({"/bin/sh", "-c", printArgsTo("> args.txt").c_str(), "sh", "a b", "it's", "$HOME", "*", "-x"}), true);
    // The answer is a wait status and not an exit code, so WEXITSTATUS means something only once
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFileBytes(tempPath("args.txt")), "a b|it's|$HOME|*|-x|");

    // The bare name "sh" also shows that a program without a slash is searched for in PATH.
    const int failed = KRSystemServer::runProgram(words({"sh", "-c", "exit 3"}), true);
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 3);
}

TEST_F(KRSystemServerTest, ProgramsThatCannotStartAnswerMinusOne) {
    // No chmod follows here, so the script exists but has no execute permission.
    writeTempFile("not_executable", "#!/bin/sh\n");
    // Both modes have to give the same -1, so a detached start must also pass its failure back to
    // the caller.
    for (bool wait : {true, false}) {
        EXPECT_EQ(KRSystemServer::runProgram(KRArray<KRStringC>(), wait), -1);
        EXPECT_EQ(KRSystemServer::runProgram(words({""}), wait), -1);
        EXPECT_EQ(KRSystemServer::runProgram(words({"loftan-no-such-program"}), wait), -1);
        EXPECT_EQ(KRSystemServer::runProgram(words({"./not_executable"}), wait), -1);
        EXPECT_EQ(KRSystemServer::runProgram(words({"/"}), wait), -1);
    }
}

TEST_F(KRSystemServerTest, DetachedProgramRunsAndLeavesNoChildBehind) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The program has to inherit the write end under the same number: for descriptor 5 the script
    // ends in >&5.
    const std::string script = printArgsTo(">&" + std::to_string(fds[1]));
    EXPECT_EQ(KRSystemServer::runProgram(words({"/bin/sh", "-c", script.c_str(), "sh", "a b", "c"}), false), 0);
    // While this copy of the write end stays open, the read loop below would never see end of
    // file.
    close(fds[1]);

    // End of file comes once the program has exited.
    std::string received;
    char buffer[256];
    // A pipe may deliver the text in several pieces. Zero ends the loop, an interrupted read is
    // repeated and another error fails the test.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ASSERT_GT(n, 0);
        received.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    EXPECT_EQ(received, "a b|c|");

    // Neither the intermediate process nor the program is left as a child.
    errno = 0;
    // With WNOHANG a running child would give 0 and a finished one its process id; only a process
    // without children gets -1 and ECHILD.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(KRSystemServerTest, DetachedStartIsReportedWhenTheHostIgnoresSIGCHLD) {
    // While SIGCHLD is ignored, the system discards the status of ended children and waitpid fails
    // with ECHILD, so the start result cannot rest on that status alone.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGCHLD, &ignore, &saved), 0);
    const int started = KRSystemServer::runProgram(words({"true"}), false);
    const int missing = KRSystemServer::runProgram(words({"./missing"}), false);
    // Restored before the checks, so that later tests can wait for their children again.
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(missing, -1);
}

TEST_F(KRSystemServerTest, OpenFileGivesThePathAsOneArgument) {
    struct Case {
        const char* path;
        const char* argument;
    };
    const Case cases[] = {
        {"/tmp/my file.pdf", "/tmp/my file.pdf"},
        {"it's here.txt", "it's here.txt"},
        {"$(reboot);`x`", "$(reboot);`x`"},
        {"-rf", "./-rf"},
    };
    // Blanks, quotes and shell characters pass unchanged as one word. Only "-rf" gets "./" in
    // front, so that xdg-open cannot take it for an option.
    for (const Case& c : cases) {
        EXPECT_EQ(KRSystemServer::makeOpenFileArguments(c.path), words({"xdg-open", c.argument})) << c.path;
    }
    EXPECT_EQ(KRSystemServer::openFile(""), -1);
}

TEST_F(KRSystemServerTest, LaunchArgumentsSplitLikeACommandLine) {
    struct Case {
        const char* application;
        const char* arguments;
        KRArray<KRStringC> argv;
    };
    // The application stays one word even with blanks, and quotes around it are dropped. In the
    // arguments, double quotes group and vanish, also inside a word, so --name="a b" becomes
    // --name=a b. Two blanks in a row make no empty word, an unclosed quote runs to the end, and $
    // and ; stay plain text.
    const Case cases[] = {
        {"/opt/my app/tool", "", words({"/opt/my app/tool"})},
        {"\"/opt/my app/tool\"", "-v", words({"/opt/my app/tool", "-v"})},
        {"tool", "-s \"my file.txt\"  -v", words({"tool", "-s", "my file.txt", "-v"})},
        {"tool", "--name=\"a b\" x", words({"tool", "--name=a b", "x"})},
        {"tool", "a \"b c", words({"tool", "a", "b c"})},
        {"tool", "$HOME;ls", words({"tool", "$HOME;ls"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRSystemServer::makeLaunchArguments(c.application, c.arguments), c.argv) << c.application;
    }
}

TEST_F(KRSystemServerTest, LaunchApplicationRunsAPathWithBlanks) {
    std::filesystem::create_directory(tempPath("my dir"));
    // The script finds its own folder from $0, so its output lands beside it whatever the working
    // directory is.
    const std::string tool =
        writeTempFile("my dir/tool", "#!/bin/sh\n" + printArgsTo("> \"$(dirname \"$0\")/args.txt\"") + "\n");
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);

    // The answer is -1 although the program runs, so the file is what proves the launch; waiting
    // makes it complete before it is read.
    EXPECT_EQ(KRSystemServer::launchApplication(KRStringC(tool), KRStringC("x \"y z\""), true), -1);
    EXPECT_EQ(readFileBytes(tempPath("my dir/args.txt")), "x|y z|");

    // The wide form has to hand over U+00E9 as the UTF-8 bytes C3 A9. The script's ">" replaces
    // the file, so nothing from the first launch remains.
    EXPECT_EQ(KRSystemServer::launchApplication(KRStringW(tool.c_str()), KRStringW(L"\u00E9 w"), true), -1);
    EXPECT_EQ(readFileBytes(tempPath("my dir/args.txt")), "\xC3\xA9|w|");
}

TEST_F(KRSystemServerTest, ArrayFormsOfLaunchApplicationLaunchNothing) {
    // A launch would create launched.txt. Its absence is the real check, since the string forms
    // answer -1 even after running the program.
    const KRArray<KRStringC> arguments = words({"-c", "printf x > launched.txt"});
    EXPECT_EQ(KRSystemServer::launchApplication(KRStringC("/bin/sh"), arguments, true), -1);
    KRArray<KRStringW> wideArguments;
    wideArguments.push_back(L"-c");
    wideArguments.push_back(L"printf x > launched.txt");
    EXPECT_EQ(KRSystemServer::launchApplication(KRStringW(L"/bin/sh"), wideArguments, true), -1);
    EXPECT_FALSE(std::filesystem::exists(tempPath("launched.txt")));
}

}  // namespace
