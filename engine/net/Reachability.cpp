/*
 * Lists the system's network interfaces, keeps those that are live and classifies them. The
 * classification is separate from the listing, so it can be tested with made-up interfaces.
 */
#include "engine/net/Reachability.hpp"

#include <algorithm>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>

namespace vb {

namespace {

// A mobile broadband link calls itself DEVTYPE=wwan in its sysfs uevent.
bool isCarrierLink(const std::string& name) {
    // The name prefixes settle the common cases without touching sysfs; an unreadable uevent file
    // counts as no carrier link.
    if (name.rfind("wwan", 0) == 0 || name.rfind("rmnet", 0) == 0) return true;
    std::ifstream uevent("/sys/class/net/" + name + "/uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line == "DEVTYPE=wwan") return true;
    return false;
}

} // namespace

Reachability classifyReachability(const std::vector<NetworkInterface>& live) {
    // all_of is true for an empty list, so without this check no interface at all would count as
    // Carrier.
    if (live.empty()) return Reachability::NotReachable;
    const bool allCarrier =
        std::all_of(live.begin(), live.end(), [](const NetworkInterface& i) { return i.carrier; });
    return allCarrier ? Reachability::Carrier : Reachability::LocalArea;
}

Reachability currentReachability() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return Reachability::Unknown;
    std::vector<NetworkInterface> live;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs may list an interface without an address.
        if (!a->ifa_addr || !a->ifa_name) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = a->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0) continue;
        const std::string name = a->ifa_name;
        // The list has one item per address, so an interface with both IPv4 and IPv6 appears more
        // than once.
        if (std::any_of(live.begin(), live.end(), [&](const NetworkInterface& i) { return i.name == name; }))
            continue;
        live.push_back({name, isCarrierLink(name)});
    }
    ::freeifaddrs(list);
    return classifyReachability(live);
}

} // namespace vb
