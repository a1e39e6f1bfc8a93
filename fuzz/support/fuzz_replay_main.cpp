// Replays files through one fuzz harness without libFuzzer, so that any
// compiler's sanitizer build runs the seeds and the regression inputs:
//   loftan_fuzz_replay <harness> <file or folder>...
// Every file of a folder is fed, in name order (names starting with '.'
// and README files are skipped). A finding aborts inside the harness; the
// file being fed is printed first, so the log names it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LOFTAN_FUZZ_HARNESS(name) extern "C" int loftanFuzz_##name(const uint8_t* data, size_t size);
#include "KRFuzzHarnessTable.inc"
#undef LOFTAN_FUZZ_HARNESS

namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Harness {
    const char* name;
    Entry entry;
};

#define LOFTAN_FUZZ_HARNESS(name) {#name, &loftanFuzz_##name},
const Harness kHarnesses[] = {
#include "KRFuzzHarnessTable.inc"
};
#undef LOFTAN_FUZZ_HARNESS

bool isInput(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.empty() || (name[0] != '.' && name.rfind("README", 0) != 0);
}

// The files named, folders expanded; false when a name does not exist.
bool collect(const char* argument, std::vector<std::filesystem::path>& files) {
    const std::filesystem::path path(argument);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        files.push_back(path);
        return true;
    }
    if (!std::filesystem::is_directory(path, error)) {
        std::fprintf(stderr, "loftan_fuzz_replay: %s is neither a file nor a folder\n", argument);
        return false;
    }
    std::vector<std::filesystem::path> inFolder;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (entry.is_regular_file() && isInput(entry.path())) {
            inFolder.push_back(entry.path());
        }
    }
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Harness* harness = nullptr;
    for (const Harness& h : kHarnesses) {
        if (argc > 1 && std::strcmp(argv[1], h.name) == 0) {
            harness = &h;
        }
    }
    if (harness == nullptr) {
        std::fprintf(stderr, "usage: loftan_fuzz_replay <harness> <file or folder>...\nharnesses:");
        for (const Harness& h : kHarnesses) {
            std::fprintf(stderr, " %s", h.name);
        }
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        if (!collect(argv[i], files)) {
            return 2;
        }
    }
    for (const std::filesystem::path& file : files) {
        std::fprintf(stderr, "replaying %s\n", file.string().c_str());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        harness->entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("%s: %zu inputs replayed\n", harness->name, files.size());
    return files.empty() ? 1 : 0;
}
