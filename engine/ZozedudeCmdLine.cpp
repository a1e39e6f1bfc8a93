#include "engine/ZozedudeCmdLine.h"

#include "engine/ZozedudePipeline.h"
#include "engine/ZozedudeStartup.h"
#include "engine/ZozedudeStopSignals.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework3d/io/KRInputFileServer.h"

#include <cstdio>
#include <memory>

namespace Zozedude {

namespace {

constexpr const char* kVersion = "1.1";

KRArray<KRStringW> argumentsOf(const wchar_t* commandLine, int argc, char** argv) {
    KRArray<KRStringW> args;
    if (commandLine != nullptr && *commandLine != 0 && argc == 0) {
        KRStringServer::splitCmdLineArgs(args, KRStringW(commandLine));
        return args;
    }
    if (argc > 1 && argv != nullptr) {
        KRStringServer::extractCmdLineArgs(args, argc, argv);
        args.erase(args.begin());
    }
    return args;
}

// Releases whatever the job started, on every path out of it: first the
// run's objects, which belong to the engine being released.
class JobRelease {
public:
    explicit JobRelease(Zozedude_RemeshingData& handle) : m_handle(handle) {}
    ~JobRelease() {
        m_handle.clearAll();
        doReleaseApp();
    }
    JobRelease(const JobRelease&) = delete;
    JobRelease& operator=(const JobRelease&) = delete;

private:
    Zozedude_RemeshingData& m_handle;
};

int runJob(Zozedude_RemeshingData& handle, int argc, char** argv) {
    doInit_PreSettingsLoading();
    JobRelease release(handle);
    if (handle.settingsFilePath.empty()) {
        KRLogServer::userLog("ERROR: Settings files not set in command line!\n");
        return kRunBadInput;
    }
    handle.clearSettingsFileStuff();
    if (handle.loadSettingsFile(nullptr)) {
        // A file that was there but refused has its reason logged already.
        KRLogServer::userLog(KRInputFileServer::isRegularFile(handle.settingsFilePath)
                                 ? "ERROR: Settings file refused!\n"
                                 : "ERROR: Settings files not found on the disk!\n");
        return kRunBadInput;
    }
    doInit_PostSettingsLoading(argc, argv);
    return _doRetopo_MAIN(handle);
}

}  // namespace

CmdLineInfo extractCmdLineInfo(Zozedude_RemeshingData& handle, const wchar_t* commandLine, int argc, char** argv) {
    CmdLineInfo info;
    const KRArray<KRStringW> args = argumentsOf(commandLine, argc, argv);
    KRStringW settingsPath;
    for (long long i = 0; i < args.size(); ++i) {
        if (args[i] == L"-version") {
            info.versionAsked = true;
        } else if (args[i] == L"-s" && i + 1 < args.size()) {
            settingsPath = args[++i];
            KRStringServer::removeSurroundingQuotes(settingsPath, false, true, true);
        }
    }
    handle.settingsFilePath = settingsPath;
    return info;
}

int DoRetopoFromCmdLine(const wchar_t* commandLine, int argc, char** argv) {
    auto handle = std::make_unique<Zozedude_RemeshingData>();
    if (extractCmdLineInfo(*handle, commandLine, argc, argv).versionAsked) {
        std::fputs(kVersion, stdout);
        std::fflush(stdout);
        return kRunDone;
    }
    const ZozedudeStopSignals signals;
    return runJob(*handle, argc, argv);
}

}  // namespace Zozedude
