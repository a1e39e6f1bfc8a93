// The engine's exported C interface: the TSLib_ functions and the
// command-line entry. Each checks the process-wide state and its arguments,
// then hands the work to the engine; no exception leaves it.
#include "LoftanLib.h"

#include "engine/ZozedudeCmdLine.h"
#include "engine/ZozedudePipeline.h"
#include "engine/ZozedudeRunChecks.h"
#include "engine/ZozedudeSavedCase.h"
#include "engine/ZozedudeStartup.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/core/KRLogServer.h"
#include "framework/math/KRLinearSolver.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

// The records are the interface's binary contract with hosts built against
// any engine.
static_assert(sizeof(TSLib_Mesh) == 144, "TSLib_Mesh is 144 bytes");
static_assert(offsetof(TSLib_Mesh, vertices) == 0);
static_assert(offsetof(TSLib_Mesh, numVertices) == 8);
static_assert(offsetof(TSLib_Mesh, polygonStarts) == 16);
static_assert(offsetof(TSLib_Mesh, numPolygonStarts) == 24);
static_assert(offsetof(TSLib_Mesh, cornerVertexIndices) == 32);
static_assert(offsetof(TSLib_Mesh, numCorners) == 40);
static_assert(offsetof(TSLib_Mesh, reserved1) == 44);
static_assert(offsetof(TSLib_Mesh, cornerNormalIndices) == 72);
static_assert(offsetof(TSLib_Mesh, normals) == 80);
static_assert(offsetof(TSLib_Mesh, numNormals) == 88);
static_assert(offsetof(TSLib_Mesh, materialIds) == 96);
static_assert(offsetof(TSLib_Mesh, vertexColors) == 104);
static_assert(offsetof(TSLib_Mesh, polygroups) == 112);
static_assert(offsetof(TSLib_Mesh, reserved2) == 120);

static_assert(sizeof(TSLib_Curve) == 24, "TSLib_Curve is 24 bytes");
static_assert(offsetof(TSLib_Curve, points) == 0);
static_assert(offsetof(TSLib_Curve, numPoints) == 8);
static_assert(offsetof(TSLib_Curve, curveType) == 12);
static_assert(offsetof(TSLib_Curve, strength) == 16);

static_assert(sizeof(bool) == 1, "bool fields are one byte");
static_assert(sizeof(TSLib_RemeshSettings) == 48, "TSLib_RemeshSettings is 48 bytes");
static_assert(offsetof(TSLib_RemeshSettings, TargetQuadCount) == 0);
static_assert(offsetof(TSLib_RemeshSettings, TargetQuadCountAsInputPercentage) == 4);
static_assert(offsetof(TSLib_RemeshSettings, TargetEdgeLength) == 8);
static_assert(offsetof(TSLib_RemeshSettings, AdaptiveQuadCount) == 12);
static_assert(offsetof(TSLib_RemeshSettings, CurvatureAdaptivness) == 16);
static_assert(offsetof(TSLib_RemeshSettings, SymAxis) == 24);
static_assert(offsetof(TSLib_RemeshSettings, SymLocal) == 32);
static_assert(offsetof(TSLib_RemeshSettings, MaxThreadCount) == 36);
static_assert(offsetof(TSLib_RemeshSettings, AutoDetectHardEdges) == 40);
static_assert(offsetof(TSLib_RemeshSettings, UseMaterialIds) == 41);
static_assert(offsetof(TSLib_RemeshSettings, UsePolygonGroups) == 42);
static_assert(offsetof(TSLib_RemeshSettings, UseSmoothingGroups) == 43);
static_assert(offsetof(TSLib_RemeshSettings, UseHardEdgeFlags) == 44);
static_assert(offsetof(TSLib_RemeshSettings, UseIndexedNormals) == 45);

