#include "engine/platform/Haptics.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

TEST(Haptics, EachPulseIsCountedByKindAndAHeadlessRunTouchesNoDevice) {
    Haptics::resetCounts();
    Haptics::play(HapticKind::MediumImpact);
    Haptics::play(HapticKind::Selection);
    Haptics::play(HapticKind::Selection);
    EXPECT_EQ(Haptics::played(HapticKind::MediumImpact), 1);
    EXPECT_EQ(Haptics::played(HapticKind::Selection), 2);
    EXPECT_EQ(Haptics::played(HapticKind::HeavyImpact), 0);
    EXPECT_FALSE(Haptics::hasDevice());
    // The kinds are told apart by feel: a tick is lighter than an impact.
    EXPECT_LT(Haptics::pulseOf(HapticKind::Selection).strength, Haptics::pulseOf(HapticKind::MediumImpact).strength);
    EXPECT_LT(Haptics::pulseOf(HapticKind::MediumImpact).strength, Haptics::pulseOf(HapticKind::HeavyImpact).strength);
    Haptics::resetCounts();
    EXPECT_EQ(Haptics::played(HapticKind::Selection), 0);
}

} // namespace
} // namespace vb
