// The client input records: reading rules inside messages and the validity rules.
#include <gtest/gtest.h>

#include <cmath>

#include "net/network/transport.h"
#include "proto/network/input_wire.h"
#include "proto/network/messages.h"

namespace {

using namespace network;

// The eight fields a packet must have, without braces so that a case can append more keys. The
// other four of the record's twelve fields, swap, view_tick, stance and echo, have defaults.
constexpr std::string_view PACKET =
    R"("seq":5,"movement":[0,1],"look":[0,0],"buttons":0,"fire":2,"zoom":0,"reload":0,"jump":1)";

// Adds the packet's braces and the Input envelope, so the record is read through the message
// reader. The closing pair ends the packet first and then the message.
std::string input_reads(std::string_view packet_body) {
  auto read = read_wire_message(R"({"kind":"Input","token":"t","packet":{)" + std::string(packet_body) + "}}");
  return read ? std::string("read") : read.error();
}

// Takes the whole packet value, brackets included, so it serves the object and the array form
// alike. A refusal is recorded as a failure and a default packet is returned.
InputPacket packet_of(std::string_view packet_value) {
  auto read = read_wire_message(R"({"kind":"Input","token":"t","packet":)" + std::string(packet_value) + "}");
  EXPECT_TRUE(read) << packet_value << ": " << (read ? "" : read.error());
  return read ? std::get<Input>(*read).packet : InputPacket{};
}

TEST(InputPacket, ReadingRules) {
  const struct {
    // Owns its text because many cases are built by joining strings; a view of such a temporary
    // would dangle once the table is initialised.
    std::string body;
    std::string_view refusal;
  } cases[] = {
      {std::string(PACKET), "read"},
      {R"("movement":[0,1],"look":[0,0],"buttons":0,"fire":2,"zoom":0,"reload":0,"jump":1)", "missing field `seq`"},
      {R"("look":[0,0],"buttons":0,"fire":2,"zoom":0,"reload":0,"jump":1)", "missing field `seq`"},
      {R"("seq":5,"movement":[0,1],"look":[0,0],"buttons":0,"fire":2,"zoom":0,"reload":0)", "missing field `jump`"},
      {std::string(PACKET) + R"(,"stance":"defensive")", "read"},
      {std::string(PACKET) + R"(,"stance":{"defensive":null})", "read"},
      {std::string(PACKET) + R"(,"stance":{"defensive":{}})", "read"},
      {std::string(PACKET) + R"(,"stance":{"defensive":1})", "invalid type: integer `1`, expected unit"},
      {std::string(PACKET) + R"(,"stance":{})", "invalid value: map, expected map with a single key"},
      {std::string(PACKET) + R"(,"stance":{"offensive":null,"defensive":null})",
       "invalid value: map, expected map with a single key"},
      {std::string(PACKET) + R"(,"stance":2)", "invalid type: integer `2`, expected string or map"},
      {std::string(PACKET) + R"(,"stance":"Defensive")",
       "unknown variant `Defensive`, expected one of `offensive`, `objective`, `defensive`"},
      {std::string(PACKET) + R"(,"stance":"objective ")",
       "unknown variant `objective `, expected one of `offensive`, `objective`, `defensive`"},
      {R"("seq":5,"movement":[0,1],"look":[0,0],"buttons":0,"fire":3.0,"zoom":0,"reload":0,"jump":1)",
       "invalid type: floating point `3.0`, expected u64"},
      {R"("seq":5,"movement":[0,1],"look":[0,0],"buttons":0,"fire":-1,"zoom":0,"reload":0,"jump":1)",
       "invalid value: integer `-1`, expected u64"},
      {R"("seq":5,"movement":[0,1],"look":[0,0],"buttons":0,"fire":null,"zoom":0,"reload":0,"jump":1)",
       "invalid type: null, expected u64"},
      {R"("seq":5,"movement":[0,1],"look":[0,0],"buttons":256,"fire":0,"zoom":0,"reload":0,"jump":1)",
       "invalid value: integer `256`, expected u8"},
      {R"("seq":5,"movement":[0.5],"look":[0,0],"buttons":0,"fire":0,"zoom":0,"reload":0,"jump":1)",
       "invalid length 1, expected an array of length 2"},
      {R"("seq":5,"movement":[0,0,0],"look":[0,0],"buttons":0,"fire":0,"zoom":0,"reload":0,"jump":1)",
       "invalid length 3, expected 2 elements in sequence"},
      {R"("seq":5,"movement":[0,null],"look":[0,0],"buttons":0,"fire":0,"zoom":0,"reload":0,"jump":1)",
       "invalid type: null, expected f32"},
      {std::string(PACKET) + R"(,"other":[1,{"a":2}])", "read"},
  };
  // When several fields are missing, the first in field order is named: without seq and movement
  // the refusal speaks of seq. A stance may be a plain string or a map with exactly one key whose
  // value is null or {}. A number with a decimal point is refused for an integer even when it is
  // whole, as 3.0 is for fire.
  for (const auto& c : cases) EXPECT_EQ(input_reads(c.body), c.refusal) << c.body;
}

TEST(InputPacket, DefaultsAndTheArrayForm) {
  const InputPacket read = packet_of("{" + std::string(PACKET) + "}");
  EXPECT_EQ(read.swap, 0u);
  EXPECT_EQ(read.view_tick, 0u);
  EXPECT_EQ(read.echo, 0u);
  EXPECT_EQ(read.stance, wire::DroneStance::Objective);
  // Eight values end exactly at jump, the last field without a default. One fewer is refused, and
  // so are thirteen, one more than the record holds.
  const InputPacket positional = packet_of("[5,[0,1],[0,0],0,2,0,0,1]");
  EXPECT_EQ(positional.seq, 5u);
  EXPECT_EQ(positional.jump, 1u);
  EXPECT_EQ(positional.stance, wire::DroneStance::Objective);
  auto short_array = read_wire_message(R"({"kind":"Input","token":"t","packet":[5,[0,1],[0,0],0,2,0,0]})");
  EXPECT_EQ(short_array.error(), "invalid length 7, expected struct InputPacket with 12 elements");
  auto long_array =
      read_wire_message(R"({"kind":"Input","token":"t","packet":[5,[0,1],[0,0],0,2,0,0,1,0,0,"objective",0,0]})");
  EXPECT_EQ(long_array.error(), "invalid length 13, expected 12 elements in sequence");
  auto pilot_short = read_wire_message(R"({"kind":"PilotInput","token":"t","packet":[1,[0,0,0],[0,0],0,0,0]})");
  EXPECT_EQ(pilot_short.error(), "invalid length 6, expected struct PilotPacket with 8 elements");
  // Seven of the eight pilot fields are enough and six are not, so only the last one may be left
  // out.
  auto pilot = read_wire_message(R"({"kind":"PilotInput","token":"t","packet":[1,[0,0,0],[0,0],0,0,0,0]})");
  EXPECT_TRUE(pilot);
  auto not_record = read_wire_message(R"({"kind":"Input","token":"t","packet":"x"})");
  EXPECT_EQ(not_record.error(), "invalid type: string \"x\", expected struct InputPacket");
}

// An echo of 0 is dropped from the text while the other zero counters are still written. Floats
// keep a decimal point, as in -1.0, and use few digits, as in 0.1.
TEST(InputPacket, WrittenInTableOrderWithEchoLeftOutAtZero) {
  InputPacket packet;
  packet.seq = 1;
  packet.movement = {0.1f, -1.0f};
  packet.look = {3.1415927f, 0.0f};
  EXPECT_EQ(write_wire_message(Input{"t", packet}),
            R"({"kind":"Input","token":"t","packet":{"seq":1,"movement":[0.1,-1.0],"look":[3.1415927,0.0],"buttons":0,)"
            R"("fire":0,"zoom":0,"reload":0,"jump":0,"swap":0,"view_tick":0,"stance":"objective"}})");
  packet.echo = 9;
  EXPECT_TRUE(write_wire_message(Input{"t", packet}).ends_with(R"("stance":"objective","echo":9}})"));
  // JSON has no NaN, so the writer puts null there. The reader refuses null for an f32, which
  // means such a packet can be written but does not read back.
  packet.look[0] = std::nanf("");
  const std::string text = write_wire_message(Input{"t", packet});
  EXPECT_NE(text.find(R"("look":[null,0.0])"), std::string::npos);
  EXPECT_FALSE(read_wire_message(text));
}

TEST(InputPacket, ValidityRule) {
  // Gives back the adjusted packet or nothing, so a case can check both the verdict and the
  // values. The packet is a local one because normalize_input changes it in place.
  const auto normalized = [](std::array<float, 2> movement, std::array<float, 2> look, std::uint8_t buttons = 0) {
    InputPacket p;
    p.movement = movement;
    p.look = look;
    p.buttons = buttons;
    return normalize_input(p) ? std::optional<InputPacket>(p) : std::nullopt;
  };
  const auto moved = normalized({3.0f, -2.0f}, {0.0f, 0.0f});
  ASSERT_TRUE(moved);
  // Movement slightly out of range is clamped and not refused: 3 and -2 become 1 and -1. A value
  // of 5 is too far out and fails the packet.
  EXPECT_EQ(moved->movement, (std::array<float, 2>{1.0f, -1.0f}));
  EXPECT_FALSE(normalized({5.0f, 0.0f}, {0.0f, 0.0f}));
  EXPECT_FALSE(normalized({std::nanf(""), 0.0f}, {0.0f, 0.0f}));
  EXPECT_FALSE(normalized({0.0f, 0.0f}, {2000000.0f, 0.0f}));
  EXPECT_FALSE(normalized({0.0f, 0.0f}, {0.0f, 9.0f}));
  // Value 8 is the fourth bit; buttons up to 7 use the lower three.
  EXPECT_FALSE(normalized({0.0f, 0.0f}, {0.0f, 0.0f}, 8));
  // Yaw wraps by a full turn, so 7.0 becomes about 0.7168. An input of minus pi comes out as plus
  // pi, which gives each direction one form. Pitch is clamped instead: 2.0 becomes 1.55, while 9.0
  // above is refused.
  EXPECT_FLOAT_EQ(normalized({0.0f, 0.0f}, {7.0f, 0.0f})->look[0], 7.0f - 6.2831855f);
  EXPECT_FLOAT_EQ(normalized({0.0f, 0.0f}, {-3.1415927f, 0.0f})->look[0], 3.1415927f);
  EXPECT_FLOAT_EQ(normalized({0.0f, 0.0f}, {0.0f, 2.0f})->look[1], 1.55f);

  InputPacket pilot_buttons;
  pilot_buttons.buttons = 7;
  settle_buttons(pilot_buttons, true);
  EXPECT_EQ(pilot_buttons.buttons, 7);
  // With false, the bit of value 4 is cleared and the lower two stay: 7 becomes 3.
  settle_buttons(pilot_buttons, false);
  EXPECT_EQ(pilot_buttons.buttons, 3);

  PilotPacket pilot;
  pilot.mv = {0.8f, 0.8f, 2.0f};
  pilot.look = {0.0f, 2.0f};
  ASSERT_TRUE(normalize_pilot(pilot));
  // The first two components are scaled together: 0.8 and 0.8 have length 1.131, so each becomes
  // about 0.707 and the direction is kept. The third is clamped by itself, from 2 to 1. Pitch
  // stops at 1.45 here, not at 1.55 as for the other packet.
  EXPECT_NEAR(std::hypot(pilot.mv[0], pilot.mv[1]), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(pilot.mv[0], pilot.mv[1]);
  EXPECT_EQ(pilot.mv[2], 1.0f);
  EXPECT_FLOAT_EQ(pilot.look[1], 1.45f);
  pilot.mv = {4.5f, 0.0f, 0.0f};
  EXPECT_FALSE(normalize_pilot(pilot));
}

TEST(InputPacket, CountersGrowBySmallSteps) {
  InputPacket last;
  last.seq = 1;
  last.fire = 10;
  InputPacket next = last;
  next.seq = 2;
  next.fire = 12;
  // A newer seq with fire two higher is accepted. Below, a counter that goes back by one or leaps
  // by 1090 is refused, and so is a repeated seq even when fire has not moved.
  EXPECT_TRUE(follows(last, next));
  next.fire = 9;
  EXPECT_FALSE(follows(last, next));
  next.fire = 1100;
  EXPECT_FALSE(follows(last, next));
  next.fire = 10;
  next.seq = 1;
  EXPECT_FALSE(follows(last, next));
  PilotPacket a, b;
  a.seq = 1;
  b.seq = 2;
  b.mk = 1024;
  // The largest step for this counter is 1024 and the limit itself is allowed; 1025 is one too
  // many.
  EXPECT_TRUE(follows(a, b));
  b.mk = 1025;
  EXPECT_FALSE(follows(a, b));
}

}  // namespace
