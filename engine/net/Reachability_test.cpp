/*
 * Checks the classification with fixed interface lists, including a mixed one where a single local
 * link outweighs the carrier link, then queries the real machine once.
 */
#include "engine/net/Reachability.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(Reachability, LiveInterfacesAreClassifiedAsTheGameReportsThem) {
    struct Case {
        std::vector<NetworkInterface> live;
        Reachability expected;
    };
    const Case cases[] = {
        {{}, Reachability::NotReachable},
        {{{"wwan0", true}}, Reachability::Carrier},
        {{{"wwan0", true}, {"wlp2s0", false}}, Reachability::LocalArea},
        {{{"eth0", false}}, Reachability::LocalArea},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyReachability(c.live), c.expected) << c.live.size();
    // Only a failed listing gives Unknown, so this passes with or without a network.
    EXPECT_NE(currentReachability(), Reachability::Unknown) << "this machine's interfaces can be listed";
}

} // namespace
} // namespace vb
