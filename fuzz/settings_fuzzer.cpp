// The settings file of the command-line job and of saved cases. The input
// is the settings text and, after a line "#%%mesh", the bytes of the case's
// native mesh file. Settings read and written again must read back the
// same; the case's mesh, read as the job reads its input, must pass the
// input check.
#include "KRFuzzBytes.h"
#include "KRFuzzEnv.h"
#include "KRFuzzSettingsCheck.h"
#include "engine/ZozedudeFileRun.h"
#include "engine/Zozedude_RemeshingData.h"
#include "framework3d/mesh/KRMesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void readCaseMesh(Zozedude_RemeshingData& handle, const std::string& bytes) {
    handle.fileInPath = KRStringW(KRFuzzEnv::writeFile("case_inputMesh.zemmesh", bytes).c_str());
    KRMesh mesh;
    if (ZozedudeFileRun::readInput(handle, mesh) == KRRunOutcome::kDone) {
        KRFuzzEnv::requireSoundMesh(mesh, "saved case: the input mesh read fails the input check");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KRFuzzEnv::startEngine();
    const std::vector<std::string> parts = KRFuzzBytes::split(data, size, "\n#%%mesh\n");
    Zozedude_RemeshingData handle;
    handle.settingsFilePath = KRStringW(KRFuzzEnv::writeFile("settings.txt", parts[0]).c_str());
    if (handle.loadSettingsFile(nullptr)) {
        return 0;
    }
    const KRStringW written((KRFuzzEnv::folder() + "/written.txt").c_str());
    // A value holding a line break is refused by the writer: written as it
    // stands it would read back as other keys.
    if (!handle.exportSettingsFile(written, KRStringW(), KRStringW(), KRStringW(), true)) {
        Zozedude_RemeshingData back;
        back.settingsFilePath = written;
        KRFuzzEnv::require(!back.loadSettingsFile(nullptr), "settings: what the writer wrote cannot be read");
        const std::string differences = KRFuzzSettingsCheck::differences(handle, back);
        KRFuzzEnv::require(differences.empty(), "settings: values written do not read back", differences);
    }
    if (parts.size() > 1) {
        readCaseMesh(handle, parts[1]);
    }
    return 0;
}
