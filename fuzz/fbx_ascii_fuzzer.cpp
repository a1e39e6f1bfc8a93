// The ASCII FBX codec and the FBX import and export over it. The input is
// a byte of switches (KRFuzzFbxRound), then the text; a file with the binary
// magic is left to the binary harness.
#include "KRFuzzFbxRound.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char kMagic[] = "Kaydara FBX Binary";
    if (size == 0 || (size > sizeof kMagic && std::memcmp(data + 1, kMagic, sizeof kMagic - 1) == 0)) {
        return 0;
    }
    KRFuzzFbxRound::run(std::string(reinterpret_cast<const char*>(data + 1), size - 1), data[0]);
    return 0;
}
