// The binary FBX codec and the FBX import and export over it. The input is
// a byte of switches (KRFuzzFbxRound), then the file; the binary magic is
// put before a file that lacks it, so that every input reaches the binary
// reader.
#include "KRFuzzFbxRound.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const std::string kMagic("Kaydara FBX Binary  \0", 21);
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (file.compare(0, kMagic.size(), kMagic) != 0) {
        file.insert(0, kMagic);
    }
    KRFuzzFbxRound::run(file, data[0]);
    return 0;
}
