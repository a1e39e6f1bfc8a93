#include "framework/core/KRSystemServer.h"

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

namespace {

// Whatever interfaces the machine has, the addresses are appended after what
// the array held, and no group is the all-zero address of the loopback.
TEST(KRSystemServerDesktop, MACAddressesAreAppendedWithoutTheLoopback) {
    KRArray<unsigned char> addresses;
    addresses.push_back(0xAB);
    KRSystemServer::getMACAddresses(addresses);
    ASSERT_GE(addresses.size(), 1);
    EXPECT_EQ(addresses[0], 0xAB);
    const long long appended = addresses.size() - 1;
    if (appended % 6 != 0) {
        return;
    }
    for (long long group = 0; group < appended / 6; ++group) {
        bool allZero = true;
        for (int i = 0; i < 6; ++i) {
            allZero = allZero && addresses[1 + group * 6 + i] == 0;
        }
        EXPECT_FALSE(allZero) << "group " << group;
    }
}

// An interface list as the system gives it, built by hand: link-layer
// entries of several lengths, a loopback, an internet address and an entry
// with no address.
class InterfaceList {
public:
    void addLink(std::vector<unsigned char> bytes) {
        sockaddr_ll link;
        std::memset(&link, 0, sizeof(link));
        link.sll_family = AF_PACKET;
        link.sll_halen = static_cast<unsigned char>(bytes.size());
        if (!bytes.empty()) {
            std::memcpy(link.sll_addr, bytes.data(), bytes.size());
        }
        m_links.push_back(link);
        m_kinds.push_back(Kind::Link);
    }
    void addInternet() { m_kinds.push_back(Kind::Internet); }
    void addNoAddress() { m_kinds.push_back(Kind::None); }

    const ifaddrs* head() {
        m_entries.assign(m_kinds.size(), ifaddrs{});
        std::memset(&m_internet, 0, sizeof(m_internet));
        m_internet.sin_family = AF_INET;
        size_t link = 0;
        for (size_t i = 0; i < m_kinds.size(); ++i) {
            if (m_kinds[i] == Kind::Link) {
                m_entries[i].ifa_addr = reinterpret_cast<sockaddr*>(&m_links[link++]);
            } else if (m_kinds[i] == Kind::Internet) {
                m_entries[i].ifa_addr = reinterpret_cast<sockaddr*>(&m_internet);
            }
            m_entries[i].ifa_next = i + 1 < m_kinds.size() ? &m_entries[i + 1] : nullptr;
        }
        return m_entries.empty() ? nullptr : &m_entries[0];
    }

private:
    enum class Kind { Link, Internet, None };
    std::vector<Kind> m_kinds;
    std::vector<sockaddr_ll> m_links;
    sockaddr_in m_internet;
    std::vector<ifaddrs> m_entries;
};

std::vector<unsigned char> bytesOf(const KRArray<unsigned char>& array) {
    std::vector<unsigned char> out;
    for (long long i = 0; i < array.size(); ++i) {
        out.push_back(array[i]);
    }
    return out;
}

TEST(KRSystemServerDesktop, LinkAddressesAreTakenInOrderAtMostSixBytesEach) {
    InterfaceList list;
    list.addLink({0, 0, 0, 0, 0, 0});  // loopback
    list.addLink({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
    list.addInternet();
    list.addNoAddress();
    list.addLink({1, 2, 3, 4, 5, 6, 7, 8});  // longer than six: cut
    list.addLink({});
    list.addLink({0, 0, 9});  // short: kept as it is
    KRArray<unsigned char> addresses;
    addresses.push_back(0x77);
    KRSystemServer::appendMACAddresses(addresses, list.head());
    const std::vector<unsigned char> expected = {0x77, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 1, 2, 3, 4, 5, 6, 0, 0, 9};
    EXPECT_EQ(bytesOf(addresses), expected);
}

// A list that could not be read (null), or holds only the loopback, leaves
// the array as it was.
TEST(KRSystemServerDesktop, NoListOrOnlyTheLoopbackAddsNothing) {
    KRArray<unsigned char> addresses;
    addresses.push_back(1);
    addresses.push_back(2);
    KRSystemServer::appendMACAddresses(addresses, nullptr);
    EXPECT_EQ(bytesOf(addresses), (std::vector<unsigned char>{1, 2}));
    InterfaceList loopbackOnly;
    loopbackOnly.addLink({0, 0, 0, 0, 0, 0});
    loopbackOnly.addInternet();
    KRSystemServer::appendMACAddresses(addresses, loopbackOnly.head());
    EXPECT_EQ(bytesOf(addresses), (std::vector<unsigned char>{1, 2}));
}

// The figures of "<key>: <number> kB" lines, in bytes: the key must be the
// whole name before the colon; a missing key or number gives 0, a figure
// too large for 64 bits the largest count.
TEST(KRSystemServerDesktop, ProcFiguresAreReadInBytes) {
    const KRStringC text(
        "VmPeakX:\t 9 kB\nVmPeak:\t  2048 kB\nVmSize: x kB\nVmHWM:\t99999999999999999999 kB\n"
        "MemAvailable: 3 kB");
    const std::pair<const char*, unsigned long long> cases[] = {
        {"VmPeak", 2048ULL * 1024},
        {"VmPeakX", 9ULL * 1024},
        {"VmSize", 0},
        {"VmHWM", ~0ULL},
        {"MemAvailable", 3ULL * 1024},
        {"VmRSS", 0},
        {"Vm", 0},
    };
    for (const auto& [key, bytes] : cases) {
        EXPECT_EQ(KRSystemServer::procFigure(text, key), bytes) << key;
    }
    EXPECT_EQ(KRSystemServer::procFigure(KRStringC(), "VmPeak"), 0u);
}

// This machine's figures: every one reported, in bytes, in a sane order.
TEST(KRSystemServerDesktop, MemoryFiguresAreThisMachines) {
    unsigned long long totalVirtual = 0, availableVirtual = 0, totalPhysical = 0, availablePhysical = 0;
    KRSystemServer::getGlobalMemoryInfo(totalVirtual, availableVirtual, totalPhysical, availablePhysical);
    EXPECT_GT(totalPhysical, 1ULL << 20);
    EXPECT_GT(availablePhysical, 0u);
    EXPECT_LE(availablePhysical, totalPhysical);
    EXPECT_GE(totalVirtual, totalPhysical);
    EXPECT_GE(availableVirtual, availablePhysical);
    EXPECT_LE(availableVirtual, totalVirtual);

    unsigned long long size = 0, resident = 0, peakSize = 0, peakResident = 0;
    KRSystemServer::getCurrentProcessMemoryUsage(size, resident);
    KRSystemServer::getCurrentProcessPeakMemoryUsage(peakSize, peakResident);
    EXPECT_GT(resident, 0u);
    EXPECT_GE(size, resident);
    EXPECT_GE(peakSize, size);
    EXPECT_GE(peakResident, resident);
    EXPECT_GT(KRSystemServer::getCurrentProcessMemoryUsage(), 0u);
    EXPECT_GT(KRSystemServer::getCurrentProcessPeakMemoryUsage(), 0u);
}

}  // namespace