namespace {

// The bytes of a settings record a host sets; the rest is padding.
constexpr size_t kSettingsBytesRead = offsetof(TSLib_RemeshSettings, UseIndexedNormals) + 1;

// What the interface itself keeps between calls: whether the engine is
// started, whether a run (or a command-line job) is going on, the buffer
// behind the texts of TSLib_readSettings, and the handles it gave out,
// which it owns until TSLib_endOneRemeshing or TSLib_end.
struct InterfaceState {
    bool started = false;
    bool running = false;
    std::unique_ptr<Zozedude_RemeshingData> readSettingsBuffer;
    std::unordered_map<const void*, std::unique_ptr<Zozedude_RemeshingData>> handles;
};

InterfaceState& state() {
    static InterfaceState s;
    return s;
}

// A handle this interface gave out and has not destroyed; null otherwise
// (null, a pointer from elsewhere, one already ended, or any handle before
// TSLib_start).
Zozedude_RemeshingData* findHandle(const void* handle) {
    auto found = state().handles.find(handle);
    return found != state().handles.end() ? found->second.get() : nullptr;
}

// One run at a time: the flag is set for the length of the scope.
class RunningScope {
public:
    RunningScope() { state().running = true; }
    ~RunningScope() { state().running = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

// fn's answer, or `refused` when anything is thrown.
template <typename Result, typename Fn>
Result guarded(Result refused, Fn&& fn) noexcept {
    try {
        return fn();
    } catch (...) {
        return refused;
    }
}

void releaseEngine() {
    InterfaceState& s = state();
    s.started = false;
    // The runs' scenes and remeshers belong to the engine being released.
    s.handles.clear();
    s.readSettingsBuffer.reset();
    Zozedude::doReleaseApp();
}

void reportOutOfMemory() {
    if (TSLib_ProgressCallback callback = s_staticDatas.progressCallback) {
        callback("Error: Remeshing failed. (OutOfMemory)", 0, -1.0f);
    }
}

}  // namespace

extern "C" {

int TSLib_start(const char* hostAppName) {
    if (state().started) {
        return 0;
    }
    return guarded(0, [hostAppName] {
        state().started = true;
        try {
            Zozedude::doInit_PreSettingsLoading();
            s_staticDatas.libraryMode = true;
            s_staticDatas.hostAppName = hostAppName != nullptr ? hostAppName : "";
            Zozedude::doInit_PostSettingsLoading(0, nullptr);
        } catch (...) {
            releaseEngine();
            return 0;
        }
        return 1;
    });
}

int TSLib_end(void) {
    if (!state().started || state().running) {
        return 0;
    }
    return guarded(0, [] {
        releaseEngine();
        // A solve an aborted run stopped waiting for runs the engine's code:
        // it must end before the host may unload the library.
        KRLinearSolver::waitForAbandonedSolves();
        return 1;
    });
}

int TSLib_isStarted(void) { return state().started ? 1 : 0; }

void TSLib_setProgressCallback(TSLib_ProgressCallback cb) { s_staticDatas.progressCallback = cb; }

void TSLib_setOutputCallback(TSLib_OutputCallback cb) { s_staticDatas.outputCallback = cb; }

void TSLib_setUserLogFlags(int flags) { s_staticDatas.userLogFlags = flags; }

void* TSLib_startOneRemeshing(void* userData) {
    if (!state().started) {
        return nullptr;
    }
    return guarded<void*>(nullptr, [userData]() -> void* {
        auto handle = std::make_unique<Zozedude_RemeshingData>();
        handle->userData = userData;
        Zozedude_RemeshingData* raw = handle.get();
        state().handles.emplace(raw, std::move(handle));
        return raw;
    });
}

void TSLib_endOneRemeshing(void* handle) {
    // The running handle stays: a host's callback cannot pull it from under
    // its run.
    if (findHandle(handle) != nullptr && !state().running) {
        guarded(0, [handle] { return static_cast<int>(state().handles.erase(handle)); });
    }
}

int TSLib_setInputMesh(const TSLib_Mesh* mesh, void* handle) {
    Zozedude_RemeshingData* run = findHandle(handle);
    if (run == nullptr || mesh == nullptr) {
        return 0;
    }
    run->inputMesh = *mesh;
    return 1;
}

int TSLib_addCurve(const TSLib_Curve* curve, void* handle) {
    Zozedude_RemeshingData* run = findHandle(handle);
    if (run == nullptr || curve == nullptr) {
        return 0;
    }
    return guarded(0, [run, curve] {
        run->curves.push_back(*curve);
        return 1;
    });
}

int TSLib_setRemeshSettings(const TSLib_RemeshSettings* settings, void* handle) {
    Zozedude_RemeshingData* run = findHandle(handle);
    if (run == nullptr || settings == nullptr) {
        return 0;
    }
    std::memcpy(&run->inputSettings, settings, kSettingsBytesRead);
    return 1;
}

int TSLib_setHashCode(int code, void* handle) {
    Zozedude_RemeshingData* run = findHandle(handle);
    if (run == nullptr) {
        return 0;
    }
    run->SHCode = code;
    run->hasSHCode = true;
    return 1;
}

int TSLib_doQuadRemeshing(void* handle) {
    Zozedude_RemeshingData* run = findHandle(handle);
    if (run == nullptr || state().running) {
        return 0;
    }
    return guarded(0, [run] {
        RunningScope running;
        try {
            run->copyTSLibInputSettings();
            Zozedude::_doRetopo_MAIN(*run);
        } catch (const std::bad_alloc&) {
            reportOutOfMemory();
        }
        return 1;
    });
}

int TSLib_readSettings(const char* settingsPath, TSLib_RemeshSettings* out, const char** fileIn, const char** fileOut,
                       const char** progressFile, const char** hostApp) {
    if (!state().started || out == nullptr) {
        return 0;
    }
    return guarded(0, [=] {
        std::unique_ptr<Zozedude_RemeshingData>& buffer = state().readSettingsBuffer;
        if (!buffer) {
            buffer = std::make_unique<Zozedude_RemeshingData>();
        }
        buffer->settingsFilePath = KRStringW(settingsPath);
        if (buffer->loadSettingsFile(nullptr)) {
            return 0;
        }
        // The record reaches the host's own run as it stands: numbers the
        // run would refuse are refused here too, and forgotten, so that the
        // next file does not take them over.
        KRStringC message;
        if (!ZozedudeRunChecks::checkNumbers(*buffer, message)) {
            KRLogServer::userLog("ERROR: settings file refused: %s", message.c_str());
            buffer = std::make_unique<Zozedude_RemeshingData>();
            return 0;
        }
        buffer->copyInternalInputSettingsToTSLib(*out);
        const std::pair<const char**, const KRStringC*> texts[] = {{fileIn, &buffer->fileInText},
                                                                   {fileOut, &buffer->fileOutText},
                                                                   {progressFile, &buffer->progressFileText},
                                                                   {hostApp, &s_staticDatas.hostAppName}};
        for (const auto& [target, text] : texts) {
            if (target != nullptr) {
                *target = text->c_str();
            }
        }
        return 1;
    });
}

int TSLib_saveCurrentMeshAndSettings(const char* settingsPath, const char* inputMeshPath, void* handle) {
    const Zozedude_RemeshingData* run = findHandle(handle);
    if (run == nullptr) {
        return 0;
    }
    return guarded(
        0, [=] { return ZozedudeSavedCase::save(*run, KRStringW(settingsPath), KRStringW(inputMeshPath)) ? 1 : 0; });
}

bool TSLib_InternalDebug(int code, const void*, int) {
    return state().started && code != 10 && code != 11 && code != 12;
}

int TSLib_runSavedRemeshingCase(const void* data) {
    if (!state().started) {
        return 0;
    }
    TSLib_InternalDebug(20, data, 0);
    return 1;
}

int dllLinuxMain(int argc, char** argv) {
    // The job starts and releases the engine itself: inside a host that
    // started it, that release would end the host's engine.
    if (state().started || state().running) {
        return Zozedude::kRunFailed;
    }
    try {
        RunningScope running;
        return Zozedude::DoRetopoFromCmdLine(nullptr, argc, argv);
    } catch (const std::bad_alloc&) {
        return Zozedude::kRunOutOfMemory;
    } catch (...) {
        return Zozedude::kRunFailed;
    }
}

}  // extern "C"
