#pragma once
// Reachability: how this machine could reach the internet right now, as far
// as its network interfaces tell (nothing is sent).
//
//   switch (currentReachability()) {
//   case Reachability::NotReachable: ...   // no interface but loopback is up with an address
//   case Reachability::Carrier: ...        // only mobile broadband (wwan) interfaces are
//   case Reachability::LocalArea: ...      // a wired or wireless local network is
//   case Reachability::Unknown: ...        // the interfaces cannot be listed
//   }

#include <string>
#include <vector>

namespace vb {

enum class Reachability { Unknown, NotReachable, Carrier, LocalArea };

Reachability currentReachability();

// One interface that is up, running and has an address (loopback excluded).
struct NetworkInterface {
    std::string name;
    bool carrier = false; // a mobile broadband (wwan) link
};

// The classification of a list of live interfaces: none → NotReachable, only
// carrier links → Carrier, else LocalArea.
Reachability classifyReachability(const std::vector<NetworkInterface>& live);

} // namespace vb
