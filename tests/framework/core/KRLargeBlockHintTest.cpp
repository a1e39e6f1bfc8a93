#include "framework/core/KRLargeBlockHint.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;

bool hugePagesOffered() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    return in.good();
}

// The VmFlags of the mapping that holds address, as /proc/self/smaps lists
// them; empty when no mapping holds it.
std::string vmFlagsAt(std::uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0;
        unsigned long long to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2 && line.find('-') < line.find(' ')) {
            inside = address >= from && address < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return std::string();
}

bool advisedHuge(std::uintptr_t address) { return vmFlagsAt(address).find(" hg") != std::string::npos; }

// An anonymous mapping of its own, aligned to a huge page, so the test
// knows which pages the hint may touch.
struct AlignedMapping {
    AlignedMapping() {
        void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        raw = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (raw != nullptr) {
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw);
            base = reinterpret_cast<char*>((at + kHuge - 1) & ~(kHuge - 1));
        }
    }
    ~AlignedMapping() {
        if (raw != nullptr) {
            munmap(raw, kBytes);
        }
    }
    static constexpr size_t kBytes = size_t(16) << 20;
    char* raw = nullptr;
    char* base = nullptr;
};

TEST(KRLargeBlockHint, AdvisesOnlyTheWholeHugePagesInsideALargeBlockAndKeepsItsBytes) {
    if (!hugePagesOffered()) {
        GTEST_SKIP() << "no transparent huge pages on this system";
    }
    AlignedMapping mapping;
    ASSERT_NE(mapping.raw, nullptr);
    // A block that starts 4 KiB and 5 bytes past a huge page and spans a
    // little over three of them: only the two whole ones inside are advised.
    char* block = mapping.base + 4096 + 5;
    const size_t bytes = 3 * kHuge + 100;
    std::memset(block, 0x5a, bytes);
    KRLargeBlockHint::adviseHugePages(block, bytes);

    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping.base);
    EXPECT_FALSE(advisedHuge(start)) << "the page before the first whole huge page";
    EXPECT_TRUE(advisedHuge(start + kHuge));
    EXPECT_TRUE(advisedHuge(start + 3 * kHuge - 1));
    EXPECT_FALSE(advisedHuge(start + 3 * kHuge)) << "the block's tail";
    for (size_t i = 0; i < bytes; i += 4093) {
        ASSERT_EQ(block[i], 0x5a) << i;
    }
}

TEST(KRLargeBlockHint, LeavesSmallBlocksAndNullAlone) {
    if (!hugePagesOffered()) {
        GTEST_SKIP() << "no transparent huge pages on this system";
    }
    AlignedMapping mapping;
    ASSERT_NE(mapping.raw, nullptr);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping.base);
    KRLargeBlockHint::adviseHugePages(mapping.base, KRLargeBlockHint::kMinBytes - 1);
    KRLargeBlockHint::adviseHugePages(nullptr, KRLargeBlockHint::kMinBytes);
    EXPECT_FALSE(advisedHuge(start));
    EXPECT_FALSE(advisedHuge(start + kHuge));
}

}  // namespace
