// The desktop build's own system queries.
#if LOFTAN_DESKTOP

#include "framework/core/KRSystemServer.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The bytes are pushed first and judged afterwards: a group that proves to be all zero is cut off
// by resizing back to start, which leaves earlier groups alone. A zero-length address also ends
// with allZero true, and the resize then changes nothing.
void appendLinkAddress(KRArray<unsigned char>& addresses, const sockaddr_ll& link) {
    // sll_halen can be larger than the 8 bytes sll_addr holds (InfiniBand reports 20), so the cap
    // also keeps the index inside the array. A shorter address gives a shorter group.
    const int length = link.sll_halen < 6 ? link.sll_halen : 6;
    const long long start = addresses.size();
    bool allZero = true;
    for (int i = 0; i < length; ++i) {
        addresses.push_back(link.sll_addr[i]);
        allZero = allZero && link.sll_addr[i] == 0;
    }
    if (allZero) {
        addresses.resize(start);
    }
}

// A /proc text whole (those files report no size); empty when it cannot be
// read. Their texts are a few kilobytes: the cap only guards the loop.
KRStringC readProcText(const char* path) {
    KRStringC text;
    FILE* file = std::fopen(path, "r");
    if (!file) {
        return text;
    }
    char buffer[4096];
    size_t read = 0;
    // The size is tested after the read, so the chunk fetched once the text holds 1048576 bytes is
    // dropped and the loop ends.
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1 << 20)) {
        text.append(buffer, read);
    }
    std::fclose(file);
    return text;
}

constexpr unsigned long long kMaxBytes = std::numeric_limits<unsigned long long>::max();

// a x b, the largest count when it would not fit.
unsigned long long saturatedProduct(unsigned long long a, unsigned long long b) {
    // Dividing the limit avoids overflow in the test itself, and b is checked first because of the
    // division. With b = 1024 the largest a that fits is 18014398509481983; one more gives
    // kMaxBytes.
    return b != 0 && a > kMaxBytes / b ? kMaxBytes : a * b;
}

unsigned long long saturatedSum(unsigned long long a, unsigned long long b) {
    return a > kMaxBytes - b ? kMaxBytes : a + b;
}

// Two figures of the process's status, read from one snapshot.
void readStatusFigures(const char* firstKey, unsigned long long& first, const char* secondKey,
                       unsigned long long& second) {
    const KRStringC status = readProcText("/proc/self/status");
    first = KRSystemServer::procFigure(status, firstKey);
    second = KRSystemServer::procFigure(status, secondKey);
}

}  // namespace

unsigned long long KRSystemServer::procFigure(const KRStringC& text, const char* key) {
    const size_t keyLength = std::strlen(key);
    const char* data = text.c_str();
    for (const char* line = data; line && *line;) {
        // The colon keeps a key from matching a longer name: "Swap" does not match "SwapTotal:".
        // Equal prefixes mean line[keyLength] is at worst the terminating NUL.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            const char* digits = line + keyLength + 1;
            while (*digits == ' ' || *digits == '\t') {
                ++digits;
            }
            if (!std::isdigit(static_cast<unsigned char>(*digits))) {
                return 0;
            }
            unsigned long long kib = 0;
            for (; std::isdigit(static_cast<unsigned char>(*digits)); ++digits) {
                // Once the number reaches kMaxBytes it stays there, however many digits follow.
                kib = saturatedSum(saturatedProduct(kib, 10), static_cast<unsigned long long>(*digits - '0'));
            }
            // "VmRSS:   1234 kB" gives 1234 x 1024 = 1263616.
            return saturatedProduct(kib, 1024);
        }
        line = std::strchr(line, '\n');
        line = line ? line + 1 : nullptr;
    }
    return 0;
}

void KRSystemServer::getGlobalMemoryInfo(unsigned long long& a, unsigned long long& b, unsigned long long& c,
                                         unsigned long long& d) {
    a = b = c = d = 0;
    struct sysinfo info;
    if (::sysinfo(&info) != 0) {
        return;
    }
    // sysinfo counts in blocks of mem_unit bytes: 4194304 blocks of 4096 are 17179869184 bytes. A
    // unit of 0 is taken as 1.
    const unsigned long long unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const unsigned long long totalRam = saturatedProduct(info.totalram, unit);
    const unsigned long long freeSwap = saturatedProduct(info.freeswap, unit);
    unsigned long long availableRam = procFigure(readProcText("/proc/meminfo"), "MemAvailable");
    // procFigure answers 0 for a missing line as well as for a figure of zero, so both lead to the
    // free RAM.
    if (availableRam == 0) {
        availableRam = saturatedProduct(info.freeram, unit);
    }
    a = saturatedSum(totalRam, saturatedProduct(info.totalswap, unit));
    b = saturatedSum(availableRam, freeSwap);
    c = totalRam;
    d = availableRam;
}

void KRSystemServer::getCurrentProcessMemoryUsage(unsigned long long& a, unsigned long long& b) {
    readStatusFigures("VmSize", a, "VmRSS", b);
}

unsigned long long KRSystemServer::getCurrentProcessMemoryUsage() {
    return procFigure(readProcText("/proc/self/status"), "VmRSS");
}

void KRSystemServer::getCurrentProcessPeakMemoryUsage(unsigned long long& a, unsigned long long& b) {
    readStatusFigures("VmPeak", a, "VmHWM", b);
}

unsigned long long KRSystemServer::getCurrentProcessPeakMemoryUsage() {
    return procFigure(readProcText("/proc/self/status"), "VmHWM");
}

void KRSystemServer::getMACAddresses(KRArray<unsigned char>& addresses) {
    // Room for two addresses of 6 bytes; further ones still grow the array.
    addresses.reserve(addresses.size() + 12);
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return;
    }
    // The bytes are copied into the array, so nothing in it refers to the list once that is freed.
    appendMACAddresses(addresses, list);
    ::freeifaddrs(list);
}

void KRSystemServer::appendMACAddresses(KRArray<unsigned char>& addresses, const ifaddrs* list) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs gives an interface one entry per address family and may leave ifa_addr null.
        // Only AF_PACKET entries have the sockaddr_ll layout that the cast relies on.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET) {
            appendLinkAddress(addresses, *reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr));
        }
    }
}

#endif  // LOFTAN_DESKTOP
