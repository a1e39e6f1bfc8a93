/*
 * Sets up the process-wide surroundings of a fuzz run and turns a failed check into a line on
 * stderr and an abort. One static string holds the folder path and doubles as the started flag:
 * startFolder fills it once, and the 3D and engine starts call it first, so that the folder, the
 * environment variables and the log path are in place before the framework comes up. writeFile
 * builds on that path, so one of the three starts must come before it. The mesh and scene checks
 * end in require, as do failures to make the folder, start the engine or write a file.
 */
#include "KRFuzzEnv.h"

#include "LoftanLib.h"
#include "framework/app/KRApplication.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRProcessServer.h"
#include "framework/core/KRStringW.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

// Built at the first call, which startFolder makes before it registers its exit handler; the
// string is therefore destroyed after that handler has run.
std::string& folderPath() {
    static std::string path;
    return path;
}

}  // namespace

bool KRFuzzEnv::logWanted() { return std::getenv("LOFTAN_FUZZ_LOG") != nullptr; }

void KRFuzzEnv::startFolder() {
    if (!folderPath().empty()) {
        return;
    }
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives "/tmp/loftan_fuzz_XXXXXX". mkdtemp overwrites the six X in
    // place, so from then on pattern is the real folder's path.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/loftan_fuzz_XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr || chdir(pattern.c_str()) != 0) {
        require(false, "the fuzz folder cannot be made", pattern);
    }
    folderPath() = pattern;
    if (logWanted()) {
        std::fprintf(stderr, "fuzz folder (kept, with its user log): %s\n", pattern.c_str());
    } else {
        // Gone at a normal exit; a finding's abort leaves it for a look.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folderPath(), ignored);
        });
    }
    // TMPDIR is replaced after it was read above as the base; the other way round the folder would
    // be sought inside itself.
    setenv("HOME", pattern.c_str(), 1);
    setenv("TMPDIR", pattern.c_str(), 1);
    setenv("USER", "loftan_fuzzer", 1);
    // The engine writes its user log beside the executable it thinks it is.
    KRProcessServer::setCachedProcessFileName(KRStringW((pattern + "/fuzz-host").c_str()));
    KRLogServer::setUserLogFile(KRStringW((pattern + "/_UserLog_Fuzz.txt").c_str()), false, true);
    KRLogServer::enableUserLog(logWanted());
}

void KRFuzzEnv::start3D() {
    static KRApplication3D* app = nullptr;
    // The first call falls through to the full start and resets nothing; the second and later
    // calls stop here.
    if (app != nullptr) {
        // Readers register what they load with the material manager: a
        // fresh one per input keeps a long run from piling them up.
        KRMaterialMgr::releaseSingleton();
        KRMaterialMgr::initSingleton();
        return;
    }
    startFolder();
    app = new KRApplication3D();
    app->init_Fmk3D();
    KRApplication::buildParamsAndCommands_Fmk();
    app->buildParamsAndCommands_Fmk3D();
    // Set again after the start-up calls, so that the log switch ends as LOFTAN_FUZZ_LOG asks
    // whatever they did to it.
    KRLogServer::enableUserLog(logWanted());
}

void KRFuzzEnv::startEngine() {
    if (TSLib_isStarted() != 0) {
        return;
    }
    startFolder();
    require(TSLib_start("LoftanFuzz") == 1, "TSLib_start failed");
    TSLib_setUserLogFlags(0);
    KRLogServer::enableUserLog(logWanted());
}

const std::string& KRFuzzEnv::folder() { return folderPath(); }

std::string KRFuzzEnv::writeFile(const std::string& name, const std::string& bytes) {
    require(!folderPath().empty(), "a harness writes a file before it started its folder", name);
    const std::string path = folderPath() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test must come after it: a full disk may show
    // up just here.
    out.close();
    require(!out.fail(), "a fuzz input cannot be written", path);
    return path;
}

std::string KRFuzzEnv::readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, with no failure reported.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void KRFuzzEnv::require(bool ok, const char* what, const std::string& detail) {
    if (ok) {
        return;
    }
    std::fprintf(stderr, "==loftan fuzz== check failed: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    // abort does not promise to flush streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void KRFuzzEnv::requireSoundMesh(const KRMesh& mesh, const char* what) {
    KRStringC message;
    require(KRMeshInputChecker::checkMesh(mesh, message), what, message);
}

void KRFuzzEnv::requireSoundScene(const KRScene& scene, const char* what) {
    KRSceneObjectArray objects;
    scene.getAllObjects(objects, false);
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        if (const KRMesh* mesh = scene.getMeshFromSO(object.get(), 1, -1)) {
            requireSoundMesh(*mesh, what);
        }
    }
}
