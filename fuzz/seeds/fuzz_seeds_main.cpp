// Writes the seeds of every fuzz harness:
//   loftan_fuzz_seeds <output folder> [folder of FBX files to take as seeds]
#include "KRFuzzSeedWriter.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: loftan_fuzz_seeds <output folder> [FBX fixtures folder]\n");
        return 2;
    }
    // The writers work in a temporary folder of their own: paths given
    // relative to the caller's folder are made absolute first.
    const std::string fixtures = argc > 2 ? std::filesystem::absolute(argv[2]).string() : std::string();
    KRFuzzSeedWriter writer(std::filesystem::absolute(argv[1]).string(), fixtures);
    return writer.writeAll() ? 0 : 1;
}
