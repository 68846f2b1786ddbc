#include <gtest/gtest.h>

#include "server/room_core/room_core.h"

namespace {

using room_core::MAX_STEPS_PER_TURN;
using room_core::STEP_NANOS;

// A turn runs every step that is due, keeps the schedule while it can and lets a backlog past the cap go.
TEST(RoomCore, CatchUpRunsTheDueStepsUpToTheCap) {
  struct Case {
    long behind_nanos;  // how far the due instant lies before now (negative: ahead)
    std::uint32_t steps;
    bool schedule_kept;
  };
  const Case cases[] = {
      {-STEP_NANOS / 2, 0, true},
      {0, 1, true},
      {STEP_NANOS / 2, 1, true},
      {3 * STEP_NANOS + 10, 4, true},
      {(MAX_STEPS_PER_TURN - 1) * STEP_NANOS + 10, MAX_STEPS_PER_TURN, false},
      {100 * STEP_NANOS, MAX_STEPS_PER_TURN, false},
  };
  const network::Instant now = network::monotonic_now();
  for (const Case& c : cases) {
    network::Instant next = network::add_seconds(now, -c.behind_nanos / 1e9);
    const network::Instant due = next;
    std::uint32_t ran = 0;
    EXPECT_EQ(room_core::catch_up(next, now, [&] { ++ran; }), c.steps) << c.behind_nanos;
    EXPECT_EQ(ran, c.steps);
    const network::Instant expected =
        c.schedule_kept ? network::add_nanoseconds(due, static_cast<long>(c.steps) * STEP_NANOS)
                        : network::add_nanoseconds(now, STEP_NANOS);
    EXPECT_NEAR(network::seconds_between(expected, next), 0.0, 1e-9) << c.behind_nanos;
  }
}

TEST(RoomCore, SnapshotsEveryThirdTickRostersEverySecond) {
  for (std::uint64_t tick = 0; tick < 300; ++tick) {
    EXPECT_EQ(room_core::snapshot_due(tick), tick % 3 == 0) << tick;
    EXPECT_EQ(room_core::roster_due(tick), tick % 144 == 0) << tick;
  }
}

}  // namespace
