// The room protocol: messages, the room state records and the size of a full room's snapshot.
#include <gtest/gtest.h>

#include <cmath>

#include "full_room_state.h"
#include "proto/network/messages.h"
#include "proto/network/wire_tables.h"
#include "proto/network_deathmatch/messages.h"
#include "proto/network_deathmatch/room_wire.h"
#include "proto/network_deathmatch/wire_tables.h"
#include "proto/wire/text.h"

namespace {

using namespace network_deathmatch;

// Reduces a read to one string, "read" or the error text, so a table can list both outcomes in one
// column.
std::string reads(std::string_view text) {
  auto read = read_dm_message(text);
  return read ? std::string("read") : read.error();
}

// A wrong message type fails the test without ending it, and the default T lets the caller go on.
// The failure text is picked with a condition because the check can also fail on a successful read
// of another type, where error() has no value to give.
template <class T>
T read_as(std::string_view text) {
  auto read = read_dm_message(text);
  EXPECT_TRUE(read && std::holds_alternative<T>(*read)) << text << ": " << (read ? "" : read.error());
  return read && std::holds_alternative<T>(*read) ? std::get<T>(*read) : T{};
}

wire::Value tree(std::string_view text) {
  auto parsed = wire::parse_document(text);
  // The failure text is built only when the check fails, so error() is reached just when there is
  // an error.
  EXPECT_TRUE(parsed) << text << ": " << parsed.error();
  return parsed ? *parsed : wire::Value();
}

TEST(DmMessage, ReadingRules) {
  // The tag may stand anywhere in an object but comes first in an array, and the length errors
  // leave it out: ["Goodbye"] has length 0. Unknown keys are skipped, repeated ones are refused.
  // 7e0 counts as floating point, the same as 7.0. A null snapshot is present, a left-out one is
  // missing. A line break after the document is fine, a semicolon is not.
  const struct {
    std::string_view text;
    std::string_view refusal;
  } cases[] = {
      {R"({"kind":"Hello","protocol":7})", "read"},
      {R"({"protocol":7,"kind":"Hello"})", "read"},
      {R"({"kind":"Hello"})", "missing field `protocol`"},
      {R"({"kind":"Hello","protocol":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"kind":"Hello","protocol":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"kind":"Hello","protocol":7.0})", "invalid type: floating point `7.0`, expected u16"},
      {R"({"kind":"Hello","protocol":7e0})", "invalid type: floating point `7.0`, expected u16"},
      {R"({"kind":"Welcome","id":1})", "missing field `token`"},
      {R"({"kind":"Welcome","token":"t"})", "missing field `id`"},
      {R"(["Goodbye","tok"])", "read"},
      {R"(["Goodbye"])", "invalid length 0, expected struct variant DmMessage::Goodbye with 1 element"},
      {R"(["Goodbye","tok",1])", "invalid length 2, expected 1 element in sequence"},
      {R"({"kind":"Goodbye","token":"t","extra":[1,2]})", "read"},
      {R"({"kind":"Goodbye","token":"t","token":"u"})", "duplicate field `token`"},
      {R"({"kind":"goodbye","token":"t"})",
       "unknown variant `goodbye`, expected one of `Hello`, `Challenge`, `Welcome`, `Input`, `Snapshot`, `Goodbye`, "
       "`Error`, `Status`, `StatusReply`"},
      {"{\"kind\":\"Goodbye\",\"token\":\"t\"}\n", "read"},
      {"{\"kind\":\"Goodbye\",\"token\":\"t\"};", "trailing characters"},
      {R"({"kind":"Snapshot","token":"t","tick":3,"snapshot":null})", "read"},
      {R"({"kind":"Snapshot","token":"t","tick":3})", "missing field `snapshot`"},
      {R"(7)", "invalid type: integer `7`, expected internally tagged enum DmMessage"},
      {R"({"token":"t"})", "missing field `kind`"},
      {R"({"kind":"Goodbye","kind":"Goodbye","token":"t"})", "duplicate field `kind`"},
  };
  for (const auto& c : cases) EXPECT_EQ(reads(c.text), c.refusal) << c.text;
  // Protocol is all a Hello needs; the flags become false and the texts empty when their keys are
  // absent.
  const Hello hello = read_as<Hello>(R"({"kind":"Hello","protocol":7})");
  EXPECT_FALSE(hello.supports_deathmatch || hello.supports_hunt);
  EXPECT_TRUE(hello.name.empty() && hello.cookie.empty() && hello.client.empty());
  EXPECT_EQ(read_as<Welcome>(R"({"kind":"Welcome","id":1,"token":"t"})").map, MapId::Courtyard);
}

TEST(DmMessage, WriterLeavesOutFalseFlagsAndEmptyMode) {
  // supports_hunt is false and has no key, while empty cookie, name, outfit and client texts keep
  // theirs. Among the texts left empty in this test, only the mode of a StatusReply vanishes.
  EXPECT_EQ(write_dm_message(Hello{7, true, false, "", "N", "o", "0.7.12"}),
            R"({"kind":"Hello","protocol":7,"supports_deathmatch":true,"cookie":"","name":"N","outfit":"o","client":"0.7.12"})");
  EXPECT_EQ(write_dm_message(Hello{7, true, true, "", "", "", ""}),
            R"({"kind":"Hello","protocol":7,"supports_deathmatch":true,"supports_hunt":true,"cookie":"","name":"","outfit":"","client":""})");
  EXPECT_EQ(write_dm_message(Welcome{true, false, 3, "t", MapId::LanternWilds}),
            R"({"kind":"Welcome","deathmatch":true,"id":3,"token":"t","map":"lantern_wilds"})");
  EXPECT_EQ(write_dm_message(StatusReply{1, 8, 3, 32, MapId::Gallery, ""}),
            R"({"kind":"StatusReply","nonce":1,"protocol":8,"players":3,"capacity":32,"map":"gallery"})");
}

TEST(DmMessage, StatusIsSharedWithTheGameProtocol) {
  // The game protocol's padded query reaches a room unchanged...
  EXPECT_EQ(read_as<Status>(network::write_status_query(5)).nonce, 5u);
  // ...and a room's reply reads as a game-protocol reply with its further fields defaulted.
  const std::string reply = write_dm_message(StatusReply{9, 9, 2, 8, MapId::LanternWilds, "hunt"});
  auto read = network::read_wire_message(reply);
  ASSERT_TRUE(read) << read.error();
  const auto& game = std::get<network::StatusReply>(*read);
  EXPECT_EQ(game.capacity, 8u);
  EXPECT_EQ(game.mode, "hunt");
  EXPECT_EQ(game.tier, 0);
}

TEST(DmMessage, EveryVariantRoundTrips) {
  network::InputPacket packet;
  packet.seq = 4;
  packet.look = {1.0f, 0.5f};
  RoomState state;
  state.dm.seats.push_back(SeatWire{});
  // One sample per variant in the variant's own order; the index check below relies on it. The
  // size assertion fails when a variant is added without a sample here.
  const std::vector<DmMessage> messages = {
      Hello{7, true, true, "c", "Name", "vanguard", "0.7.12"},
      Challenge{"cookie"},
      Welcome{true, true, 2, "tok", MapId::LanternWilds},
      Input{"tok", packet},
      Snapshot{"tok", 30, room_state_to_document(state)},
      Goodbye{"tok"},
      Error{"room_full"},
      Status{1, "   "},
      StatusReply{1, 8, 4, 32, MapId::Valley, "deathmatch"},
  };
  ASSERT_EQ(messages.size(), std::variant_size_v<DmMessage>);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const std::string text = write_dm_message(messages[i]);
    auto read = read_dm_message(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(read->index(), i);
    EXPECT_EQ(write_dm_message(*read), text);
  }
  // The short path puts state text that is already written into the message; it must give the same
  // bytes as going through a document.
  EXPECT_EQ(write_snapshot_message("tok", 30, write_room_state(state)),
            write_dm_message(Snapshot{"tok", 30, room_state_to_document(state)}));
}

TEST(RoomState, RecordsLeaveOutTheirDefaults) {
  SeatWire seat;
  seat.seat = 3;
  seat.fighter.health = 100;
  RoomState state;
  state.ack = 7;
  state.dm.seats.push_back(seat);
  const std::string text = write_room_state(state);
  // The seat's shield, respawn time and killer, and the board, feed and knife lists, hold defaults
  // and have no key. The fighter keeps six keys, five of them with zero values. Keys come in
  // alphabetical order.
  EXPECT_EQ(text, R"({"ack":7,"dm":{"el":0,"mp":"courtyard","ph":"Warmup","pl":[{"fi":{"a":0,"f":[0,0,0],"h":100,)"
                  R"("p":0,"re":0,"y":0},"s":3}],"t":0,"tm":0}})");
  EXPECT_EQ(text, wire::write_document(room_state_to_document(state)));

  const auto seat_of = [](std::string_view t) {
    auto read = wire::read_value<wire::Record<SeatWire>>(wire::parse_document(t).value());
    EXPECT_TRUE(read) << t << ": " << (read ? "" : read.error());
    return read ? *read : SeatWire{};
  };
  const SeatWire bare = seat_of(R"({"s":3,"fi":{"a":0,"f":[0,0,0],"h":1,"p":0,"re":0,"y":0}})");
  EXPECT_EQ(bare.spawn_shield, 0.0f);
  EXPECT_FALSE(bare.killer.has_value());
  EXPECT_FALSE(seat_of(R"({"s":3,"kb":null,"fi":{"a":0,"f":[0,0,0],"h":1,"p":0,"re":0,"y":0}})").killer);
  EXPECT_EQ(seat_of(R"({"s":3,"kb":9,"fi":{"a":0,"f":[0,0,0],"h":1,"p":0,"re":0,"y":0}})").killer, 9);
  // The 3 is not the array's length, which is 1. Fields that may be absent are passed over first,
  // and the error gives the position of the first one that may not.
  auto short_seat = wire::read_value<wire::Record<SeatWire>>(tree("[3]"));
  EXPECT_EQ(short_seat.error(), "invalid length 3, expected struct SeatWire with 5 elements");

  // The two flags are false and left out, and the keys are not sorted; sorted order has to be
  // asked for, as for the row below.
  EXPECT_EQ(wire::write_text<wire::Record<FragWire>>(FragWire{10, 1, 2}), R"({"t":10,"k":1,"v":2})");
  BoardRow row;
  row.seat = 1;
  row.frags = 2;
  row.deaths = 3;
  EXPECT_EQ(wire::write_text<wire::Record<BoardRow>>(row, wire::KeyOrder::Sorted), R"({"d":3,"f":2,"lt":0,"s":1})");
  // lt is written even at 0, but a row without it still reads.
  auto no_lt = wire::read_value<wire::Record<BoardRow>>(tree(R"({"s":1,"f":2,"d":3})"));
  ASSERT_TRUE(no_lt);
  EXPECT_EQ(no_lt->last_kill, 0u);
  EXPECT_TRUE(no_lt->name.empty());
}

TEST(RoomState, ClientReadsAckLenientlyAndDropsOnlyAnUnreadableHunt) {
  const std::string dm = R"({"el":0,"mp":"valley","ph":"Active","pl":[],"t":5,"tm":0})";
  const auto state = [&](std::string_view members) {
    return read_room_state(tree("{" + std::string(members) + "}"));
  };
  // Absent, negative and fractional acks all fall back to 0, and the state still reads.
  EXPECT_EQ(state(R"("dm":)" + dm)->ack, 0u);
  EXPECT_EQ(state(R"("ack":-1,"dm":)" + dm)->ack, 0u);
  EXPECT_EQ(state(R"("ack":1.5,"dm":)" + dm)->ack, 0u);
  EXPECT_EQ(state(R"("ack":12,"dm":)" + dm)->ack, 12u);
  // dm gets no such leniency: absent or incomplete, it fails the whole state.
  EXPECT_EQ(state(R"("ack":1)").error(), "missing field `dm`");
  EXPECT_FALSE(state(R"("dm":{"mp":"valley"})"));
  // A hunt that cannot be read is dropped and the rest kept, while an empty object is a valid hunt
  // filled with defaults.
  EXPECT_FALSE(state(R"("dm":)" + dm + R"(,"hunt":{"mon":7})")->hunt.has_value());
  ASSERT_TRUE(state(R"("dm":)" + dm + R"(,"hunt":{})")->hunt.has_value());
  EXPECT_EQ(state(R"("dm":)" + dm + R"(,"hunt":{})")->hunt->me.banked, 0u);
  EXPECT_FALSE(read_room_state(tree("[1]")));
  const std::string other = R"({"el":0,"mp":"valley","ph":"Active","pl":[],"t":5,"tm":0,"x":1})";
  // The unknown key x is lost on reading, so it does not come back when the state is written.
  EXPECT_EQ(wire::write_document(room_state_to_document(*state(R"("dm":)" + other))),
            R"({"ack":0,"dm":{"el":0,"mp":"valley","ph":"Active","pl":[],"t":5,"tm":0}})");
}

TEST(HuntWire, KeysAndFixedPointForms) {
  HuntWire hunt;
  // me is written even when all its values are 0; empty lists and an absent board have no key.
  EXPECT_EQ(wire::write_document(hunt_wire_to_document(hunt)), R"({"me":{"b":0,"c":0,"l":0,"x":0}})");
  auto empty = read_hunt_wire(tree("{}"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->monsters.empty() && empty->trophies.empty() && empty->feed.empty() && !empty->board);

  MonsterWire monster;
  monster.position = {1.234f, -0.5f, 10.0f};
  monster.heading = 3.5f;
  monster.health = 1.7f;
  monster.clip_time = -2.0f;
  hunt.monsters = {monster};
  hunt.me.looting = -0.5f;
  hunt.me.extracting = 0.5f;
  const std::string text = wire::write_document(hunt_wire_to_document(hunt));
  // Positions are sent in hundredths, so 1.234 becomes 123; heading, health and extracting are
  // sent in thousandths. The heading is first brought within half a turn of zero: 3.5 - 6.2832 =
  // -2.7832, so -2783. Health 1.7 is capped at 1, and the negative clip time and looting become 0.
  EXPECT_EQ(text, R"({"me":{"b":0,"c":0,"l":0,"x":500},"mon":[{"c":0,"h":1000,"k":0,"p":[123,-50,1000],"t":0,"y":-2783}]})");
  // The lower end is capped as well: -0.1 gives 0. d appears because dying is true; the text above
  // has no such key.
  monster.health = -0.1f;
  monster.dying = true;
  hunt.monsters = {monster};
  EXPECT_NE(wire::write_document(hunt_wire_to_document(hunt)).find(R"("d":true,"h":0)"), std::string::npos);

  auto extra = read_hunt_wire(tree(R"({"mon":[{"k":1,"c":2,"t":3,"p":[1,2,3],"y":4,"h":5,"z":1,"kk":2}]})"));
  ASSERT_TRUE(extra) << extra.error();
  EXPECT_EQ(extra->monsters[0].kind, 1);
  EXPECT_FLOAT_EQ(extra->monsters[0].position[2], 0.03f);
  EXPECT_FALSE(extra->monsters[0].dying);
  EXPECT_EQ(read_hunt_wire(tree(R"({"mo":[1],"tr":[2]})"))->monsters.size(), 0u);  // other spellings are unknown keys
}

TEST(HuntWire, FeedLinesAreTaggedByK) {
  const auto line = [](std::string_view text) {
    auto read = read_hunt_wire(tree(R"({"fd":[)" + std::string(text) + "]}"));
    return read ? std::string("read") : read.error();
  };
  EXPECT_EQ(line(R"({"k":"bk","s":2,"a":5})"), "read");
  // The tag may follow the other keys, which matters because the sorted output below puts h and a
  // before k.
  EXPECT_EQ(line(R"({"s":2,"a":5,"k":"bk"})"), "read");
  // A line may also be an array with the tag first, and a monster name may be an object with one
  // key, as in the case after this.
  EXPECT_EQ(line(R"(["mk","Matriarch",3])"), "read");
  EXPECT_EQ(line(R"({"k":"hk","m":{"Strider":{}},"h":1})"), "read");
  EXPECT_EQ(line(R"({"k":"xx","s":2,"a":5})"), "unknown variant `xx`, expected one of `mk`, `hk`, `bk`");
  EXPECT_EQ(line(R"({"s":2,"a":5})"), "missing field `k`");
  EXPECT_EQ(line(R"([])"), "missing field `k`");
  EXPECT_EQ(line(R"({"k":"mk","m":"strider","v":1})"), "unknown variant `strider`, expected `Strider` or `Matriarch`");
  EXPECT_EQ(line(R"({"k":"mk","m":0,"v":1})"), "invalid type: integer `0`, expected string or map");
  EXPECT_EQ(line(R"({"k":"mk","m":"Strider"})"), "missing field `v`");

  HuntWire hunt;
  hunt.feed = {MonsterKilledHunter{wire::MonsterKind::Matriarch, 3}, HunterKilledMonster{wire::MonsterKind::Strider, 1},
               Banked{2, 5}};
  const std::string text = wire::write_document(hunt_wire_to_document(hunt));
  EXPECT_EQ(text, R"({"fd":[{"k":"mk","m":"Matriarch","v":3},{"h":1,"k":"hk","m":"Strider"},{"a":5,"k":"bk","s":2}],)"
                  R"("me":{"b":0,"c":0,"l":0,"x":0}})");
  auto back = read_hunt_wire(tree(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(wire::write_document(hunt_wire_to_document(*back)), text);
}

// Wraps a state with 32 token characters and a nine-digit tick, so the measured size covers the
// whole message and not just the state.
std::string snapshot_datagram(const RoomState& state) {
  return write_snapshot_message(std::string(32, 'a'), 123456789, write_room_state(state));
}

TEST(RoomState, AFull32SeatDeathmatchSnapshotFitsOneDatagram) {
  const RoomState state = samples::full_deathmatch_state();
  const std::string datagram = snapshot_datagram(state);
  // The bound is nine tenths of a datagram, so the state can grow a little before it stops
  // fitting.
  EXPECT_LT(datagram.size(), wire::MAX_DATAGRAM_BYTES * 9 / 10) << datagram.size();
  RecordProperty("bytes", static_cast<int>(datagram.size()));
  auto message = read_dm_message(datagram);
  ASSERT_TRUE(message) << message.error();
  auto back = read_room_state(std::get<Snapshot>(*message).snapshot);
  ASSERT_TRUE(back) << back.error();
  // The states are compared by their written form, so rounding done by the writer is allowed for
  // as long as a second write gives the same text.
  EXPECT_EQ(write_room_state(*back), write_room_state(state));
}

TEST(RoomState, AFullHuntSnapshotFitsOneDatagram) {
  RoomState state = samples::full_deathmatch_state();
  state.dm.map = MapId::LanternWilds;
  // Seats and board shrink to 8, while the 12 feed lines, 8 knives and 8 marks of the deathmatch
  // sample stay and add to the size.
  state.dm.seats.resize(8);
  state.dm.board->resize(8);
  HuntWire& hunt = state.hunt.emplace();
  for (int i = 0; i < 12; ++i) {
    hunt.monsters.push_back(MonsterWire{static_cast<std::uint8_t>(i % 2), 7, 12.345f,
                                        {-123.45f + i, 12.5f, 234.56f}, 2.5f, 0.345f, i == 0});
  }
  for (int i = 0; i < 40; ++i) {
    hunt.trophies.push_back(TrophyWire{100000u + i, {-123.45f + i, 12.5f, 234.56f}, 250});
  }
  hunt.me = HuntMe{120, 123456, 0.5f, 0.25f};
  for (int i = 0; i < 8; ++i) {
    hunt.feed.push_back(MonsterKilledHunter{wire::MonsterKind::Matriarch, 7});
    hunt.feed.push_back(HunterKilledMonster{wire::MonsterKind::Strider, 7});
    hunt.feed.push_back(Banked{7, 999});
  }
  hunt.board.emplace();
  for (int seat = 0; seat < 8; ++seat) {
    hunt.board->push_back(HuntBoardRow{static_cast<std::uint8_t>(seat), 123456, 999, 99});
  }
  const std::string datagram = snapshot_datagram(state);
  EXPECT_LT(datagram.size(), wire::MAX_DATAGRAM_BYTES * 9 / 10) << datagram.size();
  RecordProperty("bytes", static_cast<int>(datagram.size()));
  auto message = read_dm_message(datagram);
  ASSERT_TRUE(message) << message.error();
  auto back = read_room_state(std::get<Snapshot>(*message).snapshot);
  ASSERT_TRUE(back) << back.error();
  // read_room_state drops an unreadable hunt without an error, so success above does not prove
  // that it came through.
  ASSERT_TRUE(back->hunt.has_value());
  EXPECT_EQ(write_room_state(*back), write_room_state(state));
}

}  // namespace

namespace {

TEST(RoomState, RecordsHaveTheirFieldCounts) {
  // Adding or removing a field of a record has to change its number here. The count also appears
  // in the error for a short array, as in the 5 elements of SeatWire above.
  EXPECT_EQ(wire::FIELD_COUNT<DmWire>, 10u);
  EXPECT_EQ(wire::FIELD_COUNT<SeatWire>, 5u);
  EXPECT_EQ(wire::FIELD_COUNT<FragWire>, 5u);
  EXPECT_EQ(wire::FIELD_COUNT<BoardRow>, 9u);
  EXPECT_EQ(wire::FIELD_COUNT<HuntWire>, 5u);
  EXPECT_EQ(wire::FIELD_COUNT<HuntMe>, 4u);
  EXPECT_EQ(wire::FIELD_COUNT<HuntBoardRow>, 4u);
  EXPECT_EQ(wire::FIELD_COUNT<MonsterWire>, 7u);
  EXPECT_EQ(wire::FIELD_COUNT<TrophyWire>, 3u);
  const struct {
    std::string_view tag;
    std::string_view name;
    int fields;
  } variants[] = {
      {"Hello", "Hello", 7}, {"Challenge", "Challenge", 1}, {"Welcome", "Welcome", 5},
      {"Input", "Input", 2}, {"Snapshot", "Snapshot", 3},   {"Goodbye", "Goodbye", 1},
      {"Error", "Error", 1}, {"Status", "Status", 2},       {"StatusReply", "StatusReply", 6},
  };
  for (const auto& v : variants) {
    // An array holding just the tag is too short for each variant, and the refusal tells the
    // variant's field count.
    auto read = read_dm_message(R"([")" + std::string(v.tag) + R"("])");
    const std::string count = std::to_string(v.fields) + (v.fields == 1 ? " element" : " elements");
    // The start of the error, with the length found, is left unchecked.
    EXPECT_TRUE(read.error().ends_with("expected struct variant DmMessage::" + std::string(v.name) + " with " + count))
        << read.error();
  }
}

}  // namespace
