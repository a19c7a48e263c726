/*
 * Checks the counting of pulses, the switch that holds them back and the conversion to motor
 * levels, without a real controller. Counters, switch and backend are shared by the whole process,
 * so the tests reset the counters first and put back what they replaced.
 */
#include "engine/platform/Haptics.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vb {
namespace {

// Runs on the default backend, which looks for no controller while SDL's video is not started.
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

// Keeps what reaches the backend, to see what the switch lets through.
class Recorder : public HapticsBackend {
public:
    // Keeps a reference, so the vector must outlive the recorder.
    explicit Recorder(std::vector<HapticPulse>& out) : out_(out) {}
    void pulse(HapticPulse p) override { out_.push_back(p); }
    bool hasDevice() const override { return true; }

private:
    std::vector<HapticPulse>& out_;
};

TEST(Haptics, TheSwitchHoldsBackEveryKindBeforeTheBackend) {
    std::vector<HapticPulse> given;
    auto previous = Haptics::useBackend(std::make_unique<Recorder>(given));
    bool on = true;
    // Reads the local variable at each call, so the loop can flip the switch without installing it
    // again. The switch must be removed before that variable goes out of scope.
    Haptics::setSwitch([&] { return on; });
    Haptics::resetCounts();
    // pulsesAfter is the running total in the recorder, not the number of pulses from that row.
    struct Case {
        bool on;
        HapticKind kind;
        std::size_t pulsesAfter;
    };
    // All three kinds are tried with the switch off, and the total stays at 1 throughout.
    const Case cases[] = {{true, HapticKind::MediumImpact, 1}, {false, HapticKind::MediumImpact, 1},
                          {false, HapticKind::Selection, 1},   {false, HapticKind::HeavyImpact, 1},
                          {true, HapticKind::HeavyImpact, 2},  {true, HapticKind::Selection, 3}};
    for (const Case& c : cases) {
        on = c.on;
        Haptics::play(c.kind);
        EXPECT_EQ(given.size(), c.pulsesAfter) << "switch " << c.on << " kind " << static_cast<int>(c.kind);
        EXPECT_EQ(Haptics::isOn(), c.on);
    }
    ASSERT_EQ(given.size(), 3u);
    // The held-back pulses leave no gap: the list is medium, heavy, selection, so index 1 is the
    // heavy one.
    EXPECT_EQ(given[1].milliseconds, Haptics::pulseOf(HapticKind::HeavyImpact).milliseconds);
    EXPECT_EQ(Haptics::played(HapticKind::MediumImpact), 1); // the held-back ones are not counted
    EXPECT_EQ(Haptics::played(HapticKind::Selection), 1);
    EXPECT_TRUE(Haptics::hasDevice());
    Haptics::setSwitch(nullptr); // none installed: on
    EXPECT_TRUE(Haptics::isOn());
    // The recorder comes back as the unused result and is destroyed here, while the vector still
    // exists.
    Haptics::useBackend(std::move(previous));
    Haptics::resetCounts();
}

TEST(Haptics, ControllerMotorLevelsCoverTheWholeRangeAndClamp) {
    struct Case {
        float strength;
        std::uint16_t level;
    };
    // Both ends, the middle, a value beyond each end, and NaN, which must come out as silence.
    for (const Case c : {Case{0.f, 0}, Case{1.f, 0xFFFF}, Case{0.5f, 0x8000}, Case{-1.f, 0}, Case{3.f, 0xFFFF},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        EXPECT_EQ(ControllerRumble::motorLevel(c.strength), c.level) << c.strength;
    }
}

} // namespace
} // namespace vb
