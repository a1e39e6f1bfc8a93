// The framework's scene file. The input is a byte of switches (bit 0 load
// the undo history, bit 1 save it, bit 2 save the date), then the file. A
// scene it loads must hold only meshes that pass the input check, and its
// save must load again.
#include "KRFuzzEnv.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"
#include "framework3d/scene/KRScene.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    KRFuzzEnv::start3D();
    const unsigned switches = data[0];
    const std::string path =
        KRFuzzEnv::writeFile("in.varno", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    KRScene scene;
    {
        KRNativeFormatIO_Fmk3D reader;
        reader.setScene(&scene);
        reader.setLoadUndoRedo((switches & 1u) != 0);
        if (!reader.loadFile(KRStringW(path.c_str()))) {
            KRFuzzEnv::require(!reader.getErrorMessage().empty(), "a refused scene file gives no message");
            return 0;
        }
    }
    KRFuzzEnv::requireSoundScene(scene, "scene file: a mesh read fails the input check");

    const KRStringW written((KRFuzzEnv::folder() + "/out.varno").c_str());
    KRNativeFormatIO_Fmk3D writer;
    writer.setScene(&scene);
    writer.setSaveUndoRedo((switches & 2u) != 0);
    writer.setSaveDateTime((switches & 4u) != 0);
    KRFuzzEnv::require(writer.saveFile(written), "scene file: a loaded scene cannot be saved",
                       writer.getErrorMessage());
    KRScene back;
    KRNativeFormatIO_Fmk3D again;
    again.setScene(&back);
    again.setLoadUndoRedo(true);
    KRFuzzEnv::require(again.loadFile(written), "scene file: what the writer wrote is refused",
                       again.getErrorMessage());
    KRFuzzEnv::require(back.getNumObjects(true) == scene.getNumObjects(true),
                       "scene file: the objects read back differ");
    KRFuzzEnv::requireSoundScene(back, "scene file: a mesh written and read back fails the input check");
    return 0;
}
