// The C interface as a host drives it: the bytes decode into a mesh record,
// guide curves and a settings record (KRFuzzHostCase), which go through
// TSLib_setInputMesh, TSLib_addCurve and TSLib_setRemeshSettings into a
// whole run. The progress callback asks the run to stop once its time is
// up (LOFTAN_FUZZ_RUN_SECONDS, 2 by default), so that a run that never
// checks for the abort shows as a timeout. A delivered result must be a
// mesh that passes the input check; a case the host saves must read back
// with the same settings and a sound mesh.
#include "KRFuzzEnv.h"
#include "KRFuzzHostCase.h"
#include "KRFuzzSettingsCheck.h"
#include "LoftanLib.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/mesh/KRMesh.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point& deadline() {
    static Clock::time_point at;
    return at;
}

double runSeconds() {
    const char* text = std::getenv("LOFTAN_FUZZ_RUN_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 2.0;
}

bool onProgress(const char* message, int, float value) {
    if (message != nullptr && KRFuzzEnv::logWanted()) {
        std::fprintf(stderr, "%s (%g)\n", message, value);
    }
    return message != nullptr || Clock::now() < deadline();
}

void onOutput(const TSLib_Mesh* result, void*) {
    KRFuzzEnv::require(result != nullptr && result->numVertices >= 0 && result->numCorners >= 0,
                       "C interface: the result record is malformed");
    KRArray<KRVec3f> positions;
    for (int v = 0; v < result->numVertices; ++v) {
        const float* p = result->vertices + 3 * v;
        positions.push_back(KRVec3f(p[0], p[1], p[2]));
    }
    const KRArray<int> corners(result->cornerVertexIndices, result->cornerVertexIndices + result->numCorners);
    KRArray<int> starts;
    int type = result->numPolygonStarts == 4 ? 1 : 2;
    if (result->polygonStarts != nullptr) {
        starts = KRArray<int>(result->polygonStarts, result->polygonStarts + result->numPolygonStarts);
        type = 0;
    }
    if (KRFuzzEnv::logWanted()) {
        std::fprintf(stderr, "delivered %d vertices, %d corners\n", result->numVertices, result->numCorners);
    }
    KRStringC message;
    KRFuzzEnv::require(KRMeshInputChecker::checkFaces(type, starts, corners, positions.size(), message) &&
                           KRMeshInputChecker::checkPositions(positions, "result vertex", message),
                       "C interface: the result mesh fails the input check", message);
}

// Saves the case as a host asks for it, then reads it back as the
// command-line job would.
void saveAndReadBack(void* handle, const KRFuzzHostCase& input) {
    const std::string settingsPath = KRFuzzEnv::folder() + "/case.txt";
    if (TSLib_saveCurrentMeshAndSettings(settingsPath.c_str(), "./case_inputMesh.zemmesh", handle) != 1) {
        return;
    }
    Zozedude_RemeshingData expected;
    expected.copyTSLibInputSettings(input.settingsRecord());
    Zozedude_RemeshingData read;
    read.settingsFilePath = KRStringW(settingsPath.c_str());
    KRFuzzEnv::require(!read.loadSettingsFile(nullptr), "saved case: its settings file cannot be read");
    expected.fileInPath = read.fileInPath;
    const std::string differences = KRFuzzSettingsCheck::differences(expected, read);
    KRFuzzEnv::require(differences.empty(), "saved case: the settings read back differ", differences);
    KRMesh mesh;
    KRZemMeshIO reader;
    KRZemMeshImportOptions options;
    KRFuzzEnv::require(reader.importMesh(read.fileInPath, mesh, options), "saved case: its mesh is refused",
                       reader.getErrorMessage());
    KRFuzzEnv::requireSoundMesh(mesh, "saved case: its mesh fails the input check");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KRFuzzEnv::startEngine();
    TSLib_setProgressCallback(&onProgress);
    TSLib_setOutputCallback(&onOutput);
    const KRFuzzHostCase input = KRFuzzHostCase::decode(data, size);
    void* handle = TSLib_startOneRemeshing(nullptr);
    KRFuzzEnv::require(handle != nullptr, "TSLib_startOneRemeshing refused");
    const TSLib_Mesh mesh = input.meshRecord();
    TSLib_setInputMesh(&mesh, handle);
    for (size_t i = 0; i < input.curves.size(); ++i) {
        const TSLib_Curve curve = input.curveRecord(i);
        TSLib_addCurve(&curve, handle);
    }
    const TSLib_RemeshSettings settings = input.settingsRecord();
    TSLib_setRemeshSettings(&settings, handle);
    if (input.saveCase) {
        saveAndReadBack(handle, input);
    }
    deadline() =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(runSeconds()));
    KRFuzzEnv::require(TSLib_doQuadRemeshing(handle) == 1, "TSLib_doQuadRemeshing refused a run");
    TSLib_endOneRemeshing(handle);
    return 0;
}
