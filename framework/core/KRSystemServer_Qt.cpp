// The desktop build's own system queries.
#if LOFTAN_DESKTOP

#include "KRSystemServer.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

namespace {

void appendLinkAddress(KRArray<unsigned char>& addresses, const sockaddr_ll& link) {
    const int length = link.sll_halen < 6 ? link.sll_halen : 6;
    const long long start = addresses.size();
    bool allZero = true;
    for (int i = 0; i < length; ++i) {
        addresses.push_back(link.sll_addr[i]);
        allZero = allZero && link.sll_addr[i] == 0;
    }
    if (allZero)
        addresses.resize(start);
}

}  // namespace

void KRSystemServer::getMACAddresses(KRArray<unsigned char>& addresses) {
    addresses.reserve(addresses.size() + 12);
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return;
    appendMACAddresses(addresses, list);
    ::freeifaddrs(list);
}

void KRSystemServer::appendMACAddresses(KRArray<unsigned char>& addresses, const ifaddrs* list) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET)
            appendLinkAddress(addresses, *reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr));
    }
}

#endif  // LOFTAN_DESKTOP
