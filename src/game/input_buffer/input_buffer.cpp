/*
 * Turns an uneven stream of input packets into at most one input per step. push fills a ring,
 * next_input takes one packet from it, compares its running press counters with those of the last
 * taken packet and leaves the tick pair in `fresh`. note_delay consumes that pair, so it has to
 * run after next_input and before the following call, which clears or replaces it. rewind_tick
 * reads only what these steps left in the buffer: the last echo and the delay estimate.
 */
#include "game/input_buffer/input_buffer.h"

#include "game/simulation/simulation.h"

#include <algorithm>
#include <cmath>

namespace input_buffer {

simulation::FighterInput fighter_input(const TickInput& in) {
  simulation::FighterInput out;
  out.move_right = in.movement[0];
  out.move_forward = in.movement[1];
  out.yaw = in.yaw;
  out.pitch = in.pitch;
  out.drone_mode = static_cast<std::uint8_t>(in.stance);
  out.crouch = in.crouch_held;
  out.walk = in.walk_held;
  out.jump = in.jump_pressed;
  out.fire = in.fire_pressed;
  out.scope = in.zoom_pressed;
  out.reload = in.reload_pressed;
  out.swap = in.swap_toggled;
  out.ascend = in.ascend_held;
  return out;
}

namespace {

// The drop comes on the 144th call in a row that finds two or more inputs queued, about one second
// at 144 Hz. A single call with a shorter queue starts the count again.
constexpr std::uint32_t CATCH_UP_AFTER = 143;
constexpr std::uint64_t BASELINE_JUMP = 1024;
constexpr float SAME_LOOK = 0.00001f;
constexpr float DISPLAY_CAP = 36.0f;
constexpr std::uint64_t LATE_AFTER = 36;
constexpr std::uint64_t REWIND_WINDOW = 36;
constexpr std::uint64_t ECHO_SLACK = 24;
// A rise moves the average by 1/32 of the gap and a fall by 1/8, so one late packet barely lifts
// it. From 8, a sample of 16 gives 8.25, while a sample of 0 gives 7.
constexpr float RISING = 0.03125f;
constexpr float FALLING = 0.125f;
constexpr float PI = 3.14159265f;
constexpr float TAU = 6.2831853f;

std::array<std::uint64_t, 5> counters(const network::InputPacket& p) { return {p.fire, p.zoom, p.reload, p.jump, p.swap}; }

void set_counters(network::InputPacket& p, const std::array<std::uint64_t, 5>& c) {
  p.fire = c[0];
  p.zoom = c[1];
  p.reload = c[2];
  p.jump = c[3];
  p.swap = c[4];
}

// Needs a non-empty ring: `count` is unsigned and would wrap below zero.
void drop_front(InputBuffer& b) {
  b.ring[b.head].reset();
  b.head = (b.head + 1) % InputBuffer::CAPACITY;
  --b.count;
}

void smooth(std::optional<float>& slot, float value) {
  if (!slot) {
    slot = value;
    return;
  }
  const float old = *slot;
  *slot = old + (value - old) * (value > old ? RISING : FALLING);
}

// Repeats the held state of the last taken packet, so a missing packet does not stop a moving
// player. Presses and `fresh` stay false, so no action fires twice.
TickInput idle_input(const InputBuffer& b) {
  TickInput in;
  in.movement = b.last.movement;
  in.yaw = b.last.look[0];
  in.pitch = b.last.look[1];
  in.stance = b.last.stance;
  in.crouch_held = (b.last.buttons & network::BUTTON_CROUCH) != 0;
  in.walk_held = (b.last.buttons & network::BUTTON_WALK) != 0;
  in.ascend_held = (b.last.buttons & network::BUTTON_JUMP) != 0;
  return in;
}

// Shifting by PI before the wrap and back after it gives the short way round. For 3.1 and -3.1 the
// raw difference is 6.2, the result about 0.083.
float yaw_difference(float a, float b) {
  float w = std::fmod(a - b + PI, TAU);
  if (w < 0.0f) w += TAU;
  return std::fabs(w - PI);
}

}  // namespace

void push(InputBuffer& buffer, const network::InputPacket& packet, std::uint64_t now) {
  // Making room first keeps `count` at 16 or below; a full ring loses its oldest input, not the
  // new one.
  if (buffer.count == InputBuffer::CAPACITY) drop_front(buffer);
  buffer.ring[(buffer.head + buffer.count) % InputBuffer::CAPACITY] = InputBuffer::Queued{packet, now};
  ++buffer.count;
}

TickInput next_input(InputBuffer& buffer) {
  if (buffer.count >= 2) {
    buffer.catch_up += 1;
    if (buffer.catch_up > CATCH_UP_AFTER) {
      // Presses in the dropped packet are not lost, because the counters are running totals and
      // the next packet still exceeds the old baseline.
      drop_front(buffer);
      buffer.catch_up = 0;
    }
  } else {
    buffer.catch_up = 0;
  }

  std::optional<InputBuffer::Queued> entry;
  if (buffer.count > 0) {
    entry = buffer.ring[buffer.head];
    drop_front(buffer);
  }
  if (!entry) {
    buffer.fresh.reset();
    return idle_input(buffer);
  }

  network::InputPacket packet = entry->packet;
  const auto stored = counters(buffer.last);
  // While the last packet has sequence 0 there may be no useful baseline. If any counter went
  // backwards or leapt by more than 1024, all five are adopted as they come: a fire count of 5000
  // against 0 then fires nothing, while 3 against 0 still counts as a press.
  if (buffer.last.seq == 0) {
    const auto incoming = counters(packet);
    const bool jumped = std::ranges::any_of(std::array{0, 1, 2, 3, 4}, [&](int i) {
      return incoming[i] < stored[i] || incoming[i] - stored[i] > BASELINE_JUMP;
    });
    if (jumped) set_counters(buffer.last, incoming);
  }
  const auto base = counters(buffer.last);

  if (const auto& forced = buffer.forced_view) {
    const bool caught_up = packet.view_tick >= forced->tick;
    const bool matches = yaw_difference(packet.look[0], forced->yaw) <= SAME_LOOK &&
                         std::fabs(packet.look[1] - forced->pitch) <= SAME_LOOK;
    if (caught_up || matches) {
      buffer.forced_view.reset();
    } else {
      // Overwrites the packet itself, so `last` keeps the forced look and an idle step repeats it.
      packet.look = {forced->yaw, forced->pitch};
    }
  }

  TickInput in;
  in.movement = packet.movement;
  in.yaw = packet.look[0];
  in.pitch = packet.look[1];
  in.stance = packet.stance;
  in.crouch_held = (packet.buttons & network::BUTTON_CROUCH) != 0;
  in.walk_held = (packet.buttons & network::BUTTON_WALK) != 0;
  in.ascend_held = (packet.buttons & network::BUTTON_JUMP) != 0;
  in.fire_pressed = packet.fire > base[0];
  in.zoom_pressed = packet.zoom > base[1];
  in.reload_pressed = packet.reload > base[2];
  in.jump_pressed = packet.jump > base[3];
  // An even number of swaps cancels out: from 3 to 5 is no toggle, from 3 to 6 is one. The other
  // counters fold several presses into one.
  in.swap_toggled = packet.swap > base[4] && ((packet.swap - base[4]) & 1u) != 0;
  in.fresh = true;
  in.view_tick = packet.view_tick;

  // Moves the baseline, so it must follow the comparisons above.
  buffer.last = packet;
  buffer.last_stamp = entry->stamp;
  buffer.fresh = InputBuffer::Fresh{packet.view_tick, entry->stamp};
  return in;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> note_delay(InputBuffer& buffer, LinkStats& stats) {
  const auto fresh = buffer.fresh;
  buffer.fresh.reset();
  if (!fresh) return std::nullopt;
  const std::uint64_t view_tick = fresh->view_tick;
  const std::uint64_t stamp = fresh->stamp;
  // A view tick of 0 or one after arrival gives no delay sample, yet the pair is still returned.
  if (view_tick >= 1 && view_tick <= stamp) {
    const std::uint64_t d = stamp - view_tick;
    const float delay = static_cast<float>(d);
    smooth(stats.display_delay, std::min(delay, DISPLAY_CAP));
    smooth(stats.raw_delay, delay);
    // The slot's old bit leaves the count before the new one enters, which keeps `late_count`
    // equal to the number of set bits.
    if (stats.late.test(stats.late_index)) {
      stats.late.reset(stats.late_index);
      --stats.late_count;
    }
    if (d > LATE_AFTER) {
      stats.late.set(stats.late_index);
      ++stats.late_count;
    }
    stats.late_index = static_cast<std::uint16_t>((stats.late_index + 1) % stats.late.size());
  }
  const std::uint64_t echo = buffer.last.echo;
  if (echo >= 1 && echo <= stamp) smooth(stats.echo_age, static_cast<float>(stamp - echo));
  return std::pair{view_tick, stamp};
}

std::optional<std::uint64_t> rewind_tick(const InputBuffer& buffer, std::uint64_t now, std::uint64_t claimed) {
  const std::uint64_t echo = buffer.last.echo;
  // A claim may lie at most 24 ticks before the echoed tick: with echo 100, a claim of 50 becomes
  // 76.
  if (claimed != 0 && echo != 0) claimed = std::max(claimed, echo > ECHO_SLACK ? echo - ECHO_SLACK : 0);
  if (claimed == 0 || claimed >= now) return std::nullopt;
  std::uint64_t window = REWIND_WINDOW;
  if (buffer.delay_estimate) {
    // The window is the delay plus 6 ticks, rounded up, from 6 to 36. An estimate of 4.2 gives 11,
    // so at tick 1000 a claim of 900 is raised to 989.
    const float wanted = std::ceil(std::fmax(*buffer.delay_estimate, 0.0f) + 6.0f);
    if (wanted < static_cast<float>(REWIND_WINDOW)) window = static_cast<std::uint64_t>(wanted);
  }
  const std::uint64_t floor = window > now ? 0 : now - window;
  return std::max(claimed, floor);
}

}  // namespace input_buffer
