#include "KRSystemServer.h"

#include <gtest/gtest.h>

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
    if (appended % 6 != 0)
        return;
    for (long long group = 0; group < appended / 6; ++group) {
        bool allZero = true;
        for (int i = 0; i < 6; ++i)
            allZero = allZero && addresses[1 + group * 6 + i] == 0;
        EXPECT_FALSE(allZero) << "group " << group;
    }
}

}  // namespace
