#include "framework/core/KRSystemServer.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace {

bool isExecutableFile(const KRStringC& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file that execvp would run for `name`, found before any fork: the
// search allocates, which a child of a multithreaded process must not do.
// Empty when there is none.
KRStringC findProgram(const KRStringC& name) {
    if (name.empty()) {
        return KRStringC();
    }
    if (name.find('/') != KRStringC::npos) {
        return name;
    }
    const char* searchPath = getenv("PATH");
    const KRStringC folders = searchPath && *searchPath ? searchPath : "/bin:/usr/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == KRStringC::npos) {
            end = folders.size();
        }
        KRStringC folder = folders.substr(start, end - start);
        if (folder.empty()) {
            folder = ".";
        }
        const KRStringC candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return KRStringC();
}

// NUL-terminated pointers into `argv`, for the exec family.
std::vector<char*> execArguments(const KRArray<KRStringC>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(static_cast<size_t>(argv.size()) + 1);
    for (const KRStringC& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

int waitForChild(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

int runAndWait(const KRStringC& program, char* const* argv) {
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    return waitForChild(child);
}

void reportErrnoAndExit(int fd) {
    const int error = errno;
    ssize_t ignored = write(fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Starts the program as a grandchild: an intermediate child forks it and
// exits at once and is reaped here, so the program is adopted by init and
// never becomes a zombie of this process. A close-on-exec pipe tells whether
// the exec succeeded: it reaches end of file without data exactly when it
// did. Between fork and exec only async-signal-safe calls are made.
int runDetached(const KRStringC& program, char* const* argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (child == 0) {
        close(fds[0]);
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            reportErrnoAndExit(fds[1]);
        }
        if (grandchild == 0) {
            execve(program.c_str(), argv, environ);
            reportErrnoAndExit(fds[1]);
        }
        _exit(0);
    }
    close(fds[1]);
    const int intermediateStatus = waitForChild(child);
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(fds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(fds[0]);
    // A host that ignores SIGCHLD has its children reaped by the kernel, and
    // waitpid cannot tell the status: the pipe alone answers then.
    const bool intermediateOk =
        intermediateStatus < 0 || (WIFEXITED(intermediateStatus) && WEXITSTATUS(intermediateStatus) == 0);
    return intermediateOk && got == 0 ? 0 : -1;
}

// Removes the double quotes that grouped a command-line word: they mark
// grouping, not content, as they would for a shell.
KRStringC withoutDoubleQuotes(const KRStringC& word) {
    KRStringC text;
    text.reserve(word.size());
    for (const char c : word) {
        if (c != '"') {
            text += c;
        }
    }
    return text;
}

}  // namespace

KRStringW KRSystemServer::getEnvVar(const char* name) {
    if (!name) {
        return KRStringW();
    }
    return getEnvVar(KRStringW(name));
}

KRStringW KRSystemServer::getEnvVar(const KRStringW& name) {
    const char* value = getenv(name.toUtf8().c_str());
    return value ? KRStringW(value) : KRStringW();
}

// A session started without a login shell (a service, a desktop launcher,
// `env -i`) has no USER: the name is then the process's user's own, from the
// password database.
KRStringW KRSystemServer::getUserName() {
    const KRStringW fromEnvironment = getEnvVar("USER");
    if (!fromEnvironment.empty()) {
        return fromEnvironment;
    }
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1 << 20) {
        buffer.resize(buffer.size() * 2);
    }
    return found && found->pw_name ? KRStringW(found->pw_name) : KRStringW();
}

KRStringW KRSystemServer::getTempFolder() { return getEnvVar("TMPDIR"); }

KRStringW KRSystemServer::getComputerName() {
    char name[512];
    if (gethostname(name, sizeof name) != 0) {
        return KRStringW();
    }
    // A name cut to the buffer need not be terminated.
    name[sizeof name - 1] = '\0';
    return KRStringW(name);
}

KRStringW KRSystemServer::getPublicDocumentsFolder() {
    const KRStringW folder(L"/usr/local/share");
    if (!KRDiskServer::folderExists(folder)) {
        KRLogServer::userLog(KRStringC(" WARNING on getPublicDocumentsFolder()"));
    }
    return folder;
}

KRStringW KRSystemServer::getCurrentModuleFileName() { return KRStringW(); }

int KRSystemServer::idealThreadCount() {
    // Every parallel loop asks, and the system answers by reading its list
    // of online processors: the count is read once, at the first question.
    static const int count = [] {
        const unsigned int hardware = std::thread::hardware_concurrency();
        return hardware == 0 ? 1 : static_cast<int>(hardware);
    }();
    return count;
}

KRStringC KRSystemServer::makeShellCommandLine(const KRStringC& command, const KRStringC& arguments, bool wait) {
    KRStringC line = command;
    if (!arguments.empty()) {
        line += ' ';
        line += arguments;
    }
    if (!wait) {
        line += " &";
    }
    return line;
}

int KRSystemServer::systemCmd(const KRStringC& command, bool wait) {
    return system(makeShellCommandLine(command, KRStringC(), wait).c_str());
}

int KRSystemServer::systemCmd(const KRStringC& command, const KRStringC& arguments, bool wait, bool) {
    return system(makeShellCommandLine(command, arguments, wait).c_str());
}

int KRSystemServer::runProgram(const KRArray<KRStringC>& argv, bool wait) {
    if (argv.empty()) {
        return -1;
    }
    const KRStringC program = findProgram(argv[0]);
    if (program.empty()) {
        return -1;
    }
    const std::vector<char*> pointers = execArguments(argv);
    return wait ? runAndWait(program, pointers.data()) : runDetached(program, pointers.data());
}

KRArray<KRStringC> KRSystemServer::makeOpenFileArguments(const KRStringC& path) {
    return {"xdg-open", path.startsWith("-") ? "./" + path : path};
}

int KRSystemServer::openFile(const KRStringC& path) {
    if (path.empty()) {
        return -1;
    }
    return runProgram(makeOpenFileArguments(path), false);
}

KRArray<KRStringC> KRSystemServer::makeLaunchArguments(const KRStringC& application, const KRStringC& arguments) {
    KRStringC program = application;
    KRStringServer::removeSurroundingQuotes(program, false, false, true);
    KRArray<KRStringC> words;
    KRStringServer::splitCmdLineArgs(words, arguments);
    KRArray<KRStringC> argv;
    argv.reserve(words.size() + 1);
    argv.push_back(program);
    for (const KRStringC& word : words) {
        argv.push_back(withoutDoubleQuotes(word));
    }
    return argv;
}

long long KRSystemServer::launchApplication(const KRStringC& application, const KRStringC& arguments, bool wait) {
    runProgram(makeLaunchArguments(application, arguments), wait);
    return -1;
}

long long KRSystemServer::launchApplication(const KRStringW& application, const KRStringW& arguments, bool wait) {
    return launchApplication(KRStringServer::toAscii(application), KRStringServer::toAscii(arguments), wait);
}

long long KRSystemServer::launchApplication(const KRStringC&, const KRArray<KRStringC>&, bool) { return -1; }

long long KRSystemServer::launchApplication(const KRStringW&, const KRArray<KRStringW>&, bool) { return -1; }

// The engine reports no memory figures; the desktop build reads them
// (KRSystemServer_Qt.cpp).
#if !LOFTAN_DESKTOP
void KRSystemServer::getGlobalMemoryInfo(unsigned long long& a, unsigned long long& b, unsigned long long& c,
                                         unsigned long long& d) {
    a = b = c = d = 0;
}

void KRSystemServer::getCurrentProcessMemoryUsage(unsigned long long& a, unsigned long long& b) { a = b = 0; }

unsigned long long KRSystemServer::getCurrentProcessMemoryUsage() { return 0; }

void KRSystemServer::getCurrentProcessPeakMemoryUsage(unsigned long long& a, unsigned long long& b) { a = b = 0; }

unsigned long long KRSystemServer::getCurrentProcessPeakMemoryUsage() { return 0; }
#endif
