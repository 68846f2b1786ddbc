/*
 * Checks the queue between the client's packets and the simulation's ticks. push stores a packet
 * with the tick it arrived on, next_input takes the input for one tick and remembers it in
 * buffer.last, and note_delay and rewind_tick then work from what was taken. The order matters: a
 * test pushes, takes, and only then reads the statistics.
 */
#include <gtest/gtest.h>

#include "game/input_buffer/input_buffer.h"

namespace {

// fire is a running count of presses, not a flag, so a press shows as growth between two packets.
// The fixed movement and look let a test recognise repeated controls.
network::InputPacket packet(std::uint64_t seq, std::uint64_t fire = 0) {
  network::InputPacket p;
  p.seq = seq;
  p.fire = fire;
  p.movement = {0.5f, 1.0f};
  p.look = {0.25f, 0.1f};
  return p;
}

TEST(InputBuffer, OneInputPerTickKeepsTheCatchUpCounterAtZero) {
  InputBuffer buffer;
  for (std::uint64_t t = 1; t <= 300; ++t) {
    input_buffer::push(buffer, packet(t), t);
    const TickInput in = input_buffer::next_input(buffer);
    EXPECT_TRUE(in.fresh);
    EXPECT_EQ(buffer.catch_up, 0u);
  }
}

TEST(InputBuffer, A144TickBacklogDropsOneInput) {
  InputBuffer buffer;
  std::uint64_t seq = 1;
  std::size_t taken_on_144 = 0;
  for (int t = 1; t <= 144; ++t) {
    input_buffer::push(buffer, packet(seq++), t);
    input_buffer::push(buffer, packet(seq++), t);
    // Read after both pushes, so the difference counts just what next_input removed: the input
    // used and the one dropped to catch up.
    const std::size_t before = buffer.count;
    input_buffer::next_input(buffer);
    if (t == 144) taken_on_144 = before - buffer.count;
  }
  EXPECT_EQ(taken_on_144, 2u);
}

TEST(InputBuffer, EmptyQueueRepeatsTheLastControlsWithoutPresses) {
  InputBuffer buffer;
  input_buffer::push(buffer, packet(1, 0), 1);
  input_buffer::next_input(buffer);
  const TickInput idle = input_buffer::next_input(buffer);
  EXPECT_FALSE(idle.fresh);
  EXPECT_FALSE(idle.fire_pressed);
  EXPECT_EQ(idle.movement, (std::array<float, 2>{0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(idle.yaw, 0.25f);
}

TEST(InputBuffer, SeventeenthInputDropsTheOldest) {
  InputBuffer buffer;
  // The queue holds 16, so the 17th push costs seq 1 and the next input taken is seq 2.
  for (std::uint64_t s = 1; s <= 17; ++s) input_buffer::push(buffer, packet(s), 1);
  EXPECT_EQ(buffer.count, 16u);
  input_buffer::next_input(buffer);
  EXPECT_EQ(buffer.last.seq, 2u);
}

TEST(InputBuffer, FirstCountersBecomeTheBaselineAndSwapsToggleOnOddGrowth) {
  InputBuffer buffer;
  // A first count of 5000 says nothing about new presses; 5001 is then one press more.
  input_buffer::push(buffer, packet(1, 5000), 1);
  EXPECT_FALSE(input_buffer::next_input(buffer).fire_pressed);
  input_buffer::push(buffer, packet(2, 5001), 2);
  EXPECT_TRUE(input_buffer::next_input(buffer).fire_pressed);

  auto swap = [&](std::uint64_t seq, std::uint64_t count) {
    network::InputPacket p = packet(seq, 5001);
    p.swap = count;
    input_buffer::push(buffer, p, seq);
    return input_buffer::next_input(buffer).swap_toggled;
  };
  EXPECT_FALSE(swap(3, 2));
  // From 2 to 5 is a growth of 3, which is odd and so toggles; an even number of swaps cancels
  // out.
  EXPECT_TRUE(swap(4, 5));
}

TEST(InputBuffer, ForcedViewHoldsUntilTheClientShowsIt) {
  InputBuffer buffer;
  buffer.forced_view = InputBuffer::ForcedView{1.0f, 0.0f, 50};
  network::InputPacket off = packet(1);
  off.look = {1.001f, 0.0f};
  off.view_tick = 40;
  input_buffer::push(buffer, off, 1);
  EXPECT_FLOAT_EQ(input_buffer::next_input(buffer).yaw, 1.0f);
  EXPECT_TRUE(buffer.forced_view.has_value());
  network::InputPacket around = packet(2);
  // A full turn more is the same yaw, so the angles match and the view is released, although
  // view_tick 40 is still before the forced view's 50. The look of 1.001 above was not close
  // enough.
  around.look = {1.0f + 6.2831853f, 0.0f};
  around.view_tick = 40;
  input_buffer::push(buffer, around, 2);
  input_buffer::next_input(buffer);
  EXPECT_FALSE(buffer.forced_view.has_value());
}

TEST(InputBuffer, DelayStatistics) {
  InputBuffer buffer;
  LinkStats stats;
  network::InputPacket p = packet(1);
  p.view_tick = 100;
  input_buffer::push(buffer, p, 150);
  input_buffer::next_input(buffer);
  EXPECT_TRUE(input_buffer::note_delay(buffer, stats).has_value());
  // The raw delay is 150 - 100 = 50 ticks; the display delay stops at 36 and the input counts as
  // late.
  EXPECT_FLOAT_EQ(*stats.display_delay, 36.0f);
  EXPECT_FLOAT_EQ(*stats.raw_delay, 50.0f);
  EXPECT_EQ(stats.late_count, 1);
  EXPECT_FALSE(input_buffer::note_delay(buffer, stats).has_value());

  network::InputPacket q = packet(2);
  q.view_tick = 0;
  q.echo = 140;
  input_buffer::push(buffer, q, 151);
  input_buffer::next_input(buffer);
  input_buffer::note_delay(buffer, stats);
  // A view_tick of 0 gives no new raw delay, so 50 stays, while the echo age is 151 - 140 = 11.
  EXPECT_FLOAT_EQ(*stats.raw_delay, 50.0f);
  EXPECT_FLOAT_EQ(*stats.echo_age, 11.0f);
}

TEST(InputBuffer, RewindWindow) {
  InputBuffer buffer;
  // With no estimate the window reaches back 36 ticks, so 900 is raised to 964. A tick inside the
  // window is kept, and the present tick gives no rewind.
  EXPECT_EQ(input_buffer::rewind_tick(buffer, 1000, 900), 964u);
  EXPECT_EQ(input_buffer::rewind_tick(buffer, 1000, 999), 999u);
  EXPECT_FALSE(input_buffer::rewind_tick(buffer, 1000, 1000).has_value());
  buffer.delay_estimate = 10.2f;
  EXPECT_EQ(input_buffer::rewind_tick(buffer, 1000, 900), 983u);
  buffer.delay_estimate.reset();
  buffer.last.echo = 990;
  EXPECT_EQ(input_buffer::rewind_tick(buffer, 1000, 900), 966u);
}

}  // namespace
